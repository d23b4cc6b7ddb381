// The runs that ask the connected network for something and wait for the answers: collecting the
// event logs of every node, copying one node's memory into a file, and setting the network's time.
// Each run is the window of the commands it queues; it holds no widget (the progress dialogs of the
// views show it) and, run alone, ends by itself.

#pragma once

#include "engine/CommEngine.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

// The result of a run while it has not ended.
inline constexpr int RUN_PENDING = -1;
inline constexpr int RUN_CANCEL = 0;
inline constexpr int RUN_OK = 1;

class CNetRun : public QObject, public CMessageReceiver {
    Q_OBJECT
public:
    explicit CNetRun(CCommEngine& engine);
    int Result() const { return m_nResult; }
    // Starts the run; it may end at once.
    virtual void OnInitDialog() = 0;
    // The Stop or Cancel button.
    virtual void OnCancel() = 0;

signals:
    void Changed();
    void Finished(int result);

protected:
    void End(int result);
    // The engine went off line for good while the run waited: no reply will come.
    virtual void OnOffLine() { End(RUN_CANCEL); }
    // Queues the command with this run as its window and lets the engine send it.
    void Queue(CCommCommand* command);
    CCommEngine& m_engine;

public:
    // The longest one step waits for its command: every transmission of it, the extra wait of the
    // first, and a poll round of eight nodes that may go before it, each sent as often as it may be.
    static int StepDeadlineMs(const CCommCommand& command);
    // A step is under way: its deadline runs.
    bool StepHasClock() const { return m_stepDeadline.isActive(); }

private:
    int m_nResult = RUN_PENDING;
    // Reached, the step's command will not be answered: the run ends as when the engine went off line.
    QTimer m_stepDeadline;
};

// Runs a run to its end without a window; answers its result.
int RunAlone(CNetRun& run);

// The event logs of every node of the send model's current network, stored as event-log rows.
class CEventLogPoll : public CNetRun {
    Q_OBJECT
public:
    explicit CEventLogPoll(CCommEngine& engine);

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog() override;
    void OnCancel() override;
    // next: go on to the next node (else ask the same node again); true when a command was queued.
    bool PollForLog(bool next);
    void SendPollCommand();
    // A reply from its address byte, or null when the node did not answer. True when the reply's
    // records are stored, so that it may be acknowledged.
    bool OnReceivedLog(int len, const uint8_t* frame);

    int8_t m_cCurrentNode = 0;
    bool m_bUserCancelled = false;
    int m_nEventsRetrieved = 0;
    int m_nUpperRange = 10000;
    // The progress bar and the texts beside "Number of events retrieved:" and "Current TK/II:".
    int m_nProgressMax = 34464;
    int m_nProgress = 0;
    QString m_strEvents;
    QString m_strCurrent = QStringLiteral("Preparing.....");

protected:
    void OnOffLine() override;

private:
    // After the acknowledgement of a stored reply has been answered or given up: the next read.
    void AfterAcknowledgement();
    // The current controller's log was given up, not stored, or the link went before it was read.
    void NoteLogNotRead();
    // The current controller's last reply has been acknowledged: its log is read.
    void NoteLogRead();
    bool m_bCurrentRead = false;
    // Every controller of the network has been asked until it had nothing more.
    bool m_bReachedEnd = false;
    bool m_bGivenUpPending = false;
    // A stored reply's acknowledgement is on its way; what comes next waits for its end.
    bool m_bAckPending = false;
    bool m_bNextAfterAck = true;
    uint8_t m_ucAckAddress = 0;
};

// One node's whole memory module copied into the download file, 512 bytes a read. The blocks go to a
// temporary file beside it, which takes the file's name only once the whole module is in it: the
// file under the download name is always a whole memory (the last one that came home whole).
class CNodeDownload : public CNetRun {
    Q_OBJECT
public:
    CNodeDownload(CCommEngine& engine, uint8_t net, uint8_t node, const QString& fileName);

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog() override;
    void OnCancel() override;
    void OnReceivedMemory(int len, const uint8_t* frame);
    void OnCommandNak(WPARAM reason);
    void ReadNextBlock();

    // Set by Cancel (the calling form's download-cancelled flag).
    bool* m_pCancelledFlag = nullptr;

    QString m_strFileName;
    uint8_t m_cNet;
    uint8_t m_cNode;
    QString m_strCaption = QStringLiteral("Downloading Node...");
    QString m_strStatus;
    bool m_bTypePending = true;
    int m_nOffset = 0;
    int m_nBlockSize = 512;
    int m_nModuleSize = 0;
    int m_nProgressMax = 0;
    int m_nProgress = 0;
    // Replies in a row that held fewer bytes than asked for.
    int m_nShortReplies = 0;

    // Where the blocks go until the download is whole.
    static QString PartialName(const QString& fileName);

protected:
    void OnOffLine() override { Fail(QString()); }

private:
    bool OpenFile();
    // The whole module is in the temporary file: made durable and given the download name.
    bool Complete();
    // A reply with fewer bytes than asked for; false once the node has given too many.
    bool AcceptShortReply();
    void Fail(const QString& status);
    QFile& File();
    QFile m_ownFile;
};

// The module size of a memory-module type byte and its text; 0 and "non supported" for any other.
int MemoryModuleSize(uint8_t type, QString* text = nullptr);

// The set-time command of the send model's current network, with the outcome for a scheduled run.
class CSetNetTimeRun : public CNetRun {
    Q_OBJECT
public:
    explicit CSetNetTimeRun(CCommEngine& engine);

    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override;
    void OnInitDialog() override;
    // Stop: every network is done for the time-set step.
    void OnCancel() override;
    bool SendSetTime();

protected:
    void OnOffLine() override { Outcome(2); }

private:
    void Outcome(int result);
    uint8_t m_ucNet = 0;
};
