// A scheduled "\A" and "\T" run driven by its idle steps against the simulator: networks A and C
// answer, B does not; the run ends by itself, the task log holds its lines and the exit status says
// that a network failed.
#include "engine/ScheduledRun.h"
#include "SimNetFixture.h"
#include "application/InstallationBackup.h"
#include "application/TaskLog.h"
#include "database/DatabaseFile.h"
#include "support/ScopedState.h"

#include <QDir>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

class ScheduledRunTest : public SimNetTest {
protected:
    void SetUp() override {
        SimNetTest::SetUp();
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_settings.Home());
    }
    void TearDown() override {
        if (m_linkC)
            m_linkC->Stop();
        ResetScheduledRunState();
        QDir::setCurrent(m_oldCwd);
        SimNetTest::TearDown();
    }
    // A on COM1 and C on COM3 answer; B on COM2 is a line nobody answers.
    void ThreeNetworks() {
        AddController(1, 1);
        AddController(2, 1, TK_SIZE_128K, &m_simB);
        AddController(3, 1, TK_SIZE_128K, &m_simC);
        SetNetwork(1, 1);
        SetNetwork(2, 2);
        SetNetwork(3, 3);
        StartSimulator();
        m_linkC = std::make_unique<CSimLink>(m_simC);
        ASSERT_TRUE(m_linkC->OpenPty());
        m_linkC->Start();
        SetComPortDevice(2, m_silent.SlavePath());
        SetComPortDevice(3, m_linkC->SlavePath());
    }
    static StepState Stage(RunStep step) { return RunLedger().Stage(step); }
    // Runs the idle steps until the run asks to close.
    bool RunSteps(int limitMs = 60000) {
        bool closed = false;
        CScheduledRun steps(
            [&] {
                if (!closed && m_atClose)
                    m_atClose();
                closed = true;
            },
            [&] { return Queued(); });
        // A stop ends the run as the program's stop path does: recorded, then the window closes.
        steps.SetStop([&](RunStop why) {
            StopScheduledRun(why);
            closed = true;
        });
        steps.Start(5);
        const bool ended = QTest::qWaitFor([&] { return closed; }, limitMs);
        if (!ended)
            ADD_FAILURE() << "stages " << int(Stage(RunStep::Program)) << int(Stage(RunStep::Online))
                          << int(Stage(RunStep::EventLog)) << int(Stage(RunStep::SetTime)) << " results "
                          << int(RunLedger().Result(1, CurrentRunKind()))
                          << int(RunLedger().Result(2, CurrentRunKind()))
                          << int(RunLedger().Result(3, CurrentRunKind())) << " done "
                          << RunLedger().IsNetDone(1) << RunLedger().IsNetDone(2) << RunLedger().IsNetDone(3)
                          << " queued " << Queued() << " connected " << m_engine.m_bConnected << " net "
                          << int(m_engine.GetSelectedNet());
        return ended;
    }
    // Network A with one controller whose whole image is queued and one event record waiting; the
    // line is given its fault and the update run goes. Answers the writes queued before the run.
    int ProgramAndRun(const std::function<void()>& fault) {
        AddController(1, 1);
        SetNetwork(1, 1);
        StartSimulator();
        m_sim.Node(1)->AddLogRecord(7, 0x80, {});
        m_doc.SetDataToProgram(true);
        EXPECT_TRUE(m_operations.OnProgram());
        const int queued = Queued();
        EXPECT_GT(queued, 150);
        fault();
        g_bAutoUpdate = 1;
        EXPECT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));
        EXPECT_TRUE(RunSteps());
        m_engine.DisconnectFromNet();
        EXPECT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
        return queued;
    }
    // The result line of network A in the task log.
    QString ResultOfA() {
        const QStringList lines = LogLines();
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("Net A ")))
                return line;
        return QString();
    }
    int CommandFiles() {
        return int(QDir(m_doc.BuildPath(PATH_NET_COMMANDS, QString())).entryList(QDir::Files).size());
    }
    // Rows of the event log of one type.
    static int EventRows(int type) {
        int rows = 0;
        g_setEventLog.Requery();
        for (; !g_setEventLog.IsEOF(); g_setEventLog.MoveNext())
            rows += g_setEventLog.m_Type == type;
        return rows;
    }
    bool HoldsItsImage() {
        const QByteArray image = ReadWholeFile(ImagePath(1, 1));
        return !image.isEmpty() && m_sim.Node(1)->Memory().left(image.size()) == image;
    }
    QStringList LogLines() {
        QFile file(QString::fromLatin1(TASK_LOG_FILE));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    }

    // Modem dials the simulator has taken.
    int Dials() {
        int dials = 0;
        for (const QString& line : m_link->Modem()->CommandLines())
            dials += line.startsWith(QStringLiteral("ATD"));
        return dials;
    }

    std::function<void()> m_atClose; // what the window sees when the run asks it to close
    CSimNetwork m_simB{2, QStringLiteral("908070")};
    CSimNetwork m_simC{3, QStringLiteral("908070")};
    std::unique_ptr<CSimLink> m_linkC;
    PtyPair m_silent;
    QString m_oldCwd;
};

