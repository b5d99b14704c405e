/*
 * Turns a scan pattern into an edit of the program's step table, without changing the program
 * itself. place() refuses what cannot be edited or built, lets buildPattern() ask for each
 * address's stage and start position, and returns one splice for the caller to apply.
 */
#include "panel/pattern_editing.h"

#include "base/pattern_texts.h"
#include "base/screen.h"
#include "base/view.h"
#include "panel/engine.h"
#include "panel/panel.h"
#include "program/program_desk.h"
#include "stage/address_records.h"

namespace kvt {

PatternStage patternStage(const AxisScales& scales, int address, double position)
{
    // The mask keeps the index within 0 to 15.
    const AxisScale& s = scales[static_cast<std::size_t>(address & 0x0F)];
    return {position, s.resolution, s.aperture};
}

std::string patternStageMissing(const PatternSpec& spec, const AxisScales& scales)
{
    // The fast axis is looked at first, so it is named when both lack a stage. Addresses outside 1
    // to 15 are passed over here.
    for (const PatternAxis* a : {&spec.fast, spec.slow ? &*spec.slow : nullptr})
        if (a && a->address >= 1 && a->address <= 15 && !scales[static_cast<std::size_t>(a->address)].known)
            return fill(text(TxtPatternNoStage), std::to_string(a->address));
    return {};
}

double plannedStart(const AddressRecords& records, int address)
{
    const AddressRecord& r = records.ofAddress(address);
    return r.trust == PositionTrust::Unknown ? 0 : r.position;
}

std::optional<ProgramEdit> PatternEditing::place(PatternSpec spec, bool replace)
{
    if (engine_.running()) {
        screen_.message(kRunningNoEdit);
        return std::nullopt;
    }
    const MotionProgram& program = program_.motionProgram();
    spec.mode = program_.programState().runMode;
    spec.speedIndex = panel_.speedIndex;
    const AxisScales scales = axisScales(records_);
    if (std::string why = patternStageMissing(spec, scales); !why.empty()) {
        screen_.message(why);
        return std::nullopt;
    }
    // Appended to a half-written group, every group after it would be broken.
    if (!replace && program.count() % static_cast<std::size_t>(groupSize(spec.mode)) != 0) {
        screen_.message(wrongStepCountText(spec.mode));
        return std::nullopt;
    }
    const std::vector<ProgramStep>& steps = program.steps();
    // When appending, the start is where the existing steps will leave the address: at 10 with
    // travels of +5 and -2, the pattern begins at 13. When replacing, those steps go, so it begins
    // at 10.
    PatternSteps made = buildPattern(spec, [&](int address) {
        double at = plannedStart(records_, address);
        if (!replace)
            for (const ProgramStep& s : steps)
                if (s.address == address) at += s.signedTravel;
        return patternStage(scales, address, at);
    });
    if (!made.error.empty()) {
        screen_.message(made.error);
        return std::nullopt;
    }
    // Asked only once the pattern is known to be buildable, and only when there are steps to lose.
    if (replace && !steps.empty() &&
        !view_.ask(fill(text(TxtPatternAskReplace), std::to_string(made.steps.size()), std::to_string(steps.size())),
                   text(TxtPatternTitle)))
        return std::nullopt;
    ProgramEdit e;
    Splice s;
    s.pos = replace ? 0 : steps.size();
    if (replace) s.removed = steps;
    e.selectFirst = s.pos;
    // Counted before the steps are moved out below. Four steps appended to six give position 6 and
    // a selection of 6 to 9.
    e.selectCount = made.steps.size();
    s.inserted = std::move(made.steps);
    e.splices.push_back(std::move(s));
    return e;
}

}  // namespace kvt
