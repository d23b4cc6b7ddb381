// Program-wide flags of a start: which scheduled run this is and how far each of its steps has
// got. Start-up sets them; the engine, the forms and the task log read them.

#pragma once

#include "application/RunLedger.h"

// Program-wide flags that start-up sets. At most one of the three task flags is set; a run with one
// of them is a scheduled run.
extern int g_bAutoUpdate;      // unattended update ("\A", "\AM" or an installation path)
extern int g_bAutoBackup;      // unattended backup ("\B", "\BM")
extern int g_bAutoTimeSet;     // unattended time set ("\T", "\TM")
extern int g_bClassRegistered; // start-up got as far as the main window class: the exit saves settings
extern int g_bBuildingImages;  // Program is rebuilding the images: the main window refuses to close

// Program was pressed while commands were queued: it runs once the queue is empty.
extern int g_bProgramAfterQueue;
// What a scheduled run did and how far it got is kept in its ledger (application/RunLedger.h).

inline bool IsScheduledRun() {
    return g_bAutoUpdate || g_bAutoBackup || g_bAutoTimeSet;
}

// The kind of the scheduled run (an update when none is set).
inline RunKind CurrentRunKind() {
    return g_bAutoBackup ? RunKind::Backup : g_bAutoTimeSet ? RunKind::TimeSet : RunKind::Update;
}