// Every line but the times.
QStringList WithoutTimes(QStringList lines) {
    for (QString& line : lines)
        line.replace(QRegularExpression(QStringLiteral("^[A-Z][a-z]+ \\d\\d, \\d{4} \\d\\d:\\d\\d ")),
                     QStringLiteral("<time> "));
    return lines;
}

} // namespace

TEST_F(ScheduledRunTest, AnUpdateRunEndsByItselfWithEachNetworksResultAndAFailureStatus) {
    ThreeNetworks();
    m_sim.Node(1)->AddLogRecord(7, 0x80, {});
    m_simC.Node(1)->AddLogRecord(7, 0x81, {});
    m_simC.Node(1)->AddLogRecord(7, 0x82, {});
    m_doc.SetDataToProgram(true);
    g_bAutoUpdate = 1;
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));

    ASSERT_TRUE(RunSteps());
    EXPECT_EQ(Stage(RunStep::EventLog), StepState::Done);
    std::vector<NetOutcome> outcomes;
    for (uint8_t net = 1; net <= 8; ++net)
        outcomes.push_back(RunLedger().Result(net, RunKind::Update));
    EXPECT_EQ(outcomes,
              std::vector<NetOutcome>({NetOutcome::Passed, NetOutcome::Failed, NetOutcome::Passed,
                                       NetOutcome::NotTried, NetOutcome::NotTried, NetOutcome::NotTried,
                                       NetOutcome::NotTried, NetOutcome::NotTried}));
    // A and C were sent everything; the unreachable B keeps its queue for the next run.
    CNetCommandQueue queue = DocumentQueue(m_doc);
    EXPECT_EQ(queue.CountNetCommands(1), 0);
    EXPECT_EQ(queue.CountNetCommands(3), 0);
    EXPECT_EQ(queue.CountNetCommands(2), Queued());
    g_setEventLog.Requery();
    int fromA = 0, fromC = 0;
    for (; !g_setEventLog.IsEOF(); g_setEventLog.MoveNext()) {
        fromA += g_setEventLog.m_NetNode == 0x11 && g_setEventLog.m_Type == 7;
        fromC += g_setEventLog.m_NetNode == 0x31 && g_setEventLog.m_Type == 7;
    }
    EXPECT_EQ(fromA, 1);
    EXPECT_EQ(fromC, 2);
    // What a controller held is the image it was programmed with.
    const QByteArray image = ReadWholeFile(ImagePath(3, 1));
    EXPECT_TRUE(m_simC.Node(1)->Memory().left(image.size()) == image);

    m_engine.DisconnectFromNet();
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    EXPECT_EQ(WithoutTimes(LogLines()),
              QStringList({"Task Scheduler Log for Corvane", "", "<time> Start auto-update for Harbour",
                           "Net A passed.", "Net B failed.", "Net C passed.",
                           "<time> End auto-update for Harbour"}));
    EXPECT_EQ(ScheduledRunExitCode(), 1);
}

TEST_F(ScheduledRunTest, ATimeSetRunLogsTheTimeSetOnEachNetwork) {
    AddController(1, 1);
    SetNetwork(1, 1);
    StartSimulator();
    g_bAutoTimeSet = 1;
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));

    ASSERT_TRUE(RunSteps());
    EXPECT_EQ(Stage(RunStep::SetTime), StepState::Done);
    m_engine.DisconnectFromNet();
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    const QStringList lines = WithoutTimes(LogLines());
    EXPECT_EQ(lines.mid(2), QStringList({"<time> Start auto-time set for Harbour", "Net A time set.",
                                         "<time> End auto-time set for Harbour"}));
    EXPECT_EQ(ScheduledRunExitCode(), 0);
}

TEST_F(ScheduledRunTest, TheHeaderIsWrittenOnceWhateverItsCase) {
    g_bAutoBackup = 1;
    {
        QFile file(QString::fromLatin1(TASK_LOG_FILE));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("TASK SCHEDULER LOG FOR CORVANE");
    }
    RunLedger().SetBackup(BackupOutcome::Passed);
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    EXPECT_EQ(WithoutTimes(LogLines()),
              QStringList({"TASK SCHEDULER LOG FOR CORVANE", "", "<time> Start auto-backup for Harbour",
                           "Auto-backup passed.", "<time> End auto-backup for Harbour"}));
    EXPECT_EQ(ScheduledRunExitCode(), 0);
    RunLedger().SetBackup(BackupOutcome::Failed);
    EXPECT_EQ(ScheduledRunExitCode(), 1);

    // Any other first line gets the header after it, at every run.
    QFile::remove(QString::fromLatin1(TASK_LOG_FILE));
    AppendTaskLog(QStringLiteral("notes"), true);
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    EXPECT_EQ(WithoutTimes(LogLines()),
              QStringList({"notesTask Scheduler Log for Corvane", "", "<time> Start auto-backup for Harbour",
                           "Auto-backup failed.", "<time> End auto-backup for Harbour"}));
    g_bAutoBackup = 0;
}

