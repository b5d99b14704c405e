/*
 * Writes a scan pattern as a program file from the command's options, the stage records and the
 * panel's speed. The options become a PatternSpec, buildPattern turns that into steps, and the
 * steps are saved under a name that fits the run mode. Each stage of this can stop the command
 * with a reason in why and a nonzero exit code, and results are reported only after the file is
 * written.
 */
#include "serving/pattern_command.h"

#include "base/numbers.h"
#include "base/pattern_texts.h"
#include "base/timing.h"
#include "serving/output.h"
#include "panel/pattern_editing.h"
#include "program/program_file.h"
#include "stage/address_records.h"

namespace kvt::cli {

int writePattern(const Options& o, const AddressRecords& records, std::uint8_t panelSpeed, Output& out,
                 std::string& why)
{
    PatternSpec spec;
    spec.shape = o.patternKind == "line"     ? PatternShape::Line
                 : o.patternKind == "raster" ? PatternShape::Raster
                                             : PatternShape::Serpentine;
    const auto x = parsePatternAxis(o.axisX);
    const auto y = o.axisY.empty() ? std::nullopt : parsePatternAxis(o.axisY);
    if (!x || (!o.axisY.empty() && !y)) {
        why = "--x and --y must be ADDR:START:STEP:COUNT";
        return 2;
    }
    // With --fast y the axes trade places: --x on address 1 and --y on address 2 give fast 2 and
    // slow 1. A line has no y, so slow stays unset.
    spec.fast = o.fast == "y" && y ? *y : *x;
    if (y) spec.slow = o.fast == "y" ? *x : *y;
    std::int64_t dwell = 0, passes = 0;
    // The dwell is held to 0..kMaxDelayMs while still 64 bits wide, so the narrowing below cannot
    // change it.
    if (!parseInt(o.dwell, dwell) || !parseInt(o.passes, passes) || dwell < 0 || dwell > kMaxDelayMs) {
        why = text(TxtPatternBadDwell);
        return 1;
    }
    spec.dwellMs = static_cast<std::int32_t>(dwell);
    spec.passes = passes;
    spec.speedIndex = static_cast<std::uint8_t>(o.speed.value_or(panelSpeed));
    spec.mode = o.mode;
    const AxisScales scales = axisScales(records);
    // An empty text means no stage is missing; this has to be known before buildPattern asks for
    // each address's stage.
    why = patternStageMissing(spec, scales);
    if (!why.empty()) return 1;
    const PatternSteps made = buildPattern(spec, [&](int address) { return patternStage(scales, address, 0); });
    if (!made.error.empty()) {
        why = made.error;
        return 1;
    }
    const std::string path = withExtension(o.out, fileExtension(o.mode));
    if (const auto bad = writeProgramFile(path, made.steps)) {
        why = fill(kProgramSaveFailed, path, *bad);
        return 1;
    }
    out.value("points", made.points, "points: " + std::to_string(made.points));
    out.value("steps", static_cast<std::int64_t>(made.steps.size()),
              "steps: " + std::to_string(made.steps.size()));
    out.value("file", path, "file: " + path);
    return 0;
}

}  // namespace kvt::cli
