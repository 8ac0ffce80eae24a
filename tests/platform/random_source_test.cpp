#include "platform/random_source.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tovimo {
namespace {

struct Range {
    int lo;
    int hi;
    double
        critical;  // chi-square point exceeded once in a million runs, hi - lo degrees of freedom
};

class SystemRandom : public ::testing::TestWithParam<Range> {};

TEST_P(SystemRandom, DrawsEveryValueOfTheRangeEquallyOften) {
    const Range r = GetParam();
    SystemRandomSource random;
    const int values = r.hi - r.lo + 1;
    const int per_value = 2000;
    std::vector<int> counts(static_cast<std::size_t>(values), 0);
    for (int i = 0; i < values * per_value; ++i) {
        const int v = random.draw(r.lo, r.hi);
        ASSERT_TRUE(r.lo <= v && v <= r.hi) << v;
        ++counts[static_cast<std::size_t>(v - r.lo)];
    }
    double chi = 0;
    for (int n : counts) chi += (n - per_value) * (n - per_value) / double(per_value);
    EXPECT_LT(chi, r.critical);
}

INSTANTIATE_TEST_SUITE_P(Ranges, SystemRandom,
                         ::testing::Values(Range{1, 3, 27.6}, Range{0, 10, 51.0},
                                           Range{10, 100, 169.0}, Range{5, 5, 1e-9}));

TEST(SystemRandomSource, TwoSourcesAreSeededDifferently) {
    SystemRandomSource first, second;
    std::vector<int> a, b;
    for (int i = 0; i < 32; ++i) {
        a.push_back(first.draw(0, 1000000));
        b.push_back(second.draw(0, 1000000));
    }
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tovimo
