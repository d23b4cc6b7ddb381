// The communication layer's program-wide state that the check after each test compares.
#include "communication/Communication.h"
#include "communication/Modem.h"
#include "communication/WireHost.h"
#include "support/ProgramStateCheck.h"

void AddCommunicationState(ProgramStateTable& table) {
    AddMemoryImageState(table);
    table.push_back({"g_pSerialComm", [] { return PointerText(g_pSerialComm); }});
    table.push_back({"g_pModem", [] { return PointerText(g_pModem); }});
    table.push_back({"IWireHost", [] { return PointerText(CHostSlot<IWireHost>::Installed()); }});
    table.push_back({"IModemHost", [] { return PointerText(CHostSlot<IModemHost>::Installed()); }});
}
