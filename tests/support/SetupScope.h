// The program's hosts, views and setup forms installed for one scope.
#pragma once

// The program's hosts up to the setup forms (its frame host among them), its view classes and its
// setup forms, for one scope.

#include "setup/ProgramFrameHost.h"
#include "setup/SetupClasses.h"
#include "support/ViewHostsScope.h"

class CScopedProgramSetup : public CScopedProgramViews {
public:
    explicit CScopedProgramSetup(DocumentHost documentHost = ProgramDocumentHost)
        : CScopedProgramViews(documentHost) {
        static CProgramFrameHost frame(ProgramEngineHosts().m_sendModel);
        CHostSlot<IFrameHost>::Install(&frame);
        RegisterSetupClasses();
    }

private:
    CScopedHost<IFrameHost> m_frame{CHostSlot<IFrameHost>::Installed()};
};
