#include "setup/SetupClasses.h"

#include "setup/NetworkSettingDlg.h"
#include "setup/RPNetworkStatusForm.h"
#include "views/ViewClasses.h"

void RegisterSetupClasses() {
    CViewClasses::Register<CRPNetworkStatusForm>(RUNTIME_CLASS(CRPNetworkStatusForm));
    CViewClasses::Register<CNetworkSettingDlg>(RUNTIME_CLASS(CNetworkSettingDlg));
}
