#include "app/ms_comm.h"

#include <QSerialPortInfo>
#include <algorithm>

#include "app/port_refusal.h"

namespace kvt {

CMSComm::CMSComm(QObject* parent) : QObject(parent)
{
    connect(&port_, &QSerialPort::readyRead, this, [this] {
        const QByteArray b = port_.readAll();
        if (onBytes && !b.isEmpty())
            onBytes(reinterpret_cast<const std::uint8_t*>(b.constData()),
                    static_cast<std::size_t>(b.size()));
    });
    connect(&port_, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // An unplugged adapter reports a resource error; a terminal whose
        // other end has gone fails every read and write. Either way the line
        // is gone: close it (it would otherwise keep failing) and say so.
        const bool gone = e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                          e == QSerialPort::WriteError;
        if (gone && port_.isOpen()) {
            const std::string why = port_.errorString().toStdString();
            port_.close();
            // Reported from the event loop, never from inside the write that failed.
            QMetaObject::invokeMethod(
                this,
                [this, why] {
                    if (onLost) onLost(why);
                },
                Qt::QueuedConnection);
        }
    });
}

std::vector<std::string> CMSComm::portNames()
{
    std::vector<std::string> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.push_back(info.portName().toStdString());
    for (const std::string& e : extra_)
        if (std::find(names.begin(), names.end(), e) == names.end()) names.push_back(e);
    return names;
}

void CMSComm::open(const std::string& name, const LineSettings& s)
{
    port_.setPortName(QString::fromStdString(name));
    port_.setBaudRate(s.baud);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) throw openFailure(port_);
}

void CMSComm::close()
{
    if (port_.isOpen()) port_.close();
}

bool CMSComm::isOpen() const
{
    return port_.isOpen();
}

void CMSComm::discardInput()
{
    if (port_.isOpen()) {
        port_.clear(QSerialPort::Input);
        port_.readAll();
    }
}

void CMSComm::write(const std::vector<std::uint8_t>& bytes)
{
    if (!port_.isOpen()) throw SerialError("The port is not open.");
    const qint64 n =
        port_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (n != static_cast<qint64>(bytes.size()))
        throw SerialError(port_.errorString().toStdString());
}

}  // namespace kvt
