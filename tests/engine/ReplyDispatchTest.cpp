// What each reply a controller sends does, frame bytes in: the node's reprogramming, the error
// line, the controller row, the queue, the connection. Over a pseudo-terminal where the bytes on
// the wire matter (resends, a refused log-in) and against the simulator for a live event.
#include "InstallationRows.h"
#include "SimControl.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "application/ProgrammingData.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/NetCommandQueue.h"
#include "communication/UserMessages.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "engine/NetRuns.h"
#include "memory_image/TKMemory.h"
#include "platform/Clock.h"
#include "support/EngineHostsScope.h"
#include "support/FuzzMutation.h"
#include "support/PtyPair.h"

#include <QEventLoop>
#include <QTest>
#include <poll.h>
#include <unistd.h>

namespace {

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A command window that records what it is told.
class Window : public QObject, public CMessageReceiver {
public:
    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM) override {
        messages.push_back({message, wParam});
        return 0;
    }
    std::vector<std::pair<unsigned int, WPARAM>> messages;
};

// A status reply from A1: memory-config bit, programmed locally, access entry.
const char* const kStatusA1 = "a55a0016"
                              "1109c1a000010000010020000100"
                              "02ffffffff01"
                              "7b92";

// An installation with controller "Gate" as A1 (whose last-programmed copy exists) and "Yard"
// as B1, both in the send model.
class ReplyDispatchTest : public DocumentTest {
protected:
    CScopedEngineHosts m_engineHosts;
    void SetUp() override {
        DocumentTest::SetUp();
        m_previousNet = g_pNet;
        g_pNet = &m_net;
        m_host.clearSendModel = [this] { m_net.DeleteAllNodes(); };
        const QString cvi = MakeInstallation(QStringLiteral("Dispatch"));
        ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
        AddController(1, 1, QStringLiteral("Gate"));
        AddController(2, 1, QStringLiteral("Yard"));
        m_net.AddNode(1, 1, false);
        m_net.AddNode(2, 1, false);
        m_net.m_fnQueue = [this]() -> std::optional<CNetCommandQueue> { return DocumentQueue(m_doc); };
        m_copy = m_doc.BuildPath(PATH_LAST_PROGRAMMED, QStringLiteral("A1.dat"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(m_copy).absolutePath()));
        WriteWholeFile(m_copy, QByteArray(16, 'x'));
        QObject::connect(&m_engine, &CCommEngine::StatusBarText, &m_engine,
                         [this](const QString& text) { m_statusBar << text; });
        QObject::connect(
            &m_engine, &CCommEngine::ReceivedStatus, &m_engine,
            [this](int len, const uint8_t* frame) { m_statusFrames << QByteArray((const char*)frame, len); });
        QObject::connect(&m_engine, &CCommEngine::ReceivedEvent, &m_engine, [this](CControllerEvent* event) {
            m_events << (event->m_strDoor + u'|' + event->m_strEvent + u'|' + event->GetActivator());
        });
    }
    void TearDown() override {
        m_engine.DisconnectFromNet();
        g_pNet = m_previousNet;
        g_bReportMemoryErrors = false;
        theApp.m_acbProgramSetting.m_bDisconnectAfterUpload = 0;
        CClock::SetTimerScale(1.0);
        DocumentTest::TearDown();
    }

