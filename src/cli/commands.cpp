#include "cli/commands.h"

#include <cstdio>

namespace kvt::cli {

namespace {

const int kModeRadios[] = {SequentialRadio, Sync2Radio, Sync3Radio, Sync4Radio};
const int kInputRadios[] = {ParamInputRadio0, ParamInputRadio1, ParamInputRadio2, ParamInputRadio3};

std::string hexLine(const Frame& f)
{
    return "> " + hexBytes(f.data(), f.size());
}

}  // namespace

Commands::Commands(Session& s, const Options& o) : s_(s), o_(o)
{
    s_.c.frameObserver = [this](const Frame& f) {
        if (f.size() > 4) ++framesOf_[f[4]];
        if (o_.verbose) {
            if (s_.view.muted && s_.view.muted()) return;
            s_.out << hexLine(f) << '\n';
            s_.out.flush();
        }
    };
    s_.c.replyObserver = [this](const std::string& line) {
        ++repliesOf_[s_.c.link.replyLetter];
        if (s_.view.muted && s_.view.muted()) return;
        std::string shown = line;
        if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\r\n") == 0)
            shown.resize(shown.size() - 2);
        s_.out << shown << '\n';
        s_.out.flush();
    };
    s_.view.dialogs[ParamDialog] = [this] { return answerParamDialog(); };
    s_.view.dialogs[PulseDialog] = [this] { return answerPulseDialog(); };
    s_.view.dialogs[CustomStageDialog] = [this] { return answerCustomDialog(); };
}

int Commands::run()
{
    switch (o_.command) {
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
        case Command::Ports:
        case Command::Estimate:  // needs no panel: answered before it starts
        case Command::Plot:
            break;
    }
    return 1;
}

// ---- Steps shared by the commands.

int Commands::fail(const std::string& why)
{
    s_.err << "stagectl: " << why << '\n';
    return 1;
}

bool Commands::wait(const std::function<bool()>& done)
{
    // A lost port ends every wait: nothing more will come.
    return s_.waitUntil([&] { return done() || !s_.c.link.linkOpen; }) && s_.c.link.linkOpen;
}

bool Commands::shownSince(std::size_t from, const std::string& text) const
{
    const auto& m = s_.view.messages;
    for (std::size_t i = from; i < m.size(); ++i)
        if (m[i] == text) return true;
    return false;
}

bool Commands::press(int ctl, const char* caption)
{
    if (!s_.view.isEnabled(ctl)) {
        fail(tr(caption) + " is not available now");
        return false;
    }
    s_.c.onCommand(ctl);
    return true;
}

bool Commands::choose(int ctl, int index, const std::string& what)
{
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
    if (!s_.view.type(ctl, text)) {
        fail(what + " cannot be typed into now");
        return false;
    }
    return true;
}

bool Commands::connect()
{
    const std::vector<std::string> names = s_.view.items(PortList);
    int index = -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == s_.portName) index = static_cast<int>(i);
    if (index < 0) {
        fail("no port named " + s_.portName + " (see stagectl ports)");
        return false;
    }
    s_.view.choose(PortList, index);
    s_.c.onCommand(ConnectButton);
    return s_.c.link.linkOpen && s_.c.port.isOpen();
}

bool Commands::select()
{
    const int index = o_.address - 1;
    if (!s_.view.choose(AddressList, index)) return false;
    s_.c.onCommand(AddressList);
    if (s_.c.link.activeOperation == Operation::ReadingParameters &&
        !wait([&] { return s_.c.link.activeOperation != Operation::ReadingParameters; }))
        return false;
    // A time-out clears the selection; a finished read leaves the settings known.
    return s_.view.selection(AddressList) == index &&
           s_.c.records.ofAddress(o_.address).deviceAddressCode >= 0 &&
           !s_.c.panel.modelText.empty();
}

bool Commands::applyStage(int row)
{
    const std::size_t before = s_.view.messages.size();
    customAccepted_ = false;
    if (!choose(StageTypeList, row, "stage type " + std::to_string(row))) return false;
    if (row == StageOthers && !customAccepted_) return false;
    // The confirmation box shows the resolution; refusals show their own text.
    const auto& m = s_.view.messages;
    if (m.size() == before) return false;
    const std::string& last = m.back();
    for (int refusal : {TxtSelectAddressFirst, TxtSelectStageType, TxtBadMicrostepsRes})
        if (last == text(refusal)) return false;
    return true;
}

// ---- Sub-dialogs, answered as the operator would fill them in.

