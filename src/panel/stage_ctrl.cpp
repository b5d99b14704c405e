#include "panel/stage_ctrl.h"

#include "panel/enabling.h"
#include "panel/leaving.h"
#include "base/texts.h"
#include "panel/window_width.h"
#include "panel/editing.h"

namespace kvt {

StageCtrl::StageCtrl(SerialPort& p, Clock& c, View& v, Profile& pr)
    : port(p), clock(c), view(v), profile(pr)
{
    paramDialog.attach(&stageTable, &stagePanel.workingMicrostepCode);
    pulseDialog.send = [this](const Payload& payload) {
        send(payload);
        pulse.onStarted(payload[1]);
    };
}

void StageCtrl::onInit()
{
    guarded([&] {
        // The lists whose items never change; the window is created with them.
        view.setItems(AddressList, numberItems(15));
        std::vector<std::string> codes = numberItems(15);
        codes.emplace_back();  // a code the list cannot name shows blank
        view.setItems(DeviceAddressList, codes);
        view.setItems(MicrostepList, microstepItemTexts());
        connection.fillPortList();
        stagePanel.onInit();
        loadLimits(records, profile);
        journal.start(restorePositions(records, profile));
        marks.load();
        panel.addressIndex = -1;
        apply(PanelEvent::StartUp);
        progState.runMode = RunMode::Sequential;
        view.setChecked(SequentialRadio, true);
        view.setChecked(Sync2Radio, false);
        view.setChecked(Sync3Radio, false);
        view.setChecked(Sync4Radio, false);
        log.setTrace(kTraceStart);
        view.resize(kCollapsedRect.width, kCollapsedRect.height);
        view.setItems(DirectionList, {kDirectionRemote, kDirectionLocal});
        view.setSelection(DirectionList, panel.direction);
        log.writeHelp();
        panel.refreshPanel();
    });
}

void StageCtrl::onCommand(int ctl)
{
    // Never held behind a pause: run later, it would read fields that a
    // client has put back since. While the run pauses it holds the line, so
    // whatever needs the line is refused now; a Stop ends the pause with the run.
    guarded([&] { handleCommand(ctl); });
    drainDeferred();
}

bool StageCtrl::pulseHoldsLine(int ctl)
{
    if (!pulse.awaiting()) return false;
    switch (ctl) {
    case RunButton:
    case JogButton:
    case MoveToButton:
    case JogForwardKey:
    case JogBackwardKey:
    case StageResetButton:
    case ApertureButton:
    case ScanButton:
    case ParamButton:
    case PulseButton:
        message(fill(kPulseHoldsLine, addressName(pulse.target())));
        return true;
    default:
        return false;
    }
}

void StageCtrl::handleCommand(int ctl)
{
    if (pulseHoldsLine(ctl)) return;
    switch (ctl) {
    case ConnectButton:
        connection.onConnectButton();
        break;
    case WidthLabel:
        toggleWindowWidth(view, panel);
        break;
    case StageTypeList:
        stagePanel.applyStageType();
        break;
    case ResolutionLabel:
        stagePanel.showFormula();
        break;
    case AddButton:
        addStep.add();
        break;
    case SaveButton:
        files.save();
        break;
    case LoadButton:
        files.load();
        break;
    case DeleteButton:
        editing.deleteLast();
        break;
    case ClearButton:
        editing.clear();
        break;
    case SequentialRadio:
        editing.chooseRunMode(RunMode::Sequential);
        break;
    case Sync2Radio:
        editing.chooseRunMode(RunMode::Sync2);
        break;
    case Sync3Radio:
        editing.chooseRunMode(RunMode::Sync3);
        break;
    case Sync4Radio:
        editing.chooseRunMode(RunMode::Sync4);
        break;
    case AutoSequenceCheck:
        editing.toggleAutoSequence();
        break;
    case RunButton:
        // The button is off while the line is busy; a script or a late click
        // must not start a run over a scan, a read or another run.
        if (!linkBusy()) engine.run();
        break;
    case StopButton:
        engine.stop();
        break;
    case AddressList:
        selections.addressSelected();
        break;
    case SpeedList:
        selections.speedSelected();
        break;
    case DirectionList:
        selections.directionSelected();
        break;
    case JogButton:
        manual.jog();
        break;
    case MoveToButton:
        manual.moveTo();
        break;
    case JogForwardKey:
    case JogBackwardKey:
        manual.jogToward(ctl == JogForwardKey ? 0 : 1);
        break;
    case StageResetButton:
        manual.stageReset();
        break;
    case ZeroButton:
        manual.displayZero();
        break;
    case ApertureButton:
        manual.aperturePosition();
        break;
    case ScanButton:
        if (!linkBusy()) scan.start();
        break;
    case ParamButton:
        paramWrite.openDialog();
        break;
    case PulseButton:
        // Its chain would take the line from the exchange that holds it.
        if (linkBusy())
            message(kPulseLineBusy);
        else
            pulse.openDialog();
        break;
    case PositionLogCheck:
        positionLogPanel.toggle();
        break;
    case PositionLogFileButton:
        positionLogPanel.chooseFile();
        break;
    default:
        break;
    }
}

void StageCtrl::onReceive(const std::uint8_t* data, std::size_t n)
{
    if (paused_) {
        guarded([&] { dispatch.hold(data, n); });
    } else {
        guarded([&] { dispatch.receive(data, n); });
    }
    // A restart notice may have ended the run that paused.
    drainDeferred();
}

void StageCtrl::onCommEvent()
{
    if (paused_) {
        deferred_.push_back([this] { onCommEvent(); });
        return;
    }
    guarded([&] { dispatch.commEvent(); });
    drainDeferred();
}

void StageCtrl::onPortLost(PortLoss how)
{
    // At once, also during a pause: what the pause holds back cannot go out
    // anyway, and the operator is told now, not when it ends.
    guarded([&] { connection.onPortLost(how); });
    drainDeferred();
}

void StageCtrl::defer(std::function<void()> event, bool first)
{
    if (first)
        deferred_.push_front(std::move(event));
    else
        deferred_.push_back(std::move(event));
}

void StageCtrl::onTimer(int id)
{
    if (paused_) {
        // Ticks that come during a pause wait behind it, like every other event.
        deferred_.push_back([this, id] { onTimer(id); });
        return;
    }
    {
        Panel::RefreshHold hold(panel);
        guarded([&] { handleTimer(id); });
        // Every tick ends with the copy, also one that a port error cut short.
        if (id == RunTimerId || id == SettingsTimerId || id == ScanTimerId)
            guarded([&] { selections.positionCopy(); });
    }
    drainDeferred();
}

void StageCtrl::handleTimer(int id)
{
    switch (id) {
    case RunTimerId:
        engine.onRunTimer();
        break;
    case SettingsTimerId:
        paramRead.onSettingsTimeout();
        break;
    case ScanTimerId:
        scan.onTick();
        break;
    case ReplyTimerId:
        engine.onReplyDeadline();
        break;
    case PulseReplyTimerId:
        pulse.onDeadline();
        break;
    case PortWatchTimerId:
        connection.onPortWatchTick();
        break;
    default:
        break;
    }
}

void StageCtrl::onEnter()
{
    // The check and its message stay; closing is the close box's alone.
    guarded([&] { panel.readPanel(); });
}

bool StageCtrl::mayClose()
{
    bool ok = false;
    guarded([&] { ok = confirmLeaving(view, owner, program, Leaving::Close); });
    return ok;
}

void StageCtrl::onDestroy()
{
    guarded([&] {
        clock.stopTimer(RunTimerId);
        clock.stopTimer(SettingsTimerId);
        clock.stopTimer(ScanTimerId);
        clock.stopTimer(ReplyTimerId);
        clock.stopTimer(PulseReplyTimerId);
        stagePanel.saveRecords();
        engine.onShutdown();
        // Nothing that was held or paused runs after the window is gone.
        endPause();
        deferred_.clear();
        keepPositions(records, profile);
        journal.close();
        connection.closeOnDestroy();
    });
}

void StageCtrl::keepStages()
{
    // Every event passes here: compared field by field, nothing formatted.
    bool changed = false;
    for (std::size_t i = 0; i < stagesKept_.size(); ++i) {
        const AddressRecord& r = records[i];
        KeptStage now{r.stageType, r.resolution, unitOf(r)};
        if (now == stagesKept_[i]) continue;
        stagesKept_[i] = std::move(now);
        changed = true;
    }
    // The first look only learns what the profile already holds.
    const bool first = !stagesLearned_;
    stagesLearned_ = true;
    if (!changed || first) return;
    stagePanel.saveRecords();
    profile.flush();
}

bool StageCtrl::setLimits(int address, const TravelLimits& limits)
{
    if (address < 1 || address > AddressRecords::kAddresses || !validLimits(limits)) return false;
    records.ofAddress(address).limits = limits;
    saveLimits(address - 1, limits, profile);
    return true;
}

bool StageCtrl::confirmPosition(int address)
{
    if (address < 1 || address > AddressRecords::kAddresses) return false;
    return confirmRestored(records.ofAddress(address));
}

void StageCtrl::apply(PanelEvent event)
{
    applyEnabling(panel, view, records, owner, event);
}

void StageCtrl::send(const Payload& payload)
{
    Frame f = buildFrame(payload);
    port.write(f);
    if (frameObserver) frameObserver(f);
}

void StageCtrl::pause(int ms, std::function<void()> then)
{
    paused_ = true;
    const std::uint64_t id = ++pauseId_;
    clock.singleShot(ms, [this, id, then = std::move(then)] {
        if (id != pauseId_ || !paused_) return;  // ended with its exchange
        paused_ = false;
        {
            Panel::RefreshHold hold(panel);
            guarded(then);
        }
        drainDeferred();
    });
    // What came before the pause is shown during it, not before it starts:
    // the pause is as long as asked.
    panel.refreshIfDue();
}

void StageCtrl::endPause()
{
    if (!paused_) return;
    paused_ = false;
    ++pauseId_;
    // What it held is handled when the entry that ended it is done
    // (drainDeferred at the end of each entry), not inside the run's end.
}

void StageCtrl::drainDeferred()
{
    while (!paused_ && !deferred_.empty()) {
        auto next = std::move(deferred_.front());
        deferred_.pop_front();
        next();
    }
}

void StageCtrl::emptyProgram()
{
    program.clear();
    panel.totalCount = 0;
    // No group is half written in an empty program.
    markTrailingGroup(program, progState);
}

}  // namespace kvt
