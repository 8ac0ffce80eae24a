// The round loop of build_questions, proved draw by draw with a scripted source.
#include "worksheet/engine.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "catalogue/catalogue.hpp"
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

TEST(FillTemplate, WritesABlankForAHiddenNumberAndLeavesTheAnswerToTheKey) {
    const Draw d{7, 8, 5, 61};
    EXPECT_EQ(fill_template("{?x} ÷ {a} = {b}……{c}", d), "(  ) ÷ 7 = 8……5");
    EXPECT_EQ(fill_template("{x} ÷ {a} = {?b}……{?c}", d), "61 ÷ 7 = (  )……(  )");
    EXPECT_EQ(fill_template("{a} × {b} = {!x}", d), "7 × 8 = ");
    EXPECT_EQ(fill_template("{?z}{!}", d), "{?z}{!}");  // not a number: copied
}

bool a_is_9(const Draw& d) { return d.a == 9; }
void product(Draw& d) { d.x = d.a * d.b; }

constexpr ProblemForm kHundredsTimes{{stepped(100, 900, 100), fixed(1, 9)},
                                     {"{a} × {b} = {!x}"},
                                     false,
                                     FormTest{{}, always, product}};
constexpr ProblemForm kNineOnly{
    {fixed(1, 9), fixed(1, 9)}, {"{a} + {b} = {!x}"}, false, FormTest{{'+', '\0'}, a_is_9}};

TEST(AttemptForm, ARangeInStepsDrawsTheMultipleAndAFormMayComputeItsNumbers) {
    ScriptedRandom random({3, 4});
    ControlVariable var_chu0{1};
    const auto problem = attempt_problem(kHundredsTimes, var_chu0, random);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->text, "300 × 4 = ");
    EXPECT_EQ(problem->draw.x, 1200);
    ASSERT_EQ(random.requests.size(), 2u);
    EXPECT_EQ(random.requests[0].lo, 1);  // 100 to 900 in hundreds: 1 to 9
    EXPECT_EQ(random.requests[0].hi, 9);
}

TEST(OneOfEach, ARoundDrawsItsOrderThenEachFormUntilOnePasses) {
    ProblemType type{"t", "t", {kTwoFixed, kNineOnly}, 18, 2, Rounds::one_of_each, 2};
    ControlVariable var_chu0{1};
    // Round 1: the shuffle swaps the forms (0), the second form is rejected
    // once (1 + 1) and passes (9 + 1), then the first (5 - 2). Round 2 keeps
    // the order (1) and stops after the first form: three problems wanted.
    ScriptedRandom random({0, 1, 1, 9, 1, 5, 2, 1, 7, 3});
    const auto problems = build_problems(type, var_chu0, random, Repeats::allowed, {}, 3);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].text, "9 + 1 = ");
    EXPECT_EQ(problems[1].text, "5 - 2 = ");
    EXPECT_EQ(problems[2].text, "7 - 3 = ");
    EXPECT_EQ(random.requests.size(), 10u);
    EXPECT_EQ(random.requests[0].lo, 0);  // the shuffle's draw
    EXPECT_EQ(random.requests[0].hi, 1);
}

TEST(OneOfEach, ASheetHoldsEachFormOnceInEveryRound) {
    ProblemType type{
        "t", "t", {kTwoFixed, kNineOnly, kAdd10, kHundredsTimes}, 18, 2, Rounds::one_of_each, 2};
    ControlVariable var_chu0{1};
    testing::SeededRandom random(5u);
    const auto problems = build_problems(type, var_chu0, random);
    ASSERT_EQ(problems.size(), 100u);
    for (std::size_t round = 0; round < 25; ++round) {
        std::set<std::string_view> templates;
        for (std::size_t i = 0; i < 4; ++i) templates.insert(problems[4 * round + i].tmpl);
        EXPECT_EQ(templates.size(), 4u) << "round " << round;
    }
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

// --- sheets without repeats ---------------------------------------------------

bool sum_at_most_3(const Draw& d) { return d.x <= 3; }

// Three texts: 1 + 1, 1 + 2 and 2 + 1; 2 + 2 is rejected.
constexpr ProblemForm kSmall{
    {fixed(1, 2), fixed(1, 2)}, {"{a} + {b} = "}, false, FormTest{{'+', '\0'}, sum_at_most_3}};

// The script, then a and b from 1 to 2 in every combination, over and over.
class ScriptThenEveryPair : public RandomSource {
  public:
    explicit ScriptThenEveryPair(std::vector<int> script) : script_(std::move(script)) {}
    int draw(int, int) override {
        if (next_ < script_.size()) return script_[next_++];
        static constexpr int kPairs[] = {1, 1, 1, 2, 2, 1, 2, 2};
        return kPairs[cycle_++ % 8];
    }

  private:
    std::vector<int> script_;
    std::size_t next_ = 0;
    std::size_t cycle_ = 0;
};

TEST(NoRepeats, AnAcceptedRepeatIsDrawnAgainUntilAPassingDrawGivesANewText) {
    ProblemType type{"t", "t", {kSmall}, 18, 2};
    ControlVariable var_chu0{1};
    ScriptThenEveryPair random({
        1, 1,              // round 1: new
        1, 1, 2, 2, 1, 1,  // round 2: a repeat, drawn again: rejected, a repeat,
        1, 2,              //          then new
        2, 2,              // round 3: rejected, and nothing drawn again
        1, 2, 2, 1,        // round 4: a repeat, drawn again: new
        1, 1,              // round 5: all three stand once, so 1 + 1 may come again
    });
    const auto list = build_questions(type, var_chu0, random, Repeats::avoided);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 4),
              (std::vector<std::string>{"1 + 1 = ", "1 + 2 = ", "2 + 1 = ", "1 + 1 = "}));
    int ones = 0;
    for (const auto& text : list) ones += text == "1 + 1 = " ? 1 : 0;
    EXPECT_TRUE(ones == 33 || ones == 34) << ones;
}

