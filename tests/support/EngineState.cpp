// The engine layer's program-wide state that the check after each test compares.
#include "engine/Net.h"
#include "support/ProgramStateCheck.h"

void AddEngineState(ProgramStateTable& table) {
    AddApplicationState(table);
    table.push_back({"g_pNet", [] { return PointerText(g_pNet); }});
}
