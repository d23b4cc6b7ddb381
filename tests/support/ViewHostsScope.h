#pragma once

// The program's own engine hosts and the views' document and data-changed hosts, installed for one
// scope, as the program's wiring point installs them.

#include "support/EngineHostsScope.h"
#include "views/ViewHosts.h"

class CScopedViewHosts : public CScopedEngineHosts {
public:
    CScopedViewHosts() {
        static CViewHosts hosts(ProgramEngineHosts().m_sendModel);
        hosts.Install();
    }

private:
    CScopedHost<IDocumentHost> m_document{CHostSlot<IDocumentHost>::Installed()};
    CScopedHost<IDataChangedHost> m_dataChanged{CHostSlot<IDataChangedHost>::Installed()};
};
