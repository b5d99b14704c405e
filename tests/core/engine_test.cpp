// Running a program on the simulated bus: the frames on the line, the replies
// that drive the run, pauses, the synchronized groups with their time-out, and
// how a run ends.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "link/frame.h"
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

std::string hexOf(const Payload& p)
{
    const Frame f = buildFrame(p);
    return hexBytes(f.data(), f.size());
}
std::string D(int a, int dir)
{
    return hexOf(setDirection(a, dir));
}
std::string S(int a, int speed)
{
    return hexOf(setSpeed(a, speed));
}
std::string P(int a, std::uint32_t v)
{
    ProgramStep s;
    s.setPulseValue(v);
    return hexOf(setPulses(a, s.pulseBytes));
}
std::string G(int a)
{
    return hexOf(go(a));
}
std::string GF(int a)
{
    return hexOf(goFlag(a));
}

using Lines = std::vector<std::string>;

// A reply as a controller puts it on the line.
std::vector<std::uint8_t> replyOf(int address, char letter, std::uint8_t d3 = 0, std::uint8_t d4 = 0)
{
    return {0xA4, 0x00, 0x23, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(letter),
            d3, d4, 0x00, 0x00, 0x00};
}

// Connected to a bus with @1..@4 (and the aperture at @5); resolution 1, so a
// travel t becomes 2t + 1 pulses.
struct RunFixture : ::testing::Test {
    SimRig rig;
    std::vector<std::pair<std::int64_t, std::string>> sent;  // time, frame

    void SetUp() override
    {
        rig.connect();
        rig.view.select(StageTypeList, StageKvtA);
        rig.type(ResolutionEdit, "1");
        rig.ctrl.frameObserver = [this](const Frame& f) {
            sent.emplace_back(rig.clock.now(), hexBytes(f.data(), f.size()));
        };
    }
    void mode(RunMode m)
    {
        rig.ctrl.progState.runMode = m;
        rig.ctrl.progState.autoSequence = m == RunMode::Sequential ? 0 : 1;
    }
    void addStep(int address, double travel, int direction = 0, int speed = 19, int delay = 0)
    {
        rig.view.select(AddressList, address - 1);
        rig.ctrl.panel.addressIndex = address - 1;
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(address);
        rig.ctrl.panel.direction = static_cast<std::uint8_t>(direction);
        rig.ctrl.panel.speedIndex = static_cast<std::uint8_t>(speed);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", travel);
        rig.type(TravelEdit, buf);
        rig.type(DelayEdit, std::to_string(delay));
        ASSERT_TRUE(rig.ctrl.addStep.add()) << rig.view.lastMessage();
    }
    // @1 selected, its settings known, at `position`; a travel of 10.
    void selectKnownFirst(double position = 0)
    {
        rig.ctrl.records.ofAddress(1).deviceAddressCode = 0;
        rig.ctrl.records.ofAddress(1).position = position;
        rig.view.select(AddressList, 0);
        rig.ctrl.panel.addressIndex = 0;
        rig.ctrl.panel.selectedAddress = 1;
        rig.type(TravelEdit, "10");
    }
    // A step as a hand-edited file could hold it.
    void put(int address, int direction, int speed, std::uint32_t pulses, int delay = 0,
             double travel = 0)
    {
        rig.ctrl.program.append(makeStep(address, direction, speed, pulses, delay, travel));
    }
    Lines frames() const
    {
        Lines out;
        for (const auto& f : sent) out.push_back(f.second);
        return out;
    }
    std::int64_t timeOf(const std::string& frame) const
    {
        for (const auto& f : sent)
            if (f.second == frame) return f.first;
        return -1;
    }
    // When a reply with this letter from this address arrived.
    std::int64_t replyTime(int address, char letter) const
    {
        for (const auto& a : rig.arrivals)
            if (a.bytes.size() >= 5 && a.bytes[3] == address && a.bytes[4] == letter) return a.ms;
        return -1;
    }
    const Engine& engine() const { return rig.ctrl.engine; }
};

// ---- Sequential

TEST_F(RunFixture, SequentialSkipsWhatTheControllerAlreadyHolds)
{
    addStep(1, 10);
    addStep(1, 5);
    addStep(1, 5);
    rig.press(RunButton);
    rig.advance(5000);
    EXPECT_EQ(frames(), (Lines{D(1, 0), S(1, 19), P(1, 21), G(1),  // first step: everything
                               P(1, 11), G(1),                     // other count
                               G(1)}));                            // same count
    EXPECT_EQ(rig.view.messages, Lines{"方案执行完毕!"});
    EXPECT_EQ(rig.position(1), 21 + 11 + 11);
}

TEST_F(RunFixture, SequentialStepToAnotherAddressSendsEverythingAndTracesNotes)
{
    addStep(1, 10);
    addStep(2, 10);
    rig.press(RunButton);
    // The first step's frames are dumped as they go.
    EXPECT_EQ(rig.ctrl.log.trace(), "start" + D(1, 0) + " \r\n");
    rig.advance(5000);
    EXPECT_EQ(frames(),
              (Lines{D(1, 0), S(1, 19), P(1, 21), G(1), D(2, 0), S(2, 19), P(2, 21), G(2)}));
    const std::string later =
        "SendADir()#02 D 00 00 00 00 00 \r\n"
        "SendASpeed()#02 S 00 13 00 00 00 \r\n" +
        P(2, 21) + " \r\n#02 P 00 15 00 00 00 \r\n" + G(2) + " \r\n#02 G 00 00 00 00 00 \r\n";
    EXPECT_NE(rig.ctrl.log.trace().find(later), std::string::npos) << rig.ctrl.log.trace();
}

// The step counters are 32-bit: a long program times many cycles is refused
// before anything is sent or changed.
TEST_F(RunFixture, CyclesThatOverflowTheStepCountAreRefused)
{
    addStep(1, 10);
    const std::size_t count = static_cast<std::size_t>(INT32_MAX) / 10000 + 1;  // 214749
    while (rig.ctrl.program.count() < count) put(1, 0, 19, 21);
    rig.type(CyclesEdit, "10000");
    rig.ctrl.frameObserver = nullptr;
    const std::size_t writes = rig.port.writes.size();
    const bool addWasOn = rig.view.on(AddButton);
    rig.press(RunButton);
    EXPECT_EQ(rig.view.messages, Lines{"方案共214749步，循环10000次后过长，无法运行。"});
    EXPECT_EQ(rig.ctrl.program.count(), count);
    EXPECT_EQ(rig.port.writes.size(), writes);
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(rig.view.on(AddButton), addWasOn);
    EXPECT_TRUE(rig.view.on(RunButton));
}

TEST_F(RunFixture, CompletedRunEmptiesTheProgramAndDisablesItsButtons)
{
    rig.view.select(AddressList, 0);
    addStep(1, 10);
    addStep(1, 4, 1);
    rig.type(CyclesEdit, "3");
    rig.ctrl.panel.programName = "demo";
    rig.press(RunButton);
    // The two steps run three times over; the listing shows them once.
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1");
    EXPECT_EQ(rig.view.texts[TotalEdit], "6");
    EXPECT_EQ(rig.ctrl.log.lines(), 3);
    EXPECT_TRUE(rig.ctrl.log.text().ends_with("以上方案循环执行3次\r\n"));
    EXPECT_FALSE(rig.view.on(AddButton));
    EXPECT_FALSE(rig.view.on(RunButton));
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::RunningProgram);

    rig.advance(10000);
    EXPECT_EQ(rig.view.messages, Lines{"方案执行完毕!"});
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    for (int id : {RunButton, DeleteButton, ClearButton}) EXPECT_FALSE(rig.view.on(id)) << id;
    for (int id : {AddButton, JogButton, ScanButton}) EXPECT_TRUE(rig.view.on(id)) << id;
    EXPECT_EQ(rig.view.texts[TotalEdit], "0");
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    EXPECT_EQ(rig.view.texts[LogEdit], "");
    EXPECT_EQ(rig.view.texts[ProgramNameEdit], "");
    // Three times +10 and -4 on @1, shown for the selected address.
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, 18.0);
    EXPECT_EQ(rig.view.texts[PositionEdit], "18");
    EXPECT_EQ(rig.position(1), 3 * (21 - 9));
}

