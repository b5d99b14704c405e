#include "panel/connection.h"

#include <algorithm>

#include "panel/enabling.h"
#include "panel/leaving.h"
#include "panel/stage_ctrl.h"

namespace kvt {

namespace {

constexpr int kPortWatchMs = 1500;

// The port's own text, then what the operator can do about it.
std::string openFailureText(const std::string& name, const SerialError& e)
{
    std::string hint;
    switch (e.fault()) {
    case PortFault::NoPermission:
        // Nobody should be told to join root.
        hint = e.group().empty() || e.group() == "root" ? fill(kPortNoPermissionAnyGroup, name)
                                                        : fill(kPortNoPermission, name, e.group());
        break;
    case PortFault::InUse:
        hint = fill(kPortInUse, name);
        break;
    case PortFault::Other:
        break;
    }
    std::string out = e.what();
    if (!hint.empty()) out += (out.empty() ? "" : "\n") + hint;
    return out;
}

}  // namespace

void Connection::fillPortList()
{
    std::vector<std::string> names;
    try {
        names = c_.port.portNames();
    } catch (const SerialError&) {
        // A machine whose ports cannot be listed still starts, with an empty list.
        names.clear();
    }
    listed_ = names;
    std::sort(listed_.begin(), listed_.end());
    c_.view.setItems(PortList, listed_);
    watchPorts(true);
}

void Connection::watchPorts(bool on)
{
    // Never while connected: the list is locked and the line is busy.
    if (on)
        c_.clock.startTimer(PortWatchTimerId, kPortWatchMs);
    else
        c_.clock.stopTimer(PortWatchTimerId);
}

void Connection::onPortWatchTick()
{
    if (c_.link.linkOpen) {
        watchPorts(false);
        return;
    }
    std::vector<std::string> names;
    try {
        names = c_.port.portNames();
    } catch (const SerialError&) {
        return;  // no box every tick: the next one tries again
    }
    std::sort(names.begin(), names.end());
    if (names == listed_) return;  // an open drop-down stays as it is

    const int sel = c_.view.selection(PortList);
    std::string chosen;
    if (sel >= 0 && sel < static_cast<int>(listed_.size()))
        chosen = listed_[static_cast<std::size_t>(sel)];
    listed_ = std::move(names);
    c_.view.setItems(PortList, listed_);
    const auto it = std::find(listed_.begin(), listed_.end(), chosen);
    if (!chosen.empty() && it != listed_.end())
        c_.view.setSelection(PortList, static_cast<int>(it - listed_.begin()));
}

void Connection::onConnectButton()
{
    if (c_.link.linkOpen)
        disconnect();
    else
        connect();
}

void Connection::connect()
{
    const int sel = c_.view.selection(PortList);
    if (sel < 0 || sel >= static_cast<int>(listed_.size())) {
        c_.message(text(TxtSelectPort));
        return;
    }
    const std::string& name = listed_[static_cast<std::size_t>(sel)];
    if (c_.port.isOpen()) c_.port.close();
    if (c_.port.isOpen()) {
        c_.message(kCannotOpenPort);
    } else {
        try {
            c_.port.open(name, LineSettings{});
        } catch (const SerialError& e) {
            c_.message(openFailureText(name, e));
            return;
        }
    }
    c_.port.discardInput();
    openName_ = name;

    c_.link.linkOpen = true;
    watchPorts(false);
    c_.panel.setText(ConnectButton, kDisconnectCaption);
    applyEnabling(c_, PanelEvent::PortOpened);
    c_.link.activeOperation = Operation::Idle;
}

void Connection::disconnect()
{
    if (!confirmLeaving(c_, Leaving::Disconnect)) return;
    c_.port.close();
    linkDown();
    c_.emptyProgram();
    c_.panel.doneCount = 0;
    c_.log.replace("", 0);
    c_.panel.panelDisable();
    c_.panel.refreshPanel();
}

void Connection::onPortLost(const std::string& text)
{
    // Closed first: nothing may try the vanished port while the box is open.
    try {
        if (c_.port.isOpen()) c_.port.close();
    } catch (const SerialError&) {
        // Closing what is already gone may fail; the link is down either way.
    }
    linkDown();
    // Some adapters vanish with no reason given, or "Unknown error".
    const bool said = !text.empty() && text != "Unknown error";
    c_.message(said ? text : fill(kPortVanished, openName_));
}

void Connection::linkDown()
{
    c_.link.linkOpen = false;
    c_.panel.setText(ConnectButton, kConnectCaption);
    c_.owner.end(EndCause::PortLost);
    watchPorts(true);
}

void Connection::closeOnDestroy()
{
    watchPorts(false);
    if (c_.port.isOpen()) c_.port.close();
}

std::string Connection::portName() const
{
    if (c_.link.linkOpen) return openName_;
    const int sel = c_.view.selection(PortList);
    if (sel < 0 || sel >= static_cast<int>(listed_.size())) return {};
    return listed_[static_cast<std::size_t>(sel)];
}

}  // namespace kvt
