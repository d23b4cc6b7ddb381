// Program-wide flags of a start: which scheduled run this is and how far each of its steps has
// got. Start-up sets them; the engine, the forms and the task log read them.

#pragma once

// Program-wide flags that start-up sets. At most one of the three task flags is set; a run with one
// of them is a scheduled run.
extern int g_bAutoUpdate;      // unattended update ("\A", "\AM" or an installation path)
extern int g_bAutoBackup;      // unattended backup ("\B", "\BM")
extern int g_bAutoTimeSet;     // unattended time set ("\T", "\TM")
extern int g_bClassRegistered; // start-up got as far as the main window class: the exit saves settings
extern int g_bBuildingImages;  // Program is rebuilding the images: the main window refuses to close

// Stages of a scheduled run: 0 not started, 1 started, 2 done.
extern int g_nStageProgram;
extern int g_nStageOnline;
extern int g_nStageEventLog;
extern int g_nStageSetTime;
extern int g_nStageBackup;
// Program was pressed while commands were queued: it runs once the queue is empty.
extern int g_bProgramAfterQueue;
// Per network: its event log was collected in this scheduled run.
extern int g_bEventLogDone[8];
// Per network: its time was set in this scheduled run.
extern int g_bTimeSetDone[8];
// Per network, the outcome of this scheduled run: 0 not tried, 1 passed, 2 failed.
extern int g_nNetResult[8];
// Per network and node (index [net - 1][node - 1]): the node's queued writes were dropped in this
// scheduled run, so it holds less than its image until its whole image is acknowledged: 0 nothing
// owed, IMAGE_OWED, IMAGE_QUEUED (a later Program queued the whole image).
extern int g_bImageOwed[8][8];
inline constexpr int IMAGE_OWED = 1;
inline constexpr int IMAGE_QUEUED = 2;
// Per network: the run failed it whatever a later connection says (its rebuild failed, or the run
// was stopped before the network finished).
extern int g_bNetRunFailed[8];
// Program passes made in this scheduled run to send the images of nodes that answered again.
extern int g_nImagePasses;
// The scheduled run was stopped from outside (a terminate signal) before it ended.
extern int g_bRunStopped;

inline bool IsScheduledRun() {
    return g_bAutoUpdate || g_bAutoBackup || g_bAutoTimeSet;
}