TEST_F(RunFixture, DelayHoldsTheNextStepAndDoneCountShowsAtOnce)
{
    addStep(1, 10, 0, 19, 500);
    addStep(2, 10, 0, 19, 500);
    rig.bus.setTimeScale(0);  // instant moves
    rig.press(RunButton);
    rig.advance(5);
    ASSERT_EQ(frames().size(), 4u);  // the first step, its end reported
    const std::int64_t ended = replyTime(1, 'k');
    ASSERT_GE(ended, 0);
    rig.advance(490);
    EXPECT_EQ(frames().size(), 4u);
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    rig.advance(100);
    ASSERT_GE(frames().size(), 5u);
    EXPECT_EQ(timeOf(D(2, 0)), ended + 500);
    EXPECT_EQ(rig.view.texts[DoneEdit], "1");
}

TEST_F(RunFixture, NegativeDelayFromAFileCountsAsNone)
{
    put(1, 0, 19, 21, -100);
    put(2, 0, 19, 21);
    rig.ctrl.panel.totalCount = 2;
    rig.bus.setTimeScale(0);
    rig.press(RunButton);
    rig.advance(5);
    EXPECT_EQ(timeOf(D(2, 0)), replyTime(1, 'k'));  // right after @1's end of move
    EXPECT_EQ(rig.view.messages, Lines{"方案执行完毕!"});
}

TEST_F(RunFixture, EventsDuringThePauseWaitBehindIt)
{
    addStep(1, 10, 0, 19, 300);
    addStep(1, 20);
    rig.bus.setTimeScale(0);
    rig.press(RunButton);
    rig.advance(5);
    // The operator presses Run again during the pause: it comes after it.
    rig.press(RunButton);
    EXPECT_EQ(frames().size(), 4u);
    rig.advance(400);
    const Lines f = frames();
    ASSERT_GE(f.size(), 6u);
    EXPECT_EQ(f[4], P(1, 41));  // the second step went first
}

// ---- Run's checks

struct RefuseCase {
    const char* name;
    RunMode mode;
    std::vector<std::array<int, 3>> steps;  // address, direction, speed index
    std::string message;
};

class RunRefusal : public RunFixture, public ::testing::WithParamInterface<RefuseCase> {};

