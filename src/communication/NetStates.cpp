// The network and node state tables: every node alive and every network connectable at start.

#include "communication/NetStates.h"

// Defines the state arrays that the program shares, with their start values, and the reset that
// sets nodes alive and clears their reprogramming marks when another installation is opened.
#define ALIVE_ROW                                                                                            \
    { 1, 1, 1, 1, 1, 1, 1, 1 }

unsigned char g_ucNetState[MAX_NETWORKS] = {};
// Spelled out in full because elements without a value start at 0, which is not NODE_STATE_ALIVE;
// a larger MAX_NETWORKS or MAX_NODES needs more ones here.
unsigned char g_ucNodeState[MAX_NETWORKS][MAX_NODES] = {ALIVE_ROW, ALIVE_ROW, ALIVE_ROW, ALIVE_ROW,
                                                        ALIVE_ROW, ALIVE_ROW, ALIVE_ROW, ALIVE_ROW};
int g_bGlobalDataChanged[MAX_NETWORKS][MAX_NODES] = {};
int g_bReprogramForced[MAX_NETWORKS][MAX_NODES] = {};
int g_bProgrammingEnded[MAX_NETWORKS][MAX_NODES] = {};
int g_bLockBeforeProgramming[MAX_NETWORKS][MAX_NODES] = {};
int g_bNetConnectable[MAX_NETWORKS] = {1, 1, 1, 1, 1, 1, 1, 1};

void ResetNetworkStates() {
    for (int net = 0; net < MAX_NETWORKS; ++net) {
        g_ucNetState[net] = 0;
        for (int node = 0; node < MAX_NODES; ++node) {
            g_bReprogramForced[net][node] = 0;
            g_bProgrammingEnded[net][node] = 0;
            g_bGlobalDataChanged[net][node] = 0;
            g_ucNodeState[net][node] = NODE_STATE_ALIVE;
        }
    }
}
