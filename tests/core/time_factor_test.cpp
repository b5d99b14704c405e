// The time model checks itself on the line: on a bus whose controllers take
// one count per pulse period (the model's reading) or two, each address's
// moves are timed, its factor corrected after three moves, and the estimate,
// the time left, the positions table, the deadlines and the profile follow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

#include "link/frame.h"
#include "panel/panel_status.h"
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

void setMode(SimRig& rig, RunMode m)
{
    rig.ctrl.progState.runMode = m;
    rig.ctrl.progState.autoSequence = m == RunMode::Sequential ? 0 : 1;
}

// Connected to a paced bus whose controllers take `counts` counts per pulse
// period; @1 and @2 carry stage A at 0.001 mm.
void prepare(SimRig& rig, int counts, RunMode mode)
{
    rig.bus.setPacing(true);  // bytes take their line time, as the estimate counts them
    rig.bus.setCountsPerPulse(counts);
    rig.connect();
    for (int a = 1; a <= 2; ++a) rig.ctrl.records.ofAddress(a).stageType = StageKvtA;
    setMode(rig, mode);
}

// Three moves for each address the mode uses, of different lengths and
// speeds; @1's last one is 2 mm at speed 10 (4001 counts, listed 2.13 mm/s).
std::vector<ProgramStep> threeMoves(RunMode mode)
{
    if (mode == RunMode::Sequential)
        return {makeStep(1, 0, 12, 6001, 0, 3), makeStep(1, 1, 8, 3001, 200, -1.5),
                makeStep(1, 0, 10, 4001, 0, 2)};
    return {makeStep(1, 0, 12, 6001, 0, 3), makeStep(2, 0, 8, 3001, 0, 1.5),
            makeStep(1, 1, 8, 3001, 0, -1.5), makeStep(2, 1, 12, 6001, 0, -3),
            makeStep(1, 0, 10, 4001, 0, 2), makeStep(2, 0, 10, 2001, 0, 1)};
}

void load(SimRig& rig, const std::vector<ProgramStep>& steps)
{
    rig.ctrl.program.replace(steps);
    rig.ctrl.panel.totalCount = static_cast<std::int32_t>(steps.size());
}

// Presses Run and returns how long the run took on the simulated clock.
std::int64_t runToEnd(SimRig& rig)
{
    rig.press(RunButton);
    const std::int64_t start = rig.clock.now();
    EXPECT_TRUE(rig.ctrl.engine.running()) << rig.view.lastMessage();
    while (rig.ctrl.engine.running() && rig.clock.now() - start < 120000) rig.advance(1);
    EXPECT_FALSE(rig.ctrl.engine.running());
    return rig.clock.now() - start;
}

void expectWithinTwoPercent(std::int64_t estimateMs, std::int64_t realMs)
{
    EXPECT_LE(std::abs(estimateMs - realMs) * 50, realMs)
        << "estimate " << estimateMs << " ms against " << realMs << " ms on the line";
}

struct Reading {
    const char* name;
    int counts;  // per pulse period
    RunMode mode;
};

std::ostream& operator<<(std::ostream& o, const Reading& r)
{
    return o << r.name;
}

class BothReadings : public ::testing::TestWithParam<Reading> {};

TEST_P(BothReadings, ThreeMovesBringTheEstimateWithinTwoPercentOfTheRun)
{
    const Reading& r = GetParam();
    SimRig rig;
    prepare(rig, r.counts, r.mode);
    const auto steps = threeMoves(r.mode);
    load(rig, steps);
    const std::int64_t firstPlanned = panelStatus(rig.ctrl).plannedMs;
    const std::int64_t first = runToEnd(rig);
    const int addresses = r.mode == RunMode::Sequential ? 1 : 2;
    for (int a = 1; a <= addresses; ++a) {
        const AddressRecord& rec = rig.ctrl.records.ofAddress(a);
        EXPECT_NEAR(rec.timeFactor, 1.0 / r.counts, 0.005) << "@" << a;
        // The model's reading needs no correction, and none is stored.
        EXPECT_EQ(rec.timeFactorKnown, r.counts != 1) << "@" << a;
    }
    if (r.counts == 1)
        expectWithinTwoPercent(firstPlanned, first);
    else
        EXPECT_GT(firstPlanned * 10, first * 15) << "the model alone is far off this reading";

    // Beside the speed list's figure, what the last move really went at.
    const PanelStatus idle = panelStatus(rig.ctrl);
    ASSERT_FALSE(idle.axes.empty());
    EXPECT_EQ(idle.axes[0].address, 1);
    EXPECT_EQ(idle.axes[0].speed, "2.13 mm/s");
    EXPECT_EQ(idle.axes[0].measuredSpeed, r.counts == 1 ? "1.07 mm/s" : "2.13 mm/s");

    load(rig, steps);
    const std::int64_t planned = panelStatus(rig.ctrl).plannedMs;
    rig.press(RunButton);
    const std::int64_t left = panelStatus(rig.ctrl).progress.leftMs;
    const std::int64_t start = rig.clock.now();
    while (rig.ctrl.engine.running() && rig.clock.now() - start < 120000) rig.advance(1);
    const std::int64_t second = rig.clock.now() - start;
    expectWithinTwoPercent(planned, second);
    expectWithinTwoPercent(left, second);
}