TEST_P(RunRefusal, SendsNothingAndKeepsThePanel)
{
    const RefuseCase& c = GetParam();
    mode(c.mode);
    for (const auto& s : c.steps) put(s[0], s[1], s[2], 21);
    rig.view.enable(AddButton, true);
    rig.press(RunButton);
    EXPECT_EQ(rig.view.messages, Lines{c.message});
    EXPECT_TRUE(frames().empty());
    EXPECT_FALSE(engine().running());
    EXPECT_TRUE(rig.view.on(AddButton));
    EXPECT_FALSE(rig.clock.running(RunTimerId));
    EXPECT_EQ(rig.ctrl.program.count(), c.steps.size());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RunRefusal,
    ::testing::Values(RefuseCase{"Empty", RunMode::Sequential, {}, "没有方案"},
                      RefuseCase{"Sync2Odd",
                                 RunMode::Sync2,
                                 {{1, 0, 19}, {2, 0, 19}, {1, 0, 19}},
                                 "两维同步时，加载的方案数量有错！"},
                      RefuseCase{"Sync3Four",
                                 RunMode::Sync3,
                                 {{1, 0, 19}, {2, 0, 19}, {3, 0, 19}, {1, 0, 19}},
                                 "三维同步时，加载的方案数量有错！"},
                      RefuseCase{"Sync4Two",
                                 RunMode::Sync4,
                                 {{1, 0, 19}, {2, 0, 19}},
                                 "四维同步时，加载的方案数量有错！"},
                      RefuseCase{"AddressZero",
                                 RunMode::Sequential,
                                 {{1, 0, 19}, {0, 0, 19}},
                                 "方案第2步的控制器地址无效（应为@1～@F），方案不能运行！"},
                      RefuseCase{"AddressSixteen",
                                 RunMode::Sequential,
                                 {{16, 0, 19}},
                                 "方案第1步的控制器地址无效（应为@1～@F），方案不能运行！"},
                      RefuseCase{"DirectionTwo",
                                 RunMode::Sequential,
                                 {{1, 0, 19}, {1, 0, 19}, {1, 2, 19}},
                                 "方案第3步的方向无效（应为REMOTE或LOCAL），方案不能运行！"},
                      RefuseCase{"SpeedZero",
                                 RunMode::Sequential,
                                 {{1, 0, 0}},
                                 "方案第1步的速度无效（应为1～19），方案不能运行！"},
                      RefuseCase{"SpeedTwenty",
                                 RunMode::Sequential,
                                 {{1, 0, 20}},
                                 "方案第1步的速度无效（应为1～19），方案不能运行！"},
                      RefuseCase{"Sync2SameAddressTwice",
                                 RunMode::Sync2,
                                 {{1, 0, 19}, {2, 0, 19}, {2, 0, 19}, {2, 0, 19}},
                                 "方案第4步所在的同步组应为@1～@2各一条指令，方案停止运行！"},
                      RefuseCase{"Sync3OutsideGroup",
                                 RunMode::Sync3,
                                 {{1, 0, 19}, {4, 0, 19}, {2, 0, 19}},
                                 "方案第2步所在的同步组应为@1～@3各一条指令，方案停止运行！"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Synchronized groups

TEST_F(RunFixture, Sync2ArmsEachMemberThenStartsThemAllAfter10ms)
{
    mode(RunMode::Sync2);
    addStep(1, 10);
    addStep(2, 20);
    addStep(1, 30);
    addStep(2, 20);
    rig.press(RunButton);
    EXPECT_TRUE(rig.clock.running(RunTimerId));
    EXPECT_EQ(rig.clock.period(RunTimerId), 100);
    while (timeOf(G(0)) < 0 && rig.clock.now() < 1000) rig.advance(1);
    const Lines first{D(1, 0), S(1, 19), P(1, 21), GF(1), D(2, 0), S(2, 19), P(2, 41), GF(2), G(0)};
    ASSERT_EQ(frames(), first);
    // The start to all goes 10 ms after @2 acknowledged its arming.
    EXPECT_EQ(timeOf(G(0)), replyTime(2, 'G') + 10);
    // Arming is noted, the start to all is dumped before it goes.
    const std::string armingTrace = "SendGoFlag()#02 G 00 01 00 00 00 \r\n" + G(0) + " \r\n";
    EXPECT_NE(rig.ctrl.log.trace().find(armingTrace), std::string::npos) << rig.ctrl.log.trace();
    EXPECT_EQ(rig.ctrl.progState.currentStep, 1u);

    // Both moves end (41 pulses at 23697/s: 2 ms); the second group goes 10 ms
    // after the last of them reported, not at the watch's next tick.
    while (timeOf(P(1, 61)) < 0 && rig.clock.now() < 1000) rig.advance(1);
    EXPECT_EQ(rig.ctrl.progState.currentStep, 3u);
    EXPECT_EQ(rig.view.texts[DoneEdit], "2");
    rig.advance(100);
    Lines all = first;
    for (const auto& f : {P(1, 61), GF(1), GF(2), G(0)}) all.push_back(f);
    EXPECT_EQ(frames(), all);
    EXPECT_EQ(timeOf(P(1, 61)), std::max(replyTime(1, 'k'), replyTime(2, 'k')) + 10);

    EXPECT_EQ(rig.view.messages, Lines{"方案执行完毕!"});
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_FALSE(rig.clock.running(RunTimerId));
    EXPECT_EQ(rig.position(1), 21 + 61);
    EXPECT_EQ(rig.position(2), 41 + 41);
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, 40.0);
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(2).position, 40.0);
    for (int id : {RunButton, DeleteButton, ClearButton, JogButton, DelayEdit})
        EXPECT_FALSE(rig.view.on(id)) << id;
    for (int id : {AddButton, ScanButton}) EXPECT_TRUE(rig.view.on(id)) << id;
    EXPECT_TRUE(rig.view.checked[AutoSequenceCheck]);
}

// Durations from the pulses last sent and the speed table: at speed index 1
// (1174 pulses/s), 1174 pulses are 1 s, 2348 pulses 2 s.
struct TimeoutCase {
    const char* name;
    RunMode mode;
    std::vector<std::uint32_t> pulses;  // one step per address @1..@N
    std::uint32_t timeoutMs;
};

class SyncTimeout : public RunFixture, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(SyncTimeout, IsThreeTimesTheLongestMoveAtLeastFiveSeconds)
{
    const TimeoutCase& c = GetParam();
    mode(c.mode);
    for (std::size_t i = 0; i < c.pulses.size(); ++i)
        put(static_cast<int>(i + 1), 0, 1, c.pulses[i]);
    rig.press(RunButton);
    while (timeOf(G(0)) < 0 && rig.clock.now() < 1000) rig.advance(1);  // started
    ASSERT_TRUE(engine().syncWatch());
    EXPECT_EQ(engine().syncTimeoutMs(), c.timeoutMs);
}

INSTANTIATE_TEST_SUITE_P(
    Durations, SyncTimeout,
    ::testing::Values(TimeoutCase{"Sync2OneAndTwo", RunMode::Sync2, {1174, 2348}, 6000},
                      TimeoutCase{"Sync2None", RunMode::Sync2, {1, 1173}, 5000},
                      TimeoutCase{"Sync3OneAndTwo", RunMode::Sync3, {1174, 2348, 1}, 12000},
                      TimeoutCase{"Sync3None", RunMode::Sync3, {1, 1, 1}, 10000},
                      TimeoutCase{"Sync4TenSeconds", RunMode::Sync4, {11740, 1, 1, 1}, 60000},
                      // A count of 2^31 or more is a count, not a negative number:
                      // months of travel, not the floor of 5 s.
                      TimeoutCase{"Sync3CountOf2To31", RunMode::Sync3, {0x80000000u, 1, 1}, 0xFFFFFFFFu},
                      TimeoutCase{"Sync2LargestCount", RunMode::Sync2, {1, 0xFFFFFFFFu}, 0xFFFFFFFFu},
                      // Weeks of travel: the time-out stays within the tick count's range.
                      TimeoutCase{"Sync3Huge", RunMode::Sync3, {0x7FFFFFFFu, 1, 1}, 0xFFFFFFFFu}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunFixture, SilentControllerTimesOutAndTheProgramStays)
{
    mode(RunMode::Sync2);
    addStep(1, 10);
    addStep(2, 10);
    rig.bus.silence(2, "k");  // @2 moves but never reports the end
    std::int64_t shownAt = -1;
    rig.view.onMessage = [&](const std::string&) { shownAt = rig.clock.now(); };
    rig.press(RunButton);
    rig.advance(6000);
    EXPECT_EQ(rig.view.messages, Lines{"控制器@2超时！"});
    const std::int64_t started = timeOf(G(0));
    EXPECT_GE(shownAt, started + 5000);
    EXPECT_LT(shownAt, started + 5100);
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_FALSE(engine().running());
    EXPECT_FALSE(rig.clock.running(RunTimerId));
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_EQ(rig.ctrl.progState.currentStep, 0u);
    for (int id : {AddButton, RunButton, ScanButton}) EXPECT_TRUE(rig.view.on(id)) << id;
    EXPECT_FALSE(rig.view.on(JogButton));

    // It can run again; the late replies of the first run change nothing.
    rig.bus.speak(2);
    const std::size_t before = frames().size();
    rig.press(RunButton);
    rig.advance(500);
    EXPECT_GT(frames().size(), before);
    EXPECT_EQ(rig.view.lastMessage(), "方案执行完毕!");
}

TEST_F(RunFixture, TimeOutNamesEverySilentAddress)
{
    mode(RunMode::Sync3);
    for (int a : {3, 1, 2}) addStep(a, 10);
    rig.bus.silence(1, "k");
    rig.bus.silence(3, "k");
    rig.press(RunButton);
    rig.advance(11000);
    EXPECT_EQ(rig.view.messages, Lines{"控制器@1超时！@3超时！"});
}

TEST_F(RunFixture, GroupBrokenDuringTheRunStopsIt)
{
    mode(RunMode::Sync2);
    addStep(1, 10);
    addStep(2, 10);
    rig.press(RunButton);
    // The program changes under the run: the group now names @1 twice.
    rig.ctrl.program.mutableSteps()[1].address = 1;
    rig.advance(500);
    EXPECT_EQ(rig.view.messages,
              Lines{"方案第2步所在的同步组应为@1～@2各一条指令，方案停止运行！"});
    EXPECT_EQ(timeOf(G(0)), -1);
    EXPECT_FALSE(engine().running());
    EXPECT_FALSE(rig.clock.running(RunTimerId));
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
}

// ---- Replies outside a run, and the ways a run ends early

TEST_F(RunFixture, EndOfMoveWithoutARunChangesNothing)
{
    addStep(1, 10);
    addStep(2, 10);
    rig.ctrl.link.currentAddress = 1;
    // @1 moved by its own keys and reports the end of its move.
    rig.receive({0xA4, 0x00, 0x23, 0x01, 0x6B, 0x6F, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(rig.ctrl.log.text(),
              "@01 D00 S13 P00 15 00 00 00 T0\r\n@02 D00 S13 P00 15 00 00 00 T0\r\n"
              "#01 ok 00 00 00 00 \r\n");
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(rig.ctrl.progState.currentStep, 0u);
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).position, 0.0);
    // Late acknowledgements do not set it going either.
    rig.receive({0xA4, 0x00, 0x23, 0x01, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00});
    rig.receive({0xA4, 0x00, 0x23, 0x01, 0x50, 0x00, 0x15, 0x00, 0x00, 0x00});
    EXPECT_TRUE(frames().empty());
}

TEST_F(RunFixture, RestartNoticeEndsTheRunAndKeepsTheProgram)
{
    addStep(1, 2000, 0, 1);  // 4001 pulses at 1174/s: over 3 s
    addStep(1, 10);
    rig.type(CyclesEdit, "3");
    rig.press(RunButton);
    ASSERT_EQ(rig.view.texts[TotalEdit], "6");
    rig.advance(1000);
    rig.bus.powerCycle(1);
    rig.advance(100);
    EXPECT_EQ(rig.view.messages, Lines{"控制器重启!"});
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_EQ(rig.view.texts[TotalEdit], "2");  // the program once, as after a stop
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_TRUE(rig.view.on(RunButton));
    rig.advance(5000);
    EXPECT_EQ(frames().size(), 4u);  // nothing more went out
}

// In sequential mode only the addressed controller's replies are taken, but a
// restart notice from any controller ends the run: that controller lost what
// it was sent. The move on the line still moves its own stage.
TEST_F(RunFixture, RestartOfAnotherControllerEndsTheRunAndForgetsItsSettings)
{
    addStep(1, 10);
    addStep(2, 2000, 0, 1);  // over 3 s on @2
    addStep(1, 10);
    rig.press(RunButton);
    while (timeOf(G(2)) < 0 && rig.clock.now() < 1000) rig.advance(1);
    rig.advance(500);
    rig.bus.powerCycle(1);
    rig.advance(10000);
    EXPECT_EQ(rig.view.messages, Lines{"控制器重启!"});
    EXPECT_FALSE(engine().running());
    EXPECT_FALSE(engine().sent(1).valid);
    EXPECT_EQ(frames().size(), 8u);  // nothing after @2's start
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(2).position, 2000.0);
}

// A jog or stage reset whose end came too late took its own step with it; the
// end, when it comes, still moves the position: a jog's by its travel (still
// unknown, its end was late), a stage reset's to the home end.
struct LateManualEnd : RunFixture, ::testing::WithParamInterface<bool> {};

TEST_P(LateManualEnd, StillMovesThePosition)
{
    const bool jog = GetParam();
    selectKnownFirst(3);
    rig.bus.setTimeScale(0);
    rig.bus.silence(1, "k");
    ASSERT_TRUE(rig.ctrl.panel.readPanel());  // a stage reset takes the resolution last read
    rig.press(jog ? JogButton : StageResetButton);
    ASSERT_TRUE(engine().running()) << rig.view.lastMessage();
    const double travel = engine().runStep(0).signedTravel;
    rig.advance(20000);
    ASSERT_EQ(rig.view.messages, Lines{"控制器@1超时！"});
    ASSERT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).trust, PositionTrust::Unknown);
    rig.receive(replyOf(1, 'k', 'o'));
    const double after = jog ? 3 + travel : 0;
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, after);
    rig.receive(replyOf(1, 'k', 'o'));  // once only
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, after);
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).trust, jog ? PositionTrust::Unknown : PositionTrust::Known);
    EXPECT_EQ(frames().size(), 4u);  // and nothing is sent for it
}

