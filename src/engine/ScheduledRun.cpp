// A scheduled run's steps and state: each step starts once the one before has ended, and a run
// stopped from outside fails every network it had not finished.

#include "engine/ScheduledRun.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/RunLedger.h"
#include "communication/UserMessages.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

CScheduledRun::CScheduledRun(std::function<void()> close, std::function<int()> queuedCommands,
                             QObject* parent)
    : QObject(parent), m_close(std::move(close)), m_queuedCommands(std::move(queuedCommands)) {
    connect(&m_timer, &QTimer::timeout, this, &CScheduledRun::OnIdle);
}

void CScheduledRun::Start(int intervalMs) {
    m_started.start();
    m_timer.start(intervalMs);
}

int ScheduledRunLimitMinutes(int networks, int controllers, int queuedWrites, int floorMinutes,
                             int ceilingMinutes) {
    // From the time-outs and send counts: a call and its log-in within 60 s, five calls with four
    // 15-second countdowns, twice (programming, then the event log or the time); a status request
    // sent five times at 3 s and an event-log read sent five times at 45 s; a write's 12 s.
    constexpr qint64 kNetworkSeconds = 2 * (5 * 60 + 4 * 15);
    constexpr qint64 kControllerSeconds = 5 * 3 + 5 * 45;
    constexpr qint64 kWriteSeconds = 12;
    const qint64 seconds =
        networks * kNetworkSeconds + controllers * kControllerSeconds + qint64(queuedWrites) * kWriteSeconds;
    const qint64 minutes = (seconds + 59) / 60;
    // The ceiling is the promise that a run ends: it holds even under a floor set above it.
    return int(std::clamp<qint64>(minutes, std::min(floorMinutes, ceilingMinutes), ceilingMinutes));
}

int CScheduledRun::LimitMinutes() const {
    int networks = 0, controllers = 0;
    for (uint8_t net = 1; net <= 8; ++net) {
        if (!g_pNet || !g_pNet->IsNetActiveQuiet(net))
            continue;
        ++networks;
        for (uint8_t node = 1; node <= 8; ++node)
            controllers += g_pNet->NodeExists(net, node) ? 1 : 0;
    }
    const CProgramSetting& settings = theApp.m_acbProgramSetting;
    return ScheduledRunLimitMinutes(networks, controllers, m_nQueuedInRun, settings.m_nRunLimitFloorMinutes,
                                    settings.m_nRunLimitCeilingMinutes);
}

bool CScheduledRun::CheckLimit() {
    if (m_bLimitReached)
        return true;
    if (!IsScheduledRun() || !m_started.isValid())
        return false;
    // Every command the run queues (the one it found, and each Program pass's) counts once.
    const int queued = m_queuedCommands ? m_queuedCommands() : 0;
    if (queued > m_nLastQueued)
        m_nQueuedInRun += queued - std::max(m_nLastQueued, 0);
    m_nLastQueued = queued;
    const int minutes = LimitMinutes();
    // In 64 bits: minutes times 60,000 passes what an int holds from 35,792 minutes on.
    const qint64 limitMs = qint64(std::ceil(double(minutes) * 60000.0 * CClock::TimerScale()));
    if (m_started.elapsed() <= limitMs)
        return false;
    m_bLimitReached = true;
    RunLedger().SetLimitMinutes(minutes);
    if (m_stop)
        m_stop(RunStop::TimeLimit);
    else
        StopScheduledRun(RunStop::TimeLimit);
    return true;
}

void ResetScheduledRunState() {
    RunLedger().Reset();
}

void StopScheduledRun(RunStop why) {
    if (!IsScheduledRun() || RunLedger().Stopped() != RunStop::None)
        return;
    // Nothing of the run goes on: no timer, line or connection outlives the stop.
    if (g_pCommEngine)
        g_pCommEngine->Halt();
    // Stopped while closing after its last stage, the run has ended already.
    const RunKind kind = CurrentRunKind();
    const RunStep last = kind == RunKind::Backup   ? RunStep::Backup
                         : kind == RunKind::Update ? RunStep::EventLog
                                                   : RunStep::SetTime;
    CRunLedger& ledger = RunLedger();
    // After its last stage a run may still be sending images it found owed.
    const bool imagePass = kind != RunKind::Backup && ledger.IsDone(last) &&
                           !(ledger.IsDone(RunStep::Program) && ledger.IsDone(RunStep::Online));
    if (ledger.IsDone(last) && !imagePass)
        return;
    // A network counts as finished once its last stage has dealt with it and it owes no image.
    unsigned unfinished = 0;
    if (kind != RunKind::Backup)
        for (uint8_t net = 1; net <= 8; ++net) {
            const bool active = g_pNet ? g_pNet->IsNetActiveQuiet(net) : ledger.TookPart(net);
            const bool finished = imagePass
                                      ? !ledger.OwesImage(net)
                                      : ledger.Stage(last) == StepState::Started && ledger.IsNetDone(net);
            if (active && !finished)
                unfinished |= 1u << (net - 1);
        }
    ledger.Stop(why, unfinished);
}

void CScheduledRun::OnIdle() {
    // The limit holds in the nested loops of a connection or a collection too.
    if (CheckLimit())
        return;
    // A step starts only once the engine (and the form around it) exists.
    if (++theApp.m_nIdleCount <= 5 || !g_pCommEngine)
        return;
    // A connection's attempts and the countdowns between them run in nested loops: no step starts
    // and nothing closes under them.
    if (g_pCommEngine->IsConnecting())
        return;
    theApp.m_nIdleCount = 0;
    CRunLedger& ledger = RunLedger();
    auto start = [&ledger](RunStep step, unsigned int message) {
        ledger.SetStage(step, StepState::Started);
        PostMessage(g_pCommEngine, message);
    };
    auto state = [&ledger](RunStep step) { return ledger.Stage(step); };
    constexpr StepState NotStarted = StepState::NotStarted;
    constexpr StepState Done = StepState::Done;
    if (g_bAutoUpdate || g_bAutoTimeSet) {
        const RunStep last = g_bAutoUpdate ? RunStep::EventLog : RunStep::SetTime;
        if (state(RunStep::Program) == NotStarted)
            start(RunStep::Program, WM_START_PROG_NETWORK);
        else if (state(RunStep::Program) == Done && state(RunStep::Online) == NotStarted)
            start(RunStep::Online, WM_START_ONOFF_LINE);
        else if (state(RunStep::Program) == Done && state(RunStep::Online) == Done &&
                 state(last) == NotStarted)
            start(last, g_bAutoUpdate ? WM_START_GET_EVENT_LOG : WM_SET_NET_TIME);
        else if (state(RunStep::Program) == Done && state(RunStep::Online) == Done && state(last) == Done) {
            // A controller found owing its image in the last step (it reported that it lost what it
            // held) is sent it in this run: Program and on line once more, a bounded number of times.
            if (g_pCommEngine->TakeImagePass()) {
                ledger.SetStage(RunStep::Program, StepState::NotStarted);
                ledger.SetStage(RunStep::Online, StepState::NotStarted);
            } else if (m_close) {
                m_close();
            }
        }
    } else if (g_bAutoBackup) {
        if (state(RunStep::Backup) == NotStarted)
            start(RunStep::Backup, WM_START_BACKUP);
        else if (state(RunStep::Backup) == Done && m_close)
            m_close();
    } else if (g_bProgramAfterQueue && m_queuedCommands && m_queuedCommands() == 0) {
        g_bProgramAfterQueue = 0;
        PostMessage(g_pCommEngine, WM_START_PROG_NETWORK);
    }
}
