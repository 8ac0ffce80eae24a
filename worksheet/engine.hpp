#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/problem_type.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/random_source.hpp"

namespace tovimo {

inline constexpr int kProblemsPerSheet = 100;

// The result of a form for the given operands, left to right: a - b + c is (a - b) + c.
int compute_result(const FormTest& test, int a, int b, int c);

// The result, and for a form with its own `compute` the numbers it shows.
void finish_draw(const FormTest& test, Draw& draw);

// A template as the sheet shows it: {a}, {b}, {c} and {x} replaced by the
// draw's numbers in decimal, {?v} by the blank "(  )", {!v} by nothing.
std::string fill_template(std::string_view tmpl, const Draw& draw);

// An accepted problem: its text together with the numbers it was made from,
// so the answer key never has to read them back out of the text.
struct Problem {
    std::string text;       // as the sheet shows it
    Draw draw;              // a, b, c (0 in two-number forms) and the result x
    int m = 1;              // the template drawn by a form with a choice; 1 otherwise
    std::string_view tmpl;  // the template the text was filled from (a catalogue constant)
};

// One attempt of one form: read the zero flag, draw a, b (and c), compute the
// result, draw m for a form with a choice, then test. The accepted problem, or
// nothing.
std::optional<Problem> attempt_problem(const ProblemForm& form, const ControlVariable& var_chu0,
                                       RandomSource& random);

// The same attempt, giving only the accepted problem's text.
std::optional<std::string> attempt_form(const ProblemForm& form, const ControlVariable& var_chu0,
                                        RandomSource& random);

// Whether a sheet may show a problem again while its form still has problems
// that are not on the sheet ("不重复" unticked or ticked).
enum class Repeats { allowed, avoided };

// How many different texts the form can give with zeros excluded or allowed:
// texts as printed, so draws that give one text count once. Counted over the
// form's whole operand space on first use and kept; callable from any thread.
std::size_t distinct_texts(const ProblemForm& form, bool zero_excluded);

// The 100 problems of one sheet, sampled by rejection in rounds over the
// type's forms: each round tries every form once in catalogue order, or, for a
// type with Rounds::one_of_each, gives one problem of every form in an order
// drawn for the round (the order's draws come first). Avoiding repeats, an accepted problem whose text already
// stands on the sheet as often as its form allows is drawn again until a
// passing draw gives a text that may stand: a form's texts each appear once
// before any appears twice, and so on. Acceptance and rounds are unchanged.
// `shown` names the problems (numbers from 0, in list order) that the sheet
// keeps, as in 50-problem mode; empty: all. Only those count as on the sheet.
// `count` problems are built (a type's share of a mix): where the count ends
// within a round, the round stops there.
std::vector<Problem> build_problems(const ProblemType& type, const ControlVariable& var_chu0,
                                    RandomSource& random, Repeats repeats = Repeats::allowed,
                                    std::span<const int> shown = {},
                                    int count = kProblemsPerSheet);

// The texts of those 100 problems, in the same order: all_questions.
std::vector<std::string> build_questions(const ProblemType& type, const ControlVariable& var_chu0,
                                         RandomSource& random, Repeats repeats = Repeats::allowed);

// The texts of problems, in their order.
std::vector<std::string> texts_of(const std::vector<Problem>& problems);

}  // namespace tovimo
