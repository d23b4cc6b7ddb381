// The steps of a scheduled run, one at a time: Qt has no idle handler, so a short repeating timer
// stands in for idle time. Every sixth call starts the next step by posting its start message to the
// engine (which hands it to the network operations) once the step before it has ended, and asks the
// main window to close when the last one has; an interactive run uses it for the deferred Program.

#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class CScheduledRun : public QObject {
    Q_OBJECT
public:
    // close asks the main window to close; queuedCommands counts the installation's queue.
    CScheduledRun(std::function<void()> close, std::function<int()> queuedCommands,
                  QObject* parent = nullptr);

    // Idle calls every intervalMs until the object goes.
    void Start(int intervalMs = 50);
    // One idle call.
    void OnIdle();

private:
    QTimer m_timer;
    std::function<void()> m_close;
    std::function<int()> m_queuedCommands;
};

// Every stage word not started, every network without a result and not done, as at start-up.
void ResetScheduledRunState();
// A scheduled run stopped from outside: every network it had not finished fails and the task log
// says the run was stopped; the queue stays as it is.
void StopScheduledRun();
