#pragma once

#include <cstddef>

namespace tovimo {

struct DrawRange {
    int lo;
    int hi;
};

// A source of whole numbers drawn uniformly from lo to hi inclusive.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual int draw(int lo, int hi) = 0;

    // values[i] drawn from ranges[i], in order: one call for all draws of an
    // attempt, which a source may serve faster than draw by draw.
    virtual void draw_in_order(const DrawRange* ranges, int* values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) values[i] = draw(ranges[i].lo, ranges[i].hi);
    }
};

}  // namespace tovimo
