// The pulse dialog and its reply-driven chain on the simulated bus.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/texts.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Runs the pulse dialog against simulated controllers and checks frames, messages and the reply
// timer. Pressing start sends an H frame; the target's reply releases the L frame, and the reply
// to that releases the O frame with the count. The fixture attaches the dialog's view, connects
// and selects address 3 before a test body runs, and open() presses the button and works the
// dialog while it shows. Dialog messages land in dlg, while refusals to open and time-outs land in
// rig.view. The later suites check that a waiting chain and another exchange keep each other off
// the line.
class PulseOut : public ::testing::Test {
protected:
    PulseOut() : rig({{3, 7310}}) {}
    void SetUp() override
    {
        rig.ctrl.pulseDialog.setView(&dlg);
        rig.connect();
        // List entries count from 0, so entry 2 selects address 3.
        rig.choose(AddressList, 2);
        // Lets the exchange started by the selection finish, so that its frames fall before the
        // write counts the tests take as their baseline.
        rig.advance(300);
    }
    void allowPulses(bool on) { rig.ctrl.paramDialog.workingParameters.pulseOutput = on ? 1 : 0; }
    // Opens the dialog with 1066; `operate` runs while it shows.
    bool open(const std::function<void()>& operate = {})
    {
        // Set from inside the dialog handler, so open() returns false when the press is refused
        // before the dialog shows.
        bool shown = false;
        rig.view.dialogs[PulseDialog] = [&] {
            shown = true;
            if (operate) operate();
            return false;
        };
        rig.press(PulseButton);
        return shown;
    }

    SimRig rig;
    FakeView dlg;
};

TEST_F(PulseOut, DefaultsAndTheThreeFrameChain)
{
    allowPulses(true);
    // Connecting and selecting have already written frames; the comparison below skips that many.
    const std::size_t before = rig.port.writes.size();
    EXPECT_TRUE(open([this] {
        EXPECT_EQ(dlg.texts[PulseHighEdit], "500");
        EXPECT_EQ(dlg.texts[PulseLowEdit], "500");
        EXPECT_EQ(dlg.texts[PulseCountEdit], "20");
        rig.ctrl.pulseDialog.onCommand(PulseStartButton);
        EXPECT_EQ(dlg.lastMessage(), text(TxtPulseRunning));
    }));
    // The dialog has closed by now, so the chain must finish on the replies alone.
    rig.advance(300);
    const auto all = rig.frames();
    // The fourth byte is the address and the fifth the command letter: 48, 4C and 4F are H, L and
    // O. The value follows low byte first: F4 01 is 0x01F4, or 500, and 14 is 20.
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        (std::vector<std::string>{"11 11 40 03 48 00 F4 01 00 00", "11 11 40 03 4C 00 F4 01 00 00",
                                  "11 11 40 03 4F 00 14 00 00 00"}));
    EXPECT_EQ(rig.controller(3).pulseOutputCount(), 20);
    EXPECT_EQ(rig.controller(3).pulseLowMs(), 500);
}

TEST_F(PulseOut, ValuesOutsideTheirRangeSendNothing)
{
    allowPulses(true);
    struct Case {
        int ctl;
        const char* typed;
        const char* message;
    };
    // Each value lies one step outside its range: 0 is below 1, 60001 above 60000 and 1000001
    // above 1000000.
    const Case cases[] = {
        {PulseLowEdit, "0", "“请填入一个在1和60000之间的整数。”"},
        {PulseHighEdit, "60001", "“请填入一个在1和60000之间的整数。”"},
        {PulseCountEdit, "1000001", "“请填入一个在1和1000000之间的整数。”"},
    };
    const std::size_t before = rig.port.writes.size();
    for (const Case& c : cases) {
        open([&] {
            dlg.type(c.ctl, c.typed);
            rig.ctrl.pulseDialog.onCommand(PulseStartButton);
            EXPECT_EQ(dlg.lastMessage(), c.message);
            EXPECT_EQ(dlg.focus, c.ctl);
            // A refused entry is still there at the next opening, so the defaults are restored
            // here; otherwise the next case would start with two bad fields.
            rig.ctrl.pulseDialog.onCommand(PulseDefaultsButton);
        });
    }
    rig.advance(300);
    EXPECT_EQ(rig.port.writes.size(), before);
}

