// The database layer's program-wide state that the check after each test compares.
#include "database/EventHost.h"
#include "support/ProgramStateCheck.h"

void AddDatabaseState(ProgramStateTable& table) {
    AddPlatformState(table);
    table.push_back({"IEventHost", [] { return PointerText(CHostSlot<IEventHost>::Installed()); }});
}
