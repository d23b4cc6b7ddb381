// The runs over a connected network against the simulator: every node's event log comes home as
// rows (also a log longer than one reply, past a dead node and a node without its controller row)
// and a reply the database cannot take stays with its controller,
// a node's memory is copied into the download file, and the network time is set.
#include "engine/NetRuns.h"
#include "SimNetFixture.h"
#include "database/EventLogReply.h"
#include "database/SetEntryCodes.h"
#include "support/ScopedState.h"
#include "support/WriteLock.h"

#include <QMutex>
#include <algorithm>
#include <numeric>

namespace {

// Every frame on the simulator's line, in hex: "<- " received, "-> " sent.
class Transcript {
public:
    void Attach(CSimLink& link) {
        link.SetTranscript([this](const QString& line) {
            QMutexLocker lock(&m_lock);
            m_lines << line;
        });
    }
    QStringList Lines() {
        QMutexLocker lock(&m_lock);
        return m_lines;
    }
    QStringList Received(const QString& prefix) {
        QStringList found;
        for (const QString& line : Lines())
            if (line.startsWith(QStringLiteral("<- ") + prefix))
                found << line.mid(3);
        return found;
    }

private:
    QMutex m_lock;
    QStringList m_lines;
};

class NetRunsTest : public SimNetTest {
protected:
    explicit NetRunsTest(uint8_t net = 1) : SimNetTest(net) {}
    void GoOnLine(uint8_t net) {
        SetNetwork(net, 1);
        StartSimulator();
        m_transcript.Attach(*m_link);
        ASSERT_TRUE(m_engine.ConnectToNet());
        m_engine.SendNextCommand();
        // The first status round ends before a run starts.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_engine.m_bCommandInFlight; }, 10000));
    }
    // The rows of the event log in the order they were stored.
    std::vector<CLogRow> Rows() {
        std::vector<std::pair<qint32, CLogRow>> rows;
        CSetEventLog& log = g_setEventLog;
        log.Requery();
        for (; !log.IsEOF(); log.MoveNext()) {
            CLogRow row;
            row.time = log.m_Time;
            row.type = log.m_Type;
            row.id0 = log.m_Id0, row.id1 = log.m_Id1, row.id2 = log.m_Id2, row.id3 = log.m_Id3;
            row.mod = log.m_Mod, row.ctx = log.m_Ctx, row.ctx2 = log.m_Ctx2;
            row.netNode = log.m_NetNode, row.userID = log.m_UserID, row.door = log.m_Door;
            rows.emplace_back(log.m_LogID, row);
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<CLogRow> out;
        for (const auto& row : rows)
            out.push_back(row.second);
        return out;
    }
    // A poll whose line goes deaf and is cut once `stored` records are in the database: their
    // acknowledgement never reaches the controller, as when the program is killed after the commit.
    // True when the cut came.
    bool PollCutAfter(int stored) {
        CEventLogPoll poll(m_engine);
        bool cut = false;
        QObject::connect(&poll, &CNetRun::Changed, &poll, [&] {
            if (poll.m_nEventsRetrieved != stored || cut)
                return;
            cut = true;
            m_link->WithFaults([](SimFaults& faults) { faults.deaf = true; });
            QMetaObject::invokeMethod(
                &m_engine, [this] { m_engine.DisconnectFromNet(); }, Qt::QueuedConnection);
        });
        RunAlone(poll);
        return cut;
    }
    Transcript m_transcript;
};

class SetTimeTest : public NetRunsTest {
protected:
    SetTimeTest() : NetRunsTest(3) {}
};

} // namespace

TEST_F(NetRunsTest, EveryNodesLogBecomesRowsAndTheSimulatorsLogsAreEmptyAfterwards) {
    AddController(1, 1);
    AddController(1, 2);
    // Node 3 stops answering once on line (node 1 refuses for it); node 5 has no controller row.
    AddController(1, 3);
    AddController(1, 4);
    AddController(1, 6);
    g_pNet->AddNode(1, 5, false);
    m_sim.SetLogRecordsPerReply(20);
    for (int i = 0; i < 45; ++i)
        m_sim.Node(1)->AddLogRecord(7, uint8_t(0x80 | (i & 3)), {});
    m_sim.Node(2)->log.push_back(QByteArray::fromHex("042267b66512340000440400"));
    for (int i = 0; i < 3; ++i)
        m_sim.Node(4)->AddLogRecord(5, 0x61, {});
    m_sim.Node(6)->AddLogRecord(15, 0, {});
    g_setEntryCodes.AddNew();
    g_setEntryCodes.m_Code = QStringLiteral("4321");
    g_setEntryCodes.m_UserID = 77;
    g_setEntryCodes.Update();
    GoOnLine(1);
    m_sim.RemoveNode(3);

    CEventLogPoll poll(m_engine);
    EXPECT_EQ(RunAlone(poll), RUN_OK);

    const std::vector<CLogRow> rows = Rows();
    ASSERT_EQ(rows.size(), 45u + 1 + 3 + 1);
    EXPECT_EQ(poll.m_nEventsRetrieved, 50);
    // The last acknowledgement may still be on its way when the poll ends.
    for (uint8_t node : {1, 2, 4, 6})
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_sim.Node(node)->log.empty(); }, 5000)) << int(node);
    // The dead node was asked five times before the engine gave it up.
    EXPECT_EQ(m_transcript.Received(QStringLiteral("a5 5a 00 09 13 04")).size(), 5);
    EXPECT_EQ(RunLedger(), CRunLedger()) << "an operator's poll leaves the scheduled run's ledger alone";
    EXPECT_TRUE(m_engine.m_bConnected);
    EXPECT_EQ(m_boxes.Count(), 0);

    // A log longer than one reply: the last record of each full reply says more wait.
    for (int i = 0; i < 45; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[size_t(i)].netNode, 0x11);
        EXPECT_EQ(rows[size_t(i)].type, 7);
        EXPECT_EQ(rows[size_t(i)].ctx2, (i == 19 || i == 39) ? 1 : 0);
    }
    const CLogRow& access = rows[45];
    EXPECT_EQ(access.time, QDateTime(QDate(2024, 6, 15), QTime(14, 30, 20)));
    EXPECT_EQ(access.type, 4);
    EXPECT_EQ(std::vector<int>({access.id0, access.id1, access.id2, access.id3}),
              std::vector<int>({0x12, 0x34, 0, 0}));
    EXPECT_EQ(access.mod, 14);
    EXPECT_EQ(access.ctx, 4);
    EXPECT_EQ(access.door, 0x11);
    EXPECT_EQ(access.netNode, 0x12);
    EXPECT_EQ(access.userID, 77) << "the entry code 4321";
    for (int i = 46; i < 49; ++i) {
        EXPECT_EQ(rows[size_t(i)].netNode, 0x14);
        EXPECT_EQ(rows[size_t(i)].mod, 34);
        EXPECT_EQ(rows[size_t(i)].userID, -5);
        EXPECT_EQ(rows[size_t(i)].door, 2);
    }
    EXPECT_EQ(rows[49].netNode, 0x16) << "past the node without a controller row";
    EXPECT_EQ(rows[49].mod, 35);

    // Node 2's reply is acknowledged, then node 3 is asked (status polls aside).
    const QStringList lines = m_transcript.Lines();
    const auto reply =
        std::find(lines.begin(), lines.end(),
                  QStringLiteral("-> a5 5a 00 11 12 0b 01 04 22 67 b6 65 12 34 00 00 44 04 00 55 d9"));
    ASSERT_NE(reply, lines.end());
    QStringList after;
    for (auto it = reply + 1; it != lines.end() && after.size() < 2; ++it)
        if (it->startsWith(QStringLiteral("<- ")) && it->mid(18, 2) != QStringLiteral("02"))
            after << it->mid(3);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], QStringLiteral("a5 5a 00 04 12 0c 6c 4d"));
    EXPECT_TRUE(after[1].startsWith(QStringLiteral("a5 5a 00 09 13 04 00 00 00 00 00")))
        << qPrintable(after[1]);
}

