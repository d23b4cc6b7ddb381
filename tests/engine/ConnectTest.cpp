// Connecting a network end to end against the simulator: Program queues the changed images, going
// on line opens the port, logs in and sends the queue until the controllers hold the images; a busy
// modem line is dialled five times with the countdown between; a log-in nobody answers leaves its
// event-log row and asks.
#include "SimControl.h"
#include "SimLink.h"
#include "SimModem.h"
#include "SimNetwork.h"
#include "application/AppFlags.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "communication/Communication.h"
#include "communication/Modem.h"
#include "communication/UserMessages.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "database/SetEventLog.h"
#include "database/SetTKNetworks.h"
#include "document/DocumentFixture.h"
#include "engine/Net.h"
#include "engine/NetConnector.h"
#include "engine/NetOperations.h"
#include "memory_image/TKPageFile.h"
#include "platform/Clock.h"
#include "setup/TabCvAdvance.h"
#include "support/PtyPair.h"

#include <QTest>

namespace {

constexpr double kScale = 0.05;

// The connection loop's status lines, every attempt's in order.
class RecordingUi : public IConnectUi {
public:
    int RunConnectDialog(CConnectAttempt& attempt) override {
        const int result = IConnectUi::RunConnectDialog(attempt);
        lines << attempt.m_listStatus;
        retryShown << (attempt.m_bShowRetry ? attempt.m_strRetry : QString());
        return result;
    }
    bool RunConnectFailed(uint8_t net, int reason) override {
        ++countdowns;
        reasons << ConnectFailedReason(reason);
        return IConnectUi::RunConnectFailed(net, reason);
    }
    QStringList lines;
    QStringList retryShown;
    QStringList reasons;
    int countdowns = 0;
};

class ConnectTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ResetProgramTarget();
        CClock::SetTimerScale(kScale);
        g_bAutoUpdate = g_bAutoTimeSet = 0;
        g_nRetryCount = 0;
        for (int net = 0; net < 8; ++net)
            g_ucGiveUpCount[net] = g_ucReconnectCount[net] = 0, g_bNetConnectable[net] = 1;
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Harbour"))));
        m_connector.SetUi(&m_ui);
        m_engine.SetConnector(&m_connector);
    }
    void TearDown() override {
        m_engine.DisconnectFromNet();
        if (m_link)
            m_link->Stop();
        g_pNet->DeleteAllNodes();
        CClock::SetTimerScale(1.0);
        ResetProgramTarget();
        DocumentTest::TearDown();
    }

    // A controller of the installation with a new image, in the send model and in the simulator.
    void AddController(uint8_t net, uint8_t node) {
        g_setTarviks2.AddNew();
        g_setTarviks2.m_NodeID = net;
        g_setTarviks2.m_NetAddress = net;
        g_setTarviks2.m_NodeAddress = node;
        g_setTarviks2.m_TarvikName = QString::asprintf("Door %c%d", 'A' + net - 1, node);
        g_setTarviks2.m_FileName = QString::asprintf("Tarvik%d%d.dat", net, node);
        g_setTarviks2.Update();
        CTKPageFile image;
        ASSERT_TRUE(
            image.OpenImage(ImagePath(net, node), true, TK_SIZE_128K, uint8_t(net << 4 | node), "1.0"));
        g_pNet->AddNode(net, node, false);
        ASSERT_TRUE(m_sim.AddNode(node, TK_SIZE_128K));
    }
    QString ImagePath(uint8_t net, uint8_t node) {
        return m_doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik%d%d.dat", net, node));
    }
    // The network's row: active, reached through COM1 (the simulator's terminal) or a modem.
    void SetNetwork(uint8_t net, int connectUsing, const QString& phone = QString()) {
        ASSERT_TRUE(g_setTKNetworks.FindFirst(Crit("Net") == net));
        g_setTKNetworks.Edit();
        g_setTKNetworks.m_Active = true;
        g_setTKNetworks.m_ConnectUsing = quint8(connectUsing);
        g_setTKNetworks.m_PhoneNo = phone;
        g_setTKNetworks.Update();
        m_engine.FillNetCombo();
    }
    void StartSimulator(bool modem = false) {
        m_link = std::make_unique<CSimLink>(m_sim);
        if (modem) {
            m_link->EnableModem();
            m_link->Modem()->SetGuardMs(20);
        }
        ASSERT_TRUE(m_link->OpenPty());
        m_link->Start();
        SetComPortDevice(1, m_link->SlavePath());
    }
    int Queued() { return m_doc.GetNetCommandCount(); }

    CSimNetwork m_sim{1, QStringLiteral("908070")};
    std::unique_ptr<CSimLink> m_link;
    CCommEngine m_engine;
    RecordingUi m_ui;
    CNetConnector m_connector;
    CNetOperations m_operations{m_engine};
    ScriptedMessageBox m_boxes;
};

} // namespace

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return Queued() == 0 && !m_engine.m_bCommandInFlight; }, 60000));
    for (uint8_t node : {1, 2}) {
        SCOPED_TRACE(int(node));
        const QByteArray image = ReadWholeFile(ImagePath(1, node));
        ASSERT_EQ(image.size(), 128 * 1024);
        EXPECT_TRUE(m_sim.Node(node)->Memory().left(image.size()) == image);
        EXPECT_EQ(
            ReadWholeFile(m_doc.BuildPath(PATH_LAST_PROGRAMMED, QString::asprintf("Tarvik1%d.dat", node))),
            image);
    }
    EXPECT_EQ(m_boxes.Count(), 0);
    m_operations.OnOnOffLine();
    EXPECT_FALSE(m_engine.m_bConnected);
    EXPECT_EQ(m_engine.m_strStatus, QStringLiteral("Not connected to network"));
}