TEST(NoRepeats, UntickedTheSameScriptGivesTheRepeats) {
    ProblemType type{"t", "t", {kSmall}, 18, 2};
    ControlVariable var_chu0{1};
    ScriptThenEveryPair random({1, 1, 1, 1, 2, 2, 1, 1});
    const auto list = build_questions(type, var_chu0, random, Repeats::allowed);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 3),
              (std::vector<std::string>{"1 + 1 = ", "1 + 1 = ", "1 + 1 = "}));
}

constexpr ProblemForm kSmallBlanks{
    {zero_flag_upto(3), zero_flag_upto(3), zero_flag_upto(3)},
    {"(  ) + {b} + {c} = ", "{a} + (  ) + {c} = ", "{a} + {b} + (  ) = "},
    true,
    FormTest{{'+', '+'}, sum_at_most_3}};

TEST(DistinctTexts, CountsTextsNotDrawsWhateverThreadAsksFirst) {
    // A blank hides a, b or c of sums up to 3 over 0..3: twenty draws pass,
    // but a text shows only the two numbers left, ten pairs for each place.
    std::vector<std::size_t> counts(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < counts.size(); ++i)
        threads.emplace_back([&counts, i] { counts[i] = distinct_texts(kSmallBlanks, false); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counts, (std::vector<std::size_t>(4, 3 * 10)));
    // Zeros excluded: only 1 + 1 + 1.
    EXPECT_EQ(distinct_texts(kSmallBlanks, true), 3u);
}

// A held operand is drawn once for a problem: a failing draw draws only the
// others again, so each value of it comes as often, whatever it allows.
constexpr bool small_product(const Draw& d) { return d.a * d.b <= 20; }
constexpr void times_ab(Draw& d) { d.x = d.a * d.b; }
constexpr ProblemForm kHeldDivisor = [] {
    ProblemForm form{{fixed(2, 9), fixed(1, 100)}, {"{x} ÷ {a} = {!b}"}, false,
                     FormTest{{'\0', '\0'}, small_product, times_ab}};
    form.held = 1;
    return form;
}();
constexpr ProblemType kHeldType{"held", "held", {kHeldDivisor}, 18, 2, Rounds::one_of_each, 2};

TEST(EngineHeld, AFailingDrawDrawsOnlyTheOperandsNotHeld) {
    ScriptedRandom random({9, 50, 30, 2});
    ControlVariable chu0{1};
    const std::vector<Problem> problems =
        build_problems(kHeldType, chu0, random, Repeats::allowed, {}, 1);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text, "18 ÷ 9 = ");
    ASSERT_EQ(random.requests.size(), 4u);
    EXPECT_EQ(random.requests[0].lo, 2);  // the divisor, once
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(random.requests[i].lo, 1) << i;
}

TEST(EngineHeld, EachValueOfAHeldOperandComesAsOften) {
    testing::SeededRandom random{5};
    ControlVariable chu0{1};
    std::map<int, int> divisors;
    constexpr int kSheets = 200;
    for (int sheet = 0; sheet < kSheets; ++sheet)
        for (const Problem& p : build_problems(kHeldType, chu0, random, Repeats::allowed, {}, 40))
            ++divisors[p.draw.a];
    // 8000 problems over 8 divisors: each near 1000, however few quotients
    // a divisor allows (2 allows 10, 9 only 2).
    ASSERT_EQ(divisors.size(), 8u);
    for (const auto& [divisor, times] : divisors) EXPECT_NEAR(times, 1000, 150) << divisor;
}

// 三位数除以一位数: ÷2 allows far more dividends than ÷9, yet each divisor
// comes an eighth of the time in both forms.
TEST(EngineHeld, EachDivisorOfAThreeDigitDivisionComesAsOften) {
    testing::SeededRandom random{9};
    ControlVariable chu0{1};
    std::map<std::pair<bool, int>, int> seen;  // (with a remainder, divisor)
    for (int sheet = 0; sheet < 400; ++sheet)
        for (const Problem& p : build_problems(catalogue::sanwei_chu_yi, chu0, random,
                                               Repeats::allowed, {}, 20))
            ++seen[{p.draw.c != 0, p.draw.a}];
    ASSERT_EQ(seen.size(), 16u);
    for (const auto& [form, times] : seen)  // 4000 a form, 500 a divisor
        EXPECT_NEAR(times, 500, 90) << form.first << " ÷" << form.second;
}

}  // namespace
}  // namespace tovimo