    void AddController(uint8_t net, uint8_t node, const QString& name) {
        ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == net));
        AddControllerRow(g_setTarviks2,
                         {.nodeId = g_setTKNetworks.m_NodeID,
                          .net = net,
                          .node = node,
                          .name = name,
                          .fileName = NodeName(MakeNodeAddress(net, node)) + QStringLiteral(".dat")});
        g_setTarviks2.Requery();
    }
    // The controller row of a node, read again from its table.
    std::pair<bool, bool> AccessEntryAndReset(uint8_t net, uint8_t node) {
        g_setTarviks2.Requery();
        EXPECT_TRUE(g_setTarviks2.FindTarvik(net, node));
        return {g_setTarviks2.m_AccessEntry, g_setTarviks2.m_ResetAfterProgram};
    }

    // The command in flight as SendCommand puts it there; its serial.
    uint64_t Place(const CCommCommand& command) {
        uint64_t serial = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
            g_lastCmdSent = command;
            serial = ++g_nLastCmdSerial;
        }
        m_engine.m_bCommandInFlight = true;
        m_engine.Matcher().Placed(serial);
        return serial;
    }
    // The write thread of the running connection says the frame went out.
    void Sent(uint64_t serial) {
        m_engine.OnMessage(WM_COMMAND_SENT, WPARAM(serial), m_engine.Threads().Connection());
    }
    void InFlight(const CCommCommand& command) { Sent(Place(command)); }
    // Network A is the one on line.
    void ListNetworkA() {
        ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 1));
        g_setTKNetworks.Edit();
        g_setTKNetworks.m_Active = true;
        g_setTKNetworks.Update();
        m_engine.FillNetCombo();
        ASSERT_EQ(m_engine.GetSelectedNet(), 1);
    }
    // A whole frame, header to CRC, as the read thread hands it on.
    void Feed(const QByteArray& frame) {
        const int len = (uint8_t(frame[2]) << 8) | uint8_t(frame[3]);
        // A block of exactly the frame's size: a read past it is caught.
        std::unique_ptr<uint8_t[]> block(new uint8_t[size_t(frame.size())]);
        std::copy(frame.begin(), frame.end(), block.get());
        m_engine.OnReceivedPacket(len, block.get() + 4);
    }
    // The same frame from another address (the CRC is not checked past the read thread).
    static QByteArray From(QByteArray frame, uint8_t address) {
        frame[4] = char(address);
        return frame;
    }

    CNet m_net;
    CNet* m_previousNet = nullptr;
    CCommEngine m_engine;
    QString m_copy;
    QStringList m_statusBar;
    QList<QByteArray> m_statusFrames;
    QStringList m_events;
};

