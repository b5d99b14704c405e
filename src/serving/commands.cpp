/*
 * Carries out one command at a time by working the panel's own controls and then reading what the
 * panel shows or sends. run() keeps the options for the length of the command, waits for an idle
 * line where one is needed, dispatches through carryOut() and puts the fields back. A typical
 * method connects, selects an address, fills fields, presses a button, waits on the engine or the
 * link, and judges the outcome by the message boxes or by frame and reply counters. The
 * constructor's observers feed those counters, and its callbacks answer the dialogs that a press
 * opens.
 */
#include "serving/commands.h"

#include <cstdio>

#include "serving/pattern_command.h"
#include "panel/panel_status.h"

namespace kvt::cli {

namespace {

// Indexed by the numeric value of the run mode in runProgram(), so the order here must follow that
// enumeration.
const int kModeRadios[] = {SequentialRadio, Sync2Radio, Sync3Radio, Sync4Radio};

}  // namespace

Commands::Commands(Frontend& s) : s_(s)
{
    // Both observers capture this, so the object must stay in place and outlive their use by the
    // panel.
    s_.c.frameObserver = [this](const Frame& f) {
        // The byte at index 4 is the command letter; a frame of four bytes or fewer has none and
        // is not counted. Counting does not depend on verbose, because pulse() and aperture()
        // decide their outcome by it.
        if (f.size() > 4) ++framesOf_[f[4]];
        if (s_.verbose) s_.out.frame(hexBytes(f.data(), f.size()));
    };
    s_.c.replyObserver = [this](const std::string& line) {
        // A reply is filed under the letter the link holds at this moment, not under anything read
        // from the line itself.
        ++repliesOf_[s_.c.link.replyLetter];
        std::string shown = line;
        // Only the printed copy loses its line end; a line without a final CR LF is shown whole.
        if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\r\n") == 0)
            shown.resize(shown.size() - 2);
        s_.out.reply(shown);
    };
    s_.view.dialogs[ParamDialog] = [this] { return answerParamDialog(); };
    s_.view.dialogs[PulseDialog] = [this] { return answerPulseDialog(); };
    s_.view.dialogs[CustomStageDialog] = [this] { return answerCustomDialog(); };
}

int Commands::run(const Options& o)
{
    // Borrowed, not copied: the options must live until run() returns. The pointer is cleared at
    // the end, and stop() takes a null pointer to mean that no command is under way.
    o_ = &o;
    kept_ = s_.c.panel.keep({MoveToEdit});
    failure_.clear();
    stopped_ = false;
    s_.out.forgetMessage();
    int status = 1;
    // What an earlier command left going on (a scan or a run past its time
    // limit) ends first: the panel would refuse the next one meanwhile.
    const bool local = o.command == Command::Ports || o.command == Command::Estimate ||
                       o.command == Command::Position || o.command == Command::Status ||
                       o.command == Command::Pattern ||
                       o.command == Command::Log ||
                       o.command == Command::Mark || o.command == Command::Marks;
    // When the wait for an idle panel fails, carryOut() is not called and status keeps its initial
    // 1.
    if (local || idle() || wait([&] { return idle(); })) status = carryOut(o.command);
    // Its values are its own, whatever its outcome: they are not what the
    // operator's next jog moves, nor a field the next command finds typed.
    putFieldsBack();
    // A method may return 1 without a reason of its own. The panel's last message then serves,
    // which is why the old one was forgotten above; with no message either, the command's name is
    // used.
    if (status != 0 && failure_.empty()) {
        failure_ = s_.out.lastMessage();
        if (failure_.empty()) failure_ = std::string(commandName(o.command)) + " did not succeed";
    }
    o_ = nullptr;
    return status;
}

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
        case Command::Reset:
            return reset();
        case Command::Limits:
            return limits();
        case Command::Status:
            return status();
        case Command::Log:
            return positionLog();
        // These cases leave the switch and reach the final return 1, as would a value the switch
        // does not list.
        case Command::Session:  // the front end's own
        case Command::Serve:
        case Command::Stop:
        case Command::Quit:
        case Command::Plot:     // drawn before any panel starts
            break;
        case Command::Pattern: {
            std::string why;
            const int status = writePattern(*o_, s_.c.records, s_.c.panel.speedIndex, s_.out, why);
            if (status != 0) fail(why);
            return status;
        }
        case Command::MoveTo:
            return moveTo();
        case Command::Mark:
            return mark();
        case Command::Goto:
            return goTo();
        case Command::Marks:
            return marks();
    }
    return 1;
}

bool Commands::open()
{
    failure_.clear();
    s_.out.forgetMessage();
    if (connect()) return true;
    if (failure_.empty()) failure_ = s_.out.lastMessage();
    return false;
}

bool Commands::idle() const
{
    // A lost port ended whatever was under way.
    if (!s_.c.link.linkOpen) return !s_.c.engine.running();
    return !s_.c.engine.running() && !s_.c.pulse.awaiting() &&
           s_.c.link.activeOperation == Operation::Idle;
}

