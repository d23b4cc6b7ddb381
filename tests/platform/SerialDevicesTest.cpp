// The serial devices offered for COM ports and modems, from a /dev and /sys of the test's own.
#include "platform/SerialDevices.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
void Touch(const TempFolder& root, const QString& path, const QByteArray& content = {}) {
    const QString file = root.File(path);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}
} // namespace

TEST(SerialDevicesTest, StableNamesFirstThenEachKindInNumberOrderEachDeviceOnce) {
    TempFolder root;
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyACM0", "tty0",
                             "ttyUSBx", "console"})
        Touch(root, QStringLiteral("dev/") + QLatin1String(name));
    // ttyS1 has no UART behind it; ttyS0 has one; ttyS2 says nothing.
    Touch(root, QStringLiteral("sys/class/tty/ttyS0/type"), "4\n");
    Touch(root, QStringLiteral("sys/class/tty/ttyS1/type"), "0\n");
    ASSERT_TRUE(QDir().mkpath(root.File(QStringLiteral("dev/serial/by-id"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB0"),
                            root.File(QStringLiteral("dev/serial/by-id/usb-Example_Adapter_A1-if00-port0"))));
    // A name whose device is gone is not offered.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB7"),
                            root.File(QStringLiteral("dev/serial/by-id/usb-Example_Adapter_B2-if00-port0"))));

    const QString dev = root.File(QStringLiteral("dev/"));
    EXPECT_EQ(SerialDevicesPresent(root.Path()),
              QStringList({dev + "serial/by-id/usb-Example_Adapter_A1-if00-port0", dev + "ttyUSB2",
                           dev + "ttyUSB10", dev + "ttyACM0", dev + "ttyS0", dev + "ttyS2"}));
}

TEST(SerialDevicesTest, NoDevicesNoList) {
    TempFolder root;
    EXPECT_TRUE(SerialDevicesPresent(root.Path()).isEmpty());
}