// A controller that restarted lost the move its run gave up on: an end of
// move it reports later is of a move of its own (its keys).
TEST_F(RunFixture, ARestartForgetsAMoveItsRunGaveUpOn)
{
    selectKnownFirst(3);
    rig.bus.setTimeScale(0);
    rig.bus.silence(1, "k");
    rig.press(JogButton);
    rig.advance(20000);
    ASSERT_EQ(rig.view.messages, Lines{"控制器@1超时！"});
    rig.bus.speak(1);
    rig.bus.powerCycle(1);
    rig.advance(100);
    ASSERT_EQ(rig.view.lastMessage(), "控制器重启!");
    rig.receive(replyOf(1, 'k', 'o'));
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, 3.0);
}

INSTANTIATE_TEST_SUITE_P(RunFixture, LateManualEnd, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Jog" : "StageReset"; });

// A controller that restarted has lost its settings: a later step to it sends
// them again instead of trusting what it acknowledged before.
TEST_F(RunFixture, RestartedControllerGetsEverySettingAgain)
{
    for (bool restarted : {false, true}) {
        SCOPED_TRACE(restarted);
        rig.bus.setTimeScale(0);
        addStep(1, 10);
        addStep(1, 10);
        rig.press(RunButton);
        rig.advance(50);
        ASSERT_EQ(rig.view.lastMessage(), "方案执行完毕!");
        if (restarted) {
            rig.bus.powerCycle(1);
            rig.advance(50);
            ASSERT_EQ(rig.view.lastMessage(), "控制器重启!");
        }
        sent.clear();
        addStep(2, 10);
        addStep(1, 10);
        rig.press(RunButton);
        rig.advance(50);
        const Lines later = restarted ? Lines{D(1, 0), S(1, 19), P(1, 21), G(1)} : Lines{G(1)};
        const Lines f = frames();
        ASSERT_GE(f.size(), 4u);
        EXPECT_EQ(Lines(f.begin() + 4, f.end()), later);
    }
}

TEST_F(RunFixture, LateEndOfMoveAfterASyncTimeOutStillMovesThePosition)
{
    mode(RunMode::Sync2);
    addStep(1, 10);
    addStep(2, 10);
    rig.press(RunButton);
    while (timeOf(G(0)) < 0) rig.advance(1);
    // Not from 0, where setting the travel and adding it agree.
    rig.ctrl.records.ofAddress(1).position = 5;
    rig.ctrl.records.ofAddress(2).position = 5;
    rig.bus.delayReplies(2, 8000);  // @2's end of move comes after the time-out
    rig.advance(6000);
    ASSERT_EQ(rig.view.messages, Lines{"控制器@2超时！"});
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).position, 15.0);
    EXPECT_EQ(rig.ctrl.records.ofAddress(2).position, 5.0);
    const std::size_t before = frames().size();
    rig.advance(5000);
    EXPECT_EQ(rig.ctrl.records.ofAddress(2).position, 15.0);
    EXPECT_EQ(frames().size(), before);  // and nothing is sent for it
    EXPECT_FALSE(engine().running());
}

TEST_F(RunFixture, StageResetIsOffAndFocusOnTheLogWhileARunGoes)
{
    rig.ctrl.records.ofAddress(1).deviceAddressCode = 0;  // @1's settings are known
    rig.view.focus = ConnectButton;
    addStep(1, 2000, 0, 1);
    rig.view.enable(StageResetButton, true);
    rig.press(RunButton);
    EXPECT_FALSE(rig.view.on(StageResetButton));
    EXPECT_EQ(rig.view.focus, LogEdit);
    rig.press(StageResetButton);
    EXPECT_EQ(rig.ctrl.program.count(), 1u);
    rig.advance(5000);
    EXPECT_EQ(rig.view.lastMessage(), "方案执行完毕!");
    EXPECT_TRUE(rig.view.on(StageResetButton));
    EXPECT_EQ(frames().size(), 4u);
}

TEST_F(RunFixture, CountersAfterDisconnectAgreeWithTheEmptyProgram)
{
    addStep(1, 2000, 0, 1);
    addStep(1, 2000, 1, 1);
    rig.press(RunButton);
    rig.advance(4000);
    ASSERT_EQ(rig.view.texts[DoneEdit], "1");
    rig.view.answers = {true};  // yes, disconnect during the run
    rig.press(ConnectButton);
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    EXPECT_EQ(rig.view.texts[TotalEdit], "0");
}

// ---- Every request of a run has a deadline

struct SilentCase {
    const char* name;
    RunMode mode;
    std::vector<int> addresses;  // one step of travel 10 each
    int silent;                  // the address that stops answering
    const char* letters;         // which of its replies are lost ("" all)
    Lines lastFrames;            // what went out last, nothing after it
    const char* message;
    // From the last frame to the message: the exchange's line time (20.8 ms)
    // and, for a start, twice the move, rounded up, plus 2 s.
    std::int64_t deadlineMs;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SilentCase& c, std::ostream* os)
{
    *os << c.name;
}

struct SilentController : RunFixture, ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentController, EndsTheRunAtItsDeadline)
{
    const SilentCase& c = GetParam();
    mode(c.mode);
    for (int a : c.addresses) addStep(a, 10);
    rig.bus.silence(c.silent, c.letters);
    rig.bus.setPacing(true);
    std::int64_t lastSentUs = -1, shownUs = -1;
    rig.ctrl.frameObserver = [&, keep = rig.ctrl.frameObserver](const Frame& f) {
        keep(f);
        lastSentUs = rig.clock.nowUs();
    };
    rig.view.onMessage = [&](const std::string&) { shownUs = rig.clock.nowUs(); };
    rig.press(RunButton);
    rig.advance(1900);
    EXPECT_TRUE(engine().running());  // the margin is not used up yet
    rig.advance(8000);
    EXPECT_EQ(rig.view.messages, Lines{c.message});
    EXPECT_EQ(shownUs - lastSentUs, c.deadlineMs * 1000);
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_FALSE(rig.clock.running(ReplyTimerId));
    EXPECT_EQ(rig.ctrl.program.count(), c.addresses.size());
    EXPECT_TRUE(rig.view.on(RunButton));
    const Lines f = frames();
    ASSERT_GE(f.size(), c.lastFrames.size());
    EXPECT_EQ(Lines(f.end() - static_cast<std::ptrdiff_t>(c.lastFrames.size()), f.end()),
              c.lastFrames);
}

