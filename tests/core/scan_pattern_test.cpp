// Scan patterns as program steps: each shape's exact steps for a small case,
// the dwell at every point, the way to the first point, passes, the bound.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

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
    // The plan's positions after each step: the points, in order.
    std::map<int, double> pos;
    std::vector<std::pair<double, double>> seen{{0, 0}};
    for (const ProgramStep& s : p.steps) {
        pos[s.address] += s.signedTravel;
        seen.emplace_back(pos[1], pos[2]);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<double, double>>{{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}}));

    p = buildPattern(twoAxes(PatternShape::Raster), origin);
    // Back to the row's start without a dwell, then the next row.
    EXPECT_EQ(movesOf(p), (std::vector<Move>{{1, 0.5, 200}, {1, 0.5, 200}, {1, -1, 0}, {2, 1, 200},
                                             {1, 0.5, 200}, {1, 0.5, 200}}));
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
    EXPECT_EQ(p.error, "a pattern of 1001000 points is over 1000000");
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
    const Case cases[] = {
        {"no resolution", line, [](int) { return PatternStage{0, 0, false}; }, "@1: 请输入电动台的分辨率。例如0.001。"},
        {"one address twice", same, origin, "the two axes need two addresses"},
        {"a raster of one axis", noSlow, origin, "a raster or serpentine needs two addresses"},
        {"no points", zeroCount, origin, "an axis needs an address 1..15, a count of 1 or more and finite numbers"},
    };
    for (const Case& c : cases) {
        const PatternSteps r = buildPattern(c.spec, c.stage);
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_TRUE(r.steps.empty()) << c.what;
    }
}

}  // namespace
}  // namespace kvt