TEST_F(NetRunsTest, AReplyTheDatabaseCannotTakeIsNotAcknowledgedAndComesHomeAtTheNextPoll) {
    AddController(1, 1);
    AddController(1, 2);
    m_sim.SetLogRecordsPerReply(20);
    for (int i = 0; i < 25; ++i)
        m_sim.Node(1)->AddLogRecord(7, 0x80, {0, uint8_t(i), 0, 0, 0, 0});
    m_sim.Node(2)->AddLogRecord(15, 0, {});
    GoOnLine(1);
    const QString ack1 = QStringLiteral("a5 5a 00 04 11 0c");
    const QString ack2 = QStringLiteral("a5 5a 00 04 12 0c");
    const QString readLog1 = QStringLiteral("a5 5a 00 09 11 04");
    {
        CWriteLock lock(m_doc.BuildPath(PATH_DATABASE, QStringLiteral("EventLog.mdb")));
        m_boxes.AllowOkBoxes();
        CEventLogPoll poll(m_engine);
        EXPECT_EQ(RunAlone(poll), RUN_OK);
        // Each node is asked once: a failing database is not asked to store the same records again.
        EXPECT_EQ(m_transcript.Received(readLog1).size(), 1);
        EXPECT_TRUE(m_transcript.Received(ack1).isEmpty());
        EXPECT_TRUE(m_transcript.Received(ack2).isEmpty());
        ASSERT_GE(m_boxes.Count(), 1);
        EXPECT_TRUE(m_boxes.Texts().join(QLatin1Char('\n')).contains(QStringLiteral("locked")))
            << qPrintable(m_boxes.Texts().join(QLatin1Char('\n')));
        EXPECT_EQ(RunLedger(), CRunLedger());
    }
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(m_sim.Node(1)->log.size(), 25u);
    EXPECT_EQ(m_sim.Node(2)->log.size(), 1u);

    m_boxes.AllowOkBoxes(false);
    const int boxes = m_boxes.Count();
    CEventLogPoll poll(m_engine);
    EXPECT_EQ(RunAlone(poll), RUN_OK);
    EXPECT_EQ(m_boxes.Count(), boxes);
    const std::vector<CLogRow> rows = Rows();
    ASSERT_EQ(rows.size(), 25u + 1);
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(rows[size_t(i)].netNode, 0x11);
        EXPECT_EQ(rows[size_t(i)].id1, i) << "each record once, in order";
    }
    EXPECT_EQ(rows[25].netNode, 0x12);
    EXPECT_EQ(poll.m_nEventsRetrieved, 26);
    // The last acknowledgement may still be on its way when the poll ends.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_sim.Node(1)->log.empty() && m_sim.Node(2)->log.empty(); }, 5000));
    EXPECT_EQ(m_transcript.Received(ack1).size(), 2);
    EXPECT_EQ(m_transcript.Received(ack2).size(), 1);
}

