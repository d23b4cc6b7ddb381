// Putting a terminal into raw mode and making a raw pseudo-terminal.

#include "RawTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// Puts serial descriptors into raw mode and builds a pseudo-terminal on top of that. OpenRawPty
// makes the master end, grants and unlocks it, asks for its slave's name, and then opens the slave
// and passes it to MakeRawTerminal. The order matters, because a slave cannot be opened while its
// master is still locked.
bool MakeRawTerminal(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // With one byte as the minimum and no timer, a blocking read waits without limit for the first
    // byte.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool OpenRawPty(int& master, int& slave, QString& slavePath, QString* error) {
    const auto fail = [&](const QString& what) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    };
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return fail(QStringLiteral("cannot make a pseudo-terminal"));
    char name[256] = {};
    if (ptsname_r(master, name, sizeof name) != 0)
        return fail(QStringLiteral("cannot name the pseudo-terminal"));
    slavePath = QString::fromLocal8Bit(name);
    slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave < 0 || !MakeRawTerminal(slave))
        return fail(QStringLiteral("cannot open ") + slavePath);
    return true;
}
