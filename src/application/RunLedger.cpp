// The ledger of a scheduled run and the result lines read from it.

#include "application/RunLedger.h"

#include "application/TaskLog.h"

CRunLedger& RunLedger() {
    static CRunLedger ledger;
    return ledger;
}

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

NetOutcome CRunLedger::Outcome(uint8_t net) const {
    return Valid(net) ? m_outcome[net - 1] : NetOutcome::NotTried;
}

void CRunLedger::SetOutcome(uint8_t net, NetOutcome outcome) {
    if (Valid(net))
        m_outcome[net - 1] = outcome;
}

NetFailure CRunLedger::Failure(uint8_t net) const {
    return Valid(net) ? m_failure[net - 1] : NetFailure::None;
}

void CRunLedger::FailForGood(uint8_t net, NetFailure why) {
    if (Valid(net) && m_failure[net - 1] == NetFailure::None)
        m_failure[net - 1] = why;
}

ImageDebt CRunLedger::Debt(uint8_t net, uint8_t node) const {
    return Valid(net, node) ? m_debt[net - 1][node - 1] : ImageDebt::None;
}

void CRunLedger::SetDebt(uint8_t net, uint8_t node, ImageDebt debt) {
    if (Valid(net, node))
        m_debt[net - 1][node - 1] = debt;
}

bool CRunLedger::OwesImage(uint8_t net) const {
    if (!Valid(net))
        return false;
    for (ImageDebt debt : m_debt[net - 1])
        if (debt != ImageDebt::None)
            return true;
    return false;
}

NodeLog CRunLedger::Log(uint8_t net, uint8_t node) const {
    return Valid(net, node) ? m_log[net - 1][node - 1] : NodeLog::NotAsked;
}

void CRunLedger::SetLog(uint8_t net, uint8_t node, NodeLog log) {
    if (Valid(net, node))
        m_log[net - 1][node - 1] = log;
}

void CRunLedger::Stop(RunStop why, unsigned activeNets) {
    m_stop = why;
    for (uint8_t net = 1; net <= NETS; ++net)
        if ((activeNets >> (net - 1)) & 1u)
            FailForGood(net, NetFailure::Stopped);
}

NetOutcome CRunLedger::FinalNetResult(uint8_t net) const {
    if (!Valid(net))
        return NetOutcome::NotTried;
    bool logNotRead = false;
    for (NodeLog log : m_log[net - 1])
        logNotRead = logNotRead || log == NodeLog::NotRead;
    if (m_failure[net - 1] != NetFailure::None || OwesImage(net) || logNotRead)
        return NetOutcome::Failed;
    return m_outcome[net - 1];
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
        const QChar letter(char16_t(u'A' + net - 1));
        for (uint8_t node = 1; node <= NODES; ++node)
            if (m_log[net - 1][node - 1] == NodeLog::NotRead)
                text += QStringLiteral("\nNet %1: the event log of node %1%2 was not read.")
                            .arg(letter)
                            .arg(node);
        const NetOutcome result = FinalNetResult(net);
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

int CRunLedger::ExitCode(RunKind kind) const {
    if (m_stop != RunStop::None)
        return 1;
    if (kind == RunKind::Backup)
        return m_backup == BackupOutcome::Passed ? 0 : 1;
    for (uint8_t net = 1; net <= NETS; ++net)
        if (FinalNetResult(net) == NetOutcome::Failed)
            return 1;
    return 0;
}