TEST_F(ReplyDispatchTest, LocalProgrammingForcesOneWholeReprogrammingPerProgramming) {
    InFlight(CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    Feed(Hex(kStatusA1));
    EXPECT_EQ(m_engine.m_strError, QStringLiteral("Invalid Memory Config"));
    EXPECT_EQ(m_engine.m_strStatus, QStringLiteral("Retrieved status from A1"));
    EXPECT_FALSE(m_engine.m_bCommandInFlight);
    EXPECT_FALSE(QFile::exists(m_copy));
    EXPECT_EQ(m_statusBar,
              QStringList{"[A1]  Gate will be reprogrammed next time the network is programmed."});
    EXPECT_EQ(AccessEntryAndReset(1, 1), std::make_pair(true, true));
    EXPECT_TRUE(m_net.GetNode(1, 1)->GetAccessEntry());
    EXPECT_EQ(m_statusFrames.size(), 1);
    EXPECT_TRUE(m_doc.GetDataToProgram());

    // Reported again before its programming ended: nothing is forced again.
    WriteWholeFile(m_copy, QByteArray(16, 'x'));
    InFlight(CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    Feed(Hex(kStatusA1));
    EXPECT_TRUE(QFile::exists(m_copy));
    EXPECT_EQ(m_statusBar.size(), 1);

    // Once its programming has ended, the next report clears the mark and the one after forces.
    g_bProgrammingEnded[0][0] = 1;
    InFlight(CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
    Feed(Hex(kStatusA1));
    EXPECT_FALSE(QFile::exists(m_copy));
    EXPECT_EQ(m_statusBar.size(), 2);
    EXPECT_EQ(g_bProgrammingEnded[0][0], 0);
}

TEST_F(ReplyDispatchTest, ErrorLineOnlyFromTheMasterOfNetworkA) {
    struct Case {
        uint8_t address;
        uint8_t byte8, byte10;
        const char* error;
    } cases[] = {
        {0x11, 0x01, 0x00, "Invalid Memory Config"},     {0x11, 0x00, 0x01, "Invalid Memory Config"},
        {0x11, 0x03, 0x00, "Invalid Memory Config"},     {0x11, 0x06, 0x00, "TK/II Out of Memory"},
        {0x11, 0x04, 0x00, "TK/II Log Buffer Overflow"}, {0x21, 0x01, 0x01, "none"},
    };
    for (const Case& c : cases) {
        QByteArray frame = From(Hex(kStatusA1), c.address);
        frame[4 + 8] = char(c.byte8);
        frame[4 + 10] = char(c.byte10);
        m_engine.SetErrorText(QStringLiteral("none"));
        uint8_t net = c.address >> 4;
        InFlight(CCommCommand(STATUS_COMMAND, net, 1, 0, 0, 0, 0, 0, 0, 0));
        Feed(frame);
        EXPECT_EQ(m_engine.m_strError, QString::fromLatin1(c.error)) << int(c.address) << "/" << int(c.byte8);
        EXPECT_FALSE(m_engine.m_bCommandInFlight);
    }
    // B1 reported local programming too: its own copy went, not A1's.
    EXPECT_TRUE(QFile::exists(m_copy));
}

TEST_F(ReplyDispatchTest, RepliesFromElsewhereOrTooShortAreIgnored) {
    struct Case {
        const char* name;
        CCommCommand command;
        QByteArray frame;
    } cases[] = {
        {"status from another network", CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0),
         From(Hex(kStatusA1), 0x21)},
        {"status from another node", CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0), Hex(kStatusA1)},
        {"status one byte short", CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0),
         Hex("a55a0015"
             "1109c1a000010000010020000100"
             "02ffffffff"
             "7b92")},
        {"memory from another node", CCommCommand(READ_MEMORY_COMMAND, 1, 2, 0, 1, 0x80, 0, 0, 4, 0),
         Hex("a55a0008"
             "110a01020304"
             "0000")},
        {"refusal from another network", CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0),
         Hex("a55a0005"
             "210d02"
             "0000")},
        {"refusal from a third node", CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0),
         Hex("a55a0005"
             "130d02"
             "0000")},
        {"refusal without its reason", CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0),
         Hex("a55a0004"
             "110d"
             "0000")},
        {"ack from another network", CCommCommand(POLL_COMMAND, 1, 1, 1, 0x18, 0, 0, 0, 0, 0),
         Hex("a55a0004"
             "210c"
             "0000")},
        {"ack from another node", CCommCommand(POLL_COMMAND, 1, 2, 1, 0x18, 0, 0, 0, 0, 0),
         Hex("a55a0004"
             "110c"
             "0000")},
    };
    for (const Case& c : cases) {
        m_engine.SetStatusText(QStringLiteral("waiting"));
        InFlight(c.command);
        Feed(c.frame);
        EXPECT_TRUE(m_engine.m_bCommandInFlight) << c.name;
        EXPECT_EQ(m_engine.m_strStatus, QStringLiteral("waiting")) << c.name;
    }
    EXPECT_TRUE(QFile::exists(m_copy));
    EXPECT_TRUE(m_statusFrames.isEmpty());
    EXPECT_EQ(AccessEntryAndReset(1, 1), std::make_pair(false, false));
}

TEST_F(ReplyDispatchTest, EventFramesTooShortOrOfOtherKindsBuildNothing) {
    Feed(Hex("a55a0009"
             "1108"
             "2141012c00"
             "0000"));
    // Door status and entry codes reach byte 6, cards byte 5: one byte less is not read.
    for (const char* shorter : {"a55a0008"
                                "1108"
                                "10010300"
                                "0000",
                                "a55a0008"
                                "1108"
                                "22ffff08"
                                "0000",
                                "a55a0007"
                                "1108"
                                "214101"
                                "0000",
                                "a55a0009"
                                "1108"
                                "1241012c00"
                                "0000"})
        Feed(Hex(shorter));
    EXPECT_EQ(m_events, QStringList{"Fac: 65, ID: 300|Access Denied Card|[A1]  Gate"});
}

