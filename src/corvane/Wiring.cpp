// Connects the folders of the program: the hosts through which lower folders reach higher ones, the
// send model and links it owns, the maker of progress windows, and every view and form class.

#include "corvane/Wiring.h"

#include "engine/EngineHosts.h"
#include "platform/PercentProgress.h"
#include "setup/ProgramFrameHost.h"
#include "setup/SetupClasses.h"
#include "views/ProgressDlg.h"
#include "views/ViewClasses.h"
#include "views/ViewHosts.h"

void WireCorvane() {
    // Made once the application exists: the modem link runs timers and a notifier on its thread.
    static CEngineHosts engine;
    static CViewHosts views(engine.m_sendModel);
    static CProgramFrameHost frame(engine.m_sendModel);
    engine.Install();
    views.Install();
    CHostSlot<IFrameHost>::Install(&frame);
    SetPercentProgressFactory(&OpenPercentProgressDlg);
    RegisterViewClasses();
    RegisterSetupClasses();
}
