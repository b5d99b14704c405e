// The run estimate against the simulated bus on a paced line: the model of
// time (frames, replies, moves, delays, the synchronized watch) is the run's.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "program/program_path.h"
#include "program/run_estimate.h"
#include "base/timing.h"
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

struct EstimateCase {
    const char* name;
    RunMode mode;
    std::size_t cycles;
    // 1: every move one pulse, so the exchanges, the pauses and the members'
    // ends queueing on the line are nearly all the run's time.
    std::uint32_t pulsesOverride = 0;
    // Not 0: every step at this speed, so only the pulse counts change.
    int speedOverride = 0;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EstimateCase& c, std::ostream* os)
{
    *os << c.name;
}

class Estimate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(Estimate, MatchesTheSimulatedRunWithinHalfAPercent)
{
    const EstimateCase& c = GetParam();
    SimRig rig;
    rig.bus.setPacing(true);
    rig.connect();
    std::vector<ProgramStep> steps;
    const int n = groupSize(c.mode);
    for (int i = 0; i < 12; ++i) {
        const int address = n == 1 ? 1 + i % 3 : 1 + i % n;
        const std::uint32_t pulses = c.pulsesOverride ? c.pulsesOverride : 200 + 150 * i;
        const int speed = c.speedOverride ? c.speedOverride : 10 + i % 5;
        steps.push_back(
            makeStep(address, i % 2, speed, pulses, n == 1 ? 20 * (i % 3) : 0, 0.1 * i));
    }
    rig.ctrl.program.replace(steps);
    rig.ctrl.progState.runMode = c.mode;
    rig.ctrl.progState.autoSequence = n == 1 ? 0 : 1;
    rig.type(CyclesEdit, std::to_string(c.cycles));
    rig.type(ResolutionEdit, "1");
    const RunEstimate e = estimateRun(steps, c.mode, c.cycles);

