// The command in flight against the simulator over a pseudo-terminal, with the waits scaled down:
// what reaches the controllers, when it is sent again, when it is given up, and what follows.
#include "engine/CommEngine.h"
#include "SimControl.h"
#include "SimLink.h"
#include "SimNetwork.h"
#include "application/AppFlags.h"
#include "application/DocumentHost.h"
#include "communication/Communication.h"
#include "communication/Frame.h"
#include "communication/NetCommandQueue.h"
#include "communication/UserMessages.h"
#include "communication/WireHost.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetNetCommands.h"
#include "database/SetTKNetworks.h"
#include "engine/Net.h"
#include "platform/Clock.h"
#include "support/EngineHostsScope.h"
#include "support/SavedInstallationState.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The waits of the engine run at this share of their length.
constexpr double kScale = 0.05;

// One clock for every simulator of a test.
QElapsedTimer& TestClock() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

// A frame the simulator took, with the scaled-back time it arrived in seconds since the mark.
struct Taken {
    double seconds;
    qint64 at; // on the test clock, nanoseconds
    uint8_t address;
    uint8_t type;
    QByteArray data;
};

// One simulated network on its own pseudo-terminal, recording every frame it takes.
class SimNet {
public:
    SimNet(uint8_t net, std::initializer_list<uint8_t> nodes) : m_net(net, QStringLiteral("908070")) {
        for (uint8_t node : nodes)
            m_net.AddNode(node, uint8_t(0x50));
        m_link.SetTranscript([this](const QString& line) {
            if (!line.startsWith(QStringLiteral("<- ")))
                return;
            const QByteArray frame =
                QByteArray::fromHex(line.mid(3).section(QStringLiteral("  ("), 0, 0).toLatin1());
            const qint64 at = TestClock().nsecsElapsed();
            std::lock_guard<std::mutex> guard(m_lock);
            if (frame.size() >= 8)
                m_taken.push_back({(at - m_mark) / 1e9 / kScale, at, uint8_t(frame[4]), uint8_t(frame[5]),
                                   frame.mid(6, frame.size() - 8)});
        });
        m_link.OpenPty();
        m_link.Start();
        m_mark = TestClock().nsecsElapsed();
    }
    // The link's thread writes into m_taken, which is destroyed before the link.
    ~SimNet() { m_link.Stop(); }
    QString Path() const { return m_link.SlavePath(); }
    CSimNetwork& Network() { return m_net; }
    QString Control(const QString& line) { return CSimControl(m_net, &m_link).Execute(line); }
    void Mark() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_taken.clear();
        m_mark = TestClock().nsecsElapsed();
    }
    double Now() const { return (TestClock().nsecsElapsed() - m_mark) / 1e9 / kScale; }
    std::vector<Taken> Frames(int type = -1) {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<Taken> out;
        for (const Taken& t : m_taken)
            if (type < 0 || t.type == type)
                out.push_back(t);
        return out;
    }

private:
    CSimNetwork m_net;
    CSimLink m_link{m_net};
    std::mutex m_lock;
    std::vector<Taken> m_taken;
    std::atomic<qint64> m_mark{0};
};

// Stands in for the connection dialog: opens the network's line, logs in and waits in a loop of
// its own for the acknowledgement or the time-out, as the modal dialog does.
class LoginWindow : public QObject, public CMessageReceiver {
public:
    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM) override {
        m_messages.push_back({message, wParam});
        if (message == WM_COMMAND_ACKED || message == WM_NET_ERROR || message == WM_COMMAND_NAK)
            m_loop.exit(message == WM_COMMAND_ACKED ? 1 : 0);
        return 0;
    }
    std::vector<std::pair<unsigned int, WPARAM>> m_messages;
    QEventLoop m_loop;
};

