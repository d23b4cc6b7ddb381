// The marker of a scheduled run in progress, "TaskSchedulerRun.txt" beside the task log: its kind,
// start time and process, written when the run starts and removed when it ends. The task log's block
// is written only at the end, so a run that was killed, crashed or lost its machine would leave no
// trace; the marker it leaves lets the next run say so.

#pragma once

#include "application/RunLedger.h"

#include <QDateTime>
#include <QString>

inline constexpr const char* RUN_MARKER_FILE = "TaskSchedulerRun.txt";

// What a marker says of its run. The process's start (clock ticks since boot) and the boot tell its
// process from a later one that got the same pid; a marker written before they were kept has
// neither.
struct CRunMarker {
    qint64 pid = 0;
    QDateTime start;
    QString kind;    // "auto-update", "auto-backup" or "auto-time set"
    QString started; // the process's start in clock ticks since boot; empty when not kept
    QString boot;    // the boot id; empty when not kept
};

// The marker in the current folder; false when there is none or it cannot be read as one.
bool ReadRunMarker(CRunMarker& marker);
// Whether the marker's run is still going: its process is alive, started when the marker says (when
// the marker says), and is a corvane of this user other than this one. A process that cannot be
// looked at is not this user's corvane.
bool IsRunInProgress(const CRunMarker& marker);
// The task log's line for a run that did not end.
QString UnfinishedRunLine(const CRunMarker& marker);
// The start of a process in clock ticks since boot, and the boot's id; empty when they cannot be read.
QString ProcessStartTicks(qint64 pid);
QString CurrentBootId();

// The message for a marker or note that is not a regular file of a marker's size: what it is and
// where it was moved (aside empty: it could not be moved).
QString NotAMarkerText(const QString& path, const QString& what, const QString& aside);

// At a scheduled run's start: a marker of a run that did not end gets its line in the task log at
// once (anything at the marker's name that is not a marker is named there and set aside), then this
// run's marker is written (owner only, on the disk before the run goes on). False when the marker
// cannot be written.
bool MarkRunStarted(RunKind kind, const QDateTime& start);
// At the exit: this run's marker goes; a later run's is left alone.
void RemoveRunMarker();
