// The panes and the communication control form for code outside the frame, and the two checks that
// a command needs: on line, or off line first.

#include "views/FrameHelpers.h"

#include "platform/MessageBox.h"
#include "views/CommControlForm.h"
#include "views/MainFrame.h"

QWidget* GetPaneWnd(int row, int column) {
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetPane(row, column) : nullptr;
}

CCommControlForm* GetCommForm() {
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->GetCommForm() : nullptr;
}

bool RequireOnline(bool showMessage) {
    CCommControlForm* form = GetCommForm();
    if (form && form->m_bConnected)
        return true;
    if (showMessage)
        AfxMessageBox(QStringLiteral("Must be connected to the network to execute this command."),
                      MB_ICONINFORMATION);
    return false;
}

bool GoOfflinePrompt(bool ask, bool resetView) {
    CCommControlForm* form = GetCommForm();
    if (form && form->m_bConnected) {
        if (ask && AfxMessageBox(QStringLiteral("To proceed with this function you will be taken offline.\n"
                                                "Do you want to proceed?"),
                                 MB_YESNO | MB_ICONQUESTION) == IDNO)
            return false;
        form->DisconnectFromNet();
    }
    if (resetView) {
        if (CMainFrame* frame = GetMainFrame())
            frame->OnViewMenu();
    }
    return true;
}