TEST_F(PulseOut, NotAllowedRefusesEveryTime)
{
    allowPulses(false);
    // The second round shows that a first refusal leaves nothing behind that would let the next
    // press through.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(open());
        EXPECT_EQ(rig.view.lastMessage(), text(TxtPulseNotAllowed));
    }
    EXPECT_EQ(rig.ctrl.pulseDialog.pulseNumber, 0);
}

TEST_F(PulseOut, TargetFollowsTheReadAddress)
{
    EXPECT_EQ(rig.ctrl.pulseDialog.targetAddress(), 3);
}

TEST_F(PulseOut, ATargetOutsideTheBusIsNeverSent)
{
    allowPulses(true);
    const std::size_t before = rig.port.writes.size();
    // Neither number keeps the dialog from opening; the refusal comes at the start command, before
    // a frame is written.
    for (int target : {0, 16}) {
        EXPECT_TRUE(open([this, target] {
            rig.ctrl.pulseDialog.setTargetAddress(target);
            rig.ctrl.pulseDialog.onCommand(PulseStartButton);
            EXPECT_EQ(dlg.lastMessage(), text(TxtBadAddress));
        }));
    }
    rig.advance(300);
    EXPECT_EQ(rig.port.writes.size(), before);
}

TEST_F(PulseOut, RefusedCountComesBackAtTheNextOpening)
{
    allowPulses(true);
    const std::size_t before = rig.port.writes.size();
    open([this] {
        dlg.type(PulseCountEdit, "2000000");
        rig.ctrl.pulseDialog.onCommand(PulseStartButton);
        EXPECT_EQ(dlg.lastMessage(), "“请填入一个在1和1000000之间的整数。”");
    });
    // No defaults were restored in between, so the refused text must reappear for the user to
    // correct.
    open([this] { EXPECT_EQ(dlg.texts[PulseCountEdit], "2000000"); });
    EXPECT_EQ(rig.port.writes.size(), before);
}

// Only the addressed controller's acknowledgement moves the chain on, and a
// late one inside its deadline still does.
TEST_F(PulseOut, ChainWaitsForItsOwnControllerAndToleratesALateReply)
{
    allowPulses(true);
    // In a synchronized mode every address's reply reaches the chain.
    rig.ctrl.progState.runMode = RunMode::Sync2;
    const std::size_t before = rig.port.writes.size();
    // Holds back the first reply from @3 by 1900 ms, which is still inside the deadline; later
    // replies come at normal speed.
    rig.bus.delayReplies(3, 1900, 1);
    open([this] { rig.ctrl.pulseDialog.onCommand(PulseStartButton); });
    ASSERT_EQ(rig.port.writes.size(), before + 1);
    // Another controller's 'H' while @3's is awaited.
    rig.receive({0xA4, 0x00, 0x23, 0x04, 0x48, 0x00, 0xF4, 0x01, 0x00, 0x00});
    // Had the reply from @4 been accepted, the L frame would have gone out and the count would be
    // before + 2.
    EXPECT_EQ(rig.port.writes.size(), before + 1);
    rig.view.messages.clear();
    // Covers the 1900 ms wait and the two quick exchanges after it, which bring the total to three
    // frames.
    rig.advance(3000);
    EXPECT_EQ(rig.port.writes.size(), before + 3);
    EXPECT_TRUE(rig.view.messages.empty()) << rig.view.lastMessage();
    EXPECT_EQ(rig.controller(3).pulseOutputCount(), 20);
}

TEST_F(PulseOut, ChainThatLosesAReplyEndsAtItsDeadline)
{
    allowPulses(true);
    // The H frame is still answered, so the chain stalls on its second frame and not on its first.
    rig.bus.silence(3, "L");
    open([this] { rig.ctrl.pulseDialog.onCommand(PulseStartButton); });
    rig.advance(1000);
    // After 1000 ms the chain must still be waiting; the next 2000 ms take it past the deadline,
    // which has to stop the timer as well as show the message.
    EXPECT_TRUE(rig.clock.running(PulseReplyTimerId));
    rig.view.messages.clear();
    rig.advance(2000);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"控制器@3超时！"});
    EXPECT_FALSE(rig.clock.running(PulseReplyTimerId));
    EXPECT_FALSE(rig.ctrl.pulse.inProgress());
    // A stray 'L' afterwards sends nothing.
    const std::size_t writes = rig.port.writes.size();
    rig.receive({0xA4, 0x00, 0x23, 0x03, 0x4C, 0x00, 0xF4, 0x01, 0x00, 0x00});
    EXPECT_EQ(rig.port.writes.size(), writes);
}


