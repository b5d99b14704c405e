#pragma once
// Why the system refused to open a serial port, told apart so that the panel
// can say what to do: the user lacks the rights, or another program holds it.
#include <QSerialPort>

#include "link/serial_port.h"

namespace kvt {

// The error to raise for a failed open, with the port's own text.
SerialError openFailure(const QSerialPort& port);

// For a refused open of `path` (the device file): NoPermission with the
// device's group when this user may not read and write it, InUse otherwise.
SerialError refusedOpen(const std::string& text, const std::string& path);

}  // namespace kvt
