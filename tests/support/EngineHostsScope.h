// The engine's hosts installed for one scope, as the program's wiring point installs them.
#pragma once

// The program's own send model, serial link, modem and engine hosts, installed for one scope. The
// test program makes them once, as the program does at its wiring point.

#include "communication/WireHost.h"
#include "database/EventHost.h"
#include "engine/EngineHosts.h"
#include "memory_image/ImageHost.h"
#include "platform/Host.h"
#include "support/ScopedState.h"

inline CEngineHosts& ProgramEngineHosts() {
    static CEngineHosts hosts;
    return hosts;
}

class CScopedEngineHosts {
public:
    CScopedEngineHosts() { ProgramEngineHosts().Install(); }
    CScopedEngineHosts(const CScopedEngineHosts&) = delete;
    CScopedEngineHosts& operator=(const CScopedEngineHosts&) = delete;

private:
    // Each keeps what was installed before and puts it back.
    CScopedHost<IImageHost> m_image{CHostSlot<IImageHost>::Installed()};
    CScopedHost<IWireHost> m_wire{CHostSlot<IWireHost>::Installed()};
    CScopedHost<IEventHost> m_event{CHostSlot<IEventHost>::Installed()};
    CScopedHost<IModemHost> m_modem{CHostSlot<IModemHost>::Installed()};
    CScopedValue<CNet*> m_net{g_pNet, g_pNet};
    CScopedValue<CSerialComm*> m_serialComm{g_pSerialComm, g_pSerialComm};
    CScopedValue<CModem*> m_modemLink{g_pModem, g_pModem};
};