    std::int64_t endedAt = -1;
    rig.view.onMessage = [&](const std::string&) { endedAt = rig.clock.now(); };
    const std::int64_t start = rig.clock.now();
    // When moves began: a start frame (not an arming) reached the controllers.
    std::vector<std::int64_t> startsUs;
    rig.bus.onFrame = [&](const sim::Bytes& f) {
        if (f[4] == 'G' && f[6] == 0)
            startsUs.insert(startsUs.end(), f[3] == 0 ? static_cast<std::size_t>(n) : 1,
                            rig.clock.nowUs() - start * 1000);
    };
    rig.press(RunButton);
    // When each run step was counted done, as the progress display sees it.
    std::vector<std::int64_t> doneAt;
    while (endedAt < 0 && rig.clock.now() - start < 600000) {
        rig.advance(1);
        while (doneAt.size() < static_cast<std::size_t>(rig.ctrl.panel.doneCount))
            doneAt.push_back(rig.clock.now() - start);
    }
    ASSERT_EQ(rig.view.lastMessage(), "方案执行完毕!");
    const double measured = static_cast<double>(endedAt - start);
    const double estimated = static_cast<double>(e.totalUs) / 1000.0;
    EXPECT_LE(std::fabs(estimated - measured) / measured, 0.005)
        << "estimated " << estimated << " ms, measured " << measured << " ms";
    ASSERT_EQ(e.steps(), steps.size() * c.cycles);
    // The run's last step ends the run; its counter is cleared at once.
    doneAt.resize(e.steps(), endedAt - start);
    ASSERT_EQ(startsUs.size(), e.steps());
    for (std::size_t i = 0; i < e.steps(); ++i) {
        const double started = static_cast<double>(startsUs[i]) / 1000.0;
        const double estStart = static_cast<double>(e.moveStartUs(i)) / 1000.0;
        EXPECT_LE(std::fabs(estStart - started), 0.005 * started + 1.0)
            << "step " << i + 1 << ": estimated to start at " << estStart << " ms, started at "
            << started << " ms";
        const double est = static_cast<double>(e.stepEndUs(i)) / 1000.0;
        // The rig's clock moves in whole milliseconds.
        EXPECT_LE(std::fabs(est - doneAt[i]), 0.005 * doneAt[i] + 1.0)
            << "step " << i + 1 << ": estimated " << est << " ms, done at " << doneAt[i] << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Estimate,
                         ::testing::Values(EstimateCase{"Sequential", RunMode::Sequential, 1},
                                           EstimateCase{"SequentialTwoCycles",
                                                        RunMode::Sequential, 2},
                                           EstimateCase{"SequentialThreeCycles",
                                                        RunMode::Sequential, 3},
                                           EstimateCase{"Sync2ThreeCycles", RunMode::Sync2, 3},
                                           EstimateCase{"Sync2", RunMode::Sync2, 1},
                                           EstimateCase{"Sync3", RunMode::Sync3, 1},
                                           EstimateCase{"Sync4", RunMode::Sync4, 1},
                                           EstimateCase{"Sync4TwoCycles", RunMode::Sync4, 2},
                                           EstimateCase{"SequentialOnePulse",
                                                        RunMode::Sequential, 2, 1},
                                           EstimateCase{"Sync2OnePulse", RunMode::Sync2, 2, 1},
                                           EstimateCase{"Sync3OnePulse", RunMode::Sync3, 1, 1},
                                           EstimateCase{"Sync4OnePulse", RunMode::Sync4, 1, 1},
                                           EstimateCase{"SequentialOneSpeed",
                                                        RunMode::Sequential, 1, 0, 19},
                                           EstimateCase{"Sync2OneSpeed", RunMode::Sync2, 2, 0, 19}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Estimate, NetTravelPerAddressOverTheCycles)
{
    const std::vector<ProgramStep> steps = {makeStep(1, 0, 19, 21, 0, 10),
                                            makeStep(2, 1, 19, 21, 0, -2.5),
                                            makeStep(1, 1, 19, 11, 0, -4)};
    const RunEstimate e = estimateRun(steps, RunMode::Sequential, 3);
    EXPECT_DOUBLE_EQ(e.netTravel.at(1), 18.0);
    EXPECT_DOUBLE_EQ(e.netTravel.at(2), -7.5);
    EXPECT_EQ(estimateRun({}, RunMode::Sequential, 1).steps(), 0u);
}

// What a hand-edited file may hold: a negative delay waits nothing, a speed
// index outside the table moves in no time (the run refuses such a step).
TEST(Estimate, ValuesOutsideTheirRangeCountAsNothing)
{
    const auto total = [](int speed, int delay) {
        return estimateRun({makeStep(1, 0, speed, 1000, delay, 1)}, RunMode::Sequential, 1).totalUs;
    };
    EXPECT_EQ(total(19, -100), total(19, 0));
    EXPECT_EQ(moveTimeUs(1000, 0), 0);
    EXPECT_EQ(moveTimeUs(1000, 20), 0);
    EXPECT_EQ(total(0, 0), total(20, 0));
    EXPECT_LT(total(0, 0), total(19, 0));
}

}  // namespace
}  // namespace kvt::test

