// The communication engine behind the communication control form: the on-line state, the one
// command in flight with its time-out and retries, the work loop that keeps a network's queue moving
// and switches networks, and the idle poll rounds. It holds no widget: the form shows its texts,
// lamps and networks and forwards its buttons, and an unattended run or a test drives it alone.
// Everything here runs on the user-interface thread; the I/O threads only see g_lastCmdSent.

#pragma once

#include "communication/CommCommand.h"
#include "communication/CommThreads.h"
#include "communication/NetCommandQueue.h"
#include "database/ControllerEvent.h"
#include "engine/ReplyMatcher.h"
#include "platform/WindowMessage.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>

class CCommEngine;

// Connecting a network is a modal loop of its own (the connection dialog): it keeps the engine's
// timers and received frames going while the caller waits.
class INetConnector {
public:
    virtual ~INetConnector() = default;
    // Connects the engine's selected network and logs in; true when on line with it.
    virtual bool ConnectToNet(CCommEngine& engine) = 0;
    // The line of a disconnected network is closed (a modal call is hung up).
    virtual void CloseLink(CCommEngine&) {}
};

// One entry of the networks list: the network number and its label.
struct CNetEntry {
    uint8_t net = 0;
    QString label;
};

// Per network: failed connections counted by the connection loop, reconnections after time-outs.
extern unsigned char g_ucGiveUpCount[8];
extern unsigned char g_ucReconnectCount[8];
// Set when the operator cancels a connection.
extern int g_bConnectCancelled;
// Refusals counted since start-up; shown in test mode.
extern int g_nNakCount;
// Go off line at the first status reply that finds the queue empty (programming has ended).
extern int g_bDisconnectWhenQueueEmpty;

// The controller bytes a memory write covers, read from its data block (bank, address, count).
struct CWriteSpan {
    uint8_t destination = 0;
    int bank = -1; // a block too short to tell is taken as every byte of the controller
    int first = 0;
    int end = 0;
    static CWriteSpan Of(const CCommCommand& write);
    bool Overlaps(const CWriteSpan& other) const;
};

class CCommEngine : public QObject, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CCommEngine(QObject* parent = nullptr);
    ~CCommEngine() override;

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;

    // --- State the form shows; other subsystems read m_bConnected ---
    bool m_bCommandInFlight = false;
    // The queue was cleared while the command in flight was a queued write: its row is gone.
    bool m_bFlightRowCleared = false;
    bool m_bConnected = false;
    bool m_bConnectFailed = false;
    bool m_bConnectGivenUp = false;
    int m_nPollMode = 0;
    QDateTime m_timeLastDisconnect;
    QString m_strStatus;
    QString m_strQueueCount;
    int m_nQueueCount = 0; // the same count as a number, for the form's progress of the writes
    QString m_strError;
    QString m_strRetransmit;
    bool m_bSendLamp = false;
    bool m_bReceiveLamp = false;

    // --- Networks list (the form's net combo box) ---
    // The active networks of the networks table, keeping the selection while two or more remain.
    void FillNetCombo();
    const QList<CNetEntry>& Nets() const { return m_nets; }
    int NetCount() const { return int(m_nets.size()); }
    int SelectedIndex() const { return m_nSelected; }
    void SetSelectedIndex(int index);
    uint8_t GetSelectedNet() const;
    // Selects the entry of that network; false when the list has none.
    bool SelectNet(uint8_t net);
    bool IsNetInList(uint8_t net) const;

    // --- Services of the networks, controllers and queue for other subsystems ---
    // The NodeID of the selected network's row; -1 when there is none or on a database error.
    int GetSelectedNetID();
    bool ClearQueue();
    // Every queued command of the selected network.
    bool DeleteNetQueue();
    bool RemoveNodeCommands(uint8_t net, uint8_t node);
    bool HasQueuedCommand(uint8_t net, uint8_t node);
    // Every controller is reset after its next programming.
    void SetResetAfterProgramAll();
    // A controller on an active network reached by modem; name gets the last controller looked at.
    bool FindModemController(QString& name);

    // --- Texts ---
    void UpdateQueueCount();
    void SetStatusText(const QString& text);
    void SetErrorText(const QString& text);
    void ShowNakCount(int count);
    void ClearNakCount();

    // --- The link ---
    void SetConnector(INetConnector* connector) { m_pConnector = connector; }
    // Takes the scheduled run's start messages (WM_START_PROG_NETWORK to WM_START_BACKUP).
    void SetStartHandler(CMessageReceiver* handler) { m_pStartHandler = handler; }
    // After failed connections: "Failed to connect to network %c after multiple retries." once the
    // network's give-up count reaches 2.
    void ConnectionFailureCheck();
    // Through the installed connector; false without one.
    bool ConnectToNet();
    // A connection is being made (its attempts and the waits between them run in loops of their own).
    bool IsConnecting() const { return m_nConnecting > 0; }
    // Ends the connection: timers 1 and 4 stopped, threads stopped, line closed, nothing in flight.
    void DisconnectFromNet();
    // The one way a line is let go: nothing in flight, off line, the threads stopped and joined before
    // the line is closed (a modem call hung up), the stop event ready for the next connection.
    void ReleaseLink();
    // Starts the I/O threads over g_hComm and sends the log-in of the selected network, which
    // reports to the given window.
    bool StartCommThreads(const CommWindow& loginWindow);
    CCommThreads& Threads() { return m_threads; }
    // Which reply ends which command; the engine tells it of every command it puts in flight.
    CReplyMatcher& Matcher() { return m_matcher; }

    // --- The command in flight ---
    bool SendNextCommand();
    void SendCommand(CCommCommand command);
    bool DeleteSendCommand();
    bool RetryOrGiveUp(CommWindow& window);
    void ProcessQueue();
    bool GetNextNetWithCmds(uint8_t current, uint8_t& next);
    // In a scheduled run: the next network after current with queued commands that has not failed
    // in this run; 0 when there is none.
    uint8_t NextUnfailedNetWithCommands(uint8_t current);
    // In a scheduled run whose queue is sent: true when a node whose writes were dropped is owed its
    // whole image and another Program pass may send it (counted, at most MAX_IMAGE_PASSES).
    bool TakeImagePass();
    static constexpr int MAX_IMAGE_PASSES = 2;
    void StartPollRound(int mode);
    void ContinuePollRound();
    void OnCommandTimeout();
    void ReconnectAfterTimeout();
    void OnNodeTimeout();
    bool RetryNetAfterTimeout();

    // A whole frame from its address byte, len bytes after the header.
    void OnReceivedPacket(int len, const uint8_t* frame);
    // The live event of a real-time frame, handed to the right-hand pane.
    void OnEventReport(int len, const uint8_t* frame);
    // The node is programmed whole at the next programming: its last-programmed copy goes.
    bool FORCEREPROGRAM(uint8_t address);
    bool ForceReprogramNode(uint8_t net, uint8_t node);
    // The access-entry bit of a status reply into the send model's node and the controller row.
    void UpdateAccessEntry(const uint8_t* frame);

    // --- What the engine waits for ---
    // Each wait has its clock: the reply to the command in flight (timer 1), the next poll round
    // while on line (timer 4), a connection being made (each attempt's deadline and the countdown
    // between attempts). Off line the engine waits for nothing; the run's steps go on.
    // After a command that was sent again on a time-out is answered, the answers to its earlier
    // sends may still come (timer 5): nothing queued goes out until they have, or the wait ends.
    enum class EWait { OffLine, Connecting, Reply, LateReplies, NextPoll };
    EWait Wait() const;
    static const char* WaitName(EWait wait);
    bool WaitHasClock() const;
    // Waits found without their clock since start-up (each was given its clock when found).
    static int WaitsWithoutClock();
    // Counts and says a wait found without its clock.
    static void NoteWaitWithoutClock(const char* what);

    // The run stopped or the installation is closing: the line is let go, every timer stops, a
    // connection being made ends, and nothing runs on the engine again.
    void Halt();
    bool IsHalted() const { return m_bHalted; }

    // Timer lengths as the engine starts them (before the clock's scale).
    static constexpr int SEND_LAMP_MS = 750;
    static constexpr int RECEIVE_LAMP_MS = 750;
    static constexpr int POLL_PERIOD_MS = 10000;
    static constexpr int SEND_COMMAND_EXTRA_MS = 4000;

