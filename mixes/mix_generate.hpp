#pragma once

#include <string>

#include "mixes/mix.hpp"
#include "worksheet/generate.hpp"

namespace tovimo {

// Why this mix cannot be made, as t1 says it (a type this version does not
// know, a total other than 100 or 50, a name no file can have); empty when
// it can. A mix read from the file may be any of these.
std::string mix_generation_refusal(const Mix& mix);

// The command of a mix's button, as a type's button but with the mix's
// sheets: every sheet holds each type's count, shuffled or in the mix's
// order, laid out as 100 problems or in the 50-problem places ("50 题" does
// not apply: the mix says its own count). The workbook is
// "<name><total>题", its sheets titled with the mix's name; "附答案" and
// "不重复" work as for a type. A mix that cannot be made changes nothing but
// t1, which says why.
Generated generate_mix(const Mix& mix, GenerateContext& context);

}  // namespace tovimo
