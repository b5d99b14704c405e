#pragma once
// Adding the panel's step to the motion program (button 1011; the jog adds
// its step through the same routine).
#include <cstdint>

#include "program/step_checks.h"

namespace kvt {

class ActivityLog;
class Buttons;
class Panel;
class ProgramDesk;
class Screen;
class StagePanel;
class View;
struct ProgramStep;
// The step the panel's fields describe, with its move count; no delay in
// automatic order.
ProgramStep stepFromPanel(const Panel& p, std::uint32_t pulses, bool autoSequence);

class AddStep {
public:
    AddStep(Panel& panel, StagePanel& stagePanel, View& view, ProgramDesk& program,
            ActivityLog& log, Screen& screen, Buttons& buttons)
        : panel_(panel),
          stagePanel_(stagePanel),
          view_(view),
          program_(program),
          log_(log),
          screen_(screen),
          buttons_(buttons)
    {
    }

    // Reads the panel and appends its step (cycles times in sequential mode).
    // False when a check failed: its message is shown and nothing changed.
    bool add();
    // The step the panel describes, checked as for adding it (`inGroup`: also
    // against the synchronized group being written). False with its message.
    bool panelStep(ProgramStep& out, bool inGroup);

private:
    bool checkSyncGroup(int addressIndex);

    Panel& panel_;
    StagePanel& stagePanel_;
    View& view_;
    ProgramDesk& program_;
    ActivityLog& log_;
    Screen& screen_;
    Buttons& buttons_;
};

}  // namespace kvt
