// The engine layer's program-wide state that the check after each test compares.
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "support/ProgramStateCheck.h"

void AddEngineState(ProgramStateTable& table) {
    AddApplicationState(table);
    table.push_back({"g_pNet", [] { return PointerText(g_pNet); }});
    // The engine reached a wait without its clock: a fault of the test's path, whatever it checked.
    table.push_back(
        {"engine waits without a clock", [] { return QString::number(CCommEngine::WaitsWithoutClock()); }});
}