INSTANTIATE_TEST_SUITE_P(
    EveryRequest, SilentController,
    ::testing::Values(
        SilentCase{"SequentialSilentLine", RunMode::Sequential, {1, 2}, 1, "", {D(1, 0)},
                   "控制器@1超时！", 2021},
        SilentCase{"SequentialAddressNotOnTheBus", RunMode::Sequential, {1, 7}, 7, "",
                   {D(7, 0)}, "控制器@7超时！", 2021},
        // 21 pulses at 23697/s: 0.89 ms, twice.
        SilentCase{"SequentialLostEndOfMove", RunMode::Sequential, {1, 2}, 1, "k", {G(1)},
                   "控制器@1超时！", 2023},
        SilentCase{"Sync2LostPulseAck", RunMode::Sync2, {1, 2}, 2, "P", {P(2, 21)},
                   "控制器@2超时！", 2021}),
    [](const auto& info) { return std::string(info.param.name); });

// A move's end may come late (a slow ramp, a busy adapter). Inside its
// deadline (the move's time twice, plus the line and a fixed margin) the run
// goes on; past it the run ends, and the late end still adds its travel to
// the position, wherever that was.
struct LateEnd : RunFixture, ::testing::WithParamInterface<int> {};

TEST_P(LateEnd, InsideTheDeadlineTheRunGoesOnPastItOnlyThePositionFollows)
{
    const int lateMs = GetParam();
    const bool inside = lateMs < 3000;  // a 1 s move: its end is due 4 s after its start
    rig.ctrl.records.ofAddress(1).position = 7;
    addStep(1, 587, 0, 1);  // 1175 pulses at 1174/s
    addStep(1, 5);
    rig.press(RunButton);
    while (replyTime(1, 'G') < 0 && rig.clock.now() < 1000) rig.advance(1);
    rig.bus.delayReplies(1, lateMs, 1);
    rig.advance(20000);
    EXPECT_EQ(rig.view.messages, Lines{inside ? "方案执行完毕!" : "控制器@1超时！"});
    EXPECT_EQ(frames().size(), inside ? 7u : 4u);  // the second step: S P G
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, inside ? 599.0 : 594.0);
    EXPECT_FALSE(engine().running());
}

INSTANTIATE_TEST_SUITE_P(RunFixture, LateEnd, ::testing::Values(2900, 3100),
                         [](const auto& info) { return "By" + std::to_string(info.param) + "ms"; });

TEST_F(RunFixture, LateEndOfMoveAfterASequentialDeadlineMovesThePositionOnly)
{
    addStep(1, 10);
    addStep(1, 10);
    rig.bus.delayReplies(1, 3000, -1);
    rig.press(RunButton);
    rig.advance(2200);  // D's answer is late: the run ends
    ASSERT_EQ(rig.view.messages, Lines{"控制器@1超时！"});
    rig.advance(20000);
    EXPECT_EQ(frames().size(), 1u);
    // No move was started: an end of move that comes now was not this run's.
    rig.receive(replyOf(1, 'k', 'o'));
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).position, 0.0);
}

// ---- Only the awaited reply moves a run on

TEST_F(RunFixture, StrayEndOfMoveDoesNotCountAStep)
{
    rig.bus.setTimeScale(0);
    addStep(1, 10);
    addStep(1, 20);
    addStep(1, 30);
    rig.press(RunButton);
    // An end of move from @1 while its D is on its way.
    rig.receive({0xA4, 0x00, 0x23, 0x01, 0x6B, 0x6F, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(rig.ctrl.progState.currentStep, 0u);
    rig.advance(2000);
    EXPECT_EQ(rig.view.lastMessage(), "方案执行完毕!");
    EXPECT_EQ(frames(), (Lines{D(1, 0), S(1, 19), P(1, 21), G(1), P(1, 41), G(1), P(1, 61), G(1)}));
    EXPECT_EQ(rig.position(1), 21 + 41 + 61);
}

TEST_F(RunFixture, StrayStartAckNeverStartsAGroupNotArmed)
{
    mode(RunMode::Sync2);
    addStep(1, 10);
    addStep(2, 10);
    rig.press(RunButton);
    // A 'G' acknowledgement from @1 before @1 was asked to arm.
    rig.receive({0xA4, 0x00, 0x23, 0x01, 0x47, 0x00, 0x01, 0x00, 0x00, 0x00});
    rig.receive({0xA4, 0x00, 0x23, 0x02, 0x47, 0x00, 0x01, 0x00, 0x00, 0x00});
    rig.advance(2000);
    const Lines f = frames();
    const auto start = std::find(f.begin(), f.end(), G(0));
    ASSERT_NE(start, f.end());
    EXPECT_EQ(std::count(f.begin(), f.end(), G(0)), 1);
    // Both members were armed before the broadcast start.
    EXPECT_NE(std::find(f.begin(), start, GF(1)), start);
    EXPECT_NE(std::find(f.begin(), start, GF(2)), start);
    EXPECT_EQ(rig.view.lastMessage(), "方案执行完毕!");
}

// ---- Stop: nothing more after what is on the line

TEST_F(RunFixture, StopLetsTheCurrentMoveEndAndSendsNothingMore)
{
    addStep(1, 2000, 0, 1);  // about 3.4 s
    addStep(2, 10);
    addStep(1, 10);
    rig.press(RunButton);
    EXPECT_TRUE(rig.view.on(StopButton));
    rig.advance(1000);
    ASSERT_EQ(frames().back(), G(1));
    rig.press(StopButton);
    EXPECT_TRUE(engine().running());  // @1 still moves
    rig.advance(10000);
    EXPECT_EQ(frames(), (Lines{D(1, 0), S(1, 1), P(1, 4001), G(1)}));
    EXPECT_EQ(rig.view.messages, Lines{"运行已停止：已完成1步，共3步。"});
    EXPECT_TRUE(rig.ctrl.log.text().ends_with("运行已停止：已完成1步，共3步。\r\n"));
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).position, 2000.0);
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_EQ(rig.ctrl.program.count(), 3u);
    EXPECT_FALSE(rig.view.on(StopButton));
    for (int id : {RunButton, AddButton, JogButton}) EXPECT_TRUE(rig.view.on(id)) << id;
}

TEST_F(RunFixture, StopDuringADelayEndsAtOnceAndOverCyclesKeepsOneCopy)
{
    rig.bus.setTimeScale(0);
    addStep(1, 10, 0, 19, 5000);
    addStep(1, 10);
    rig.type(CyclesEdit, "3");
    rig.press(RunButton);
    rig.advance(200);  // the first step ended, its delay runs
    const std::size_t sentBefore = frames().size();
    rig.press(StopButton);  // not held behind the delay
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(rig.view.messages, Lines{"运行已停止：已完成1步，共6步。"});
    rig.advance(10000);
    EXPECT_EQ(frames().size(), sentBefore);
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_EQ(rig.view.texts[TotalEdit], "2");
}

TEST_F(RunFixture, StopInSync2FinishesTheGroupOnTheLineOnly)
{
    mode(RunMode::Sync2);
    for (int i = 0; i < 3; ++i) {
        addStep(1, 10);
        addStep(2, 10);
    }
    rig.press(RunButton);
    while (timeOf(G(0)) < 0) rig.advance(1);
    rig.press(StopButton);
    rig.advance(10000);
    const Lines f = frames();
    EXPECT_EQ(std::count(f.begin(), f.end(), G(0)), 1);  // no second group
    EXPECT_EQ(f.back(), G(0));
    EXPECT_EQ(rig.view.messages, Lines{"运行已停止：已完成2步，共6步。"});
    EXPECT_EQ(rig.ctrl.records.ofAddress(2).position, 10.0);
}

TEST_F(RunFixture, StopWhileAGroupIsArmedStartsItRatherThanLeaveItArmed)
{
    mode(RunMode::Sync2);
    addStep(1, 10);
    addStep(2, 10);
    addStep(1, 10);
    addStep(2, 10);
    rig.press(RunButton);
    while (timeOf(GF(1)) < 0 || replyTime(1, 'G') < 0) rig.advance(1);
    rig.press(StopButton);  // @1 is armed, @2 not yet
    rig.advance(10000);
    const Lines f = frames();
    EXPECT_EQ(std::count(f.begin(), f.end(), G(0)), 1);
    EXPECT_EQ(f.back(), G(0));
    EXPECT_EQ(rig.view.lastMessage(), "运行已停止：已完成2步，共4步。");
}

