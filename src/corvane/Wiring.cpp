#include "corvane/Wiring.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "communication/WireHost.h"
#include "memory_image/ImageHost.h"
#include "platform/PercentProgress.h"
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

// Until the send model exists, the document keeps the node states it would hold.
class CProgramWireHost : public IWireHost {
public:
    bool NodeExists(uint8_t net, uint8_t node) override {
        CCVDoc* doc = GetOpenDoc();
        return doc && doc->GetModelNodeState(net, node) != CCVDoc::MODEL_NO_NODE;
    }
    bool HasNodeCommand(uint8_t net, uint8_t node) override {
        CCVDoc* doc = GetOpenDoc();
        return doc && doc->HasNodeCommand(net, node);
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
};

CProgramImageHost g_imageHost;
CProgramWireHost g_wireHost;
CProgramDocumentHost g_documentHost;
IFrameHost g_frameHost;

} // namespace

void WireCorvane() {
    CHostSlot<IImageHost>::Install(&g_imageHost);
    CHostSlot<IWireHost>::Install(&g_wireHost);
    CHostSlot<IDocumentHost>::Install(&g_documentHost);
    CHostSlot<IFrameHost>::Install(&g_frameHost);
    SetPercentProgressFactory(&OpenPercentProgressDlg);
    RegisterViewClasses();
}
