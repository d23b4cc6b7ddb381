#include "communication/NetStates.h"

#define ALIVE_ROW                                                                                            \
    { 1, 1, 1, 1, 1, 1, 1, 1 }

unsigned char g_ucNetState[MAX_NETWORKS] = {};
unsigned char g_ucNodeState[MAX_NETWORKS][MAX_NODES] = {ALIVE_ROW, ALIVE_ROW, ALIVE_ROW, ALIVE_ROW,
                                                        ALIVE_ROW, ALIVE_ROW, ALIVE_ROW, ALIVE_ROW};
int g_bGlobalDataChanged[MAX_NETWORKS][MAX_NODES] = {};
int g_bReprogramForced[MAX_NETWORKS][MAX_NODES] = {};