TEST_F(RunFixture, StopOfAJogEndsAfterItsMove)
{
    rig.ctrl.records.ofAddress(1).deviceAddressCode = 0;
    rig.view.select(AddressList, 0);
    rig.ctrl.panel.addressIndex = 0;
    rig.ctrl.panel.speedIndex = 1;
    rig.type(TravelEdit, "1000");  // 2001 pulses at 1174/s: 1.7 s each
    rig.type(CyclesEdit, "2");
    rig.press(JogButton);
    rig.advance(500);
    rig.press(StopButton);
    rig.advance(10000);
    EXPECT_EQ(frames(), (Lines{D(1, 0), S(1, 1), P(1, 2001), G(1)}));
    EXPECT_EQ(rig.view.messages, Lines{"运行已停止：已完成1步，共2步。"});
}

// Stop at every point of a run: after the frame that has just gone out, only
// what finishes the move on the line (or starts a group whose member is armed
// or arming) follows, and no controller is left armed.
struct StopCase {
    std::string name;
    RunMode mode;
    std::size_t atFrame;  // Stop comes right after this many frames went out
    std::size_t frames;   // frames of the whole run
    std::size_t done;     // steps the message counts done
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

struct StopAt : RunFixture, ::testing::WithParamInterface<StopCase> {};

TEST_P(StopAt, SendsOnlyWhatEndsTheMoveOnTheLine)
{
    const StopCase& c = GetParam();
    rig.bus.setPacing(true);  // each frame waits its reply's line time
    mode(c.mode);
    const int n = groupSize(c.mode);
    std::vector<std::pair<int, double>> planned;  // address, travel
    if (n == 1) {
        planned = {{1, 10}, {2, 10}, {1, 20}};
        addStep(1, 10);
        addStep(2, 10, 0, 18);
        addStep(1, 20);
    } else {
        for (int g = 0; g < 2; ++g)
            for (int a = 1; a <= n; ++a) {
                planned.push_back({a, 10.0 * (g + 1)});
                addStep(a, 10.0 * (g + 1));
            }
    }
    for (int a = 1; a <= 4; ++a) rig.ctrl.records.ofAddress(static_cast<std::uint8_t>(a)).position = 100;
    rig.press(RunButton);
    for (int ms = 0; ms < 5000 && sent.size() < c.atFrame; ++ms) rig.advance(1);
    ASSERT_EQ(sent.size(), c.atFrame);
    rig.press(StopButton);
    rig.advance(10000);

    EXPECT_EQ(sent.size(), c.frames) << ::testing::PrintToString(frames());
    const std::string said = "运行已停止：已完成" + std::to_string(c.done) + "步，共" +
                             std::to_string(planned.size()) + "步。";
    EXPECT_EQ(rig.view.messages, Lines{said});
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_FALSE(rig.clock.running(RunTimerId));
    EXPECT_FALSE(rig.clock.running(ReplyTimerId));
    std::map<int, double> at;
    for (int a = 1; a <= 4; ++a) at[a] = 100;
    for (std::size_t i = 0; i < c.done; ++i) at[planned[i].first] += planned[i].second;
    for (int a = 1; a <= 4; ++a) {
        EXPECT_FALSE(rig.controller(a).armed()) << "@" << a;
        EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(static_cast<std::uint8_t>(a)).position, at[a])
            << "@" << a;
    }
    EXPECT_EQ(rig.ctrl.program.count(), planned.size());
    EXPECT_EQ(rig.view.texts[DoneEdit], std::to_string(c.done));
    EXPECT_EQ(rig.view.texts[TotalEdit], std::to_string(planned.size()));
    EXPECT_TRUE(rig.view.on(RunButton));
    EXPECT_FALSE(rig.view.on(StopButton));
}

std::vector<StopCase> stopCases()
{
    // Sequential: D S P G to @1, D S P G to @2, then P G to @1 (same direction and speed).
    std::vector<StopCase> cases = {{"SequentialDirectionAwaited", RunMode::Sequential, 1, 1, 0},
                                   {"SequentialSpeedAwaited", RunMode::Sequential, 2, 2, 0},
                                   {"SequentialPulsesAwaited", RunMode::Sequential, 3, 3, 0},
                                   {"SequentialMoving", RunMode::Sequential, 4, 4, 1},
                                   {"SequentialSecondStepPulsesAwaited", RunMode::Sequential, 7, 7, 1},
                                   {"SequentialSecondStepMoving", RunMode::Sequential, 8, 8, 2},
                                   {"SequentialLastMove", RunMode::Sequential, 10, 10, 3}};
    for (RunMode m : {RunMode::Sync2, RunMode::Sync3, RunMode::Sync4}) {
        const auto n = static_cast<std::size_t>(groupSize(m));
        const std::string name = "Sync" + std::to_string(n);
        const std::size_t group = 4 * n + 1;  // D S P GoFlag per member, then the start
        cases.push_back({name + "DirectionAwaited", m, 1, 1, 0});
        cases.push_back({name + "PulsesAwaited", m, 3, 3, 0});
        cases.push_back({name + "FirstArmingOnTheLine", m, 4, group, n});
        cases.push_back({name + "SecondMemberDirectionAwaited", m, 5, group, n});
        cases.push_back({name + "LastArmingOnTheLine", m, 4 * n, group, n});
        cases.push_back({name + "GroupMoving", m, group, group, n});
        // The second group holds only new pulse counts: P and GoFlag each, then the start.
        const std::size_t both = group + 2 * n + 1;
        cases.push_back({name + "LastGroupMoving", m, both, both, 2 * n});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RunFixture, StopAt, ::testing::ValuesIn(stopCases()),
                         [](const auto& info) { return info.param.name; });

// In the synchronized modes the assembler lets every address through, so the
// engine alone must keep a reply from another controller, or one nobody asked
// for, from moving the run on.
struct StrayCase {
    std::string name;
    RunMode mode;
    std::size_t atFrame;  // the stray comes right after this many frames went out
    std::vector<std::uint8_t> reply;
};

void PrintTo(const StrayCase& c, std::ostream* os)
{
    *os << c.name;
}

struct StrayReply : RunFixture, ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayReply, MovesNothingOn)
{
    const StrayCase& c = GetParam();
    rig.bus.setPacing(true);
    mode(c.mode);
    const int n = groupSize(c.mode);
    for (int a = 1; a <= n; ++a) addStep(a, 10);
    rig.press(RunButton);
    for (int ms = 0; ms < 5000 && sent.size() < c.atFrame; ++ms) rig.advance(1);
    ASSERT_EQ(sent.size(), c.atFrame);
    rig.receive(c.reply);
    EXPECT_EQ(sent.size(), c.atFrame) << frames().back();
    rig.advance(5000);

    Lines expected;
    for (int a = 1; a <= n; ++a)
        for (const auto& f : {D(a, 0), S(a, 19), P(a, 21), GF(a)}) expected.push_back(f);
    expected.push_back(G(0));
    EXPECT_EQ(frames(), expected);
    EXPECT_EQ(rig.view.messages, Lines{"方案执行完毕!"});
    for (int a = 1; a <= n; ++a)
        EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(static_cast<std::uint8_t>(a)).position, 10.0)
            << "@" << a;
}

