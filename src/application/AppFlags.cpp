// The program-wide flags of a start and of its scheduled run, defined once.

#include "application/AppFlags.h"

int g_bAutoUpdate = 0;
int g_bAutoBackup = 0;
int g_bAutoTimeSet = 0;
int g_bClassRegistered = 0;
int g_bBuildingImages = 0;
int g_bProgramAfterQueue = 0;
