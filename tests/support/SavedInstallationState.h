// What opening, programming and connecting an installation changes of the program-wide state, kept
// for one scope and put back at its end.
#pragma once

// Opening an installation loads the network and node tables from it and sets the document's flags,
// its programming and connections change the tables again and pick the line, and its tests change
// the application object (the program folder, the settings, the operator). A fixture that holds an
// installation keeps all of it and puts it back, so its tests leave the program as they found it.

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "communication/Communication.h"
#include "communication/Modem.h"
#include "communication/NetStates.h"
#include "support/ScopedState.h"

class CSavedInstallationState {
private:
    CSavedValue<CCVApp> m_app{theApp};
    CSavedValue<decltype(g_ucNetState)> m_netState{g_ucNetState};
    CSavedValue<decltype(g_ucNodeState)> m_nodeState{g_ucNodeState};
    CSavedValue<decltype(g_bGlobalDataChanged)> m_globalDataChanged{g_bGlobalDataChanged};
    CSavedValue<decltype(g_bReprogramForced)> m_reprogramForced{g_bReprogramForced};
    CSavedValue<decltype(g_bProgrammingEnded)> m_programmingEnded{g_bProgrammingEnded};
    CSavedValue<decltype(g_bLockBeforeProgramming)> m_lockBeforeProgramming{g_bLockBeforeProgramming};
    CSavedValue<decltype(g_bNetConnectable)> m_netConnectable{g_bNetConnectable};
    CSavedValue<bool> m_fatalOpenError{g_bFatalOpenError};
    CSavedValue<long> m_accessEntryController{g_nAccessEntryControllerID};
    CSavedValue<bool> m_subsetsChanged{g_bSubsetsChanged};
    CSavedValue<signed char> m_comPort{g_ucComPort};
    CSavedValue<int> m_disconnectReason{g_nDisconnectReason};
};
