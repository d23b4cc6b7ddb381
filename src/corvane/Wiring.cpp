// Connects the folders of the program: the hosts through which lower folders reach higher ones, the
// send model and links it owns, the maker of progress windows, and every view and form class.

#include "corvane/Wiring.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/ProgrammingData.h"
#include "communication/Communication.h"
#include "communication/Modem.h"
#include "communication/WireHost.h"
#include "database/EventHost.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "memory_image/ImageHost.h"
#include "memory_image/TKNodeSettingsMemory.h"
#include "platform/Codec1252.h"
#include "platform/PercentProgress.h"
#include "setup/SetupClasses.h"
#include "setup/SetupSheet.h"
#include "views/CommControlForm.h"
#include "views/DlgInstallations.h"
#include "views/DlgNetRuns.h"
#include "views/DoModal.h"
#include "views/FrameHelpers.h"
#include "views/FrameHost.h"
#include "views/MainFrame.h"
#include "views/ProgressDlg.h"
#include "views/ViewClasses.h"

namespace {

// The image code works for the document whose installation is open.
class CProgramImageHost : public IImageHost {
public:
    QString DefaultControllerPassword() override {
        return theApp.m_acbProgramSetting.m_strDefaultControllerPassword;
    }
    QStringList ControllerImagePaths() override {
        CCVDoc* doc = GetOpenDoc();
        return doc ? doc->ControllerImagePaths() : QStringList();
    }
    bool HasProgrammingData(uint8_t network, uint8_t node) override {
        CCVDoc* doc = GetOpenDoc();
        return doc && doc->HasNodeCommand(network, node);
    }
};

// The send model of the program and its serial link; the send model draws from the open
// installation's queue.
CNet g_sendModel;
CSerialComm g_serialComm;

// The wire asks the send model about nodes and the document about its queue.
class CProgramWireHost : public IWireHost {
public:
    bool NodeExists(uint8_t net, uint8_t node) override { return g_sendModel.NodeExists(net, node); }
    bool HasNodeCommand(uint8_t net, uint8_t node) override {
        CCVDoc* doc = GetOpenDoc();
        return doc && doc->HasNodeCommand(net, node);
    }
    void BeforeStoreCommand(uint8_t nodeAddress) override { g_sendModel.BeforeStoreCommand(nodeAddress); }
    void SetCommErrorText(const QString& text) override {
        if (g_pCommEngine)
            g_pCommEngine->SetErrorText(text);
    }
};

// The document asks the main window while there is one; without it nothing is asked or shown.
class CProgramDocumentHost : public IDocumentHost {
public:
    bool GoOfflinePrompt(bool ask, bool resetView) override {
        return !GetMainFrame() || ::GoOfflinePrompt(ask, resetView);
    }
    void AddToRecentFiles(const QString& path) override {
        if (GetMainFrame())
            theApp.AddToRecentFileList(path);
    }
    void ShowNetworkStatus() override {
        CMainFrame* frame = GetMainFrame();
        if (!frame || !CViewClasses::Exists(RUNTIME_CLASS(CRPNetworkStatusForm)))
            return;
        frame->SetLeftPane(RUNTIME_CLASS(CRPBlankPane));
        frame->SetRightPane(1, RUNTIME_CLASS(CRPNetworkStatusForm));
    }
    void UpdateAllViews() override {
        if (CMainFrame* frame = GetMainFrame())
            frame->UpdateAllViews();
    }
    bool RequireOnline(bool showMessage) override { return GetMainFrame() && ::RequireOnline(showMessage); }
    void CommandPriorityAccess() override { g_sendModel.CommandPriorityAccess(0); }
    bool IsNetActive(uint8_t net) override { return g_sendModel.IsNetActive(net); }
    bool AskNewInstallationName(QString& name) override {
        CDlgNewInstallation dialog(GetMainFrame());
        if (DoModal(dialog) != QDialog::Accepted)
            return false;
        name = dialog.m_strName;
        return true;
    }
    void ClearSendModel() override { g_sendModel.DeleteAllNodes(); }
    void AddSendModelNode(uint8_t net, uint8_t node, bool accessEntry, int state) override {
        if (g_sendModel.AddNode(net, node, accessEntry))
            g_sendModel.GetNode(net, node)->SetState(uint8_t(state));
    }
};

// The communication form of the document's window marks the data and lights its Program button.
class CProgramDataChangedHost : public IDataChangedHost {
public:
    void MarkDataChanged(CCVDoc& doc) override {
        CMainFrame* frame = GetMainFrame();
        CCommControlForm* form = frame ? frame->GetCommForm() : nullptr;
        if (form && form->Document() == &doc)
            form->MarkDataChanged();
        else
            IDataChangedHost::MarkDataChanged(doc);
    }
};

class CProgramFrameHost : public IFrameHost {
public:
    void QueueSetTimeAllNets() override { g_sendModel.QueueSetTimeAllNets(); }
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
};

// The modem link dials with the program settings' modems and dialling rules.
class CProgramModemHost : public IModemHost {
public:
    const CDialingSettings& DialingSettings() override { return theApp.m_acbProgramSetting.m_dialing; }
    bool IsUnattendedRun() override { return g_bAutoUpdate || g_bAutoTimeSet; }
    // A call that ended fails the connection attempt the engine is making.
    void OnCallDisconnected() override {
        if (g_pCommEngine)
            g_pCommEngine->m_bConnectFailed = true;
    }
};

// Event texts read obstacle names from the open installation's images; a dial-in asks the send
// model for Priority Access.
class CProgramEventHost : public IEventHost {
public:
    std::optional<QString> ObstacleTransmitterName(const QString& fileName, int index) override {
        CCVDoc* doc = GetOpenDoc();
        if (!doc || index < 0 || index > 1)
            return std::nullopt;
        const QString path = doc->BuildPath(PATH_TARVIKS, fileName);
        CTKNodeSettingsMemory image;
        if (path.isEmpty() || !image.OpenImage(path, false, 0, 0, nullptr))
            return std::nullopt;
        uint8_t record[32] = {};
        image.GetSetObstacleTransmitter(record, index, true);
        return FromCp1252(reinterpret_cast<const char*>(record) + 8, 24);
    }
    void CommandPriorityAccess(uint8_t net) override { g_sendModel.CommandPriorityAccess(net); }
};

CProgramImageHost g_imageHost;
CProgramEventHost g_eventHost;
CProgramWireHost g_wireHost;
CProgramDocumentHost g_documentHost;
CProgramDataChangedHost g_dataChangedHost;
CProgramFrameHost g_frameHost;
CProgramModemHost g_modemHost;

} // namespace

