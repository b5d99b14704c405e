#pragma once
// A scan pattern written into the operator's program as one edit of the
// table (so it can be undone): appended after the last step, from where the
// plan has each address there, or in place of every step, from where the
// addresses stand. The steps take the panel's speed and run mode.
#include <optional>
#include <string>

#include "program/scan_pattern.h"
#include "program/step_edits.h"

namespace kvt {

class AddressRecords;
class Engine;
class Panel;
class ProgramDesk;
class Screen;
class View;

// An address's stage for a pattern: the resolution of the stage chosen for
// it, at `position`.
PatternStage patternStage(const AxisScales& scales, int address, double position);
// The first address of the pattern with no stage chosen, as the message
// that says so; empty when every one has its stage.
std::string patternStageMissing(const PatternSpec& spec, const AxisScales& scales);
// Where the panel keeps an address: 0 while nobody vouches for it, as the plot draws it.
double plannedStart(const AddressRecords& records, int address);

class PatternEditing {
public:
    PatternEditing(Panel& panel, View& view, ProgramDesk& program, const Engine& engine,
                   const AddressRecords& records, Screen& screen)
        : panel_(panel), view_(view), program_(program), engine_(engine), records_(records), screen_(screen)
    {
    }

    // None: refused with its message, or the replacing not confirmed.
    std::optional<ProgramEdit> place(PatternSpec spec, bool replace);

private:
    Panel& panel_;
    View& view_;
    ProgramDesk& program_;
    const Engine& engine_;  // a running program keeps its steps
    const AddressRecords& records_;
    Screen& screen_;
};

}  // namespace kvt
