#include "engine/Net.h"
#include "support/ProgramStateCheck.h"

void AddEngineState(ProgramStateTable& table) {
    AddApplicationState(table);
    table.push_back({"g_pNet", [] { return PointerText(g_pNet); }});
}
