/*
 * Carries out command-line commands by working the panel as an operator would: it chooses list
 * items, types into fields, presses buttons and fills in the sub-dialogs. run() holds the options
 * while one command is under way, and the dialog answers read them from there. Results are judged
 * afterwards from what the panel left behind: its message boxes, its records, and the counts of
 * frames and replies kept by the observers. Commands for one address connect first, then select
 * the address, and only then press anything. Estimating a program and listing the ports need no
 * connection.
 */
#include "cli/commands.h"

#include <cstdio>

#include "program/program_file.h"
#include "program/run_estimate.h"

namespace kvt::cli {

namespace {

// Indexed by the numeric value of the run mode, so the order here must follow that enumeration.
const int kModeRadios[] = {SequentialRadio, Sync2Radio, Sync3Radio, Sync4Radio};
// Indexed by bits 6 and 7 of the controller flags, so the order is part of how --flags is read.
const int kInputRadios[] = {ParamInputRadio0, ParamInputRadio1, ParamInputRadio2, ParamInputRadio3};

}  // namespace

// Hooks this object into the front end. The handlers capture this, so the object must stay at its
// address for as long as the front end can call them.
Commands::Commands(Frontend& s) : s_(s)
{
    s_.c.frameObserver = [this](const Frame& f) {
        // Frames are counted by their fifth byte; shorter ones have none and are only shown. The
        // counts are not reset between commands, so users compare with a value taken earlier.
        if (f.size() > 4) ++framesOf_[f[4]];
        if (s_.verbose) s_.out.frame(hexBytes(f.data(), f.size()));
    };
    // Counted under the letter the link holds when the reply arrives, so that pulse() and
    // aperture() can tell when an answer has come.
    s_.c.replyObserver = [this](const std::string& line) {
        ++repliesOf_[s_.c.link.replyLetter];
        std::string shown = line;
        // The line ending is cut from the copy for display only.
        if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\r\n") == 0)
            shown.resize(shown.size() - 2);
        s_.out.reply(shown);
    };
    s_.view.dialogs[ParamDialog] = [this] { return answerParamDialog(); };
    s_.view.dialogs[PulseDialog] = [this] { return answerPulseDialog(); };
    s_.view.dialogs[CustomStageDialog] = [this] { return answerCustomDialog(); };
}

// Runs one command from start to end and returns its status, 0 for success. The reason, the stop
// mark and the last message are cleared first, so nothing from an earlier command can colour this
// one.
int Commands::run(const Options& o)
{
    o_ = &o;
    failure_.clear();
    stopped_ = false;
    s_.out.forgetMessage();
    int status = 1;
    // What an earlier command left going on (a scan or a run past its time
    // limit) ends first: the panel would refuse the next one meanwhile.
    const bool local = o.command == Command::Ports || o.command == Command::Estimate ||
                       o.command == Command::Position;
    // Commands that need no controller skip the wait. For the others a failed wait leaves the
    // status at 1 and the command is not started.
    if (local || idle() || wait([&] { return idle(); })) status = carryOut(o.command);
    // A field the panel refused would fail every later command that reads the
    // panel: a command that did not succeed leaves the fields as they were.
    if (status != 0)
        for (const auto& [ctl, before] : typedOver_) s_.view.type(ctl, before);
    typedOver_.clear();
    // The reason is picked in order: one already recorded by fail() or wait(), then the last
    // message shown, then a general sentence with the command's name.
    if (status != 0 && failure_.empty()) {
        failure_ = s_.out.lastMessage();
        if (failure_.empty()) failure_ = std::string(commandName(o.command)) + " did not succeed";
    }
    // The options belong to the caller and may be gone after the return. With no options held,
    // stop() no longer marks a command as stopped.
    o_ = nullptr;
    return status;
}

// Passes the command to its method. The cases that only break are not handled here and end as
// status 1.
int Commands::carryOut(Command command)
{
    switch (command) {
        case Command::Ports:
            listPorts(s_.portNames ? s_.portNames() : std::vector<std::string>{}, s_.out);
            return 0;
        case Command::Scan:
            return scan();
        case Command::Info:
            return info();
        case Command::Stage:
            return stage();
        case Command::Jog:
            return jog();
        case Command::Run:
            return runProgram();
        case Command::Write:
            return write();
        case Command::Pulse:
            return pulse();
        case Command::Aperture:
            return aperture();
        case Command::Estimate:
            return estimate();
        case Command::Position:
            return position();
        case Command::Zero:
            return zero();
        case Command::Session:  // the front end's own
        case Command::Stop:
        case Command::Quit:
        case Command::Plot:     // drawn before any panel starts
            break;
    }
    return 1;
}

bool Commands::idle() const
{
    // A lost port ended whatever was under way.
    return !s_.c.engine.running() &&
           (s_.c.link.activeOperation == Operation::Idle || !s_.c.link.linkOpen);
}

// Sets the mark that press() checks, then stops a running engine. The stop goes straight to the
// panel's logic, since press() would refuse it once the mark is set.
void Commands::stop()
{
    if (o_) stopped_ = true;
    if (s_.c.engine.running()) s_.c.onCommand(StopButton);
}

// ---- Steps shared by the commands.

int Commands::fail(const std::string& why)
{
    // The first reason is kept, as later ones tend to follow from it, though each can still go to
    // the error stream. The fixed result of 1 lets callers return fail(...) directly.
    if (failure_.empty()) failure_ = why;
    if (s_.failuresOnStderr) s_.err << "stagectl: " << why << '\n';
    return 1;
}

// Waits until the condition holds. False means the wait ended early or the port is closed, even if
// the condition became true at the same time, so callers need not check the link themselves.
bool Commands::wait(const std::function<bool()>& done)
{
    // A lost port ends every wait: nothing more will come.
    if (!s_.waitUntil([&] { return done() || !s_.c.link.linkOpen; })) {
        if (s_.whyWaitEnded && failure_.empty()) failure_ = s_.whyWaitEnded();
        return false;
    }
    return s_.c.link.linkOpen;
}

// Looks for an exact message among those added since the given index. The caller notes the index
// before it acts, or an old message of the same text would count as its own.
bool Commands::shownSince(std::size_t from, const std::string& text) const
{
    const auto& m = s_.view.messages;
    for (std::size_t i = from; i < m.size(); ++i)
        if (m[i] == text) return true;
    return false;
}

// Presses a button for a command, refusing after a stop or when the control is disabled. True
// means only that the press was delivered; whether the action began has to be checked by the
// caller.
bool Commands::press(int ctl, const char* caption)
{
    // Nothing starts after a stop, not even what the command had still to do.
    if (stopped_) {
        fail("stopped before " + tr(caption));
        return false;
    }
    if (!s_.view.isEnabled(ctl)) {
        fail(tr(caption) + " is not available now");
        return false;
    }
    s_.c.onCommand(ctl);
    return true;
}

bool Commands::choose(int ctl, int index, const std::string& what)
{
    // The selection must be in the view before the logic is told of it. The index counts from 0,
    // so callers subtract 1 from speeds and addresses.
    if (!s_.view.choose(ctl, index)) {
        fail(what + " is not offered (the list has " + std::to_string(s_.view.itemCount(ctl)) +
             " items)");
        return false;
    }
    s_.c.onCommand(ctl);
    return true;
}

bool Commands::type(int ctl, const std::string& text, const std::string& what)
{
    // Only the first old text of a field is kept, because emplace does not overwrite. Typing twice
    // in one command therefore still restores what stood there before the command.
    typedOver_.emplace(ctl, s_.view.text(ctl));
    if (!s_.view.type(ctl, text)) {
        fail(what + " cannot be typed into now");
        return false;
    }
    return true;
}

bool Commands::connect()
{
    // A session keeps the port open from one command to the next.
    if (s_.c.link.linkOpen && s_.c.port.isOpen()) return true;
    const std::vector<std::string> names = s_.view.items(PortList);
    int index = -1;
    // Goes through the whole list; the position found here is also the index to choose in the port
    // list.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == s_.portName) index = static_cast<int>(i);
    if (index < 0) {
        fail("no port named " + s_.portName + " (see stagectl ports)");
        return false;
    }
    s_.view.choose(PortList, index);
    s_.c.onCommand(ConnectButton);
    // Success is read from the link and the port after the button. No reason is recorded here on
    // failure, so run() falls back on the last message.
    return s_.c.link.linkOpen && s_.c.port.isOpen();
}

bool Commands::select()
{
    // Addresses count from 1 and the list from 0, so address 10 is item 9.
    const int index = o_->address - 1;
    if (!s_.view.choose(AddressList, index)) return false;
    s_.c.onCommand(AddressList);
    // A wait is needed only if choosing the address started a read. Settings that are already
    // known pass straight to the checks below.
    if (s_.c.link.activeOperation == Operation::ReadingParameters &&
        !wait([&] { return s_.c.link.activeOperation != Operation::ReadingParameters; }))
        return false;
    // A time-out clears the selection; a finished read leaves the settings known.
    return s_.view.selection(AddressList) == index &&
           s_.c.records.ofAddress(o_->address).deviceAddressCode >= 0 &&
           !s_.c.panel.modelText.empty();
}

bool Commands::applyStage(int row)
{
    // The message count must be taken before the choice, because the outcome is judged by what the
    // choice adds.
    const std::size_t before = s_.view.messages.size();
    // Cleared because only answerCustomDialog() sets it; a true left from an earlier command would
    // pass for an accepted dialog.
    customAccepted_ = false;
    if (!choose(StageTypeList, row, "stage type " + std::to_string(row))) return false;
    if (row == StageOthers && !customAccepted_) return false;
    // The confirmation box shows the resolution; refusals show their own text.
    const auto& m = s_.view.messages;
    // No new message means no confirmation, which counts as failure. Otherwise the last one
    // decides: any text other than the three refusals is taken as acceptance.
    if (m.size() == before) return false;
    const std::string& last = m.back();
    for (int refusal : {TxtSelectAddressFirst, TxtSelectStageType, TxtBadMicrostepsRes})
        if (last == text(refusal)) return false;
    return true;
}

// ---- Sub-dialogs, answered as the operator would fill them in.

bool Commands::answerParamDialog()
{
    // Fills in only the options that were given, so the other settings stay as the dialog has
    // them. The first value that cannot be set cancels the whole dialog, and nothing is confirmed
    // half filled in.
    ConsoleView& v = s_.paramView;
    ParamSetDialog& logic = s_.c.paramDialog;
    // Emptied first, so that a value found later shows that this dialog was closed, and how.
    v.closedWith.reset();
    auto cancel = [&](const std::string& why) {
        fail(why);
        logic.onCommand(IdCancel);
        return false;
    };
    // Choosing in the view does not tell the dialog's logic; forwarded says whether it is told as
    // well. List indexes count from 0, so start speed 1 is item 0.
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
        // Bits 0 to 2 are check boxes, bits 4 and 5 the decay item, bits 6 and 7 the input radio.
        // 0x95 sets the return and control input boxes, clears pulse output, and picks decay 1 and
        // radio 2.
        bool ok = v.check(ParamReturnCheck, f & 1) && v.check(ParamPulseOutputCheck, f & 2) &&
                  v.check(ParamControlInputCheck, f & 4) && v.choose(ParamDecayList, (f >> 4) & 3);
        for (int i = 0; i < 4 && ok; ++i) ok = v.check(kInputRadios[i], ((f >> 6) & 3) == i);
        if (!ok) return cancel("--flags cannot be set in the dialog now");
    }
    logic.onCommand(IdOk);
    if (!v.closedWith) logic.onCommand(IdCancel);  // refused: the operator gives up
    return v.closedWith.value_or(false);
}

