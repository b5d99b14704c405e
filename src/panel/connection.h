#pragma once
// The port list and the Connect/Disconnect button.
#include <string>
#include <vector>

#include "link/serial_port.h"

namespace kvt {

class ActivityLog;
class Buttons;
class Clock;
class Exchanges;
class Panel;
class ProgramDesk;
class Screen;
class View;
struct LinkState;

class Connection {
public:
    // clang-format off
    Connection(SerialPort& port, LinkState& link, Exchanges& exchanges, Clock& clock,
               Screen& screen, View& view, Buttons& buttons, Panel& panel, ActivityLog& log,
               ProgramDesk& desk)
        : port_(port), link_(link), exchanges_(exchanges), clock_(clock), screen_(screen),
          view_(view), buttons_(buttons), panel_(panel), log_(log), desk_(desk)
    {
    }
    // clang-format on
    // Start-up: list the ports, sorted as text in list 1001, and follow them
    // while the link is closed.
    void fillPortList();
    // Port watch tick: adapters plugged in or pulled out since the last look.
    void onPortWatchTick();
    // Button 1002.
    void onConnectButton();
    // The port vanished: the link closes, the program and the log stay.
    void onPortLost(PortLoss how);
    // Window destruction.
    void closeOnDestroy();
    // The port opened last, or the one chosen in the list while none is open.
    std::string portName() const;

private:
    void connect();
    void disconnect();
    void watchPorts(bool on);
    // What closing the port by hand and losing it have in common.
    void linkDown();
    SerialPort& port_;
    LinkState& link_;
    Exchanges& exchanges_;
    Clock& clock_;
    Screen& screen_;
    View& view_;
    Buttons& buttons_;
    Panel& panel_;
    ActivityLog& log_;
    ProgramDesk& desk_;
    std::string openName_;             // the port opened last
    std::string lostName_;             // the port lost last, until one opens
    std::vector<std::string> listed_;  // the names as list 1001 shows them (sorted as text)
};

}  // namespace kvt
