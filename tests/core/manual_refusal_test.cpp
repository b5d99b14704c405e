// A jog or a stage reset that is refused, or fails before its first frame,
// leaves the operator's program as it was: its steps, the counters, the
// listing and the unsaved mark; the operator sees the refusal's message and
// nothing else, and nothing goes out on the line.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "program/motion_program.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

constexpr int kModeRadios[] = {SequentialRadio, Sync2Radio, Sync3Radio, Sync4Radio};

// What the operator sees of the program, and what was said and sent.
struct Shown {
    std::string steps;  // the program table's rows
    std::string log;    // the listing in the main window
    std::string total, done;
    bool unsaved = false;

    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os)
{
    *os << "total " << s.total << ", done " << s.done << (s.unsaved ? ", unsaved" : "")
        << "\nsteps:\n"
        << s.steps << "\nlog:\n"
        << s.log;
}

Shown shown(SimRig& rig)
{
    return {programListing(rig.ctrl.program, true), rig.view.texts[LogEdit],
            rig.view.texts[TotalEdit], rig.view.texts[DoneEdit], rig.ctrl.program.unsaved()};
}

// @1..@4 translation stages read, the mode chosen and, when asked, a program
// written: two steps in sequential mode; in a synchronized mode one whole
// group and half of the next, which the run's check refuses.
void writeProgram(SimRig& rig, int mode, bool written)
{
    rig.connect();
    for (int a = 1; a <= 4; ++a) rig.ctrl.records.ofAddress(a).stageType = StageKvtA;
    rig.press(kModeRadios[mode]);
    rig.type(TravelEdit, "1");
    const int steps = mode == 0 ? 2 : mode + 2;
    for (int i = 0; i < steps; ++i) {
        const int index = mode == 0 ? 0 : i % (mode + 1);
        rig.choose(AddressList, index);
        rig.advance(300);
        if (written) rig.press(AddButton);
    }
    rig.choose(AddressList, 0);
    rig.advance(300);
}

struct RefusalCase {
    const char* name;
    // Brings the panel to the refusal; what it changes on the way is its own.
    std::function<void(SimRig&)> prepare;
    // Starts what holds the line at the press; none when empty.
    std::function<void(SimRig&)> hold;
    std::string said;  // the message, "" for none
    std::vector<int> buttons;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

void nothing(SimRig&) {}
const std::function<void(SimRig&)> none;
const std::vector<int> kBoth = {JogButton, StageResetButton};

class Refused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, LeavesTheProgramAsItWas)
{
    const RefusalCase& c = GetParam();
    for (int mode = 0; mode < 4; ++mode)
        for (bool written : {false, true})
            for (int button : c.buttons) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << (written ? ", written" : "")
                                                << ", button " << button);
                SimRig rig;
                writeProgram(rig, mode, written);
                c.prepare(rig);
                const Shown before = shown(rig);
                if (c.hold) c.hold(rig);
                const Shown atPress = shown(rig);
                const std::vector<std::string> messages = rig.view.messages;
                const std::size_t writes = rig.port.writes.size();

                rig.press(button);
                EXPECT_EQ(rig.port.writes.size(), writes);
                std::vector<std::string> expected = messages;
                if (!c.said.empty()) expected.push_back(c.said);
                EXPECT_EQ(rig.view.messages, expected);
                EXPECT_EQ(shown(rig), atPress);

                // Whatever held the line ends; nothing of the press is left to run.
                rig.advance(1800000);  // a stage reset takes about a quarter of an hour
                Shown after = shown(rig);
                // A scan or a run that went has written its own lines in the log.
                if (c.hold) after.log = before.log;
                EXPECT_EQ(after, before);
                if (c.hold) continue;
                EXPECT_EQ(rig.port.writes.size(), writes);
                EXPECT_FALSE(rig.ctrl.engine.running());
                EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
            }
}

INSTANTIATE_TEST_SUITE_P(
    JogAndStageReset, Refused,
    ::testing::Values(
        RefusalCase{"PortClosedByHand",
                    [](SimRig& r) {
                        r.view.answers = {true};
                        r.press(ConnectButton);
                        ASSERT_FALSE(r.port.isOpen());
                    },
                    none, "请先打开串口！", kBoth},
        RefusalCase{"PortLost", [](SimRig& r) { r.bus.vanish(); }, none, "请先打开串口！", kBoth},
        RefusalCase{"NoStageType",
                    [](SimRig& r) {
                        r.ctrl.records.ofAddress(2).stageType = -1;
                        r.choose(AddressList, 1);
                        r.advance(300);
                    },
                    none, "\"请选择电动台的分辨率。\"", kBoth},
        // A read that timed out leaves no address selected.
        RefusalCase{"NoAddress",
                    [](SimRig& r) {
                        r.bus.silence(2);
                        r.ctrl.records.ofAddress(2).deviceAddressCode = -1;
                        r.choose(AddressList, 1);
                        r.advance(5000);
                        ASSERT_EQ(r.view.selection(AddressList), -1);
                    },
                    none, "请先选择控制器地址！", kBoth},
        RefusalCase{"TravelTooLong",
                    [](SimRig& r) { r.type(TravelEdit, "2147483647"); },
                    none,
                    "Error:The travel is too long!",
                    {JogButton}},
        RefusalCase{"WhileAScanRuns", nothing, [](SimRig& r) { r.press(ScanButton); }, "", kBoth},
        RefusalCase{"WhileSettingsAreRead", nothing,
                    [](SimRig& r) {
                        r.ctrl.records.ofAddress(3).deviceAddressCode = -1;
                        r.choose(AddressList, 2);
                        ASSERT_EQ(r.ctrl.link.activeOperation, Operation::ReadingParameters);
                    },
                    "", kBoth},
        RefusalCase{"WhileAStageResetRuns", nothing,
                    [](SimRig& r) {
                        r.press(StageResetButton);
                        ASSERT_TRUE(r.ctrl.engine.running());
                    },
                    "", kBoth}),
    [](const auto& info) { return std::string(info.param.name); });

// The check that refuses a half-written group ("…装载的步数不对！") is the
// operator's program's, not the reset's: in every synchronized mode the reset
// goes out alone and the program, empty or half written, stays as it was.
TEST(StageResetInASynchronizedMode, PassesTheProgramCheckAndLeavesTheProgram)
{
    for (int mode = 1; mode < 4; ++mode)
        for (bool written : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (written ? ", written" : ""));
            SimRig rig;
            writeProgram(rig, mode, written);
            EXPECT_FALSE(rig.view.on(JogButton));
            const Shown before = shown(rig);
            const std::size_t writes = rig.port.writes.size();
            rig.view.messages.clear();

            rig.press(StageResetButton);
            ASSERT_TRUE(rig.ctrl.engine.running());
            EXPECT_EQ(rig.view.texts[TotalEdit], "1");
            rig.advance(1800000);
            EXPECT_EQ(rig.view.messages, std::vector<std::string>{"方案执行完毕!"});
            const auto frames = rig.frames();
            ASSERT_EQ(frames.size() - writes, 4u);  // direction, speed, pulses, start
            EXPECT_EQ(frames[writes], "11 11 40 01 44 00 01 00 00 00");
            EXPECT_EQ(shown(rig).steps, before.steps);
            EXPECT_EQ(shown(rig).total, before.total);
            EXPECT_EQ(shown(rig).unsaved, before.unsaved);

            // One more step counts from the program the operator wrote.
            rig.press(AddButton);
            EXPECT_EQ(rig.ctrl.program.count(), written ? static_cast<std::size_t>(mode) + 3 : 1u);
        }
}

}  // namespace
}  // namespace kvt::test