// Types the three values, presses start and leaves the dialog. Since it is left by cancelling
// either way, the result cannot tell whether the train began; pulseStarted_ carries that to
// pulse().
bool Commands::answerPulseDialog()
{
    ConsoleView& v = s_.pulseView;
    PulseSetDialog& logic = s_.c.pulseDialog;
    v.closedWith.reset();
    v.type(PulseHighEdit, o_->high);
    v.type(PulseLowEdit, o_->low);
    v.type(PulseCountEdit, o_->count);
    // Compared around the button press: a higher count afterwards proves that a frame with this
    // letter went out.
    const int before = framesOf_[LetterPulseHigh];
    logic.onCommand(PulseStartButton);
    pulseStarted_ = framesOf_[LetterPulseHigh] > before;
    // The train runs on its own; the dialog is left with 退出.
    logic.onCommand(IdCancel);
    return v.closedWith.value_or(false);
}

bool Commands::answerCustomDialog()
{
    // The kind is chosen before the value and the unit, and each change is passed on to the logic
    // as it is made. OK comes last; if it leaves the dialog open, cancel closes it and the stage
    // counts as not accepted.
    ConsoleView& v = s_.customView;
    CustomStage& logic = s_.c.customStage;
    v.closedWith.reset();
    // "Others": the step value is taken as typed.
    if (v.choose(CustomKindList, CustomStage::Other)) logic.onCommand(CustomKindList);
    if (v.type(CustomStepValueEdit, o_->step)) logic.onCommand(CustomStepValueEdit);
    if (v.type(CustomUnitEdit, o_->unit)) logic.onCommand(CustomUnitEdit);
    logic.onCommand(IdOk);
    if (!v.closedWith) logic.onCommand(IdCancel);
    customAccepted_ = v.closedWith.value_or(false);
    return customAccepted_;
}

