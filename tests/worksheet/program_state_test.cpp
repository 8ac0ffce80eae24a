#include "worksheet/program_state.hpp"

#include <gtest/gtest.h>

namespace tovimo {
namespace {

TEST(ProgramState, StartsAtTheDefaults) {
    ProgramState state;
    EXPECT_EQ(state.var.get(), 1);
    EXPECT_EQ(state.var_chu0.get(), 1);
    EXPECT_EQ(state.var_chuti_50.get(), 0);
    EXPECT_EQ(state.var_daan.get(), 0);
    EXPECT_EQ(state.var_buchongfu.get(), 0);
    EXPECT_EQ(state.tishu, 100);
    EXPECT_TRUE(state.readyfor_print.empty());
}

TEST(ProgramState, TimuKeepsTishuInStepWithTheFiftyFlag) {
    ProgramState state;
    state.var_chuti_50.set(1);
    timu(state);
    EXPECT_EQ(state.tishu, 50);
    state.var_chuti_50.set(0);
    timu(state);
    EXPECT_EQ(state.tishu, 100);
}

TEST(ControlVariable, TellsObserversOfChangesOnly) {
    ControlVariable variable{1};
    std::vector<int> seen;
    variable.observe([&](int value) { seen.push_back(value); });
    variable.set(1);  // no change, no notice
    variable.set(40);
    variable.set(3);
    EXPECT_EQ(seen, (std::vector<int>{40, 3}));
    EXPECT_EQ(variable.get(), 3);
}

}  // namespace
}  // namespace tovimo
