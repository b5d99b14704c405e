#include "panel/enabling.h"

#include <stdexcept>

#include "base/control_ids.h"
#include "base/view.h"
#include "panel/panel.h"
#include "panel/selections.h"

namespace kvt {

namespace {

constexpr EnableStep panelDisable{EnableStep::Disable};
constexpr EnableStep panelEnable{EnableStep::Enable};
constexpr EnableStep on(int ctl)
{
    return {EnableStep::Set, ctl, true};
}
constexpr EnableStep off(int ctl)
{
    return {EnableStep::Set, ctl, false};
}
constexpr EnableStep resetIfKnown{EnableStep::StageResetIfKnown};

}  // namespace

const std::vector<EnablingRule>& enablingRules()
{
    using E = PanelEvent;
    static const std::vector<EnablingRule> rules = {
        {E::StartUp, "start-up", {panelDisable, off(StopButton)}},
        {E::PortOpened,
         "port opened",
         {off(PortList), off(StageResetButton), panelDisable, on(ScanButton)}},
        {E::PortClosed,
         "port closed",
         {on(PortList), panelDisable, on(ApertureButton), on(ParamButton), on(PulseButton),
          off(StopButton)}},
        {E::AddressKnown, "address selected, settings known", {on(StageResetButton), panelEnable}},
        {E::ReadStarted, "parameter read start", {panelDisable}},
        {E::ReadStep1, "parameter read step 1", {on(StageResetButton)}},
        {E::ReadFinished, "parameter read end", {panelEnable}},
        {E::SettingsTimeout, "settings time-out", {panelDisable, on(ScanButton)}},
        // Nothing else may use the line while the scan owns it.
        {E::ScanStarted,
         "scan start",
         {panelDisable, off(StageResetButton), off(ApertureButton), off(ParamButton),
          off(PulseButton)}},
        {E::ScanFoundSome,
         "scan end, a controller answered",
         {panelEnable, on(ScanButton), on(ApertureButton), on(ParamButton), on(PulseButton),
          resetIfKnown}},
        {E::ScanFoundNone,
         "scan end, none answered",
         {panelDisable, on(ScanButton), on(ApertureButton), on(ParamButton), on(PulseButton),
          resetIfKnown}},
        // A stage reset would append to the running program and start it over.
        {E::RunStarted,
         "run start",
         {off(AddButton), panelDisable, off(StageResetButton), on(StopButton)}},
        {E::RunEnded,
         "run end",
         {panelEnable, off(RunButton), off(DeleteButton), off(ClearButton), resetIfKnown,
          off(StopButton)}},
        {E::RunAborted,
         "run ended early, program kept",
         {panelEnable, resetIfKnown, off(StopButton)}},
        {E::RunStopping, "stop heard, the move on the line ends first", {off(StopButton)}},
        {E::StepAdded,
         "step added",
         {on(RunButton), on(DeleteButton), on(ClearButton), on(SaveButton)}},
        {E::ProgramEmptied,
         "program emptied by delete or clear",
         {off(RunButton), off(DeleteButton), off(ClearButton), off(SaveButton)}},
        {E::ProgramLoaded, "program loaded", {on(RunButton), on(DeleteButton), on(ClearButton)}},
        {E::ProgramSaved, "program saved", {off(SaveButton)}},
        {E::ModeSequential,
         "run mode sequential",
         {on(JogButton), on(DelayEdit), on(AutoSequenceCheck)}},
        {E::ModeSynchronized,
         "run mode synchronized",
         {off(JogButton), off(DelayEdit), off(AutoSequenceCheck)}},
        {E::AutoSequenceTicked, "auto sequence ticked", {off(DelayEdit)}},
        {E::AutoSequenceCleared, "auto sequence cleared", {on(DelayEdit)}},
        {E::SettingsWritten, "settings written", {panelEnable}},
    };
    return rules;
}

const EnablingRule& enablingRule(PanelEvent event)
{
    for (const EnablingRule& r : enablingRules())
        if (r.event == event) return r;
    throw std::logic_error("enabling table has no row for this event");
}

void applyEnabling(Panel& panel, View& view, const AddressRecords& records, PanelEvent event)
{
    for (const EnableStep& s : enablingRule(event).steps) {
        switch (s.kind) {
            case EnableStep::Disable:
                panel.panelDisable();
                break;
            case EnableStep::Enable:
                panel.panelEnableWithRestrictions();
                break;
            case EnableStep::Set:
                view.enable(s.ctl, s.on);
                break;
            case EnableStep::StageResetIfKnown:
                view.enable(StageResetButton, addressKnown(view, records));
                break;
        }
    }
}

}  // namespace kvt
