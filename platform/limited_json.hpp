#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace tovimo {

// The limits of a file of the program's own that it reads at start-up (the
// mixes, the settings): what is bigger or nested deeper is damaged.
inline constexpr std::size_t kJsonMaxBytes = 4 * 1024 * 1024;
inline constexpr int kJsonMaxDepth = 64;

// The JSON value of `text`, fields in the order written; nothing when it is
// not JSON (invalid UTF-8 included), longer than `max_bytes`, or has objects
// and arrays nested deeper than `max_depth`. The depth is watched while the
// text is read, so no value deeper than the limit is ever built, and nothing
// recursive runs over one.
std::optional<nlohmann::ordered_json> parse_limited_json(std::string_view text,
                                                         std::size_t max_bytes = kJsonMaxBytes,
                                                         int max_depth = kJsonMaxDepth);

}  // namespace tovimo
