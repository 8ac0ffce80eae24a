#pragma once

#include <string>
#include <vector>

#include "mixes/mix.hpp"
#include "worksheet/status.hpp"

namespace tovimo {

// The mixes read at start-up.
struct LoadedMixes {
    std::vector<Mix> mixes;  // in the order of their buttons
    // For t1, once: what became of a file that could not be read. Empty when
    // the mixes were read, or there were none yet.
    std::string notice;
};

// Where the teacher's mixes are kept between runs: read at start-up, and the
// editor saves through it, written whole or not at all.
class MixStore {
  public:
    virtual ~MixStore() = default;
    virtual Status save(const std::vector<Mix>& mixes) = 0;
    virtual LoadedMixes load() { return {}; }
};

}  // namespace tovimo