TEST_F(NetRunsTest, ALinkCutBetweenStoringAReplyAndItsAcknowledgementStoresEveryRecordOnce) {
    AddController(1, 1);
    AddController(1, 2);
    m_sim.SetLogRecordsPerReply(20);
    for (int i = 0; i < 40; ++i)
        m_sim.Node(1)->AddLogRecord(7, 0x80, {0, uint8_t(i), 0, 0, 0, 0});
    for (int i = 0; i < 20; ++i)
        m_sim.Node(2)->AddLogRecord(7, 0x81, {0, uint8_t(40 + i), 0, 0, 0, 0});
    GoOnLine(1);
    // Once node 1's first reply is in the database the line is cut.
    ASSERT_TRUE(PollCutAfter(20));
    EXPECT_EQ(Rows().size(), 20u);
    EXPECT_EQ(m_sim.Node(1)->log.size(), 40u) << "the controller still holds the stored records";
    m_link->WithFaults([](SimFaults& faults) { faults.deaf = false; });

    // The next run: the controller sends the same reply first, which is only acknowledged.
    ASSERT_TRUE(m_engine.ConnectToNet());
    m_engine.SendNextCommand();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_engine.m_bCommandInFlight; }, 10000));
    CEventLogPoll poll(m_engine);
    EXPECT_EQ(RunAlone(poll), RUN_OK);
    EXPECT_EQ(poll.m_nEventsRetrieved, 40);
    const std::vector<CLogRow> rows = Rows();
    ASSERT_EQ(rows.size(), 60u);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(rows[size_t(i)].id1, i) << "each record once, in order";
        EXPECT_EQ(rows[size_t(i)].netNode, i < 40 ? 0x11 : 0x12);
    }
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_sim.Node(1)->log.empty() && m_sim.Node(2)->log.empty(); }, 5000));
    EXPECT_EQ(m_boxes.Count(), 0);
}

