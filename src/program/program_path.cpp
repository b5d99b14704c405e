/*
 * Builds position over time for each address of a program, for drawing. programPath replays the
 * steps at the times the estimate gives and adds up their travels into one line of points per
 * address. decimated thins such a line to what a number of columns can show, and positionAt reads
 * a position between its points. The last two rely on points in order of time.
 */
#include "program/program_path.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/timing.h"

namespace kvt {

// Cuts off an incomplete last group: 7 steps in groups of 2 give 6.
std::size_t wholeGroupSteps(std::size_t count, RunMode mode)
{
    const std::size_t n = static_cast<std::size_t>(groupSize(mode));
    return count - count % n;
}

ProgramPath programPath(const std::vector<ProgramStep>& steps, const RunEstimate& estimate,
                        const AxisScales& scales)
{
    ProgramPath path;
    const std::size_t count = estimate.count_;
    // An estimate that covers more steps than the list holds does not belong to it and gives an
    // empty path.
    if (count == 0 || count > steps.size()) return path;
    path.stepsDrawn = count;
    // This can exceed count when the program repeats; the loop below then wraps round with i %
    // count.
    const std::size_t runSteps = estimate.steps();
    path.totalSeconds = static_cast<double>(estimate.totalUs) / 1e6;

    // Each address's moves in the program; its axis, ascending, is looked up
    // once per run step.
    std::array<std::size_t, 256> moves{};
    for (std::size_t i = 0; i < count; ++i) ++moves[steps[i].address];
    std::array<std::size_t, 256> index{};
    for (int address = 0; address < 256; ++address) {
        const std::size_t n = moves[static_cast<std::size_t>(address)];
        if (n == 0) continue;
        // Addresses without a move keep index 0, but are never looked up, as the run uses the same
        // steps that were counted.
        index[static_cast<std::size_t>(address)] = path.axes.size();
        AxisPath a;
        a.address = address;
        if (address < static_cast<int>(scales.size()))
            a.unit = scales[static_cast<std::size_t>(address)].unit;
        // At most two points a move, and the first and the last.
        a.points.reserve(2 * n * ((runSteps + count - 1) / count) + 2);
        // Positions are relative to the start of the run. This first point also makes back() valid
        // in the loops below.
        a.points.push_back({0, 0});
        path.axes.push_back(std::move(a));
    }
    std::vector<double> position(path.axes.size(), 0);
    for (std::size_t i = 0; i < runSteps; ++i) {
        const ProgramStep& s = steps[i % count];
        const std::size_t a = index[s.address];
        const std::int64_t startUs = estimate.moveStartUs(i);
        const double start = static_cast<double>(startUs) / 1e6;
        const double end = static_cast<double>(startUs + estimate.moveUs(s)) / 1e6;
        auto& pts = path.axes[a].points;
        // Holds the old position until the move begins. An axis that stopped at 2 s and moves
        // again at 5 s gets a flat piece between them, not a slow slope.
        if (pts.back().seconds < start) pts.push_back({start, position[a]});
        position[a] += s.signedTravel;
        pts.push_back({std::max(end, start), position[a]});
    }
    for (std::size_t a = 0; a < path.axes.size(); ++a) {
        auto& pts = path.axes[a].points;
        // Carries an axis that finishes early on to the end of the run, so the lines reach the
        // same time.
        if (pts.back().seconds < path.totalSeconds) pts.push_back({path.totalSeconds, position[a]});
    }
    return path;
}

std::vector<PathPoint> decimated(const std::vector<PathPoint>& points, double totalSeconds,
                                 std::size_t columns)
{
    // Written as a negation so that a NaN total also returns the points unchanged.
    if (columns == 0 || points.size() <= 2 * columns + 2 || !(totalSeconds > 0)) return points;
    std::vector<PathPoint> out;
    out.reserve(2 * columns + 2);
    out.push_back(points.front());
    const double width = totalSeconds / static_cast<double>(columns);
    std::size_t i = 1;
    const std::size_t last = points.size() - 1;
    while (i < last) {
        // For 10 s over 100 columns, a column is 0.1 s wide. Its lowest and highest points are
        // kept, so a short peak survives the thinning.
        const double column = std::floor(points[i].seconds / width);
        std::size_t lo = i, hi = i;
        for (; i < last && std::floor(points[i].seconds / width) == column; ++i) {
            if (points[i].position < points[lo].position) lo = i;
            if (points[i].position > points[hi].position) hi = i;
        }
        // The earlier of the two goes first, whichever is the lower, so that the line never runs
        // back in time.
        out.push_back(points[std::min(lo, hi)]);
        if (lo != hi) out.push_back(points[std::max(lo, hi)]);
    }
    out.push_back(points.back());
    return out;
}

// Outside the points the nearest end's position holds. Between (2 s, 10) and (4 s, 20), 3 s gives
// 10 + 10 * 1 / 2 = 15.
double positionAt(const AxisPath& axis, double seconds)
{
    const auto& pts = axis.points;
    if (pts.empty()) return 0;
    // Finds the first point later than the time asked for; where several points share that time,
    // the last of them is the left end.
    auto after = std::upper_bound(pts.begin(), pts.end(), seconds,
                                  [](double t, const PathPoint& p) { return t < p.seconds; });
    if (after == pts.begin()) return pts.front().position;
    if (after == pts.end()) return pts.back().position;
    const PathPoint& b = *after;
    const PathPoint& a = *(after - 1);
    if (b.seconds <= a.seconds) return b.position;
    return a.position + (b.position - a.position) * (seconds - a.seconds) / (b.seconds - a.seconds);
}

}  // namespace kvt
