#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/program_state.hpp"
#include "worksheet/problem_type.hpp"
#include "worksheet/random_source.hpp"

namespace tovimo {

inline constexpr int kProblemsPerSheet = 100;

// The result of a form for the given operands, left to right: a - b + c is (a - b) + c.
int compute_result(const FormTest& test, int a, int b, int c);

// A template with {a}, {b}, {c} and {x} replaced by the draw's numbers in decimal.
std::string fill_template(std::string_view tmpl, const Draw& draw);

// One attempt of one form: read the zero flag, draw a, b (and c), compute the
// result, draw m for a form with a choice, then test. The accepted problem's
// text, or nothing.
std::optional<std::string> attempt_form(const ProblemForm& form, const ControlVariable& var_chu0,
                                        RandomSource& random);

// The 100 problem texts of one sheet, sampled by rejection in rounds over the
// type's forms.
std::vector<std::string> build_questions(const ProblemType& type, const ControlVariable& var_chu0,
                                         RandomSource& random);

}  // namespace tovimo