// The line cut once a reply is stored, before its acknowledgement reaches the controller, and new
// events in the controller's log before the next poll: the controller sends the stored records
// again ahead of the new ones, and each record is stored once, whether the reply kept was the
// node's last with room to spare, a full last one, or a full one with more waiting.
TEST_F(NetRunsTest, NewEventsBehindRecordsWhoseAcknowledgementWasLostAreEachStoredOnce) {
    constexpr int kPerReply = 20;
    AddController(1, 1);
    m_sim.SetLogRecordsPerReply(kPerReply);
    GoOnLine(1);
    CSimControl control(m_sim, m_link.get());
    const struct {
        const char* what;
        int before, added;
    } cases[] = {
        {"the node's last reply, with room to spare", 5, 5},
        {"a full last reply", kPerReply, 5},
        {"a full reply with more waiting", kPerReply + 5, 5},
    };
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.what);
        // Each case's records carry their own number in Id1 and the case's in Id2.
        auto add = [&](int from, int count) {
            for (int i = from; i < from + count; ++i) {
                const QString answer =
                    control.Execute(QStringLiteral("log 1 add 7 128 0 %1 %2 0 0 0").arg(i).arg(k));
                ASSERT_TRUE(answer.startsWith(QStringLiteral("ok"))) << qPrintable(answer);
            }
        };
        auto stored = [&] {
            std::vector<int> numbers;
            for (const CLogRow& row : Rows())
                if (row.id2 == k)
                    numbers.push_back(row.id1);
            return numbers;
        };
        ASSERT_NO_FATAL_FAILURE(add(0, c.before));
        const int firstReply = std::min(c.before, kPerReply);
        ASSERT_TRUE(PollCutAfter(firstReply));
        ASSERT_EQ(stored().size(), size_t(firstReply));
        {
            std::lock_guard<std::recursive_mutex> guard(m_sim.Mutex());
            ASSERT_EQ(m_sim.Node(1)->log.size(), size_t(c.before))
                << "the controller kept the stored records";
        }
        m_link->WithFaults([](SimFaults& faults) { faults.deaf = false; });
        ASSERT_NO_FATAL_FAILURE(add(c.before, c.added));

        ASSERT_TRUE(m_engine.ConnectToNet());
        m_engine.SendNextCommand();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_engine.m_bCommandInFlight; }, 10000));
        CEventLogPoll poll(m_engine);
        EXPECT_EQ(RunAlone(poll), RUN_OK);
        EXPECT_EQ(poll.m_nEventsRetrieved, c.before + c.added - firstReply);
        std::vector<int> expected(size_t(c.before + c.added));
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(stored(), expected) << "each record once, in order";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard<std::recursive_mutex> guard(m_sim.Mutex());
                return m_sim.Node(1)->log.empty();
            },
            5000));
        if (HasFailure())
            break;
    }
    EXPECT_EQ(m_boxes.Count(), 0);
}

TEST_F(NetRunsTest, AReplyLikeOneAlreadyAcknowledgedIsStoredAgain) {
    // A door used twice within the log's four seconds: the same record, in two polls.
    AddController(1, 1);
    const QByteArray record = QByteArray::fromHex("072267b66500000000800000");
    m_sim.Node(1)->log.push_back(record);
    GoOnLine(1);
    for (int poll = 1; poll <= 2; ++poll) {
        SCOPED_TRACE(poll);
        CEventLogPoll run(m_engine);
        EXPECT_EQ(RunAlone(run), RUN_OK);
        EXPECT_EQ(Rows().size(), size_t(poll));
        std::lock_guard<std::recursive_mutex> guard(m_sim.Mutex());
        EXPECT_TRUE(m_sim.Node(1)->log.empty()) << "acknowledged before the poll ended";
        m_sim.Node(1)->log.push_back(record);
    }
}

