// Lists this machine's serial devices from the device and kernel folders: stable by-id names first,
// each device once, a port with nothing behind it left out. It never opens a device.

#include "platform/SerialDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A serial port that the kernel knows no UART for still has its device file.
bool PortBehind(const QString& root, const QString& name) {
    QFile type(QDir(root).filePath(QStringLiteral("sys/class/tty/%1/type").arg(name)));
    if (!type.open(QIODevice::ReadOnly))
        return true;
    return type.readAll().trimmed() != "0";
}
} // namespace

QStringList SerialDevicesPresent(const QString& root) {
    const QDir base(root);
    QStringList devices;
    QStringList named; // the devices behind the by-id names
    const QString byId = base.filePath(QStringLiteral("dev/serial/by-id"));
    for (const QString& name : Entries(byId)) {
        const QFileInfo link(QDir(byId).filePath(name));
        if (!link.exists() || link.isDir())
            continue;
        devices << link.filePath();
        named << link.canonicalFilePath();
    }
    const QString dev = base.filePath(QStringLiteral("dev"));
    for (const char* kind : {"ttyUSB", "ttyACM", "ttyS"}) {
        const QRegularExpression pattern(QStringLiteral("^%1(\\d+)$").arg(QLatin1String(kind)));
        QList<std::pair<int, QString>> found;
        for (const QString& name : Entries(dev)) {
            const QRegularExpressionMatch match = pattern.match(name);
            if (match.hasMatch())
                found.append({match.captured(1).toInt(), name});
        }
        std::sort(found.begin(), found.end());
        for (const auto& [number, name] : found) {
            const QFileInfo device(QDir(dev).filePath(name));
            if (named.contains(device.canonicalFilePath()))
                continue;
            if (QLatin1String(kind) == QLatin1String("ttyS") && !PortBehind(root, name))
                continue;
            devices << device.filePath();
        }
    }
    return devices;
}