void WireCorvane() {
    CHostSlot<IImageHost>::Install(&g_imageHost);
    CHostSlot<IWireHost>::Install(&g_wireHost);
    CHostSlot<IEventHost>::Install(&g_eventHost);
    CHostSlot<IDocumentHost>::Install(&g_documentHost);
    CHostSlot<IDataChangedHost>::Install(&g_dataChangedHost);
    CHostSlot<IFrameHost>::Install(&g_frameHost);
    CHostSlot<IModemHost>::Install(&g_modemHost);
    SetPercentProgressFactory(&OpenPercentProgressDlg);
    RegisterViewClasses();
    RegisterSetupClasses();
    g_pNet = &g_sendModel;
    g_pSerialComm = &g_serialComm;
    // Made once the application exists: the modem link runs timers and a notifier on its thread.
    static CModem modem;
    g_pModem = &modem;
    g_sendModel.m_fnQueue = []() -> std::optional<CNetCommandQueue> {
        CCVDoc* doc = GetOpenDoc();
        if (!doc)
            return std::nullopt;
        return DocumentQueue(*doc);
    };
    g_sendModel.m_fnShowNetworkStatus = [] { DocumentHost().ShowNetworkStatus(); };
    // Only the networks the communication form lists are served.
    g_sendModel.m_fnIsNetInList = [](uint8_t net) {
        return !g_pCommEngine || g_pCommEngine->IsNetInList(net);
    };
}
