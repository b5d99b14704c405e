#include "panel/stage_ctrl.h"

namespace kvt {

StageCtrl::StageCtrl(SerialPort& p, Clock& c, View& v, Profile& pr)
    : port(p), clock(c), view(v), profile(pr)
{
}

void StageCtrl::onInit()
{
    guarded([&] {
        connection.fillPortList();
        panel.addressIndex = -1;
        panel.panelDisable();
        progState.runMode = RunMode::Sequential;
        view.setChecked(SequentialRadio, true);
        view.setChecked(Sync2Radio, false);
        view.setChecked(Sync3Radio, false);
        view.setChecked(Sync4Radio, false);
        log.setTrace("start");
        view.resize(510, 500);
        view.setItems(DirectionList, {"REMOTE", "LOCAL"});
        view.setSelection(DirectionList, panel.direction);
        log.writeHelp();
        panel.refreshPanel();
    });
}

void StageCtrl::onCommand(int ctl)
{
    if (paused_) {
        deferred_.push_back([this, ctl] { onCommand(ctl); });
        return;
    }
    guarded([&] { handleCommand(ctl); });
}

void StageCtrl::handleCommand(int ctl)
{
    switch (ctl) {
    case ConnectButton:
        connection.onConnectButton();
        break;
    default:
        break;
    }
}

void StageCtrl::onReceive(const std::uint8_t* data, std::size_t n)
{
    if (paused_) {
        std::vector<std::uint8_t> held(data, data + n);
        deferred_.push_back([this, held] { onReceive(held.data(), held.size()); });
        return;
    }
    guarded([&] {
        (void)data;
        (void)n;
        panel.refreshPanel();
        log.scroll();
    });
}

void StageCtrl::onCommEvent()
{
    if (paused_) {
        deferred_.push_back([this] { onCommEvent(); });
        return;
    }
    guarded([&] {
        panel.refreshPanel();
        log.scroll();
    });
}

void StageCtrl::onTimer(int id)
{
    if (paused_) {
        // Ticks that come during a pause wait behind it, like every other event.
        deferred_.push_back([this, id] { onTimer(id); });
        return;
    }
    guarded([&] { handleTimer(id); });
}

void StageCtrl::handleTimer(int id) { (void)id; }

bool StageCtrl::onEnter()
{
    bool ok = false;
    guarded([&] { ok = panel.readPanel(); });
    return ok;
}

void StageCtrl::onDestroy()
{
    guarded([&] {
        clock.stopTimer(RunTimerId);
        clock.stopTimer(SettingsTimerId);
        clock.stopTimer(ScanTimerId);
        connection.closeOnDestroy();
    });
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
    clock.singleShot(ms, [this, then = std::move(then)] {
        paused_ = false;
        guarded(then);
        drainDeferred();
    });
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
}

}  // namespace kvt
