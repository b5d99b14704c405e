#include "qtio/ms_comm.h"

#include <QElapsedTimer>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>

#include "qtio/port_refusal.h"
#include "base/texts.h"

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace kvt {

namespace {

// A port comes and goes with its device node: the device folder's time of
// change says whether the list can have changed.
PortListCache::Stamp deviceFolderStamp()
{
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::stat("/dev", &st) != 0) return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#else
    return std::nullopt;
#endif
}

std::vector<std::string> systemPorts()
{
    std::vector<std::string> names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.push_back(info.portName().toStdString());
    return names;
}

// Bytes the system has taken but not yet put on the line.
qint64 systemQueued(QSerialPort& port)
{
#ifdef Q_OS_LINUX
    int n = 0;
    if (port.handle() >= 0 && ioctl(static_cast<int>(port.handle()), TIOCOUTQ, &n) == 0 && n > 0)
        return n;
#else
    (void)port;
#endif
    return 0;
}

// Whether a write now would be taken at once. Writing into a full queue would
// count as a failed write; those bytes wait for the port's own notifier.
bool takesBytesNow(QSerialPort& port)
{
#ifdef Q_OS_UNIX
    pollfd p{static_cast<int>(port.handle()), POLLOUT, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
#else
    (void)port;
    return true;
#endif
}

}  // namespace

CMSComm::CMSComm(QObject* parent, DriverAccess& driver)
    : QObject(parent), lowLatency_(driver), systemPorts_(systemPorts, deviceFolderStamp)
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
        // The error's text is not passed on: it is in Qt's language, and
        // after a read that met the end it is whatever errno held before.
        PortLoss how;
        switch (e) {
        case QSerialPort::ResourceError:
            how = PortLoss::Removed;
            break;
        case QSerialPort::ReadError:
            how = PortLoss::ReadFailed;
            break;
        case QSerialPort::WriteError:
            how = PortLoss::WriteFailed;
            break;
        default:
            return;
        }
        if (port_.isOpen()) {
            lowLatency_.restore(static_cast<int>(port_.handle()));
            port_.close();
            // Reported from the event loop, never from inside the write that failed.
            QMetaObject::invokeMethod(
                this,
                [this, how] {
                    if (onLost) onLost(how);
                },
                Qt::QueuedConnection);
        }
    });
}

std::vector<std::string> CMSComm::portNames()
{
    std::vector<std::string> names = systemPorts_.names();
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
    // Names without a path are those of /dev.
    const std::string device = name.rfind('/', 0) == 0 ? name : "/dev/" + name;
    note(lowLatency_.engage(static_cast<int>(port_.handle()), device));
}

void CMSComm::note(const std::string& text)
{
    if (!text.empty() && onNote) onNote(text);
}

qint64 CMSComm::queued()
{
    return port_.bytesToWrite() + systemQueued(port_);
}

qint64 CMSComm::drain()
{
    qint64 left = queued();
    if (left == 0) return 0;
    // Their time on the line and a margin; a port that cannot send them by
    // then is not going to.
    const qint64 budgetMs = left * 10 * 1000 / std::max<qint32>(port_.baudRate(), 1) + kDrainMarginMs;
    QElapsedTimer t;
    t.start();
    while (left > 0 && t.elapsed() < budgetMs) {
        const int rest = static_cast<int>(budgetMs - t.elapsed());
        if (port_.bytesToWrite() > 0)
            port_.waitForBytesWritten(std::max(rest, 1));
        else
            QThread::msleep(static_cast<unsigned long>(std::min(rest, 2)));
        left = queued();
    }
    return left;
}

void CMSComm::close()
{
    if (!port_.isOpen()) return;
    // Frames written just before the close still reach the line.
    const qint64 unsent = drain();
    note(lowLatency_.restore(static_cast<int>(port_.handle())));
    port_.close();
    if (unsent > 0 && onUnsent) onUnsent(fill(kPortNotDrained, std::to_string(unsent)));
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
    // Out now, not on the next turn of the event loop: the frame leaves
    // before the reply's log line and the panel refresh are done.
    if (takesBytesNow(port_)) port_.flush();
#ifdef Q_OS_LINUX
    // The driver may hand the bytes on from a kernel worker queued on this
    // CPU (a pseudo-terminal always does); it would wait until the log and
    // the panel are drawn. Let it go first.
    sched_yield();
#endif
}

}  // namespace kvt