bool Commands::stoppable() const
{
    return s_.c.engine.running() || s_.c.scan.active();
}

void Commands::stop()
{
    // The mark is set only while a command is being carried out, and run() clears it for the next
    // one. A run left over from an earlier command can still be stopped between commands.
    if (o_) stopped_ = true;
    if (s_.c.engine.running()) s_.c.onCommand(StopButton);
    // The window offers no Stop for a scan; a script's ends it at once, with
    // what it found so far, as a controller's restart does.
    if (s_.c.scan.active()) {
        // Noted before finishNow() ends the scan; scan() uses it to tell a stopped scan from a
        // completed one.
        scanStoppedAt_ = s_.c.scan.probe();
        s_.c.guarded([&] { s_.c.scan.finishNow(); });
    }
}

// ---- The commands.

int Commands::scan()
{
    scanStoppedAt_ = 0;
    if (!connect() || !press(ScanButton, KVT_TR("扫描"))) return 1;
    // Boxes shown before this point belong to earlier work and are not searched for the result.
    const std::size_t from = s_.view.messages.size();
    if (!wait([&] { return s_.c.link.activeOperation != Operation::Scanning; })) return 1;
    const std::string found = text(TxtScanFound);
    const auto& m = s_.view.messages;
    std::vector<int> addresses;
    bool listed = false;
    // The first box that begins with the "found" text is taken and the loop ends there.
    // "@1;@2;@A;" gives 1, 2 and 10, as the letters A to F stand for 10 to 15; other characters
    // after an @ are skipped.
    for (std::size_t i = from; i < m.size() && !listed; ++i) {
        if (m[i].compare(0, found.size(), found) != 0) continue;
        // The box lists them as the panel names them: "@1;@2;@A;".
        for (std::size_t at = m[i].find('@', found.size());
             at != std::string::npos && at + 1 < m[i].size(); at = m[i].find('@', at + 1)) {
            const char d = m[i][at + 1];
            if (d >= '1' && d <= '9') addresses.push_back(d - '0');
            if (d >= 'A' && d <= 'F') addresses.push_back(d - 'A' + 10);
        }
        listed = true;
    }
    // Stopped before its last address: what it found so far, and that it stopped.
    if (scanStoppedAt_ >= 1 && scanStoppedAt_ <= 15) {
        s_.out.value("addresses", addresses, "");
        std::string names;
        for (int a : addresses) names += " " + addressName(static_cast<std::uint8_t>(a));
        return fail("scan stopped at " + addressName(static_cast<std::uint8_t>(scanStoppedAt_)) +
                    "; found" + (names.empty() ? " none" : names));
    }
    if (!listed) return 1;
    s_.out.value("addresses", addresses, "");
    return 0;
}

int Commands::info()
{
    if (!connect() || !select()) return 1;
    const PanelParameters& p = s_.c.panel.params;
    // The mask keeps the number to two hex digits, so the text takes four characters and a
    // terminator and fits the buffer.
    char flags[8];
    std::snprintf(flags, sizeof flags, "0x%02X", p.controllerFlags & 0xFF);
    auto number = [&](const char* key, std::int64_t v) {
        s_.out.value(key, v, std::string(key) + ": " + std::to_string(v));
    };
    s_.out.value("model", s_.c.panel.modelText, "model: " + s_.c.panel.modelText);
    // The panel holds the address from zero, the operator counts from one: code 0 is shown as
    // address 1.
    number("address", p.deviceAddressCode + 1);
    s_.out.value("flags", std::int64_t{p.controllerFlags & 0xFF}, std::string("flags: ") + flags);
    number("microsteps", microstepsOf(p.microstepCode));
    number("ramp", p.stepFactor);
    number("start-speed", p.startSpeed);
    number("key-speed", p.keySpeed);
    return 0;
}

int Commands::stage()
{
    if (!connect() || !select()) return 1;
    return applyStage(*o_->row) ? 0 : 1;
}

int Commands::jog()
{
    if (!connect() || !select()) return 1;
    if (o_->row && !applyStage(*o_->row)) return 1;
    const int direction = o_->direction.value_or(0);
    // A direction that was given is chosen in any case. Without one, entry 0 is the default and
    // the list is touched only if it stands elsewhere.
    if ((o_->direction || s_.view.selection(DirectionList) != direction) &&
        !choose(DirectionList, direction, "direction"))
        return 1;
    // Speeds count from 1 on the command line and from 0 in the list, so speed 5 picks index 4.
    if (o_->speed && !choose(SpeedList, *o_->speed - 1, "speed " + std::to_string(*o_->speed)))
        return 1;
    if (!type(TravelEdit, o_->travel, "the travel")) return 1;
    if (!typeOwn(CyclesEdit, o_->cycles, "1", "the cycles")) return 1;
    if (!typeOwn(DelayEdit, o_->delay, "0", "the delay")) return 1;
    // Taken before the press, so that a box shown during the press itself is counted too.
    const std::size_t from = s_.view.messages.size();
    if (!press(JogButton, KVT_TR("点动执行"))) return 1;
    if (!s_.c.engine.running()) return 1;  // refused: its box says why
    const bool ended = wait([&] { return !s_.c.engine.running(); });
    showPosition(o_->address, false);  // a stopped jog moved too
    if (!ended) return 1;
    // The engine also stops running after a failure or a stop, so success needs one of the two
    // completion boxes to have appeared since the press.
    return shownSince(from, text(TxtRunDone)) || shownSince(from, text(TxtSyncRunDone)) ? 0 : 1;
}

