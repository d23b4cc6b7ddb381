// A scheduled run's steps and state: each step starts once the one before has ended, and a run
// stopped from outside fails every network it had not finished.

#include "engine/ScheduledRun.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/InstallationBackup.h"
#include "communication/UserMessages.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"

CScheduledRun::CScheduledRun(std::function<void()> close, std::function<int()> queuedCommands,
                             QObject* parent)
    : QObject(parent), m_close(std::move(close)), m_queuedCommands(std::move(queuedCommands)) {
    connect(&m_timer, &QTimer::timeout, this, &CScheduledRun::OnIdle);
}

void CScheduledRun::Start(int intervalMs) {
    m_timer.start(intervalMs);
}

void ResetScheduledRunState() {
    g_nStageProgram = g_nStageOnline = g_nStageEventLog = g_nStageSetTime = g_nStageBackup = 0;
    for (int& result : g_nNetResult)
        result = -1;
    for (int net = 0; net < 8; ++net)
        g_bEventLogDone[net] = g_bTimeSetDone[net] = 0;
    g_nBackupResult = 0;
    for (auto& nodes : g_bImageOwed)
        for (int& owed : nodes)
            owed = 0;
    for (int& failed : g_bNetRunFailed)
        failed = 0;
    g_nImagePasses = 0;
    g_bRunStopped = 0;
}

void StopScheduledRun() {
    if (!IsScheduledRun())
        return;
    // Nothing of the run goes on: no timer, line or connection outlives the stop.
    if (g_pCommEngine)
        g_pCommEngine->Halt();
    // Stopped while closing after its last stage, the run has ended already.
    const bool updating = g_bAutoUpdate != 0;
    const int lastStage = g_bAutoBackup ? g_nStageBackup : updating ? g_nStageEventLog : g_nStageSetTime;
    if (lastStage == 2)
        return;
    g_bRunStopped = 1;
    if (g_bAutoBackup)
        return;
    // A network counts as finished once its last stage has dealt with it.
    const int(&done)[8] = updating ? g_bEventLogDone : g_bTimeSetDone;
    for (uint8_t net = 1; net <= 8; ++net) {
        const bool active = g_pNet ? g_pNet->IsNetActive(net) : g_nNetResult[net - 1] != -1;
        if (active && !(lastStage == 1 && done[net - 1]))
            g_bNetRunFailed[net - 1] = 1;
    }
}

void CScheduledRun::OnIdle() {
    // A step starts only once the engine (and the form around it) exists.
    if (++theApp.m_nIdleCount <= 5 || !g_pCommEngine)
        return;
    // A connection's attempts and the countdowns between them run in nested loops: no step starts
    // and nothing closes under them.
    if (g_pCommEngine->IsConnecting())
        return;
    theApp.m_nIdleCount = 0;
    auto start = [](int& stage, unsigned int message) {
        stage = 1;
        PostMessage(g_pCommEngine, message);
    };
    if (g_bAutoUpdate || g_bAutoTimeSet) {
        int& last = g_bAutoUpdate ? g_nStageEventLog : g_nStageSetTime;
        if (g_nStageProgram == 0)
            start(g_nStageProgram, WM_START_PROG_NETWORK);
        else if (g_nStageProgram == 2 && g_nStageOnline == 0)
            start(g_nStageOnline, WM_START_ONOFF_LINE);
        else if (g_nStageProgram == 2 && g_nStageOnline == 2 && last == 0)
            start(last, g_bAutoUpdate ? WM_START_GET_EVENT_LOG : WM_SET_NET_TIME);
        else if (g_nStageProgram == 2 && g_nStageOnline == 2 && last == 2 && m_close)
            m_close();
    } else if (g_bAutoBackup) {
        if (g_nStageBackup == 0)
            start(g_nStageBackup, WM_START_BACKUP);
        else if (g_nStageBackup == 2 && m_close)
            m_close();
    } else if (g_bProgramAfterQueue && m_queuedCommands && m_queuedCommands() == 0) {
        g_bProgramAfterQueue = 0;
        PostMessage(g_pCommEngine, WM_START_PROG_NETWORK);
    }
}