// The chain's replies come from its target, not from the address the line
// last read: selecting an address whose settings are known reads nothing.
TEST(PulseOutTarget, ChainGoesOnAfterAnotherAddressWasRead)
{
    SimRig rig({{1, 7310}, {2, 7310}});
    FakeView dlg;
    rig.ctrl.pulseDialog.setView(&dlg);
    rig.connect();
    // Entry 0 is address 1 and entry 1 is address 2. After the return to entry 0 the last address
    // read is 2 while the pulse target is 1, so replies matched against the last read would be
    // missed.
    rig.choose(AddressList, 0);
    rig.advance(300);
    rig.choose(AddressList, 1);
    rig.advance(300);
    rig.choose(AddressList, 0);  // known: no read
    rig.advance(300);
    rig.ctrl.paramDialog.workingParameters.pulseOutput = 1;
    rig.view.dialogs[PulseDialog] = [&] {
        rig.ctrl.pulseDialog.onCommand(PulseStartButton);
        return false;
    };
    const std::size_t before = rig.port.writes.size();
    rig.press(PulseButton);
    rig.advance(300);
    const auto all = rig.frames();
    EXPECT_EQ(
        std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
        (std::vector<std::string>{"11 11 40 01 48 00 F4 01 00 00", "11 11 40 01 4C 00 F4 01 00 00",
                                  "11 11 40 01 4F 00 14 00 00 00"}));
    EXPECT_EQ(rig.controller(1).pulseOutputCount(), 20);
}

}  // namespace
}  // namespace kvt::test

namespace kvt::test {
namespace {

// While the chain waits for its target's reply, it holds the line: another
// exchange started then is refused at once with the reason and sends
// nothing, so no reply of its is dropped for a false time-out or a reset
// record; once the chain has its replies the same command goes out.
struct ChainCase {
    const char* name;
    std::function<void(SimRig&)> start;  // an exchange with @4
    const char* refusal;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChainCase.
void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChainHoldsTheLine : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainHoldsTheLine, RefusesAnotherExchangeUntilItsRepliesCame)
{
    const ChainCase& c = GetParam();
    SimRig rig({{3, 7310}, {4, 7310}});
    FakeView pulseView, paramView;
    rig.ctrl.pulseDialog.setView(&pulseView);
    rig.ctrl.paramDialog.setView(&paramView);
    rig.connect();
    rig.ctrl.records.ofAddress(3).stageType = StageKvtA;
    rig.ctrl.records.ofAddress(4).stageType = StageKvtA;
    // Reading @4 beforehand makes its settings known, so selecting it again inside start sends no
    // read and the command itself is what gets refused. SettingsRead skips this because there the
    // read is the exchange under test.
    if (std::string(c.name) != "SettingsRead") {
        rig.choose(AddressList, 3);
        rig.advance(300);
    }
    rig.choose(AddressList, 2);
    rig.advance(300);
    rig.ctrl.paramDialog.workingParameters.pulseOutput = 1;
    rig.view.dialogs[PulseDialog] = [&rig] {
        rig.ctrl.guarded([&] { rig.ctrl.pulseDialog.onCommand(PulseStartButton); });
        return false;
    };
    // Saves as soon as the dialog opens, which turns a press of ParamButton into a settings write.
    rig.view.dialogs[ParamDialog] = [&rig] { return rig.ctrl.paramDialog.save(); };
    rig.bus.delayReplies(3, 1500, 1);  // the chain's first reply comes late, inside its deadline
    rig.press(PulseButton);
    // Without a chain that is really waiting, the refusal checked below would prove nothing.
    ASSERT_TRUE(rig.ctrl.pulse.awaiting());
    const int learned = rig.ctrl.records.ofAddress(4).deviceAddressCode;
    // Taken after the H frame went out, so just the L and O frames may follow.
    std::size_t from = rig.port.writes.size();
    rig.view.messages.clear();

    c.start(rig);
    EXPECT_EQ(rig.port.writes.size(), from) << "nothing goes out while the chain waits";
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.refusal});
    // Long enough for the late reply and the rest of the chain, and for a time-out of a wrongly
    // started exchange to show.
    rig.advance(10000);
    const auto all = rig.frames();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()),
              (std::vector<std::string>{"11 11 40 03 4C 00 F4 01 00 00", "11 11 40 03 4F 00 14 00 00 00"}))
        << "only the rest of the chain";
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.refusal}) << "no time-out, no silent controller";
    EXPECT_EQ(rig.ctrl.records.ofAddress(4).deviceAddressCode, learned) << "@4's record stays";
    EXPECT_FALSE(rig.ctrl.linkBusy());

    // The line is free: the same command goes to @4 and ends well.
    from = rig.port.writes.size();
    rig.view.messages.clear();
    c.start(rig);
    rig.advance(20000);
    // Keeps the loop below from passing on an empty range.
    ASSERT_GT(rig.port.writes.size(), from);
    for (std::size_t i = from; i < rig.port.writes.size(); ++i)
        EXPECT_EQ(rig.port.writes[i][3], 4) << hex(rig.port.writes[i]);
    for (const std::string& m : rig.view.messages)
        EXPECT_EQ(m.find("超时"), std::string::npos) << m;
    EXPECT_GE(rig.ctrl.records.ofAddress(4).deviceAddressCode, 0);
}