int Commands::runProgram()
{
    if (!connect()) return 1;
    const int radio = kModeRadios[static_cast<int>(o_->mode)];
    // The view does not group radio buttons, so the other three are cleared by hand before the
    // press reports the choice.
    for (int r : kModeRadios) s_.view.setChecked(r, r == radio);
    if (!press(radio, "the run mode")) return 1;
    // The load button asks the view for a file, and ConsoleView::chooseFile() answers with this
    // one; it must be set before the press.
    s_.view.file = o_->file;
    if (!press(LoadButton, KVT_TR("调入方案"))) return 1;
    if (s_.c.program.empty()) return 1;  // not loaded: its box says why
    // Keyed by address, so an address used by several steps is reported once.
    std::map<int, double> moved;
    for (const ProgramStep& step : s_.c.program.steps()) moved[step.address] = 0;
    if (!typeOwn(CyclesEdit, o_->cycles, "1", "the cycles")) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!press(RunButton, KVT_TR("运行方案"))) return 1;
    if (!s_.c.engine.running()) return 1;
    const bool ended = wait([&] { return !s_.c.engine.running(); });
    // Filled in and reported before the early return, so an interrupted run still tells where the
    // stages are. An address outside 1 to 15 has no record looked up and keeps 0.
    for (auto& [address, position] : moved)
        if (address >= 1 && address <= 15) position = s_.c.records.ofAddress(address).position;
    s_.out.value("position", moved, "");
    if (!ended) return 1;
    return shownSince(from, text(TxtRunDone)) || shownSince(from, text(TxtSyncRunDone)) ? 0 : 1;
}

int Commands::write()
{
    if (!connect() || !select()) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!press(ParamButton, KVT_TR("参数设置"))) return 1;
    // The press can return with nothing being written, for instance when the dialog was cancelled;
    // waiting would then end at once and prove nothing.
    if (s_.c.link.activeOperation != Operation::WritingParameters) return 1;
    if (!wait([&] { return s_.c.link.activeOperation != Operation::WritingParameters; })) return 1;
    return shownSince(from, text(TxtWriteDone)) ? 0 : 1;
}

int Commands::pulse()
{
    if (!connect() || !select()) return 1;
    pulseStarted_ = false;
    // The counters run on across commands, so only the growth since this point tells of this pulse
    // command.
    const int before = repliesOf_[LetterPulseCount];
    if (!press(PulseButton, KVT_TR("脉冲输出"))) return 1;
    if (!pulseStarted_) return 1;
    // A chain given up at its deadline has said so in a box: nothing more comes.
    if (!wait([&] { return repliesOf_[LetterPulseCount] > before || !s_.c.pulse.awaiting(); })) return 1;
    // The wait also ends when the pulse chain stops awaiting, so the reply count is checked again
    // to tell an answer from a chain given up.
    return repliesOf_[LetterPulseCount] > before ? 0 : 1;
}

int Commands::aperture()
{
    if (!connect() || !select()) return 1;
    // Compared after the press: if the count has not grown, no request went out and there is no
    // answer to wait for.
    const int before = framesOf_[LetterAperture];
    // The button is off on any other stage; say why rather than only that.
    if (s_.c.records.ofAddress(o_->address).stageType != StageKvt8820)
        return fail(tr(KVT_TR("光阑位置")) + " is off: the stage type of @" +
                    std::to_string(o_->address) + " is not the motorized aperture");
    if (!press(ApertureButton, KVT_TR("光阑位置"))) return 1;
    if (framesOf_[LetterAperture] == before)
        return fail(tr(KVT_TR("光阑位置")) + " sent nothing: the stage type of @" + std::to_string(o_->address) +
                    " is not the motorized aperture");
    // Every request sent so far has its answer, the last one shown.
    if (!wait([&] { return repliesOf_[LetterAperture] >= framesOf_[LetterAperture]; })) return 1;
    s_.out.value("diameter", s_.c.panel.positionField,
                 "diameter: " + formatDouble(s_.c.panel.positionField) + " mm");
    return 0;
}

// Works from the program file and the stored time factors without connecting. The status is passed
// on unchanged, so a usage error stays 2.
int Commands::estimate()
{
    std::string why;
    const int status = estimateProgram(*o_, s_.c.records.timeFactors(), s_.out, why);
    if (status != 0) fail(why);
    return status;
}

}  // namespace kvt::cli