TEST_F(ConnectTest, ALogInNobodyAnswersLeavesItsEventRowAndAsksRetryOrCancel) {
    AddController(1, 1);
    SetNetwork(1, 1);
    PtyPair silent;
    SetComPortDevice(1, silent.SlavePath());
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
    EXPECT_EQ(int(log.m_NetNode), 16);
    EXPECT_EQ(int(log.m_Door), 6);
    log.MoveNext();
    EXPECT_TRUE(log.IsEOF()) << "one row per failed attempt";
}

TEST_F(ConnectTest, ABusyLineIsDialledFiveTimesWithTheCountdownBetweenThenGivenUp) {
    AddController(1, 1);
    SetNetwork(1, 0, QStringLiteral("5550123"));
    StartSimulator(true);
    m_link->Modem()->SetOutcome(CSimModem::Outcome::Busy);
    theApp.m_acbProgramSetting.m_dialing.m_astrModemDevices = {m_link->SlavePath()};
    theApp.m_acbProgramSetting.m_nSelectedModem = 0;

    EXPECT_FALSE(m_engine.ConnectToNet());
    EXPECT_EQ(m_ui.countdowns, 4);
    EXPECT_EQ(m_ui.reasons, QStringList(4, QStringLiteral("is busy.")));
    EXPECT_EQ(m_ui.retryShown, QStringList({"", "1", "2", "3", "4"}));
    EXPECT_EQ(g_ucGiveUpCount[0], 1);
    EXPECT_EQ(m_boxes.Count(), 0) << "the fifth failure gives up without a message";
    const QStringList call = {
        "Got a dial tone",    "Dialing 5550123 using " + m_ui.lines.value(1).section(" using ", 1),
        "Waiting for answer", "Line is busy",
        "Disconnected: Busy", "Disconnected",
        "Line idle"};
    ASSERT_EQ(m_ui.lines.size() % call.size(), 0) << m_ui.lines.join('|').toStdString();
    EXPECT_EQ(m_ui.lines.mid(0, call.size()), call);
    EXPECT_EQ(m_ui.lines.size(), 5 * call.size());
}

