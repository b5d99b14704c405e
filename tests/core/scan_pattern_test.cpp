// Scan patterns as program steps: each shape's exact steps for a small case,
// the dwell at every point, the way to the first point, passes, the bound,
// the synchronized groups and the positions the plot draws.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "base/pattern_texts.h"
#include "program/program_path.h"
#include "program/scan_pattern.h"
#include "program/step_checks.h"

namespace kvt {
namespace {

struct Move {
    int address;
    double travel;
    int delayMs;
    bool operator==(const Move&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Move& m)
{
    return o << "@" << m.address << " " << m.travel << " dwell " << m.delayMs;
}

std::vector<Move> movesOf(const PatternSteps& p)
{
    std::vector<Move> m;
    for (const ProgramStep& s : p.steps) m.push_back({s.address, s.signedTravel, s.delayMs});
    return m;
}

constexpr float kRes = 0.00125f;

PatternStage at(double position)
{
    return {position, kRes, false};
}

PatternSpec twoAxes(PatternShape shape)
{
    PatternSpec s;
    s.shape = shape;
    s.fast = {1, 0, 0.5, 3};
    s.slow = PatternAxis{2, 0, 1, 2};
    s.dwellMs = 200;
    s.speedIndex = 7;
    return s;
}

struct Point {
    double x, y;
    bool operator==(const Point&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Point& p)
{
    return o << "(" << p.x << ", " << p.y << ")";
}

// Where the plot has @1 and @2 as each step (or synchronized group) ends.
std::vector<Point> plotted(const std::vector<ProgramStep>& steps, RunMode mode)
{
    const RunEstimate e = estimateRun(steps, mode, 1);
    AxisScales scales{};
    for (AxisScale& s : scales) s = {kRes, kRes, false, "mm", true};
    const ProgramPath path = programPath(steps, e, scales);
    const auto at = [&](int address, double seconds) {
        for (const AxisPath& a : path.axes)
            if (a.address == address) return positionAt(a, seconds);
        return 0.0;
    };
    std::vector<Point> seen{{at(1, 0), at(2, 0)}};
    const std::size_t n = static_cast<std::size_t>(groupSize(mode));
    for (std::size_t i = n - 1; i < steps.size(); i += n) {
        const double t = static_cast<double>(e.stepEndUs(i)) / 1e6;
        seen.push_back({at(1, t), at(2, t)});
    }
    return seen;
}

TEST(ScanPattern, SerpentineAndRasterStepsWithADwellAtEveryPoint)
{
    const auto origin = [](int) { return at(0); };
    PatternSteps p = buildPattern(twoAxes(PatternShape::Serpentine), origin);
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.points, 6);
    // Six points, the first where the stages stand: five moves, each arriving at a point.
    EXPECT_EQ(movesOf(p), (std::vector<Move>{{1, 0.5, 200}, {1, 0.5, 200}, {2, 1, 200}, {1, -0.5, 200},
                                             {1, -0.5, 200}}));
    for (const ProgramStep& s : p.steps) {
        EXPECT_EQ(s.direction, s.signedTravel < 0 ? 1 : 0);
        EXPECT_EQ(s.speedIndex, 7);
        EXPECT_EQ(s.pulseValue(), pulseCountFor(std::fabs(s.signedTravel), kRes, false).value);
    }
    EXPECT_EQ(plotted(p.steps, RunMode::Sequential),
              (std::vector<Point>{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}}));

