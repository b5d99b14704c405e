#pragma once
// Scan patterns written as ordinary program steps: a line on one address, a
// raster or a serpentine on two, with a dwell at every point and a number of
// passes, so that the table, plot, estimate, limits, files and run apply
// unchanged.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/run_mode.h"
#include "program/motion_program.h"

namespace kvt {

enum class PatternShape { Line, Raster, Serpentine };

struct PatternAxis {
    int address = 0;
    double start = 0;  // in the address's unit
    double step = 0;   // between two points, signed
    std::int64_t count = 1;  // points along this axis
};

struct PatternSpec {
    PatternShape shape = PatternShape::Line;
    PatternAxis fast;                 // a line's address; a raster's fast axis
    std::optional<PatternAxis> slow;  // a raster's and a serpentine's other axis
    std::int32_t dwellMs = 0;         // the pause at every point
    std::int64_t passes = 1;
    std::uint8_t speedIndex = 19;
    // Sequential, or Sync2 for a raster or serpentine on @1 and @2.
    RunMode mode = RunMode::Sequential;
};

inline constexpr std::int64_t kMaxPatternPoints = 1000000;

// fast.count x slow.count x passes, without overflow; 0 when a count is below 1.
double patternPoints(const PatternSpec& spec);

// What the generator needs of an address: where the plan has it when the
// pattern begins, and how a travel becomes the move count the panel sends.
struct PatternStage {
    double position = 0;
    float resolution = 0;
    bool aperture = false;
};

struct PatternSteps {
    std::vector<ProgramStep> steps;
    std::int64_t points = 0;
    std::string error;  // why none were made, in the operator's language
};

// The first point of each pass is reached from where the plan has each
// address then; the move that arrives at a point carries the dwell.
// Sequential: one step per axis that moves. Sync2: one group per point, a
// step for @1 and one for @2 in each.
PatternSteps buildPattern(const PatternSpec& spec, const std::function<PatternStage(int address)>& stageOf);

}  // namespace kvt
