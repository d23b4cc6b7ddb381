// The serial link and its two threads against the simulator on a pseudo-terminal: replies reach the
// user-interface thread as numbered messages, the threads stop on request, and a failing device or
// an unframeable command ends nothing more than it must.
#include "communication/CommThreads.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/UserMessages.h"
#include "support/PtyPair.h"
#include "support/ScriptedMessageBox.h"

#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sys/ioctl.h>

namespace {
using Clock = std::chrono::steady_clock;

// Plays the communication form and the connection dialog: keeps every message it gets.
class Receiver : public QObject, public CMessageReceiver {
public:
    struct Message {
        unsigned int number;
        WPARAM wParam;
        LPARAM lParam;
        QByteArray frame; // a received packet: LEN bytes from the address byte
    };

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override {
        Message m{message, wParam, lParam, {}};
        if (message == WM_RECEIVED_PACKET)
            m.frame = QByteArray(reinterpret_cast<const char*>(lParam), int(wParam));
        m_messages.push_back(m);
        return 0;
    }

    QList<QByteArray> Packets() const {
        QList<QByteArray> packets;
        for (const Message& m : m_messages)
            if (m.number == WM_RECEIVED_PACKET)
                packets.append(m.frame);
        return packets;
    }
    int Count(unsigned int number) const {
        return int(std::count_if(m_messages.begin(), m_messages.end(),
                                 [number](const Message& m) { return m.number == number; }));
    }

    std::vector<Message> m_messages;
};

// A message of the test's own, posted last to show that every earlier one has arrived.
constexpr unsigned int kLast = WM_USER + 0x3ff;

// A frame as the form gets it: from the address byte on.
QByteArray Packet(uint8_t address, uint8_t type, const QByteArray& data = {}) {
    return sim::MakeFrame(address, type, data).mid(4);
}

// Bytes that arrived at the terminal and that no reader has taken yet.
int UnreadBytes(int fd) {
    int count = -1;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

void SetLastCommand(const CCommCommand& command) {
    std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
    g_lastCmdSent = command;
}

class CommThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_net.AddNode(1, uint8_t(0x50)));
        ASSERT_TRUE(m_net.AddNode(2, uint8_t(0x70)));
        m_link = std::make_unique<CSimLink>(m_net);
        ASSERT_TRUE(m_link->OpenPty()) << m_link->ErrorText().toStdString();
        m_link->Start();
        ASSERT_TRUE(m_port.Open(m_link->SlavePath()));
        ASSERT_TRUE(m_port.Configure());
    }
    void TearDown() override { m_threads.Stop(); }

    CSimNetwork m_net{1, QStringLiteral("908070")};
    std::unique_ptr<CSimLink> m_link;
    CSerialPort m_port;
    CStopEvent m_stop;
    CCommThreads m_threads{m_port, m_stop};
    Receiver m_form;
};
} // namespace

TEST_F(CommThreadsTest, StatusReplyReachesTheUserInterfaceThreadAfterItsCommandWasSaidSent) {
    ASSERT_TRUE(m_threads.Start(&m_form));
    SetLastCommand(CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0));
    const uint64_t serial = ++g_nLastCmdSerial;
    m_threads.RequestSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form.Packets().size() == 1; }, 5000));
    const QByteArray packet = m_form.Packets()[0];
    ASSERT_EQ(packet.size(), 2 + STATUS_RECORD_SIZE + 2);
    EXPECT_EQ(uint8_t(packet[0]), 0x12);
    EXPECT_EQ(uint8_t(packet[1]), RESP_STATUS);
    // The form hears which command went out, on which connection, before any reply to it.
    ASSERT_EQ(m_form.m_messages.size(), 2u);
    EXPECT_EQ(m_form.m_messages[0].number, unsigned(WM_COMMAND_SENT));
    EXPECT_EQ(m_form.m_messages[0].wParam, WPARAM(serial));
    EXPECT_EQ(m_form.m_messages[0].lParam, m_threads.Connection());
    // The block behind lParam starts with the header: LEN counts from the address byte.
    EXPECT_EQ(m_form.m_messages[1].wParam, WPARAM(packet.size()));
}

