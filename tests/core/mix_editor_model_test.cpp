// The mix editor's rules, without a window: which names and totals it
// refuses, and what saving, changing, renaming and deleting do to the list.
#include "core/mix_editor_model.hpp"

#include <gtest/gtest.h>

#include <set>

#include "catalogue/catalogue.hpp"
#include "memory_store.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {
namespace {

using testing::MemoryStore;

std::size_t row_of(const MixEditorModel& model, std::string_view key) {
    for (std::size_t i = 0; i < model.rows().size(); ++i)
        if (model.rows()[i].type->key == key) return i;
    ADD_FAILURE() << "no row for " << key;
    return 0;
}

// A model with a name and two types making `total`.
MixEditorModel filled(std::vector<Mix> saved, std::string name, int first, int second) {
    MixEditorModel model(std::move(saved));
    model.set_name(std::move(name));
    model.set_count(row_of(model, "in10_jia"), first);
    model.set_count(row_of(model, "in20_jian"), second);
    return model;
}

Mix mix_of(std::string name, int count = 100) {
    return {.name = std::move(name), .parts = {{"in10_jia", count}}, .shuffled = true};
}

TEST(MixEditorGroups, EveryTypeOnceUnderItsPageInButtonOrder) {
    const auto groups = mix_editor_groups();
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().heading, "100以内加减");
    std::vector<const ProblemType*> seen;
    int last_page = 0;
    for (const MixEditorGroup& group : groups) {
        EXPECT_GT(group.page, last_page) << "pages in order";
        last_page = group.page;
        EXPECT_FALSE(group.heading.empty()) << "page " << group.page << " has a name";
        for (const MixEditorRow& row : group.rows) {
            seen.push_back(row.type);
            EXPECT_FALSE(row.text.empty());
        }
    }
    const auto all = catalogue::all_types();
    EXPECT_EQ(seen, std::vector<const ProblemType*>(all.begin(), all.end()));
    EXPECT_EQ(groups.front().rows.front().text, "10以内-加法") << "the button's text";
}

struct NameRow {
    const char* why;
    std::string name;
    bool refused;
};

TEST(MixEditorModel, RefusesNamesTheButtonSheetOrFileCannotHold) {
    const std::vector<Mix> saved = {mix_of("周一复习"), mix_of("Revision")};
    const NameRow rows[] = {
        {"empty", "", true},
        {"only spaces", "   ", true},
        {"leading space", " 周二", true},
        {"trailing space", "周二 ", true},
        {"backslash", "a\\b", true},
        {"slash", "a/b", true},
        {"colon", "a:b", true},
        {"star", "a*b", true},
        {"question mark", "a?b", true},
        {"quote", "a\"b", true},
        {"less than", "a<b", true},
        {"greater than", "a>b", true},
        {"bar", "a|b", true},
        {"tab", "a\tb", true},
        {"line break", "a\nb", true},
        {"C1 control",
         "a\xC2\x85"
         "b",
         true},
        {"another mix's name", "周一复习", true},
        {"another mix's name in other case", "REVISION", true},
        {"a type's title", "10以内加法", true},
        {"13 Chinese characters", "一二三四五六七八九十一二三", true},
        {"25 letters", std::string(25, 'a'), true},
        {"12 Chinese characters", "一二三四五六七八九十一二", false},
        {"24 letters", std::string(24, 'a'), false},
        {"inner space and full-width marks", "第一周 复习（加减）", false},
        {"a type's button text", "10以内-加法", false},
        {"an emoji", "周测😀", true},
        {"a character the Chinese face lacks", "周测龘", true},
    };
    for (const NameRow& row : rows) {
        SCOPED_TRACE(row.why);
        MixEditorModel model(saved);
        model.set_draws([](char32_t c) { return c != U'龘'; });
        model.set_name(row.name);
        const std::string refusal = model.name_refusal();
        EXPECT_EQ(!refusal.empty(), row.refused) << refusal;
        // Beside the field, short: it fits a line of the dialog.
        EXPECT_LE(display_columns(refusal), 60u) << refusal;
    }
}