// The end of a node's programming is the acknowledged unlock with sort; a door command, which
// reports the same done text, leaves a one-node network on line.
TEST_F(ReplyDispatchTest, OnlyTheEndOfProgrammingDisconnectsAfterProgramming) {
    m_net.DeleteAllNodes();
    m_net.AddNode(1, 1, false);
    m_net.ChangeNet(1);
    theApp.m_acbProgramSetting.m_bDisconnectAfterUpload = 1;
    struct Case {
        const char* name;
        CCommCommand command;
        bool offLine;
    } cases[] = {
        {"door unlock", CCommCommand(POLL_COMMAND, 1, 1, CONTROL_NODE, 0, DOOR_UNLOCK, 0, 0, 0, 0), false},
        {"end of programming", CCommCommand(POLL_COMMAND, 1, 1, CONTROL_NODE, 0x18, 0, 0, 0, 0, 0), true},
    };
    for (const Case& c : cases) {
        m_engine.m_bConnected = true;
        InFlight(c.command);
        Feed(Hex("a55a0004"
                 "110c"
                 "0000"));
        EXPECT_EQ(m_engine.m_strStatus, QStringLiteral("Sent to A1")) << c.name;
        EXPECT_EQ(g_bDisconnectWhenQueueEmpty != 0, c.offLine) << c.name;
        m_engine.m_bCommandInFlight = false;
        InFlight(CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0));
        Feed(Hex("a55a0016"
                 "1109c1a000010000010000000100"
                 "02ffffffff00"
                 "0000"));
        EXPECT_EQ(!m_engine.m_bConnected, c.offLine) << c.name;
    }
}

// The answer to the command before, repeated by the line, comes before the write thread has put
// this command's frame out: it ends nothing. A notice from another connection's writer is none.
TEST_F(ReplyDispatchTest, AReplyBeforeTheFrameWentOutEndsNothing) {
    const uint64_t serial = Place(CCommCommand(POLL_COMMAND, 1, 1, CONTROL_NODE, 0x18, 0, 0, 0, 0, 0));
    const QByteArray ack = Hex("a55a0004"
                               "110c"
                               "0000");
    m_engine.SetStatusText(QStringLiteral("waiting"));
    Feed(ack);
    m_engine.OnMessage(WM_COMMAND_SENT, WPARAM(serial), m_engine.Threads().Connection() + 1);
    Feed(ack);
    EXPECT_TRUE(m_engine.m_bCommandInFlight);
    EXPECT_EQ(m_engine.m_strStatus, QStringLiteral("waiting"));
    Sent(serial);
    Feed(ack);
    EXPECT_FALSE(m_engine.m_bCommandInFlight);
    EXPECT_EQ(m_engine.m_strStatus, QStringLiteral("Sent to A1"));
}

// A write refused for the password was never carried out: it stays queued with its file.
TEST_F(ReplyDispatchTest, WrongPasswordKeepsTheQueuedWrite) {
    CCommCommand write(WRITE_MEMORY_COMMAND, 0x11, {1, 0x80, 0x10, 0, 2, 'a', 'b'});
    ASSERT_TRUE(m_net.StoreCommand(write));
    CNetCommandQueue queue = DocumentQueue(m_doc);
    long id = 0;
    ASSERT_TRUE(queue.NextNodeCommand(1, 1, id));
    write.nNetCommandID = id;
    Window window;
    write.pWnd = &window;
    m_engine.m_bConnected = true;
    InFlight(write);
    Feed(Hex("a55a0005"
             "110d02"
             "4c23"));
    EXPECT_FALSE(m_engine.m_bConnected);
    EXPECT_EQ(queue.GetNetCommandCount(), 1);
    EXPECT_TRUE(QFile::exists(queue.CommandPath(id)));
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], std::make_pair(unsigned(WM_COMMAND_NAK), WPARAM(NAK_WRONG_PASSWORD)));
}

