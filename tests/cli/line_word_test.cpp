// What a client is told holds the line: a pulse chain waiting for its
// target's reply holds it as a run does, so that no client's command is sent
// into the chain's wait.
#include <gtest/gtest.h>

#include "serving/commands.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

TEST(LineWord, APulseChainWaitingForItsReplyHoldsTheLine)
{
    SimRig rig({{3, 7310}});
    FakeView pulseView, paramView;
    rig.ctrl.pulseDialog.setView(&pulseView);
    rig.ctrl.paramDialog.setView(&paramView);
    rig.connect();
    rig.ctrl.records.ofAddress(3).stageType = StageKvtA;
    rig.choose(AddressList, 2);
    rig.advance(300);
    rig.ctrl.paramDialog.workingParameters.pulseOutput = 1;
    rig.view.dialogs[PulseDialog] = [&rig] {
        rig.ctrl.guarded([&] { rig.ctrl.pulseDialog.onCommand(PulseStartButton); });
        return false;
    };
    EXPECT_EQ(cli::lineWord(rig.ctrl), "idle");
    rig.bus.delayReplies(3, 1500, 1);  // the chain's first reply comes late, inside its deadline
    rig.press(PulseButton);
    ASSERT_TRUE(rig.ctrl.pulse.awaiting());
    EXPECT_EQ(cli::lineWord(rig.ctrl), "pulse output");
    rig.advance(10000);
    EXPECT_FALSE(rig.ctrl.pulse.awaiting());
    EXPECT_EQ(cli::lineWord(rig.ctrl), "idle");
}

}  // namespace
}  // namespace kvt::test
