// The simulator on a pseudo-terminal, spoken to as the program speaks: frames from its frame code,
// replies through its scanner.
#include "SimControl.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "communication/FrameScanner.h"
#include "support/Printers.h"
#include "support/PtyPair.h"
#include "support/TempFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Reads until a frame is accepted; the bound only stops a hung test.
QByteArray NextFrame(int fd, CFrameScanner& scanner) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray bytes = ReadAvailable(fd, 100);
        if (bytes.isEmpty())
            continue;
        const QList<QByteArray> frames = scanner.Feed(bytes);
        if (!frames.isEmpty()) {
            EXPECT_EQ(frames.size(), 1);
            return frames[0];
        }
    }
    return {};
}

class SimLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_net.AddNode(1, uint8_t(0x50)));
        ASSERT_TRUE(m_link.OpenPty()) << m_link.ErrorText().toStdString();
        m_link.Start();
        m_line = std::make_unique<RawTerminal>(m_link.SlavePath());
        ASSERT_TRUE(m_line->IsOpen());
    }

    QByteArray Exchange(const CCommCommand& command) {
        const FrameBuild built = BuildPacket(command);
        EXPECT_TRUE(built.Ok());
        EXPECT_TRUE(WriteAll(m_line->Fd(), built.frame));
        return NextFrame(m_line->Fd(), m_scanner);
    }

    CSimNetwork m_net{1, "908070"};
    CSimLink m_link{m_net};
    std::unique_ptr<RawTerminal> m_line;
    CFrameScanner m_scanner;
};
} // namespace

TEST_F(SimLineTest, OneByteRunWrittenAndReadBack) {
    // One byte at file offset 0x8123: bank 1, address 0x8123.
    CCommCommand write(WRITE_MEMORY_COMMAND, 0x11, std::vector<uint8_t>{1, 0x81, 0x23, 0x00, 0x01, 0xC7});
    EXPECT_EQ(Exchange(write), sim::MakeFrame(0x11, RESP_ACK));

    CCommCommand read(READ_MEMORY_COMMAND, 1, 1, 0, 1, 0x81, 0x23, 0x00, 0x01, 0);
    const QByteArray reply = Exchange(read);
    ASSERT_EQ(reply.size(), 9);
    EXPECT_EQ(uint8_t(reply[5]), RESP_MEMORY);
    EXPECT_EQ(uint8_t(reply[6]), 0xC7);
    EXPECT_EQ(uint8_t(m_net.Node(1)->Memory()[0x8123]), 0xC7);
}

