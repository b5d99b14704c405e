#include "link/connection.h"

#include <algorithm>

#include "panel/enabling.h"
#include "panel/leaving.h"
#include "panel/stage_ctrl.h"

namespace kvt {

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
    if (c_.port.isOpen())
        c_.message(kCannotOpenPort);
    else
        c_.port.open(name, LineSettings{});
    c_.port.discardInput();

    c_.link.linkOpen = true;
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
    c_.message(text);
}

void Connection::linkDown()
{
    c_.link.linkOpen = false;
    c_.panel.setText(ConnectButton, kConnectCaption);
    applyEnabling(c_, PanelEvent::PortClosed);
    c_.engine.onLinkClosed();
    c_.scan.stop();
}

void Connection::closeOnDestroy()
{
    if (c_.port.isOpen()) c_.port.close();
}

}  // namespace kvt
