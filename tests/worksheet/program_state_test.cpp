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
// A type's page: its 竖式 page while 竖式 is ticked and it has one, whatever
// 字号 and "50 题" say; else the page those choose.
TEST(ProgramState, PageForTypeReadsShushiFirst) {
    ProgramState state;
    state.var_chuti_50.set(1);
    state.var_zihao.set(2);
    EXPECT_EQ(page_for_type(state, 12).name, "特大字");
    state.var_shushi.set(1);
    for (const int count : {20, 12, 9}) {
        EXPECT_EQ(page_for_type(state, count).name, "竖式");
        EXPECT_EQ(page_for_type(state, count).problems, count);
    }
    EXPECT_EQ(page_for_type(state, 0).name, "特大字");  // a type without a 竖式 form
    state.var_zihao.set(0);
    EXPECT_EQ(page_for_type(state, 0).problems, 50);
}

}  // namespace tovimo
