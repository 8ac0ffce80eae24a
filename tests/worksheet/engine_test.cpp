// The round loop of build_questions, proved draw by draw with a scripted source.
#include "worksheet/engine.hpp"

#include <gtest/gtest.h>

#include "fakes.hpp"

namespace tovimo {
namespace {

using testing::ScriptedRandom;

bool sum_at_most_10(const Draw& d) { return d.x <= 10; }
bool always(const Draw&) { return true; }
bool never(const Draw&) { return false; }

constexpr ProblemForm kAdd10{{zero_flag_upto(10), zero_flag_upto(10)},
                             {"{a} + {b} = "},
                             false,
                             FormTest{{'+', '\0'}, sum_at_most_10}};
constexpr ProblemForm kFixedChain{{fixed(10, 100), fixed(10, 100), fixed(10, 100)},
                                  {"{a} - {b} + {c} = "},
                                  false,
                                  FormTest{{'-', '+'}, always}};
constexpr ProblemForm kBlank{{zero_flag_upto(10), zero_flag_upto(10), zero_flag_upto(10)},
                             {"(  ) + {b} + {c} = ", "{a} + (  ) + {c} = ", "{a} + {b} + (  ) = "},
                             true,
                             FormTest{{'+', '+'}, always}};
constexpr ProblemForm kNever{
    {fixed(1, 9), fixed(1, 9)}, {"{a} + {b} = "}, false, FormTest{{'+', '\0'}, never}};
constexpr ProblemForm kTwoFixed{
    {fixed(1, 9), fixed(1, 9)}, {"{a} - {b} = "}, false, FormTest{{'-', '\0'}, always}};

TEST(FillTemplate, WritesDecimalNumbersAndCopiesEverythingElse) {
    const Draw d{100, 7, 0, 93};
    EXPECT_EQ(fill_template("{a} - (  ) = {x}", d), "100 - (  ) = 93");
    EXPECT_EQ(fill_template("{b} + {a} = ", d), "7 + 100 = ");
    EXPECT_EQ(fill_template("{c}{z}", d), "0{z}");
}

TEST(ComputeResult, EvaluatesLeftToRight) {
    EXPECT_EQ(compute_result(FormTest{{'-', '+'}, always}, 3, 5, 4), 2);  // (3 - 5) + 4
    EXPECT_EQ(compute_result(FormTest{{'+', '-'}, always}, 10, 10, 10), 10);
    EXPECT_EQ(compute_result(FormTest{{'-', '\0'}, always}, 3, 5, 99), -2);
}

TEST(BuildQuestions, OneFormDrawsAThenBPerAttemptUntilOneHundredAccepted) {
    // Every odd attempt is rejected (9 + 9 > 10); accepted ones are 1 + 2.
    std::vector<int> script;
    for (int i = 0; i < 100; ++i) script.insert(script.end(), {9, 9, 1, 2});
    ScriptedRandom random(script);
    ProblemType type{"t", "t", {kAdd10}, 18, 2};
    ControlVariable var_chu0{1};

    const auto list = build_questions(type, var_chu0, random);

    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front(), "1 + 2 = ");
    EXPECT_EQ(random.requests.size(), 400u);  // 200 attempts of two draws, nothing more
    for (const auto& r : random.requests) {
        EXPECT_EQ(r.lo, 1);
        EXPECT_EQ(r.hi, 10);
    }
}

TEST(BuildQuestions, ChoiceIsDrawnAfterTheOperandsEvenWhenRejected) {
    ScriptedRandom random({4, 5, 6, 3}, 1);
    ControlVariable var_chu0{0};
    const auto text = attempt_form(kBlank, var_chu0, random);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "4 + 5 + (  ) = ");
    ASSERT_EQ(random.requests.size(), 4u);
    EXPECT_EQ(random.requests[0].lo, 0);  // zeros allowed
    EXPECT_EQ(random.requests[3].lo, 1);  // m from 1 to 3
    EXPECT_EQ(random.requests[3].hi, 3);

