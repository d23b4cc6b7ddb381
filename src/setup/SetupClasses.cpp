#include "setup/SetupClasses.h"

#include "setup/NetworkSettingDlg.h"
#include "views/ViewClasses.h"

void RegisterSetupClasses() {
    CViewClasses::Register<CNetworkSettingDlg>(RUNTIME_CLASS(CNetworkSettingDlg));
}
