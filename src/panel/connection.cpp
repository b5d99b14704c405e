#include "panel/connection.h"

#include <algorithm>

#include "base/buttons.h"
#include "base/clock.h"
#include "base/control_ids.h"
#include "base/exchanges.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/activity_log.h"
#include "link/link_state.h"
#include "link/serial_port.h"
#include "panel/leaving.h"
#include "panel/panel.h"
#include "program/program_desk.h"

namespace kvt {

namespace {

constexpr int kPortWatchMs = 1500;

// The port's own text, then what the operator can do about it.
std::string openFailureText(const std::string& name, const SerialError& e, bool lost)
{
    std::string hint;
    switch (e.fault()) {
    case PortFault::Missing:
        // The port's own text names neither the port nor the cause.
        return lost ? fill(kPortVanished, name) : fill(kPortMissing, name);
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
        names = port_.portNames();
    } catch (const SerialError&) {
        // A machine whose ports cannot be listed still starts, with an empty list.
        names.clear();
    }
    listed_ = names;
    std::sort(listed_.begin(), listed_.end());
    view_.setItems(PortList, listed_);
    watchPorts(true);
}

void Connection::watchPorts(bool on)
{
    // Never while connected: the list is locked and the line is busy.
    if (on)
        clock_.startTimer(PortWatchTimerId, kPortWatchMs);
    else
        clock_.stopTimer(PortWatchTimerId);
}

void Connection::onPortWatchTick()
{
    if (link_.linkOpen) {
        watchPorts(false);
        return;
    }
    std::vector<std::string> names;
    try {
        names = port_.portNames();
    } catch (const SerialError&) {
        return;  // no box every tick: the next one tries again
    }
    std::sort(names.begin(), names.end());
    if (names == listed_) return;  // an open drop-down stays as it is

    const int sel = view_.selection(PortList);
    std::string chosen;
    if (sel >= 0 && sel < static_cast<int>(listed_.size()))
        chosen = listed_[static_cast<std::size_t>(sel)];
    listed_ = std::move(names);
    view_.setItems(PortList, listed_);
    const auto it = std::find(listed_.begin(), listed_.end(), chosen);
    if (!chosen.empty() && it != listed_.end())
        view_.setSelection(PortList, static_cast<int>(it - listed_.begin()));
}

void Connection::onConnectButton()
{
    if (link_.linkOpen)
        disconnect();
    else
        connect();
}

void Connection::connect()
{
    const int sel = view_.selection(PortList);
    if (sel < 0 || sel >= static_cast<int>(listed_.size())) {
        screen_.message(text(TxtSelectPort));
        return;
    }
    const std::string& name = listed_[static_cast<std::size_t>(sel)];
    if (port_.isOpen()) port_.close();
    if (port_.isOpen()) {
        screen_.message(kCannotOpenPort);
    } else {
        try {
            port_.open(name, LineSettings{});
        } catch (const SerialError& e) {
            screen_.message(openFailureText(name, e, name == lostName_));
            return;
        }
    }
    port_.discardInput();
    openName_ = name;
    lostName_.clear();

    link_.linkOpen = true;
    watchPorts(false);
    panel_.setText(ConnectButton, kDisconnectCaption);
    buttons_.apply(PanelEvent::PortOpened);
    link_.activeOperation = Operation::Idle;
}

void Connection::disconnect()
{
    if (!confirmLeaving(view_, exchanges_, desk_.motionProgram(), Leaving::Disconnect)) return;
    port_.close();
    linkDown();
    desk_.emptyProgram();
    panel_.doneCount = 0;
    log_.replace("", 0);
    panel_.panelDisable();
    panel_.refreshPanel();
}

void Connection::onPortLost(PortLoss)
{
    // Closed first: nothing may try the vanished port while the box is open.
    try {
        if (port_.isOpen()) port_.close();
    } catch (const SerialError&) {
        // Closing what is already gone may fail; the link is down either way.
    }
    linkDown();
    lostName_ = openName_;
    // Said alike for every kind: the operator can only plug it in again, or
    // find what closed it, and connect.
    screen_.message(fill(kPortVanished, openName_));
}

void Connection::linkDown()
{
    link_.linkOpen = false;
    panel_.setText(ConnectButton, kConnectCaption);
    exchanges_.end(EndCause::PortLost);
    // The motion buttons stay off until an address is chosen on the new link:
    // the box must not show one as if it were.
    panel_.clearAddress();
    watchPorts(true);
}

void Connection::closeOnDestroy()
{
    watchPorts(false);
    if (port_.isOpen()) port_.close();
}

std::string Connection::portName() const
{
    if (link_.linkOpen) return openName_;
    const int sel = view_.selection(PortList);
    if (sel < 0 || sel >= static_cast<int>(listed_.size())) return {};
    return listed_[static_cast<std::size_t>(sel)];
}

}  // namespace kvt
