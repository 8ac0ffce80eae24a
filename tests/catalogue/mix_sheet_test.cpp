// The sheets of a teacher's mix, forty at a time: every type's count exact on
// every sheet, every problem one its type's rules allow, the shares' forms
// without repeats while "不重复" is ticked, and the shuffle a reordering of the
// same problems that spreads the types over the whole sheet.
#include "mixes/mix_sheet.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "allowed_texts.hpp"
#include "catalogue/catalogue.hpp"
#include "fakes.hpp"

namespace tovimo {
namespace {

using testing::SeededRandom;

constexpr int kSheets = 40;

struct MixRow {
    const char* name;
    std::vector<MixPart> parts;
};

struct MixCase {
    MixRow mix;
    bool zero_excluded;
    Repeats repeats;
};

void PrintTo(const MixCase& c, std::ostream* os) { *os << c.mix.name; }

std::vector<MixRow> mix_rows() {
    return {
        // Two types that can give the same text ("3 + 4 = ").
        {"Two", {{"in10_jia", 80}, {"in20_jia", 20}}},
        {"Three",
         {{"in20_jinweijia", 30},
          {"in100_lianjia_and_lianjian_ronghe", 40},
          {"in10_tiankongti_2", 30}}},
        {"Ten",
         {{"in10_jian", 10},
          {"in10_lianjia", 10},
          {"in20_bujinweijia", 10},
          {"in20_tuiweijian", 10},
          {"in20_jia_and_jian", 10},
          {"in20_lianjian", 10},
          {"in100_jinweijia_2w", 10},
          {"in100_tuiweijian_1w", 10},
          {"in20_tiankongti", 10},
          {"in100_tiankongti_2", 10}}},
        {"ThreeOfFifty",
         {{"in10_jia_and_jian", 25}, {"in100_lianjian", 15}, {"in20_tiankongti_2", 10}}},
        {"TenOfFifty",
         {{"in10_jia", 5},
          {"in10_lianjia_and_lianjian", 5},
          {"in20_jinweijia_and_tuiweijian", 5},
          {"in20_lianjia", 5},
          {"in20_lianjia_and_lianjian_ronghe", 5},
          {"in100_jinweijia_1w", 5},
          {"in100_tuiweijian_2w", 5},
          {"in100_lianjia_and_lianjian", 5},
          {"in10_tiankongti", 5},
          {"in100_tiankongti", 5}}},
        // The second page's types beside the first's: times tables, remainders,
        // mixed operations, blanks.
        {"Grades",
         {{"cheng_19", 30}, {"yushu_chu", 20}, {"in100_lianjia", 30}, {"chengchu_tiankong", 20}}},
    };
}

std::vector<MixCase> mix_cases() {
    std::vector<MixCase> cases;
    for (const MixRow& row : mix_rows())
        for (bool zero_excluded : {true, false})
            for (Repeats repeats : {Repeats::allowed, Repeats::avoided})
                cases.push_back({row, zero_excluded, repeats});
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<MixCase>& info) {
    return std::string(info.param.mix.name) +
           (info.param.zero_excluded ? "_ZeroExcluded" : "_ZeroAllowed") +
           (info.param.repeats == Repeats::avoided ? "_NoRepeats" : "_Repeats");
}

// Which form of the type's rules allows `text`; -1 for none.
int form_of(const std::vector<std::vector<std::string>>& forms, const std::string& text) {
    for (std::size_t f = 0; f < forms.size(); ++f)
        if (std::binary_search(forms[f].begin(), forms[f].end(), text)) return static_cast<int>(f);
    return -1;
}

std::vector<std::string> sorted_texts(const std::vector<Problem>& problems) {
    std::vector<std::string> texts = texts_of(problems);
    std::sort(texts.begin(), texts.end());
    return texts;
}

class MixSheets : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixSheets, EveryTypesCountExactAndEveryProblemValidOnFortySheets) {
    const MixCase& c = GetParam();
    const Mix mix{c.mix.name, c.mix.parts, true};
    const std::vector<MixShare> shares = mix_shares(mix);
    ASSERT_EQ(shares.size(), mix.parts.size());
    const ControlVariable var_chu0{c.zero_excluded ? 1 : 0};
    SeededRandom random{7u};

