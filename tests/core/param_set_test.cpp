// The parameter dialog's working values: the flags byte split and composed,
// and the defaults, on a fake view.
#include <gtest/gtest.h>

#include "rig/fake_view.h"
#include "stage/param_set_dialog.h"

namespace kvt::test {
namespace {

// Runs ParamSetDialog against a FakeView, with no bus behind it. SetUp gives it the view, then
// pointers to a stage table and a microstep code outside the dialog. The usual path loads values,
// opens the dialog to fill the controls, acts through onCommand or save, and compares working
// values with the view.
class ParamSetLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg.setView(&view);
        dlg.attach(&table, &shared);
    }
    ParamSetDialog dlg;
    FakeView view;
    StageTypeTable table;
    // Starts at -1, so finding 2 here later proves that the dialog wrote through the pointer.
    MicrostepCode shared = -1;
};

TEST_F(ParamSetLogic, FlagsByteSplitsAndComposesBack)
{
    // 0xA5 and 0x5A are complements, so between them each of the eight bits is tried both set and
    // clear.
    for (int flags : {0x00, 0x12, 0x08, 0xFF, 0xA5, 0x5A}) {
        dlg.loadWorkingParameters(0, 2, 150, 10, 17, flags);
        EXPECT_EQ(dlg.composedFlags(), flags) << flags;
        dlg.open();
        ASSERT_TRUE(dlg.save());
        EXPECT_EQ(dlg.workingParameters.flags, flags) << flags;
    }
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(dlg.workingParameters.microstepsShown, 10);
}

TEST_F(ParamSetLogic, NeverChosenDecayAndInputCountAsZero)
{
    WorkingParameters& w = dlg.workingParameters;
    w.pulseOutput = 1;
    w.returnParameter = 1;
    ASSERT_EQ(w.decayMode, -1);
    ASSERT_EQ(w.inputFunction, -1);
    // Pulse output gives 0x02 and return gives 0x01; a -1 composed as it stands would set further
    // bits.
    EXPECT_EQ(dlg.composedFlags(), 0x03);
}

TEST_F(ParamSetLogic, DefaultsLeaveTheAddressAlone)
{
    dlg.loadWorkingParameters(6, -1, 3, 1, 1, 0xFF);
    dlg.open();
    EXPECT_EQ(view.texts[ParamMicrostepsEdit], "20");  // an unlisted code shows 20
    dlg.onCommand(ParamDefaultsButton);
    const WorkingParameters& w = dlg.workingParameters;
    EXPECT_EQ(w.deviceAddressCode, 6);
    EXPECT_EQ(view.selection(ParamAddressList), 6);
    EXPECT_EQ(view.selection(ParamMicrostepList), 4);
    EXPECT_EQ(view.selection(ParamDecayList), 1);
    EXPECT_TRUE(view.checked[ParamInputRadio0]);
    EXPECT_EQ(view.texts[ParamStepFactorEdit], "150");
    // Speeds count from 1 and list rows from 0: row 9 is speed 10, row 16 below is speed 17.
    EXPECT_EQ(view.selection(ParamStartSpeedList), 9);
    EXPECT_EQ(view.selection(ParamKeySpeedList), 16);
    EXPECT_EQ(dlg.composedFlags(), 0x10);
}

// The dialog's fields are read like the panel's: a refused value stays in its
// field, and every list change checks the ramp rate first.
TEST_F(ParamSetLogic, ListChangesCheckTheRampRateAndKeepWhatWasTyped)
{
    dlg.loadWorkingParameters(0, 2, 150, 10, 17, 0);
    dlg.open();
    for (int list : {ParamMicrostepList, ParamStartSpeedList, ParamKeySpeedList}) {
        SCOPED_TRACE(list);
        view.messages.clear();
        view.type(ParamStepFactorEdit, "300");
        view.select(list, 5);
        dlg.onCommand(list);
        EXPECT_EQ(view.messages, std::vector<std::string>{"“请填入一个在1和255之间的整数。”"});
        EXPECT_EQ(view.focus, ParamStepFactorEdit);
        EXPECT_EQ(dlg.workingParameters.stepFactor, 300);
        // Row 5 was picked, yet code 2 stays: the refused ramp rate stops the list change before
        // it is taken over.
        EXPECT_EQ(dlg.workingParameters.microstepCode, 2);
        EXPECT_EQ(dlg.workingParameters.startSpeed, 10);
        EXPECT_EQ(dlg.workingParameters.keySpeed, 17);
    }
    dlg.open();
    EXPECT_EQ(view.texts[ParamStepFactorEdit], "300");
    EXPECT_FALSE(dlg.save());
}

}  // namespace
}  // namespace kvt::test
