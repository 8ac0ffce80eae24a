#pragma once

#include <string_view>

#include "worksheet/status.hpp"

namespace tovimo::win {

// Creates the folder at a UTF-8 path with its missing parents when nothing
// stands there; changes nothing when anything does. The start-up step for the
// output folder, for any path.
Status ensure_folder(std::string_view utf8_path);

}  // namespace tovimo::win