TEST_F(SimLineTest, RepliesSplitIntoSingleBytesAreStillAccepted) {
    CSimControl control(m_net, &m_link);
    EXPECT_EQ(control.Execute("fault split on"), "ok");
    const FrameBuild status = BuildPacket(CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(WriteAll(m_line->Fd(), status.frame));
    const QByteArray reply = NextFrame(m_line->Fd(), m_scanner);
    ASSERT_EQ(reply.size(), 4 + 4 + STATUS_RECORD_SIZE);
    EXPECT_EQ(uint8_t(reply[5]), RESP_STATUS);

    // A live event sent on command reaches the program as one frame too.
    EXPECT_TRUE(control.Execute("event 1 door A 1").startsWith("ok"));
    EXPECT_EQ(NextFrame(m_line->Fd(), m_scanner).mid(4, 3).toHex(), "110810");
}

TEST(SimLine, ServesAGivenDevice) {
    // The simulator on one end of a pair, the program's side on the other.
    PtyPair pair;
    ASSERT_TRUE(pair.IsOpen());
    CSimNetwork net(3, "908070");
    ASSERT_TRUE(net.AddNode(1, uint8_t(0x60)));
    CSimLink link(net);
    ASSERT_TRUE(link.OpenDevice(pair.SlavePath())) << link.ErrorText().toStdString();
    link.Start();

    CCommCommand login(LOGIN_COMMAND, 3, 1, 0, 0, 0, 0, 0, 0, 0);
    login.strPayload = "908070";
    ASSERT_TRUE(WriteAll(pair.MasterFd(), BuildPacket(login).frame));
    CFrameScanner scanner;
    EXPECT_EQ(NextFrame(pair.MasterFd(), scanner), sim::MakeFrame(0x31, RESP_ACK));
    link.Stop();
}

TEST(SimLine, PacedSendKeepsTheLineRate) {
    // 2,880 bytes at 9600 baud 8N1 take 3 s on the line; a delay per byte would add up to far more.
    CSimNetwork net(1, "908070");
    ASSERT_TRUE(net.AddNode(1, uint8_t(0x50)));
    CSimLink link(net);
    ASSERT_TRUE(link.OpenPty());
    link.WithFaults([](SimFaults& f) { f.baud = 9600; });
    RawTerminal line(link.SlavePath());
    ASSERT_TRUE(line.IsOpen());

    const QByteArray block(2880, '\x55');
    std::thread sender([&] { link.Send(block); });
    QByteArray got = ReadAvailable(line.Fd(), 2000);
    ASSERT_FALSE(got.isEmpty());
    QElapsedTimer clock;
    clock.start();
    const qsizetype first = got.size();
    while (got.size() < block.size()) {
        const QByteArray more = ReadAvailable(line.Fd(), 2000);
        if (more.isEmpty())
            break;
        got += more;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    sender.join();
    ASSERT_EQ(got.size(), block.size());
    const double rate = (block.size() - first) / seconds;
    EXPECT_NEAR(rate, 960.0, 960.0 * 0.02) << seconds << " s";
}

TEST(SimLine, BaudAnswerFollowsTheListeningLine) {
    QProcess tksim;
    tksim.start(CORVANE_BINARY_DIR "/tksim", {"--baud", "9600"});
    ASSERT_TRUE(tksim.waitForStarted());
    QByteArray out;
    while (out.count('\n') < 3 && tksim.waitForReadyRead(5000))
        out += tksim.readAllStandardOutput();
    tksim.terminate();
    tksim.waitForFinished(5000);
    const QStringList lines = QString::fromLatin1(out).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("tksim: listening on /dev/")) << out.toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("ok 960 bytes per second"));
}

// The demonstration's doors log a few records when a controller's memory is made afresh, not at
// every start: the program read them in an earlier run, and a kept memory must not offer them again.
TEST(SimLine, DemonstrationLogIsSeededOnlyIntoMemoryMadeAfresh) {
    TempFolder folder;
    const QString kept = folder.File("Simulator");
    // One run of the program: the record count of each node's log at the start, then quit (which
    // keeps the memories).
    auto logsAtStart = [&] {
        QProcess tksim;
        tksim.start(CORVANE_BINARY_DIR "/tksim",
                    {"--node", "1", "--node", "2", "--memory-dir", kept, "--demo-events", "3600"});
        EXPECT_TRUE(tksim.waitForStarted());
        tksim.write("nodes\nquit\n");
        tksim.closeWriteChannel();
        if (!tksim.waitForFinished(20000))
            tksim.kill();
        tksim.waitForFinished(5000);
        const QString out = QString::fromLatin1(tksim.readAllStandardOutput());
        QStringList logs;
        static const QRegularExpression node(QStringLiteral(R"(^node (\d) address .* log (\d+))"),
                                             QRegularExpression::MultilineOption);
        for (auto it = node.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            logs << m.captured(1) + u'=' + m.captured(2);
        }
        EXPECT_EQ(tksim.exitCode(), 0) << out.toStdString();
        return logs;
    };
    struct {
        const char* name;
        std::function<void()> before;
        QStringList logs;
    } runs[] = {
        {"first start: both made afresh", [] {}, {"1=1", "2=2"}},
        {"both kept", [] {}, {"1=0", "2=0"}},
        {"node 2 lost its memory", [&] { ASSERT_TRUE(QFile::remove(kept + "/node2.bin")); }, {"1=0", "2=2"}},
    };
    for (const auto& run : runs) {
        run.before();
        EXPECT_EQ(logsAtStart(), run.logs) << run.name;
    }
}
