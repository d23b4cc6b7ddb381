// Connecting a network end to end against the simulator: Program queues the changed images, going
// on line opens the port, logs in and sends the queue until the controllers hold the images; a busy
// modem line is dialled five times with the countdown between; a log-in nobody answers leaves its
// event-log row and asks.
#include "SimNetFixture.h"
#include "communication/Frame.h"

#include <mutex>

namespace {

// Network B on a simulator of its own behind COM2, and the frames a simulator takes.
class ConnectTest : public SimNetTest {
protected:
    // m_linkB stays null in tests that never start the second simulator, hence the check. The
    // link's transcript callback writes to m_takenB, which is declared after m_linkB and so
    // destroyed before it; stopping the link here comes ahead of both.
    void TearDown() override {
        SimNetTest::TearDown();
        if (m_linkB)
            m_linkB->Stop();
    }
    // Call this before going on line with network 2. The recorder is attached before Start so that
    // the first frame is caught, and the slave path is handed to COM2 only once the pty is open. A
    // failed ASSERT leaves this helper only, not the test that called it.
    void StartSimulatorB() {
        m_linkB = std::make_unique<CSimLink>(m_simB);
        Record(*m_linkB, m_takenB);
        ASSERT_TRUE(m_linkB->OpenPty());
        m_linkB->Start();
        SetComPortDevice(2, m_linkB->SlavePath());
    }
    // Address and command code of every frame the simulator takes, in order.
    struct Taken {
        // Guards frames: the transcript callback appends while the test reads. Frames() returns a
        // copy, so a test can walk or slice it while more frames arrive.
        std::mutex lock;
        QList<QPair<int, int>> frames;
        QList<QPair<int, int>> Frames() {
            std::lock_guard<std::mutex> guard(lock);
            return frames;
        }
    };
    static void Record(CSimLink& link, Taken& taken) {
        link.SetTranscript([&taken](const QString& line) {
            // Lines for frames the simulator sends carry another marker and are skipped, so the
            // list holds only the engine's side of the talk.
            if (!line.startsWith(QStringLiteral("<- ")))
                return;
            // Drops the three-character marker and whatever follows two spaces and a bracket;
            // fromHex skips the blanks between the bytes. "<- a5 5a 00 04 12 0c 6c 4d" becomes
            // eight bytes and is recorded as {0x12, 0x0c}.
            const QByteArray frame =
                QByteArray::fromHex(line.mid(3).section(QStringLiteral("  ("), 0, 0).toLatin1());
            std::lock_guard<std::mutex> guard(taken.lock);
            // The size check keeps the two index reads below inside the array. The uint8_t casts
            // keep an address of 0x80 or more from turning negative where char is signed.
            if (frame.size() >= 8)
                taken.frames.append({uint8_t(frame[4]), uint8_t(frame[5])});
        });
    }

    CSimNetwork m_simB{2, QStringLiteral("908070")};
    std::unique_ptr<CSimLink> m_linkB;
    Taken m_takenB;
};
} // namespace

