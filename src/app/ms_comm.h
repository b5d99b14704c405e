#pragma once
// CMSComm: the serial port over QSerialPort. It only moves bytes: frames out
// in one write each, every arrival handed on as it came.
#include <QObject>
#include <QSerialPort>
#include <functional>

#include "link/serial_port.h"

namespace kvt {

class CMSComm : public QObject, public SerialPort {
    Q_OBJECT
public:
    explicit CMSComm(QObject* parent = nullptr);

    // Names given on the command line, listed with the system's.
    void addExtraNames(const std::vector<std::string>& names) { extra_ = names; }
    std::function<void(const std::uint8_t*, std::size_t)> onBytes;
    // The port failed under us (unplugged); the text is the port's.
    std::function<void(const std::string&)> onLost;

    std::vector<std::string> portNames() override;
    void open(const std::string& name, const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    void discardInput() override;
    void write(const std::vector<std::uint8_t>& bytes) override;

private:
    QSerialPort port_;
    std::vector<std::string> extra_;
};

}  // namespace kvt
