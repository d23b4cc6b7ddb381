// The task log of scheduled runs, "TaskSchedulerLog.txt" in the program folder: a header once, then
// for every run a start line, its results and an end line, with CR LF line ends, only ever appended
// to. The exit status of a scheduled run tells cron or a timer whether everything passed.
// A run's lines are kept until its end and appended as one block, so that another corvane writing
// meanwhile (a start refused while this run holds the installation) never lands inside it.

#pragma once

#include <QDateTime>
#include <QString>

inline constexpr const char* TASK_LOG_FILE = "TaskSchedulerLog.txt";
inline constexpr const char* TASK_LOG_HEADER = "Task Scheduler Log for Corvane";

// The local time as the log writes it: "December 17, 2026 06:30".
QString TaskLogTime(const QDateTime& time);

// Appends text, each "\n" written as CR LF; false when the log cannot be opened (create: make it
// when it is missing). While a run is open the text joins the run's block instead.
bool AppendTaskLog(const QString& text, bool create = false);

// Opens the run's block: its start time is now, and what is appended from here on joins it.
void StartTaskLogRun();
// Forgets an open block without writing it, and a failure to write: a start that begins afresh.
void DiscardTaskLogRun();
// The log's path and why it could not be written, when a write of it has failed; else empty.
QString TaskLogFailure();
// The header (unless the first line already is it, in any case); the run's start line will name the
// installation. Opens the block when StartTaskLogRun has not. False when the log cannot be opened
// or written.
bool BeginTaskLog(const QString& installation);
// The run's block: its start line, what was appended during the run, the result lines and the end
// line, in one write; the block is closed. False when the log cannot be opened (it is not created).
bool EndTaskLog(const QString& installation);
// Appends text at once, outside any run's block, with the header when the log lacks it; the log is
// made when missing. False when it cannot be written.
bool WriteTaskLogNow(const QString& text);
// A scheduled start that could not take over from a running corvane.
bool LogStartRefused();

// The run ledger's exit status for the run's kind: 0 when every network with a result passed (and
// the backup passed), 1 otherwise; 1 for a stopped run.
int ScheduledRunExitCode();