bool Commands::answerParamDialog()
{
    ConsoleView& v = s_.paramView;
    ParamSetDialog& logic = s_.c.paramDialog;
    v.closedWith.reset();
    auto cancel = [&](const std::string& why) {
        fail(why);
        logic.onCommand(IdCancel);
        return false;
    };
    auto pick = [&](int ctl, int index, bool forwarded) {
        if (!v.choose(ctl, index)) return false;
        if (forwarded) logic.onCommand(ctl);
        return true;
    };
    if (o_.newAddress && !pick(ParamAddressList, *o_.newAddress - 1, false))
        return cancel("--address cannot be set in the dialog now");
    if (o_.microsteps && !pick(ParamMicrostepList, microstepCodeOf(*o_.microsteps), true))
        return cancel("--microsteps cannot be set in the dialog now");
    if (o_.ramp && !v.type(ParamStepFactorEdit, *o_.ramp))
        return cancel("--ramp cannot be set in the dialog now");
    if (o_.startSpeed && !pick(ParamStartSpeedList, *o_.startSpeed - 1, true))
        return cancel("start speed " + std::to_string(*o_.startSpeed) + " is not offered (" +
                      std::to_string(v.itemCount(ParamStartSpeedList)) + " speeds)");
    if (o_.keySpeed && !pick(ParamKeySpeedList, *o_.keySpeed - 1, true))
        return cancel("key speed " + std::to_string(*o_.keySpeed) + " is not offered (" +
                      std::to_string(v.itemCount(ParamKeySpeedList)) + " speeds)");
    if (o_.flags) {
        const int f = *o_.flags;
        // Bit 3 has no control in the dialog: it is written back as it was read.
        if ((f & 8) != (logic.workingParameters.gratingRuler & 1) << 3)
            return cancel("--flags bit 3 cannot be changed from the panel");
        bool ok = v.check(ParamReturnCheck, f & 1) && v.check(ParamPulseOutputCheck, f & 2) &&
                  v.check(ParamControlInputCheck, f & 4) && v.choose(ParamDecayList, (f >> 4) & 3);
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
    v.type(PulseHighEdit, o_.high);
    v.type(PulseLowEdit, o_.low);
    v.type(PulseCountEdit, o_.count);
    const int before = framesOf_[LetterPulseHigh];
    logic.onCommand(PulseStartButton);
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
    if (v.type(CustomStepValueEdit, o_.step)) logic.onCommand(CustomStepValueEdit);
    if (v.type(CustomUnitEdit, o_.unit)) logic.onCommand(CustomUnitEdit);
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
    for (std::size_t i = from; i < m.size(); ++i)
        if (m[i].compare(0, found.size(), found) == 0) return 0;
    return 1;
}

int Commands::info()
{
    if (!connect() || !select()) return 1;
    const PanelParameters& p = s_.c.panel.params;
    char flags[8];
    std::snprintf(flags, sizeof flags, "0x%02X", p.controllerFlags & 0xFF);
    s_.out << "model: " << s_.c.panel.modelText << '\n'
           << "address: " << p.deviceAddressCode + 1 << '\n'
           << "flags: " << flags << '\n'
           << "microsteps: " << microstepsOf(p.microstepCode) << '\n'
           << "ramp: " << p.stepFactor << '\n'
           << "start-speed: " << p.startSpeed << '\n'
           << "key-speed: " << p.keySpeed << '\n';
    s_.out.flush();
    return 0;
}

int Commands::stage()
{
    if (!connect() || !select()) return 1;
    return applyStage(*o_.row) ? 0 : 1;
}

int Commands::jog()
{
    if (!connect() || !select()) return 1;
    if (o_.row && !applyStage(*o_.row)) return 1;
    if (o_.direction && !choose(DirectionList, *o_.direction, "direction")) return 1;
    if (o_.speed && !choose(SpeedList, *o_.speed - 1, "speed " + std::to_string(*o_.speed)))
        return 1;
    if (!type(TravelEdit, o_.travel, "the travel")) return 1;
    if (o_.cycles && !type(CyclesEdit, *o_.cycles, "the cycles")) return 1;
    if (o_.delay && !type(DelayEdit, *o_.delay, "the delay")) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!press(JogButton, KVT_TR("点动执行"))) return 1;
    if (!s_.c.engine.running()) return 1;  // refused: its box says why
    if (!wait([&] { return !s_.c.engine.running(); })) return 1;
    return shownSince(from, text(TxtRunDone)) || shownSince(from, text(TxtSyncRunDone)) ? 0 : 1;
}

int Commands::runProgram()
{
    if (!connect()) return 1;
    const int radio = kModeRadios[static_cast<int>(o_.mode)];
    for (int r : kModeRadios) s_.view.setChecked(r, r == radio);
    if (!press(radio, "the run mode")) return 1;
    s_.view.file = o_.file;
    if (!press(LoadButton, KVT_TR("调入方案"))) return 1;
    if (s_.c.program.empty()) return 1;  // not loaded: its box says why
    if (o_.cycles && !type(CyclesEdit, *o_.cycles, "the cycles")) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!press(RunButton, KVT_TR("运行方案"))) return 1;
    if (!s_.c.engine.running()) return 1;
    if (!wait([&] { return !s_.c.engine.running(); })) return 1;
    return shownSince(from, text(TxtRunDone)) || shownSince(from, text(TxtSyncRunDone)) ? 0 : 1;
}

int Commands::write()
{
    if (!connect() || !select()) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!press(ParamButton, KVT_TR("参数设置"))) return 1;
    if (s_.c.link.activeOperation != Operation::WritingParameters) return 1;
    if (!wait([&] { return s_.c.link.activeOperation != Operation::WritingParameters; })) return 1;
    return shownSince(from, text(TxtWriteDone)) ? 0 : 1;
}

int Commands::pulse()
{
    if (!connect() || !select()) return 1;
    pulseStarted_ = false;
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
    if (framesOf_[LetterAperture] == before)
        return fail(tr(KVT_TR("光阑位置")) + " sent nothing: the stage type of @" + std::to_string(o_.address) +
                    " is not the motorized aperture");
    // Every request sent so far has its answer, the last one shown.
    if (!wait([&] { return repliesOf_[LetterAperture] >= framesOf_[LetterAperture]; })) return 1;
    s_.out << "diameter: " << formatDouble(s_.c.panel.positionField) << " mm\n";
    s_.out.flush();
    return 0;
}

}  // namespace kvt::cli
