// The application layer's program-wide state that the check after each test compares.
#include "application/DocumentHost.h"
#include "application/RunLedger.h"
#include "support/ProgramStateCheck.h"

void AddApplicationState(ProgramStateTable& table) {
    AddCommunicationState(table);
    table.push_back({"IDocumentHost", [] { return PointerText(CHostSlot<IDocumentHost>::Installed()); }});
    table.push_back(
        {"IDataChangedHost", [] { return PointerText(CHostSlot<IDataChangedHost>::Installed()); }});
    table.push_back({"RunLedger", [] {
                         return RunLedger() == CRunLedger() ? QStringLiteral("a run not begun")
                                                            : QStringLiteral("a run's state");
                     }});
}