std::vector<StrayCase> strayCases()
{
    std::vector<StrayCase> cases;
    for (RunMode m : {RunMode::Sync2, RunMode::Sync3, RunMode::Sync4}) {
        const int n = groupSize(m);
        const std::string name = "Sync" + std::to_string(n);
        // @1's acknowledgements awaited; @2 answers the same letter.
        cases.push_back({name + "DirectionFromAnother", m, 1, replyOf(2, 'D')});
        cases.push_back({name + "SpeedFromAnother", m, 2, replyOf(2, 'S', 0, 19)});
        cases.push_back({name + "PulsesFromAnother", m, 3, replyOf(2, 'P')});
        cases.push_back({name + "ArmingFromAnother", m, 4, replyOf(2, 'G', 0, 1)});
        // The last member's arming awaited; the first answers again.
        cases.push_back({name + "ArmingAgainFromTheFirst", m, 4 * static_cast<std::size_t>(n),
                         replyOf(1, 'G', 0, 1)});
        // An end of move before any start.
        cases.push_back({name + "EndOfMoveBeforeTheStart", m, 2, replyOf(1, 'k', 'o')});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RunFixture, StrayReply, ::testing::ValuesIn(strayCases()),
                         [](const auto& info) { return info.param.name; });

// A jog's or stage reset's own step ends with its move, however the move ends:
// the next stage reset must not drive the stage a second time.
enum class EarlyEnd { TimeOut, Stop, Restart };
struct ManualMoveEnd : RunFixture, ::testing::WithParamInterface<std::tuple<bool, EarlyEnd>> {};

TEST_P(ManualMoveEnd, LeavesNoStepOfItsOwnBehind)
{
    const auto [jog, end] = GetParam();
    rig.ctrl.records.ofAddress(1).deviceAddressCode = 0;  // @1's settings are known
    std::uint32_t ownPulses = 0;
    std::size_t kept = 0;
    if (jog) {
        rig.view.select(AddressList, 0);
        rig.ctrl.panel.addressIndex = 0;
        rig.ctrl.panel.speedIndex = 1;
        rig.type(TravelEdit, "1000");  // 2001 pulses at 1174/s: 1.7 s
        ownPulses = 2001;
    } else {
        addStep(1, 10, 0, 1);  // the program the reset is appended to
        kept = 1;
        ownPulses = 2000;  // 1000 units at resolution 1
    }
    rig.press(jog ? JogButton : StageResetButton);
    for (int ms = 0; ms < 2000 && timeOf(P(1, ownPulses)) < 0; ++ms) rig.advance(1);
    ASSERT_GE(timeOf(P(1, ownPulses)), 0) << rig.view.lastMessage();
    if (end == EarlyEnd::TimeOut) rig.bus.silence(1, "k");
    rig.advance(300);  // its move is on the line
    if (end == EarlyEnd::Stop) rig.press(StopButton);
    if (end == EarlyEnd::Restart) rig.bus.powerCycle(1);
    rig.advance(20000);
    ASSERT_FALSE(engine().running());
    EXPECT_EQ(rig.ctrl.program.count(), kept);
    EXPECT_EQ(rig.view.texts[TotalEdit], std::to_string(kept));
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");  // the counters follow the program
    EXPECT_EQ(rig.view.on(RunButton), kept > 0);

    rig.bus.speak(1);
    sent.clear();
    rig.press(StageResetButton);
    rig.advance(20000);
    const Lines f = frames();
    EXPECT_EQ(std::count(f.begin(), f.end(), P(1, 2001)), 0);  // no jog again
    EXPECT_EQ(std::count(f.begin(), f.end(), P(1, 2000)), 1);  // one reset, the new one
}

std::string manualMoveEndName(const ::testing::TestParamInfo<ManualMoveEnd::ParamType>& info)
{
    static const char* const ends[] = {"TimeOut", "Stop", "Restart"};
    return std::string(std::get<0>(info.param) ? "Jog" : "StageReset") +
           ends[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    RunFixture, ManualMoveEnd,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(EarlyEnd::TimeOut, EarlyEnd::Stop, EarlyEnd::Restart)),
    manualMoveEndName);

// Outside a run too: the next run sends that controller every setting again.
TEST_F(RunFixture, IdleRestartOfAnotherControllerForgetsItsSettings)
{
    rig.bus.setTimeScale(0);
    addStep(1, 10);
    addStep(2, 10);
    rig.press(RunButton);
    rig.advance(50);
    ASSERT_EQ(rig.view.lastMessage(), "方案执行完毕!");
    ASSERT_EQ(rig.ctrl.link.currentAddress, 2);
    ASSERT_TRUE(engine().sent(1).valid);
    rig.bus.powerCycle(1);
    rig.advance(50);
    EXPECT_FALSE(engine().sent(1).valid);
    sent.clear();
    addStep(2, 10);
    addStep(1, 10);
    rig.press(RunButton);
    rig.advance(50);
    const Lines f = frames();
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(Lines(f.begin() + 4, f.end()), (Lines{D(1, 0), S(1, 19), P(1, 21), G(1)}));
}

TEST_F(RunFixture, StageResetWithAutoSequenceWaitsNoDelay)
{
    selectKnownFirst();
    ASSERT_TRUE(rig.ctrl.panel.readPanel());
    rig.ctrl.progState.autoSequence = 1;
    rig.ctrl.panel.delay = 500;
    rig.press(StageResetButton);
    ASSERT_TRUE(engine().running()) << rig.view.lastMessage();
    EXPECT_EQ(engine().runStep(0).delayMs, 0);
}

// The watch ticks every 100 ms from the run's start; a group that started on
// a tick times out on the tick its time-out ends, not one later.
TEST_F(RunFixture, SyncTimeOutOnTheTickItEnds)
{
    mode(RunMode::Sync2);
    put(1, 0, 19, 21);
    put(2, 0, 19, 21);
    rig.bus.silence(2, "k");
    rig.bus.delayReplies(1, 90, 1);  // with the 10 ms pause the start goes on a tick
    const std::int64_t t0 = rig.clock.now();
    rig.press(RunButton);
    while (timeOf(G(0)) < 0 && rig.clock.now() < t0 + 3000) rig.advance(1);
    ASSERT_EQ(timeOf(G(0)) - t0, 100);
    const std::int64_t due = timeOf(G(0)) + engine().syncTimeoutMs();
    while (rig.view.messages.empty() && rig.clock.now() < due + 500) rig.advance(1);
    EXPECT_EQ(rig.view.messages, Lines{"控制器@2超时！"});
    EXPECT_EQ(rig.clock.now(), due);
}

// Whatever the buttons show, a run and a scan never share the line.
TEST_F(RunFixture, ScanAndRunAreRefusedWhileTheLineIsBusy)
{
    addStep(1, 2000, 0, 1);
    rig.press(RunButton);
    rig.advance(500);
    rig.press(ScanButton);
    rig.press(RunButton);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::RunningProgram);
    EXPECT_FALSE(rig.clock.running(ScanTimerId));
    rig.advance(10000);
    EXPECT_EQ(rig.view.messages, Lines{"方案执行完毕!"});
    EXPECT_EQ(frames().size(), 4u);

    rig.press(ScanButton);
    ASSERT_EQ(rig.ctrl.link.activeOperation, Operation::Scanning);
    addStep(1, 10);
    sent.clear();
    rig.press(RunButton);
    EXPECT_FALSE(engine().running());
    EXPECT_TRUE(sent.empty());
}

TEST_F(RunFixture, PortLostDuringARunEndsItAndTurnsStopOff)
{
    addStep(1, 2000, 0, 1);
    rig.press(RunButton);
    rig.advance(500);
    ASSERT_TRUE(rig.view.on(StopButton));
    rig.bus.vanish("gone");
    rig.advance(100);
    EXPECT_FALSE(rig.ctrl.link.linkOpen);
    EXPECT_FALSE(engine().running());
    EXPECT_FALSE(rig.view.on(StopButton));
}

TEST_F(RunFixture, DisconnectEndsTheRun)
{
    addStep(1, 2000, 0, 1);
    rig.press(RunButton);
    rig.advance(100);
    ASSERT_TRUE(engine().running());
    rig.view.answers = {true};  // yes, disconnect during the run
    rig.press(ConnectButton);
    EXPECT_FALSE(engine().running());
    EXPECT_FALSE(engine().sent(1).valid);
}