// Nor does a chain start over an exchange that holds the line.
TEST(PulseOverAnExchange, IsRefusedWhileAJogHoldsTheLine)
{
    SimRig rig({{3, 7310}});
    FakeView pulseView;
    rig.ctrl.pulseDialog.setView(&pulseView);
    rig.connect();
    rig.ctrl.records.ofAddress(3).stageType = StageKvtA;
    rig.choose(AddressList, 2);
    rig.advance(300);
    rig.ctrl.paramDialog.workingParameters.pulseOutput = 1;
    bool opened = false;
    rig.view.dialogs[PulseDialog] = [&] {
        opened = true;
        rig.ctrl.guarded([&] { rig.ctrl.pulseDialog.onCommand(PulseStartButton); });
        return false;
    };
    rig.type(TravelEdit, "5");
    rig.press(JogButton);
    // The jog has to be running at the press, or the refusal would not come from a busy line.
    ASSERT_TRUE(rig.ctrl.engine.running());
    rig.view.messages.clear();
    rig.press(PulseButton);
    EXPECT_FALSE(opened);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"线路正忙：请等当前操作结束后再输出脉冲。"});
    rig.advance(30000);
    // A byte takes three characters in the frame text, so the fifth byte, the command, starts at 4
    // x 3 = 12.
    for (const auto& f : rig.frames()) EXPECT_NE(f.substr(12, 2), "48") << "no pulse frame";
}

const char* const kChainWaits = "脉冲输出正在等待@3的回复，线路占用中，请稍后再试。";

const ChainCase kChainCases[] = {
    {"Jog",
     [](SimRig& r) {
         r.choose(AddressList, 3);
         r.type(TravelEdit, "0.5");
         r.press(JogButton);
     },
     kChainWaits},
    {"Run",
     [](SimRig& r) {
         r.choose(AddressList, 3);
         r.type(TravelEdit, "0.5");
         // start runs twice in the test; the step added by the refused first call is reused, so
         // the program keeps a single step.
         if (r.ctrl.program.empty()) r.press(AddButton);
         r.press(RunButton);
     },
     kChainWaits},
    {"SettingsRead", [](SimRig& r) { r.choose(AddressList, 3); }, "\"方案运行，请稍后读取设置!"},
    {"SettingsWrite",
     [](SimRig& r) {
         r.choose(AddressList, 3);
         r.press(ParamButton);
     },
     kChainWaits},
};

// The names become part of the test names, so they must be unique and hold just letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(WhileTheChainWaits, ChainHoldsTheLine, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt::test
