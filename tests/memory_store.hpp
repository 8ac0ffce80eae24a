#pragma once

#include <string>
#include <vector>

#include "mixes/mix_store.hpp"

namespace tovimo::testing {

// Keeps the mixes it was given, in memory; can be made to refuse.
class MemoryStore : public MixStore {
  public:
    Status save(const std::vector<Mix>& mixes) override {
        ++saves;
        if (!refusal.empty()) return Status::failure(refusal);
        kept = mixes;
        return Status::success();
    }
    std::vector<Mix> kept;
    std::string refusal;  // the cause every save fails with; empty: saves succeed
    int saves = 0;
};

}  // namespace tovimo::testing
