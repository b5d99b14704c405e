#pragma once
// Which event switches which control of the main window: one table, read in
// the order of its steps. `PanelDisable`/`PanelEnable` switch the six action
// buttons (scan, jog, add, run, delete, clear); the enable step also applies
// the synchronized modes' restrictions when such a mode is chosen. Controls
// that appear in no row (Connect, load, zero, parameters, pulse output, and
// the lists and edits of the run group other than the delay) stay enabled
// throughout.
#include <string_view>
#include <vector>

#include "base/panel_event.h"

namespace kvt {

class AddressRecords;
class Exchanges;
class Panel;
class View;

struct EnableStep {
    enum Kind {
        Disable,
        Enable,
        Set,
        StageResetIfKnown,
        ApertureIfChosen
    } kind;  // PanelDisable, PanelEnable (+ restrictions), one control, stage
             // reset on when the selected address's settings are known, the
             // aperture query on when its stage type is the aperture row and
             // the line is free
    int ctl = 0;
    bool on = false;
};

struct EnablingRule {
    PanelEvent event;
    std::string_view name;
    std::vector<EnableStep> steps;
};

// The whole table, one row per event, in a fixed order.
const std::vector<EnablingRule>& enablingRules();
const EnablingRule& enablingRule(PanelEvent event);

// Carries out the row of an event on the main window (stage reset and the
// aperture query ask the records about the selected address).
void applyEnabling(Panel& panel, View& view, const AddressRecords& records,
                   const Exchanges& exchanges, PanelEvent event);

}  // namespace kvt
