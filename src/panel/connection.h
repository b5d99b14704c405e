#pragma once
// The port list and the Connect/Disconnect button.
#include <string>
#include <vector>

namespace kvt {

class StageCtrl;

class Connection {
public:
    explicit Connection(StageCtrl& c) : c_(c) {}
    // Start-up: list the ports, sorted as text in list 1001, and follow them
    // while the link is closed.
    void fillPortList();
    // Port watch tick: adapters plugged in or pulled out since the last look.
    void onPortWatchTick();
    // Button 1002.
    void onConnectButton();
    // The port vanished: the link closes, the program and the log stay.
    void onPortLost(const std::string& text);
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
    StageCtrl& c_;
    std::string openName_;             // the port opened last
    std::vector<std::string> listed_;  // the names as list 1001 shows them (sorted as text)
};

}  // namespace kvt
