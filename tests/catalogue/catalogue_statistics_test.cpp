// What a teacher sees over many sheets: each form's share of the problems, an
// even spread over the accepted problems, and the blank in each place about a
// third of the time. A fixed seed keeps these runs repeatable; the program
// itself never fixes one.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "grade_rules.hpp"
#include "type_rows.hpp"
#include "worksheet/engine.hpp"

namespace tovimo {
namespace {

using testing::SeededRandom;

constexpr int kSheets = 300;

// The same type with every template prefixed by its form number ("2|..."), so
// each text tells which form made it. Drawing and testing are untouched.
class MarkedType {
  public:
    explicit MarkedType(const ProblemType& type) : type_(type) {
        for (std::size_t f = 0; f < type.forms.size(); ++f) {
            for (std::string_view t : type.forms[f].templates) {
                marked_.push_back(std::to_string(f + 1) + "|" + std::string(t));
            }
        }
        std::size_t next = 0;
        std::vector<ProblemForm> forms;
        for (const ProblemForm& form : type.forms) {
            ProblemForm copy = form;
            copy.templates = form.templates.size() == 1
                                 ? FixedList<std::string_view, 3>{marked_[next]}
                                 : FixedList<std::string_view, 3>{marked_[next], marked_[next + 1],
                                                                  marked_[next + 2]};
            next += form.templates.size();
            forms.push_back(copy);
        }
        switch (forms.size()) {
            case 1:
                type_.forms = {forms[0]};
                break;
            case 2:
                type_.forms = {forms[0], forms[1]};
                break;
            case 3:
                type_.forms = {forms[0], forms[1], forms[2]};
                break;
            default:
                type_.forms = {forms[0], forms[1], forms[2], forms[3]};
                break;
        }
    }
    const ProblemType& type() const { return type_; }

