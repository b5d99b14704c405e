#pragma once
// The port list and the Connect/Disconnect button.
#include <string>
#include <vector>

namespace kvt {

class StageCtrl;

class Connection {
public:
    explicit Connection(StageCtrl& c) : c_(c) {}
    // Start-up: list the ports, sorted as text in list 1001.
    void fillPortList();
    // Button 1002.
    void onConnectButton();
    // The port vanished: the link closes, the program and the log stay.
    void onPortLost(const std::string& text);
    // Window destruction.
    void closeOnDestroy();
    // The names as list 1001 shows them (sorted as text).

private:
    void connect();
    void disconnect();
    // What closing the port by hand and losing it have in common.
    void linkDown();
    StageCtrl& c_;
    std::vector<std::string> listed_;
};

}  // namespace kvt