// A modem line that answers BUSY to every dial: the step dials it five times, the window is asked
// to close only after the last attempt, and the run ends failed with nothing but its result logged.
TEST_F(ScheduledRunTest, ABusyModemLineIsDialledFiveTimesAndTheRunEndsFailedWithoutABox) {
    ASSERT_NO_FATAL_FAILURE(StartModemNetwork(CSimModem::Outcome::Busy));
    // Nothing to program or send: the event-log or time-set step is the one that dials.
    m_doc.SetDataToProgram(false);
    struct Case {
        int* flag;
        const char* kind;
        const char* result;
    };
    const Case cases[] = {{&g_bAutoUpdate, "auto-update", "Net A failed."},
                          {&g_bAutoTimeSet, "auto-time set", "Net A set time failed."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QFile::remove(QString::fromLatin1(TASK_LOG_FILE));
        ResetScheduledRunState();
        *c.flag = 1;
        const int before = Dials();
        int dialsAtClose = -1;
        bool connectingAtClose = true;
        m_atClose = [&] {
            dialsAtClose = Dials() - before;
            connectingAtClose = m_engine.IsConnecting();
        };
        ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));
        ASSERT_EQ(Queued(), 0);

        ASSERT_TRUE(RunSteps());
        EXPECT_EQ(dialsAtClose, 5);
        EXPECT_FALSE(connectingAtClose);
        EXPECT_EQ(Dials() - before, 5) << "nothing dials after the run asked to close";
        EXPECT_EQ(m_boxes.Count(), 0);
        m_engine.DisconnectFromNet();
        ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
        EXPECT_EQ(WithoutTimes(LogLines()).mid(2),
                  QStringList({QStringLiteral("<time> Start %1 for Harbour").arg(c.kind), c.result,
                               QStringLiteral("<time> End %1 for Harbour").arg(c.kind)}));
        EXPECT_EQ(ScheduledRunExitCode(), 1);
        *c.flag = 0;
    }
}

namespace {

// Controllers that are not new (memories of 0xEE, so a write that never arrived shows) and a fault
// that makes the run give up writes to node 2.
struct LostReplies {
    const char* what;
    const char* fault;
};

class GivenUpWriteTest : public ScheduledRunTest, public ::testing::WithParamInterface<LostReplies> {
protected:
    bool Holds(uint8_t node) {
        const QByteArray image = ReadWholeFile(ImagePath(1, node));
        return !image.isEmpty() && m_sim.Node(node)->Memory().left(image.size()) == image;
    }
    // One "\A" run from its start line to its end line; the exit status it gives.
    int UpdateRun() {
        ResetScheduledRunState();
        // Lost replies cost their time-outs: a run may take a while, but it ends.
        if (!BeginTaskLog(QStringLiteral("Harbour")) || !RunSteps(150000))
            return -1;
        m_engine.DisconnectFromNet();
        EXPECT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
        return ScheduledRunExitCode();
    }
};

} // namespace