INSTANTIATE_TEST_SUITE_P(
    TimeFactor, BothReadings,
    ::testing::Values(Reading{"SequentialOneCountAPulse", 1, RunMode::Sequential},
                      Reading{"SequentialTwoCountsAPulse", 2, RunMode::Sequential},
                      Reading{"Sync2OneCountAPulse", 1, RunMode::Sync2},
                      Reading{"Sync2TwoCountsAPulse", 2, RunMode::Sync2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeFactor, IsKeptInTheProfileAndReadByTheNextStart)
{
    std::map<std::string, std::map<std::string, std::string>> stored;
    {
        SimRig rig;
        prepare(rig, 2, RunMode::Sequential);
        load(rig, threeMoves(RunMode::Sequential));
        runToEnd(rig);
        rig.ctrl.onDestroy();
        stored = rig.profile.values;
    }
    ASSERT_EQ(stored["MoveTime"].count("MoveTime0"), 1u);
    EXPECT_NEAR(std::stod(stored["MoveTime"]["MoveTime0"]), 0.5, 0.005);
    EXPECT_EQ(stored["MoveTime"].count("MoveTime1"), 0u);  // never measured: nothing written

    SimRig rig;
    rig.profile.values = stored;
    prepare(rig, 2, RunMode::Sequential);
    EXPECT_NEAR(rig.ctrl.records.ofAddress(1).timeFactor, 0.5, 0.005);
    load(rig, threeMoves(RunMode::Sequential));
    const std::int64_t planned = panelStatus(rig.ctrl).plannedMs;
    expectWithinTwoPercent(planned, runToEnd(rig));
}

TEST(TimeFactor, AStoppedRunsLastMoveIsNotMeasured)
{
    SimRig rig;
    prepare(rig, 2, RunMode::Sequential);
    load(rig, threeMoves(RunMode::Sequential));
    rig.press(RunButton);
    while ((rig.ctrl.panel.doneCount < 2 || !rig.ctrl.engine.moving(1)) && rig.clock.now() < 60000)
        rig.advance(1);
    ASSERT_TRUE(rig.ctrl.engine.moving(1));
    rig.press(StopButton);
    while (rig.ctrl.engine.running() && rig.clock.now() < 60000) rig.advance(1);
    ASSERT_EQ(rig.view.lastMessage(), fill(kRunStopped, "3", "3"));
    // Two deviating moves measured, the third stopped: no correction.
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).timeFactor, 1.0);
    EXPECT_FALSE(rig.ctrl.records.ofAddress(1).timeFactorKnown);
}

// A move of 10 s in the model (11740 counts at speed 1), its end never comes.
struct DeadlineCase {
    const char* name;
    RunMode mode;
    double factor;
    std::int64_t timeoutMs;  // from the start going out
};

std::ostream& operator<<(std::ostream& o, const DeadlineCase& c)
{
    return o << c.name;
}

class Deadline : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(Deadline, IsLengthenedBySlowerMovesButNeverShortened)
{
    const DeadlineCase& c = GetParam();
    SimRig rig;
    prepare(rig, 1, c.mode);
    rig.ctrl.records.ofAddress(1).timeFactor = c.factor;
    rig.bus.silence(1, "k");
    if (c.mode == RunMode::Sequential)
        load(rig, {makeStep(1, 0, 1, 11740)});
    else
        load(rig, {makeStep(1, 0, 1, 11740), makeStep(2, 0, 1, 1)});
    std::int64_t started = -1;
    rig.ctrl.frameObserver = [&](const Frame& f) {
        if (f[4] == LetterGo && f[5] == 0 && f[6] == 0) started = rig.clock.now();
    };
    rig.press(RunButton);
    while (rig.ctrl.engine.running() && rig.clock.now() < 200000) rig.advance(1);
    ASSERT_GE(started, 0);
    // A group's watch looks every 100 ms.
    const double slack = c.mode == RunMode::Sequential ? 2 : 100;
    EXPECT_NEAR(static_cast<double>(rig.clock.now() - started), static_cast<double>(c.timeoutMs),
                slack);
    EXPECT_NE(rig.view.lastMessage().find("@1"), std::string::npos) << rig.view.lastMessage();
}

INSTANTIATE_TEST_SUITE_P(
    TimeFactor, Deadline,
    ::testing::Values(
        // Twice the move, the exchange's line time and two seconds.
        DeadlineCase{"SequentialAsTheModel", RunMode::Sequential, 1.0, 22021},
        DeadlineCase{"SequentialFasterKeepsTheMargin", RunMode::Sequential, 0.5, 22021},
        DeadlineCase{"SequentialSlowerWaitsLonger", RunMode::Sequential, 3.0, 62021},
        // Three times the longest move in whole seconds.
        DeadlineCase{"Sync2AsTheModel", RunMode::Sync2, 1.0, 30000},
        DeadlineCase{"Sync2FasterKeepsTheMargin", RunMode::Sync2, 0.5, 30000},
        DeadlineCase{"Sync2SlowerWaitsLonger", RunMode::Sync2, 3.0, 90000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt::test
