// The ledger of a scheduled run and the result lines read from it.

#include "application/RunLedger.h"

#include "application/TaskLog.h"

// Collects what happens to networks and their controllers during a scheduled run, and works out
// the result lines and exit code from those facts. The ledger is one object, built on the first
// call and shared by its callers. Event methods ignore network and node numbers outside 1 to 8 and
// change small per-network or per-node states, some of which hold until Reset. Result is worked
// out afresh on each call from TookPart, Controllers and those states, so events must be recorded
// before it is asked. ResultLines and ExitCode both rest on it and therefore agree about each
// network.
CRunLedger& RunLedger() {
    static CRunLedger ledger;
    return ledger;
}

// The run marker stores these words and is accepted only if its kind equals one of them, so
// changing a word makes markers already on disk unreadable.
const char* RunKindText(RunKind kind) {
    switch (kind) {
    case RunKind::Backup:
        return "auto-backup";
    case RunKind::TimeSet:
        return "auto-time set";
    case RunKind::Update:
        break;
    }
    return "auto-update";
}

// Assigning a fresh object clears a field through its default initialiser, so a new field needs
// one too. The limit in minutes and any stop are cleared as well.
void CRunLedger::Reset() {
    *this = CRunLedger();
}

bool CRunLedger::IsNetDone(uint8_t net) const {
    return Valid(net) && m_netDone[net - 1];
}

void CRunLedger::SetNetDone(uint8_t net, bool done) {
    if (Valid(net))
        m_netDone[net - 1] = done;
}

// Looks at all eight entries, so a network that has no part in the step must also be marked done,
// or the step never ends.
bool CRunLedger::AllNetsDone() const {
    for (bool done : m_netDone)
        if (!done)
            return false;
    return true;
}

void CRunLedger::EndStepIfAllDone(RunStep step) {
    if (AllNetsDone())
        SetStage(step, StepState::Done);
}

void CRunLedger::NetTried(uint8_t net, unsigned controllers) {
    if (!Valid(net))
        return;
    m_tried[net - 1] = true;
    // Masks add up over connections, so a later call cannot release a controller named earlier.
    // Bits above node 8 are cut off: 0x03 followed by 0x104 gives 0x07.
    m_controllers[net - 1] |= controllers & 0xFFu;
}

// The first reason stands: a network already given up as NotReached keeps that reason when Stop
// later covers it.
void CRunLedger::FailForGood(uint8_t net, NetFailure why) {
    if (Valid(net) && m_failure[net - 1] == NetFailure::None)
        m_failure[net - 1] = why;
}

NetFailure CRunLedger::Failure(uint8_t net) const {
    return Valid(net) ? m_failure[net - 1] : NetFailure::None;
}

void CRunLedger::TimeSet(uint8_t net) {
    // A network whose time-set failed once in the run stays failed.
    if (Valid(net) && m_time[net - 1] != NetTime::NotSet)
        m_time[net - 1] = NetTime::Set;
}

// Overrides an earlier Set, and TimeSet cannot undo it afterwards.
void CRunLedger::TimeNotSet(uint8_t net) {
    if (Valid(net))
        m_time[net - 1] = NetTime::NotSet;
}

NetTime CRunLedger::Time(uint8_t net) const {
    return Valid(net) ? m_time[net - 1] : NetTime::NotAsked;
}

void CRunLedger::WritesQueued(uint8_t net, uint8_t node) {
    // Writes waiting do not make good an image owed whole: only a Program pass that queued it does.
    if (Valid(net, node) && m_debt[net - 1][node - 1] == ImageDebt::None)
        m_debt[net - 1][node - 1] = ImageDebt::Queued;
}

void CRunLedger::ImageQueued(uint8_t net, uint8_t node) {
    if (Valid(net, node))
        m_debt[net - 1][node - 1] = ImageDebt::Queued;
}

// Only a queued debt is cleared. An owed image stays Owed through WritesQueued and this call; it
// takes ImageQueued first, then this, to reach None.
void CRunLedger::WritesAcknowledged(uint8_t net, uint8_t node) {
    if (Valid(net, node) && m_debt[net - 1][node - 1] == ImageDebt::Queued)
        m_debt[net - 1][node - 1] = ImageDebt::None;
}

void CRunLedger::ImageOwed(uint8_t net, uint8_t node) {
    if (Valid(net, node))
        m_debt[net - 1][node - 1] = ImageDebt::Owed;
}

ImageDebt CRunLedger::Debt(uint8_t net, uint8_t node) const {
    return Valid(net, node) ? m_debt[net - 1][node - 1] : ImageDebt::None;
}

// Queued counts as owing too, since the controller has not yet acknowledged those writes.
bool CRunLedger::OwesImage(uint8_t net) const {
    if (!Valid(net))
        return false;
    for (ImageDebt debt : m_debt[net - 1])
        if (debt != ImageDebt::None)
            return true;
    return false;
}

// A single NotRead outlasts later successful reads, so one failed read decides the controller's
// log for the run.
void CRunLedger::LogRead(uint8_t net, uint8_t node) {
    if (Valid(net, node) && m_log[net - 1][node - 1] != NodeLog::NotRead)
        m_log[net - 1][node - 1] = NodeLog::Read;
}

void CRunLedger::LogNotRead(uint8_t net, uint8_t node) {
    if (Valid(net, node))
        m_log[net - 1][node - 1] = NodeLog::NotRead;
}

NodeLog CRunLedger::Log(uint8_t net, uint8_t node) const {
    return Valid(net, node) ? m_log[net - 1][node - 1] : NodeLog::NotAsked;
}

