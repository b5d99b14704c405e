#pragma once
// Each address's position against the estimated time of a run: the points
// where its moves start and end (positions relative to the run's start, in
// the address's unit), from the run estimate. The window's plot and
// `stagectl plot` draw them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "program/run_estimate.h"
#include "program/step_edits.h"

namespace kvt {

struct PathPoint {
    double seconds = 0;
    double position = 0;
    bool operator==(const PathPoint&) const = default;
};

struct AxisPath {
    int address = 0;
    std::string unit;  // empty when the address has no stage chosen
    std::vector<PathPoint> points;  // from (0, 0) to the run's end, time ascending
};

struct ProgramPath {
    std::vector<AxisPath> axes;  // by address, ascending
    double totalSeconds = 0;
    // The steps drawn: a synchronized program is drawn up to its last whole
    // group (an incomplete one does not run).
    std::size_t stepsDrawn = 0;
};

// The most run steps (steps x cycles) a path is drawn for.
constexpr std::size_t kMaxPathSteps = 200000;

// The run's path; `estimate` must be estimateRun(steps drawn, mode, cycles).
ProgramPath programPath(const std::vector<ProgramStep>& steps, const RunEstimate& estimate,
                        const AxisScales& scales);
// Steps that make whole groups of the mode (all of them in sequential mode).
std::size_t wholeGroupSteps(std::size_t count, RunMode mode);

// The points a picture `columns` wide needs: in each column of time the
// lowest and the highest point, in their order, and the first and last point
// of all; the points themselves when there are not more than that.
std::vector<PathPoint> decimated(const std::vector<PathPoint>& points, double totalSeconds,
                                 std::size_t columns);

// The position of an axis at a time, between its points.
double positionAt(const AxisPath& axis, double seconds);

}  // namespace kvt