TEST_P(GivenUpWriteTest, TheRunPassesOnlyWhenEveryImageArrived) {
    m_sim.SetBlankFill(0xEE);
    AddController(1, 1);
    AddController(1, 2);
    SetNetwork(1, 1);
    StartSimulator();
    CSimControl control(m_sim, m_link.get());
    ASSERT_EQ(control.Execute(QString::fromLatin1(GetParam().fault)), "ok");
    m_doc.SetDataToProgram(true);
    g_bAutoUpdate = 1;

    const int first = UpdateRun();
    const QStringList lines = LogLines();
    if (first == 0) {
        EXPECT_TRUE(lines.contains("Net A passed.")) << lines.join('|').toStdString();
    } else {
        // Failed honestly: the next run, on a clean line, sends what the first one owed.
        ASSERT_EQ(first, 1);
        EXPECT_TRUE(lines.contains("Net A failed.")) << lines.join('|').toStdString();
        ASSERT_EQ(control.Execute("fault clear"), "ok");
        EXPECT_EQ(UpdateRun(), 0) << LogLines().join('|').toStdString();
    }
    EXPECT_TRUE(Holds(1));
    EXPECT_TRUE(Holds(2));
    EXPECT_EQ(Queued(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, GivenUpWriteTest,
                         ::testing::Values(LostReplies{"SixLostWhileNode2IsWritten", "fault mute 2 6 write"},
                                           LostReplies{"ATenthOfAllLost", "fault rate drop 10 7"}),
                         [](const auto& info) { return std::string(info.param.what); });

namespace {

// A line or converter that repeats answers: the acknowledgement of one write of the run, or every
// reply. The run must not take a repeat for the answer to a command whose frame has not gone out.
struct RepeatedAnswers {
    const char* what;
    int afterWrite; // the write whose acknowledgement comes twice; 0: every reply; -1: the node's last
};

class RepeatedAnswerTest : public ScheduledRunTest, public ::testing::WithParamInterface<RepeatedAnswers> {};

} // namespace

TEST_P(RepeatedAnswerTest, TheRunPassesWithTheWholeImageOnTheController) {
    // A controller that is not new: a write that never arrived shows.
    m_sim.SetBlankFill(0xEE);
    ProgramAndRun([&] {
        const int after = GetParam().afterWrite < 0 ? Queued() : GetParam().afterWrite;
        const QString fault = after == 0 ? QStringLiteral("fault repeat on")
                                         : QStringLiteral("fault repeat after %1").arg(after);
        ASSERT_EQ(CSimControl(m_sim, m_link.get()).Execute(fault), "ok");
    });
    EXPECT_EQ(ResultOfA(), QStringLiteral("Net A passed."));
    EXPECT_EQ(ScheduledRunExitCode(), 0);
    EXPECT_EQ(Queued(), 0);
    EXPECT_TRUE(HoldsItsImage());
    EXPECT_GE(m_sim.Node(1)->sorts, 1) << "the unlock that ends the programming reached the node";
    EXPECT_EQ(EventRows(7), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, RepeatedAnswerTest,
                         ::testing::Values(RepeatedAnswers{"AfterWrite2", 2},
                                           RepeatedAnswers{"AfterWrite50", 50},
                                           RepeatedAnswers{"AfterTheLastWrite", -1},
                                           RepeatedAnswers{"EveryReply", 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ScheduledRunTest, ARunWhoseImagesCannotBeRebuiltFails) {
    AddController(1, 1);
    SetNetwork(1, 1);
    StartSimulator();
    // The controller's image cannot be opened: the rebuild stops there.
    ASSERT_TRUE(QFile::remove(ImagePath(1, 1)));
    ASSERT_TRUE(QDir().mkpath(ImagePath(1, 1)));
    m_doc.SetDataToProgram(true);
    g_bAutoUpdate = 1;
    m_boxes.AllowOkBoxes();
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));

    ASSERT_TRUE(RunSteps());
    m_engine.DisconnectFromNet();
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    EXPECT_TRUE(m_boxes.Texts().join('|').contains("TK/II A1 was not programmed"));
    EXPECT_TRUE(LogLines().contains("Net A failed.")) << LogLines().join('|').toStdString();
    EXPECT_EQ(ScheduledRunExitCode(), 1);
    EXPECT_EQ(Queued(), 0);
    EXPECT_TRUE(m_doc.GetDataToProgram());
}

// The line stops answering once the 100th write has been answered: the write after it is sent five
// times, one new connection is tried, and the run ends by itself without logging in again for the
// event log. What was not acknowledged stays queued, row and file, for the next run.
TEST_F(ScheduledRunTest, ALineSilentForGoodEndsTheRunWithTheNetworkFailedAndItsQueueKept) {
    const int queued =
        ProgramAndRun([&] { m_link->WithFaults([](SimFaults& f) { f.silentAfterWrites = 100; }); });
    EXPECT_EQ(ResultOfA(), QStringLiteral("Net A failed."));
    EXPECT_EQ(ScheduledRunExitCode(), 1);
    EXPECT_EQ(Queued(), queued - 100);
    EXPECT_EQ(CommandFiles(), Queued());
    EXPECT_EQ(EventRows(20), 1) << "one failed connection, none for the event log";
    EXPECT_EQ(EventRows(7), 0);
}

// Silent for 90 s (on the scaled clock): whatever the outcome, the run ends and says it truly.
TEST_F(ScheduledRunTest, ALineBackAfterNinetySecondsEndsTheRunAndTellsItsOutcome) {
    const int queued = ProgramAndRun([&] {
        m_link->WithFaults([](SimFaults& f) {
            f.silentAfterWrites = 100;
            f.silentForMs = int(90000 * kScale);
        });
    });
    if (ScheduledRunExitCode() == 0) {
        EXPECT_EQ(ResultOfA(), QStringLiteral("Net A passed."));
        EXPECT_EQ(Queued(), 0);
        EXPECT_TRUE(HoldsItsImage());
    } else {
        EXPECT_EQ(ResultOfA(), QStringLiteral("Net A failed."));
        EXPECT_GT(Queued(), 0);
        EXPECT_LE(Queued(), queued - 100);
        EXPECT_EQ(CommandFiles(), Queued());
    }
}

// The line hangs up once the 100th write has been answered: the engine hears it from the threads
// at once and connects again, on the new terminal when there is one.
TEST_F(ScheduledRunTest, ALineThatHangsUpIsConnectedAgainAndTheRunFinishes) {
    std::atomic<int> hangups{0};
    ProgramAndRun([&] {
        m_link->HangUpAfterWrites(100, [&](const QString& line) {
            ++hangups;
            if (line.startsWith(QStringLiteral("tksim: listening on ")))
                SetComPortDevice(1, line.mid(20));
        });
    });
    EXPECT_EQ(hangups, 1);
    EXPECT_EQ(ResultOfA(), QStringLiteral("Net A passed."));
    EXPECT_EQ(ScheduledRunExitCode(), 0);
    EXPECT_EQ(Queued(), 0);
    EXPECT_TRUE(HoldsItsImage());
    EXPECT_EQ(EventRows(7), 1);
}

TEST_F(ScheduledRunTest, ALineThatHangsUpForGoodEndsTheRunWithTheNetworkFailedAndItsQueueKept) {
    // The port that cannot be opened again is said in the task log.
    m_boxes.AllowOkBoxes();
    std::atomic<int> hangups{0};
    const QString gone = m_settings.Home() + QStringLiteral("/no-such-line");
    const int queued = ProgramAndRun([&] {
        m_link->HangUpAfterWrites(100, [&](const QString&) {
            ++hangups;
            SetComPortDevice(1, gone);
        });
    });
    EXPECT_EQ(hangups, 1);
    EXPECT_EQ(ResultOfA(), QStringLiteral("Net A failed."));
    EXPECT_EQ(ScheduledRunExitCode(), 1);
    EXPECT_EQ(Queued(), queued - 100);
    EXPECT_EQ(CommandFiles(), Queued());
}

// Two controllers with 30 event records each, three runs on a paced line: the acknowledgement of
// the last reply has reached the controller before the run lets the network go, so nothing is
// stored twice.
TEST_F(ScheduledRunTest, ThreeRunsStoreEachEventRecordOnce) {
    AddController(1, 1);
    AddController(1, 2);
    SetNetwork(1, 1);
    StartSimulator();
    m_sim.SetLogRecordsPerReply(20);
    for (uint8_t node : {1, 2})
        for (int i = 0; i < 30; ++i)
            m_sim.Node(node)->AddLogRecord(7, uint8_t(0x80 | (i & 3)), {});
    // Nothing to program: the runs only collect.
    m_doc.SetDataToProgram(false);
    CSimControl(m_sim, m_link.get()).Execute(QStringLiteral("baud 9600"));
    // What the controllers still hold at the moment each event-log step lets the network go.
    int heldAtDisconnect = -1;
    QObject watcher;
    QObject::connect(&m_engine, &CCommEngine::StateChanged, &watcher, [&] {
        if (Stage(RunStep::EventLog) == StepState::Started &&
            m_engine.m_strStatus == QStringLiteral("Disconnecting from network"))
            heldAtDisconnect = int(m_sim.Node(1)->log.size() + m_sim.Node(2)->log.size());
    });
    g_bAutoUpdate = 1;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        ResetScheduledRunState();
        heldAtDisconnect = -1;
        ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));
        ASSERT_TRUE(RunSteps());
        EXPECT_EQ(heldAtDisconnect, 0);
        ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
        EXPECT_EQ(ScheduledRunExitCode(), 0);
    }
    EXPECT_EQ(EventRows(7), 60);
}