TEST(MixEditorModel, TotalSavesOnlyAtTheCountOfAPageAndSaysItsSize) {
    struct Row {
        int first, second;
        bool refused;
        const char* says;
        const char* size;  // after the total, at a count a page holds
    } const rows[] = {
        {0, 0, true, "还差 20 题", ""},      {10, 9, true, "还差 1 题", ""},
        {10, 10, false, "", "（特大字）"},   {15, 15, false, "", "（大字）"},
        {30, 19, true, "还差 1 题", ""},     {30, 20, false, "", "（标准）"},
        {30, 21, true, "还差 49 题", ""},    {60, 39, true, "还差 1 题", ""},
        {60, 40, false, "", "（标准）"},     {60, 41, true, "多了 1 题", ""},
        {100, 100, true, "多了 100 题", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first + row.second);
        MixEditorModel model = filled({}, "复习", row.first, row.second);
        EXPECT_EQ(model.total(), row.first + row.second);
        EXPECT_EQ(model.total_text(),
                  "合计 " + std::to_string(row.first + row.second) + " 题" + row.size);
        EXPECT_EQ(!model.total_refusal().empty(), row.refused);
        EXPECT_NE(model.total_refusal().find(row.says), std::string::npos) << model.total_refusal();
        EXPECT_EQ(model.can_save(), !row.refused);
    }
}

// A count over 100 stands as typed and is refused with a line, so that 150
// never becomes 15 or 100 unseen.
TEST(MixEditorModel, ACountOverAHundredIsRefusedNotCut) {
    MixEditorModel model({});
    model.set_name("A");
    model.set_count(0, 150);
    EXPECT_EQ(model.count(0), 150);
    EXPECT_EQ(model.total_refusal(), "一种题型最多 100 题（填了 150 题）");
    EXPECT_FALSE(model.can_save());
    model.set_count(0, 100);
    EXPECT_EQ(model.total_refusal(), "");
    EXPECT_TRUE(model.can_save());
    model.set_count(0, 5000);
    EXPECT_EQ(model.count(0), kMixCountTyped);
    model.set_count(0, -3);
    EXPECT_EQ(model.count(0), 0);
}

TEST(MixEditorModel, TheFirstCountedRowIsTheOneToShow) {
    MixEditorModel model({});
    EXPECT_EQ(model.first_counted(), std::nullopt);
    const std::size_t last = model.rows().size() - 1;
    model.set_count(last, 50);
    model.set_count(last - 1, 50);
    EXPECT_EQ(model.first_counted(), last - 1);
}

TEST(MixEditorModel, SavesANewMixAtTheEndInTheOrderOfTheRows) {
    MemoryStore store;
    std::vector<Mix> mixes = {mix_of("A")};
    MixEditorModel model = filled(mixes, "B", 70, 30);
    model.set_shuffled(false);
    ASSERT_TRUE(model.save(store, mixes).ok());
    ASSERT_EQ(mixes.size(), 2u);
    EXPECT_EQ(mixes[0].name, "A");
    EXPECT_EQ(mixes[1].name, "B");
    EXPECT_FALSE(mixes[1].shuffled);
    ASSERT_EQ(mixes[1].parts.size(), 2u);
    EXPECT_EQ(mixes[1].parts[0].type_key, "in10_jia");
    EXPECT_EQ(mixes[1].parts[0].count, 70);
    EXPECT_EQ(mixes[1].parts[1].type_key, "in20_jian");
    EXPECT_EQ(store.kept.size(), 2u);
    EXPECT_EQ(model.selected(), std::optional<std::size_t>(1));
}

TEST(MixEditorModel, ChangesTheSelectedMixInPlaceAndCopiesItUnderANewName) {
    MemoryStore store;
    std::vector<Mix> mixes = {mix_of("A"), mix_of("B"), mix_of("C")};
    MixEditorModel model(mixes);
    model.select(1);
    EXPECT_EQ(model.name(), "B");
    EXPECT_EQ(model.count(row_of(model, "in10_jia")), 100);
    EXPECT_TRUE(model.name_refusal().empty()) << "its own name is free for it";

    model.set_count(row_of(model, "in10_jia"), 50);
    ASSERT_TRUE(model.save(store, mixes).ok());
    ASSERT_EQ(mixes.size(), 3u);
    EXPECT_EQ(mixes[1].name, "B");
    EXPECT_EQ(mix_total(mixes[1]), 50);

    model.set_name("B2");
    model.set_count(row_of(model, "in20_jian"), 50);
    ASSERT_TRUE(model.save(store, mixes).ok());
    ASSERT_EQ(mixes.size(), 4u);
    EXPECT_EQ(mixes[1].name, "B") << "the mix it was made from stays";
    EXPECT_EQ(mix_total(mixes[1]), 50);
    EXPECT_EQ(mixes[3].name, "B2");
    EXPECT_EQ(mix_total(mixes[3]), 100);
    EXPECT_EQ(model.selected(), std::optional<std::size_t>(3));

    model.set_name("C");
    EXPECT_FALSE(model.name_refusal().empty()) << "another mix's name";
}

