// The steps of a scheduled run, one at a time: Qt has no idle handler, so a short repeating timer
// stands in for idle time. Every sixth call starts the next step by posting its start message to the
// engine (which hands it to the network operations) once the step before it has ended, and asks the
// main window to close when the last one has; an interactive run uses it for the deferred Program.

#pragma once

#include "application/RunLedger.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class CScheduledRun : public QObject {
    Q_OBJECT
public:
    // close asks the main window to close; queuedCommands counts the installation's queue.
    CScheduledRun(std::function<void()> close, std::function<int()> queuedCommands,
                  QObject* parent = nullptr);

    // Idle calls every intervalMs until the object goes; a scheduled run's limit counts from here.
    void Start(int intervalMs = 50);
    // One idle call.
    void OnIdle();
    // A scheduled run that passes its limit is stopped through stop, the path a stop from outside
    // takes (it records the stop with StopScheduledRun and closes the program).
    void SetStop(std::function<void(RunStop)> stop) { m_stop = std::move(stop); }
    // The run's limit as it stands, in minutes (it grows with every command the run queues).
    int LimitMinutes() const;

private:
    // True when the run has passed its limit (and has been stopped).
    bool CheckLimit();

    QTimer m_timer;
    std::function<void()> m_close;
    std::function<int()> m_queuedCommands;
    std::function<void(RunStop)> m_stop;
    QElapsedTimer m_started;
    int m_nLastQueued = -1;
    int m_nQueuedInRun = 0;
    bool m_bLimitReached = false;
};

// How long a scheduled run may take, in minutes: two connections per network (each up to five calls
// with their countdowns), a status poll and event-log reads per controller, and one reply time-out
// per queued write; held between floor and ceiling.
int ScheduledRunLimitMinutes(int networks, int controllers, int queuedWrites, int floorMinutes,
                             int ceilingMinutes);

// Every step not started, every network without a result and not done, as at start-up.
void ResetScheduledRunState();
// A scheduled run stopped before its end (from outside, or by its limit): every network it had not
// finished fails and the task log says why; the queue stays as it is.
void StopScheduledRun(RunStop why = RunStop::FromOutside);