// ---- The commands.

int Commands::scan()
{
    if (!connect() || !press(ScanButton, KVT_TR("扫描"))) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!wait([&] { return s_.c.link.activeOperation != Operation::Scanning; })) return 1;
    const std::string found = text(TxtScanFound);
    const auto& m = s_.view.messages;
    for (std::size_t i = from; i < m.size(); ++i) {
        // Only a message that begins with the "found" text holds the list; others are passed over.
        // If none does, the scan fails.
        if (m[i].compare(0, found.size(), found) != 0) continue;
        // The box lists them as the panel names them: "@1;@2;@A;".
        std::vector<int> addresses;
        // Takes the one character after each "@" as a hexadecimal digit from 1 to F: "@1;@2;@A;"
        // gives 1, 2 and 10. An "@" at the very end is ignored.
        for (std::size_t at = m[i].find('@', found.size()); at != std::string::npos && at + 1 < m[i].size();
             at = m[i].find('@', at + 1)) {
            const char d = m[i][at + 1];
            if (d >= '1' && d <= '9') addresses.push_back(d - '0');
            if (d >= 'A' && d <= 'F') addresses.push_back(d - 'A' + 10);
        }
        s_.out.value("addresses", addresses, "");
        return 0;
    }
    return 1;
}

// Prints the settings that select() has made sure are known; nothing more is requested here.
int Commands::info()
{
    if (!connect() || !select()) return 1;
    const PanelParameters& p = s_.c.panel.params;
    char flags[8];
    // The mask keeps the text to four characters and its end mark, which fits the buffer.
    std::snprintf(flags, sizeof flags, "0x%02X", p.controllerFlags & 0xFF);
    auto number = [&](const char* key, std::int64_t v) {
        s_.out.value(key, v, std::string(key) + ": " + std::to_string(v));
    };
    s_.out.value("model", s_.c.panel.modelText, "model: " + s_.c.panel.modelText);
    number("address", p.deviceAddressCode + 1);
    // The value is passed as a number and the text in hexadecimal: 5 goes with "flags: 0x05".
    s_.out.value("flags", std::int64_t{p.controllerFlags & 0xFF}, std::string("flags: ") + flags);
    number("microsteps", microstepsOf(p.microstepCode));
    number("ramp", p.stepFactor);
    number("start-speed", p.startSpeed);
    number("key-speed", p.keySpeed);
    return 0;
}