// A controller time-out given up: the test-mode line counts the retries the command was made
// with; a command with no time-out steps of its own ends the connection.
TEST_F(ReplyDispatchTest, ControllerTimeOutGivenUp) {
    g_bReportMemoryErrors = true;
    struct Case {
        const char* name;
        CCommCommand command;
        const char* error;
        bool offLine;
        const char* box;
    } cases[] = {
        {"status", CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0), "NAK timeout after 1 retry.",
         false, nullptr},
        {"write", CCommCommand(WRITE_MEMORY_COMMAND, 0x11, {1, 0x80, 0, 0, 1, 7}),
         "NAK timeout after 5 retries.", false, nullptr},
        {"door", CCommCommand(POLL_COMMAND, 1, 1, CONTROL_NODE, 0, DOOR_UNLOCK, 0, 0, 0, 0), nullptr, true,
         "A timeout has occurred when transmitting to the network.\n"},
    };
    for (Case& c : cases) {
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        m_engine.m_bConnected = true;
        c.command.cRetries = 1; // the last send
        InFlight(c.command);
        Feed(Hex("a55a0005"
                 "110d03"
                 "0000"));
        if (c.error) {
            EXPECT_EQ(m_engine.m_strError, QString::fromLatin1(c.error)) << c.name;
        }
        EXPECT_EQ(!m_engine.m_bConnected, c.offLine) << c.name;
        EXPECT_EQ(boxes.Texts(), c.box ? QStringList{QString::fromLatin1(c.box)} : QStringList()) << c.name;
        m_engine.m_bCommandInFlight = false;
    }
}

// Replies of every type cut short, lengthened and garbled past their address and type, given to the
// dispatch in blocks of exactly their length: nothing is read past a reply's end, a status reply
// too short for its record ends nothing and is handed on to nobody, and an event-log reply reaches
// the poll only when it holds every record its count claims.
TEST_F(ReplyDispatchTest, DamagedRepliesOfEveryTypeAreReadOnlyAsFarAsTheyReach) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    Window window;
    const QByteArray record = Hex("0f2267b66500000000000000");
    const struct {
        CCommCommand command; // in flight, or none for a live event
        QByteArray reply;     // address to CRC
    } samples[] = {
        {CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0), Hex(kStatusA1).mid(4)},
        {CCommCommand(READ_MEMORY_COMMAND, 1, 1, 0, 1, 0x80, 0, 0, 4, 0), Hex("110a010203040000")},
        {CCommCommand(READ_LOG_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0),
         Hex("110b02") + record + record + Hex("0000")},
        {CCommCommand(WRITE_MEMORY_COMMAND, 0x11, {1, 0x80, 0, 0, 1, 7}), Hex("110c0000")},
        {CCommCommand(STATUS_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0), Hex("110d030000")},
        {CCommCommand(0, 0, 0, 0, 0, 0, 0, 0, 0, 0), Hex("1108100103000000")},
        {CCommCommand(0, 0, 0, 0, 0, 0, 0, 0, 0, 0), Hex("11082141012c000000")},
        {CCommCommand(0, 0, 0, 0, 0, 0, 0, 0, 0, 0), Hex("110822ffff0812345678000000")},
    };
    CFuzzMutator mutator(0x5eed);
    for (int n = 0; n < 3000; ++n) {
        const auto& sample = samples[mutator.Below(int(std::size(samples)))];
        const QByteArray reply = sample.reply.left(2) + mutator.Mutate(sample.reply.mid(2));
        const int len = int(reply.size());
        m_engine.m_bCommandInFlight = false;
        if (sample.command.ucCmd != 0) {
            CCommCommand command = sample.command;
            command.pWnd = &window;
            command.cRetries = 5; // a refusal sends it again rather than giving it up
            InFlight(command);
        }
        window.messages.clear();
        m_statusFrames.clear();
        // A block of exactly the reply's size: a read past it is caught.
        std::unique_ptr<uint8_t[]> block(new uint8_t[size_t(std::max(len, 1))]);
        std::copy(reply.begin(), reply.end(), block.get());
        m_engine.OnReceivedPacket(len, block.get());

        const uint8_t type = uint8_t(reply[1]);
        if (type == RESP_STATUS && len < 22) {
            EXPECT_TRUE(m_engine.m_bCommandInFlight) << reply.toHex().constData();
            EXPECT_TRUE(m_statusFrames.isEmpty()) << reply.toHex().constData();
        }
        for (const auto& [message, wParam] : window.messages) {
            if (message == WM_RECEIVED_LOG) {
                EXPECT_EQ(int(wParam), len);
                EXPECT_GE(len, 5 + LOG_RECORD_SIZE * uint8_t(reply.size() > 2 ? reply[2] : 0))
                    << reply.toHex().constData();
            }
            if (message == WM_RECEIVED_MEMORY) {
                EXPECT_EQ(int(wParam), len);
            }
        }
        if (HasFailure())
            break;
    }
    m_engine.m_bCommandInFlight = false;
    std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
    g_lastCmdSent.pWnd = nullptr; // the window goes with this test
}

