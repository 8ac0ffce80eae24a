#pragma once

#include <cstdint>
#include <random>

#include "worksheet/random_source.hpp"

namespace tovimo {

// The production random source: one engine, seeded once from the operating
// system's entropy, so every run of the program yields different problems.
class SystemRandomSource final : public RandomSource {
public:
    SystemRandomSource() : engine_(std::random_device{}()) {}

    // Exactly uniform over lo..hi: a multiply-and-shift of one 32-bit output,
    // redrawn in the rare cases that would favour some values (Lemire's method).
    int draw(int lo, int hi) override {
        const auto range = static_cast<std::uint32_t>(hi - lo) + 1u;
        std::uint64_t product = std::uint64_t{engine_()} * range;
        auto low = static_cast<std::uint32_t>(product);
        if (low < range) {
            const std::uint32_t threshold = (0u - range) % range;
            while (low < threshold) {
                product = std::uint64_t{engine_()} * range;
                low = static_cast<std::uint32_t>(product);
            }
        }
        return lo + static_cast<int>(product >> 32);
    }

private:
    std::mt19937 engine_;
};

}  // namespace tovimo