TEST_F(NetRunsTest, ANodesMemoryIsDownloadedWholeInto512ByteReads) {
    AddController(1, 1);
    AddController(1, 2, 0x60);
    AddController(1, 3, 0x70);
    QByteArray& memory = m_sim.Node(2)->Memory();
    for (int i = 0; i < memory.size(); ++i)
        memory[i] = char((i * 7 + i / 512) & 0xFF);
    memory[2] = char(0x60); // the module type
    GoOnLine(1);

    const QString file64 = m_doc.GetDownloadFileName(1, 2);
    // The memory holds the controller's passwords: an earlier download readable to others is not.
    WriteWholeFile(file64, "earlier");
    QFile::setPermissions(file64, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    CNodeDownload medium(m_engine, 1, 2, file64);
    EXPECT_EQ(RunAlone(medium), RUN_OK);
    EXPECT_EQ(medium.m_strCaption, QStringLiteral("Downloading node (Medium-64K)..."));
    EXPECT_EQ(medium.m_strStatus, QStringLiteral("65536 bytes downloaded."));
    m_doc.m_nodeSettings.m_downloadFile.close();
    EXPECT_TRUE(ReadWholeFile(file64) == m_sim.Node(2)->Memory());
    EXPECT_TRUE(file64.endsWith(QStringLiteral("/TKIIDownload12.cvm")));
    EXPECT_EQ(QFileInfo(file64).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The block at offset 32768 is read at bank 1, address 0x8000; the one before at bank 0, 0xFE00.
    const QStringList reads = m_transcript.Received(QStringLiteral("a5 5a 00 09 12 03"));
    ASSERT_EQ(reads.size(), 1 + 128);
    EXPECT_TRUE(reads[0].startsWith(QStringLiteral("a5 5a 00 09 12 03 00 80 02 00 01")));
    EXPECT_TRUE(reads[64].startsWith(QStringLiteral("a5 5a 00 09 12 03 00 fe 00 02 00")));
    EXPECT_TRUE(reads[65].startsWith(QStringLiteral("a5 5a 00 09 12 03 01 80 00 02 00")));

    CNodeDownload small(m_engine, 1, 3, m_doc.GetDownloadFileName(1, 3));
    EXPECT_EQ(RunAlone(small), RUN_OK);
    EXPECT_EQ(m_transcript.Received(QStringLiteral("a5 5a 00 09 13 03")).size(), 33);
    EXPECT_EQ(m_boxes.Count(), 0);
}

TEST_F(NetRunsTest, AnUnsupportedModuleEndsWithItsMessageAndAnEmptyFile) {
    AddController(1, 1);
    AddController(1, 2);
    GoOnLine(1);
    // The type byte 0x45, and the 512 KB module the table does not know.
    for (const uint8_t type : {uint8_t(0x45), uint8_t(0x30)}) {
        SCOPED_TRACE(int(type));
        m_sim.Node(2)->Memory()[2] = char(type);
        m_boxes.Answer(IDOK);
        bool cancelled = false;
        CNodeDownload download(m_engine, 1, 2, m_doc.GetDownloadFileName(1, 2));
        download.m_pCancelledFlag = &cancelled;
        EXPECT_EQ(RunAlone(download), RUN_CANCEL);
        EXPECT_EQ(m_boxes.Texts().last(), QStringLiteral("Non-supported memory module"));
        EXPECT_FALSE(cancelled);
        m_doc.m_nodeSettings.m_downloadFile.close();
        EXPECT_EQ(QFileInfo(m_doc.GetDownloadFileName(1, 2)).size(), 0);
    }
}

TEST_F(NetRunsTest, ADownloadWithNowhereToWriteIsNotStarted) {
    AddController(1, 1);
    GoOnLine(1);
    m_boxes.Answer(IDOK);
    CNodeDownload download(m_engine, 1, 1, m_settings.Home() + QStringLiteral("/no/such/folder/x.cvm"));
    EXPECT_EQ(RunAlone(download), RUN_CANCEL);
    ASSERT_EQ(m_boxes.Count(), 1);
    EXPECT_TRUE(m_boxes.Texts()[0].startsWith(QStringLiteral("Error opening file [")));
    EXPECT_TRUE(m_transcript.Received(QStringLiteral("a5 5a 00 09 11 03")).isEmpty());
}

namespace {
// The PC's clock and zone for one test.
class LocalTime {
public:
    LocalTime(const char* zone, const QDateTime& local)
        : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
        CClock::SetNow(QDateTime(local.date(), local.time()));
    }
    ~LocalTime() {
        CClock::SetNow(QDateTime());
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};
} // namespace

TEST_F(SetTimeTest, NetworkCWithDaylightSavingAndOffsetMinusTwoGetsTheShiftedLocalTime) {
    LocalTime clock("Europe/Berlin", QDateTime(QDate(2024, 6, 5), QTime(16, 30)));
    AddController(3, 1);
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 3));
    g_setTKNetworks.Edit();
    g_setTKNetworks.m_DaylightSavings = true;
    g_setTKNetworks.m_HoursOffset = -2;
    g_setTKNetworks.Update();
    GoOnLine(3);
    RunLedger().Reset();

    CSetNetTimeRun run(m_engine);
    EXPECT_EQ(RunAlone(run), RUN_OK);
    EXPECT_EQ(m_transcript.Received(QStringLiteral("a5 5a 00 0a 3f 06")),
              QStringList({"a5 5a 00 0a 3f 06 80 1e 0e 05 06 18 8b 4b"}));
    EXPECT_EQ(RunLedger(), CRunLedger()) << "an operator's time set leaves the scheduled run's ledger alone";
}

