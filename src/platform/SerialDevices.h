// The serial devices of this machine, in place of the system's list of ports and modems: what the
// operator chooses a COM port's device or a modem from. Nothing is opened to find them (a controller
// line may sit on any of them); a name is listed when its device file is there.

#pragma once

#include <QString>
#include <QStringList>

// The stable names under /dev/serial/by-id first (a USB adapter keeps its name wherever it is
// plugged in), then the ttyUSB, ttyACM and ttyS devices in number order, each device once: a tty
// that a by-id name already stands for and a ttyS without a port behind it (the kernel's type 0)
// are left out. root stands for "/" (tests give a folder of their own).
QStringList SerialDevicesPresent(const QString& root = QStringLiteral("/"));
