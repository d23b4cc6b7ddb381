// The one owner of a scheduled run's state: how far each of its steps has got and, per network and
// controller, what the run was to do there and what happened. The engine's paths write it as things
// happen; the task log's result lines and the exit status are read from it alone, so a path that
// forgets a flag cannot make a network pass that did not. It holds no engine type: the task log
// below the engine reads it, the engine above it writes it.

#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// The steps of a scheduled run, in the order the idle steps start them.
enum class RunStep { Program, Online, EventLog, SetTime, Backup };
enum class StepState { NotStarted, Started, Done };

// What the run's connections made of a network (the result a time set reports as well).
enum class NetOutcome { NotTried, Passed, Failed };
// Why a network fails whatever a later connection says.
enum class NetFailure { None, RebuildFailed, Stopped };
// A controller whose queued writes were dropped holds less than its image until its whole image is
// queued again and acknowledged.
enum class ImageDebt { None, Owed, Queued };
// The event log of a controller in this run's event-log step.
enum class NodeLog { NotAsked, Read, NotRead };
// How a run was stopped before it ended.
enum class RunStop { None, FromOutside, TimeLimit };
// The backup of a "\B" run.
enum class BackupOutcome { None, Passed, Failed };
// The kinds of scheduled run, and the word the task log names each with.
enum class RunKind { Update, Backup, TimeSet };
const char* RunKindText(RunKind kind);

class CRunLedger {
public:
    static constexpr int NETS = 8;
    static constexpr int NODES = 8;

    // Every step not started, nothing tried, nothing owed: a run's start.
    void Reset();

    // --- Steps ---
    StepState Stage(RunStep step) const { return m_stages[size_t(step)]; }
    void SetStage(RunStep step, StepState state) { m_stages[size_t(step)] = state; }
    bool IsDone(RunStep step) const { return Stage(step) == StepState::Done; }
    // Per network: the event-log or time-set step has dealt with it (collected, set, or given up).
    bool IsNetDone(uint8_t net) const;
    void SetNetDone(uint8_t net, bool done);
    bool AllNetsDone() const;
    // The last step of an update or time-set run ends once every network is done with.
    void EndStepIfAllDone(RunStep step);

    // --- Networks ---
    NetOutcome Outcome(uint8_t net) const;
    // A connection to the network is being made: it counts as reached unless something fails it.
    void NetReached(uint8_t net) { SetOutcome(net, NetOutcome::Passed); }
    void NetFailed(uint8_t net) { SetOutcome(net, NetOutcome::Failed); }
    void SetOutcome(uint8_t net, NetOutcome outcome);
    bool HasFailed(uint8_t net) const { return Outcome(net) == NetOutcome::Failed; }
    NetFailure Failure(uint8_t net) const;
    void FailForGood(uint8_t net, NetFailure why);

    // --- Controllers ---
    ImageDebt Debt(uint8_t net, uint8_t node) const;
    void SetDebt(uint8_t net, uint8_t node, ImageDebt debt);
    bool OwesImage(uint8_t net) const;
    NodeLog Log(uint8_t net, uint8_t node) const;
    void SetLog(uint8_t net, uint8_t node, NodeLog log);
    // Program passes made to send the images of controllers that answered again.
    int ImagePasses() const { return m_nImagePasses; }
    void CountImagePass() { ++m_nImagePasses; }

    // --- The run ---
    RunStop Stopped() const { return m_stop; }
    // Stopped before its end (from outside, or by its time limit): every network in mask (bit net-1)
    // that its last step had not finished fails; the queue is left as it is.
    void Stop(RunStop why, unsigned activeNets);
    BackupOutcome Backup() const { return m_backup; }
    void SetBackup(BackupOutcome outcome) { m_backup = outcome; }
    // The limit the run was held to, in minutes, when it stopped it.
    void SetLimitMinutes(int minutes) { m_nLimitMinutes = minutes; }

    // The result a network reports: failed when the run failed it, one of its controllers still
    // lacks writes that were dropped or its event log was not read; otherwise what the connections
    // made of it.
    NetOutcome FinalNetResult(uint8_t net) const;
    // The task log's lines of the run's outcome, each beginning with "\n": the stop, the controllers
    // whose event log was not read, one result per network that has one (or the backup's).
    // stoppedAt: the stop line's time.
    QString ResultLines(RunKind kind, const QDateTime& stoppedAt) const;
    // 0 when every network with a result passed (and the backup passed), 1 otherwise and for a
    // stopped run.
    int ExitCode(RunKind kind) const;

    bool operator==(const CRunLedger&) const = default;

private:
    static bool Valid(uint8_t net) { return net >= 1 && net <= NETS; }
    static bool Valid(uint8_t net, uint8_t node) { return Valid(net) && node >= 1 && node <= NODES; }

    std::array<StepState, 5> m_stages{};
    std::array<bool, NETS> m_netDone{};
    std::array<NetOutcome, NETS> m_outcome{};
    std::array<NetFailure, NETS> m_failure{};
    std::array<std::array<ImageDebt, NODES>, NETS> m_debt{};
    std::array<std::array<NodeLog, NODES>, NETS> m_log{};
    int m_nImagePasses = 0;
    RunStop m_stop = RunStop::None;
    BackupOutcome m_backup = BackupOutcome::None;
    int m_nLimitMinutes = 0;
};

// The program's ledger: one scheduled run per program.
CRunLedger& RunLedger();
