// The run estimate against the simulated bus on a paced line: the model of
// time (frames, replies, moves, delays, the synchronized watch) is the run's.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "program/run_estimate.h"
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

struct EstimateCase {
    const char* name;
    RunMode mode;
    std::size_t cycles;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const EstimateCase& c, std::ostream* os)
{
    *os << c.name;
}

class Estimate : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(Estimate, MatchesTheSimulatedRunWithinTwoPercent)
{
    const EstimateCase& c = GetParam();
    SimRig rig;
    rig.bus.setPacing(true);
    rig.connect();
    std::vector<ProgramStep> steps;
    const int n = groupSize(c.mode);
    for (int i = 0; i < 12; ++i) {
        const int address = n == 1 ? 1 + i % 3 : 1 + i % n;
        steps.push_back(makeStep(address, i % 2, 10 + i % 5, 200 + 150 * i,
                                 n == 1 ? 20 * (i % 3) : 0, 0.1 * i));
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
    rig.press(RunButton);
    while (endedAt < 0 && rig.clock.now() - start < 600000) rig.advance(10);
    ASSERT_EQ(rig.view.lastMessage(), "方案执行完毕!");
    const double measured = static_cast<double>(endedAt - start);
    const double estimated = static_cast<double>(e.totalUs) / 1000.0;
    EXPECT_LE(std::fabs(estimated - measured) / measured, 0.02)
        << "estimated " << estimated << " ms, measured " << measured << " ms";
    EXPECT_EQ(e.stepEndUs.size(), steps.size() * c.cycles);
}

INSTANTIATE_TEST_SUITE_P(Modes, Estimate,
                         ::testing::Values(EstimateCase{"Sequential", RunMode::Sequential, 1},
                                           EstimateCase{"SequentialTwoCycles",
                                                        RunMode::Sequential, 2},
                                           EstimateCase{"Sync2", RunMode::Sync2, 1},
                                           EstimateCase{"Sync3", RunMode::Sync3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Estimate, NetTravelPerAddressOverTheCycles)
{
    const std::vector<ProgramStep> steps = {makeStep(1, 0, 19, 21, 0, 10),
                                            makeStep(2, 1, 19, 21, 0, -2.5),
                                            makeStep(1, 1, 19, 11, 0, -4)};
    const RunEstimate e = estimateRun(steps, RunMode::Sequential, 3);
    EXPECT_DOUBLE_EQ(e.netTravel.at(1), 18.0);
    EXPECT_DOUBLE_EQ(e.netTravel.at(2), -7.5);
    EXPECT_TRUE(estimateRun({}, RunMode::Sequential, 1).stepEndUs.empty());
}

}  // namespace
}  // namespace kvt::test
