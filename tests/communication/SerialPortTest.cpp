// The serial port layer on a pseudo-terminal: line settings, exclusive open, reads that a stop or a
// quiet line ends, and a device that goes away.
#include "communication/SerialPort.h"
#include "support/PtyPair.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Whether the thread is asleep in poll(), where a read waits for its line or its stop.
bool WaitsInPoll(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    file >> number;
#ifdef SYS_poll
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}

template <typename F>
bool Within(Clock::duration bound, F condition) {
    const auto start = Clock::now();
    while (!condition()) {
        if (Clock::now() - start > bound)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pty.IsOpen()); }
    PtyPair m_pty;
};
} // namespace

TEST_F(SerialPortTest, OpensAs9600EightNoneOneRaw) {
    CSerialPort port;
    ASSERT_TRUE(port.Open(m_pty.SlavePath())) << port.Error();
    ASSERT_TRUE(port.Configure()) << port.Error();
    termios tio{};
    ASSERT_EQ(tcgetattr(port.Fd(), &tio), 0);
    EXPECT_EQ(cfgetispeed(&tio), speed_t(B9600));
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);

    // Bytes that a cooked line would change pass unchanged both ways.
    const QByteArray bytes("\xA5\x5A\x00\x04\x11\x0D\x0A\x03\x11\x13", 10);
    ASSERT_EQ(port.Write(bytes.constData(), int(bytes.size()), -1), CSerialPort::Result::Ok);
    EXPECT_EQ(ReadAvailable(m_pty.MasterFd(), 2000), bytes);
    ASSERT_TRUE(WriteAll(m_pty.MasterFd(), bytes));
    char buffer[CSerialPort::RECEIVE_BUFFER_SIZE];
    int got = 0;
    ASSERT_EQ(port.Read(buffer, sizeof buffer, got, -1, 2000), CSerialPort::Result::Ok);
    EXPECT_EQ(QByteArray(buffer, got), bytes);
}

TEST_F(SerialPortTest, OpenErrorsGiveTheOperatorsTexts) {
    CSerialPort holder;
    ASSERT_TRUE(holder.Open(m_pty.SlavePath()));
    CSerialPort second;
    EXPECT_FALSE(second.Open(m_pty.SlavePath()));
    EXPECT_EQ(PortErrorText(second.Error()), QStringLiteral("Access is denied."));
    EXPECT_FALSE(second.IsOpen());

    CSerialPort missing;
    EXPECT_FALSE(missing.Open(QStringLiteral("/dev/corvane-no-such-port")));
    EXPECT_EQ(PortErrorText(missing.Error()), QStringLiteral("The system cannot find the file specified."));

    // Closing gives the line back: the next connection opens it again.
    holder.Close();
    EXPECT_TRUE(second.Open(m_pty.SlavePath())) << second.Error();
}

// Another program holds the port through this same layer: while it lives a second opener is refused
// with "Access is denied."; once it is killed (the other end keeps the terminal alive, as a network
// serial bridge does) the port opens again and carries no exclusive mode, which would refuse every
// later opener but root.
TEST_F(SerialPortTest, APortHeldByAnotherProcessIsRefusedUntilThatProcessEnds) {
    const struct {
        const char* holder;
        bool killed;
    } cases[] = {{"alive", false}, {"killed", true}};
    const QString path = m_pty.SlavePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A test that stops early leaves no holder behind.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            CSerialPort held;
            const char ok = held.Open(path) && held.Configure() ? 1 : 0;
            [[maybe_unused]] ssize_t n = write(ready[1], &ok, 1);
            // Holds the port until it is killed.
            for (;;)
                pause();
        }
        char ok = 0;
        ASSERT_EQ(read(ready[0], &ok, 1), 1);
        close(ready[0]);
        close(ready[1]);
        EXPECT_EQ(ok, 1);
        CSerialPort port;
        if (c.killed) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            EXPECT_TRUE(port.Open(path)) << PortErrorText(port.Error()).toStdString();
            int exclusive = -1;
            EXPECT_EQ(ioctl(port.Fd(), TIOCGEXCL, &exclusive), 0);
            EXPECT_EQ(exclusive, 0);
        } else {
            EXPECT_FALSE(port.Open(path));
            EXPECT_EQ(PortErrorText(port.Error()), QStringLiteral("Access is denied."));
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
}

TEST_F(SerialPortTest, ReadEndsOnQuietLineAndOnStop) {
    CSerialPort port;
    ASSERT_TRUE(port.Open(m_pty.SlavePath()));
    ASSERT_TRUE(port.Configure());
    char buffer[64];
    int got = -1;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, got, -1, 50), CSerialPort::Result::Timeout);
    EXPECT_EQ(got, 0);

    CStopEvent stop;
    ASSERT_TRUE(stop.IsValid());
    std::atomic<pid_t> reader{0};
    std::atomic<bool> ended{false};
    CSerialPort::Result result = CSerialPort::Result::Ok;
    std::thread reading([&] {
        reader = gettid();
        result = port.Read(buffer, sizeof buffer, got, stop.Fd(), -1);
        ended = true;
    });
    // The stop comes while the read waits, not before it starts.
    EXPECT_TRUE(Within(std::chrono::seconds(5), [&] { return reader != 0 && WaitsInPoll(reader); }));
    stop.Set();
    const bool endedByStop = Within(std::chrono::seconds(5), [&] { return ended.load(); });
    if (!endedByStop) {
        EXPECT_TRUE(WriteAll(m_pty.MasterFd(), QByteArray("x"))); // ends a read that missed the stop
    }
    reading.join();
    EXPECT_TRUE(endedByStop);
    EXPECT_EQ(result, CSerialPort::Result::Stopped);
    EXPECT_TRUE(stop.IsSet());
    stop.Reset();
    EXPECT_FALSE(stop.IsSet());
}

TEST(SerialPortGone, DeviceThatGoesAwayFailsTheRead) {
    auto pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->IsOpen());
    CSerialPort port;
    ASSERT_TRUE(port.Open(pty->SlavePath()));
    ASSERT_TRUE(port.Configure());
    pty.reset(); // the other end closes, as a pulled adapter does
    char buffer[64];
    int got = 0;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, got, -1, 2000), CSerialPort::Result::Failed);
    EXPECT_EQ(PortErrorText(port.Error()),
              QStringLiteral(" A device attached to the system is not functioning."));
    EXPECT_EQ(port.Write("x", 1, -1), CSerialPort::Result::Failed);
}

TEST(SerialPortErrors, ErrnoMapsOntoTheFourTexts) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {0, "The operation completed successfully."},
        {ENOENT, "The system cannot find the file specified."},
        {ENODEV, "The system cannot find the file specified."},
        {EACCES, "Access is denied."},
        {EBUSY, "Access is denied."},
        {EIO, " A device attached to the system is not functioning."},
        {EINVAL, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortErrorText(c.error), QString::fromLatin1(c.text)) << c.error;
}
