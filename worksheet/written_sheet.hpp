#pragma once

#include <optional>
#include <vector>

#include "layout/sheet_layout.hpp"
#include "layout/written_form.hpp"
#include "worksheet/engine.hpp"

namespace tovimo {

// The written form of a problem as its line shows it: the two numbers in the
// line's order and the sign between them ("{x} ÷ {a}": the dividend x by the
// divisor a). Nothing for a line that is no two-number problem.
std::optional<WrittenProblem> written_problem(const Problem& problem);

// Adds to a laid-out 竖式 sheet every problem's block: the squares, the
// numbers and signs, the rules and a division's bracket; on the key
// (`with_working`) every step too. The problems stand in the page's places in
// list order, as their lines do.
void add_written_forms(SheetLayout& layout, const std::vector<Problem>& problems,
                       bool with_working);

}  // namespace tovimo