TEST(MixEditorModel, DeletesTheSelectedMix) {
    MemoryStore store;
    std::vector<Mix> mixes = {mix_of("A"), mix_of("B"), mix_of("C")};
    MixEditorModel model(mixes);
    EXPECT_FALSE(model.remove(store, mixes).ok()) << "nothing selected";
    model.select(1);
    EXPECT_NE(model.delete_question().find("B"), std::string::npos);
    ASSERT_TRUE(model.remove(store, mixes).ok());
    ASSERT_EQ(mixes.size(), 2u);
    EXPECT_EQ(mixes[0].name, "A");
    EXPECT_EQ(mixes[1].name, "C");
    EXPECT_FALSE(model.selected());
    EXPECT_TRUE(model.name().empty());
}

TEST(MixEditorModel, AFailedSaveOrDeleteChangesNothing) {
    MemoryStore store;
    store.refusal = "磁盘已满";
    std::vector<Mix> mixes = {mix_of("A")};
    MixEditorModel model = filled(mixes, "B", 50, 0);
    const Status saved = model.save(store, mixes);
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.message().find("磁盘已满"), std::string::npos) << saved.message();
    EXPECT_EQ(mixes.size(), 1u);
    EXPECT_EQ(model.saved().size(), 1u);
    EXPECT_FALSE(model.selected());

    model.select(0);
    EXPECT_FALSE(model.remove(store, mixes).ok());
    EXPECT_EQ(mixes.size(), 1u);
    EXPECT_EQ(model.selected(), std::optional<std::size_t>(0));
}

TEST(MixEditorModel, ARefusedMixIsNotHandedToTheStore) {
    MemoryStore store;
    std::vector<Mix> mixes;
    MixEditorModel model = filled(mixes, "B", 50, 1);
    EXPECT_FALSE(model.save(store, mixes).ok());
    model.set_count(row_of(model, "in20_jian"), 0);
    model.set_name("a/b");
    EXPECT_FALSE(model.save(store, mixes).ok());
    EXPECT_EQ(store.saves, 0);
    EXPECT_TRUE(mixes.empty());
}

TEST(MixEditorModel, AtThirtyMixesOnlyChangesAreSaved) {
    MemoryStore store;
    std::vector<Mix> mixes;
    for (std::size_t i = 0; i < kMaxMixes; ++i) mixes.push_back(mix_of(std::to_string(i) + "号"));
    MixEditorModel model = filled(mixes, "new", 50, 50);
    EXPECT_FALSE(model.notice().empty()) << "says the page is full when it opens";
    EXPECT_FALSE(model.full_refusal().empty());
    EXPECT_FALSE(model.save(store, mixes).ok());
    EXPECT_EQ(mixes.size(), kMaxMixes);

    model.select(4);  // changed in place: allowed
    model.set_count(row_of(model, "in10_jia"), 50);
    EXPECT_TRUE(model.full_refusal().empty());
    ASSERT_TRUE(model.save(store, mixes).ok());
    model.set_name("copy");  // a copy would be the 31st
    EXPECT_FALSE(model.full_refusal().empty());

    model.select(4);
    ASSERT_TRUE(model.remove(store, mixes).ok());
    model = filled(mixes, "new", 50, 50);
    EXPECT_TRUE(model.full_refusal().empty());
    ASSERT_TRUE(model.save(store, mixes).ok());
    EXPECT_EQ(mixes.size(), kMaxMixes);
}

TEST(MixEditorModel, KeepsWhatANewerVersionSaved) {
    MemoryStore store;
    std::vector<Mix> mixes = {
        {.name = "新版",
         .parts = {{"in10_jia", 60, R"({"colour":"red"})"}, {"from_a_newer_version", 40, {}}},
         .shuffled = false,
         .kept = R"({"level":2})"}};
    MixEditorModel model(mixes);
    model.select(0);
    EXPECT_NE(model.notice().find("from_a_newer_version"), std::string::npos) << model.notice();
    EXPECT_EQ(model.total(), 100);
    EXPECT_FALSE(model.shuffled());
    ASSERT_TRUE(model.save(store, mixes).ok());
    ASSERT_EQ(mixes[0].parts.size(), 2u);
    EXPECT_EQ(mixes[0].parts[1].type_key, "from_a_newer_version");
    EXPECT_EQ(mixes[0].parts[1].count, 40);
    EXPECT_EQ(mixes[0].parts[0].kept, R"({"colour":"red"})");
    EXPECT_EQ(mixes[0].kept, R"({"level":2})");
    model.set_name("新版2");  // a copy keeps them too
    ASSERT_TRUE(model.save(store, mixes).ok());
    EXPECT_EQ(mixes[1].kept, R"({"level":2})");
    EXPECT_EQ(mixes[1].parts[0].kept, R"({"colour":"red"})");
}

}  // namespace
}  // namespace tovimo
