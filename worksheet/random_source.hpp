#pragma once

namespace tovimo {

// A source of whole numbers drawn uniformly from lo to hi inclusive.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual int draw(int lo, int hi) = 0;
};

}  // namespace tovimo