// ---- A pause ends with its run

// The timer of a dwell that Stop ended does nothing: it neither cuts short the
// dwell of a run started right after, nor holds what comes in.
TEST_F(RunFixture, AStoppedDwellsTimerLeavesTheNextRunsDwellWhole)
{
    rig.bus.setTimeScale(0);
    addStep(1, 10, 0, 19, 400);
    addStep(2, 10);
    rig.press(RunButton);
    while (!rig.ctrl.paused()) rig.advance(1);
    rig.press(StopButton);
    EXPECT_FALSE(rig.ctrl.paused());
    sent.clear();
    rig.press(RunButton);
    rig.advance(2000);
    ASSERT_GE(timeOf(G(1)), 0);
    ASSERT_GE(timeOf(D(2, 0)), 0);
    EXPECT_GE(timeOf(D(2, 0)) - timeOf(G(1)), 400);
}

// What the dwell held is handled when Stop ends it, not at some later event.
TEST_F(RunFixture, StopHandsOnWhatTheDwellHeldAtOnce)
{
    rig.bus.setTimeScale(0);
    addStep(1, 10, 0, 19, 5000);
    addStep(1, 10);
    rig.press(RunButton);
    while (!rig.ctrl.paused()) rig.advance(1);
    rig.receive(replyOf(3, 'k', 'o'));
    ASSERT_EQ(rig.ctrl.log.text().find("#03"), std::string::npos) << "held by the dwell";
    rig.press(StopButton);
    EXPECT_NE(rig.ctrl.log.text().find("#03"), std::string::npos);
}

// A restart notice ends the run during its dwell; what came behind it in the
// same read is handled too, not left until bytes come again.
TEST_F(RunFixture, ARestartNoticeEndsTheDwellAndWhatFollowsItIsHandled)
{
    rig.bus.setTimeScale(0);
    addStep(1, 10, 0, 19, 5000);
    addStep(1, 10);
    rig.press(RunButton);
    while (!rig.ctrl.paused()) rig.advance(1);
    std::vector<std::uint8_t> bytes = replyOf(2, 'k', 'o', 0xEF);
    const std::vector<std::uint8_t> stray = replyOf(3, 'k', 'o');
    bytes.insert(bytes.end(), stray.begin(), stray.end());
    const std::size_t before = frames().size();
    rig.receive(bytes);
    EXPECT_FALSE(engine().running());
    EXPECT_EQ(rig.view.messages, Lines{"控制器重启!"});
    EXPECT_NE(rig.ctrl.log.text().find("#03"), std::string::npos);
    rig.advance(10000);
    EXPECT_EQ(frames().size(), before);
}

// ---- A move the run gave up on, while its end is still to come

// Another controller's restart ends the run while @1 moves: its end is still
// followed. What then says that move is lost (the port going, the panel
// shutting down, @1 restarting) leaves @1's position unknown, and an end of
// move that comes after it moves nothing.
enum class Loss { PortLost, Shutdown, Restart };

std::string lossName(Loss l)
{
    switch (l) {
        case Loss::PortLost:
            return "PortLost";
        case Loss::Shutdown:
            return "Shutdown";
        case Loss::Restart:
            break;
    }
    return "Restart";
}

struct PendingLateMove : RunFixture, ::testing::WithParamInterface<Loss> {};

TEST_P(PendingLateMove, IsLostWithThePortTheShutdownOrItsControllersRestart)
{
    markKnown(rig.ctrl.records.ofAddress(1), 7);
    addStep(1, 587, 0, 1);  // about 1 s
    addStep(2, 5);
    rig.press(RunButton);
    while (!engine().moving(1) && rig.clock.now() < 1000) rig.advance(1);
    ASSERT_TRUE(engine().moving(1));
    rig.bus.powerCycle(2);
    rig.advance(50);
    ASSERT_FALSE(engine().running());
    ASSERT_EQ(rig.view.messages, Lines{"控制器重启!"});
    ASSERT_EQ(rig.ctrl.records.ofAddress(1).trust, PositionTrust::Known) << "its end is still to come";

    switch (GetParam()) {
        case Loss::PortLost:
            rig.bus.vanish();
            break;
        case Loss::Shutdown:
            rig.ctrl.onDestroy();
            break;
        case Loss::Restart:
            rig.bus.powerCycle(1);
            break;
    }
    rig.advance(50);
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).trust, PositionTrust::Unknown);
    rig.receive(replyOf(1, 'k', 'o'));
    rig.advance(5000);
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, 7.0);
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).trust, PositionTrust::Unknown);
    EXPECT_EQ(frames().size(), 4u) << "nothing is sent for it";
}

INSTANTIATE_TEST_SUITE_P(RunFixture, PendingLateMove,
                         ::testing::Values(Loss::PortLost, Loss::Shutdown, Loss::Restart),
                         [](const auto& info) { return lossName(info.param); });

// ---- Another controller restarts during a settings read or write

// With a synchronized mode chosen the assembler lets every address through.
// A restart notice of @3 while @2's settings are read or written forgets @3's
// settings and ends neither: the read fills @2's record, the write is done.
std::string settingsCaseName(const std::tuple<RunMode, bool>& p)
{
    const RunMode m = std::get<0>(p);
    const std::string mode = m == RunMode::Sequential ? "Sequential" : "Sync" + std::to_string(groupSize(m));
    return mode + (std::get<1>(p) ? "Write" : "Read");
}

struct OtherRestartDuringSettings : RunFixture, ::testing::WithParamInterface<std::tuple<RunMode, bool>> {};

TEST_P(OtherRestartDuringSettings, EndsNeitherTheReadNorTheWrite)
{
    const auto [m, write] = GetParam();
    rig.ctrl.records.ofAddress(3).stageType = StageKvtA;
    rig.choose(AddressList, 2);  // @3 read, and run once so that its settings are held
    rig.advance(300);
    rig.bus.setTimeScale(0);
    addStep(3, 10);
    rig.press(RunButton);
    rig.advance(100);
    ASSERT_TRUE(engine().sent(3).valid);
    mode(m);
    FakeView dlg;
    rig.ctrl.paramDialog.setView(&dlg);
    rig.ctrl.records.ofAddress(2).stageType = StageKvtA;
    if (write) {
        rig.choose(AddressList, 1);
        rig.advance(300);
        rig.view.dialogs[ParamDialog] = [this] { return rig.ctrl.paramDialog.save(); };
    }
    rig.view.messages.clear();
    const std::size_t from = sent.size();
    if (write)
        rig.press(ParamButton);
    else
        rig.choose(AddressList, 1);
    ASSERT_EQ(rig.ctrl.link.activeOperation,
              write ? Operation::WritingParameters : Operation::ReadingParameters);
    rig.bus.powerCycle(3);
    rig.advance(6000);

    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_EQ(sent.size() - from, write ? 4u : 3u) << "every request of the exchange";
    for (std::size_t i = from; i < sent.size(); ++i) EXPECT_EQ(sent[i].second.substr(9, 2), "02");
    EXPECT_GE(rig.ctrl.records.ofAddress(2).deviceAddressCode, 0) << "@2's record stays";
    EXPECT_FALSE(engine().sent(3).valid) << "@3 no longer holds what it was sent";
    if (write) {
        EXPECT_EQ(rig.view.lastMessage(), text(TxtWriteDone));
    }
    for (const std::string& box : rig.view.messages)
        EXPECT_EQ(box.find("没有响应"), std::string::npos) << box;
    EXPECT_FALSE(rig.clock.running(SettingsTimerId));
}

INSTANTIATE_TEST_SUITE_P(RunFixture, OtherRestartDuringSettings,
                         ::testing::Combine(::testing::Values(RunMode::Sequential, RunMode::Sync2,
                                                              RunMode::Sync3),
                                            ::testing::Bool()),
                         [](const auto& info) { return settingsCaseName(info.param); });

}  // namespace
}  // namespace kvt::test
