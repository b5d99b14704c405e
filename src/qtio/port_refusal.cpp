#include "qtio/port_refusal.h"

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>
#endif

namespace kvt {

SerialError openFailure(const QSerialPort& port)
{
    const std::string text = port.errorString().toStdString();
    // QSerialPort reports "permission" both for a device the user may not open
    // and for one that another program has locked or opened exclusively.
    // Whatever language Qt speaks, a missing device is told by its error.
    if (port.error() == QSerialPort::DeviceNotFoundError) return SerialError(text, PortFault::Missing);
    if (port.error() != QSerialPort::PermissionError) return SerialError(text);
    // Where QSerialPort looks for a name: "ttyUSB0" and "pts/3" are in /dev.
    const QString name = port.portName();
    const bool isPath = name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
                          name.startsWith(QLatin1String("../"));
    return refusedOpen(text, (isPath ? name : QLatin1String("/dev/") + name).toStdString());
}

SerialError refusedOpen(const std::string& text, const std::string& path)
{
#ifdef Q_OS_UNIX
    if (::access(path.c_str(), R_OK | W_OK) == 0) return SerialError(text, PortFault::InUse);
    if (errno == EACCES) {
        std::string group;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            std::vector<char> buf(16384);
            struct group g {};
            struct group* found = nullptr;
            if (::getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) == 0 && found)
                group = found->gr_name;
        }
        return SerialError(text, PortFault::NoPermission, group);
    }
    return SerialError(text);
#else
    // Windows refuses a port that another program has open with "access denied".
    (void)path;
    return SerialError(text, PortFault::InUse);
#endif
}

}  // namespace kvt
