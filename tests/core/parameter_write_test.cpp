// The device parameter dialog and the four-write chain end to end on the
// simulated bus: what the dialog shows after a read, the exact frames 保存
// sends, the records it fills or resets, and the time-out of a broken chain.
#include <gtest/gtest.h>

#include <functional>

#include "base/texts.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Drives the parameter dialog and the write chain through the whole controller, on a simulated bus
// with controllers at addresses 1 and 2. The main window has the rig's view and the dialog has its
// own, so messages and selections must be looked up in the right one. A test selects an address,
// which reads the controller, then opens the dialog and compares the frames sent with the records
// left behind. Replies and time-outs come only as the rig's clock is advanced.
class ParamWrite : public ::testing::Test {
protected:
    ParamWrite() : rig({{1, 7310}, {2, 7310}}) {}
    void SetUp() override
    {
        rig.ctrl.paramDialog.setView(&dlg);
        rig.connect();
    }

    AddressRecord& record(int address) { return rig.ctrl.records.ofAddress(address); }
    // Addresses count from 1 and list rows from 0. The stage row is put in the record before the
    // address is chosen, so that the selection already finds it; the 300 then gives the read time
    // to finish.
    void select(int address, int stageType = StageKvtA)
    {
        record(address).stageType = stageType;
        rig.choose(AddressList, address - 1);
        rig.advance(300);
    }
    // Sets a register of a simulated controller as a write from the line would.
    void setRegister(int address, int reg, int value)
    {
        rig.controller(address).handle({static_cast<std::uint8_t>(address), 'W',
                                        static_cast<std::uint8_t>(reg), 1,
                                        static_cast<std::uint8_t>(value), 0, 0});
    }
    // Opens the dialog with 1055; `operate` runs while it shows, then 保存
    // (or 退出 when `cancel`). Returns the frames written from then on.
    std::vector<std::string> open(const std::function<void()>& operate = {}, bool cancel = false)
    {
        // The handler stands in for the modal dialog and runs inside the press below, so it must
        // be installed first. It holds copies of `operate` and `cancel` because it stays in the
        // view after this method returns. With `cancel` set, save() is not called at all.
        rig.view.dialogs[ParamDialog] = [this, operate, cancel] {
            if (operate) operate();
            return !cancel && rig.ctrl.paramDialog.save();
        };
        // Counted before the press, so the frames of the earlier connect and read are left out of
        // the result.
        const std::size_t before = rig.port.writes.size();
        rig.press(ParamButton);
        rig.advance(300);
        std::vector<std::string> all = rig.frames();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
    void dialogPress(int ctl) { rig.ctrl.paramDialog.onCommand(ctl); }
    // Selecting a row in the fake and telling the dialog about it are separate steps; without
    // onCommand the dialog would not act on the new row.
    void dialogChoose(int ctl, int index)
    {
        dlg.select(ctl, index);
        rig.ctrl.paramDialog.onCommand(ctl);
    }

    SimRig rig;
    FakeView dlg;
};

TEST_F(ParamWrite, ReadFlagsShowInTheDialogAndAreWrittenBackUnchanged)
{
    // Must come before select(), whose read brings the byte into the record. 0x12 is 0x10, shown
    // as decay "2", plus 0x02, the pulse output.
    setRegister(1, 1, 0x12);
    select(1);
    const auto frames = open([this] {
        EXPECT_TRUE(dlg.checked[ParamPulseOutputCheck]);
        EXPECT_FALSE(dlg.checked[ParamControlInputCheck]);
        EXPECT_FALSE(dlg.checked[ParamReturnCheck]);
        EXPECT_EQ(dlg.items[ParamDecayList][dlg.selection(ParamDecayList)], "2");
        EXPECT_TRUE(dlg.checked[ParamInputRadio0]);
        for (int ctl : {ParamInputRadio1, ParamInputRadio2, ParamInputRadio3})
            EXPECT_FALSE(dlg.checked[ctl]) << ctl;
        EXPECT_EQ(dlg.selection(ParamAddressList), 0);
        EXPECT_EQ(dlg.texts[ParamMicrostepsEdit], "20");
        EXPECT_EQ(dlg.texts[ParamStepFactorEdit], "150");
    });
    ASSERT_FALSE(frames.empty());
    // After the two sync bytes and the lead come address 01, 57 for 'W', first register 01 and
    // count 03. The values are the flags 12, then 00, then 14, which is the 20 microsteps shown.
    EXPECT_EQ(frames[0], "11 11 40 01 57 01 03 12 00 14");
    EXPECT_EQ(rig.controller(1).reg(1), 0x12);
}

TEST_F(ParamWrite, ReaddressingWritesToTheOldAddressAndMovesTheRecord)
{
    select(2);
    std::size_t framesAtDone = 0;
    // Notes how many frames were out at the moment the message appeared; counting after open()
    // could not tell whether it came before or after the last write.
    rig.view.onMessage = [&](const std::string& m) {
        if (m == text(TxtWriteDone)) framesAtDone = rig.port.writes.size();
    };
    const std::size_t before = rig.port.writes.size();
    const auto frames = open([this] { dialogChoose(ParamAddressList, 4); });

    // The new address goes last, since the controller answers to 5 once it is written and the
    // other three frames are sent to 2. Row 4 is address code 4, written as 05. In the second
    // frame 96 is the step factor 150 and 0A the start speed 10; in the third, 11 is the key speed
    // 17.
    EXPECT_EQ(frames, (std::vector<std::string>{
                          "11 11 40 02 57 01 03 00 00 14", "11 11 40 02 57 0A 02 96 0A 00",
                          "11 11 40 02 57 0D 01 11 00 00", "11 11 40 02 57 00 01 05 00 00"}));
    EXPECT_EQ(framesAtDone, before + 4);  // 105 after the third reply, with the last write
    EXPECT_EQ(rig.view.lastMessage(), text(TxtWriteDone));
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_FALSE(rig.clock.running(SettingsTimerId));

    // The old address is left as unread, with code -1 and no particular stage, while its stage row
    // moves on to address 5.
    EXPECT_EQ(record(2).deviceAddressCode, -1);
    EXPECT_EQ(record(2).stageType, StageOthers);
    const AddressRecord& moved = record(5);
    EXPECT_EQ(moved.deviceAddressCode, 4);
    EXPECT_EQ(moved.stepFactor, 150);
    EXPECT_EQ(moved.startSpeed, 10);
    EXPECT_EQ(moved.keySpeed, 17);
    EXPECT_EQ(moved.microstepCode, 4);
    EXPECT_EQ(moved.stageType, StageKvtA);
    EXPECT_EQ(rig.controller(5).address(), 5);
    EXPECT_EQ(rig.bus.controller(2), nullptr);
}

TEST_F(ParamWrite, DefaultsThenSaveWriteTheDefaultSettings)
{
    // Both registers start away from the defaults, so the 10 and 14 expected in the first frame
    // can only come from the defaults button.
    setRegister(1, 1, 0xEF);
    setRegister(1, 3, 64);
    select(1);
    const auto frames = open([this] { dialogPress(ParamDefaultsButton); });
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], "11 11 40 01 57 01 03 10 00 14");
    EXPECT_EQ(frames[1], "11 11 40 01 57 0A 02 96 0A 00");
    EXPECT_EQ(frames[2], "11 11 40 01 57 0D 01 11 00 00");
    EXPECT_EQ(frames[3], "11 11 40 01 57 00 01 01 00 00");
    EXPECT_EQ(rig.ctrl.stagePanel.workingMicrostepCode, 4);
}