TEST_F(CommThreadsTest, FrameDribbledOneByteAtATimeArrivesWhole) {
    m_link->WithFaults([](SimFaults& faults) { faults.split = true; });
    ASSERT_TRUE(m_threads.Start(&m_form));
    SetLastCommand(CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    m_threads.RequestSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form.Packets().size() == 1; }, 5000));
    EXPECT_EQ(uint8_t(m_form.Packets()[0][1]), RESP_STATUS);
    EXPECT_EQ(m_form.Packets()[0].size(), 2 + STATUS_RECORD_SIZE + 2);
}

TEST_F(CommThreadsTest, BothThreadsStopSoonWhileAReadIsPending) {
    ASSERT_TRUE(m_threads.Start(&m_form));
    ASSERT_TRUE(m_threads.IsReadRunning());
    ASSERT_TRUE(m_threads.IsWriteRunning());
    const auto start = Clock::now();
    m_threads.Stop();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(m_threads.IsReadRunning());
    EXPECT_FALSE(m_threads.IsWriteRunning());
    EXPECT_EQ(m_form.Count(WM_COMM_THREAD_FAILED), 0);

    // The line is still usable: the next connection starts them again.
    ASSERT_TRUE(m_threads.Start(&m_form));
    SetLastCommand(CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    m_threads.RequestSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form.Packets().size() == 1; }, 5000));
}

TEST_F(CommThreadsTest, DeviceRemovedEndsTheLinkWithTheThreadFailure) {
    ASSERT_TRUE(m_threads.Start(&m_form));
    m_link.reset(); // the device goes away under the running link
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form.Count(WM_COMM_THREAD_FAILED) == 1; }, 5000));
    const auto failed = std::find_if(m_form.m_messages.begin(), m_form.m_messages.end(),
                                     [](const auto& m) { return m.number == WM_COMM_THREAD_FAILED; });
    EXPECT_EQ(failed->wParam, WPARAM(COMM_THREAD_FAILED));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !m_threads.IsReadRunning() && !m_threads.IsWriteRunning(); }, 5000));
    // No spinning, no second report: once the threads are joined, a message posted behind whatever
    // they posted arrives after all of it.
    m_threads.Stop();
    ASSERT_TRUE(PostMessage(&m_form, kLast));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form.Count(kLast) == 1; }, 5000));
    EXPECT_EQ(m_form.Count(WM_COMM_THREAD_FAILED), 1);
}

TEST_F(CommThreadsTest, CommandThatCannotBeFramedIsHandedBackAndTheNextOneGoes) {
    std::vector<std::pair<long, QString>> refused;
    m_threads.m_fnCommandRefused = [&](const CCommCommand& command, const QString& text) {
        refused.emplace_back(command.nNetCommandID, text);
    };
    ASSERT_TRUE(m_threads.Start(&m_form));

    // A queued write whose count no frame can carry.
    std::vector<uint8_t> block{1, 0x80, 0x00, 0x02, 0x58};
    block.resize(5 + 600);
    CCommCommand corrupt(WRITE_MEMORY_COMMAND, 0x12, block);
    corrupt.nNetCommandID = 77;
    SetLastCommand(corrupt);
    m_threads.RequestSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.size() == size_t(1); }, 5000));
    EXPECT_EQ(refused[0], std::make_pair(77L, QStringLiteral("Corrupt packet.")));
    EXPECT_TRUE(m_threads.IsWriteRunning());

    SetLastCommand(CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0));
    m_threads.RequestSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form.Packets().size() == 1; }, 5000));
    EXPECT_EQ(uint8_t(m_form.Packets()[0][0]), 0x12);
}

TEST_F(CommThreadsTest, ResendAskedJustBeforeTheReplyEndedTheCommandIsDropped) {
    std::vector<long> refused;
    m_threads.m_fnCommandRefused = [&](const CCommCommand& command, const QString&) {
        refused.push_back(command.nNetCommandID);
    };
    ASSERT_TRUE(m_threads.Start(&m_form));
    std::vector<uint8_t> block{1, 0x80, 0x00, 0x00, 0x02, 0xAA, 0x55};
    CCommCommand write(WRITE_MEMORY_COMMAND, 0x12, block);
    write.nNetCommandID = 41;
    SetLastCommand(write);
    {
        // The time-out asks for a resend while the writer is held; before the writer gets to the
        // request, the reply ends the command as the engine does and the next one is put in flight.
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        m_threads.RequestSend();
        g_lastCmdSent.ReleaseData();
        ++g_nLastCmdSerial;
        g_lastCmdSent = CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0);
        ++g_nLastCmdSerial;
    }
    m_threads.RequestSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form.Packets().size() == 1; }, 5000));
    // A later command's reply comes after anything the stale request could have caused.
    SetLastCommand(CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    ++g_nLastCmdSerial;
    m_threads.RequestSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_form.Packets().size() >= 2; }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_form.Packets().size(), 2u) << "the stale request sent the next command twice";
    EXPECT_EQ(m_form.Count(WM_COMMAND_SENT), 2) << "a frame passed over was said sent";
    EXPECT_EQ(uint8_t(m_form.Packets()[0][0]), 0x12);
    EXPECT_EQ(uint8_t(m_form.Packets()[1][0]), 0x11);
    EXPECT_TRUE(refused.empty());
}

