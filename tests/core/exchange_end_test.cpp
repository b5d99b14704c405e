// Whatever cuts an exchange short (a frame that cannot be written, the port
// lost, the restart of a controller it involves, an answer that never comes,
// Stop) ends it one way: the link idle, no timer left to fire, no frame sent
// after, the boxes said once, and the buttons and program as for what ended.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

enum class Cause { SendFailed, PortLost, Restart, Deadline, Stop };

// An exchange: what the operator did before, and what starts it.
struct Kind {
    std::function<void(SimRig&)> prepare;
    std::function<void(SimRig&)> start;  // its first frame goes on the line
    int controller;                      // the one it involves
};

struct EndCase {
    const char* name;
    Kind kind;
    Cause cause;
    std::vector<std::string> boxes;  // every box from the start on
    std::string after;               // program, counters and buttons
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

void select(SimRig& rig, int address)
{
    rig.ctrl.records.ofAddress(static_cast<std::uint8_t>(address)).stageType = StageKvtA;
    rig.choose(AddressList, address - 1);
    rig.advance(300);
}

void addSteps(SimRig& rig, int address, int n)
{
    select(rig, address);
    rig.type(TravelEdit, "1");
    for (int i = 0; i < n; ++i) rig.press(AddButton);
}

// Two program steps the operator wrote, kept whatever ends.
void twoSteps(SimRig& rig)
{
    addSteps(rig, 1, 2);
}

void press(SimRig& rig, int ctl)
{
    rig.press(ctl);
}

const Kind runSequential{twoSteps, [](SimRig& r) { press(r, RunButton); }, 1};
const Kind runSync2{[](SimRig& r) {
                        r.press(Sync2Radio);
                        for (int g = 0; g < 2; ++g) {
                            addSteps(r, 1, 1);
                            addSteps(r, 2, 1);
                        }
                    },
                    [](SimRig& r) { press(r, RunButton); }, 2};
const Kind jog{[](SimRig& r) {
                   select(r, 1);
                   r.type(TravelEdit, "1");
               },
               [](SimRig& r) { press(r, JogButton); }, 1};
// A manual move never runs, adds to or empties the program the operator wrote.
const Kind jogOverProgram{[](SimRig& r) { twoSteps(r); }, [](SimRig& r) { press(r, JogButton); },
                          1};
const Kind stageResetOverProgram{[](SimRig& r) { twoSteps(r); },
                                 [](SimRig& r) { press(r, StageResetButton); }, 1};
const Kind stageReset{[](SimRig& r) { select(r, 1); },
                      [](SimRig& r) { press(r, StageResetButton); }, 1};
const Kind parameterRead{[](SimRig& r) { r.ctrl.records.ofAddress(2).stageType = StageKvtA; },
                         [](SimRig& r) { r.choose(AddressList, 1); }, 2};
const Kind parameterWrite{[](SimRig& r) {
                              select(r, 1);
                              r.view.dialogs[ParamDialog] = [&r] {
                                  return r.ctrl.paramDialog.save();
                              };
                          },
                          [](SimRig& r) { press(r, ParamButton); }, 1};
const Kind pulseOutput{
    [](SimRig& r) {
        select(r, 1);
        r.ctrl.paramDialog.workingParameters.pulseOutput = 1;
        r.view.dialogs[PulseDialog] = [&r] {
            r.ctrl.guarded([&] { r.ctrl.pulseDialog.onCommand(PulseStartButton); });
            return false;
        };
    },
    [](SimRig& r) { press(r, PulseButton); }, 1};
const Kind scan{[](SimRig&) {},
                [](SimRig& r) {
                    r.press(ScanButton);
                    r.advance(260);  // @1's probe is out
                },
                1};

// The program, its counters and the action buttons, as the operator sees them.
std::string shown(SimRig& rig)
{
    std::string s = "program " + std::to_string(rig.ctrl.program.count()) + ", " +
                    rig.view.texts[DoneEdit] + "/" + rig.view.texts[TotalEdit] + ", on:";
    const std::pair<int, const char*> buttons[] = {
        {ScanButton, "scan"},       {JogButton, "jog"},    {AddButton, "add"},
        {RunButton, "run"},         {DeleteButton, "del"}, {ClearButton, "clear"},
        {StageResetButton, "reset"}};
    for (const auto& [ctl, name] : buttons)
        if (rig.view.on(ctl)) s += std::string(" ") + name;
    return s;
}

class ExchangeEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ExchangeEnd, LeavesTheLineIdleWithNothingMoreToSay)
{
    const EndCase& c = GetParam();
    SimRig rig;
    FakeView dlg;
    rig.ctrl.paramDialog.setView(&dlg);
    rig.ctrl.pulseDialog.setView(&dlg);
    rig.connect();
    c.kind.prepare(rig);
    if (c.cause == Cause::Deadline) rig.bus.silence(c.kind.controller);
    rig.view.messages.clear();
    c.kind.start(rig);
    switch (c.cause) {
        case Cause::SendFailed:
            rig.port.writeError = "Input/output error";
            break;
        case Cause::PortLost:
            rig.bus.vanish();
            break;
        case Cause::Restart:
            rig.bus.powerCycle(c.kind.controller, 5);
            break;
        case Cause::Deadline:
            break;
        case Cause::Stop:
            rig.press(StopButton);
            break;
    }
    if (c.cause == Cause::PortLost || c.cause == Cause::Restart) {
        // These end it at once, not at some later tick.
        rig.advance(100);
        EXPECT_FALSE(rig.ctrl.linkBusy()) << "at once";
        for (int id : {RunTimerId, SettingsTimerId, ScanTimerId, ReplyTimerId, PulseReplyTimerId})
            EXPECT_FALSE(rig.clock.running(id)) << "timer " << id << " at once";
    }
    rig.advance(6000);
    const std::size_t writes = rig.port.writes.size();
    rig.advance(20000);

