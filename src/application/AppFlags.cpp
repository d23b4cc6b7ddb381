// The program-wide flags of a start and of its scheduled run, defined once.

#include "application/AppFlags.h"

int g_bAutoUpdate = 0;
int g_bAutoBackup = 0;
int g_bAutoTimeSet = 0;
int g_bClassRegistered = 0;
int g_bBuildingImages = 0;
int g_nStageProgram = 0;
int g_nStageOnline = 0;
int g_nStageEventLog = 0;
int g_nStageSetTime = 0;
int g_nStageBackup = 0;
int g_bProgramAfterQueue = 0;
int g_bEventLogDone[8] = {};
int g_bTimeSetDone[8] = {};
int g_nNetResult[8] = {};
int g_bImageOwed[8][8] = {};
int g_bNetRunFailed[8] = {};
int g_nImagePasses = 0;
int g_bRunStopped = 0;