// A controller whose event log cannot be read in an update run: its replies are lost from before its
// first read-log request until that read is given up. The other controllers' logs are read, the network
// fails and the task log names the controller; its records stay in it for the next run.
TEST_F(ScheduledRunTest, AnEventLogThatWasNotReadFailsTheNetworkAndNamesTheController) {
    AddController(1, 1);
    AddController(1, 2);
    AddController(1, 3);
    SetNetwork(1, 1);
    StartSimulator();
    for (uint8_t node : {1, 2, 3})
        m_sim.Node(node)->AddLogRecord(7, uint8_t(0x80 | node), {});
    m_doc.SetDataToProgram(false);
    CSimControl control(m_sim, m_link.get());
    QObject watcher;
    QObject::connect(&m_engine, &CCommEngine::StateChanged, &watcher, [&] {
        // Node 1's log is read before node 2 is asked: from here node 2's replies are lost (muting at
        // node 2's own request could come after its reply was on its way).
        if (m_engine.m_strStatus == QStringLiteral("Event log at A1 read"))
            control.Execute(QStringLiteral("fault mute 2"));
        else if (m_engine.m_strStatus == QStringLiteral("Failed to read event log at A2"))
            control.Execute(QStringLiteral("fault mute 2 off"));
    });
    g_bAutoUpdate = 1;
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));

    ASSERT_TRUE(RunSteps(150000));
    m_engine.DisconnectFromNet();
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    EXPECT_EQ(
        WithoutTimes(LogLines()).mid(2),
        QStringList({"<time> Start auto-update for Harbour", "Net A: the event log of node A2 was not read.",
                     "Net A failed.", "<time> End auto-update for Harbour"}));
    EXPECT_EQ(ScheduledRunExitCode(), 1);
    EXPECT_EQ(RunLedger().Log(1, 2), NodeLog::NotRead);
    int rows[4] = {};
    g_setEventLog.Requery();
    for (; !g_setEventLog.IsEOF(); g_setEventLog.MoveNext())
        if (g_setEventLog.m_Type == 7 && (g_setEventLog.m_NetNode & 0x0F) <= 3)
            ++rows[g_setEventLog.m_NetNode & 0x0F];
    EXPECT_EQ(rows[1], 1);
    EXPECT_EQ(rows[2], 0);
    EXPECT_EQ(rows[3], 1);
    EXPECT_EQ(m_sim.Node(2)->log.size(), 1u) << "kept for the next run";
}

