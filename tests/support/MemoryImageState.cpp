#include "memory_image/ImageHost.h"
#include "support/ProgramStateCheck.h"

void AddMemoryImageState(ProgramStateTable& table) {
    AddDatabaseState(table);
    table.push_back({"IImageHost", [] { return PointerText(CHostSlot<IImageHost>::Installed()); }});
}
