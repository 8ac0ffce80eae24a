// A mix's button runs that mix: the widget's value picks it from the saved
// mixes, and it runs off the window's thread like a type's button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command_rig.hpp"

namespace tovimo {
namespace {

class MixCommand : public testing::CommandRig {
  protected:
    MixCommand() {
        state.mixes = {{"甲", {{"in10_jia", 100}}, true},
                       {"新的", {{"in10_jia", 50}, {"in99_future", 50}}, true}};
    }
    static WidgetEntry button(int index) {
        WidgetEntry w{.name = "mix", .kind = WidgetKind::push_button, .text = "mix"};
        w.value = index;
        w.command = Command::generate_mix;
        return w;
    }
};

TEST_F(MixCommand, TheButtonsValuePicksTheMix) {
    run_command(button(0), context);
    EXPECT_EQ(spreadsheet.starts, 1) << "the mix went to the spreadsheet";
    EXPECT_TRUE(is_long_command(Command::generate_mix));
}

TEST_F(MixCommand, AMixOfATypeThisVersionLacksSaysWhichWhenPressed) {
    run_command(button(1), context);
    EXPECT_EQ(spreadsheet.starts, 0);
    EXPECT_THAT(t1.text, ::testing::HasSubstr("in99_future"));
}

TEST_F(MixCommand, APlaceWithoutAMixDoesNothing) {
    t1.text = "as it was";
    run_command(button(2), context);
    run_command(button(-1), context);
    EXPECT_EQ(spreadsheet.starts, 0);
    EXPECT_EQ(t1.text, "as it was");
}

}  // namespace
}  // namespace tovimo
