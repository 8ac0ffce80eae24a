#pragma once

#include <vector>

#include "worksheet/mix.hpp"
#include "worksheet/status.hpp"

namespace tovimo {

// Where the teacher's mixes are kept between runs: the editor saves through
// it, written whole or not at all.
class MixStore {
  public:
    virtual ~MixStore() = default;
    virtual Status save(const std::vector<Mix>& mixes) = 0;
};

}  // namespace tovimo