TEST_F(ConnectTest, AScheduledRunWithOneNetworkUnreachableEndsWithOnePassedAndOneFailed) {
    AddController(1, 1);
    ASSERT_TRUE(g_setTarviks2.IsOpen());
    g_setTarviks2.AddNew();
    g_setTarviks2.m_NodeID = 2;
    g_setTarviks2.m_NetAddress = 2;
    g_setTarviks2.m_NodeAddress = 1;
    g_setTarviks2.m_FileName = QStringLiteral("Tarvik21.dat");
    g_setTarviks2.Update();
    {
        CTKPageFile image;
        ASSERT_TRUE(image.OpenImage(ImagePath(2, 1), true, TK_SIZE_128K, 0x21, "1.0"));
    }
    g_pNet->AddNode(2, 1, false);
    SetNetwork(1, 1);
    SetNetwork(2, 2);
    StartSimulator();
    PtyPair silent;
    SetComPortDevice(2, silent.SlavePath());
    m_doc.SetDataToProgram(true);
    g_bAutoUpdate = 1;
    for (int& result : g_nNetResult)
        result = 0;

    EXPECT_EQ(m_engine.OnMessage(WM_START_PROG_NETWORK, 0, 0), 1);
    EXPECT_GT(Queued(), 0);
    EXPECT_EQ(m_engine.OnMessage(WM_START_ONOFF_LINE, 0, 0), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_nNetResult[1] == 2 && !m_engine.m_bCommandInFlight; }, 60000));
    EXPECT_EQ(g_nNetResult[0], 1);
    EXPECT_EQ(g_nNetResult[1], 2);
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
    const int whole = Queued();
    const QString copy = m_doc.BuildPath(PATH_LAST_PROGRAMMED, QStringLiteral("Tarvik11.dat"));
    ASSERT_TRUE(QFile::exists(copy));

    // The first Cancel only marks the network; the second offers to clear its queue.
    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(m_engine.ConnectToNet());
    EXPECT_EQ(g_ucNetState[0], 1);
    m_boxes.Answer(IDCANCEL);
    m_boxes.Answer(IDYES);
    EXPECT_FALSE(m_engine.ConnectToNet());
    ASSERT_EQ(m_boxes.Count(), 3);
    EXPECT_TRUE(m_boxes.Texts()[2].startsWith(QStringLiteral("Corvane will now clear the command queue.")));
    EXPECT_EQ(g_ucNetState[0], 2);
    EXPECT_EQ(Queued(), 0);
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

TEST_F(ConnectTest, ClearQueueInTheMiddleOfAWriteLetsTheEngineCarryOn) {
    AddController(1, 1);
    SetNetwork(1, 1);
    StartSimulator();
    m_doc.SetDataToProgram(true);
    ASSERT_TRUE(m_operations.OnProgram());
    const int whole = Queued();
    m_operations.OnOnOffLine();
    ASSERT_TRUE(m_engine.m_bConnected);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Queued() < whole - 20; }, 60000));
    ASSERT_TRUE(m_engine.m_bCommandInFlight);

    // The write in flight loses its row and file; Program queues the whole image again at once,
    // before that write is acknowledged, under keys the table hands out afresh.
    ASSERT_EQ(g_pCommEngine, &m_engine);
    CTabCvAdvance page(&m_doc);
    m_boxes.Answer(IDYES);
    m_boxes.AllowOkBoxes();
    page.OnClearQueue();
    EXPECT_EQ(m_boxes.Texts().last(), QStringLiteral("Command queue cleared."));
    ASSERT_TRUE(m_operations.OnProgram());
    EXPECT_EQ(Queued(), whole);

    ASSERT_TRUE(QTest::qWaitFor([&] { return Queued() == 0 && !m_engine.m_bCommandInFlight; }, 60000));
    EXPECT_TRUE(m_engine.m_bConnected);
    EXPECT_EQ(m_boxes.Count(), 2);
    const QByteArray image = ReadWholeFile(ImagePath(1, 1));
    EXPECT_TRUE(m_sim.Node(1)->Memory().left(image.size()) == image);
}
