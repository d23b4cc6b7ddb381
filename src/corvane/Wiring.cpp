#include "corvane/Wiring.h"

#include "application/CVDoc.h"
#include "engine/EngineHosts.h"
#include "platform/PercentProgress.h"
#include "setup/SetupClasses.h"
#include "setup/SetupSheet.h"
#include "views/DlgInstallations.h"
#include "views/DlgNetRuns.h"
#include "views/DoModal.h"
#include "views/FrameHost.h"
#include "views/MainFrame.h"
#include "views/ProgressDlg.h"
#include "views/ViewClasses.h"
#include "views/ViewHosts.h"

namespace {

class CProgramFrameHost : public IFrameHost {
public:
    explicit CProgramFrameHost(CNet& sendModel) : m_sendModel(sendModel) {}
    void QueueSetTimeAllNets() override { m_sendModel.QueueSetTimeAllNets(); }
    void NotifyDstChange(bool atStartup, bool timeSent) override {
        ::NotifyDstChange(atStartup, timeSent, GetMainFrame());
    }
    int DlgOpenInstallation(CCommandLine& cmd) override {
        CDlgOpenInstallation dialog(cmd, GetMainFrame());
        return DoModal(dialog) == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    void ShowProgramSetup() override { CSetupSheet::OnSetup(GetActiveDoc(), GetMainFrame()); }
    int DlgInstallationsOpen(QString& path) override {
        CDlgInstallations dialog(CDlgInstallations::MODE_OPEN, GetMainFrame());
        if (DoModal(dialog) != QDialog::Accepted)
            return IDCANCEL;
        path = dialog.m_strPath;
        return IDOK;
    }

private:
    CNet& m_sendModel;
};

} // namespace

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