    EXPECT_EQ(rig.port.writes.size(), writes) << "nothing is sent after the end";
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_FALSE(rig.ctrl.linkBusy());
    for (int id : {RunTimerId, SettingsTimerId, ScanTimerId, ReplyTimerId, PulseReplyTimerId})
        EXPECT_FALSE(rig.clock.running(id)) << "timer " << id;
    EXPECT_EQ(rig.view.modeless.count(ScanWaitDialog), 0u);
    EXPECT_EQ(shown(rig), c.after);
    EXPECT_EQ(rig.view.messages, c.boxes);
}

const char* const kIoError = "Input/output error";
// The panel's words, not the port's text that the bus gave.
const char* const kGone = "串口COM1已断开（适配器被拔出或已被关闭）。";
const char* const kRestarted = "控制器重启!";

// clang-format off
const EndCase kCases[] = {
    {"RunSequentialSendFailed", runSequential, Cause::SendFailed, {kIoError},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"RunSequentialPortLost", runSequential, Cause::PortLost, {kGone},
     "program 2, 0/2, on:"},
    {"RunSequentialRestart", runSequential, Cause::Restart, {kRestarted},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"RunSequentialDeadline", runSequential, Cause::Deadline, {"控制器@1超时！"},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"RunSequentialStop", runSequential, Cause::Stop, {"运行已停止：已完成0步，共2步。"},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"RunSync2SendFailed", runSync2, Cause::SendFailed, {kIoError},
     "program 4, 0/4, on: scan add run del clear reset"},
    {"RunSync2PortLost", runSync2, Cause::PortLost, {kGone},
     "program 4, 0/4, on:"},
    {"RunSync2Restart", runSync2, Cause::Restart, {kRestarted},
     "program 4, 0/4, on: scan add run del clear reset"},
    {"RunSync2Deadline", runSync2, Cause::Deadline, {"控制器@2超时！"},
     "program 4, 0/4, on: scan add run del clear reset"},
    {"RunSync2Stop", runSync2, Cause::Stop, {"运行已停止：已完成0步，共4步。"},
     "program 4, 0/4, on: scan add run del clear reset"},
    {"JogSendFailed", jog, Cause::SendFailed, {kIoError},
     "program 0, 0/0, on: scan jog add reset"},
    {"JogPortLost", jog, Cause::PortLost, {kGone},
     "program 0, 0/0, on:"},
    {"JogRestart", jog, Cause::Restart, {kRestarted},
     "program 0, 0/0, on: scan jog add reset"},
    {"JogDeadline", jog, Cause::Deadline, {"控制器@1超时！"},
     "program 0, 0/0, on: scan jog add reset"},
    {"JogStop", jog, Cause::Stop, {"运行已停止：已完成0步，共1步。"},
     "program 0, 0/0, on: scan jog add reset"},
    {"StageResetSendFailed", stageReset, Cause::SendFailed, {kIoError},
     "program 0, 0/0, on: scan jog add reset"},
    {"StageResetPortLost", stageReset, Cause::PortLost, {kGone},
     "program 0, 0/0, on:"},
    {"StageResetRestart", stageReset, Cause::Restart, {kRestarted},
     "program 0, 0/0, on: scan jog add reset"},
    {"StageResetDeadline", stageReset, Cause::Deadline, {"控制器@1超时！"},
     "program 0, 0/0, on: scan jog add reset"},
    {"StageResetStop", stageReset, Cause::Stop, {"运行已停止：已完成0步，共1步。"},
     "program 0, 0/0, on: scan jog add reset"},
    {"JogOverProgramSendFailed", jogOverProgram, Cause::SendFailed, {kIoError},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"JogOverProgramPortLost", jogOverProgram, Cause::PortLost, {kGone},
     "program 2, 0/2, on:"},
    {"JogOverProgramRestart", jogOverProgram, Cause::Restart, {kRestarted},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"JogOverProgramDeadline", jogOverProgram, Cause::Deadline, {"控制器@1超时！"},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"JogOverProgramStop", jogOverProgram, Cause::Stop, {"运行已停止：已完成0步，共1步。"},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"StageResetOverProgramSendFailed", stageResetOverProgram, Cause::SendFailed, {kIoError},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"StageResetOverProgramPortLost", stageResetOverProgram, Cause::PortLost, {kGone},
     "program 2, 0/2, on:"},
    {"StageResetOverProgramRestart", stageResetOverProgram, Cause::Restart, {kRestarted},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"StageResetOverProgramDeadline", stageResetOverProgram, Cause::Deadline, {"控制器@1超时！"},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"StageResetOverProgramStop", stageResetOverProgram, Cause::Stop, {"运行已停止：已完成0步，共1步。"},
     "program 2, 0/2, on: scan jog add run del clear reset"},
    {"ParameterReadSendFailed", parameterRead, Cause::SendFailed, {kIoError},
     "program 0, 0/0, on: scan"},
    {"ParameterReadPortLost", parameterRead, Cause::PortLost, {kGone},
     "program 0, 0/0, on:"},
    {"ParameterReadRestart", parameterRead, Cause::Restart, {kRestarted},
     "program 0, 0/0, on: scan"},
    {"ParameterReadDeadline", parameterRead, Cause::Deadline, {"该址控制器没有响应，请检查控制器地址和硬件连接!"},
     "program 0, 0/0, on: scan"},
    {"ParameterWriteSendFailed", parameterWrite, Cause::SendFailed, {kIoError},
     "program 0, 0/0, on: scan reset"},
    {"ParameterWritePortLost", parameterWrite, Cause::PortLost, {kGone},
     "program 0, 0/0, on: reset"},
    {"ParameterWriteRestart", parameterWrite, Cause::Restart, {kRestarted},
     "program 0, 0/0, on: scan reset"},
    {"ParameterWriteDeadline", parameterWrite, Cause::Deadline, {"该址控制器没有响应，请检查控制器地址和硬件连接!"},
     "program 0, 0/0, on: scan reset"},
    {"PulseOutputSendFailed", pulseOutput, Cause::SendFailed, {kIoError},
     "program 0, 0/0, on: scan jog add run del clear reset"},
    {"PulseOutputPortLost", pulseOutput, Cause::PortLost, {kGone},
     "program 0, 0/0, on: reset"},
    {"PulseOutputRestart", pulseOutput, Cause::Restart, {kRestarted},
     "program 0, 0/0, on: scan jog add run del clear reset"},
    {"PulseOutputDeadline", pulseOutput, Cause::Deadline, {"控制器@1超时！"},
     "program 0, 0/0, on: scan jog add run del clear reset"},
    {"ScanSendFailed", scan, Cause::SendFailed, {kIoError},
     "program 0, 0/0, on: scan"},
    {"ScanPortLost", scan, Cause::PortLost, {kGone},
     "program 0, 0/0, on:"},
    {"ScanRestart", scan, Cause::Restart, {kRestarted, "扫描完毕！探测到的控制器地址为：@1;"},
     "program 0, 0/0, on: scan jog add run del clear"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(EveryExchangeAndCause, ExchangeEnd, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt::test

// ---- After the end: nothing that the exchange set going sends later.
//
// Each way an exchange can end, followed at once by a jog as a client sends
// it (it types its travel, presses 点动执行 and puts the field back), and
// again once the clock has run well past every dwell and deadline. What goes
// on the line after the end is exactly what the exchange still owed (a
// stopped group's start, the rest of a read) and the jogs that ran, each with
// the client's travel; nothing goes out on its own.

namespace kvt::test {
namespace {
namespace after {

// A jog of @1 by the client's 0.2, leaving the operator's fields as they were.
void clientJog(SimRig& rig)
{
    const std::string travel = rig.view.texts[TravelEdit];
    rig.choose(AddressList, 0);
    rig.type(TravelEdit, "0.2");
    rig.press(JogButton);
    rig.type(TravelEdit, travel);
}

// Advances the clock a millisecond at a time until `done` holds (at most 20 s).
bool until(SimRig& rig, const std::function<bool()>& done)
{
    for (int ms = 0; ms < 20000; ++ms) {
        if (done()) return true;
        rig.advance(1);
    }
    return done();
}

std::vector<std::string> since(const SimRig& rig, std::size_t from)
{
    const auto all = rig.frames();
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

char letterOf(const std::string& frame)
{
    // "11 11 40 AA LL ...": the letter's two hex digits.
    return static_cast<char>(std::stoi(frame.substr(12, 2), nullptr, 16));
}

// A run of two @1 steps with a dwell of 400 ms after each, the operator's
// travel 8 in the field.
void dwellingRun(SimRig& rig)
{
    rig.type(DelayEdit, "400");
    addSteps(rig, 1, 2);
    rig.type(DelayEdit, "0");
    rig.type(TravelEdit, "8");
}

void sync2Run(SimRig& rig)
{
    rig.press(Sync2Radio);
    for (int g = 0; g < 2; ++g) {
        addSteps(rig, 1, 1);
        addSteps(rig, 2, 1);
    }
    rig.type(TravelEdit, "8");
}

bool paused(SimRig& rig)
{
    return rig.ctrl.paused();
}

struct Case {
    const char* name;
    std::function<void(SimRig&)> prepare;  // the operator's program or selection
    std::function<void(SimRig&)> start;    // starts the exchange
    std::function<bool(SimRig&)> at;       // the wait to end it in
    std::function<void(SimRig&)> end;      // what ends it
    std::size_t owed;                      // frames the exchange still sends after the end
    bool jogAtOnce;                        // the line is free right after the end
    bool jogLater = true;                  // ... and once the clock ran on
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

void stop(SimRig& rig)
{
    rig.press(StopButton);
}

// A session's stop also ends a scan at once, with what it found.
void stopAsASession(SimRig& rig)
{
    rig.press(StopButton);
    if (rig.ctrl.scan.active()) rig.ctrl.guarded([&] { rig.ctrl.scan.finishNow(); });
}

void run(SimRig& rig)
{
    rig.press(RunButton);
}

const auto moving1 = [](SimRig& r) { return r.ctrl.engine.moving(1); };
const auto dwelling = [](SimRig& r) { return paused(r) && r.ctrl.engine.running(); };
const auto armingPause = [](SimRig& r) { return paused(r) && r.ctrl.progState.currentStep % 2 == 1; };
const auto groupPause = [](SimRig& r) { return paused(r) && r.ctrl.progState.currentStep == 2; };

class EndThenJog : public ::testing::TestWithParam<Case> {};

TEST_P(EndThenJog, SendsOnlyWhatWasAskedWithTheClientsTravel)
{
    const Case& c = GetParam();
    SimRig rig;
    FakeView dlg;
    rig.ctrl.paramDialog.setView(&dlg);
    rig.connect();
    select(rig, 1);
    select(rig, 2);
    // The frames of the client's jog, on a line with nothing else going on.
    std::size_t from = rig.port.writes.size();
    clientJog(rig);
    rig.advance(5000);
    const std::vector<std::string> jog = since(rig, from);
    ASSERT_EQ(jog.size(), 4u) << rig.view.lastMessage();
    ASSERT_EQ(letterOf(jog[3]), 'G');

    c.prepare(rig);
    c.start(rig);
    ASSERT_TRUE(until(rig, [&] { return c.at(rig); })) << "never reached the wait";
    from = rig.port.writes.size();
    c.end(rig);
    clientJog(rig);
    std::vector<std::string> expected;
    if (c.jogAtOnce) expected = jog;
    rig.advance(30000);
    const std::vector<std::string> owed = since(rig, from);
    ASSERT_GE(owed.size(), c.owed + expected.size()) << ::testing::PrintToString(owed);
    // What the exchange owed may come before or after a jog that ran at once.
    const std::vector<std::string> tail(owed.begin() + static_cast<std::ptrdiff_t>(c.owed), owed.end());
    const std::vector<std::string> head(owed.begin(), owed.begin() + static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_TRUE(tail == expected || (c.owed > 0 && head == expected))
        << ::testing::PrintToString(owed);

    from = rig.port.writes.size();
    clientJog(rig);
    rig.advance(30000);
    EXPECT_EQ(since(rig, from), c.jogLater ? jog : std::vector<std::string>{});
    EXPECT_FALSE(rig.ctrl.linkBusy());
    EXPECT_FALSE(rig.ctrl.paused());
    for (int id : {RunTimerId, SettingsTimerId, ScanTimerId, ReplyTimerId, PulseReplyTimerId})
        EXPECT_FALSE(rig.clock.running(id)) << "timer " << id;
}

const auto nothing = [](SimRig&) {};
const auto typedEight = [](SimRig& r) { r.type(TravelEdit, "8"); };

// clang-format off
const Case kCases[] = {
    {"StopDuringAMove", dwellingRun, run, moving1, stop, 0, false},
    {"StopDuringADwell", dwellingRun, run, dwelling, stop, 0, true},
    {"StopDuringTheArmingPause", sync2Run, run, armingPause, stop, 1, false},  // the armed group starts
    {"StopDuringThePauseBetweenGroups", sync2Run, run, groupPause, stop, 0, true},
    {"StopDuringAnArmingAck", sync2Run, run,
     [](SimRig& r) { return r.frames().size() > 0 && letterOf(r.frames().back()) == 'G' && !paused(r); },
     stop, 0, false},
    {"StopDuringASettingsRead", [](SimRig& r) { r.ctrl.records.ofAddress(3).stageType = StageKvtA; typedEight(r); },
     [](SimRig& r) { r.choose(AddressList, 2); },
     [](SimRig& r) { return r.ctrl.link.activeOperation == Operation::ReadingParameters; },
     stop, 2, false},
    {"StopDuringAScan", typedEight, [](SimRig& r) { r.press(ScanButton); },
     [](SimRig& r) { return r.ctrl.scan.active() && r.frames().size() > 0 && letterOf(r.frames().back()) == 'R'; },
     stopAsASession, 0, true},
    {"ReplyDeadline", [](SimRig& r) { r.bus.silence(1, "k"); dwellingRun(r); }, run, moving1,
     [](SimRig& r) { r.advance(20000); r.bus.speak(1); }, 0, true},
    {"PortLostDuringADwell", dwellingRun, run, dwelling, [](SimRig& r) { r.bus.vanish(); }, 0, false, false},
    // The notice ends the run when it comes, not when the dwell runs out.
    {"RestartOfAnotherDuringADwell", dwellingRun, run, dwelling,
     [](SimRig& r) { r.bus.powerCycle(2, 5); r.advance(50); }, 0, true},
    {"RestartOfTheMoverDuringItsMove", dwellingRun, run, moving1,
     [](SimRig& r) { r.bus.powerCycle(1, 5); r.advance(50); }, 0, true},
    {"RunRefusedBeforeItsFirstFrame",
     [](SimRig& r) { dwellingRun(r); r.press(Sync2Radio); },  // two @1 steps are no group
     run, [](SimRig&) { return true; }, nothing, 0, true},
    {"SendFailedDuringADwell", dwellingRun, run, dwelling,
     [](SimRig& r) {
         r.port.writeError = "Input/output error";
         r.advance(500);
         r.port.writeError.reset();
     }, 0, true},
    {"JogSendFailedAtItsFirstFrame", typedEight,
     [](SimRig& r) { r.port.writeError = "Input/output error"; clientJog(r); },
     [](SimRig&) { return true; }, [](SimRig& r) { r.port.writeError.reset(); }, 0, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(EveryWayAnExchangeEnds, EndThenJog, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace after
}  // namespace
}  // namespace kvt::test