class TestConnector : public INetConnector {
public:
    bool ConnectToNet(CCommEngine& engine) override {
        ++m_connects;
        const uint8_t net = engine.GetSelectedNet();
        // A reconnection without a disconnect first lets the old line go as the connection dialog does.
        engine.ReleaseLink();
        if (!m_paths.count(net) || !g_hComm.Open(m_paths[net]) || !g_hComm.Configure())
            return false;
        g_hStopEvent.Reset();
        LoginWindow window;
        if (!engine.StartCommThreads(&window))
            return false;
        m_lastLogin = window.m_messages;
        const bool acked = window.m_loop.exec() == 1;
        m_lastLogin = window.m_messages;
        if (!acked)
            return false;
        engine.m_bConnected = true;
        // After the log-in the dialog asks every node number once.
        engine.StartPollRound(0);
        return true;
    }
    std::map<uint8_t, QString> m_paths;
    int m_connects = 0;
    std::vector<std::pair<unsigned int, WPARAM>> m_lastLogin;
};

// The wire asks the test's send model and queue.
class TestWireHost : public IWireHost {
public:
    explicit TestWireHost(CNet& net) : m_net(net) {}
    bool NodeExists(uint8_t net, uint8_t node) override { return m_net.NodeExists(net, node); }
    bool HasNodeCommand(uint8_t net, uint8_t node) override {
        auto queue = m_net.m_fnQueue();
        return queue && queue->HasNodeCommand(net, node);
    }
    CNet& m_net;
};

class CommEngineTest : public ::testing::Test {
protected:
    CSavedInstallationState m_savedState;
    CScopedEngineHosts m_engineHosts;
    // No window around the engine.
    IDocumentHost m_documentHost;
    CScopedHost<IDocumentHost> m_documentHostScope{&m_documentHost};
    void SetUp() override {
        CClock::SetTimerScale(kScale);
        ASSERT_TRUE(QDir(m_folder.Path()).mkpath(QStringLiteral("NetCommands")));
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(m_folder.Path());
        m_set.m_strFolder = m_folder.Path();
        m_set.Open();
        Queue().EnsureNodeIndex();
        m_previousNet = g_pNet;
        g_pNet = &m_net;
        m_net.m_fnQueue = [this]() -> std::optional<CNetCommandQueue> { return Queue(); };
        m_net.m_fnIsNetInList = [this](uint8_t net) { return m_engine.IsNetInList(net); };
        m_engine.SetConnector(&m_connector);
    }
    void TearDown() override {
        m_engine.DisconnectFromNet();
        RunLedger().Reset();
        g_pNet = m_previousNet;
        g_bStartupDone = false;
        CClock::SetTimerScale(1.0);
        m_set.Close();
        CloseGlobalRecordsets(false);
    }

    CNetCommandQueue Queue() {
        return CNetCommandQueue(m_set, m_count, m_folder.File(QStringLiteral("NetCommands")));
    }

    // The networks listed, each with its nodes in the send model and its own simulator.
    SimNet& AddNetwork(uint8_t net, std::initializer_list<uint8_t> modelNodes,
                       std::initializer_list<uint8_t> simNodes) {
        EXPECT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == net));
        g_setTKNetworks.Edit();
        g_setTKNetworks.m_Active = true;
        g_setTKNetworks.Update();
        for (uint8_t node : modelNodes)
            m_net.AddNode(net, node, false);
        m_sims[net] = std::make_unique<SimNet>(net, simNodes);
        m_connector.m_paths[net] = m_sims[net]->Path();
        m_engine.FillNetCombo();
        return *m_sims[net];
    }

    // A write of the given bytes at 0x8000 + offset of bank 1.
    long StoreWrite(uint8_t net, uint8_t node, uint8_t offset, QByteArray bytes) {
        std::vector<uint8_t> data{1, 0x80, offset, 0, uint8_t(bytes.size())};
        data.insert(data.end(), bytes.begin(), bytes.end());
        CCommCommand write(WRITE_MEMORY_COMMAND, MakeNodeAddress(net, node), data);
        EXPECT_TRUE(m_net.StoreCommand(write));
        long id = 0;
        Queue().NextNodeCommand(net, node, id);
        return id;
    }

    bool GoOnline() {
        if (!m_engine.ConnectToNet())
            return false;
        m_engine.SendNextCommand();
        return true;
    }

    static bool WaitFor(const std::function<bool()>& done, double scaledSeconds) {
        return QTest::qWaitFor(done, int(scaledSeconds * 1000 * kScale) + 2000);
    }

    // Seconds of each frame from the moment the engine was asked to send.
    static std::vector<double> Times(const std::vector<Taken>& frames, double from) {
        std::vector<double> out;
        for (const Taken& t : frames)
            out.push_back(t.seconds - from);
        return out;
    }

    TempFolder m_folder;
    CSetNetCommands m_set;
    int m_count = 0;
    CNet m_net;
    CNet* m_previousNet = nullptr;
    CCommEngine m_engine;
    TestConnector m_connector;
    TestWireHost m_wireHost{m_net};
    CScopedHost<IWireHost> m_scopedWire{&m_wireHost};
    std::map<uint8_t, std::unique_ptr<SimNet>> m_sims;
};

