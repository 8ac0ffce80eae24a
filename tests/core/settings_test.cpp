// The remembered choices: which ones, which values a start takes back, and
// a save at every change, a failed one said once.
#include "core/settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "fakes.hpp"
#include "layout/page_layouts.hpp"
#include "layout/page_layouts.hpp"

namespace tovimo {
namespace {

using ::testing::HasSubstr;

// Keeps what it is handed; fails while `refuse` holds a message.
class MemorySettings : public SettingsStore {
  public:
    // Gives back the newest entry of `saved`, or no values while nothing has been saved; the check
    // comes first because back() on an empty vector is undefined.
    LoadedSettings load() override { return {saved.empty() ? SettingValues{} : saved.back(), {}}; }
    Status save(const SettingValues& values) override {
        // A refused save returns before the push_back, so `saved` grows only by saves that
        // succeed.
        if (!refuse.empty()) return Status::failure(refuse, "/home/t/.config/tovimo/settings.json");
        saved.push_back(values);
        return Status::success();
    }
    // One full set of values per successful save, oldest first; the tests read its size as the
    // number of saves.
    std::vector<SettingValues> saved;
    std::string refuse;
};

// Compares the whole set, so a choice added, dropped, renamed or given another default fails here
// until the list agrees.
TEST(Settings, EveryChoiceOfTheWindowIsRememberedUnderItsOwnName) {
    ProgramState state;
    const SettingValues defaults = settings_of(state);
    EXPECT_EQ(defaults, (SettingValues{{"yemian", 1},
                                       {"zhangshu", 1},
                                       {"chu0", 1},
                                       {"chuti_50", 0},
                                       {"daan", 0},
                                       {"buchongfu", 0},
                                       {"pdf", 0},
                                       {"zihao", 0},
                                       {"shushi", 0}}));
}

struct ApplyRow {
    const char* name;
    SettingValues values;
    SettingValues expected;  // the choices afterwards, beside the defaults
    // GoogleTest finds this by argument-dependent lookup and prints the row's name when a case
    // fails, instead of the struct's bytes.
    friend void PrintTo(const ApplyRow& row, std::ostream* out) { *out << row.name; }
};

class ApplySettings : public ::testing::TestWithParam<ApplyRow> {};

TEST_P(ApplySettings, TakesWhatAControlCanShowAndNothingElse) {
    ProgramState state;
    apply_settings(state, GetParam().values);
    ProgramState defaults;
    SettingValues expected = settings_of(defaults);
    // Laid over the defaults, so a row lists only what must differ: saved zhangshu 4 with daan 1
    // expects daan 1 alone, and zhangshu stays at its default 1. One refused value must not cost
    // the others in its row.
    for (const auto& [key, value] : GetParam().expected) expected[key] = value;
    EXPECT_EQ(settings_of(state), expected);
    // tishu is not among the saved values; it follows from zihao and chuti_50, so applying them
    // has to bring it up to date. EveryChoiceSet, with chuti_50 at 1 and zihao still 0, must end
    // at 50.
    EXPECT_EQ(state.tishu,
              layout_for(state.var_zihao.get(), state.var_chuti_50.get() != 0).problems);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ApplySettings,
    ::testing::Values(
        ApplyRow{"EveryChoiceSet",
                 {{"yemian", 3},
                  {"zhangshu", 40},
                  {"chu0", 0},
                  {"chuti_50", 1},
                  {"daan", 1},
                  {"buchongfu", 1},
                  {"pdf", 1}},
                 {{"yemian", 3},
                  {"zhangshu", 40},
                  {"chu0", 0},
                  {"chuti_50", 1},
                  {"daan", 1},
                  {"buchongfu", 1},
                  {"pdf", 1}}},
        ApplyRow{"NothingSaved", {}, {}},
        ApplyRow{"ASheetCountNoButtonShows", {{"zhangshu", 4}, {"daan", 1}}, {{"daan", 1}}},
        ApplyRow{"APageThatDoesNotExist", {{"yemian", 9}}, {}},
        ApplyRow{"ACheckButtonNeitherOnNorOff", {{"pdf", 2}, {"chu0", -1}}, {}},
        ApplyRow{
            "TheSizeAndWrittenForm", {{"zihao", 2}, {"shushi", 1}}, {{"zihao", 2}, {"shushi", 1}}},
        ApplyRow{"ASizeNoButtonShows", {{"zihao", 3}}, {}},
        ApplyRow{"NamesOfANewerVersionAreLeftAlone",
                 {{"lianxi", 2}, {"zhangshu", 5}},
                 {{"zhangshu", 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsKeeper, SavesAtEveryChangeAndOnlyThen) {
    ProgramState state;
    MemorySettings store;
    testing::FakeTextBox t1;
    // Declared last and so destroyed first, while the state, store and box it was given still
    // exist.
    const SettingsKeeper keeper(state, store, t1);
    EXPECT_TRUE(store.saved.empty());
    state.var.set(20);
    state.var_pdf.set(1);
    state.var_pdf.set(1);  // no change: no save
    state.var_yemian.set(2);
    // Three saves from four calls: zhangshu, pdf once, yemian. The ASSERT also keeps back() below
    // from running on an empty vector.
    ASSERT_EQ(store.saved.size(), 3u);
    // Every save carries the full set, so the last one still holds the first change.
    EXPECT_EQ(store.saved.back().at("zhangshu"), 20);
    EXPECT_EQ(store.saved.back().at("pdf"), 1);
    EXPECT_EQ(store.saved.back().at("yemian"), 2);
    EXPECT_TRUE(t1.text.empty());
}

TEST(SettingsKeeper, AFailedSaveIsSaidOnceUntilASaveWorksAgain) {
    ProgramState state;
    MemorySettings store;
    testing::FakeTextBox t1;
    const SettingsKeeper keeper(state, store, t1);
    store.refuse = "无法保存 /home/t/.config/tovimo/settings.json：没有权限";
    state.var_daan.set(1);
    EXPECT_THAT(t1.text,
                HasSubstr("设置没有保存：无法保存 /home/t/.config/tovimo/settings.json：没有权限"));
    EXPECT_THAT(t1.text, HasSubstr("下次启动时从默认设置开始"));
    EXPECT_LE(testing::lines_of(t1.text).size(), 3u);
    // A marker in place of the message: anything written by the next failure would show.
    t1.text = "生成了一份";
    state.var_daan.set(0);
    EXPECT_EQ(t1.text, "生成了一份");  // said already
    // The save that works in between is what lets the next failure speak again; without it the
    // marker would stay.
    store.refuse.clear();
    state.var_daan.set(1);
    store.refuse = "无法保存：磁盘已满";
    state.var_daan.set(0);
    EXPECT_THAT(t1.text, HasSubstr("磁盘已满"));
}

TEST(SettingsKeeper, StopsSavingWhenItGoes) {
    ProgramState state;
    MemorySettings store;
    testing::FakeTextBox t1;
    { const SettingsKeeper keeper(state, store, t1); }
    // The state outlives the keeper, so a change made now must no longer reach the store.
    state.var.set(3);
    EXPECT_TRUE(store.saved.empty());
}

}  // namespace
}  // namespace tovimo
