#pragma once

#include <string>

namespace tovimo {

// The C library's error number as a teacher reads it: a short Chinese cause,
// "磁盘已满", or the system's own words for errors a save rarely meets.
std::string errno_cause(int error);

}  // namespace tovimo
