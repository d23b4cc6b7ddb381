// The communication control form in the lower left pane, created once with the main window and
// never replaced. It shows the state of the communication engine (on line, queue count, lamps,
// status and error lines, the networks) and forwards its buttons to it; the engine runs without it.

#pragma once

#include "engine/CommEngine.h"
#include "engine/NetConnector.h"
#include "engine/NetOperations.h"
#include "views/DlgConnect.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class CCVDoc;

class CCommControlForm : public QWidget, public INetOperationsUi {
    Q_OBJECT
public:
    // Over the program's engine, or an engine of its own when the program has none.
    explicit CCommControlForm(QWidget* parent = nullptr);
    ~CCommControlForm() override;

    CCommEngine& Engine() { return *m_pEngine; }

    // On line with a network; other subsystems read and set it as the engine's.
    bool& m_bConnected;

    void OnInitialUpdate(CCVDoc* document);
    CCVDoc* Document() const { return m_pDoc; }
    void FillNetCombo();
    uint8_t GetSelectedNet() const { return m_pEngine->GetSelectedNet(); }
    bool IsNetInList(uint8_t net) const { return m_pEngine->IsNetInList(net); }
    void UpdateQueueCount() { m_pEngine->UpdateQueueCount(); }
    void SetErrorText(const QString& text) { m_pEngine->SetErrorText(text); }
    bool IsProgramNeeded() const { return m_bDataToProgram; }
    void MarkDataChanged();
    bool IsBadNodePresent() const;

    void DisconnectFromNet() { m_pEngine->DisconnectFromNet(); }
    void ProcessQueue() { m_pEngine->ProcessQueue(); }
    void ShowNakCount(int count) { m_pEngine->ShowNakCount(count); }
    void ClearNakCount() { m_pEngine->ClearNakCount(); }

    // The buttons' handlers; each checks the operator's right itself.
    void OnOnOffLine();
    void OnProgram();
    void OnEventlog();
    void OnDisconnectAfterProgramming();
    void OnSelChangeNet(int index);
    CNetOperations& Operations() { return *m_pOperations; }

    // What the network operations open in the main window.
    void PrepareProgramming() override;
    void NetChanged(uint8_t net) override;
    void RunPollEventLogs(CEventLogPoll& poll) override;
    void RunSetNetTime(CSetNetTimeRun& run) override;
    void RunBackup() override;

private:
    void UpdateControls();
    void ShowProgramImage(bool dataToProgram);

    CCommEngine* m_pEngine;
    CConnectDialogs m_dialogs;
    CNetConnector m_connector;
    std::unique_ptr<CNetOperations> m_pOperations;
    CCVDoc* m_pDoc = nullptr;
    QMetaObject::Connection m_docConnection;
    bool m_bDataToProgram = false;
    bool m_bDisconnectAfterProgramming = false;

    QPushButton* m_btnOnOffLine;
    QPushButton* m_btnProgram;
    QPushButton* m_btnEventlog;
    QLabel* m_stSendLabel;
    QLabel* m_stSendLamp;
    QLabel* m_stReceiveLabel;
    QLabel* m_stReceiveLamp;
    QLabel* m_stQueueCount;
    QLabel* m_stStatus;
    QLabel* m_stNetLabel;
    QComboBox* m_cbNet;
    QCheckBox* m_chkDisconnectAfterProgramming;
    QLabel* m_stError;
    QLabel* m_stRetransmit;
    // The writes sent of the writes queued: a batch starts when the queue fills from empty.
    QProgressBar* m_barWrites;
    int m_nWritesQueued = 0;
    int m_nLastQueueCount = 0;
};