// The row must be present in the options, as it is used without a check; jog() takes it as
// optional.
int Commands::stage()
{
    if (!connect() || !select()) return 1;
    return applyStage(*o_->row) ? 0 : 1;
}

int Commands::jog()
{
    if (!connect() || !select()) return 1;
    if (o_->row && !applyStage(*o_->row)) return 1;
    if (o_->direction && !choose(DirectionList, *o_->direction, "direction")) return 1;
    if (o_->speed && !choose(SpeedList, *o_->speed - 1, "speed " + std::to_string(*o_->speed)))
        return 1;
    if (!type(TravelEdit, o_->travel, "the travel")) return 1;
    if (o_->cycles && !type(CyclesEdit, *o_->cycles, "the cycles")) return 1;
    if (o_->delay && !type(DelayEdit, *o_->delay, "the delay")) return 1;
    // Noted before the press, so that a message shown while the button is being handled is still
    // found.
    const std::size_t from = s_.view.messages.size();
    if (!press(JogButton, KVT_TR("点动执行"))) return 1;
    if (!s_.c.engine.running()) return 1;  // refused: its box says why
    const bool ended = wait([&] { return !s_.c.engine.running(); });
    showPosition(o_->address, false);  // a stopped jog moved too
    if (!ended) return 1;
    // An engine that no longer runs may have been stopped, so only one of the two completion
    // messages counts as success.
    return shownSince(from, text(TxtRunDone)) || shownSince(from, text(TxtSyncRunDone)) ? 0 : 1;
}