// An update run that goes on past its limit (held to one minute) is stopped as a stop from outside
// is: its network fails, the task log says why, and what was not sent stays queued.
TEST_F(ScheduledRunTest, ARunPastItsLimitIsStoppedAndFailsWithItsLine) {
    CScopedValue floor(theApp.m_acbProgramSetting.m_nRunLimitFloorMinutes, 1);
    CScopedValue ceiling(theApp.m_acbProgramSetting.m_nRunLimitCeilingMinutes, 1);
    // A whole image at 9600 baud takes far longer than a minute at the test's timer scale.
    const int queued =
        ProgramAndRun([&] { CSimControl(m_sim, m_link.get()).Execute(QStringLiteral("baud 9600")); });
    EXPECT_EQ(RunLedger().Stopped(), RunStop::TimeLimit);
    const QStringList lines = WithoutTimes(LogLines());
    EXPECT_TRUE(
        lines.contains(QStringLiteral("<time> The auto-update ran past its limit of 1 min and was stopped")))
        << lines.join('|').toStdString();
    EXPECT_EQ(ResultOfA(), QStringLiteral("Net A failed."));
    EXPECT_EQ(ScheduledRunExitCode(), 1);
    EXPECT_GT(Queued(), 0);
    EXPECT_LT(Queued(), queued);
    EXPECT_EQ(CommandFiles(), Queued());
}

TEST(ScheduledRunLimit, FollowsTheNetworksControllersAndWritesWithinItsFloorAndCeiling) {
    const struct {
        int networks, controllers, writes, floor, ceiling, minutes;
    } cases[] = {
        {0, 0, 0, 30, 360, 30},      // nothing to do: the floor
        {1, 2, 300, 30, 360, 80},    // two connections with their calls, two controllers, 300 writes
        {8, 64, 5000, 30, 360, 360}, // the ceiling
        {1, 2, 300, 90, 60, 60},     // the ceiling holds even under a floor above it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduledRunLimitMinutes(c.networks, c.controllers, c.writes, c.floor, c.ceiling),
                  c.minutes)
            << c.networks << " " << c.controllers << " " << c.writes;
}

// The reply of node 8 to the status poll after the log-in is lost: the round ends there, the queue
// is sent and the run ends passed.
TEST_F(ScheduledRunTest, ALostReplyToTheStatusPollOfNode8EndsTheRoundAndTheRunGoesOn) {
    AddController(1, 1);
    AddController(1, 8);
    SetNetwork(1, 1);
    StartSimulator();
    CSimControl control(m_sim, m_link.get());
    ASSERT_EQ(control.Execute(QStringLiteral("fault mute 8 1")), "ok");
    m_doc.SetDataToProgram(true);
    g_bAutoUpdate = 1;
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));

    ASSERT_TRUE(RunSteps());
    EXPECT_EQ(m_sim.ReplyFaults().muteLeft, 0) << "the reply was dropped";
    m_engine.DisconnectFromNet();
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    EXPECT_EQ(ResultOfA(), QStringLiteral("Net A passed."));
    EXPECT_EQ(ScheduledRunExitCode(), 0);
    EXPECT_EQ(Queued(), 0);
    for (uint8_t node : {1, 8}) {
        const QByteArray image = ReadWholeFile(ImagePath(1, node));
        EXPECT_TRUE(!image.isEmpty() && m_sim.Node(node)->Memory().left(image.size()) == image)
            << "node " << int(node);
    }
}

namespace {

// A modem on a pseudo-terminal that answers the set-up and the dial as it is told: nothing, OK,
// garbage, CONNECT and then junk, or bytes that never end a line.
class ScriptedModem : public QObject {
public:
    enum Answer { Nothing, Ok, Garbage, ConnectThenJunk, NoLineEnd };
    ScriptedModem(Answer setUp, Answer dial) : m_setUp(setUp), m_dial(dial) {
        ::fcntl(m_pair.MasterFd(), F_SETFL, ::fcntl(m_pair.MasterFd(), F_GETFL) | O_NONBLOCK);
        m_notifier = new QSocketNotifier(m_pair.MasterFd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnRead(); });
        // Junk keeps coming once it has started, whether anyone reads it or not.
        connect(&m_stream, &QTimer::timeout, this, [this] { Write(m_junk); });
    }
    QString Path() const { return m_pair.SlavePath(); }
    int Dials() const { return m_dials; }

private:
    void OnRead() {
        char buffer[512];
        ssize_t n;
        while ((n = ::read(m_pair.MasterFd(), buffer, sizeof buffer)) > 0)
            m_line.append(buffer, n);
        for (qsizetype end; (end = m_line.indexOf('\r')) >= 0;) {
            const QByteArray command = m_line.left(end).trimmed();
            m_line.remove(0, end + 1);
            if (command.startsWith("AT&F"))
                Reply(m_setUp);
            else if (command.startsWith("ATD") && ++m_dials)
                Reply(m_dial);
        }
    }
    void Reply(Answer answer) {
        switch (answer) {
        case Nothing:
            break;
        case Ok:
            Write("\r\nOK\r\n");
            break;
        case Garbage:
            Write("\r\n#?Q 7~ZZ\r\n\x13\x7f!!\r\n");
            break;
        case ConnectThenJunk:
            Write("\r\nCONNECT 9600\r\n");
            Stream(QByteArray("\xC3\x00\x55\xAA junk ", 11));
            break;
        case NoLineEnd:
            Stream(QByteArray(64, 'A'));
            break;
        }
    }
    void Stream(const QByteArray& junk) {
        m_junk = junk;
        Write(m_junk);
        m_stream.start(5);
    }
    // A full line to nobody is dropped, as on a real line.
    void Write(const QByteArray& bytes) {
        [[maybe_unused]] ssize_t n = ::write(m_pair.MasterFd(), bytes.data(), size_t(bytes.size()));
    }