// Each transmission is checked against its nominal second: never early, and late only by what a
// loaded machine adds up over the waits before it.
void ExpectTimes(const std::vector<double>& got, const std::vector<double>& nominal) {
    ASSERT_EQ(got.size(), nominal.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_GT(got[i], nominal[i] - 0.1) << "transmission " << i;
        EXPECT_LT(got[i], nominal[i] + 4) << "transmission " << i;
    }
}

} // namespace

TEST_F(CommEngineTest, QueuedWritesReachTheNodeInOrderAndEachAcknowledgementRemovesItsRow) {
    SimNet& sim = AddNetwork(1, {1, 2}, {1, 2});
    const long first = StoreWrite(1, 2, 0x10, "abc");
    StoreWrite(1, 2, 0x20, "de");
    StoreWrite(1, 2, 0x10, "XY");
    const QString firstFile = Queue().CommandPath(first);
    ASSERT_TRUE(QFile::exists(firstFile));
    QStringList counts;
    QObject watcher;
    QObject::connect(&m_engine, &CCommEngine::StateChanged, &watcher, [&] {
        if (counts.isEmpty() || counts.last() != m_engine.m_strQueueCount)
            counts << m_engine.m_strQueueCount;
    });
    m_engine.UpdateQueueCount();

    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return m_count == 0 && !m_engine.m_bCommandInFlight; }, 30));

    const std::vector<Taken> writes = sim.Frames(WRITE_MEMORY_COMMAND);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].data.mid(5), QByteArray("abc"));
    EXPECT_EQ(writes[1].data.mid(5), QByteArray("de"));
    EXPECT_EQ(writes[2].data.mid(5), QByteArray("XY"));
    // The last write to an address wins on the controller.
    EXPECT_EQ(sim.Network().Node(2)->Memory().mid(0x8010, 3), QByteArray("XYc"));
    EXPECT_EQ(counts, (QStringList{"3", "2", "1", "0"}));
    EXPECT_FALSE(QFile::exists(firstFile));
    EXPECT_TRUE(QDir(m_folder.File(QStringLiteral("NetCommands"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(m_engine.m_bConnected);
}

// A write answered late is sent again; both sends are answered, in order. The second answer is
// the first write's, not the next one's: the next write stays queued until its own answer, even
// when it is lost on the way to the controller.
TEST_F(CommEngineTest, TheLateAnswerToAWriteSentTwiceEndsNoOtherCommand) {
    SimNet& sim = AddNetwork(1, {1, 2}, {1, 2});
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return !m_engine.m_bCommandInFlight; }, 20));
    StoreWrite(1, 2, 0x10, "abc");
    StoreWrite(1, 2, 0x20, "de");
    m_engine.UpdateQueueCount();
    // Later than the write's 12 s, sooner than the next poll's 10 s after it.
    sim.Control(QStringLiteral("fault late %1").arg(int(16000 * kScale)));
    bool lost = false;
    QObject watcher;
    QObject::connect(&m_engine, &CCommEngine::StateChanged, &watcher, [&] {
        if (lost || m_count != 1)
            return;
        // The first write is answered: its second send is already with the controller. The frame
        // sent next is lost on its way.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sim.Frames(WRITE_MEMORY_COMMAND).size() >= 2; }, 2000));
        sim.Control(QStringLiteral("fault lose"));
        lost = true;
    });
    m_engine.SendNextCommand();
    ASSERT_TRUE(WaitFor([&] { return m_count == 0 && !m_engine.m_bCommandInFlight; }, 60));
    ASSERT_TRUE(lost);
    EXPECT_EQ(sim.Network().Node(2)->Memory().mid(0x8010, 3), QByteArray("abc"));
    EXPECT_EQ(sim.Network().Node(2)->Memory().mid(0x8020, 2), QByteArray("de"));
    EXPECT_TRUE(m_engine.m_bConnected);
}