// Program hands the images it rebuilt to the queueing in memory: a byte that changes in an image
// file between the two stages reaches neither the queue nor the last-programmed copy.
TEST_F(ConnectTest, ProgramQueuesTheImagesItRebuiltWithoutReadingThemAgain) {
    AddController(1, 1);
    SetNetwork(1, 1);
    m_doc.SetDataToProgram(true);
    QByteArray rebuilt;
    // The status text is the signal that the image file is written but the queue is not yet built.
    // If the wording no longer matched, the hook would never act and rebuilt would stay empty,
    // which the size check further down catches.
    const QMetaObject::Connection hook =
        QObject::connect(&m_engine, &CCommEngine::StatusBarText, [&](const QString& text) {
            if (text != QStringLiteral("Generates data to be sent to the network"))
                return;
            rebuilt = ReadWholeFile(ImagePath(1, 1));
            QByteArray changed = rebuilt;
            // Inverting every bit guarantees a byte different from the rebuilt one, whatever its
            // value, while the file keeps its length.
            changed[changed.size() - 1] = char(~uint8_t(changed.back()));
            WriteWholeFile(ImagePath(1, 1), changed);
        });
    const bool programmed = m_operations.OnProgram();
    // The hook refers to locals of this test and would change the image file again at the next
    // matching status text.
    QObject::disconnect(hook);
    ASSERT_TRUE(programmed);
    ASSERT_EQ(rebuilt.size(), 128 * 1024);
    EXPECT_EQ(Queued(), 264);
    const QByteArray copy =
        ReadWholeFile(m_doc.BuildPath(PATH_LAST_PROGRAMMED, QStringLiteral("Tarvik11.dat")));
    ASSERT_EQ(copy.size(), rebuilt.size());
    EXPECT_EQ(copy.back(), rebuilt.back());
    // The last command ends with the image's last byte as it was rebuilt.
    CNetCommandQueue queue = DocumentQueue(m_doc);
    ASSERT_FALSE(queue.IsNetCommandQueueEmpty());
    // The key is read from the record the set stands on, so the move to the last one must come
    // first. The same key then names the command's file and is passed to Load.
    m_doc.m_setNetCommands.MoveLast();
    const long key = m_doc.m_setNetCommands.m_NetCommandID;
    CCommCommand last(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(last.Load(queue.CommandPath(key), key));
    EXPECT_EQ(char(last.Data()[last.DataLength() - 1]), rebuilt.back());
    EXPECT_FALSE(g_bBuildingImages);
}

TEST_F(ConnectTest, ProgramThenOnLineLeavesEachControllerHoldingItsImage) {
    AddController(1, 1);
    AddController(1, 2);
    SetNetwork(1, 1);
    StartSimulator();
    m_doc.SetDataToProgram(true);

    ASSERT_TRUE(m_operations.OnProgram());
    EXPECT_FALSE(m_doc.GetDataToProgram());
    EXPECT_GT(Queued(), 0);
    EXPECT_EQ(m_engine.m_strStatus, QStringLiteral("Network data generated"));

    m_operations.OnOnOffLine();
    ASSERT_TRUE(m_engine.m_bConnected);
    EXPECT_EQ(m_ui.lines, QStringList({"COM1 opened.", "Polling network", "Connected to network."}));
    // An empty queue alone is not enough: the engine must also have no command in flight before
    // the memories are compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Queued() == 0 && !m_engine.m_bCommandInFlight; }, 60000));
    for (uint8_t node : {1, 2}) {
        SCOPED_TRACE(int(node));
        const QByteArray image = ReadWholeFile(ImagePath(1, node));
        ASSERT_EQ(image.size(), 128 * 1024);
        // Compared inside EXPECT_TRUE, so a mismatch does not print two images of 128 KB each.
        // Only the part of the memory that the image covers counts.
        EXPECT_TRUE(m_sim.Node(node)->Memory().left(image.size()) == image);
        EXPECT_EQ(
            ReadWholeFile(m_doc.BuildPath(PATH_LAST_PROGRAMMED, QString::asprintf("Tarvik1%d.dat", node))),
            image);
    }
    EXPECT_EQ(m_boxes.Count(), 0);
    // The same call that went on line goes off line when the engine is connected.
    m_operations.OnOnOffLine();
    EXPECT_FALSE(m_engine.m_bConnected);
    EXPECT_EQ(m_engine.m_strStatus, QStringLiteral("Not connected to network"));
}

TEST_F(ConnectTest, ALogInNobodyAnswersLeavesItsEventRowAndAsksRetryOrCancel) {
    AddController(1, 1);
    SetNetwork(1, 1);
    // A port that opens but has no simulator at its other end, so the attempt fails by timeout and
    // not when opening the port.
    PtyPair silent;
    SetComPortDevice(1, silent.SlavePath());
    // The answer is laid ready first, because the box comes up inside ConnectToNet, before that
    // call returns.
    m_boxes.Answer(IDCANCEL);

    EXPECT_FALSE(m_engine.ConnectToNet());
    EXPECT_FALSE(m_engine.m_bConnected);
    EXPECT_TRUE(m_ui.lines.contains(QStringLiteral("Connection timeout.")));
    ASSERT_EQ(m_boxes.Count(), 1);
    EXPECT_EQ(m_boxes.Texts()[0], QStringLiteral("An error has occurred while connecting to network A."));
    EXPECT_EQ(m_boxes.Boxes()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(m_boxes.Boxes()[0].type, unsigned(MB_RETRYCANCEL | MB_ICONSTOP));
    CSetEventLog& log = g_setEventLog;
    log.Requery();
    ASSERT_FALSE(log.IsEOF());
    EXPECT_EQ(int(log.m_Type), 20);
    EXPECT_EQ(int(log.m_Id0), 1);
    EXPECT_EQ(int(log.m_Mod), 1);
    EXPECT_EQ(int(log.m_Ctx), 5);
    // 16 is 0x10, the base of network 1's addresses: its node 1 is 0x11, so the row carries node
    // number 0 and names no single controller.
    EXPECT_EQ(int(log.m_NetNode), 16);
    EXPECT_EQ(int(log.m_Door), 6);
    log.MoveNext();
    EXPECT_TRUE(log.IsEOF()) << "one row per failed attempt";
}

TEST_F(ConnectTest, ABusyLineIsDialledFiveTimesWithTheCountdownBetweenThenGivenUp) {
    ASSERT_NO_FATAL_FAILURE(StartModemNetwork(CSimModem::Outcome::Busy));

    EXPECT_FALSE(m_engine.ConnectToNet());
    // Five attempts have four gaps between them, so there are four countdowns and four reasons.
    // The retry text is empty on the first attempt and then runs from 1 to 4.
    EXPECT_EQ(m_ui.countdowns, 4);
    EXPECT_EQ(m_ui.reasons, QStringList(4, QStringLiteral("is busy.")));
    EXPECT_EQ(m_ui.retryShown, QStringList({"", "1", "2", "3", "4"}));
    EXPECT_EQ(m_ui.attempts, QList<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(g_ucGiveUpCount[0], 1);
    EXPECT_EQ(m_boxes.Count(), 0) << "the fifth failure gives up without a message";
    // The seven lines one call leaves. What follows " using " is taken from the actual line, so
    // that part is not checked here; the number dialled is.
    const QStringList call = {
        "Got a dial tone",    "Dialing 5550123 using " + m_ui.lines.value(1).section(" using ", 1),
        "Waiting for answer", "Line is busy",
        "Disconnected: Busy", "Disconnected",
        "Line idle"};
    // A whole number of calls is checked first, with all lines printed on failure. An empty list
    // would pass this check but fail the next; five calls give 35 lines.
    ASSERT_EQ(m_ui.lines.size() % call.size(), 0) << m_ui.lines.join('|').toStdString();
    EXPECT_EQ(m_ui.lines.mid(0, call.size()), call);
    EXPECT_EQ(m_ui.lines.size(), 5 * call.size());
}

TEST_F(ConnectTest, AScheduledRunWithOneNetworkUnreachableEndsWithOnePassedAndOneFailed) {
    AddController(1, 1);
    ASSERT_TRUE(g_setTarviks2.IsOpen());
    // The leading :: reaches the free function, which the fixture's own AddController would
    // otherwise hide. This controller has no simulated node behind it, as network 2 leads to a
    // silent port.
    ASSERT_NE(::AddController(m_doc, g_setTarviks2, {.nodeId = 2, .net = 2, .node = 1}), 0);
    g_pNet->AddNode(2, 1, false);
    SetNetwork(1, 1);
    SetNetwork(2, 2);
    StartSimulator();
    PtyPair silent;
    SetComPortDevice(2, silent.SlavePath());
    m_doc.SetDataToProgram(true);
    g_bAutoUpdate = 1;
    RunLedger().Reset();

    EXPECT_EQ(m_engine.OnMessage(WM_START_PROG_NETWORK, 0, 0), 1);
    EXPECT_GT(Queued(), 0);
    EXPECT_EQ(m_engine.OnMessage(WM_START_ONOFF_LINE, 0, 0), 1);
    // The run is driven by messages and goes on after OnMessage returns, so the test waits for
    // network 2's failure to reach the ledger.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return RunLedger().HasFailed(2) && !m_engine.m_bCommandInFlight; }, 60000));
    // Network A's part so far: its controller acknowledged its image (its result waits for its log).
    EXPECT_FALSE(RunLedger().HasFailed(1));
    EXPECT_EQ(RunLedger().Debt(1, 1), ImageDebt::None);
    EXPECT_EQ(RunLedger().Result(2, RunKind::Update), NetOutcome::Failed);
    EXPECT_EQ(m_sim.Node(1)->Memory().left(128 * 1024), ReadWholeFile(ImagePath(1, 1)));
    EXPECT_EQ(m_boxes.Count(), 0) << "nobody is asked in a scheduled run";
    g_bAutoUpdate = 0;
}

TEST_F(ConnectTest, ANetworkWhoseQueueWasClearedIsProgrammedWholeAlsoAfterReopening) {
    AddController(1, 1);
    SetNetwork(1, 1);
    SetNetwork(2, 2);
    PtyPair silent;
    SetComPortDevice(1, silent.SlavePath());
    m_doc.SetDataToProgram(true);
    ASSERT_TRUE(m_operations.OnProgram());
    // The size of a queue that holds the whole image, kept to compare with what Program queues
    // after the reopening.
    const int whole = Queued();
    const QString copy = m_doc.BuildPath(PATH_LAST_PROGRAMMED, QStringLiteral("Tarvik11.dat"));
    ASSERT_TRUE(QFile::exists(copy));

    // The first Cancel only marks the network; the second offers to clear its queue.
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(m_engine.ConnectToNet());
    EXPECT_EQ(g_ucNetState[0], 1);
    // This attempt raises two boxes: Cancel answers the connection error, Yes the offer to clear
    // the queue. With the one from the first attempt that makes three, so the offer is at index 2.
    m_boxes.Answer(IDCANCEL);
    m_boxes.Answer(IDYES);
    EXPECT_FALSE(m_engine.ConnectToNet());
    ASSERT_EQ(m_boxes.Count(), 3);
    EXPECT_TRUE(m_boxes.Texts()[2].startsWith(QStringLiteral("Corvane will now clear the command queue.")));
    EXPECT_EQ(g_ucNetState[0], 2);
    EXPECT_EQ(Queued(), 0);
    // With the last-programmed copy gone there is no earlier image to compare with, so the next
    // Program has to queue everything again.
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(m_doc.GetDataToProgram());

    // Reopened, the installation still programs the controller whole.
    const QString path = m_doc.GetPathName();
    m_doc.OnCloseDocument();
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    g_pNet->AddNode(1, 1, false);
    m_doc.SetDataToProgram(true);
    ASSERT_TRUE(m_operations.OnProgram());
    EXPECT_EQ(Queued(), whole);
}

TEST_F(ConnectTest, OnLineAsksEveryNodeNumberOnceThenPollsOnlyTheControllersThere) {
    AddController(1, 1);
    AddController(1, 2);
    SetNetwork(1, 1);
    StartSimulator();
    Taken taken;
    Record(*m_link, taken);

    m_operations.OnOnOffLine();
    ASSERT_TRUE(m_engine.m_bConnected);
    // The round after the log-in, then two idle rounds of the poll timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken.Frames().size() >= 1 + 8 + 2 + 2; }, 60000));
    // More polls may arrive between the wait and this read, so the list is cut to the frames under
    // test.
    const QList<QPair<int, int>> frames = taken.Frames().mid(0, 1 + 8 + 2 + 2);
    QList<QPair<int, int>> expected = {{0x11, 1}};
    for (int node = 1; node <= 8; ++node)
        expected.append({0x10 + node, 2});
    expected += {{0x11, 2}, {0x12, 2}, {0x11, 2}, {0x12, 2}};
    EXPECT_EQ(frames, expected);
}

TEST_F(ConnectTest, ChangingTheNetworkGoesOnLineWithTheNewOneAndSendsItsQueue) {
    AddController(1, 1);
    AddController(2, 1, TK_SIZE_128K, &m_simB);
    SetNetwork(1, 1);
    SetNetwork(2, 2);
    StartSimulator();
    Taken takenA;
    Record(*m_link, takenA);
    StartSimulatorB();
    struct Panes : INetOperationsUi {
        void NetChanged(uint8_t net) override { changed << net; }
        QList<int> changed;
    } panes;
    m_operations.SetUi(&panes);
    m_doc.SetDataToProgram(true);
    ASSERT_TRUE(m_operations.OnProgram());
    ASSERT_EQ(m_engine.NetCount(), 2);
    ASSERT_EQ(m_engine.GetSelectedNet(), 1);

    // The argument is a position in the network list counted from 0, so 1 picks the second entry,
    // network 2.
    m_operations.OnSelChangeNet(1);
    ASSERT_TRUE(m_engine.m_bConnected);
    EXPECT_EQ(m_engine.GetSelectedNet(), 2);
    EXPECT_EQ(g_pNet->GetCurrentNet(), 2);
    EXPECT_EQ(panes.changed, QList<int>{2});
    EXPECT_TRUE(takenA.Frames().isEmpty()) << "network A is not reached";
    ASSERT_FALSE(m_takenB.Frames().isEmpty());
    // 0x21 is network 2, node 1, and command 1 is the log-in: the new network's first frame must
    // be a log-in to its own master.
    EXPECT_EQ(m_takenB.Frames().first(), (QPair<int, int>(0x21, 1)));
    const QByteArray image = ReadWholeFile(ImagePath(2, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_simB.Node(1)->Memory().left(image.size()) == image; }, 60000));
    EXPECT_EQ(m_boxes.Count(), 0);
    // panes is a local of this test, so it is detached before it goes out of scope.
    m_operations.SetUi(nullptr);
}

TEST_F(ConnectTest, AMissingModemIsSaidAndNothingIsDialled) {
    // A null text means that no box may appear; the failure must then be found in the ledger
    // instead.
    struct Case {
        const char* name;
        bool scheduled;
        const char* text;
    };
    const Case cases[] = {
        {"Front Gate", false,
         "No modem is selected for Front Gate.\n\nPlease go to the Corvane Setup dialog and specify the "
         "modem "
         "to use."},
        {"", false,
         "No modem is selected for your installation.\nPlease go to the Corvane Setup dialog and specify the "
         "modem to use."},
        {"Front Gate", true, nullptr},
    };
    AddController(1, 1);
    SetNetwork(1, 0, QStringLiteral("5550123"));
    m_doc.SetDataToProgram(true);
    ASSERT_TRUE(m_operations.OnProgram());
    ASSERT_GT(Queued(), 0);
    ASSERT_EQ(theApp.m_acbProgramSetting.m_nSelectedModem, -1);
    m_boxes.AllowOkBoxes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases share the name Front Gate, so the trace needs this flag to tell them apart.
        SCOPED_TRACE(c.scheduled);
        // Edit works on the record FindFirst stopped at. The controller is renamed for each case
        // because the message quotes its name, or says "your installation" when it is empty.
        ASSERT_TRUE(g_setTarviks2.FindFirst(Crit("NodeAddress") == 1));
        g_setTarviks2.Edit();
        g_setTarviks2.m_TarvikName = QString::fromLatin1(c.name);
        g_setTarviks2.Update();
        m_boxes.Clear();
        m_ui.lines.clear();
        g_bAutoUpdate = c.scheduled;
        RunLedger().Reset();

        EXPECT_FALSE(m_engine.ConnectToNet());
        // Put back before the checks, so that a failing one cannot leave the scheduled mode on for
        // later cases.
        g_bAutoUpdate = 0;
        EXPECT_FALSE(m_engine.m_bConnected);
        EXPECT_TRUE(m_ui.lines.isEmpty()) << "no attempt";
        if (c.text) {
            EXPECT_EQ(m_boxes.Texts(), QStringList{QString::fromLatin1(c.text)});
        } else {
            EXPECT_EQ(m_boxes.Count(), 0);
            EXPECT_EQ(RunLedger().Result(1, RunKind::Update), NetOutcome::Failed);
        }
    }
}

TEST_F(ConnectTest, ADialSoonAfterADisconnectCountsDownItsWait) {
    ASSERT_NO_FATAL_FAILURE(StartModemNetwork(CSimModem::Outcome::Connect));
    // Pretends the line was hung up just now, which makes the dial below wait first.
    m_engine.m_timeLastDisconnect = CClock::Now();

    ASSERT_TRUE(m_engine.ConnectToNet());
    // The connection time stays still while the wait is counted down in its place.
    const QStringList wait = {"0", "Waiting before re-dialing...3", "Waiting before re-dialing...2",
                              "Waiting before re-dialing...1", "Waiting before re-dialing...0"};
    EXPECT_EQ(m_ui.times.mid(0, wait.size()), wait) << m_ui.times.join('|').toStdString();
    // The texts alone could run through without any delay, so the time passed is measured too, in
    // the test clock's scale.
    EXPECT_GE(CClock::Now().toMSecsSinceEpoch() - m_engine.m_timeLastDisconnect.toMSecsSinceEpoch(),
              CClock::ScaleMs(3500));
    EXPECT_EQ(m_ui.lines.value(0), QStringLiteral("Got a dial tone"));
    EXPECT_TRUE(m_ui.lines.contains(QStringLiteral("Connected to network.")));
}

TEST_F(ConnectTest, AWriteToTheMasterGivenUpReconnectsThroughTheConnectionDialogAndContinues) {
    AddController(1, 1);
    SetNetwork(1, 1);
    StartSimulator();
    Taken taken;
    Record(*m_link, taken);
    ASSERT_TRUE(m_engine.ConnectToNet());
    m_engine.SendNextCommand();
    // The first status round must be over before the writes are stored and the fault is set, or
    // its frames would use up some of the five dropped answers.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_engine.m_bCommandInFlight; }, 10000));
    for (const QByteArray& bytes : {QByteArray("m1"), QByteArray("m2")}) {
        // Bank 1, address 0x8000 or 0x8002, then the length 2 in two bytes, high byte first. The
        // second write is 01 80 02 00 02 followed by "m2", so the two land side by side at offset
        // 0x8000.
        std::vector<uint8_t> data{1, 0x80, uint8_t(bytes == "m1" ? 0 : 2), 0, 2};
        data.insert(data.end(), bytes.begin(), bytes.end());
        ASSERT_TRUE(g_pNet->StoreCommand(CCommCommand(WRITE_MEMORY_COMMAND, 0x11, data)));
    }
    // The master's answers to the first write's five sends are lost: the write is given up and the
    // connection is made again, with the threads of the old one still running until then.
    CSimControl(m_sim, m_link.get()).Execute(QStringLiteral("fault drop 5"));
    // Frames up to here belong to the first connection; only later ones are counted, so the single
    // log-in found is the one of the reconnection.
    const int before = int(taken.Frames().size());
    m_engine.ProcessQueue();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Queued() == 0 && !m_engine.m_bCommandInFlight; }, 20000));
    EXPECT_TRUE(m_engine.m_bConnected);
    EXPECT_EQ(m_ui.lines.count(QStringLiteral("Connected to network.")), 2);
    int writes = 0, logins = 0;
    for (const auto& frame : taken.Frames().mid(before)) {
        // Each comparison adds 0 or 1. The total of 7 is five unanswered sends of the first write,
        // its repeat after the reconnection and the second write.
        writes += frame == qMakePair(0x11, int(WRITE_MEMORY_COMMAND));
        logins += frame.second == LOGIN_COMMAND;
    }
    EXPECT_EQ(writes, 7) << "five sends, then the same write and the next one";
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(m_sim.Node(1)->Memory().mid(0x8000, 4), QByteArray("m1m2"));
    EXPECT_EQ(m_boxes.Count(), 0);
}