  private:
    std::vector<std::string> marked_;  // owns the texts the templates view
    ProblemType type_;
};

// Share of each form, in percent, over kSheets sheets.
std::vector<double> form_shares(const ProblemType& type, bool zero_excluded, unsigned seed,
                                Repeats repeats) {
    MarkedType marked(type);
    ControlVariable var_chu0{zero_excluded ? 1 : 0};
    SeededRandom random(seed);
    std::vector<double> counts(type.forms.size(), 0.0);
    for (int sheet = 0; sheet < kSheets; ++sheet) {
        const auto list = build_questions(marked.type(), var_chu0, random, repeats);
        EXPECT_EQ(list.size(), 100u);
        for (const auto& text : list) counts.at(static_cast<std::size_t>(text[0] - '1')) += 1;
    }
    for (double& c : counts) c = 100.0 * c / (kSheets * 100.0);
    return counts;
}

struct Shares {
    const char* key;
    std::vector<double> zero_excluded;
    std::vector<double> zero_allowed;  // empty: the same as with zeros excluded
    friend void PrintTo(const Shares& c, std::ostream* os) { *os << c.key; }
};

class FormShares : public ::testing::TestWithParam<Shares> {};

TEST_P(FormShares, FollowTheAcceptanceRates) {
    const Shares& row = GetParam();
    const ProblemType* type = catalogue::find_type(row.key);
    ASSERT_NE(type, nullptr);
    // Sheets without repeats only choose among a form's texts anew: which form
    // a round's attempt gives stays as likely as ever.
    for (Repeats repeats : {Repeats::allowed, Repeats::avoided}) {
        for (bool zero_excluded : {true, false}) {
            const auto& expected =
                zero_excluded || row.zero_allowed.empty() ? row.zero_excluded : row.zero_allowed;
            const auto shares = form_shares(*type, zero_excluded, 20261215u, repeats);
            ASSERT_EQ(shares.size(), expected.size());
            for (std::size_t f = 0; f < shares.size(); ++f) {
                // 30,000 problems: one standard deviation is at most 0.3 points;
                // the last round's tilt towards earlier forms is a fraction of a point.
                EXPECT_NEAR(shares[f], expected[f], 1.5)
                    << "form " << f + 1 << ", zeros " << (zero_excluded ? "excluded" : "allowed")
                    << (repeats == Repeats::avoided ? ", without repeats" : "");
            }
        }
    }
}

// clang-format off
const Shares kShares[] = {
    {"in10_jia", {100}, {}},
    {"in10_jia_and_jian", {45, 55}, {50, 50}},
    {"in10_lianjia_and_lianjian", {42.1, 57.9}, {50, 50}},
    {"in10_lianjia_and_lianjian_ronghe", {8.7, 11.9, 51.6, 27.8}, {14.5, 14.5, 45.3, 25.7}},
    {"in20_bujinweijia", {50, 50}, {}},
    {"in20_bujinweijia_and_butuiweijian", {33.3, 33.3, 33.3}, {}},
    {"in20_jinweijia_and_tuiweijian", {50, 50}, {}},
    {"in20_jia_and_jian", {47.5, 52.5}, {50, 50}},
    {"in20_lianjia_and_lianjian", {46.2, 53.8}, {50, 50}},
    {"in20_lianjia_and_lianjian_ronghe", {10.5, 12.2, 50.9, 26.4}, {13.6, 13.6, 47.4, 25.4}},
    {"in100_jinweijia_1w", {50, 50}, {}},
    {"in100_lianjia_and_lianjian", {40.4, 59.6}, {}},
    {"in100_lianjia_and_lianjian_ronghe", {67.9, 32.1}, {}},
    {"in10_tiankongti", {22.5, 22.5, 27.5, 27.5}, {}},
    {"in10_tiankongti_2", {8.7, 11.9, 51.6, 27.8}, {14.5, 14.5, 45.3, 25.7}},
    {"in20_tiankongti", {23.75, 23.75, 26.25, 26.25}, {}},
    {"in20_tiankongti_2", {10.5, 12.2, 50.9, 26.4}, {13.6, 13.6, 47.4, 25.4}},
    {"in100_tiankongti", {22.1, 22.1, 27.9, 27.9}, {}},
    {"in100_tiankongti_2", {67.9, 32.1}, {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Catalogue, FormShares, ::testing::ValuesIn(kShares),
                         [](const auto& info) { return std::string(info.param.key); });

// Chi-square of observed counts against equal expected counts.
double chi_square(const std::map<std::string, int>& counts, int total, int categories) {
    const double expected = static_cast<double>(total) / categories;
    double chi = 0;
    for (const auto& [text, n] : counts) chi += (n - expected) * (n - expected) / expected;
    chi += (categories - static_cast<int>(counts.size())) * expected;  // categories never seen
    return chi;
}

TEST(Uniformity, AcceptedAdditionsWithinTenAreEquallyLikely) {
    // 45 accepted pairs with zeros excluded, 66 with zeros allowed. The 0.1 %
    // points of chi-square with 44 and 65 degrees of freedom are 78.7 and 104.
    // Without repeats every pair stands on a sheet two or three times (or one
    // or two): the ones that come once more must be as likely as any.
    struct Case {
        bool zero_excluded;
        int pairs;
        double critical;
        Repeats repeats;
    };
    for (const Case c :
         {Case{true, 45, 78.7, Repeats::allowed}, Case{false, 66, 104.0, Repeats::allowed},
          Case{true, 45, 78.7, Repeats::avoided}, Case{false, 66, 104.0, Repeats::avoided}}) {
        ControlVariable var_chu0{c.zero_excluded ? 1 : 0};
        SeededRandom random(7u);
        std::map<std::string, int> counts;
        int total = 0;
        for (int sheet = 0; sheet < kSheets; ++sheet) {
            for (const auto& text :
                 build_questions(catalogue::in10_jia, var_chu0, random, c.repeats)) {
                ++counts[text];
                ++total;
            }
        }
        EXPECT_EQ(static_cast<int>(counts.size()), c.pairs);
        EXPECT_LT(chi_square(counts, total, c.pairs), c.critical)
            << "zeros " << (c.zero_excluded ? "excluded" : "allowed")
            << (c.repeats == Repeats::avoided ? ", without repeats" : "");
    }
}

TEST(Uniformity, TheBlankTakesEachPlaceAboutAThirdOfTheTime) {
    // Per form of the three-operand fill-in types: where "(  )" stands.
    for (const char* key : {"in10_tiankongti_2", "in20_tiankongti_2", "in100_tiankongti_2"}) {
        const ProblemType* type = catalogue::find_type(key);
        MarkedType marked(*type);
        ControlVariable var_chu0{1};
        SeededRandom random(11u);
        std::map<std::pair<int, int>, int> places;  // (form, place) -> count
        std::map<int, int> per_form;
        for (int sheet = 0; sheet < kSheets; ++sheet) {
            for (const auto& text : build_questions(marked.type(), var_chu0, random)) {
                const int form = text[0] - '0';
                const std::string problem = text.substr(2);
                const auto blank = problem.find("(  )");
                ASSERT_NE(blank, std::string::npos) << problem;
                const int place = blank == 0                                     ? 1
                                  : problem.find("(  ) = ") != std::string::npos ? 3
                                                                                 : 2;
                ++places[{form, place}];
                ++per_form[form];
            }
        }
        for (const auto& [form_place, n] : places) {
            const double share = static_cast<double>(n) / per_form[form_place.first];
            // The smallest form has about 2,600 problems: one standard deviation is 0.9 points.
            EXPECT_NEAR(share, 1.0 / 3.0, 0.04)
                << key << " form " << form_place.first << " blank in place " << form_place.second;
        }
        EXPECT_EQ(places.size(), type->forms.size() * 3);
    }
}

// --- grades 2 to 4: one problem of every form in every round -----------------

class GradeSheets : public ::testing::TestWithParam<testing::TypeAndFlag> {};

TEST_P(GradeSheets, EveryRoundGivesEachFormOnceInADrawnOrder) {
    const auto& [key, zero_excluded] = GetParam();
    const ProblemType* type = catalogue::find_type(key);
    ASSERT_NE(type, nullptr);
    const std::size_t k = type->forms.size();
    // Each form's valid problems, as the rules state them: a text is read back
    // to the one form whose rules allow it.
    std::vector<std::unordered_set<std::string>> allowed;
    for (const testing::GradeRule& rule : testing::grade_rules().at(key)) {
        const testing::Texts texts = rule(zero_excluded);
        allowed.emplace_back(texts.begin(), texts.end());
    }
    ASSERT_EQ(allowed.size(), k);

    ControlVariable var_chu0{zero_excluded ? 1 : 0};
    SeededRandom random(20261216u);
    std::vector<std::unordered_set<std::string>> seen(k);
    std::vector<int> first_in_round(k, 0);
    constexpr int kCommandSheets = 40;
    for (int sheet = 0; sheet < kCommandSheets; ++sheet) {
        const auto list = build_questions(*type, var_chu0, random);
        ASSERT_EQ(list.size(), 100u);
        std::vector<int> in_round(k, 0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::size_t form = k;
            for (std::size_t f = 0; f < k; ++f) {
                if (!allowed[f].contains(list[i])) continue;
                ASSERT_EQ(form, k) << '"' << list[i] << "\" obeys two forms";
                form = f;
            }
            ASSERT_NE(form, k) << '"' << list[i] << "\" obeys no form's rules";
            seen[form].insert(list[i]);
            if (i % k == 0) {
                ++first_in_round[form];
                std::fill(in_round.begin(), in_round.end(), 0);
            }
            // Exact shares: every round of k problems holds one of each form.
            ASSERT_EQ(++in_round[form], 1) << "sheet " << sheet + 1 << ", problem " << i;
        }
    }
    const int rounds = kCommandSheets * 100 / static_cast<int>(k);
    for (std::size_t f = 0; f < k; ++f) {
        SCOPED_TRACE("form " + std::to_string(f + 1));
        // The order is drawn: each form leads about one round in k.
        EXPECT_NEAR(static_cast<double>(first_in_round[f]) / rounds, 1.0 / static_cast<double>(k),
                    0.05);
        // Enough draws to see every text but by a tiny chance: every text seen.
        if (rounds >= 20 * static_cast<int>(allowed[f].size())) {
            EXPECT_EQ(seen[f].size(), allowed[f].size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, GradeSheets,
                         ::testing::ValuesIn(testing::every_type_and_flag(2)), testing::row_name);

}  // namespace
}  // namespace tovimo
