#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "worksheet/engine.hpp"

namespace tovimo {

// The blank a pupil fills in, as problem texts write it.
inline constexpr std::string_view kBlank = "(  )";

// The template of a problem's line in the answer key, made from the problem's
// own template: a blank shows its number in brackets, and the answer that the
// sheet leaves out follows the equals sign.
// "{a} + {b} = {!x}" -> "{a} + {b} = {x}", "{a} + {?b} = {x}" -> "{a} + ({b}) = {x}",
// "{x} ÷ {a} = {?b}……{?c}" -> "{x} ÷ {a} = ({b})……({c})".
std::string key_template(std::string_view problem_template);

// The problem with its answer, from the numbers it was drawn with: "7 + 5 = 12",
// "3 + (4) = 7", "65 + (12) - 61 = 16", "38 ÷ 6 = (6)……(2)", "(61) ÷ 7 = 8……5". For a three-number fill-in the number
// drawn for the blank is shown, as one right answer among several.
std::string answer_text(const Problem& problem);

// The answer key lines of one sheet, in the problems' order.
std::vector<std::string> answer_texts(const std::vector<Problem>& problems);

}  // namespace tovimo
