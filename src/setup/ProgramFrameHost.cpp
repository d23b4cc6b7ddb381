// What the main frame asks of the program: the network time, the daylight-saving notice, the
// installation dialogs and the setup sheet.
#include "setup/ProgramFrameHost.h"

#include "application/CVDoc.h"
#include "engine/Net.h"
#include "setup/SetupSheet.h"
#include "views/DlgInstallations.h"
#include "views/DlgNetRuns.h"
#include "views/DoModal.h"
#include "views/MainFrame.h"

void CProgramFrameHost::QueueSetTimeAllNets() {
    m_sendModel.QueueSetTimeAllNets();
}

void CProgramFrameHost::NotifyDstChange(bool atStartup, bool timeSent) {
    ::NotifyDstChange(atStartup, timeSent, GetMainFrame());
}

int CProgramFrameHost::DlgOpenInstallation(CCommandLine& cmd) {
    CDlgOpenInstallation dialog(cmd, GetMainFrame());
    return DoModal(dialog) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CProgramFrameHost::ShowProgramSetup() {
    CSetupSheet::OnSetup(GetActiveDoc(), GetMainFrame());
}

int CProgramFrameHost::DlgInstallationsOpen(QString& path) {
    CDlgInstallations dialog(CDlgInstallations::MODE_OPEN, GetMainFrame());
    if (DoModal(dialog) != QDialog::Accepted)
        return IDCANCEL;
    path = dialog.m_strPath;
    return IDOK;
}
