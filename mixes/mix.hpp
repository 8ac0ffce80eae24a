#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/mix_record.hpp"

namespace tovimo {

// The problems of every sheet: the sum of the parts' counts.
int mix_total(const Mix& mix);

// Why this name cannot be a mix's name, in a few words for beside the name
// field; empty when it can. `others` are the names of the other saved mixes.
std::string mix_name_refusal(std::string_view name, const std::vector<std::string>& others);

// Whether the Chinese face the pages are set in draws a character; the
// system's fonts tell (platform's chinese_face_draws).
using DrawsCharacter = std::function<bool(char32_t)>;

// The first character of `name` no page could show, as a refusal for beside
// the name field; empty when every one can be drawn. A character beyond
// U+FFFF (most emoji) never can; the Chinese face's others are asked of
// `draws`, where given.
std::string mix_name_glyph_refusal(std::string_view name, const DrawsCharacter& draws);

// Why a mix of this total cannot be saved ("还差 N 题" and the like); empty
// for a count a page holds: 100, 50, 30 or 20.
std::string mix_total_refusal(int total);

// The 字号 a mix of this total prints at ("标准", "大字", "特大字"); empty
// for a total no page holds.
std::string mix_size_name(int total);

// The first part whose type this version does not know, or nullptr.
const MixPart* unknown_part(const Mix& mix);

}  // namespace tovimo