TEST_F(SetTimeTest, ASetTimeToASilentNetworkEndsAsFailedByItself) {
    AddController(3, 1);
    GoOnLine(3);
    // A scheduled "\T" run, which nobody can stop.
    g_bAutoTimeSet = 1;
    m_link->WithFaults([](SimFaults& faults) { faults.silent = true; });
    RunLedger().Reset();

    CSetNetTimeRun run(m_engine);
    EXPECT_EQ(RunAlone(run), RUN_CANCEL);
    EXPECT_EQ(RunLedger().Result(3, RunKind::TimeSet), NetOutcome::Failed);
    EXPECT_TRUE(RunLedger().IsNetDone(3));
    EXPECT_EQ(m_transcript.Received(QStringLiteral("a5 5a 00 0a 3f 06")).size(), 5);
    m_engine.DisconnectFromNet();
}

TEST_F(SetTimeTest, ANetworkWithoutItsRowEndsFailedAndStopMarksEveryNetworkDone) {
    // What a scheduled "\T" run records.
    CScopedValue timeSetRun(g_bAutoTimeSet, 1);
    AddController(3, 1);
    GoOnLine(3);
    ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == 3));
    g_setTKNetworks.Delete();
    RunLedger().Reset();
    CSetNetTimeRun missing(m_engine);
    EXPECT_EQ(RunAlone(missing), RUN_CANCEL);
    EXPECT_EQ(RunLedger().Result(3, RunKind::TimeSet), NetOutcome::Failed);

    RunLedger().Reset();
    CSetNetTimeRun stopped(m_engine);
    stopped.OnCancel();
    EXPECT_EQ(stopped.Result(), RUN_CANCEL);
    EXPECT_TRUE(RunLedger().AllNetsDone());
}

TEST(EventLogRecords, TimesOutsideTheCalendarAndCodeTexts) {
    const QDateTime zero = ZeroDateTime();
    auto record = [](uint8_t year, uint8_t b2, uint8_t b3, uint8_t b4) {
        return std::array<uint8_t, 12>{4, year, b2, b3, b4, 0, 0, 0, 0, 0, 0, 0};
    };
    struct Bytes {
        std::array<uint8_t, 12> record;
        QDateTime time;
    };
    const Bytes table[] = {
        {record(0x22, 0x67, 0xB6, 0x65), QDateTime(QDate(2024, 6, 15), QTime(14, 30, 20))},
        {record(0x22, 0x07, 0xB6, 0x65), zero},                                             // month 0
        {record(0x22, 0xD7, 0xB6, 0x65), zero},                                             // month 13
        {record(0x22, 0xF7, 0xB6, 0x65), zero},                                             // month 15
        {record(0x22, 0x60, 0x36, 0x65), zero},                                             // day 0
        {record(0x22, 0x2F, 0x00, 0x00), zero},                                             // 30 February
        {record(0x22, 0x67, 0xDA, 0x00), zero},                                             // minute 1440
        {record(0x22, 0x67, 0xB6, 0x6F), zero},                                             // second 60
        {record(0x22, 0x67, 0xD9, 0xFE), QDateTime(QDate(2024, 6, 15), QTime(23, 59, 56))}, // the day's last
    };
    for (const Bytes& row : table) {
        SCOPED_TRACE(QByteArray(reinterpret_cast<const char*>(row.record.data()), 5).toHex().constData());
        EXPECT_EQ(LogRecordTime(row.record.data()), row.time);
    }
    CLogRow code;
    code.id0 = 0x12, code.id1 = 0x34, code.ctx = 4;
    EXPECT_EQ(LogRecordCode(code), QStringLiteral("4321"));
    code.ctx = 0x08;
    EXPECT_EQ(LogRecordCode(code), QStringLiteral("00004321"));
    code.ctx = 0x0F;
    EXPECT_EQ(LogRecordCode(code), QStringLiteral("00004321")) << "at most all eight";
}
