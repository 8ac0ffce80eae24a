#pragma once

#include <random>

#include "worksheet/random_source.hpp"

namespace tovimo {

// The production random source: one engine, seeded once from the operating
// system's entropy, so every run of the program yields different problems.
class SystemRandomSource final : public RandomSource {
  public:
    SystemRandomSource() : engine_(std::random_device{}()) {}
    int draw(int lo, int hi) override {
        return std::uniform_int_distribution<int>(lo, hi)(engine_);
    }

  private:
    std::mt19937 engine_;
};

}  // namespace tovimo