// Indexes without a range check, so callers must pass 1 to 8. A controller with a debt or a log
// fact counts even if no connection named it: a tried mask of 0x05 plus an unread log at node 2
// gives 0x07.
unsigned CRunLedger::Controllers(uint8_t net) const {
    unsigned nodes = m_controllers[net - 1];
    for (uint8_t node = 1; node <= NODES; ++node)
        if (m_debt[net - 1][node - 1] != ImageDebt::None || m_log[net - 1][node - 1] != NodeLog::NotAsked)
            nodes |= 1u << (node - 1);
    return nodes;
}

bool CRunLedger::TookPart(uint8_t net) const {
    return Valid(net) && (m_tried[net - 1] || m_failure[net - 1] != NetFailure::None ||
                          m_time[net - 1] != NetTime::NotAsked || Controllers(net) != 0);
}

// Networks outside the mask keep their own result. One inside it fails even if nothing had
// happened there yet, because the recorded failure makes TookPart true.
void CRunLedger::Stop(RunStop why, unsigned activeNets) {
    m_stop = why;
    for (uint8_t net = 1; net <= NETS; ++net)
        if ((activeNets >> (net - 1)) & 1u)
            FailForGood(net, NetFailure::Stopped);
}

NetOutcome CRunLedger::Result(uint8_t net, RunKind kind) const {
    if (!TookPart(net))
        return NetOutcome::NotTried;
    // Facts without a recorded connection are not enough to pass. For a backup, ResultLines and
    // ExitCode go by the backup's outcome and never get here.
    if (kind == RunKind::Backup || m_failure[net - 1] != NetFailure::None || !m_tried[net - 1])
        return NetOutcome::Failed;
    const unsigned nodes = Controllers(net);
    // A network none of whose controllers confirmed anything has not passed.
    if (nodes == 0)
        return NetOutcome::Failed;
    for (uint8_t node = 1; node <= NODES; ++node) {
        if (!((nodes >> (node - 1)) & 1u))
            continue;
        const NodeLog log = m_log[net - 1][node - 1];
        // A log known to be unread fails the network in either kind of run, but one never asked
        // for fails it only in an update.
        if (m_debt[net - 1][node - 1] != ImageDebt::None || log == NodeLog::NotRead ||
            (kind == RunKind::Update && log != NodeLog::Read))
            return NetOutcome::Failed;
    }
    if (kind == RunKind::TimeSet && m_time[net - 1] != NetTime::Set)
        return NetOutcome::Failed;
    return NetOutcome::Passed;
}

QString CRunLedger::ResultLines(RunKind kind, const QDateTime& stoppedAt) const {
    const QLatin1String word(RunKindText(kind));
    QString text;
    if (m_stop == RunStop::FromOutside)
        text +=
            QStringLiteral("\n%1 Stopped from outside before the %2 ended").arg(TaskLogTime(stoppedAt), word);
    else if (m_stop == RunStop::TimeLimit)
        text += QStringLiteral("\n%1 The %2 ran past its limit of %3 min and was stopped")
                    .arg(TaskLogTime(stoppedAt), word)
                    .arg(m_nLimitMinutes);
    if (kind == RunKind::Backup) {
        // A backup that never ran did not pass either.
        text += m_backup == BackupOutcome::Passed ? QStringLiteral("\nAuto-backup passed.")
                                                  : QStringLiteral("\nAuto-backup failed.");
        return text;
    }
    for (uint8_t net = 1; net <= NETS; ++net) {
        // Networks 1 to 8 appear as the letters A to H.
        const QChar letter(char16_t(u'A' + net - 1));
        const NetOutcome result = Result(net, kind);
        // The controllers that failed a network the run reached and kept are named; a network given
        // up or stopped has its reason said already.
        const bool nameControllers =
            result == NetOutcome::Failed && m_tried[net - 1] && m_failure[net - 1] == NetFailure::None;
        const unsigned nodes = Controllers(net);
        for (uint8_t node = 1; node <= NODES; ++node) {
            const bool controller = (nodes >> (node - 1)) & 1u;
            const NodeLog log = m_log[net - 1][node - 1];
            if (nameControllers && controller && m_debt[net - 1][node - 1] != ImageDebt::None)
                text += QStringLiteral("\nNet %1: node %1%2 does not hold its image.").arg(letter).arg(node);
            // An unread log is named even when the network was given up or stopped, unlike a
            // missing image. A log that was never asked for is named only under the stricter
            // condition.
            if (log == NodeLog::NotRead ||
                (nameControllers && controller && kind == RunKind::Update && log != NodeLog::Read))
                text += QStringLiteral("\nNet %1: the event log of node %1%2 was not read.")
                            .arg(letter)
                            .arg(node);
        }
        // Nothing was added above for such a network, because any log or debt fact would have made
        // it take part.
        if (result == NetOutcome::NotTried)
            continue;
        const bool passed = result == NetOutcome::Passed;
        const QString line = kind == RunKind::TimeSet ? (passed ? QStringLiteral("\nNet %1 time set.")
                                                                : QStringLiteral("\nNet %1 set time failed."))
                                                      : (passed ? QStringLiteral("\nNet %1 passed.")
                                                                : QStringLiteral("\nNet %1 failed."));
        text += line.arg(letter);
    }
    return text;
}

// A stop gives 1 even if every network passed. Networks that were not tried do not count, so a run
// that touched none of them gives 0.
int CRunLedger::ExitCode(RunKind kind) const {
    if (m_stop != RunStop::None)
        return 1;
    if (kind == RunKind::Backup)
        return m_backup == BackupOutcome::Passed ? 0 : 1;
    for (uint8_t net = 1; net <= NETS; ++net)
        if (Result(net, kind) == NetOutcome::Failed)
            return 1;
    return 0;
}
