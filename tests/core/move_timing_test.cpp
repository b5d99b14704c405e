// The time factor rule: which moves are measured, when an address's factor is
// corrected and to what, and the time left of a move under way.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "stage/move_timing.h"

namespace kvt::test {
namespace {

// One move at @1 as the engine reports it: the model's time, how long it
// really took (times the model), and how it ended.
enum class End { Whole, Stopped, TimedOut };
struct Move {
    double takes;  // measured / model
    End end = End::Whole;
    std::int64_t modelMs = 4000;
};

struct RuleCase {
    const char* name;
    double factorBefore;
    std::vector<Move> moves;
    double factorAfter;
    bool corrected;  // the last move's end reported a correction
};

std::ostream& operator<<(std::ostream& o, const RuleCase& c)
{
    return o << c.name;
}

class FactorRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(FactorRule, CorrectsOnlyAfterThreeDeviatingMovesInARow)
{
    const RuleCase& c = GetParam();
    AddressRecords records;
    records.ofAddress(1).timeFactor = c.factorBefore;
    MoveTiming timing(records);
    std::uint32_t now = 1000;
    bool corrected = false;
    for (const Move& m : c.moves) {
        // Timed from the acknowledged start, so no line time is in the span.
        timing.started(1, now, m.modelMs * 1000, 0, 2.0, 10);
        const auto took = static_cast<std::uint32_t>(m.modelMs * m.takes + 0.5);
        now += took;
        if (m.end == End::Whole) corrected = timing.ended(1, now);
        if (m.end == End::Stopped) timing.dropped(1);
        // A timed-out move gets no end: the next start replaces it.
        now += 50;
    }
    EXPECT_NEAR(records.ofAddress(1).timeFactor, c.factorAfter, 1e-3);
    EXPECT_EQ(corrected, c.corrected);
    EXPECT_EQ(records.ofAddress(1).timeFactorKnown, c.corrected);
    EXPECT_EQ(records.ofAddress(2).timeFactor, 1.0);  // each address its own
}

INSTANTIATE_TEST_SUITE_P(
    MoveTiming, FactorRule,
    ::testing::Values(
        RuleCase{"WithinTwentyPercentUnchanged", 1.0, {{1.19}, {0.81}, {1.19}, {1.1}}, 1.0, false},
        RuleCase{"TwoDeviatingUnchanged", 1.0, {{0.5}, {0.5}}, 1.0, false},
        RuleCase{"ThreeFasterCorrected", 1.0, {{0.5}, {0.5}, {0.5}}, 0.5, true},
        RuleCase{"ThreeSlowerCorrectedToTheirSum", 1.0, {{2.0}, {3.0, End::Whole, 2000}, {2.0}},
                 2.2, true},
        RuleCase{"AMoveWithinBreaksTheRun", 1.0, {{0.5}, {0.5}, {1.0}, {0.5}, {0.5}}, 1.0, false},
        RuleCase{"OppositeWaysBreakTheRun", 1.0, {{0.5}, {2.0}, {0.5}}, 1.0, false},
        RuleCase{"AStoppedMoveIsNotMeasured", 1.0, {{0.5}, {0.5}, {0.5, End::Stopped}}, 1.0, false},
        RuleCase{"ATimedOutMoveIsNotMeasured", 1.0, {{0.5}, {9.0, End::TimedOut}, {0.5}}, 1.0,
                 false},
        RuleCase{"NotMeasuredMovesDoNotBreakTheRun", 1.0,
                 {{0.5}, {3.0, End::Stopped}, {0.5}, {0.5}}, 0.5, true},
        RuleCase{"AShortMoveIsNotMeasured", 1.0, {{0.5}, {0.5}, {0.5, End::Whole, 200}}, 1.0,
                 false},
        RuleCase{"MovesAsTheFactorSaysUnchanged", 0.5, {{0.5}, {0.55}, {0.45}}, 0.5, false},
        RuleCase{"AFactorThatWasOffComesBack", 0.5, {{1.0}, {1.0}, {1.0}}, 1.0, true},
        RuleCase{"FarBeyondAnyReadingIsNotBelieved", 1.0, {{40.0}, {40.0}, {40.0}}, 1.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MoveTiming, TimeLeftFollowsTheFactorFromTheAcknowledgedStart)
{
    AddressRecords records;
    MoveTiming timing(records);
    EXPECT_EQ(timing.remainingMs(1, 0), -1);  // nothing under way
    // From its start frame the span holds that frame and the end's reply too.
    timing.started(1, 1000, 10000000, 21000, 5.0, 10);
    EXPECT_EQ(timing.remainingMs(1, 4000), 7021);
    timing.acknowledged(1, 1021);
    EXPECT_EQ(timing.remainingMs(1, 4000), 7021);
    records.ofAddress(1).timeFactor = 0.5;
    EXPECT_EQ(timing.remainingMs(1, 4000), 2021);
    EXPECT_EQ(timing.remainingMs(1, 9000), 0);  // overdue
    EXPECT_EQ(timing.remainingMs(2, 4000), -1);
    timing.dropped(1);
    EXPECT_EQ(timing.remainingMs(1, 4000), -1);
}

TEST(MoveTiming, TheLastTimedMoveGivesItsSpeed)
{
    AddressRecords records;
    MoveTiming timing(records);
    EXPECT_EQ(timing.lastMeasured(1), nullptr);
    timing.started(1, 0, 2000000, 21000, -3.0, 7);
    timing.ended(1, 1521);  // 1.5 s of move, whatever the model said
    const MoveTiming::Measured* m = timing.lastMeasured(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->speedIndex, 7);
    EXPECT_DOUBLE_EQ(m->unitsPerSecond, 2.0);
}

}  // namespace
}  // namespace kvt::test