    p = buildPattern(twoAxes(PatternShape::Raster), origin);
    // Back to the row's start without a dwell, then the next row.
    EXPECT_EQ(movesOf(p), (std::vector<Move>{{1, 0.5, 200}, {1, 0.5, 200}, {1, -1, 0}, {2, 1, 200},
                                             {1, 0.5, 200}, {1, 0.5, 200}}));
}

TEST(ScanPattern, Sync2WritesOneGroupPerPointWithAStandingStepForTheAddressThatStays)
{
    struct SyncMove {
        int address;
        double travel;
        int direction;
        std::uint32_t pulses;
        bool operator==(const SyncMove&) const = default;
    };
    const auto movesWithCounts = [](const PatternSteps& p) {
        std::vector<SyncMove> m;
        for (const ProgramStep& s : p.steps)
            m.push_back({s.address, s.signedTravel, s.direction, s.pulseValue()});
        return m;
    };
    PatternSpec spec = twoAxes(PatternShape::Serpentine);
    spec.mode = RunMode::Sync2;
    spec.dwellMs = 0;
    spec.fast.address = 2;  // the fast axis on @2: groups still list @1 first
    spec.slow->address = 1;
    spec.fast.start = 1;
    // The plan has @2 at 0: the first group brings it to the start.
    PatternSteps p = buildPattern(spec, [](int) { return at(0); });
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.points, 6);
    const std::uint32_t half = pulseCountFor(0.5, kRes, false).value;
    const std::uint32_t one = pulseCountFor(1, kRes, false).value;
    // @1 stays while @2 moves along a row, and the other way round: an
    // address's standing counts go forward and back in turn, so it is never
    // more than one count from where the plan has it.
    EXPECT_EQ(movesWithCounts(p), (std::vector<SyncMove>{
                                      {1, 0, 0, 1}, {2, 1, 0, one},        // to the start
                                      {1, 0, 1, 1}, {2, 0.5, 0, half},     // row 1
                                      {1, 0, 0, 1}, {2, 0.5, 0, half},
                                      {1, 1, 0, one}, {2, 0, 0, 1},        // next row
                                      {1, 0, 1, 1}, {2, -0.5, 1, half},    // row 2, back
                                      {1, 0, 0, 1}, {2, -0.5, 1, half}}));
    for (const ProgramStep& s : p.steps) EXPECT_EQ(s.delayMs, 0);
    // Both move together in the groups that bring them to the start.
    EXPECT_EQ(plotted(p.steps, RunMode::Sync2),
              (std::vector<Point>{{0, 0}, {0, 1}, {0, 1.5}, {0, 2}, {1, 2}, {1, 1.5}, {1, 1}}));
}

TEST(ScanPattern, EachPassStartsFromWhereThePlanHasTheStages)
{
    PatternSpec s;
    s.fast = {3, 1, 0.25, 3};
    s.dwellMs = 50;
    s.passes = 2;
    const PatternSteps p = buildPattern(s, [](int) { return at(4); });
    ASSERT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.points, 6);
    EXPECT_EQ(movesOf(p), (std::vector<Move>{{3, -3, 50}, {3, 0.25, 50}, {3, 0.25, 50},  // pass 1
                                             {3, -0.5, 50}, {3, 0.25, 50}, {3, 0.25, 50}}));
}

TEST(ScanPattern, RefusedWithWhy)
{
    const auto origin = [](int) { return at(0); };
    PatternSpec big = twoAxes(PatternShape::Serpentine);
    big.fast.count = 1001;
    big.slow->count = 1000;
    PatternSteps p = buildPattern(big, origin);
    EXPECT_EQ(p.error, "图案共1001000个点，超过上限1000000个点。");
    EXPECT_TRUE(p.steps.empty());
    big.fast.count = 1000;
    p = buildPattern(big, origin);
    EXPECT_TRUE(p.error.empty()) << p.error;
    EXPECT_EQ(p.points, 1000000);

    struct Case {
        const char* what;
        PatternSpec spec;
        std::function<PatternStage(int)> stage;
        std::string error;
    };
    PatternSpec line;
    line.fast = {1, 0, 1, 3};
    PatternSpec same = twoAxes(PatternShape::Raster);
    same.slow->address = 1;
    PatternSpec noSlow = twoAxes(PatternShape::Raster);
    noSlow.slow.reset();
    PatternSpec zeroCount = line;
    zeroCount.fast.count = 0;
    PatternSpec zeroStep = line;
    zeroStep.fast.step = 0;
    PatternSpec longDwell = line;
    longDwell.dwellMs = 16777216;
    PatternSpec syncLine = line;
    syncLine.mode = RunMode::Sync2;
    PatternSpec syncDwell = twoAxes(PatternShape::Serpentine);
    syncDwell.mode = RunMode::Sync2;
    PatternSpec syncFar = syncDwell;
    syncFar.dwellMs = 0;
    syncFar.slow->address = 3;
    PatternSpec sync3 = syncFar;
    sync3.mode = RunMode::Sync3;
    const Case cases[] = {
        {"no resolution", line, [](int) { return PatternStage{0, 0, false}; }, "@1: 请输入电动台的分辨率。例如0.001。"},
        {"one address twice", same, origin, text(TxtPatternTwoAddresses)},
        {"a raster of one axis", noSlow, origin, text(TxtPatternTwoAddresses)},
        {"no points", zeroCount, origin, text(TxtPatternBadAxis)},
        {"points that coincide", zeroStep, origin, text(TxtPatternZeroStep)},
        {"a dwell past the delay's range", longDwell, origin, text(TxtPatternBadDwell)},
        {"a line in Sync2", syncLine, origin, text(TxtPatternSyncLine)},
        {"Sync2 beyond @1 and @2", syncFar, origin, text(TxtSync2Addresses)},
        {"a dwell the synchronized run would not wait", syncDwell, origin, text(TxtPatternSyncDwell)},
        {"Sync3", sync3, origin, text(TxtPatternMode)},
    };
    for (const Case& c : cases) {
        const PatternSteps r = buildPattern(c.spec, c.stage);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_TRUE(r.steps.empty()) << c.what;
    }
}

}  // namespace
}  // namespace kvt