// What a process killed at this moment leaves of the queue: the database with its journal, and
// the command files.
void CopyQueueAsAKillLeavesIt(const QString& from, const QString& to) {
    ASSERT_TRUE(QDir(to).mkpath(QStringLiteral("NetCommands")));
    for (const QString& name : QDir(from).entryList({QStringLiteral("NetCommands.mdb*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name));
    const QString files = from + QStringLiteral("/NetCommands");
    for (const QString& name : QDir(files).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(files + u'/' + name, to + QStringLiteral("/NetCommands/") + name));
}

TEST_F(CommEngineTest, AKillAtAnyMomentLeavesAQueueWhoseReplayPutsNoOlderWriteOverANewerOne) {
    AddNetwork(1, {1, 2}, {1, 2});
    // Node 2's writes: some follow one over other bytes, some one over their own.
    const std::pair<uint8_t, QByteArray> writes[] = {{0x10, "a1"}, {0x40, "b1"}, {0x10, "a2"}, {0x11, "a3"},
                                                     {0x40, "b2"}, {0x40, "b3"}, {0x10, "a4"}};
    std::map<long, std::pair<int, int>> spans; // key -> first and end byte at the controller
    for (const auto& [offset, bytes] : writes)
        spans[StoreWrite(1, 2, offset, bytes)] = {0x8000 + offset, 0x8000 + offset + int(bytes.size())};

    // At every change the engine shows, a kill is taken: what it would leave on disk, and the writes
    // the controller may hold by then (the one in flight may have arrived).
    struct Kill {
        std::unique_ptr<TempFolder> folder;
        std::vector<long> reached;
        long inFlight;
    };
    std::vector<Kill> kills;
    std::vector<long> sent;
    auto watcher = std::make_unique<QObject>();
    QObject::connect(&m_engine, &CCommEngine::StateChanged, watcher.get(), [&] {
        CCommCommand command(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        {
            std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
            command = g_lastCmdSent;
        }
        const bool write = m_engine.m_bCommandInFlight && command.ucCmd == WRITE_MEMORY_COMMAND;
        if (write && (sent.empty() || sent.back() != command.nNetCommandID))
            sent.push_back(command.nNetCommandID);
        kills.push_back({std::make_unique<TempFolder>(), sent, write ? command.nNetCommandID : 0});
        CopyQueueAsAKillLeavesIt(m_folder.Path(), kills.back().folder->Path());
    });
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return m_count == 0 && !m_engine.m_bCommandInFlight; }, 200));
    watcher.reset();
    ASSERT_EQ(sent.size(), std::size(writes));

    int acknowledgedKept = 0;
    for (size_t k = 0; k < kills.size(); ++k) {
        // Opened again: the journal takes back what was not committed, and every row needs its file.
        CSetNetCommands set;
        set.m_strFolder = kills[k].folder->Path();
        set.Open();
        int count = 0;
        CNetCommandQueue queue(set, count, kills[k].folder->File(QStringLiteral("NetCommands")));
        EXPECT_TRUE(queue.Recover().empty()) << "kill " << k;
        std::map<int, long> newest; // controller byte -> the newest write it holds
        for (long id : kills[k].reached)
            for (int b = spans[id].first; b < spans[id].second; ++b)
                newest[b] = id;
        // The queue is sent again in key order.
        for (bool more = !queue.IsNetCommandQueueEmpty(); more; set.MoveNext(), more = !set.IsEOF()) {
            const long id = set.m_NetCommandID;
            CCommCommand command(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            ASSERT_TRUE(command.Load(queue.CommandPath(id), id)) << "kill " << k;
            const uint8_t* data = command.Data();
            const int first = data[1] << 8 | data[2];
            for (int b = first; b < first + (data[3] << 8 | data[4]); ++b) {
                EXPECT_LE(newest[b], id)
                    << "kill " << k << ": write " << id << " lands over write " << newest[b];
                newest[b] = id;
            }
            const auto& reached = kills[k].reached;
            if (id != kills[k].inFlight && std::find(reached.begin(), reached.end(), id) != reached.end())
                ++acknowledgedKept;
        }
        set.Close();
    }
    // Some kills fell between an acknowledgement and its delete reaching the disk.
    EXPECT_GT(acknowledgedKept, 0);
}

TEST_F(CommEngineTest, SilentNodeWaitsRetriesAndGivingUp) {
    struct Case {
        const char* name;
        int type;                 // the frame type counted at the simulator
        std::vector<double> sent; // seconds of each transmission from the first
        double givenUp;           // seconds from the first transmission to the failed text
        const char* failed;
    };
    const Case cases[] = {
        {"status poll", STATUS_COMMAND, {0}, 7, ""},
        {"write", WRITE_MEMORY_COMMAND, {0, 12, 24, 36, 48}, 60, "Failed to write memory on A2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimNet& sim = AddNetwork(1, {1, 2}, {1, 2});
        ASSERT_TRUE(GoOnline());
        ASSERT_TRUE(WaitFor([&] { return !m_engine.m_bCommandInFlight; }, 20));
        sim.Control(QStringLiteral("fault silent on"));
        sim.Mark();
        double failedAt = -1;
        bool seen = false;
        QStringList texts;
        QObject watcher;
        QObject::connect(&m_engine, &CCommEngine::StateChanged, &watcher, [&] {
            if (texts.isEmpty() || texts.last() != m_engine.m_strStatus)
                texts << m_engine.m_strStatus;
            if (m_engine.m_bCommandInFlight)
                seen = true;
            else if (seen && failedAt < 0)
                failedAt = sim.Now();
        });
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        double t0 = 0;
        if (c.type == STATUS_COMMAND) {
            t0 = sim.Now();
            m_engine.SendCommand(CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0));
        } else {
            StoreWrite(1, 2, 0, "z");
            t0 = sim.Now();
            m_engine.SendNextCommand();
        }
        const int connects = m_connector.m_connects;
        // Giving up reconnects the network (node 2 is not node 1).
        ASSERT_TRUE(WaitFor([&] { return m_connector.m_connects > connects; }, c.givenUp + 10));
        const std::vector<Taken> sent = sim.Frames(c.type);
        ASSERT_FALSE(sent.empty());
        ExpectTimes(Times(sent, t0), c.sent);
        ExpectTimes({failedAt - t0}, {c.givenUp});
        if (*c.failed) {
            EXPECT_TRUE(texts.contains(QString::fromLatin1(c.failed))) << texts.join('|').toStdString();
        }
        if (c.type == WRITE_MEMORY_COMMAND) {
            // The node is marked for a whole reprogramming and its queue is dropped.
            EXPECT_EQ(g_ucNodeState[0][1], NODE_STATE_NOT_RESPONDING);
            EXPECT_EQ(g_bGlobalDataChanged[0][1], 1);
            EXPECT_EQ(m_count, 0);
        }
        m_engine.DisconnectFromNet();
        ResetNetworkStates();
    }
}

TEST_F(CommEngineTest, LoginToASilentNetworkIsSentThreeTimesThenTimesOut) {
    SimNet& sim = AddNetwork(1, {1, 2}, {1, 2});
    sim.Control(QStringLiteral("fault silent on"));
    sim.Mark();
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    QStringList texts;
    QObject watcher;
    QObject::connect(&m_engine, &CCommEngine::StateChanged, &watcher, [&] {
        if (texts.isEmpty() || texts.last() != m_engine.m_strStatus)
            texts << m_engine.m_strStatus;
    });
    const double t0 = sim.Now();
    EXPECT_FALSE(m_engine.ConnectToNet());
    const double end = sim.Now();
    const std::vector<Taken> logins = sim.Frames(LOGIN_COMMAND);
    ASSERT_EQ(logins.size(), 3u);
    ExpectTimes(Times(logins, t0), {0, 7, 10});
    ExpectTimes({end - t0}, {13});
    // The connection window is told of the time-out (it shows "Connection timeout.").
    ASSERT_FALSE(m_connector.m_lastLogin.empty());
    EXPECT_EQ(m_connector.m_lastLogin.back(),
              (std::pair<unsigned int, WPARAM>{WM_NET_ERROR, NET_ERROR_TIMEOUT}));
    EXPECT_EQ(texts, (QStringList{"Polling Master A1", "Failed to poll master A1",
                                  "Disconnecting from network", "Not connected to network"}));
}

TEST_F(CommEngineTest, LoginWithQueuedCommandsForTheMasterGetsFiveTransmissions) {
    SimNet& sim = AddNetwork(1, {1, 2}, {1, 2});
    StoreWrite(1, 1, 0, "q");
    g_bStartupDone = true;
    sim.Control(QStringLiteral("fault silent on"));
    sim.Mark();
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    const double t0 = sim.Now();
    EXPECT_FALSE(m_engine.ConnectToNet());
    ExpectTimes(Times(sim.Frames(LOGIN_COMMAND), t0), {0, 7, 10, 13, 16});
    EXPECT_EQ(m_count, 1);
}

TEST_F(CommEngineTest, TwoNetworksWithWorkAreServedOneAfterTheOther) {
    SimNet& a = AddNetwork(1, {1, 2}, {1, 2});
    SimNet& b = AddNetwork(2, {1, 3}, {1, 3});
    StoreWrite(1, 2, 0, "a1");
    StoreWrite(2, 3, 0, "b1");
    StoreWrite(1, 2, 2, "a2");
    StoreWrite(2, 3, 2, "b2");
    ASSERT_EQ(m_engine.NetCount(), 2);
    ASSERT_EQ(m_engine.GetSelectedNet(), 1);

    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(WaitFor([&] { return m_count == 0 && !m_engine.m_bCommandInFlight; }, 60));
    EXPECT_EQ(m_engine.GetSelectedNet(), 2);
    EXPECT_EQ(m_connector.m_connects, 2);
    EXPECT_EQ(a.Network().Node(2)->Memory().mid(0x8000, 4), QByteArray("a1a2"));
    EXPECT_EQ(b.Network().Node(3)->Memory().mid(0x8000, 4), QByteArray("b1b2"));
    // Network B was logged into only after network A's last write.
    const std::vector<Taken> aWrites = a.Frames(WRITE_MEMORY_COMMAND);
    const std::vector<Taken> bLogins = b.Frames(LOGIN_COMMAND);
    ASSERT_EQ(aWrites.size(), 2u);
    ASSERT_EQ(bLogins.size(), 1u);
    EXPECT_GT(bLogins[0].at, aWrites[1].at);
    EXPECT_EQ(b.Frames(WRITE_MEMORY_COMMAND).size(), 2u);
}

TEST_F(CommEngineTest, IdlePollingEveryTenSecondsGoesToTheExistingNodesOnly) {
    SimNet& sim = AddNetwork(1, {1, 3}, {1, 3});
    ASSERT_TRUE(GoOnline());
    // The round after the log-in asks every node number.
    ASSERT_TRUE(WaitFor([&] { return sim.Frames(STATUS_COMMAND).size() >= 8; }, 20));
    std::vector<int> first;
    const std::vector<Taken> round = sim.Frames(STATUS_COMMAND);
    for (const Taken& t : round)
        first.push_back(t.address);
    EXPECT_EQ(first, (std::vector<int>{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));

    sim.Mark();
    ASSERT_TRUE(WaitFor([&] { return sim.Frames(STATUS_COMMAND).size() >= 4; }, 30));
    const std::vector<Taken> idle = sim.Frames(STATUS_COMMAND);
    std::vector<int> addresses;
    for (size_t i = 0; i < 4; ++i)
        addresses.push_back(idle[i].address);
    EXPECT_EQ(addresses, (std::vector<int>{0x11, 0x13, 0x11, 0x13}));
    // Each idle round starts 10 s after the end of the one before.
    auto seconds = [](const Taken& from, const Taken& to) { return (to.at - from.at) / 1e9 / kScale; };
    ExpectTimes({seconds(round.back(), idle[0]), seconds(idle[1], idle[2])}, {10, 10});
}

TEST_F(CommEngineTest, RefusedCommandIsGivenUpExactlyOnce) {
    // Node 2 is in the installation but not on the line: the master refuses for it.
    SimNet& sim = AddNetwork(1, {1, 2}, {1});
    ASSERT_TRUE(GoOnline());
    ASSERT_TRUE(
        WaitFor([&] { return sim.Frames(STATUS_COMMAND).size() >= 8 && !m_engine.m_bCommandInFlight; }, 20));
    sim.Mark();
    // An idle round ends with the refused status of node 2. Its wait would run out well before the
    // next round starts, 10 s after it: the first poll of that round comes after any second give-up.
    ASSERT_TRUE(WaitFor([&] { return sim.Frames(STATUS_COMMAND).size() >= 3; }, 30));
    const std::vector<Taken> polls = sim.Frames(STATUS_COMMAND);
    EXPECT_EQ(polls[1].address, 0x12);
    EXPECT_EQ(polls[2].address, 0x11);
    EXPECT_EQ(m_connector.m_connects, 1) << "the refused poll was given up again at its time-out";
    EXPECT_TRUE(m_engine.m_bConnected);
    EXPECT_EQ(sim.Frames(LOGIN_COMMAND).size(), 0u);
}

TEST_F(CommEngineTest, RepliesWhileNothingIsInFlightAreIgnored) {
    AddNetwork(1, {1, 2}, {1, 2});
    m_engine.m_bConnected = true;
    {
        std::lock_guard<std::recursive_mutex> guard(g_csLastCmd);
        g_lastCmdSent = CCommCommand(STATUS_COMMAND, 1, 2, 0, 0, 0, 0, 0, 0, 0);
        g_lastCmdSent.cRetries = 1;
    }
    const uint8_t nak[] = {0x11, RESP_NAK, NAK_TIMEOUT, 0, 0};
    const uint8_t status[4 + STATUS_RECORD_SIZE] = {0x12, RESP_STATUS};
    m_engine.OnReceivedPacket(sizeof nak, nak);
    m_engine.OnReceivedPacket(sizeof status, status);
    EXPECT_EQ(g_lastCmdSent.cRetries, 1);
    EXPECT_FALSE(m_engine.m_bCommandInFlight);
    EXPECT_NE(m_engine.m_strStatus, g_lastCmdSent.strDone);
    EXPECT_NE(m_engine.m_strStatus, g_lastCmdSent.strFailed);
}
