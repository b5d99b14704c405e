/*
 * Turns a panel event into the enabling and disabling of main window controls. The event picks one
 * row of a constant table, and the row's steps are carried out in order. Some steps name a control
 * and its state; others ask the panel, the address records or the exchanges at that moment. A row
 * lists only what it changes, so a control it does not touch keeps the state that earlier events
 * gave it.
 */
#include "panel/enabling.h"

#include <stdexcept>

#include "base/control_ids.h"
#include "base/exchanges.h"
#include "base/view.h"
#include "panel/panel.h"
#include "panel/selections.h"
#include "stage/address_records.h"
#include "stage/stage_types.h"

namespace kvt {

namespace {

// The steps without a control leave ctl and on at their defaults, which applyEnabling does not
// read for these kinds.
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
// The query goes only to an aperture; on any other stage it would send nothing.
constexpr EnableStep apertureIfChosen{EnableStep::ApertureIfChosen};

bool apertureChosen(View& view, const AddressRecords& records)
{
    // The index is checked before it is used: with nothing valid selected the answer is false and
    // the records are not touched. A negative index cast to size_t would become a huge one.
    const int index = view.selection(AddressList);
    return AddressRecords::isListIndex(index) &&
           records[static_cast<std::size_t>(index)].stageType == StageKvt8820;
}

}  // namespace

const std::vector<EnablingRule>& enablingRules()
{
    using E = PanelEvent;
    // Order within a row matters, because a later step overrides an earlier one. Opening the port
    // disables the action buttons as a group and then switches scan back on; the other way round
    // scan would stay off. In the same way the end of a run enables the group first and then takes
    // run, delete and clear out again, while a run that ended early with its program kept leaves
    // those three as the group step set them.
    static const std::vector<EnablingRule> rules = {
        {E::StartUp, "start-up", {panelDisable, off(StopButton), off(ApertureButton)}},
        {E::PortOpened,
         "port opened",
         {off(PortList), off(StageResetButton), off(ApertureButton), panelDisable, on(ScanButton)}},
        {E::PortClosed,
         "port closed",
         {on(PortList), panelDisable, off(ApertureButton), on(ParamButton), on(PulseButton),
          off(StopButton)}},
        {E::AddressKnown,
         "address selected, settings known",
         {on(StageResetButton), panelEnable, apertureIfChosen}},
        {E::ReadStarted, "parameter read start", {panelDisable, off(ApertureButton)}},
        {E::ReadStep1, "parameter read step 1", {on(StageResetButton)}},
        {E::ReadFinished, "parameter read end", {panelEnable, apertureIfChosen}},
        {E::SettingsTimeout,
         "settings time-out",
         {panelDisable, on(ScanButton), off(ApertureButton)}},
        // Nothing else may use the line while the scan owns it.
        {E::ScanStarted,
         "scan start",
         {panelDisable, off(StageResetButton), off(ApertureButton), off(ParamButton),
          off(PulseButton)}},
        {E::ScanFoundSome,
         "scan end, a controller answered",
         {panelEnable, on(ScanButton), apertureIfChosen, on(ParamButton), on(PulseButton),
          resetIfKnown}},
        {E::ScanFoundNone,
         "scan end, none answered",
         {panelDisable, on(ScanButton), apertureIfChosen, on(ParamButton), on(PulseButton),
          resetIfKnown}},
        // Nothing else may use the line while the run holds it.
        {E::RunStarted,
         "run start",
         {off(AddButton), panelDisable, off(StageResetButton), off(ApertureButton),
          on(StopButton)}},
        {E::RunEnded,
         "run end",
         {panelEnable, off(RunButton), off(DeleteButton), off(ClearButton), resetIfKnown,
          apertureIfChosen, off(StopButton)}},
        {E::RunAborted,
         "run ended early, program kept",
         {panelEnable, resetIfKnown, apertureIfChosen, off(StopButton)}},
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
         {on(JogButton), on(MoveToButton), on(DelayEdit), on(AutoSequenceCheck)}},
        {E::ModeSynchronized,
         "run mode synchronized",
         {off(JogButton), off(MoveToButton), off(DelayEdit), off(AutoSequenceCheck)}},
        {E::AutoSequenceTicked, "auto sequence ticked", {off(DelayEdit)}},
        {E::AutoSequenceCleared, "auto sequence cleared", {on(DelayEdit)}},
        {E::StageTypeChosen, "stage type chosen", {apertureIfChosen}},
        {E::SettingsWritten, "settings written", {panelEnable, apertureIfChosen}},
    };
    return rules;
}

const EnablingRule& enablingRule(PanelEvent event)
{
    for (const EnablingRule& r : enablingRules())
        if (r.event == event) return r;
    // An event that should change nothing still needs a row, with no steps, or applying it ends
    // here.
    throw std::logic_error("enabling table has no row for this event");
}

void applyEnabling(Panel& panel, View& view, const AddressRecords& records,
                   const Exchanges& exchanges, PanelEvent event)
{
    // The row is looked up before the first step runs, so an event without one throws with no
    // control changed. The steps belong to the static table and outlive the loop.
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
                // Works in both directions: the button is also switched off when the selected
                // address's settings are not known.
                view.enable(StageResetButton, addressKnown(view, records));
                break;
            case EnableStep::ApertureIfChosen:
                // Decided once, when the event is applied. If an exchange is busy then, the button
                // goes off even with an aperture selected, and the end of that exchange does not
                // by itself bring it back: a later event whose row holds this step has to.
                view.enable(ApertureButton, !exchanges.busy() && apertureChosen(view, records));
                break;
        }
    }
}

}  // namespace kvt
