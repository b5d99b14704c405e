// Selecting an address, a speed and a direction; the position copy on timer
// ticks; the enabling table.
#include <gtest/gtest.h>

#include <set>

#include "panel/enabling.h"
#include "panel/window_width.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Without a connection, choosing a row must undo itself completely: the list goes back to no
// selection, addressIndex stays at -1 and the port sees no bytes, so no half-made selection is
// left for a later connect.
TEST(AddressSelection, BeforeConnectAsksForThePort)
{
    Rig rig;
    rig.start();
    rig.choose(AddressList, 0);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请先打开串口！"});
    EXPECT_EQ(rig.view.selection(AddressList), -1);
    EXPECT_EQ(rig.ctrl.panel.addressIndex, -1);
    EXPECT_TRUE(rig.port.writes.empty());
}

// Filling in deviceAddressCode by hand is what makes address 2 count as already read. The choice
// then has to take every field from the record, so each value here is picked to be recognisable on
// the panel.
TEST(AddressSelection, KnownAddressLoadsTheRecordWithoutTraffic)
{
    Rig rig;
    rig.connect();
    AddressRecord& r = rig.ctrl.records.ofAddress(2);
    r.deviceAddressCode = 1;
    r.controllerFlags = 1;
    r.microstepCode = 4;
    r.stepFactor = 120;
    r.startSpeed = 9;
    r.keySpeed = 3;
    r.stageType = StageKvtF3;
    r.resolution = 0.0005;
    r.position = 3.25;

    // Rows count from 0 and addresses from 1, so row 1 is address 2.
    rig.choose(AddressList, 1);
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.ctrl.panel.selectedAddress, 2);
    EXPECT_EQ(rig.view.selection(StageTypeList), StageKvtF3);
    EXPECT_EQ(rig.ctrl.stageTable.selectedRow(), StageKvtF3);
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.0005");
    EXPECT_EQ(rig.view.texts[PositionEdit], "3.25");
    EXPECT_EQ(rig.view.texts[StepFactorEdit], "120");
    EXPECT_EQ(rig.view.selection(DeviceAddressList), 1);
    EXPECT_TRUE(rig.view.checked[FlagsCheck]);
    // A rotation stage: both labels in degrees, speeds in deg/s.
    EXPECT_EQ(rig.view.texts[TravelUnitLabel], "(deg)");
    EXPECT_EQ(rig.view.texts[ResolutionUnitLabel], "(deg)");
    ASSERT_FALSE(rig.view.items[SpeedList].empty());
    EXPECT_EQ(rig.view.items[SpeedList].front(), "0.59deg/s");
    // keySpeed is stored from 1 while the list counts from 0, so the record's 3 shows as row 2.
    EXPECT_EQ(rig.view.selection(KeySpeedList), 2);
    for (int ctl : {ScanButton, JogButton, AddButton, RunButton, StageResetButton})
        EXPECT_TRUE(rig.view.on(ctl)) << ctl;
}

// Choosing an address switches buttons on, but the mode pressed beforehand still has its say: the
// step can be added, while the jog and the delay stay off in Sync2.
TEST(AddressSelection, KnownAddressInSyncModeKeepsTheRestrictions)
{
    Rig rig;
    rig.connect();
    rig.press(Sync2Radio);
    rig.ctrl.records.ofAddress(1).deviceAddressCode = 0;
    rig.choose(AddressList, 0);
    EXPECT_TRUE(rig.view.on(AddButton));
    EXPECT_FALSE(rig.view.on(JogButton));
    EXPECT_FALSE(rig.view.on(DelayEdit));
}

