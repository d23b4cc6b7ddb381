// The marker of a scheduled run in progress, "TaskSchedulerRun.txt" beside the task log: its kind,
// start time and process, written when the run starts and removed when it ends. The task log's block
// is written only at the end, so a run that was killed, crashed or lost its machine would leave no
// trace; the marker it leaves lets the next run say so.

#pragma once

#include "application/RunLedger.h"

#include <QDateTime>
#include <QString>

inline constexpr const char* RUN_MARKER_FILE = "TaskSchedulerRun.txt";

// What a marker says of its run.
struct CRunMarker {
    qint64 pid = 0;
    QDateTime start;
    QString kind; // "auto-update", "auto-backup" or "auto-time set"
};

// The marker in the current folder; false when there is none or it cannot be read as one.
bool ReadRunMarker(CRunMarker& marker);
// Whether the marker's run is still going: its process is alive and is a corvane other than this one.
bool IsRunInProgress(const CRunMarker& marker);
// The task log's line for a run that did not end.
QString UnfinishedRunLine(const CRunMarker& marker);

// At a scheduled run's start: a marker of a run that did not end gets its line in the task log at
// once, then this run's marker is written (owner only, on the disk before the run goes on). False
// when the marker cannot be written.
bool MarkRunStarted(RunKind kind, const QDateTime& start);
// At the exit: this run's marker goes; a later run's is left alone.
void RemoveRunMarker();
