// Makes the setup forms known to the frame by class name, so that views open them without
// including setup.

#include "setup/SetupClasses.h"

#include "setup/NetworkSettingDlg.h"
#include "setup/RPNetworkStatusForm.h"
#include "setup/SingleTKSettingForm.h"
#include "views/ViewClasses.h"

void RegisterSetupClasses() {
    CViewClasses::Register<CRPNetworkStatusForm>(RUNTIME_CLASS(CRPNetworkStatusForm));
    CViewClasses::Register<CNetworkSettingDlg>(RUNTIME_CLASS(CNetworkSettingDlg));
    CViewClasses::Register<CSingleTKSettingForm>(RUNTIME_CLASS(CSingleTKSettingForm));
}
