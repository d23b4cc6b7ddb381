// An installation whose networks tksim plays over pseudo-terminals, with the engine that reaches
// them and the connection's status lines recorded.
#pragma once

// A document with controllers on networks that tksim plays over a pseudo-terminal, and the
// engine, connector and operations that reach them; timers run at 5 %.
#include "InstallationBuilder.h"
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
#include "support/EngineHostsScope.h"
#include "support/PtyPair.h"
#include "support/ScopedState.h"
#include <QTest>

inline constexpr double kScale = 0.05;

// The connection loop's status lines, every attempt's in order.
class RecordingUi : public IConnectUi {
public:
    int RunConnectDialog(CConnectAttempt& attempt) override {
        QObject::connect(&attempt, &CConnectAttempt::Changed, &attempt, [this, &attempt] {
            if (times.isEmpty() || times.last() != attempt.m_strTime)
                times << attempt.m_strTime;
        });
        const int result = IConnectUi::RunConnectDialog(attempt);
        lines << attempt.m_listStatus;
        retryShown << (attempt.m_bShowRetry ? attempt.m_strRetry : QString());
        attempts << attempt.m_nAttempt;
        return result;
    }
    bool RunConnectFailed(uint8_t net, int reason) override {
        ++countdowns;
        reasons << ConnectFailedReason(reason);
        return IConnectUi::RunConnectFailed(net, reason);
    }
    QStringList lines;
    QStringList times; // the connection time control, each change once
    QStringList retryShown;
    QList<int> attempts; // which attempt each was, as the connection dialog says
    QStringList reasons;
    int countdowns = 0;
};

class SimNetTest : public DocumentTest {
protected:
    explicit SimNetTest(uint8_t simNet = 1) : m_sim(simNet, QStringLiteral("908070")) {}
    void SetUp() override {
        DocumentTest::SetUp();
        CClock::SetTimerScale(kScale);
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Harbour"))));
        m_connector.SetUi(&m_ui);
        m_engine.SetConnector(&m_connector);
    }
    void TearDown() override {
        g_bAutoUpdate = g_bAutoTimeSet = 0;
        RunLedger().Reset();
        m_engine.DisconnectFromNet();
        if (m_link)
            m_link->Stop();
        g_pNet->DeleteAllNodes();
        CClock::SetTimerScale(1.0);
        ResetProgramTarget();
        DocumentTest::TearDown();
    }

    // A controller of the installation with a new image, in the send model and in the simulator
    // (the fixture's unless another is given).
    void AddController(uint8_t net, uint8_t node, uint8_t simSizeCode = TK_SIZE_128K,
                       CSimNetwork* sim = nullptr) {
        ASSERT_NE(::AddController(m_doc, g_setTarviks2,
                                  {.nodeId = net,
                                   .net = net,
                                   .node = node,
                                   .name = QString::asprintf("Door %c%d", 'A' + net - 1, node)}),
                  0);
        g_pNet->AddNode(net, node, false);
        ASSERT_TRUE((sim ? *sim : m_sim).AddNode(node, simSizeCode));
    }
    QString ImagePath(uint8_t net, uint8_t node) {
        return m_doc.BuildPath(PATH_TARVIKS, QString::asprintf("Tarvik%d%d.dat", net, node));
    }
    // The network's row: active, reached through COM1 (the simulator's terminal) or a modem.
    void SetNetwork(uint8_t net, int connectUsing, const QString& phone = QString()) {
        ASSERT_TRUE(SetNetworkRow(
            g_setTKNetworks,
            {.net = net, .active = true, .connectUsing = quint8(connectUsing), .phone = phone}));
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
    // Network A with one controller, reached by dialling the simulator's modem, which answers every
    // dial as outcome says.
    void StartModemNetwork(CSimModem::Outcome outcome) {
        AddController(1, 1);
        SetNetwork(1, 0, QStringLiteral("5550123"));
        StartSimulator(true);
        m_link->Modem()->SetOutcome(outcome);
        theApp.m_acbProgramSetting.m_dialing.m_astrModemDevices = {m_link->SlavePath()};
        theApp.m_acbProgramSetting.m_nSelectedModem = 0;
    }
    int Queued() { return m_doc.GetNetCommandCount(); }

    CScopedEngineHosts m_engineHosts;
    // The connections' counts of retries, give-ups and reconnections.
    CSavedValue<int> m_retries{g_nRetryCount};
    CSavedValue<decltype(g_ucGiveUpCount)> m_giveUps{g_ucGiveUpCount};
    CSavedValue<decltype(g_ucReconnectCount)> m_reconnects{g_ucReconnectCount};
    CSimNetwork m_sim;
    std::unique_ptr<CSimLink> m_link;
    CCommEngine m_engine;
    RecordingUi m_ui;
    CNetConnector m_connector;
    CNetOperations m_operations{m_engine};
    ScriptedMessageBox m_boxes;
};