// Loads a program and runs it to its end. No address is selected, because the steps name their
// own.
int Commands::runProgram()
{
    if (!connect()) return 1;
    const int radio = kModeRadios[static_cast<int>(o_->mode)];
    // All the radios are set, not just the wanted one, so that exactly one is checked when the
    // logic is told.
    for (int r : kModeRadios) s_.view.setChecked(r, r == radio);
    if (!press(radio, "the run mode")) return 1;
    // The path must be in the view before the load button is pressed.
    s_.view.file = o_->file;
    if (!press(LoadButton, KVT_TR("调入方案"))) return 1;
    if (s_.c.program.empty()) return 1;  // not loaded: its box says why
    // One entry for each address, however many steps use it. Positions are filled in after the
    // run; an address outside 1..15 has no record to read and stays 0.
    std::map<int, double> moved;
    for (const ProgramStep& step : s_.c.program.steps()) moved[step.address] = 0;
    if (o_->cycles && !type(CyclesEdit, *o_->cycles, "the cycles")) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!press(RunButton, KVT_TR("运行方案"))) return 1;
    if (!s_.c.engine.running()) return 1;
    const bool ended = wait([&] { return !s_.c.engine.running(); });
    for (auto& [address, position] : moved)
        if (address >= 1 && address <= 15) position = s_.c.records.ofAddress(address).position;
    // Reported before the checks on how the run ended, so that a stopped or timed-out run still
    // tells where the stages are.
    s_.out.value("position", moved, "");
    if (!ended) return 1;
    return shownSince(from, text(TxtRunDone)) || shownSince(from, text(TxtSyncRunDone)) ? 0 : 1;
}

int Commands::write()
{
    if (!connect() || !select()) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!press(ParamButton, KVT_TR("参数设置"))) return 1;
    // A dialog that was cancelled or refused starts no writing, and waiting for its end would then
    // succeed at once.
    if (s_.c.link.activeOperation != Operation::WritingParameters) return 1;
    if (!wait([&] { return s_.c.link.activeOperation != Operation::WritingParameters; })) return 1;
    return shownSince(from, text(TxtWriteDone)) ? 0 : 1;
}

int Commands::pulse()
{
    if (!connect() || !select()) return 1;
    pulseStarted_ = false;
    // Taken before the press, so that a quick reply is not missed. The command succeeds on the
    // next reply of this kind and does not wait for the train to finish.
    const int before = repliesOf_[LetterPulseCount];
    if (!press(PulseButton, KVT_TR("脉冲输出"))) return 1;
    if (!pulseStarted_) return 1;
    return wait([&] { return repliesOf_[LetterPulseCount] > before; }) ? 0 : 1;
}

int Commands::aperture()
{
    if (!connect() || !select()) return 1;
    const int before = framesOf_[LetterAperture];
    if (!press(ApertureButton, KVT_TR("光阑位置"))) return 1;
    // An unchanged count means the press put no request on the line, so there would be no answer
    // to wait for.
    if (framesOf_[LetterAperture] == before)
        return fail(tr(KVT_TR("光阑位置")) + " sent nothing: the stage type of @" + std::to_string(o_->address) +
                    " is not the motorized aperture");
    // Every request sent so far has its answer, the last one shown.
    if (!wait([&] { return repliesOf_[LetterAperture] >= framesOf_[LetterAperture]; })) return 1;
    s_.out.value("diameter", s_.c.panel.positionField,
                 "diameter: " + formatDouble(s_.c.panel.positionField) + " mm");
    return 0;
}

int Commands::estimate()
{
    std::string why;
    // The status is returned as it came, not as fail() gives it, because a bad cycle count yields
    // 2 instead of 1.
    const int status = estimateProgram(*o_, s_.out, why);
    if (status != 0) fail(why);
    return status;
}