    PtyPair m_pair;
    QSocketNotifier* m_notifier;
    QTimer m_stream;
    QByteArray m_junk;
    QByteArray m_line;
    Answer m_setUp;
    Answer m_dial;
    int m_dials = 0;
};

} // namespace

// A modem that never gets the call made: silent, talking garbage, connecting to something that
// never logs in, or sending a line without end. The attempt fails with its event row, and the run
// ends failed by itself.
TEST_F(ScheduledRunTest, AModemThatNeverMakesTheCallEndsTheAttemptAndTheRunFailed) {
    AddController(1, 1);
    SetNetwork(1, 0, QStringLiteral("5550123"));
    theApp.m_acbProgramSetting.m_nSelectedModem = 0;
    m_doc.SetDataToProgram(false);
    m_boxes.AllowOkBoxes();
    struct Case {
        const char* what;
        ScriptedModem::Answer setUp;
        ScriptedModem::Answer dial;
        int dials;
    };
    const Case cases[] = {
        {"silent", ScriptedModem::Nothing, ScriptedModem::Nothing, 0},
        {"garbage to the set-up", ScriptedModem::Garbage, ScriptedModem::Nothing, 0},
        {"a line without end to the set-up", ScriptedModem::NoLineEnd, ScriptedModem::Nothing, 0},
        {"silent to the dial", ScriptedModem::Ok, ScriptedModem::Nothing, 1},
        {"garbage to the dial", ScriptedModem::Ok, ScriptedModem::Garbage, 1},
        {"CONNECT and then junk", ScriptedModem::Ok, ScriptedModem::ConnectThenJunk, 1},
        {"a line without end to the dial", ScriptedModem::Ok, ScriptedModem::NoLineEnd, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedModem modem(c.setUp, c.dial);
        theApp.m_acbProgramSetting.m_dialing.m_astrModemDevices = {modem.Path()};
        QFile::remove(QString::fromLatin1(TASK_LOG_FILE));
        ResetScheduledRunState();
        g_setEventLog.Requery();
        const int rowsBefore = EventRows(20);
        g_bAutoUpdate = 1;
        ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));

        ASSERT_TRUE(RunSteps());
        EXPECT_FALSE(m_engine.IsConnecting());
        EXPECT_EQ(modem.Dials(), c.dials);
        EXPECT_EQ(EventRows(20) - rowsBefore, 1) << "one failed connection";
        m_engine.DisconnectFromNet();
        ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
        EXPECT_EQ(ResultOfA(), QStringLiteral("Net A failed."));
        EXPECT_EQ(ScheduledRunExitCode(), 1);
        g_bAutoUpdate = 0;
    }
}

// Stopped from outside while it programs, as a terminate signal stops corvane: the run is stopped,
// the window goes off line and the installation closes. Nothing runs on the closed installation
// after it: no box, no database error in the task log, and the queue keeps what was not sent.
TEST_F(ScheduledRunTest, AStopDuringProgrammingRunsNothingOnTheClosedInstallation) {
    AddController(1, 1);
    SetNetwork(1, 1);
    StartSimulator();
    m_doc.SetDataToProgram(true);
    g_bAutoUpdate = 1;
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));
    const QString commands = m_doc.BuildPath(PATH_NET_COMMANDS, QString());

    auto steps = std::make_unique<CScheduledRun>([] {}, [&] { return Queued(); });
    int queued = -1;
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (queued < 0 && RunLedger().Stage(RunStep::Online) == StepState::Started && m_engine.m_bConnected)
            queued = Queued();
        if (stopped || queued < 0 || Queued() > queued - 40)
            return;
        stopped = true;
        steps.reset();
        StopScheduledRun();
        m_engine.DisconnectFromNet();
        m_doc.OnCloseDocument();
    });
    watch.start(1);
    steps->Start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 60000));
    watch.stop();
    // Whatever was still due (the off-line check, a reply, the next poll) has had its turn.
    QTest::qWait(CClock::ScaleMs(CCommEngine::POLL_PERIOD_MS));
    EXPECT_FALSE(m_engine.m_bConnected);
    EXPECT_EQ(m_boxes.Count(), 0) << m_boxes.Texts().join('|').toStdString();
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    const QStringList lines = LogLines();
    EXPECT_FALSE(lines.join('|').contains(QStringLiteral("not allowed"))) << lines.join('|').toStdString();
    EXPECT_EQ(ResultOfA(), QStringLiteral("Net A failed."));
    EXPECT_EQ(ScheduledRunExitCode(), 1);
    // What was not acknowledged stays queued, file by file.
    EXPECT_GT(QDir(commands).entryList(QDir::Files).size(), 0);
}

