// Pseudo-terminal pairs and raw terminal settings for the tests that talk to a simulated line.
#include "support/PtyPair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Owns raw terminal descriptors, with -1 meaning there is nothing to close, and moves bytes over
// descriptors that stay the caller's.
PtyPair::PtyPair() {
    // After a failed open the slave is closed here and set to -1, so IsOpen() is false and the
    // destructor does not close it twice.
    if (!OpenRawPty(m_master, m_slave, m_slavePath) && m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
}

PtyPair::~PtyPair() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

RawTerminal::RawTerminal(const QString& path) {
    // O_NOCTTY keeps the device from becoming the test process's controlling terminal.
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_fd >= 0 && !MakeRawTerminal(m_fd)) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawTerminal::~RawTerminal() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take only part: with 4 of 10 bytes taken, the next starts at offset 4 with 6
        // left.
        done += n;
    }
    return true;
}

QByteArray ReadAvailable(int fd, int waitMs) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, waitMs) <= 0 || !(pfd.revents & POLLIN))
        return {};
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}
