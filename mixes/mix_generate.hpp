#pragma once

#include <string>

#include "mixes/mix.hpp"
#include "worksheet/generate.hpp"

namespace tovimo {

// Why this mix cannot be made, as t1 says it (a type this version does not
// know, a total other than 100, 50, 30 or 20, a name no file can have); empty when
// it can. A mix read from the file may be any of these.
std::string mix_generation_refusal(const Mix& mix);

// The command of a mix's button, as a type's button but with the mix's
// sheets: every sheet holds each type's count, shuffled or in the mix's
// order, laid out on its total's page: 100 or the 50-problem places of
// 标准, 30 as 大字, 20 as 特大字 ("50 题" and 字号 do not apply: the mix
// says its own count). The workbook is
// "<name><total>题", its sheets titled with the mix's name; "附答案" and
// "不重复" work as for a type. A mix that cannot be made changes nothing but
// t1, which says why.
Generated generate_mix(const Mix& mix, GenerateContext& context);

}  // namespace tovimo