// A controller that lost its memory (a battery failure) answers blank and says it was programmed
// locally. Whichever run meets it, and at whichever step, it is sent its whole image in that same
// run, and its network passes only once the image is acknowledged.
TEST_F(ScheduledRunTest, AControllerThatLostItsMemoryIsSentItsWholeImageInTheSameRun) {
    CSavedValue<decltype(g_bReprogramForced)> forced(g_bReprogramForced);
    CSavedValue<decltype(g_bProgrammingEnded)> ended(g_bProgrammingEnded);
    CSavedValue<decltype(g_ucNodeState)> states(g_ucNodeState);
    CSavedValue<decltype(g_bGlobalDataChanged)> changed(g_bGlobalDataChanged);
    // The document of the main window, as in the program: a forced reprogramming marks it.
    SetActiveDoc(&m_doc);
    const auto inactive = qScopeGuard([] { SetActiveDoc(nullptr); });
    // A blank module holds 0xEE: a write that never arrived shows.
    m_sim.SetBlankFill(0xEE);
    AddController(1, 1);
    SetNetwork(1, 1);
    StartSimulator();
    const auto loseMemory = [&] {
        std::lock_guard<std::recursive_mutex> lock(m_sim.Mutex());
        CSimNode& node = *m_sim.Node(1);
        node.Memory().fill(char(0xEE));
        node.Memory()[0] = char(0x20);
        node.Memory()[1] = char(0x55);
        node.Memory()[2] = char(TK_SIZE_128K);
        node.programmedLocally = true;
        node.localReported = false;
    };
    struct Case {
        const char* what;
        int* flag;
        bool programmedBefore; // else its first image is queued when it reports
        const char* result;
    };
    const Case cases[] = {
        {"update run, its first image queued", &g_bAutoUpdate, false, "Net A passed."},
        {"update run, nothing queued", &g_bAutoUpdate, true, "Net A passed."},
        {"time-set run, nothing queued", &g_bAutoTimeSet, true, "Net A time set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loseMemory();
        // A process of its own starts with no forced reprogramming.
        std::memset(g_bReprogramForced, 0, sizeof g_bReprogramForced);
        std::memset(g_bProgrammingEnded, 0, sizeof g_bProgrammingEnded);
        m_doc.SetDataToProgram(!c.programmedBefore);
        QFile::remove(QString::fromLatin1(TASK_LOG_FILE));
        ResetScheduledRunState();
        *c.flag = 1;
        ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));

        ASSERT_TRUE(RunSteps(150000));
        m_engine.DisconnectFromNet();
        ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
        EXPECT_EQ(ScheduledRunExitCode(), 0);
        *c.flag = 0;
        const QStringList lines = WithoutTimes(LogLines());
        EXPECT_EQ(lines.mid(3, lines.size() - 4), QStringList({c.result})) << lines.join('|').toStdString();
        EXPECT_TRUE(HoldsItsImage());
        EXPECT_EQ(Queued(), 0);
        if (HasFailure())
            break;
    }
}

// The database refuses the rows of a controller's event log (a full disk, a damaged file): nothing
// of that log is acknowledged, so the controller keeps every record, and the network fails with the
// controller named.
TEST_F(ScheduledRunTest, AnEventLogTheDatabaseRefusesFailsTheNetworkAndIsNotAcknowledged) {
    AddController(1, 1);
    AddController(1, 2);
    SetNetwork(1, 1);
    StartSimulator();
    m_sim.SetLogRecordsPerReply(20);
    for (int i = 0; i < 120; ++i)
        m_sim.Node(1)->AddLogRecord(7, uint8_t(0x80 | (i & 3)), {});
    m_doc.SetDataToProgram(false);
    g_setEventLog.File()
        ->Kept(
            "CREATE TRIGGER [Refuse] BEFORE INSERT ON [Eventlog] BEGIN SELECT RAISE(ABORT, 'disk full'); END")
        .Run({});
    m_boxes.AllowOkBoxes();
    g_bAutoUpdate = 1;
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));

    ASSERT_TRUE(RunSteps(150000));
    m_engine.DisconnectFromNet();
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    EXPECT_TRUE(m_boxes.Texts().join('|').contains(QStringLiteral("disk full")))
        << m_boxes.Texts().join('|').toStdString();
    EXPECT_EQ(
        WithoutTimes(LogLines()).mid(2),
        QStringList({"<time> Start auto-update for Harbour", "Net A: the event log of node A1 was not read.",
                     "Net A failed.", "<time> End auto-update for Harbour"}));
    EXPECT_EQ(ScheduledRunExitCode(), 1);
    EXPECT_EQ(EventRows(7), 0);
    EXPECT_EQ(m_sim.Node(1)->log.size(), 120u) << "nothing acknowledged";
    EXPECT_EQ(RunLedger().Log(1, 2), NodeLog::Read);
}
