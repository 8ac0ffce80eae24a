/*
 * Tests the random source by statistics: values must stay within inclusive bounds and come up
 * about equally often, a batch must fill each position from its own range, and two sources must
 * differ. No seed is fixed here, so the checks rest on overwhelming odds.
 */
#include "platform/random_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
        // Stops the test before a stray value could index outside counts.
        ASSERT_TRUE(r.lo <= v && v <= r.hi) << v;
        ++counts[static_cast<std::size_t>(v - r.lo)];
    }
    double chi = 0;
    // For 1 to 3, counts of 2010, 1990 and 2000 give 0.05 + 0.05 + 0 = 0.1, well under 27.6.
    for (int n : counts) chi += (n - per_value) * (n - per_value) / double(per_value);
    EXPECT_LT(chi, r.critical);
}

// With 5 to 5 the sum is exactly 0, and the strict comparison needs a bound above it.
INSTANTIATE_TEST_SUITE_P(Ranges, SystemRandom,
                         ::testing::Values(Range{1, 3, 27.6}, Range{0, 10, 51.0},
                                           Range{10, 100, 169.0}, Range{5, 5, 1e-9}));

TEST(SystemRandomSource, DrawsAnAttemptsRangesInOrder) {
    SystemRandomSource random;
    const DrawRange ranges[] = {{10, 100}, {1, 3}, {0, 0}, {21, 98}};
    // Both starting values lie outside all four ranges, so the first draw replaces them.
    std::vector<int> seen_low(4, 1000), seen_high(4, -1);
    for (int i = 0; i < 20000; ++i) {
        int values[4];
        random.draw_in_order(ranges, values, 4);
        for (std::size_t k = 0; k < 4; ++k) {
            seen_low[k] = std::min(seen_low[k], values[k]);
            seen_high[k] = std::max(seen_high[k], values[k]);
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(seen_low[k], ranges[k].lo) << "range " << k;
        EXPECT_EQ(seen_high[k], ranges[k].hi) << "range " << k;
    }
}

TEST(SystemRandomSource, TwoSourcesAreSeededDifferently) {
    SystemRandomSource first, second;
    std::vector<int> a, b;
    for (int i = 0; i < 32; ++i) {
        // Equal sequences would need 32 matches in a row among 1000001 values.
        a.push_back(first.draw(0, 1000000));
        b.push_back(second.draw(0, 1000000));
    }
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tovimo
