#pragma once

// The frame host of the program: the send model's time setting, the daylight-saving notice, the
// installation dialogs and the program setup sheet, which is why it lives with the setup forms.

#include "views/FrameHost.h"

class CNet;

class CProgramFrameHost : public IFrameHost {
public:
    explicit CProgramFrameHost(CNet& sendModel) : m_sendModel(sendModel) {}
    void QueueSetTimeAllNets() override;
    void NotifyDstChange(bool atStartup, bool timeSent) override;
    int DlgOpenInstallation(CCommandLine& cmd) override;
    void ShowProgramSetup() override;
    int DlgInstallationsOpen(QString& path) override;

private:
    CNet& m_sendModel;
};
