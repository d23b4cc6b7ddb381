// The image layer's program-wide state that is put back before each test and compared after it.
#include "memory_image/ImageHost.h"
#include "memory_image/TKMemory.h"
#include "support/ProgramStateCheck.h"

void AddMemoryImageState(ProgramStateTable& table) {
    AddDatabaseState(table);
    table.push_back(HostSlotValue<CHostSlot<IImageHost>>("IImageHost"));
    table.push_back(TrackedValue("g_bReportMemoryErrors", g_bReportMemoryErrors));
}