TEST_F(ParamWrite, ChainBrokenAfterTheFirstReplyTimesOut)
{
    select(1);
    // The first write is answered and later ones are not. Each reply releases the next frame, so
    // the second goes out and the third never does.
    rig.bus.silence(1, "W", 1);
    const auto frames = open();
    EXPECT_EQ(frames.size(), 2u);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::WritingParameters);
    rig.advance(5000);
    EXPECT_EQ(rig.view.lastMessage(), text(TxtNoResponse));
    for (const std::string& m : rig.view.messages) EXPECT_NE(m, text(TxtWriteDone));
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_EQ(record(1).deviceAddressCode, -1);  // read again at the next selection
}

TEST_F(ParamWrite, ApertureRowLocksTheMotionControls)
{
    select(1, StageKvt8820);
    open(
        [this] {
            for (int ctl :
                 {ParamStepFactorEdit, ParamMicrostepList, ParamStartSpeedList, ParamKeySpeedList,
                  ParamPulseOutputCheck, ParamDecayList, ParamControlInputCheck, ParamInputRadio0,
                  ParamInputRadio1, ParamInputRadio2, ParamInputRadio3})
                EXPECT_FALSE(dlg.on(ctl)) << ctl;
            for (int ctl : {ParamAddressList, ParamReturnCheck}) EXPECT_TRUE(dlg.on(ctl)) << ctl;
        },
        true);
    // The same dialog object is opened again for another stage, so the controls locked above have
    // to be enabled anew.
    select(2, StageKvtA);
    open([this] { EXPECT_TRUE(dlg.on(ParamStepFactorEdit)); }, true);
}

TEST_F(ParamWrite, CoarseResolutionShortensTheSpeedLists)
{
    select(1);
    const auto frames = open(
        [this] {
            dialogChoose(ParamStartSpeedList, 18);
            // Row 18 is speed 19, which the shorter lists no longer hold. Code 0, 2 microsteps,
            // leaves 15 speeds, so 19 is cut to 15 and the selection moves to row 14.
            EXPECT_EQ(rig.ctrl.paramDialog.workingParameters.startSpeed, 19);
            dialogChoose(ParamMicrostepList, 0);
            EXPECT_EQ(dlg.items[ParamStartSpeedList].size(), 15u);
            EXPECT_EQ(dlg.items[ParamKeySpeedList].size(), 15u);
            EXPECT_EQ(rig.ctrl.paramDialog.workingParameters.startSpeed, 15);
            EXPECT_EQ(dlg.selection(ParamStartSpeedList), 14);
            EXPECT_EQ(dlg.texts[ParamMicrostepsEdit], "2");
        },
        true);
    // 退出 keeps the working values, and the main window's speeds follow them.
    EXPECT_EQ(rig.ctrl.paramDialog.workingParameters.microstepCode, 0);
    EXPECT_EQ(rig.ctrl.stagePanel.workingMicrostepCode, 0);
    EXPECT_TRUE(frames.empty());
}