namespace kvt::test {
namespace {

TEST(Estimate, TenThousandCyclesCostTwoCyclesOfMemory)
{
    std::vector<ProgramStep> steps;
    for (int i = 0; i < 20; ++i) steps.push_back(makeStep(1 + i % 2, i % 2, 19, 100 + i, 5, 1));
    const RunEstimate two = estimateRun(steps, RunMode::Sync2, 2);
    const RunEstimate many = estimateRun(steps, RunMode::Sync2, 10000);
    EXPECT_EQ(many.firstTwo.size(), 40u);
    EXPECT_EQ(many.steps(), 200000u);
    const std::int64_t cycle = two.totalUs - two.stepEndUs(19);
    EXPECT_EQ(many.totalUs, two.totalUs + 9998 * cycle);
    EXPECT_EQ(many.stepEndUs(20 * 9999 + 5), two.stepEndUs(25) + 9998 * cycle);
}

// The longest moves a file can hold, with the longest delay: times past the
// 64-bit range are held at the longest time instead of wrapping below zero,
// over many cycles and within the first two alike.
TEST(Estimate, ARunTooLongToHoldIsHeldAtTheLongestTime)
{
    struct Case {
        const char* name;
        std::size_t steps;
        std::size_t cycles;
    };
    const Case cases[] = {{"many cycles", 3000, 10000}, {"many steps", 1300000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ProgramStep> steps(c.steps,
                                             makeStep(1, 0, 1, 0xFFFFFFFFu, kMaxDelayMs, 1));
        const RunEstimate e = estimateRun(steps, RunMode::Sequential, c.cycles);
        EXPECT_TRUE(e.beyondRange());
        EXPECT_EQ(e.totalUs, RunEstimate::kLongestUs);
        std::int64_t before = 0;
        for (std::size_t i = 0; i < e.steps(); i += e.steps() / 97 + 1) {
            EXPECT_GE(e.moveStartUs(i), before) << "step " << i;
            EXPECT_GE(e.stepEndUs(i), e.moveStartUs(i)) << "step " << i;
            before = e.stepEndUs(i);
        }
    }
    const std::vector<ProgramStep> fits(3000, makeStep(1, 0, 1, 0xFFFFFFFFu, kMaxDelayMs, 1));
    EXPECT_FALSE(estimateRun(fits, RunMode::Sequential, 100).beyondRange());
}

// An address's time factor scales its moves only: the line's bytes and the
// other addresses' moves keep their time, a group waits for its slowest
// member, and the path drawn from the estimate agrees with it.
TEST(Estimate, AnAddresssFactorScalesItsMovesOnly)
{
    const std::vector<ProgramStep> steps = {makeStep(1, 0, 10, 21330, 0, 10),
                                            makeStep(2, 0, 10, 21330, 0, 5)};  // 10 s each
    TimeFactors half, twice;
    half.byAddress[1] = 0.5;
    twice.byAddress[1] = 2;
    const RunEstimate plain = estimateRun(steps, RunMode::Sequential, 1);
    const RunEstimate faster = estimateRun(steps, RunMode::Sequential, 1, half);
    EXPECT_EQ(plain.totalUs - faster.totalUs, 5000000);
    EXPECT_EQ(plain.moveStartUs(1) - faster.moveStartUs(1), 5000000);
    const ProgramPath path = programPath(steps, faster, AxisScales{});
    ASSERT_EQ(path.axes.size(), 2u);
    const auto& at1 = path.axes[0].points;
    ASSERT_GE(at1.size(), 3u);
    EXPECT_DOUBLE_EQ(at1[2].seconds - at1[1].seconds, 5.0);
    const auto& at2 = path.axes[1].points;
    ASSERT_GE(at2.size(), 3u);
    EXPECT_DOUBLE_EQ(at2[1].seconds, static_cast<double>(faster.moveStartUs(1)) / 1e6);
    EXPECT_NEAR(at2[2].seconds - at2[1].seconds, 10.0, 1e-6);

    // Together, the second end waits for the first on the line; apart, it does not.
    const std::int64_t group = estimateRun(steps, RunMode::Sync2, 1).totalUs;
    const std::int64_t reply = lineTimeUs(kReplyBytes);
    EXPECT_EQ(estimateRun(steps, RunMode::Sync2, 1, half).totalUs, group - reply);
    EXPECT_EQ(estimateRun(steps, RunMode::Sync2, 1, twice).totalUs, group + 10000000 - reply);
}

TEST(Estimate, DurationsShowWholeSecondsRoundedUp)
{
    EXPECT_EQ(formatDuration(0), "0:00:00");
    EXPECT_EQ(formatDuration(1), "0:00:01");
    EXPECT_EQ(formatDuration(61000), "0:01:01");
    EXPECT_EQ(formatDuration(36000000 + 59999), "10:01:00");
    EXPECT_EQ(formatDuration(-5), "0:00:00");
}

}  // namespace
}  // namespace kvt::test