// --- Over a line ---

// The engine's threads on one end of a pty; the test plays the controllers on the other.
class LineTest : public ReplyDispatchTest {
protected:
    void SetUp() override {
        ReplyDispatchTest::SetUp();
        ASSERT_TRUE(m_pty.IsOpen());
        ASSERT_TRUE(g_hComm.Open(m_pty.SlavePath()));
        ASSERT_TRUE(g_hComm.Configure());
        g_hStopEvent.Reset();
        ListNetworkA();
    }
    // The frames written to the line within the wait.
    QList<QByteArray> Frames(int milliseconds) {
        QList<QByteArray> frames;
        QByteArray bytes;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QCoreApplication::processEvents();
            pollfd p{m_pty.MasterFd(), POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char buf[256];
                const ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
                if (n > 0)
                    bytes.append(buf, int(n));
            }
            while (bytes.size() >= 4) {
                const int len = (uint8_t(bytes[2]) << 8) | uint8_t(bytes[3]);
                if (bytes.size() < 4 + len)
                    break;
                frames << bytes.left(4 + len);
                bytes.remove(0, 4 + len);
            }
        }
        return frames;
    }
    void Reply(const QByteArray& frame) {
        ASSERT_EQ(::write(m_pty.MasterFd(), frame.data(), size_t(frame.size())), frame.size());
    }

    PtyPair m_pty;
};

TEST_F(LineTest, ChecksumRefusalsResendAtOnceUntilTheSendsAreSpent) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    Window window;
    ASSERT_TRUE(m_engine.StartCommThreads(&window));
    m_engine.m_bConnected = true;
    const int sends = CCommCommand(LOGIN_COMMAND, 1, 1, 0, 0, 0, 0, 0, 0, 0).cRetries;
    for (int i = 0; i < sends; ++i) {
        const QList<QByteArray> frames = Frames(300);
        ASSERT_EQ(frames.size(), 1) << "send " << i;
        EXPECT_EQ(uint8_t(frames[0][5]), LOGIN_COMMAND);
        EXPECT_TRUE(boxes.Texts().isEmpty());
        Reply(Hex("a55a0005"
                  "110d01"
                  "7eb8"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_engine.m_bConnected; }, 3000));
    EXPECT_TRUE(Frames(300).isEmpty());
    EXPECT_EQ(boxes.Texts(), QStringList{"A CRC error has occurred in transmitting to the network.\n"});
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(window.messages.back(), std::make_pair(unsigned(WM_COMMAND_NAK), WPARAM(NAK_CRC)));
}

TEST_F(LineTest, WrongPasswordAtLogInEndsTheConnectionWithoutResending) {
    CCommCommand write(WRITE_MEMORY_COMMAND, 0x11, {1, 0x80, 0x10, 0, 1, 'z'});
    ASSERT_TRUE(m_net.StoreCommand(write));
    Window window;
    ASSERT_TRUE(m_engine.StartCommThreads(&window));
    ASSERT_EQ(Frames(300).size(), 1);
    Reply(Hex("a55a0005"
              "110d02"
              "4c23"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.messages.empty(); }, 3000));
    EXPECT_TRUE(Frames(300).isEmpty());
    EXPECT_FALSE(m_engine.m_bConnected);
    EXPECT_EQ(window.messages,
              (std::vector<std::pair<unsigned int, WPARAM>>{{WM_COMMAND_NAK, NAK_WRONG_PASSWORD}}));
    EXPECT_EQ(DocumentQueue(m_doc).GetNetCommandCount(), 1);
}

