// What the communication form's buttons and a scheduled run's steps do with the networks: going on
// and off line with one network or several (giving up those that cannot be reached), changing the
// network, Program (rebuild the images and queue what changed), collecting event logs and setting
// the time. Everything runs on the user-interface thread over the engine; the windows these steps
// open (the event-log and time-set dialogs, the panes) come through INetOperationsUi.

#pragma once

#include "engine/CommEngine.h"
#include "engine/NetRuns.h"

#include <QObject>
#include <QPointer>
#include <cstdint>

// What the operations need of the windows; the defaults show nothing.
class INetOperationsUi {
public:
    virtual ~INetOperationsUi() = default;
    // The main frame's View > Menu command and its status bar text before a rebuild.
    virtual void PrepareProgramming() {}
    // The right-hand pane follows the newly selected network (the monitor is made again).
    virtual void NetChanged(uint8_t) {}
    // The event-log poll and time-set dialogs of the send model's current network; without a window
    // the run goes on alone until it ends.
    virtual void RunPollEventLogs(CEventLogPoll& poll);
    virtual void RunSetNetTime(CSetNetTimeRun& run);
    // The installation's scheduled backup.
    virtual void RunBackup() {}
};

class CNetOperations : public QObject, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CNetOperations(CCommEngine& engine, QObject* parent = nullptr);
    ~CNetOperations() override;

    void SetUi(INetOperationsUi* ui) { m_pUi = ui; }

    // The scheduled run's start messages (each answers 1).
    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;

    void OnOnOffLine();
    void OnSelChangeNet(int index);
    // Rebuilds the images and queues the programming data; false when nothing was queued.
    bool OnProgram();
    void OnEventlog();
    void RunSetNetTime();

    LRESULT OnStartProgNetwork();
    LRESULT OnStartOnoffLine();
    LRESULT OnStartGetEventLog();
    LRESULT OnSetNetTime();
    LRESULT OnStartBackup();

private:
    bool ConnectCurrentOrNext();
    bool SelectNextNet(uint8_t current, uint8_t& next);
    // Nodes not responding, the queue of the network dropped (and its nodes programmed whole later).
    void GiveUp(uint8_t net, bool globalDataChanged, bool onlyWithProgrammingData);
    void ConnectFailed();
    LRESULT CollectFromEveryNet(bool eventLogs);
    // In a scheduled run's on-line step, the engine went off line for good: the network it served
    // fails while it still has queued commands, and the step goes on with the next one or ends.
    void OnEngineOffLine();
    void OffLine();
    bool QueueHasCommands() const;
    INetOperationsUi& Ui();

    CCommEngine& m_engine;
    QPointer<CCommEngine> m_pEngineAlive;
    INetOperationsUi* m_pUi = nullptr;
    // A step's start handler is running; it ends its stage itself.
    int m_nInStep = 0;
    // The on-line step's start message has been handled: a line lost from here on is the step's. A
    // disconnect that Program made before it is not.
    bool m_bOnlineBegun = false;
};

// Every node of the network is programmed whole at the next Program: their last-programmed copies
// go and the document's data-to-program flag is set. Used wherever queued commands are dropped.
void ForgetNetProgramming(uint8_t net, uint8_t node = 0);
