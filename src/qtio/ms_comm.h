#pragma once
// CMSComm: the serial port over QSerialPort. It only moves bytes: frames out
// in one write each, every arrival handed on as it came.
#include <QObject>
#include <QSerialPort>
#include <functional>

#include "qtio/low_latency.h"
#include "link/port_list_cache.h"
#include "link/serial_port.h"

namespace kvt {

class CMSComm : public QObject, public SerialPort {
    Q_OBJECT
public:
    explicit CMSComm(QObject* parent = nullptr, DriverAccess& driver = systemDriverAccess());

    // Names given on the command line, listed with the system's.
    void addExtraNames(const std::vector<std::string>& names) { extra_ = names; }
    std::function<void(const std::uint8_t*, std::size_t)> onBytes;
    // The port failed under us (unplugged), as its state told.
    std::function<void(PortLoss)> onLost;
    // What the adapter did to the port beyond the line settings (verbose output).
    std::function<void(const std::string&)> onNote;
    // Bytes still unsent when the port had to close without them; the text says how many.
    std::function<void(const std::string&)> onUnsent;

    std::vector<std::string> portNames() override;
    void open(const std::string& name, const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    void discardInput() override;
    void write(const std::vector<std::uint8_t>& bytes) override;

    // Pending bytes get their line time plus this to leave before a close.
    static constexpr int kDrainMarginMs = 200;

private:
    // Waits for what is queued to leave; returns what is still queued.
    qint64 drain();
    qint64 queued();
    void note(const std::string& text);

    QSerialPort port_;
    LowLatency lowLatency_;
    std::vector<std::string> extra_;
    // Listing takes tens of milliseconds: read again only when a device came or went.
    PortListCache systemPorts_;
};

}  // namespace kvt
