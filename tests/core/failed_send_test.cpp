// A frame that cannot be written (the adapter pulled out mid-write) ends the
// exchange it belonged to: no run, read, write or scan stays half started,
// the program is what it was, and the buttons are those of an idle link.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <string>
#include <vector>

#include "base/texts.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Each row drives the test body below in two halves: before runs while the port still writes, act
// runs once writeError is set. The remaining fields are what must hold afterwards. The ints in on
// and off are control ids; a control listed in neither is left unchecked for that row.
struct FailedSendCase {
    const char* name;
    std::function<void(SimRig&)> before;  // with the port open
    std::function<void(SimRig&)> act;     // with the port closed under the panel
    // Steps the program must still hold after the failed write. The same number is compared with
    // the text of TotalEdit, so the model and the panel cannot drift apart unnoticed.
    std::size_t programAfter;
    std::vector<int> on;
    std::vector<int> off;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FailedSendCase& c, std::ostream* os)
{
    *os << c.name;
}

// Index 0 of the list is address 1. The stage type goes into the record before the selection,
// because an address without one refuses Jog, Add and Stage Reset. The advance lets the
// identification exchange finish, so that the next press starts from an idle link.
void selectOne(SimRig& rig)
{
    rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
    rig.choose(AddressList, 0);
    rig.advance(300);
}

// Builds a program of two steps from the same travel, which is where a programAfter of 2 comes
// from.
void selectOneWithTwoSteps(SimRig& rig)
{
    selectOne(rig);
    rig.type(TravelEdit, "1");
    rig.press(AddButton);
    rig.press(AddButton);
}

class FailedSend : public ::testing::TestWithParam<FailedSendCase> {};

TEST_P(FailedSend, LeavesNothingHalfStarted)
{
    const FailedSendCase& c = GetParam();
    SimRig rig;
    // One fake view serves both dialogs. It is attached for each row, though only the
    // ParameterWrite and PulseOutput rows open a dialog.
    FakeView dlg;
    rig.ctrl.paramDialog.setView(&dlg);
    rig.ctrl.pulseDialog.setView(&dlg);
    rig.connect();
    c.before(rig);
    // Connecting and selecting leave their own messages, such as the one for a successful
    // connection. They must go, since the check below compares the whole list.
    rig.view.messages.clear();
    // Taken after the setup, so the later comparison shows that neither act nor a timer got
    // another frame recorded.
    const std::size_t writes = rig.port.writes.size();

    rig.port.writeError = "Input/output error";  // an adapter pulled out mid-write
    c.act(rig);
    // Gives leftover timers a chance to fire. A retry or a second report of the same error would
    // then show up in the exact comparisons below.
    rig.advance(300);

    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"Input/output error"});
    EXPECT_EQ(rig.port.writes.size(), writes);
    EXPECT_FALSE(rig.ctrl.engine.running());
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    // A timer left running would later act on an exchange that has already ended, for example by
    // reporting a time-out for it.
    for (int id : {RunTimerId, SettingsTimerId, ScanTimerId})
        EXPECT_FALSE(rig.clock.running(id)) << "timer " << id;
    EXPECT_EQ(rig.view.modeless.count(ScanWaitDialog), 0u);
    EXPECT_EQ(rig.ctrl.program.count(), c.programAfter);
    EXPECT_EQ(rig.view.texts[TotalEdit], std::to_string(c.programAfter));
    for (int ctl : c.on) EXPECT_TRUE(rig.view.on(ctl)) << ctl;
    for (int ctl : c.off) EXPECT_FALSE(rig.view.on(ctl)) << ctl;

    // Back on the line nothing hidden is left to send: Clear and Run act on
    // the program the operator sees.
    rig.port.writeError.reset();
    rig.view.messages.clear();
    // One yes is queued for the question Clear may ask before it drops the steps.
    rig.view.answers = {true};
    rig.press(ClearButton);
    // Run comes after Clear on purpose. With the program empty there is nothing to send, so a
    // frame recorded from here on would come from a step or cycle kept somewhere other than the
    // visible program.
    rig.press(RunButton);
    rig.advance(1000);
    EXPECT_EQ(rig.port.writes.size(), writes);
    EXPECT_TRUE(rig.ctrl.program.empty());
}

// The last argument turns the name field into the test name, so names must be unique and made of
// letters and digits only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    EveryExchange, FailedSend,
    ::testing::Values(
        FailedSendCase{"Jog",
                       selectOne,
                       [](SimRig& r) { r.press(JogButton); },
                       0,
                       {JogButton, AddButton, ScanButton, StageResetButton},
                       {RunButton, DeleteButton, ClearButton}},
        FailedSendCase{"StageResetAfterTwoSteps",
                       selectOneWithTwoSteps,
                       [](SimRig& r) { r.press(StageResetButton); },
                       2,
                       {RunButton, AddButton, StageResetButton},
                       {}},
        FailedSendCase{"RunOverThreeCycles",
                       [](SimRig& r) {
                           selectOneWithTwoSteps(r);
                           // Two steps over three cycles would need many frames. The failure at
                           // the start must end the whole run, not just the current step or cycle.
                           r.type(CyclesEdit, "3");
                       },
                       [](SimRig& r) { r.press(RunButton); },
                       2,
                       {RunButton, AddButton, DeleteButton},
                       {}},
        FailedSendCase{"ParameterRead",
                       [](SimRig&) {},
                       [](SimRig& r) { r.choose(AddressList, 1); },
                       0,
                       {ScanButton},
                       {JogButton, AddButton}},
        FailedSendCase{"ParameterWrite",
                       selectOne,
                       [](SimRig& r) {
                           // The handler plays the part of the operator while the dialog is open,
                           // so it must be in place before the button is pressed. The result of
                           // save() becomes the result of the dialog.
                           r.view.dialogs[ParamDialog] = [&r] {
                               return r.ctrl.paramDialog.save();
                           };
                           r.press(ParamButton);
                       },
                       0,
                       {ScanButton},
                       {JogButton}},
        FailedSendCase{"PulseOutput",
                       [](SimRig& r) {
                           selectOne(r);
                           r.ctrl.paramDialog.workingParameters.pulseOutput = 1;
                       },
                       [](SimRig& r) {
                           r.view.dialogs[PulseDialog] = [&r] {
                               r.ctrl.guarded(
                                   [&] { r.ctrl.pulseDialog.onCommand(PulseStartButton); });
                               // The handler returns false whatever became of the Start command,
                               // so the checks afterwards see the main panel again.
                               return false;
                           };
                           r.press(PulseButton);
                       },
                       0,
                       {JogButton, PulseButton},
                       {}},
        FailedSendCase{"ApertureQuery",
                       [](SimRig& r) {
                           // Index 4 is address 5. Unlike selectOne, no stage type is set here: an
                           // aperture controller takes its own row during the first read. The two
                           // advances leave time for that read and the position query after it.
                           r.choose(AddressList, 4);
                           r.advance(300);
                           r.advance(300);
                       },
                       [](SimRig& r) { r.press(ApertureButton); },
                       0,
                       {ApertureButton},
                       {}},
        FailedSendCase{"ScanProbe",
                       [](SimRig&) {},
                       [](SimRig& r) { r.press(ScanButton); },
                       0,
                       {ScanButton, ParamButton, PulseButton},
                       {JogButton, ApertureButton}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt::test
