// The serial port over a terminal device: opening under a lock of its own, 9600 8N1 raw, reads and writes
// that end on a stop, and the operator's texts for the errors a port meets.

#include "communication/SerialPort.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

CStopEvent::CStopEvent() {
    m_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CStopEvent::~CStopEvent() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void CStopEvent::Set() {
    if (m_fd < 0)
        return;
    // The counter only has to stay non-zero; a full counter is set already.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_fd, &one, sizeof one);
}

void CStopEvent::Reset() {
    uint64_t value = 0;
    while (m_fd >= 0 && ::read(m_fd, &value, sizeof value) > 0) {
    }
}

bool CStopEvent::IsSet() const {
    if (m_fd < 0)
        return false;
    pollfd pfd{m_fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);
}

CSerialPort::~CSerialPort() {
    Close();
}

bool CSerialPort::Fail(int error) {
    m_error = error;
    return false;
}

bool CSerialPort::Open(const QString& devicePath) {
    Close();
    m_error = 0;
    const QByteArray path = devicePath.toLocal8Bit();
    // Non-blocking: an open must not wait for a modem's carrier, and every wait goes through poll.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    if (!::isatty(fd)) {
        ::close(fd);
        return Fail(ENOTTY);
    }
    // The claim is a lock the kernel drops when this program ends, however it ends. The terminal's
    // exclusive mode would outlive a killed program while the other end (a bridge, a simulator)
    // keeps the terminal open, and refuse every later opener but root.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return Fail(error);
    }
    m_fd = fd;
    m_path = devicePath;
    return true;
}

void CSerialPort::Attach(int fd, const QString& devicePath) {
    Close();
    m_fd = fd;
    m_path = devicePath;
    m_error = 0;
}

bool CSerialPort::Configure() {
    m_failedStep = ConfigureStep::GetState;
    if (m_fd < 0)
        return Fail(EBADF);
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return Fail(errno);
    m_failedStep = ConfigureStep::BuildState;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, B9600) != 0 || ::cfsetospeed(&tio, B9600) != 0)
        return Fail(errno);
    m_failedStep = ConfigureStep::SetState;
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return Fail(errno);
    m_failedStep = ConfigureStep::None;
    return true;
}

void CSerialPort::Close() {
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

CSerialPort::Result CSerialPort::Read(char* buffer, int size, int& got, int stopFd, int intervalMs) {
    got = 0;
    if (m_fd < 0) {
        m_error = EBADF;
        return Result::Failed;
    }
    pollfd pfd[2] = {{m_fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(pfd, stopFd >= 0 ? 2 : 1, intervalMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return Result::Failed;
        }
        if (stopFd >= 0 && (pfd[1].revents & POLLIN))
            return Result::Stopped;
        if (ready == 0)
            return Result::Timeout;
        if (pfd[0].revents & POLLIN) {
            const ssize_t n = ::read(m_fd, buffer, size_t(size));
            if (n > 0) {
                got = int(n);
                return Result::Ok;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // End of file on a terminal: the other end or the device is gone.
            m_error = n == 0 ? EIO : errno;
            return Result::Failed;
        }
        // Hang-up or error without data: the device went away.
        m_error = (pfd[0].revents & POLLNVAL) ? EBADF : EIO;
        return Result::Failed;
    }
}

CSerialPort::Result CSerialPort::Write(const char* data, int size, int stopFd) {
    if (m_fd < 0) {
        m_error = EBADF;
        return Result::Failed;
    }
    int done = 0;
    while (done < size) {
        pollfd pfd[2] = {{m_fd, POLLOUT, 0}, {stopFd, POLLIN, 0}};
        const int ready = ::poll(pfd, stopFd >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return Result::Failed;
        }
        if (stopFd >= 0 && (pfd[1].revents & POLLIN))
            return Result::Stopped;
        if (pfd[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            m_error = (pfd[0].revents & POLLNVAL) ? EBADF : EIO;
            return Result::Failed;
        }
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            m_error = errno;
            return Result::Failed;
        }
        done += int(n);
    }
    return Result::Ok;
}

void CSerialPort::PurgeReceive() {
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

void CSerialPort::PurgeTransmit() {
    if (m_fd >= 0)
        ::tcflush(m_fd, TCOFLUSH);
}

int PortErrorCode(int errnoValue) {
    switch (errnoValue) {
    case 0:
        return PORT_ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
        return PORT_ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EROFS:
        return PORT_ERROR_ACCESS_DENIED;
    case EIO:
    case ENOTTY:
        return PORT_ERROR_GEN_FAILURE;
    default:
        return -1;
    }
}

QString PortErrorText(int errnoValue) {
    switch (PortErrorCode(errnoValue)) {
    case PORT_ERROR_SUCCESS:
        return QStringLiteral("The operation completed successfully.");
    case PORT_ERROR_FILE_NOT_FOUND:
        return QStringLiteral("The system cannot find the file specified.");
    case PORT_ERROR_ACCESS_DENIED:
        return QStringLiteral("Access is denied.");
    case PORT_ERROR_GEN_FAILURE:
        return QStringLiteral(" A device attached to the system is not functioning.");
    default:
        return QString();
    }
}