    for (int sheet = 0; sheet < kSheets; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        // The same draws in order and shuffled: the shuffle only reorders.
        SeededRandom same = random;
        const std::vector<Problem> in_order =
            mix_problems(shares, false, var_chu0, same, c.repeats);
        const std::vector<Problem> shuffled =
            mix_problems(shares, true, var_chu0, random, c.repeats);
        ASSERT_EQ(in_order.size(), static_cast<std::size_t>(mix_total(mix)));
        EXPECT_EQ(sorted_texts(shuffled), sorted_texts(in_order));
        EXPECT_NE(texts_of(shuffled), texts_of(in_order));

        // In order, each type's share stands where the mix names it.
        std::size_t at = 0;
        for (const MixPart& part : mix.parts) {
            SCOPED_TRACE(part.type_key);
            const auto& forms = allowed_texts_by_form(part.type_key, c.zero_excluded);
            std::vector<std::map<std::string, int>> shown(forms.size());
            for (int k = 0; k < part.count; ++k, ++at) {
                const std::string& text = in_order[at].text;
                const int form = form_of(forms, text);
                ASSERT_GE(form, 0) << "\"" << text << "\" is no problem of " << part.type_key;
                ++shown[static_cast<std::size_t>(form)][text];
            }
            if (c.repeats == Repeats::allowed) continue;
            // "不重复": a form's texts each stand once before any stands twice.
            for (std::size_t f = 0; f < forms.size(); ++f) {
                int placed = 0, most = 0;
                for (const auto& [text, n] : shown[f]) {
                    placed += n;
                    most = std::max(most, n);
                }
                const auto distinct = static_cast<int>(forms[f].size());
                const int least = shown[f].size() == forms[f].size() ? placed / distinct : 0;
                EXPECT_LE(most, (placed + distinct - 1) / distinct) << "form " << f + 1;
                for (const auto& [text, n] : shown[f]) EXPECT_GE(n, least) << text;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Mixes, MixSheets, ::testing::ValuesIn(mix_cases()), case_name);

// A share bigger than its form's texts: each of in10_jia's 45 texts (zeros
// excluded) once, then 35 of them a second time; 20以内加法 may show the same
// texts again, once each.
TEST(MixSheet, NoRepeatsHoldsPerTypeAndFormWithinTheSheet) {
    const Mix mix{"加法", {{"in10_jia", 80}, {"in20_jia", 20}}, false};
    const ControlVariable var_chu0{1};
    SeededRandom random{3u};
    for (int sheet = 0; sheet < kSheets; ++sheet) {
        const std::vector<Problem> problems =
            mix_problems(mix_shares(mix), false, var_chu0, random, Repeats::avoided);
        std::map<std::string, int> in10, in20;
        for (int i = 0; i < 80; ++i) ++in10[problems[static_cast<std::size_t>(i)].text];
        for (int i = 80; i < 100; ++i) ++in20[problems[static_cast<std::size_t>(i)].text];
        EXPECT_EQ(in10.size(), 45u);
        for (const auto& [text, n] : in10) EXPECT_TRUE(n == 1 || n == 2) << text;
        EXPECT_EQ(in20.size(), 20u) << "no text twice in a share of 20";
    }
}

// The shuffle spreads both types over every part of the sheet: over 400
// sheets each quarter of the places holds close to its share of fill-ins.
TEST(MixSheet, TheShuffleSpreadsTheTypesOverTheWholeSheet) {
    const Mix mix{"混合", {{"in10_jia", 70}, {"in10_tiankongti", 30}}, true};
    const ControlVariable var_chu0{1};
    SeededRandom random{11u};
    std::vector<int> fill_ins(4, 0);
    std::vector<int> at_place(100, 0);
    for (int sheet = 0; sheet < 400; ++sheet) {
        const std::vector<Problem> problems =
            mix_problems(mix_shares(mix), true, var_chu0, random, Repeats::allowed);
        for (std::size_t i = 0; i < problems.size(); ++i) {
            if (problems[i].text.find("(  )") == std::string::npos) continue;
            ++fill_ins[i / 25];
            ++at_place[i];
        }
    }
    // 30 % of 25 places on 400 sheets: 3000 each, with a spread of about 46.
    for (int quarter = 0; quarter < 4; ++quarter) EXPECT_NEAR(fill_ins[quarter], 3000, 250);
    // Every place gets fill-ins, none of them all the time.
    for (int n : at_place) EXPECT_TRUE(60 <= n && n <= 180) << n;
}

TEST(MixSheet, AShareStopsWhereItsCountEndsAndFormsTakeTurns) {
    // in10_jia_and_jian adds and subtracts in turns, as on its own sheet.
    const Mix mix{"两种", {{"in10_jia_and_jian", 7}, {"in20_jia", 43}}, false};
    const ControlVariable var_chu0{1};
    SeededRandom random{5u};
    const std::vector<Problem> problems =
        mix_problems(mix_shares(mix), false, var_chu0, random, Repeats::allowed);
    ASSERT_EQ(problems.size(), 50u);
    int adds = 0;
    for (int i = 0; i < 7; ++i)
        if (problems[static_cast<std::size_t>(i)].text.find('+') != std::string::npos) ++adds;
    EXPECT_TRUE(adds >= 1 && adds <= 6) << adds << " of 7 added";
}

}  // namespace
}  // namespace tovimo