// Reading a new address needs the line, which the run is using. The choice is therefore refused
// before anything is written, and the list drops to no selection instead of naming an address
// whose settings are unknown.
TEST(AddressSelection, UnreadAddressWhileARunGoesIsRefused)
{
    SimRig rig;
    rig.connect();
    rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
    rig.choose(AddressList, 0);
    rig.advance(100);
    // Messages from the setup are dropped so that the exact comparison below sees the refusal
    // alone.
    rig.view.messages.clear();
    rig.type(TravelEdit, "50");
    rig.press(JogButton);
    rig.advance(1000);
    ASSERT_EQ(rig.ctrl.link.activeOperation, Operation::RunningProgram);
    const std::size_t sent = rig.port.writes.size();

    rig.choose(AddressList, 1);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"\"方案运行，请稍后读取设置!"});
    EXPECT_EQ(rig.view.selection(AddressList), -1);
    EXPECT_EQ(rig.port.writes.size(), sent);
}

// Found by fuzzing: choosing a known address during a run switched the action
// buttons on; a jog then emptied the running program, its replies were taken
// as the run's, and a refused address became the jog's target.
TEST(AddressSelection, DuringARunNoButtonComesOnAndAJogSendsNothing)
{
    SimRig rig;
    rig.connect();
    // Both addresses are read before the run starts, so choosing address 2 later takes the path
    // for known settings, which needs no traffic and is not refused.
    for (int a : {1, 2}) {
        rig.ctrl.records.ofAddress(a).stageType = StageKvtA;
        rig.choose(AddressList, a - 1);
        rig.advance(300);
    }
    rig.choose(AddressList, 0);
    rig.type(TravelEdit, "50");
    rig.press(JogButton);
    rig.advance(1000);
    ASSERT_EQ(rig.ctrl.link.activeOperation, Operation::RunningProgram);
    const std::size_t sent = rig.port.writes.size();

    rig.choose(AddressList, 1);  // settings known
    for (int ctl : {ScanButton, JogButton, AddButton, RunButton, DeleteButton, ClearButton,
                    StageResetButton})
        EXPECT_FALSE(rig.view.on(ctl)) << ctl;
    rig.choose(AddressList, 2);  // unread: refused
    rig.press(JogButton);        // as a caller that ignores the buttons would
    EXPECT_EQ(rig.port.writes.size(), sent);
    // The refused choice of row 2 leaves address 2 as the selected one; address 3 must not become
    // the target of the jog.
    EXPECT_EQ(rig.ctrl.panel.selectedAddress, 2);
    // The run consists of the one step the first jog made. A count of 1 shows that the second jog
    // neither emptied the program nor added to it.
    EXPECT_EQ(rig.ctrl.engine.totalSteps(), 1u);

    // Long enough for the travel of 50 to finish. The jog button must then come back by itself,
    // without a new selection.
    rig.advance(60000);
    ASSERT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_TRUE(rig.view.on(JogButton));
}

// Choosing an address reads the whole panel first. A cycle count of 0 is outside 1 to 10000, so
// the selection ends with the message before any settings are requested.
TEST(AddressSelection, ReadPanelFailureEndsTheSelection)
{
    Rig rig;
    rig.connect();
    rig.type(CyclesEdit, "0");
    rig.choose(AddressList, 0);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"“请填入一个在1和10000之间的整数。”"});
    EXPECT_TRUE(rig.port.writes.empty());
}

TEST(ListSelection, SpeedAndDirection)
{
    Rig rig;
    rig.connect();
    rig.ctrl.records.ofAddress(1).deviceAddressCode = 0;
    rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
    rig.choose(AddressList, 0);

    // Speeds count from 1, so row 4 is speed 5; directions count from 0, so row 1 is direction 1.
    // The mirror fields show the stored values, not the rows.
    rig.choose(SpeedList, 4);
    EXPECT_EQ(rig.ctrl.panel.speedIndex, 5);
    EXPECT_EQ(rig.view.texts[SpeedMirror], "5");
    rig.choose(DirectionList, 1);
    EXPECT_EQ(rig.ctrl.panel.direction, 1);
    EXPECT_EQ(rig.view.texts[DirectionMirror], "1");
    // No selection leaves the fields as they were.
    rig.choose(SpeedList, -1);
    rig.choose(DirectionList, -1);
    EXPECT_EQ(rig.ctrl.panel.speedIndex, 5);
    EXPECT_EQ(rig.ctrl.panel.direction, 1);
}

