// The program's hosts up to the views installed for one scope.
#pragma once

// The program's hosts up to the views, its view classes and its progress windows, for one scope,
// as the program's wiring point installs them. A document test keeps the document host it scripts.

#include "platform/PercentProgress.h"
#include "support/EngineHostsScope.h"
#include "support/ScopedViewClass.h"
#include "views/ProgressDlg.h"
#include "views/ViewClasses.h"
#include "views/ViewHosts.h"

class CScopedProgramViews : public CScopedEngineHosts {
public:
    enum DocumentHost { ProgramDocumentHost, KeepDocumentHost };

    explicit CScopedProgramViews(DocumentHost documentHost = ProgramDocumentHost) {
        static CViewHosts hosts(ProgramEngineHosts().m_sendModel);
        IDocumentHost* scripted = CHostSlot<IDocumentHost>::Installed();
        hosts.Install();
        if (documentHost == KeepDocumentHost)
            CHostSlot<IDocumentHost>::Install(scripted);
        RegisterViewClasses();
        SetPercentProgressFactory(&OpenPercentProgressDlg);
    }
    // A test program starts without a maker of progress windows.
    ~CScopedProgramViews() { SetPercentProgressFactory(nullptr); }

private:
    CScopedHost<IDocumentHost> m_document{CHostSlot<IDocumentHost>::Installed()};
    CScopedHost<IDataChangedHost> m_dataChanged{CHostSlot<IDataChangedHost>::Installed()};
    CSavedViewClasses m_viewClasses;
};
