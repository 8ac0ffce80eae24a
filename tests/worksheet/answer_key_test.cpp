// The answer key's text for every shape of problem, made from the numbers the
// engine drew, and checked for every problem type against its problem.
#include "worksheet/answer_key.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "fakes.hpp"
#include "worksheet/key_check.hpp"

namespace tovimo {
namespace {

using testing::key_mismatch;
using testing::ScriptedRandom;
using testing::SeededRandom;

struct KeyCase {
    const char* name;
    const ProblemForm* form;
    int var_chu0;
    std::vector<int> draws;  // a, b (, c) (, m)
    const char* problem;
    const char* key;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class AnswerText : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AnswerText, FillsTheBlankAndAddsTheResult) {
    const KeyCase& c = GetParam();
    ScriptedRandom random(c.draws);
    ControlVariable var_chu0{c.var_chu0};

    const auto problem = attempt_problem(*c.form, var_chu0, random);

    ASSERT_TRUE(problem.has_value()) << "the scripted draw is accepted";
    EXPECT_EQ(random.requests.size(), c.draws.size()) << "every scripted draw used, no more";
    EXPECT_EQ(problem->text, c.problem);
    EXPECT_EQ(answer_text(*problem), c.key);
    EXPECT_EQ(key_mismatch(problem->text, answer_text(*problem)), "");
    // The problem keeps the draw it was made from (a form that works out its
    // numbers itself keeps the numbers it shows).
    if (c.form->test.compute == nullptr) {
        EXPECT_EQ(problem->draw.a, c.draws[0] * c.form->operands[0].step);
        EXPECT_EQ(problem->draw.b, c.draws[1] * c.form->operands[1].step);
    }
    EXPECT_EQ(problem->m, c.form->choice ? c.draws.back() : 1);
}

using namespace catalogue;

// clang-format off
const KeyCase kShapes[] = {
    // No blank: the problem, then the result.
    {"Addition",                     &in20_jia.forms[0],  1, {7, 5},  "7 + 5 = ",  "7 + 5 = 12"},
    {"Subtraction",                  &in10_jian.forms[0], 1, {9, 4},  "9 - 4 = ",  "9 - 4 = 5"},
    {"SubtractionToZero",            &in10_jian.forms[0], 0, {4, 4},  "4 - 4 = ",  "4 - 4 = 0"},
    {"ChainSubtractThenAdd",         &in100_lianjia_and_lianjian_ronghe.forms[1], 1, {65, 12, 40},
                                     "65 - 12 + 40 = ", "65 - 12 + 40 = 93"},
    {"ChainAddition",                &in100_lianjia.forms[0], 1, {10, 20, 30},
                                     "10 + 20 + 30 = ", "10 + 20 + 30 = 60"},
    // One blank: the hidden operand in the brackets; the result is shown already.
    {"OneBlankAdditionSecond",       &in10_tiankongti.forms[0], 1, {3, 4}, "3 + (  ) = 7", "3 + (4) = 7"},
    {"OneBlankAdditionFirst",        &in10_tiankongti.forms[1], 1, {3, 4}, "(  ) + 4 = 7", "(3) + 4 = 7"},
    {"OneBlankSubtractionSecond",    &in10_tiankongti.forms[2], 1, {9, 4}, "9 - (  ) = 5", "9 - (4) = 5"},
    {"OneBlankSubtractionFirst",     &in10_tiankongti.forms[3], 1, {9, 4}, "(  ) - 4 = 5", "(9) - 4 = 5"},
    {"OneBlankWithin100ToZero",      &in100_tiankongti.forms[2], 1, {100, 100},
                                     "100 - (  ) = 0", "100 - (100) = 0"},
    // Three numbers: the number drawn in the brackets, then the result.
    {"ThreeNumbersBlankFirst",       &in100_tiankongti_2.forms[0], 1, {65, 12, 61, 1},
                                     "(  ) + 12 - 61 = ", "(65) + 12 - 61 = 16"},
    {"ThreeNumbersBlankSecond",      &in100_tiankongti_2.forms[0], 1, {65, 12, 61, 2},
                                     "65 + (  ) - 61 = ", "65 + (12) - 61 = 16"},
    {"ThreeNumbersBlankThird",       &in100_tiankongti_2.forms[0], 1, {65, 12, 61, 3},
                                     "65 + 12 - (  ) = ", "65 + 12 - (61) = 16"},
    {"ThreeNumbersSubtractThenAdd",  &in100_tiankongti_2.forms[1], 1, {50, 20, 30, 2},
                                     "50 - (  ) + 30 = ", "50 - (20) + 30 = 60"},
    {"ThreeNumbersZerosBlankFirst",  &in10_tiankongti_2.forms[1], 0, {5, 0, 0, 1},
                                     "(  ) - 0 - 0 = ", "(5) - 0 - 0 = 5"},
    {"ThreeNumbersChainBlankThird",  &in20_tiankongti_2.forms[0], 1, {1, 18, 1, 3},
                                     "1 + 18 + (  ) = ", "1 + 18 + (1) = 20"},
    // Times and divide: the result after the sign, the quotient and remainder
    // in their blanks, a blank filled wherever it stands.
    {"Times",                        &cheng_19.forms[0], 1, {7, 8}, "7 × 8 = ", "7 × 8 = 56"},
    {"TimesZero",                    &cheng_16.forms[0], 0, {0, 6}, "0 × 6 = ", "0 × 6 = 0"},
    {"Divide",                       &chu_19.forms[0], 1, {8, 7}, "56 ÷ 8 = ", "56 ÷ 8 = 7"},
    {"DivideZero",                   &chu_16.forms[0], 0, {3, 0}, "0 ÷ 3 = ", "0 ÷ 3 = 0"},
    {"DivideWithRemainder",          &yushu_chu.forms[0], 1, {6, 6, 2},
                                     "38 ÷ 6 = (  )……(  )", "38 ÷ 6 = (6)……(2)"},
    {"BlankDividend",                &chengchu_tiankong.forms[3], 1, {8, 7}, "(  ) ÷ 8 = 7", "(56) ÷ 8 = 7"},
    {"BlankDivisor",                 &chengchu_tiankong.forms[2], 1, {8, 7}, "56 ÷ (  ) = 7", "56 ÷ (8) = 7"},
    {"BlankSecondFactor",            &chengchu_tiankong.forms[0], 1, {7, 8}, "7 × (  ) = 56", "7 × (8) = 56"},
    {"BlankFirstFactor",             &chengchu_tiankong.forms[1], 1, {7, 8}, "(  ) × 8 = 56", "(7) × 8 = 56"},
    {"BlankDividendWithRemainder",   &yushu_tiankong.forms[0], 1, {7, 8, 5},
                                     "(  ) ÷ 7 = 8……5", "(61) ÷ 7 = 8……5"},
    {"BlankDivisorWithRemainder",    &yushu_tiankong.forms[1], 1, {7, 8, 5},
                                     "61 ÷ (  ) = 8……5", "61 ÷ (7) = 8……5"},
    {"TimesThenSubtract",            &chengjia_chengjian.forms[1], 1, {3, 3, 9}, "3 × 3 - 9 = ", "3 × 3 - 9 = 0"},
    {"AddAProduct",                  &liangji_hunhe.forms[0], 1, {20, 3, 4}, "20 + 3 × 4 = ", "20 + 3 × 4 = 32"},
    {"DivideThenAdd",                &liangji_hunhe.forms[2], 1, {4, 6, 20}, "24 ÷ 6 + 20 = ", "24 ÷ 6 + 20 = 24"},
    {"SubtractAQuotient",            &liangji_hunhe.forms[3], 1, {10, 9, 9}, "10 - 81 ÷ 9 = ", "10 - 81 ÷ 9 = 1"},
    {"BracketsDivided",              &kuohao_hunhe.forms[2], 1, {30, 7, 8}, "(30 + 26) ÷ 8 = ", "(30 + 26) ÷ 8 = 7"},
    {"BracketsSubtracted",           &kuohao_hunhe.forms[3], 1, {100, 50, 50}, "100 - (50 + 50) = ", "100 - (50 + 50) = 0"},
    {"Thousands",                    &zhengbai_jiajian.forms[3], 1, {10, 1}, "10000 - 1000 = ", "10000 - 1000 = 9000"},
    {"HundredsTimesOneDigit",        &zhengshi_cheng_yi.forms[1], 1, {9, 9}, "9 × 900 = ", "9 × 900 = 8100"},
    {"TwoDigitsDrawnByDigits",       &liangwei_cheng_yi.forms[0], 1, {3, 2, 3}, "32 × 3 = ", "32 × 3 = 96"},
    {"HundredsDivided",              &zhengshi_chu_yi.forms[1], 1, {9, 9}, "8100 ÷ 9 = ", "8100 ÷ 9 = 900"},
    {"DivideByTens",                 &chu_zhengshi.forms[0], 1, {9, 9}, "810 ÷ 90 = ", "810 ÷ 90 = 9"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Shapes, AnswerText, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyCheck, RejectsWrongSumsAndKeysOfOtherProblems) {
    // The checker that the sheet-wide tests rely on says no where it should.
    EXPECT_NE(key_mismatch("3 + (  ) = 7", "3 + (5) = 7"), "");
    EXPECT_NE(key_mismatch("7 + 5 = ", "7 + 5 = 13"), "");
    EXPECT_NE(key_mismatch("7 + 5 = ", "7 + 6 = 13"), "");
    EXPECT_NE(key_mismatch("65 + (  ) - 61 = ", "65 + (12) - 61 = "), "");
    EXPECT_NE(key_mismatch("65 + (  ) - 61 = ", "(65) + 12 - 61 = 16"), "");
    EXPECT_NE(key_mismatch("7 + 5 = ", ""), "");
    EXPECT_EQ(key_mismatch("65 + (  ) - 61 = ", "65 + (12) - 61 = 16"), "");
    // Precedence, brackets, exact quotients and remainders.
    EXPECT_NE(key_mismatch("20 + 3 × 4 = ", "20 + 3 × 4 = 92"), "");  // left to right is wrong
    EXPECT_EQ(key_mismatch("20 + 3 × 4 = ", "20 + 3 × 4 = 32"), "");
    EXPECT_NE(key_mismatch("(3 + 4) × 5 = ", "(3 + 4) × 5 = 23"), "");
    EXPECT_NE(key_mismatch("7 ÷ 2 = ", "7 ÷ 2 = 3"), "");
    EXPECT_NE(key_mismatch("10 - 81 ÷ 9 = ", "10 - 81 ÷ 9 = 8"), "");
    EXPECT_NE(key_mismatch("38 ÷ 6 = (  )……(  )", "38 ÷ 6 = (5)……(8)"), "");  // remainder too big
    EXPECT_NE(key_mismatch("38 ÷ 6 = (  )……(  )", "38 ÷ 6 = (6)……(1)"), "");
    EXPECT_NE(key_mismatch("38 ÷ 6 = (  )……(  )", "38 ÷ 6 = 6……2"), "");
    EXPECT_NE(key_mismatch("(  ) ÷ 7 = 8……5", "(61) ÷ 7 = (8)……5"), "");
    EXPECT_EQ(key_mismatch("38 ÷ 6 = (  )……(  )", "38 ÷ 6 = (6)……(2)"), "");
    EXPECT_EQ(key_mismatch("(  ) ÷ 7 = 8……5", "(61) ÷ 7 = 8……5"), "");
    EXPECT_EQ(key_mismatch("7 × (  ) = 56", "7 × (8) = 56"), "");
    EXPECT_NE(key_mismatch("7 × (  ) = 56", "7 × (8) = 56 "), "");
}

class EveryType : public ::testing::TestWithParam<std::tuple<const ProblemType*, bool>> {};

TEST_P(EveryType, EveryKeyIsRightAndBelongsToItsProblem) {
    const auto& [type, zeros_allowed] = GetParam();
    ControlVariable var_chu0{zeros_allowed ? 0 : 1};
    for (unsigned seed = 1; seed <= 5; ++seed) {
        SeededRandom random(seed);
        const std::vector<Problem> problems = build_problems(*type, var_chu0, random);
        const std::vector<std::string> keys = answer_texts(problems);
        ASSERT_EQ(keys.size(), 100u);
        for (std::size_t i = 0; i < problems.size(); ++i) {
            const Problem& problem = problems[i];
            EXPECT_EQ(problem.text, fill_template(problem.tmpl, problem.draw)) << "problem " << i;
            EXPECT_EQ(key_mismatch(problem.text, keys[i]), "") << "problem " << i;
        }
        // Keeping the draws changes nothing about the problems themselves.
        SeededRandom again(seed);
        EXPECT_EQ(build_questions(*type, var_chu0, again), texts_of(problems));
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryType,
                         ::testing::Combine(::testing::ValuesIn(catalogue::all_types()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)->key) +
                                    (std::get<1>(info.param) ? "_ZerosAllowed" : "_NoZeros");
                         });

}  // namespace
}  // namespace tovimo