TEST_F(ParamWrite, StepFactorOutOfRangeKeepsTheDialogOpen)
{
    select(1);
    // Starts as true, so the test also fails if the dialog handler never runs.
    bool saved = true;
    rig.view.dialogs[ParamDialog] = [&] {
        dlg.type(ParamStepFactorEdit, "0");
        dlg.closed = false;
        saved = rig.ctrl.paramDialog.save();
        EXPECT_FALSE(dlg.closed);
        EXPECT_EQ(dlg.lastMessage(), "“请填入一个在1和255之间的整数。”");
        EXPECT_EQ(dlg.focus, ParamStepFactorEdit);
        return false;
    };
    const std::size_t before = rig.port.writes.size();
    rig.press(ParamButton);
    EXPECT_FALSE(saved);
    EXPECT_EQ(rig.port.writes.size(), before);
}

TEST_F(ParamWrite, ClosedPortRefusesTheDialog)
{
    select(1);
    rig.ctrl.port.close();
    bool shown = false;
    // The assignment is intended: it records that the dialog was shown and returns true.
    rig.view.dialogs[ParamDialog] = [&] { return shown = true; };
    rig.press(ParamButton);
    EXPECT_FALSE(shown);
    EXPECT_EQ(rig.view.lastMessage(), text(TxtOpenPortFirst));
    EXPECT_EQ(rig.view.selection(AddressList), -1);
}

// Invalid parameters: the message, nothing sent, no record touched.
// Only a new bus address resets the record: a write that keeps the address
// keeps the record's stage row, whatever the list shows.
TEST_F(ParamWrite, SameAddressWriteKeepsTheRecordsRow)
{
    select(1);
    // Clears the list without telling the controller, so a write that copied the list into the
    // record would lose StageKvtA.
    rig.view.select(StageTypeList, -1);
    // Address code 0 is bus address 1, the one selected. Starting the chain directly goes round
    // the dialog, which would set these values itself.
    rig.ctrl.panel.params = {0, 0, 4, 150, 10, 17};
    rig.ctrl.paramWrite.start();
    rig.advance(300);
    EXPECT_EQ(rig.view.lastMessage(), text(TxtWriteDone));
    EXPECT_EQ(record(1).stageType, StageKvtA);
}

TEST_F(ParamWrite, InvalidParametersAreRefusedInOrder)
{
    select(1);
    struct Case {
        PanelParameters params;
        int message;
    };
    // Several values are wrong in the third case, yet the microstep message is the one expected,
    // which fixes the order of the checks. 0 and 256 lie just outside the step factor's range of 1
    // to 255.
    const Case cases[] = {
        {{-1, 0, 4, 150, 10, 17}, TxtBadAddress},
        {{15, 0, 4, 150, 10, 17}, TxtBadAddress},  // a strange address read from a controller
        {{0, 0, -1, 0, 0, 0}, TxtBadMicrosteps},
        {{0, 0, 4, 256, 10, 17}, TxtBadStepFactor},
        {{0, 0, 4, 0, 10, 17}, TxtBadStepFactor},
        {{0, 0, 4, 150, 0, 17}, TxtBadStartSpeed},
        {{0, 0, 4, 150, 20, 17}, TxtBadStartSpeed},
        {{0, 0, 4, 150, 10, 20}, TxtBadKeySpeed},
    };
    const std::size_t before = rig.port.writes.size();
    // A copy, not a reference: record() returns the live record, and comparing that with itself
    // would prove nothing.
    const AddressRecord kept = record(1);
    for (const Case& c : cases) {
        rig.ctrl.panel.params = c.params;
        rig.ctrl.paramWrite.start();
        EXPECT_EQ(rig.view.lastMessage(), text(c.message));
    }
    EXPECT_EQ(rig.port.writes.size(), before);
    EXPECT_EQ(record(1).stepFactor, kept.stepFactor);
    EXPECT_EQ(record(1).deviceAddressCode, kept.deviceAddressCode);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
}

TEST_F(ParamWrite, NoAddressSelectedSkipsTheReset)
{
    select(1);
    rig.view.select(AddressList, -1);
    // Code 1 is address 2, though address 1 was read. With a row selected this would be a
    // readdressing and set record 1 back to -1; with none, record 1 keeps its code 0 and record 2
    // is still filled.
    rig.ctrl.panel.params = {1, 0, 4, 150, 10, 17};
    rig.ctrl.paramWrite.start();
    rig.advance(300);
    EXPECT_EQ(record(1).deviceAddressCode, 0);
    EXPECT_EQ(record(2).deviceAddressCode, 1);
    EXPECT_EQ(rig.view.lastMessage(), text(TxtWriteDone));
}

}  // namespace
}  // namespace kvt::test