    constexpr ProblemForm kBlankNever{kBlank.operands, kBlank.templates, true,
                                      FormTest{{'+', '+'}, never}};
    ScriptedRandom again({}, 1);
    EXPECT_FALSE(attempt_form(kBlankNever, var_chu0, again).has_value());
    EXPECT_EQ(again.requests.size(), 4u);
}

TEST(BuildQuestions, TwoFormsInterleaveAndTheSecondCannotOverfill) {
    // Both forms accept everything: a round appends first, second. 50 rounds
    // reach exactly 100 with the second form.
    ProblemType type{"t", "t", {kTwoFixed, kAdd10}, 18, 2};
    ScriptedRandom random({}, 1);
    ControlVariable var_chu0{1};
    const auto list = build_questions(type, var_chu0, random);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0], "1 - 1 = ");
    EXPECT_EQ(list[1], "1 + 1 = ");
    EXPECT_EQ(list[98], "1 - 1 = ");
    EXPECT_EQ(list[99], "1 + 1 = ");
    EXPECT_EQ(random.requests.size(), 200u);
}

TEST(BuildQuestions, FourFormsWhereTheLastFormBringsTheHundredth) {
    // Forms: rejecting, accepting, rejecting, blank with choice. A round is
    // 2 + 2 + 2 + 4 draws and adds two texts, so round 50 ends at exactly 100.
    ProblemType type{"t", "t", {kNever, kTwoFixed, kNever, kBlank}, 19, 2};
    ControlVariable var_chu0{1};
    ScriptedRandom random({}, 1);
    const auto list = build_questions(type, var_chu0, random);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(random.requests.size(), 50u * 10u);
    EXPECT_EQ(list[0], "1 - 1 = ");
    EXPECT_EQ(list[1], "(  ) + 1 + 1 = ");
}

TEST(BuildQuestions, SecondFormReachingOneHundredLeavesLaterFormsDrawing) {
    // Four accepting forms, but the first is fed 9 + 9 (rejected) in the first
    // two rounds: after 25 rounds the list holds 98, round 26 appends the first
    // form (99) and the second (100), and the third and fourth still draw.
    ProblemType type{"t", "t", {kAdd10, kTwoFixed, kBlank, kFixedChain}, 18, 2};
    ControlVariable var_chu0{1};
    std::vector<int> script;
    for (int round = 0; round < 2; ++round) {
        script.insert(script.end(), {9, 9, 1, 1, 1, 1, 1, 1, 10, 10, 10});
    }
    ScriptedRandom random(script, 1);
    const auto list = build_questions(type, var_chu0, random);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(random.requests.size(), 26u * 11u);  // the last round drew all 11
    EXPECT_EQ(list[98], "1 + 1 = ");
    EXPECT_EQ(list[99], "1 - 1 = ");
    // The last three requests are the fixed chain's a, b, c of round 26.
    const auto& last = random.requests.back();
    EXPECT_EQ(last.lo, 10);
    EXPECT_EQ(last.hi, 100);
}

TEST(BuildQuestions, ReadsTheZeroFlagOnceInEveryAttempt) {
    // The flag flips between the draws of a and b: both keep the lower end read
    // at the start of the attempt, and the next round's attempt reads the new one.
    ProblemType type{"t", "t", {kAdd10, kFixedChain}, 18, 2};
    ControlVariable var_chu0{1};
    ScriptedRandom random({}, 1);
    random.before_draw = [&](std::size_t index) {
        if (index % 5 == 1) var_chu0.set(var_chu0.get() ? 0 : 1);  // 5 draws a round
    };
    const auto list = build_questions(type, var_chu0, random);
    ASSERT_EQ(list.size(), 100u);
    for (std::size_t i = 0; i < random.requests.size(); i += 5) {
        const int round = static_cast<int>(i / 5);
        const int expected_lo = round % 2 == 0 ? 1 : 0;
        EXPECT_EQ(random.requests[i].lo, expected_lo) << "round " << round;
        EXPECT_EQ(random.requests[i + 1].lo, expected_lo) << "round " << round;
        EXPECT_EQ(random.requests[i + 2].lo, 10) << "fixed ranges ignore the flag";
    }
}

}  // namespace
}  // namespace tovimo
