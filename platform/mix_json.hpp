#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mixes/mix.hpp"

namespace tovimo {

// The mixes file as this version reads it: the mixes, and the file's own
// fields besides them (a newer version's, kept as JSON text).
struct MixesDocument {
    std::vector<Mix> mixes;
    std::string kept;
};

// The text of a mixes file, as written to disk: JSON, indented, the known
// fields of every mix first, then those a newer version added.
std::string mixes_text(const std::vector<Mix>& mixes, std::string_view kept);

// The mixes of a file's text; nothing when it is not JSON, past the limits of
// parse_limited_json, or not the shape of a mixes file (a mix without a name,
// a count that is not a number...).
std::optional<MixesDocument> parse_mixes(std::string_view text);

}  // namespace tovimo
