#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "worksheet/engine.hpp"

namespace tovimo {

// The blank a pupil fills in, as problem texts write it.
inline constexpr std::string_view kBlank = "(  )";

// The template of a problem's line in the answer key, made from the problem's
// own template: the blank becomes the hidden operand in brackets, and the
// result follows the equals sign unless the problem already shows it.
// "{a} + {b} = " -> "{a} + {b} = {x}", "{a} + (  ) = {x}" -> "{a} + ({b}) = {x}",
// "{a} + (  ) - {c} = " -> "{a} + ({b}) - {c} = {x}".
std::string key_template(std::string_view problem_template);

// The problem with its answer, from the numbers it was drawn with: "7 + 5 = 12",
// "3 + (4) = 7", "65 + (12) - 61 = 16". For a three-number fill-in the number
// drawn for the blank is shown, as one right answer among several.
std::string answer_text(const Problem& problem);

// The answer key lines of one sheet, in the problems' order.
std::vector<std::string> answer_texts(const std::vector<Problem>& problems);

}  // namespace tovimo