// The far end played by hand: a reply cut off half-way, then a whole acknowledgement.
TEST(CommThreadsLine, AcknowledgementAfterACutOffReplyIsNotHeldBack) {
    PtyPair pty;
    ASSERT_TRUE(pty.IsOpen());
    CSerialPort port;
    ASSERT_TRUE(port.Open(pty.SlavePath()));
    ASSERT_TRUE(port.Configure());
    CStopEvent stop;
    CCommThreads threads(port, stop);
    Receiver form;
    ASSERT_TRUE(threads.Start(&form));

    const QByteArray status = sim::MakeFrame(0x11, RESP_STATUS, QByteArray(STATUS_RECORD_SIZE, 0));
    ASSERT_TRUE(WriteAll(pty.MasterFd(), status.left(status.size() / 2)));
    // The reader takes the half reply in a read of its own...
    ASSERT_TRUE(QTest::qWaitFor([&] { return UnreadBytes(pty.SlaveFd()) == 0; }, 3000));
    // ...and the line then stays quiet past a read interval. The pause is the case itself: no
    // event marks a quiet line, and nothing is asserted to have not happened during it.
    QTest::qWait(CSerialPort::READ_INTERVAL_MS * 2);
    ASSERT_TRUE(WriteAll(pty.MasterFd(), sim::MakeFrame(0x11, RESP_ACK)));
    // Nothing follows the acknowledgement; it must come out on its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Packets().size() == 1; }, 3000));
    EXPECT_EQ(form.Packets()[0], Packet(0x11, RESP_ACK));
    threads.Stop();
}

TEST(SerialLink, Com1MappedToTheSimulatorOpensAndAnswers) {
    CSimNetwork net(1, QStringLiteral("908070"));
    ASSERT_TRUE(net.AddNode(1, uint8_t(0x50)));
    CSimLink link(net);
    ASSERT_TRUE(link.OpenPty());
    link.Start();

    SetComPortDevice(1, link.SlavePath());
    EXPECT_EQ(ComPortDevice(1), link.SlavePath());
    EXPECT_EQ(ComPortDevice(3), QStringLiteral("/dev/ttyS2"));

    Receiver dialog;
    CSerialComm serial;
    serial.m_hWnd = &dialog;
    ASSERT_TRUE(serial.Init());
    g_ucComPort = 1;
    CSerialPort port;
    ASSERT_TRUE(serial.OpenPort(port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Count(WM_COMM_STATUS) == 1; }, 2000));
    EXPECT_EQ(dialog.m_messages[0].wParam, WPARAM(OPEN_COMM_HANDLE_PORT));
    EXPECT_EQ(dialog.m_messages[0].lParam, LPARAM(1));

    // The same port again, as another program holding it would be.
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    CSerialPort second;
    EXPECT_FALSE(serial.OpenPort(second));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Error in opening COM port\nAccess is denied.")});

    // A port number that is no serial port is never opened.
    for (signed char number : {COM_PORT_MODEM, COM_PORT_NONE}) {
        g_ucComPort = number;
        CSerialPort none;
        EXPECT_FALSE(serial.OpenPort(none));
        EXPECT_FALSE(none.IsOpen());
    }
    EXPECT_EQ(boxes.Count(), 1);

    CCommThreads threads(port, g_hStopEvent);
    Receiver form;
    ASSERT_TRUE(threads.Start(&form));
    SetLastCommand(CCommCommand(LOGIN_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    {
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        g_lastCmdSent.strPayload = QStringLiteral("908070");
    }
    threads.RequestSend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Packets().size() == 1; }, 5000));
    EXPECT_EQ(form.Packets()[0], Packet(0x11, RESP_ACK));
    threads.Stop();
    g_hStopEvent.Reset();
    g_ucComPort = COM_PORT_NONE;
}