// An event-log reply whose count claims more records than the frame holds is not the reply asked
// for: nothing of it is stored or acknowledged, and the read goes again at once. The whole reply that
// follows is stored and acknowledged, and the poll ends only once that acknowledgement is answered.
TEST_F(LineTest, ALogReplyClaimingMoreRecordsThanItHoldsIsNeitherStoredNorAcknowledged) {
    Window window;
    ASSERT_TRUE(m_engine.StartCommThreads(&window));
    ASSERT_EQ(Frames(300).size(), 1);
    Reply(sim::MakeFrame(0x11, RESP_ACK));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_engine.m_bCommandInFlight; }, 3000));
    m_engine.m_bConnected = true;
    auto rows = [] {
        g_setEventLog.Requery();
        int count = 0;
        for (; !g_setEventLog.IsEOF(); g_setEventLog.MoveNext())
            ++count;
        return count;
    };
    auto types = [](const QList<QByteArray>& frames) {
        QList<QPair<int, int>> out;
        for (const QByteArray& frame : frames)
            out << qMakePair(int(uint8_t(frame[4])), int(uint8_t(frame[5])));
        return out;
    };
    const QByteArray record = Hex("0f2267b66500000000000000");
    const QList<QPair<int, int>> readLog{{0x11, READ_LOG_COMMAND}};

    m_net.ChangeNet(1);
    CEventLogPoll poll(m_engine);
    poll.OnInitDialog();
    EXPECT_EQ(types(Frames(300)), readLog);
    Reply(sim::MakeFrame(0x11, RESP_LOG, QByteArray(1, 3) + record));
    EXPECT_EQ(types(Frames(300)), readLog) << "asked again, not acknowledged";
    EXPECT_EQ(rows(), 0);

    Reply(sim::MakeFrame(0x11, RESP_LOG, QByteArray(1, 1) + record));
    EXPECT_EQ(types(Frames(300)), (QList<QPair<int, int>>{{0x11, ACK_COMMAND}}));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(poll.Result(), RUN_PENDING) << "the network is kept until the acknowledgement is answered";
    Reply(sim::MakeFrame(0x11, RESP_ACK));
    EXPECT_TRUE(QTest::qWaitFor([&] { return poll.Result() == RUN_OK; }, 3000));
    EXPECT_TRUE(Frames(100).isEmpty());
}

// A live event from the simulator reaches the right-hand pane's interface with its door text.
TEST_F(ReplyDispatchTest, LiveAccessDeniedFromTheSimulator) {
    g_setCards.AddNew();
    g_setCards.m_IDNumber = 300;
    g_setCards.m_UserID = 0;
    g_setCards.Update();
    CSimNetwork sim(1, QStringLiteral("908070"));
    sim.AddNode(1, uint8_t(0x50));
    CSimLink link(sim);
    link.OpenPty();
    link.Start();
    ASSERT_TRUE(g_hComm.Open(link.SlavePath()));
    ASSERT_TRUE(g_hComm.Configure());
    g_hStopEvent.Reset();
    ListNetworkA();
    Window window;
    ASSERT_TRUE(m_engine.StartCommThreads(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.messages.empty(); }, 5000));
    EXPECT_EQ(window.messages[0].first, unsigned(WM_COMMAND_ACKED));
    EXPECT_TRUE(
        CSimControl(sim, &link).Execute(QStringLiteral("event 1 denied card 65 300")).startsWith("ok"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_events.isEmpty(); }, 5000));
    EXPECT_EQ(m_events, QStringList{"Fac: 65, ID: 300|Access Denied Card|[A1]  Gate"});
    m_engine.DisconnectFromNet();
    link.Stop();
}

} // namespace
