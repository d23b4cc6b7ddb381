// The one owner of a scheduled run's state: how far each of its steps has got and, per network and
// controller, what happened there. The engine's paths tell it events as they happen (a write
// acknowledged, an image owed, a log read or not); nothing sets a network's result. Whether a
// network passed is concluded at the end, from what each of its controllers confirmed, and the task
// log's result lines and the exit status read that conclusion alone, so a path that forgets to tell
// something leaves its network failed rather than passed. It holds no engine type: the task log
// below the engine reads it, the engine above it writes it.

#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

// The steps of a scheduled run, in the order the idle steps start them.
enum class RunStep { Program, Online, EventLog, SetTime, Backup };
enum class StepState { NotStarted, Started, Done };

// The conclusion about a network: it took no part, or passed, or failed.
enum class NetOutcome { NotTried, Passed, Failed };
// Why the run gave a network up whatever a later connection says.
enum class NetFailure { None, NotReached, RebuildFailed, Stopped };
// A controller's image in this run: nothing waiting; owed whole (its writes were dropped or it lost
// what it held) and not yet queued; or writes queued that it has not yet acknowledged.
enum class ImageDebt { None, Owed, Queued };
// The event log of a controller in this run's event-log step.
enum class NodeLog { NotAsked, Read, NotRead };
// The time of a network in a time-set run.
enum class NetTime { NotAsked, Set, NotSet };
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

    // --- Events of a network ---
    // A connection to the network is being made; controllers: its controllers (bit node - 1), each of
    // which must confirm what the run does before the network can pass.
    void NetTried(uint8_t net, unsigned controllers);
    // The run could not reach the network (or lost it with its queue) and does not try it again.
    void NotReached(uint8_t net) { FailForGood(net, NetFailure::NotReached); }
    // The images the run was to send could not be built.
    void RebuildFailed(uint8_t net) { FailForGood(net, NetFailure::RebuildFailed); }
    // The network's time-set command was acknowledged, or not.
    void TimeSet(uint8_t net);
    void TimeNotSet(uint8_t net);

    // --- Events of a controller ---
    // Writes for it wait in the queue: it holds its image only once they are acknowledged.
    void WritesQueued(uint8_t net, uint8_t node);
    // A Program pass queued its data after its last-programmed copy was forgotten: its whole image.
    void ImageQueued(uint8_t net, uint8_t node);
    // Its programming closed with every write acknowledged and none of its writes left in the queue.
    // Writes that were dropped before are not made good by it.
    void WritesAcknowledged(uint8_t net, uint8_t node);
    // Its queued writes were dropped, or it reports it lost what it was sent: it needs its whole image.
    void ImageOwed(uint8_t net, uint8_t node);
    // Its event log was read to the end and acknowledged, or not (a read given up, a reply the
    // database would not store, the link gone). Not read stays so for the run.
    void LogRead(uint8_t net, uint8_t node);
    void LogNotRead(uint8_t net, uint8_t node);

    // --- What the engine asks while the run goes ---
    // The run has given the network up: its queue waits for the next run.
    bool HasFailed(uint8_t net) const { return Failure(net) != NetFailure::None; }
    NetFailure Failure(uint8_t net) const;
    // The network took part: something of the run happened there.
    bool TookPart(uint8_t net) const;
    ImageDebt Debt(uint8_t net, uint8_t node) const;
    // Some controller of the network does not hold its image yet (owed, or writes not acknowledged).
    bool OwesImage(uint8_t net) const;
    NodeLog Log(uint8_t net, uint8_t node) const;
    NetTime Time(uint8_t net) const;
    // Program passes made to send the images of controllers that were owed them.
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

    // The conclusion about a network in a run of that kind. Passed only when the run reached it and
    // did not give it up, and each of its controllers confirmed its part: every write of its image
    // acknowledged and no image owed, its event log read in an update run; in a time-set run the
    // network's time set. Not tried when nothing of the run happened there.
    NetOutcome Result(uint8_t net, RunKind kind) const;
    // The task log's lines of the run's outcome, each beginning with "\n": the stop, the controllers
    // that failed their network, one result per network that has one (or the backup's).
    // stoppedAt: the stop line's time.
    QString ResultLines(RunKind kind, const QDateTime& stoppedAt) const;
    // 0 when every network with a result passed (and the backup passed), 1 otherwise and for a
    // stopped run.
    int ExitCode(RunKind kind) const;

    bool operator==(const CRunLedger&) const = default;

private:
    static bool Valid(uint8_t net) { return net >= 1 && net <= NETS; }
    static bool Valid(uint8_t net, uint8_t node) { return Valid(net) && node >= 1 && node <= NODES; }
    void FailForGood(uint8_t net, NetFailure why);
    // The controllers of the network the run must hear from (those it tried and any with a fact).
    unsigned Controllers(uint8_t net) const;

    std::array<StepState, 5> m_stages{};
    std::array<bool, NETS> m_netDone{};
    std::array<bool, NETS> m_tried{};
    std::array<unsigned, NETS> m_controllers{};
    std::array<NetFailure, NETS> m_failure{};
    std::array<NetTime, NETS> m_time{};
    std::array<std::array<ImageDebt, NODES>, NETS> m_debt{};
    std::array<std::array<NodeLog, NODES>, NETS> m_log{};
    int m_nImagePasses = 0;
    RunStop m_stop = RunStop::None;
    BackupOutcome m_backup = BackupOutcome::None;
    int m_nLimitMinutes = 0;
};

// The program's ledger: one scheduled run per program.
CRunLedger& RunLedger();