signals:
    // A text, lamp, the networks list or the connection changed.
    void StateChanged();
    // ProcessQueue moved to another network (the right-hand pane follows it).
    void NetChanged(uint8_t net);
    // For the right-hand pane, delivered before the handler goes on: a status reply (valid during
    // the call) and a live event (destroyed when the call returns).
    void ReceivedStatus(int len, const uint8_t* frame);
    void ReceivedEvent(CControllerEvent* event);
    // A text for the main window's status bar.
    void StatusBarText(const QString& text);
    // The engine is off line and no connection is being made: nothing that waits for a reply will
    // get one. Told once things have settled after a disconnect or a failed connection.
    void WentOffLine();
    // Halt: whatever waits on the engine ends now, touching nothing.
    void Halted();

private:
    void StartTimer(QTimer& timer, int milliseconds);
    // At the end of each handler the event loop runs: the wait it leaves must have its clock. One
    // without is a fault: counted, said, and given its clock so the run still moves.
    void CheckWait(const char* where);
    void ShowSendLamp();
    void ShowReceiveLamp();
    void OnTimeoutTimer();
    void OnPollTimer();
    void EndLateReplies();
    // The line failed under the threads (hang-up, I/O error, the device gone).
    void OnLineLost();
    void HandleNakTimeOut(const CCommCommand& command);
    void OnStatusReply(int len, const uint8_t* frame, const CCommCommand& command);
    void OnLogReply(int len, const uint8_t* frame, const CCommCommand& command);
    void OnAckReply(int len, const uint8_t* frame, const CCommCommand& command);
    void OnRefusal(const uint8_t* frame, const CCommCommand& command);
    // The end of a node's programming, told by the acknowledged unlock that closes it.
    void OnProgrammingSent(const CCommCommand& command);
    void GiveUpNet(uint8_t net);
    // Makes the delete of the last acknowledged write's row durable.
    void FinishAckedDelete();
    void ShowNetworkStatus();
    bool QueueHasCommands() const;
    void Notify() { emit StateChanged(); }

    QTimer m_timeoutTimer;     // 1
    QTimer m_sendLampTimer;    // 2
    QTimer m_receiveLampTimer; // 3
    QTimer m_pollTimer;        // 4
    QTimer m_lateReplyTimer;   // 5
    QTimer m_offLineCheck;
    // Which reply ends which command: the frame gone out, its node and type, the owed answers.
    CReplyMatcher m_matcher;
    int m_nConnecting = 0;
    bool m_bHalted = false;
    bool m_bPollRound = false;
    QList<CNetEntry> m_nets;
    int m_nSelected = -1;
    INetConnector* m_pConnector = nullptr;
    CMessageReceiver* m_pStartHandler = nullptr;
    CCommThreads m_threads;
    // The row of the last acknowledged write, deleted but not yet on disk: the next frame goes
    // first. The write's controller bytes, so that a write over them waits for the disk.
    CNetCommandQueue::CPendingDelete m_ackedDelete;
    CWriteSpan m_ackedSpan;
};

// The program's engine, made with the main window or by an unattended run.
extern CCommEngine* g_pCommEngine;
