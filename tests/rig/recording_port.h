#pragma once
// A serial port that records every write and can be told to fail.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/serial_port.h"

namespace kvt::test {

class RecordingPort : public SerialPort {
public:
    std::vector<std::string> names;
    std::optional<std::string> openError;  // open() fails with this text
    PortFault openFault = PortFault::Other;  // ... for this reason
    std::string openGroup;                   // ... naming the device's group
    std::string closedWriteError = "The port is not open.";
    std::optional<std::string> writeError;  // write() fails with this text while open
    // Where written frames go next (a simulated bus), if anywhere.
    std::function<void(const std::vector<std::uint8_t>&)> peer;

    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<std::string> opened;
    LineSettings lastSettings;
    int discards = 0;
    bool open_ = false;

    std::optional<std::string> listError;  // portNames() fails with this text

    std::vector<std::string> portNames() override
    {
        if (listError) throw SerialError(*listError);
        return names;
    }
    void open(const std::string& name, const LineSettings& s) override
    {
        if (openError) throw SerialError(*openError, openFault, openGroup);
        opened.push_back(name);
        lastSettings = s;
        open_ = true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void discardInput() override { ++discards; }
    void write(const std::vector<std::uint8_t>& bytes) override
    {
        if (!open_) throw SerialError(closedWriteError);
        if (writeError) throw SerialError(*writeError);
        writes.push_back(bytes);
        if (peer) peer(bytes);
    }
};

}  // namespace kvt::test
