// The image layer's program-wide state that the check after each test compares.
#include "memory_image/ImageHost.h"
#include "support/ProgramStateCheck.h"

void AddMemoryImageState(ProgramStateTable& table) {
    AddDatabaseState(table);
    table.push_back({"IImageHost", [] { return PointerText(CHostSlot<IImageHost>::Installed()); }});
}
