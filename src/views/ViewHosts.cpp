// The document's way to the windows around it: prompts, recent files, the status pane, the nodes
// and the marking of changed data.
#include "views/ViewHosts.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "engine/Net.h"
#include "views/CommControlForm.h"
#include "views/DlgInstallations.h"
#include "views/DoModal.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

namespace {

// The document asks the main window while there is one; without it nothing is asked or shown.
class CProgramDocumentHost : public IDocumentHost {
public:
    // Passes the document's requests on to the main window and the send model. The window is
    // looked up anew at each call, so the hosts can be installed before it exists and still answer
    // after it is gone. Requests about nodes go straight to the send model, which is held by
    // reference and must outlive the hosts. CViewHosts owns both host objects, and nothing reaches
    // them until Install has been called.
    explicit CProgramDocumentHost(CNet& sendModel) : m_sendModel(sendModel) {}
    // With no window the answer is true, so the caller goes on as if the user had agreed. The
    // leading :: is needed, since the plain name would call this method again.
    bool GoOfflinePrompt(bool ask, bool resetView) override {
        return !GetMainFrame() || ::GoOfflinePrompt(ask, resetView);
    }
    void AddToRecentFiles(const QString& path) override {
        if (GetMainFrame())
            theApp.AddToRecentFileList(path);
    }
    void ShowNetworkStatus() override {
        CMainFrame* frame = GetMainFrame();
        // Checked before either pane changes, so an unregistered status form leaves the left pane
        // as it was.
        if (!frame || !CViewClasses::Exists(RUNTIME_CLASS(CRPNetworkStatusForm)))
            return;
        frame->SetLeftPane(RUNTIME_CLASS(CRPBlankPane));
        frame->SetRightPane(1, RUNTIME_CLASS(CRPNetworkStatusForm));
    }
    void UpdateAllViews() override {
        if (CMainFrame* frame = GetMainFrame())
            frame->UpdateAllViews();
    }
    // With no window this answers false, the opposite of GoOfflinePrompt.
    bool RequireOnline(bool showMessage) override { return GetMainFrame() && ::RequireOnline(showMessage); }
    void CommandPriorityAccess() override { m_sendModel.CommandPriorityAccess(0); }
    bool IsNetActive(uint8_t net) override { return m_sendModel.IsNetActive(net); }
    bool AskNewInstallationName(QString& name) override {
        CDlgNewInstallation dialog(GetMainFrame());
        if (DoModal(dialog) != QDialog::Accepted)
            return false;
        name = dialog.m_strName;
        return true;
    }
    void ClearSendModel() override { m_sendModel.DeleteAllNodes(); }
    void AddSendModelNode(uint8_t net, uint8_t node, bool accessEntry, int state) override {
        // The node is fetched for its state only after AddNode has accepted it.
        if (m_sendModel.AddNode(net, node, accessEntry))
            m_sendModel.GetNode(net, node)->SetState(uint8_t(state));
    }

private:
    CNet& m_sendModel;
};

// The communication form of the document's window marks the data and lights its Program button.
class CProgramDataChangedHost : public IDataChangedHost {
public:
    void MarkDataChanged(CCVDoc& doc) override {
        CMainFrame* frame = GetMainFrame();
        CCommControlForm* form = frame ? frame->GetCommForm() : nullptr;
        // A form showing another document must not be marked, so that case takes the base class's
        // handling, as does having no form.
        if (form && form->Document() == &doc)
            form->MarkDataChanged();
        else
            IDataChangedHost::MarkDataChanged(doc);
    }
};

} // namespace

struct CViewHosts::Hosts {
    explicit Hosts(CNet& sendModel) : document(sendModel) {}
    CProgramDocumentHost document;
    CProgramDataChangedHost dataChanged;
};

CViewHosts::CViewHosts(CNet& sendModel) : m_hosts(std::make_unique<Hosts>(sendModel)) {}

// Defined here because unique_ptr needs the complete Hosts type to delete it.
CViewHosts::~CViewHosts() = default;

// The slots are given plain addresses inside m_hosts, so this object must live as long as the
// document may call a host.
void CViewHosts::Install() {
    CHostSlot<IDocumentHost>::Install(&m_hosts->document);
    CHostSlot<IDataChangedHost>::Install(&m_hosts->dataChanged);
}
