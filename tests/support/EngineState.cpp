// The engine layer's program-wide state that is put back before each test and compared after it.
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "engine/NetConnector.h"
#include "support/ProgramStateCheck.h"

void AddEngineState(ProgramStateTable& table) {
    AddApplicationState(table);
    table.push_back(TrackedValue("g_pNet", g_pNet));
    table.push_back(TrackedValue("g_pCommEngine", g_pCommEngine));
    // The engine's counters and flags of a connection.
    table.push_back(TrackedValue("g_nRetryCount", g_nRetryCount));
    table.push_back(TrackedValue("g_nNakCount", g_nNakCount));
    table.push_back(TrackedValue("g_ucGiveUpCount", g_ucGiveUpCount));
    table.push_back(TrackedValue("g_ucReconnectCount", g_ucReconnectCount));
    table.push_back(TrackedValue("g_bConnectCancelled", g_bConnectCancelled));
    table.push_back(TrackedValue("g_bDisconnectWhenQueueEmpty", g_bDisconnectWhenQueueEmpty));
    // The engine reached a wait without its clock: a fault of the test's path, whatever it checked.
    table.push_back(
        {"engine waits without a clock", [] { return QString::number(CCommEngine::WaitsWithoutClock()); }});
}
