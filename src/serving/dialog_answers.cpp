/*
 * Answers the three sub-dialogs a command can open, called back through the main view's
 * runDialog() while the command's press is still going on. Each answer fills the dialog's own view
 * from the current options, tells the dialog logic what changed and presses its buttons. The logic
 * reports through closedWith whether it closed with OK, and that becomes the return value.
 */
#include "serving/commands.h"

namespace kvt::cli {

namespace {

// The position in this array is the value held in bits 6 and 7 of the flags.
const int kInputRadios[] = {ParamInputRadio0, ParamInputRadio1, ParamInputRadio2, ParamInputRadio3};

}  // namespace

// ---- Sub-dialogs, answered as the operator would fill them in.

bool Commands::answerParamDialog()
{
    ConsoleView& v = s_.paramView;
    ParamSetDialog& logic = s_.c.paramDialog;
    // The view outlives a single dialog, so the result of the last one must be cleared first.
    v.closedWith.reset();
    auto cancel = [&](const std::string& why) {
        fail(why);
        logic.onCommand(IdCancel);
        return false;
    };
    // Choosing in the view does not notify the logic; a forwarded pick also sends the control's
    // command, as a click would.
    auto pick = [&](int ctl, int index, bool forwarded) {
        if (!v.choose(ctl, index)) return false;
        if (forwarded) logic.onCommand(ctl);
        return true;
    };
    if (o_->newAddress && !pick(ParamAddressList, *o_->newAddress - 1, false))
        return cancel("--address cannot be set in the dialog now");
    if (o_->microsteps && !pick(ParamMicrostepList, microstepCodeOf(*o_->microsteps), true))
        return cancel("--microsteps cannot be set in the dialog now");
    if (o_->ramp && !v.type(ParamStepFactorEdit, *o_->ramp))
        return cancel("--ramp cannot be set in the dialog now");
    if (o_->startSpeed && !pick(ParamStartSpeedList, *o_->startSpeed - 1, true))
        return cancel("start speed " + std::to_string(*o_->startSpeed) + " is not offered (" +
                      std::to_string(v.itemCount(ParamStartSpeedList)) + " speeds)");
    if (o_->keySpeed && !pick(ParamKeySpeedList, *o_->keySpeed - 1, true))
        return cancel("key speed " + std::to_string(*o_->keySpeed) + " is not offered (" +
                      std::to_string(v.itemCount(ParamKeySpeedList)) + " speeds)");
    if (o_->flags) {
        const int f = *o_->flags;
        // Bit 3 has no control in the dialog: it is written back as it was read.
        if ((f & 8) != (logic.workingParameters.gratingRuler & 1) << 3)
            return cancel("--flags bit 3 cannot be changed from the panel");
        // With flags 0x95 the return and control input boxes are checked, pulse output is not, the
        // decay list goes to 1 and input radio 2 is set. The chain stops at the first control that
        // refuses.
        bool ok = v.check(ParamReturnCheck, f & 1) && v.check(ParamPulseOutputCheck, f & 2) &&
                  v.check(ParamControlInputCheck, f & 4) && v.choose(ParamDecayList, (f >> 4) & 3);
        // Each radio is written, on or off, because the view does not clear the others.
        for (int i = 0; i < 4 && ok; ++i) ok = v.check(kInputRadios[i], ((f >> 6) & 3) == i);
        if (!ok) return cancel("--flags cannot be set in the dialog now");
    }
    logic.onCommand(IdOk);
    if (!v.closedWith) logic.onCommand(IdCancel);  // refused: the operator gives up
    return v.closedWith.value_or(false);
}

bool Commands::answerPulseDialog()
{
    ConsoleView& v = s_.pulseView;
    PulseSetDialog& logic = s_.c.pulseDialog;
    v.closedWith.reset();
    v.type(PulseHighEdit, o_->high);
    v.type(PulseLowEdit, o_->low);
    v.type(PulseCountEdit, o_->count);
    const int before = framesOf_[LetterPulseHigh];
    logic.onCommand(PulseStartButton);
    // The start button may refuse the values; only a new frame of this letter shows that the
    // output began, and pulse() gives up without one.
    pulseStarted_ = framesOf_[LetterPulseHigh] > before;
    // The train runs on its own; the dialog is left with 退出.
    logic.onCommand(IdCancel);
    return v.closedWith.value_or(false);
}

bool Commands::answerCustomDialog()
{
    ConsoleView& v = s_.customView;
    CustomStage& logic = s_.c.customStage;
    v.closedWith.reset();
    // "Others": the step value is taken as typed.
    if (v.choose(CustomKindList, CustomStage::Other)) logic.onCommand(CustomKindList);
    // Each accepted entry is passed to the logic before OK, in the order an operator would make
    // them.
    if (v.type(CustomStepValueEdit, o_->step)) logic.onCommand(CustomStepValueEdit);
    if (v.type(CustomUnitEdit, o_->unit)) logic.onCommand(CustomUnitEdit);
    logic.onCommand(IdOk);
    if (!v.closedWith) logic.onCommand(IdCancel);
    // Kept in a member as well, since the return value goes to the panel and not to the command.
    customAccepted_ = v.closedWith.value_or(false);
    return customAccepted_;
}

}  // namespace kvt::cli
