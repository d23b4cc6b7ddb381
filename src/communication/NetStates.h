// Program-wide state of every network and node (alive, given up, owed a reprogramming), shared by
// the engine, the document and the forms.

#pragma once

// Program-wide state of every network and node, indexed [net - 1][node - 1] for networks and nodes
// 1 to 8. Only the user-interface thread reads and writes them.
inline constexpr int MAX_NETWORKS = 8;
inline constexpr int MAX_NODES = 8;

inline constexpr unsigned char NODE_STATE_ALIVE = 1;
inline constexpr unsigned char NODE_STATE_NOT_RESPONDING = 3;

// Per network: 0 normal, 1 a connection failed while programming data waited, 2 given up.
extern unsigned char g_ucNetState[MAX_NETWORKS];
// Per node: 1 alive, 3 not responding.
extern unsigned char g_ucNodeState[MAX_NETWORKS][MAX_NODES];
// The node missed programming while not responding and is reprogrammed in full when it answers.
extern int g_bGlobalDataChanged[MAX_NETWORKS][MAX_NODES];
// A forced reprogramming was requested after the node reported local programming.
extern int g_bReprogramForced[MAX_NETWORKS][MAX_NODES];
// The sending of the node's programming ended; its next status reply clears g_bReprogramForced.
extern int g_bProgrammingEnded[MAX_NETWORKS][MAX_NODES];

// Send NODE_LOCK_OUT before this node's programming data (its event-log size changed).
extern int g_bLockBeforeProgramming[MAX_NETWORKS][MAX_NODES];
// Per network: 1 may be tried, 0 the last connect failed.
extern int g_bNetConnectable[MAX_NETWORKS];

// Another installation starts with every network and node in its normal state.
void ResetNetworkStates();