// The display shows the selected address's own position from the selection
// on, also while that address's settings are first read.
TEST(PositionCopy, ANewlySelectedAddressShowsItsOwnPosition)
{
    SimRig rig({{1, 7310}, {2, 7310}});
    rig.connect();
    rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
    rig.choose(AddressList, 0);
    rig.advance(300);
    rig.type(TravelEdit, "10");
    rig.press(JogButton);
    rig.advance(20000);
    ASSERT_EQ(rig.view.texts[PositionEdit], "10");

    // The record of address 2 gets a value of its own before the choice. If the display still
    // showed 10, it would be the position left over from address 1.
    rig.ctrl.records.ofAddress(2).position = -2.5;
    rig.choose(AddressList, 1);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::ReadingParameters);
    EXPECT_EQ(rig.view.texts[PositionEdit], "-2.5");
    // Lets the read finish: the settings that arrive must not overwrite the position either.
    rig.advance(300);
    EXPECT_EQ(rig.view.texts[PositionEdit], "-2.5");
    rig.choose(AddressList, 0);  // known: loaded from the record
    EXPECT_EQ(rig.view.texts[PositionEdit], "10");
}

TEST(PositionCopy, EveryTimerTickCopiesTheSelectedPosition)
{
    Rig rig;
    rig.connect();
    rig.ctrl.records.ofAddress(3).deviceAddressCode = 2;
    rig.choose(AddressList, 2);
    // Timer 2 ticks only as a time-out, which clears the selection itself.
    for (int id : {RunTimerId, ScanTimerId}) {
        SCOPED_TRACE(id);
        // The position depends on the timer's id, so a copy left by the previous round cannot pass
        // for this tick's.
        rig.ctrl.records.ofAddress(3).position = id * 1.5;
        rig.view.messages.clear();
        rig.ctrl.onTimer(id);
        EXPECT_EQ(rig.ctrl.panel.positionField, id * 1.5);
    }
    // The tick itself does not refresh; the next refresh shows the copy.
    rig.ctrl.records.ofAddress(3).position = 42;
    rig.ctrl.onTimer(ScanTimerId);
    EXPECT_NE(rig.view.texts[PositionEdit], "42");
    rig.ctrl.panel.refreshPanel();
    EXPECT_EQ(rig.view.texts[PositionEdit], "42");
}

// The first click widens the window to 800 and the second must bring back 510, with the height and
// the label's text belonging to the narrow state.
TEST(WindowWidth, TwoClicksReturnToTheNarrowWindow)
{
    Rig rig;
    rig.start();
    rig.press(WidthLabel);
    EXPECT_EQ(rig.view.width, 800);
    rig.press(WidthLabel);
    EXPECT_EQ(rig.view.width, 510);
    EXPECT_EQ(rig.view.height, 522);
    EXPECT_EQ(rig.view.texts[WidthLabel], ">>");
}

TEST(EnablingTable, EveryEventHasOneRow)
{
    std::set<PanelEvent> seen;
    // insert reports false for an event already seen, which catches a second row for it. An event
    // without steps would make its row pointless, so that fails too.
    for (const EnablingRule& r : enablingRules()) {
        EXPECT_TRUE(seen.insert(r.event).second) << r.name;
        EXPECT_FALSE(r.steps.empty()) << r.name;
    }
    // Together with the check for duplicates, this count proves that no event lacks a row. It
    // relies on SettingsWritten being the last enumerator and on the values running from 0 without
    // gaps; an event added after it would not be counted.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(PanelEvent::SettingsWritten) + 1);
}

}  // namespace
}  // namespace kvt::test
