#pragma once

#include <cstdint>
#include <random>

#include "worksheet/random_source.hpp"

namespace tovimo {

// The production random source: one engine, seeded once from the operating
// system's entropy, so every run of the program yields different problems.
class SystemRandomSource final : public RandomSource {
  public:
    SystemRandomSource() {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
        engine_.seed(seed);
    }

    int draw(int lo, int hi) override { return uniform(lo, hi); }

    void draw_in_order(const DrawRange* ranges, int* values, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) values[i] = uniform(ranges[i].lo, ranges[i].hi);
    }

  private:
    // Exactly uniform over lo..hi: a multiply-and-shift of 32 random bits,
    // redrawn in the rare cases that would favour some values (Lemire's method).
    int uniform(int lo, int hi) {
        const auto range = static_cast<std::uint32_t>(hi - lo) + 1u;
        std::uint64_t product = std::uint64_t{next32()} * range;
        auto low = static_cast<std::uint32_t>(product);
        if (low < range) {
            const std::uint32_t threshold = (0u - range) % range;
            while (low < threshold) {
                product = std::uint64_t{next32()} * range;
                low = static_cast<std::uint32_t>(product);
            }
        }
        return lo + static_cast<int>(product >> 32);
    }

    // Each 64-bit output serves two draws: the engine's own work is most of a
    // sheet's cost, and both halves are uniform and independent.
    std::uint32_t next32() {
        if (spare_ready_) {
            spare_ready_ = false;
            return spare_;
        }
        const std::uint64_t bits = engine_();
        spare_ = static_cast<std::uint32_t>(bits >> 32);
        spare_ready_ = true;
        return static_cast<std::uint32_t>(bits);
    }

    std::mt19937_64 engine_;
    std::uint32_t spare_ = 0;
    bool spare_ready_ = false;
};

}  // namespace tovimo