// Reports the position kept for an address, with its unit if one is known. Without printed the
// text is empty, while the value itself is still passed on.
void Commands::showPosition(int address, bool printed)
{
    const AddressRecord& rec = s_.c.records.ofAddress(address);
    // The unit the panel shows beside the travel for this address's stage.
    std::string unit;
    // A stored custom unit goes before the one in the stage table. Other valid rows are either
    // rotation, in degrees, or travel in millimetres; an invalid type leaves the unit empty.
    if (rec.stageType == StageOthers)
        unit = rec.custom.stored ? rec.custom.unit : s_.c.stageTable.row(StageOthers).unit;
    else if (validStageType(rec.stageType))
        unit = isRotationRow(rec.stageType) ? "deg" : "mm";
    s_.out.value("position", std::map<int, double>{{address, rec.position}},
                 printed ? "position: " + formatDouble(rec.position) + (unit.empty() ? "" : " " + unit)
                         : "");
    if (!unit.empty()) s_.out.value("unit", unit, "");
}

int Commands::position()
{
    // What the panel keeps: nothing is asked of the controller.
    showPosition(o_->address, true);
    return 0;
}

int Commands::zero()
{
    if (!connect() || !select()) return 1;
    if (!press(ZeroButton, KVT_TR("显示置零"))) return 1;
    // The record is the proof: a position other than 0 after the press means the reset did not
    // take place.
    if (s_.c.records.ofAddress(o_->address).position != 0) return 1;
    showPosition(o_->address, true);
    return 0;
}

// ---- Without a port.

int estimateProgram(const Options& o, Output& out, std::string& why)
{
    // Reads the file and works out duration and travel without a panel. On failure the reason is
    // left in why and nothing is written to the output.
    ProgramFileContent content;
    if (const auto bad = readProgramFile(o.file, content)) {
        why = fill(kProgramLoadFailed, o.file, *bad);
        return 1;
    }
    if (content.steps.empty()) {
        why = fill(kProgramFileEmpty, o.file);
        return 1;
    }
    // std::stol throws on text that does not start with a number, so the option must have been
    // checked before. Without the option one cycle is assumed.
    const long cycles = o.cycles ? std::stol(*o.cycles) : 1;
    if (cycles < 1 || cycles > 10000) {
        why = "--cycles takes 1..10000";
        return 2;
    }
    const std::size_t n = static_cast<std::size_t>(groupSize(o.mode));
    // The steps are taken in groups of the mode's size, so none may be left over: 5 steps in
    // groups of 2 leave 1 and are refused.
    if (content.steps.size() % n != 0) {
        why = std::to_string(content.steps.size()) + " steps do not make whole groups of " +
              std::to_string(n);
        return 1;
    }
    const RunEstimate e = estimateRun(content.steps, o.mode, static_cast<std::size_t>(cycles));
    // Rounds to the nearest millisecond: 1499 us gives 1 and 1500 us gives 2.
    const std::int64_t ms = (e.totalUs + 500) / 1000;
    char duration[64];
    // Hours are not limited to a day. 3723004 ms comes out as 1:02:03.004.
    std::snprintf(duration, sizeof duration, "%lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    out.value("steps", static_cast<std::int64_t>(content.steps.size()),
              "steps: " + std::to_string(content.steps.size()) + " x " + std::to_string(cycles) +
                  " cycles");
    out.value("cycles", static_cast<std::int64_t>(cycles), "");
    out.value("duration", std::string(duration), std::string("duration: ") + duration);
    out.value("duration-ms", ms, "");
    std::map<int, double> travel;
    std::string lines;
    for (const auto& [address, t] : e.netTravel) {
        char line[64];
        // The mask leaves one hexadecimal digit, so address 10 is shown as "@A", while the map
        // below is keyed by the number.
        std::snprintf(line, sizeof line, "travel @%X: %+.6f", address & 0x0F, t);
        lines += (lines.empty() ? "" : "\n") + std::string(line);
        travel[address & 0x0F] = t;
    }
    out.value("travel", travel, lines);
    return 0;
}

// Joins the names with line breaks between them and none at the end; an empty list gives an empty
// text.
void listPorts(const std::vector<std::string>& names, Output& out)
{
    std::string lines;
    for (const std::string& name : names) lines += (lines.empty() ? "" : "\n") + name;
    out.value("ports", names, lines);
}

}  // namespace kvt::cli
