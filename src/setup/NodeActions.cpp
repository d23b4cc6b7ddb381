// The actions of the network status form's node buttons: the node menu of a learned controller
// (settings, download, delete, update, reprogram, clear its queue, resets) and the install menu of a
// node that answers polls without a row, whose wizard learns it. Nothing here writes to the port:
// commands go to the send model or the queue on disk and the engine is kicked.

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "communication/NetStates.h"
#include "communication/UserMessages.h"
#include "database/BusyCursor.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "engine/CommEngine.h"
#include "engine/Net.h"
#include "engine/NetOperations.h"
#include "engine/NetRuns.h"
#include "memory_image/BlockChain.h"
#include "memory_image/NodeAddress.h"
#include "memory_image/TKNodeSettingsMemory.h"
#include "platform/MessageBox.h"
#include "setup/NewNodeWizard.h"
#include "setup/RPNetworkStatusForm.h"
#include "setup/ViewerLauncher.h"
#include "views/CommControlForm.h"
#include "views/DlgNetRuns.h"
#include "views/DoModal.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"
#include "views/ViewClasses.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPushButton>

namespace {

// Right 4, "Configure the current Installation".
constexpr int kConfigureRight = 4;

// The id is stored as the action's data, which is where OnNodeButton reads the chosen command. The
// menu owns the action, so the returned pointer is valid only as long as the menu.
QAction* AddCommand(QMenu& menu, const QString& text, int id) {
    QAction* action = menu.addAction(text);
    action->setObjectName(QStringLiteral("id%1").arg(id));
    action->setData(id);
    return action;
}

// A file name from a row names a file inside its folder only.
bool IsPlainFileName(const QString& name) {
    // Tarvik7.dat passes; an empty name, "..", "a/b" and "a\b" do not. The names that pass are
    // joined to a folder path and then deleted or compared, so a separator could reach a file
    // elsewhere.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The flag the Program button shows, read where it is kept: the button follows it only on the
// engine's next change.
bool IsProgramNeeded(CCVDoc* doc) {
    // An open document decides alone; the form's button is asked only when there is none, and
    // without a form the answer is no.
    if (doc)
        return doc->GetDataToProgram();
    CCommControlForm* form = GetCommForm();
    return form && form->IsProgramNeeded();
}

} // namespace

// Sets the state the other node actions work on: net, node, menu position and both row ids. The
// button id is 46000 + net * 10 + node, so 46023 is net 2, node 3. It must run before MakeNodeMenu
// and OnCommand.
void CRPNetworkStatusForm::SelectNode(int id) {
    m_nCurrentButton = id;
    m_ucNet = uint8_t((id - 46000) / 10);
    m_ucNode = uint8_t((id - 46000) % 10);
    QPushButton* button = NodeButton(m_ucNet, m_ucNode);
    m_ptMenu = button->mapToGlobal(button->rect().bottomRight());
    const QString record = button->text();
    const int colon = int(record.indexOf(QLatin1Char(':')));
    // The button text is "network row:controller row". "5:12" gives 5 and 12; "0:0", or a text
    // without a colon, gives 0, which the menu code takes as a node that has not been learned.
    m_lNodeID = colon < 0 ? 0 : record.left(colon).toInt();
    m_lTarvikID = colon < 0 ? 0 : record.mid(colon + 1).toInt();
}

// Builds the menu for the node chosen by SelectNode, or returns null when there is nothing to
// offer, after any message has been shown. The caller owns the menu.
std::unique_ptr<QMenu> CRPNetworkStatusForm::MakeNodeMenu() {
    // A node missing from the net object gets no menu, even if its button carries a controller
    // row. When online, the message depends on whether the last command sent went to this network.
    if (!g_pNet || !g_pNet->NodeExists(m_ucNet, m_ucNode)) {
        if (!RequireOnline(true))
            return nullptr;
        AfxMessageBox(g_ucLastSentType.load().net == m_ucNet
                          ? QStringLiteral("This node has not responded to a poll,")
                          : QStringLiteral("Must be connected to this network to execute this command."),
                      MB_ICONINFORMATION);
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(this);
    // A nonzero controller id means the node has a row and gets the full menu; zero leads to the
    // install menu below.
    if (m_lTarvikID != 0) {
        menu->setObjectName(QStringLiteral("nodeMenu"));
        AddCommand(*menu, QStringLiteral("&Setup"), ID_NODE_SETUP);
        QAction* download = AddCommand(*menu, QStringLiteral("D&ownload All Memory"), ID_NODE_DOWNLOAD);
        QAction* remove = AddCommand(*menu, QStringLiteral("&Delete"), ID_NODE_DELETE);
        QMenu* program = menu->addMenu(QStringLiteral("&Program"));
        program->setObjectName(QStringLiteral("programMenu"));
        QAction* update = AddCommand(*program, QStringLiteral("&Update node"), ID_NODE_UPDATE);
        QAction* reprogram =
            AddCommand(*program, QStringLiteral("&Reprogram entire node"), ID_NODE_REPROGRAM);
        QAction* clear =
            AddCommand(*program, QStringLiteral("Clear queue for this node"), ID_NODE_CLEAR_QUEUE);
        QMenu* control = menu->addMenu(QStringLiteral("&Real Time Control"));
        control->setObjectName(QStringLiteral("controlMenu"));
        QAction* reset = AddCommand(*control, QStringLiteral("&Reset Node"), ID_NODE_RESET);
        QAction* flags =
            AddCommand(*control, QStringLiteral("&Reset supervised flags"), ID_NODE_RESET_SUPERVISED);
        // Without the right only the settings open, read-only.
        if (!AfxCanOperatorDo(kConfigureRight)) {
            AfxMessageBox(QStringLiteral("AfxCanOperatorDo returned 0"));
            for (QAction* action : {download, remove, update, reprogram, clear, reset, flags})
                action->setEnabled(false);
        } else if (!RequireOnline(false)) {
            // When offline, the entry is enabled only if this node has something queued. When
            // online it stays enabled without a check, because OnClearNodeQueue offers to
            // disconnect and looks at the queue itself.
            clear->setEnabled(NodeHasQueuedCommands());
        }
        return menu;
    }
    // Both entries of the install menu need the right, so without it no menu appears at all,
    // unlike the node menu, which is shown with entries disabled.
    if (!AfxCanOperatorDo(kConfigureRight))
        return nullptr;
    menu->setObjectName(QStringLiteral("installMenu"));
    AddCommand(*menu, QStringLiteral("&Install Panel"), ID_NODE_INSTALL);
    AddCommand(*menu, QStringLiteral("D&ownload All Memory"), ID_NODE_DOWNLOAD);
    return menu;
}

// Handles a click from start to end: select the node, build its menu, let the operator choose,
// then run the command. A null menu ends it here.
void CRPNetworkStatusForm::OnNodeButton(int id) {
    SelectNode(id);
    std::unique_ptr<QMenu> menu = MakeNodeMenu();
    if (!menu)
        return;
    // Stays 0 when the menu is dismissed, and 0 runs nothing.
    int command = 0;
    // If a tracking function is set, it takes the place of the popup and returns the command id
    // itself.
    if (m_fnTrackMenu)
        command = m_fnTrackMenu(*menu, m_ptMenu);
    else if (QAction* chosen = menu->exec(m_ptMenu))
        command = chosen->data().toInt();
    // The command id has been copied out, so the menu can go before the handler runs; handlers may
    // open dialogs or replace the pane this form is shown in.
    menu.reset();
    if (command != 0)
        OnCommand(command);
}

// The id selects only the action; the node comes from the members SelectNode set. A caller that
// does not come through OnNodeButton must have selected the node first. Unknown ids are ignored.
void CRPNetworkStatusForm::OnCommand(int id) {
    switch (id) {
    case ID_NODE_SETUP:
        OnSetupNode();
        break;
    case ID_NODE_DELETE:
        OnDeleteNode();
        break;
    case ID_NODE_RESET:
        OnResetNode();
        break;
    case ID_NODE_REPROGRAM:
        OnReprogramNode();
        break;
    case ID_NODE_RESET_SUPERVISED:
        OnResetSupervisedFlags();
        break;
    case ID_NODE_UPDATE:
        OnUpdateNode();
        break;
    case ID_NODE_DOWNLOAD:
        OnTkDownload();
        break;
    case ID_NODE_INSTALL:
        OnInstallPanel();
        break;
    case ID_NODE_CLEAR_QUEUE:
        OnClearNodeQueue();
        break;
    default:
        break;
    }
}

// Narrows the shared command recordset to this network, asks the document about the node, and then
// removes the filter. A closed recordset or a database error counts as no commands.
bool CRPNetworkStatusForm::NodeHasQueuedCommands() {
    CCVDoc* doc = m_pDoc ? m_pDoc : GetOpenDoc();
    if (!doc || !doc->m_setNetCommands.IsOpen())
        return false;
    try {
        doc->m_setNetCommands.m_strFilter = Crit("Net") == m_ucNet;
        doc->m_setNetCommands.Requery();
        // Must be read before the filter is lifted, as the answer belongs to the filtered rows.
        const bool has = doc->HasNodeCommand(m_ucNet, m_ucNode);
        // The shared recordset is left unfiltered for its other users.
        doc->m_setNetCommands.m_strFilter = CCriteria();
        doc->m_setNetCommands.Requery();
        return has;
    } catch (const CDatabaseException& e) {
        doc->m_setNetCommands.m_strFilter = CCriteria();
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
        return false;
    }
}

void CRPNetworkStatusForm::OnSetupNode() {
    // The pages are read-only without the right; they check it themselves.
    if (CMainFrame* frame = GetMainFrame())
        frame->SetRightPane(2, RUNTIME_CLASS(CSingleTKSettingForm), WM_LOAD_NODE, WPARAM(m_lTarvikID));
}

// Removes a controller in all the places that know it: its row, its queued commands, both image
// files and the net object. Finally the button text is reset so that the node can be installed
// again.
void CRPNetworkStatusForm::OnDeleteNode() {
    if (!AfxCanOperatorDo(kConfigureRight))
        return;
    const QString question =
        QStringLiteral("%1%2%3%4")
            .arg(QStringLiteral("Re-installing a deleted panel will require re-entering all\n"),
                 QStringLiteral("information associated with it. I.E., Remote Devices, Relay\n"),
                 QStringLiteral("Schedules, Door Schedules, Obstacle Transmitters\nand Passwords.\n\n"),
                 QStringLiteral("        Are you sure you want to delete this TK/II?"));
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_lTarvikID != 0) {
        CSetTarviks2& controllers = g_setTarviks2;
        try {
            if (controllers.IsOpen() && controllers.FindFirst(Crit("TarvikID") == m_lTarvikID)) {
                // Address and file name are copied before Delete, because the row's fields can no
                // longer be relied on afterwards. They come from the row itself, not from the
                // button.
                const uint8_t net = controllers.m_NetAddress;
                const uint8_t node = controllers.m_NodeAddress;
                const QString fileName = controllers.GetFileName();
                // The row goes first: a row that cannot be deleted keeps its image and its queue.
                controllers.Delete();
                // With an engine on show the queue is cleared through it; otherwise the document
                // removes the commands itself, so the queue is cleaned up offline too.
                if (CCommEngine* engine = ShownEngine())
                    engine->RemoveNodeCommands(net, node);
                else if (CCVDoc* doc = GetOpenDoc())
                    doc->DeleteNodeCommands(net, node);
                CCVDoc* doc = GetOpenDoc();
                if (doc && IsPlainFileName(fileName)) {
                    // A missing file is no error.
                    QFile::remove(doc->BuildPath(PATH_TARVIKS, fileName));
                    QFile::remove(doc->BuildPath(PATH_LAST_PROGRAMMED, fileName));
                }
                // The node object is made inactive before RemoveNode, since the pointer must not
                // be used once the net has dropped it.
                if (g_pNet) {
                    if (CNode* object = g_pNet->GetNode(net, node))
                        object->SetActive(false);
                    g_pNet->RemoveNode(net, node);
                }
                MarkDataChanged();
            }
        } catch (const CDatabaseException& e) {
            AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
        }
    }
    // With "0:0" the next SelectNode reads a controller id of 0, and MakeNodeMenu offers the
    // install menu.
    NodeButton(m_ucNet, m_ucNode)->setText(QStringLiteral("0:0"));
    RefreshGrid();
}

// Rebuilds the controller's memory images from the database and queues the data that results. It
// stops quietly if the network or controller row is not found, or if the rebuild fails, so nothing
// is queued from a failed rebuild.
void CRPNetworkStatusForm::OnUpdateNode() {
    if (!AfxCanOperatorDo(kConfigureRight))
        return;
    CCVDoc* doc = GetOpenDoc();
    if (!doc)
        return;
    CBusyCursor busy;
    try {
        // The button knows only the network number. This row supplies the NodeID by which
        // controller rows refer to their network, and node addresses repeat from one network to
        // the next, so both are needed in the search below.
        if (!g_setTKNetworks.FindFirst(Crit("Net") == m_ucNet))
            return;
        if (!g_setTarviks2.FindFirst(Crit("NodeID") == g_setTKNetworks.m_NodeID &&
                                     Crit("NodeAddress") == m_ucNode))
            return;
        // Copied out so that the remaining steps do not depend on where the shared recordset
        // stands.
        const long id = g_setTarviks2.m_TarvikID;
        // Queued only; the network's next turn sends it.
        if (!doc->RebuildMemoryImages(id))
            return;
        if (g_pNet)
            g_pNet->ChangeNet(m_ucNet);
        doc->GenerateNetworkData(id);
        // Comes after GenerateNetworkData so that the count includes the commands just queued.
        if (CCommEngine* engine = ShownEngine())
            engine->UpdateQueueCount();
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
}

// Sets the program target first and then asks the engine to reprogram, so the target is already in
// place when the engine acts on the request.
void CRPNetworkStatusForm::OnReprogramNode() {
    if (!AfxCanOperatorDo(kConfigureRight))
        return;
    // One node alone is programmed only while nothing else waits; otherwise every controller is.
    if (!IsProgramNeeded(GetOpenDoc())) {
        ++g_programTarget.m_nCount;
        g_programTarget.m_ucNet = m_ucNet;
        g_programTarget.m_ucNode = m_ucNode;
    } else {
        ResetProgramTarget();
    }
    if (CCommEngine* engine = ShownEngine())
        engine->FORCEREPROGRAM(MakeNodeAddress(m_ucNet, m_ucNode));
}

// Works in a fixed order: go offline, check that something is queued, warn, remove the commands,
// then forget the last-programmed copy. Each refusal by the operator leaves the queue as it was.
void CRPNetworkStatusForm::OnClearNodeQueue() {
    if (!AfxCanOperatorDo(kConfigureRight))
        return;
    // Here a true result is the obstacle: the node's commands are dropped only after
    // disconnecting, so the engine is not sending from the queue while it is being cleared.
    if (RequireOnline(false)) {
        if (AfxMessageBox(QStringLiteral("You need to be offline to clear the queue for a node.\n\n"
                                         "Do you want to disconnect from the network?"),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        if (CCommControlForm* form = GetCommForm())
            form->DisconnectFromNet();
    }
    // Looked up only now, because commands may have been sent while the question was open and the
    // count seen when the menu was built may be out of date.
    if (!NodeHasQueuedCommands()) {
        AfxMessageBox(QStringLiteral("There are no commands in the queue for this node."));
        return;
    }
    const QString warning =
        QStringLiteral("%1\n\n%2\n%3")
            .arg(QStringLiteral("WARNING: Clearing the queue for this node may cause improper operation."),
                 QStringLiteral("IT IS STONGLY RECOMMENDED THAT YOU REPROGRAM ENTIRE NODE "),
                 QStringLiteral("TO ENSURE THAT IT HAS THE LASTEST INFORMATION."));
    if (AfxMessageBox(warning, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    if (CCommEngine* engine = ShownEngine())
        engine->RemoveNodeCommands(m_ucNet, m_ucNode);
    // The dropped commands never reached the node: without its last-programmed copy the next
    // Program sends the whole node instead of only what changed since.
    ForgetNetProgramming(m_ucNet, m_ucNode);
}

// Queues a poll command that carries one control byte: 0x80 from OnResetNode, 0x02 from
// OnResetSupervisedFlags. It checks neither the right nor the connection; the callers do. Without
// a shown engine the command just stays queued.
void CRPNetworkStatusForm::QueueNodeControl(uint8_t control) {
    if (!g_pNet)
        return;
    g_pNet->QueueCommand(new CCommCommand(POLL_COMMAND, m_ucNet, m_ucNode, 0x01, control, 0, 0, 0, 0, 0));
    if (CCommEngine* engine = ShownEngine())
        engine->ProcessQueue();
}

// A reset needs a live connection, unlike the supervised flags: queued offline, it would restart
// the controller at some later connection, when nobody expects it.
void CRPNetworkStatusForm::OnResetNode() {
    if (!AfxCanOperatorDo(kConfigureRight) || !RequireOnline(true))
        return;
    QueueNodeControl(0x80);
}

void CRPNetworkStatusForm::OnResetSupervisedFlags() {
    if (!AfxCanOperatorDo(kConfigureRight))
        return;
    // Off line it waits in the node's list for the network's next connection.
    QueueNodeControl(0x02);
}

// Refuses while commands wait for any network, not just this one, as the count covers the whole
// document.
void CRPNetworkStatusForm::OnInstallPanel() {
    if (!AfxCanOperatorDo(kConfigureRight))
        return;
    CCVDoc* doc = GetOpenDoc();
    if (doc && doc->GetNetCommandCount() > 0) {
        AfxMessageBox(QStringLiteral("Commands must be sent to the network before Installing a panel."),
                      MB_ICONEXCLAMATION);
        return;
    }
    // Nets and nodes count from 1 and the table from 0, so net 2, node 3 is entry [1][2]. It is
    // set before the wizard starts reading the node's memory.
    g_ucNodeState[m_ucNet - 1][m_ucNode - 1] = NODE_STATE_ALIVE;
    LearnNewNode();
}

// Runs the wizard and, if it is accepted, hands over to LearnNode. Database errors thrown there
// are caught and shown here.
void CRPNetworkStatusForm::LearnNewNode() {
    if (!RequireOnline(true))
        return;
    CCommControlForm* form = GetCommForm();
    // Being online is not enough: the wizard's memory request is answered only if the selected
    // network is the one this node is on.
    if (!form || form->GetSelectedNet() != m_ucNet) {
        AfxMessageBox(QStringLiteral("Must be online with the network this node is connected to."));
        return;
    }
    CNewNodeWizard wizard(m_ucNet, m_ucNode, this);
    if (DoModal(wizard) == QDialog::Accepted) {
        // The right is checked where the node is written, the wizard's run included.
        if (!AfxCanOperatorDo(kConfigureRight))
            return;
        CBusyCursor busy;
        try {
            // Besides testing that the network has a row, this makes it the current one; LearnNode
            // reads the network's id and password from it without searching again.
            if (!g_setTKNetworks.FindFirst(Crit("Net") == m_ucNet)) {
                AfxMessageBox(
                    QStringLiteral("You must learn the Master Node into this network before any slaves!"));
                return;
            }
            LearnNode(wizard);
        } catch (const CDatabaseException& e) {
            AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
            return;
        }
    }
    // Reached after a cancelled wizard as well, so the grid is redrawn in either case.
    RefreshGrid();
    try {
        if (g_setTarviks2.IsOpen())
            g_setTarviks2.Requery();
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
}

// Creates the row, then the image file, then fills the image with the names and address. The row
// has to come first because the file is named after its id. g_setTKNetworks must stand on this
// node's network; database errors are left to the caller.
void CRPNetworkStatusForm::LearnNode(const CNewNodeWizard& wizard) {
    CCVDoc* doc = GetOpenDoc();
    if (!doc)
        return;
    const CWizardNewNode1& names = *wizard.m_pPage1;
    const CWizardNewNode2& module = *wizard.m_pPage2;
    // Both network values are copied at the start, so later steps do not depend on that recordset
    // keeping its position.
    const qint32 networkRow = g_setTKNetworks.m_NodeID;
    const QString networkPassword = g_setTKNetworks.m_Password;

    CSetTarviks2& controllers = g_setTarviks2;
    controllers.AddNew();
    controllers.m_TarvikName = names.ControllerName();
    controllers.m_RelayAName = names.ChannelName(0);
    controllers.m_RelayBName = names.ChannelName(1);
    controllers.m_RelayCName = names.ChannelName(2);
    controllers.m_RelayDName = names.ChannelName(3);
    controllers.m_SubsetA = true;
    controllers.m_SubsetB = controllers.m_SubsetC = controllers.m_SubsetD = false;
    controllers.m_NodeID = networkRow;
    controllers.m_NodeAddress = m_ucNode;
    controllers.m_NetAddress = m_ucNet;
    // The first Update stores the row so that it gets its TarvikID; moving to its bookmark then
    // makes that id readable.
    controllers.Update();
    controllers.SetBookmark(controllers.GetLastModifiedBookmark());
    const qint32 id = controllers.m_TarvikID;
    controllers.Edit();
    // The second edit adds the file name, which could not be known before: id 12 gives
    // Tarvik12.dat.
    controllers.m_FileName = QString::asprintf("Tarvik%d.dat", id);
    controllers.Update();
    controllers.SetBookmark(controllers.GetLastModifiedBookmark());

    CTKNodeSettingsMemory image;
    const QString path = doc->BuildPath(PATH_TARVIKS, controllers.m_FileName);
    // The image takes the module type and firmware version that page 2 read from the controller.
    // The address argument is the button id less 46000, so net 2, node 3 is passed as 23.
    if (!image.OpenImage(path, true, module.m_ucModuleType, uint8_t(m_nCurrentButton - 46000),
                         module.m_version.data())) {
        // No row may stay without its image.
        controllers.Delete();
        AfxMessageBox(QStringLiteral("Error in saving data to TK/II file"));
        return;
    }
    // The master takes the network's password for remote access; the controller needs it in clear.
    if (m_ucNode == 1) {
        // The GetSet calls take a pointer to a variable, and false makes them store its value in
        // the image, hence the local copies here and below.
        QString password = networkPassword;
        image.GetSetRemoteAccessPassword(&password, false);
    }
    QString text = names.ControllerName();
    // The name slots used are 0 for the installation, 1 for the controller and 4 to 7 for channels
    // A to D; channel 2, which is C, goes to slot 6.
    image.GetSetName(&text, 1, false);
    for (int channel = 0; channel < 4; ++channel) {
        text = names.ChannelName(channel);
        image.GetSetName(&text, 4 + channel, false);
    }
    text = doc->m_strInstallationName;
    image.GetSetName(&text, 0, false);
    int address = m_ucNode;
    image.GetSetNetworkAddress(&address, false);
    // Uses the format SelectNode parses: network row 5 and controller 12 give "5:12", so the next
    // click brings up the full node menu instead of the install menu.
    NodeButton(m_ucNet, m_ucNode)->setText(QStringLiteral("%1:%2").arg(networkRow).arg(id));
    if (g_pNet)
        g_pNet->AddNode(m_ucNet, m_ucNode, controllers.m_AccessEntry);
    // Comes after all the settings above and before the file is closed, so the saved header goes
    // with the finished image.
    if (!image.SaveHeader(&image.m_file))
        AfxMessageBox(QStringLiteral("Error in saving data to TK/II file"));
    image.m_file.close();
    MarkDataChanged();
    if (RequireOnline(false))
        if (CCommEngine* engine = ShownEngine())
            engine->StartPollRound(1);
}

namespace {

// Test mode: the downloaded memory against the node's image file.
void CompareDownload(CCVDoc& doc, uint8_t net, uint8_t node, const QString& downloaded) {
    // Finds the controller's image by net and node address. The name of the downloaded file is
    // used only in the messages; the document knows which download to compare.
    QString image;
    try {
        if (g_setTarviks2.FindFirst(Crit("NetAddress") == net && Crit("NodeAddress") == node) &&
            IsPlainFileName(g_setTarviks2.GetFileName()))
            image = doc.BuildPath(PATH_TARVIKS, g_setTarviks2.GetFileName());
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
        return;
    }
    // CompareDownloadedImage reports two things: its result tells whether both files could be
    // read, and difference holds either COMPARE_EQUAL or the position of the first byte that
    // differs.
    int difference = CCVDoc::COMPARE_EQUAL;
    if (!doc.CompareDownloadedImage(image, &difference)) {
        AfxMessageBox(QStringLiteral("The downloaded memory could not be compared with the TK/II file.\n\n"
                                     "One of the files\n\n%1\n\nand\n\n%2\n\ncannot be read.")
                          .arg(downloaded, image),
                      MB_ICONEXCLAMATION);
    } else if (difference == CCVDoc::COMPARE_EQUAL) {
        AfxMessageBox(
            QStringLiteral("GOOD COMPARE\n\nFiles\n\n%1\n\nand\n\n%2\n\nare equal.").arg(downloaded, image));
    } else {
        AfxMessageBox(
            QStringLiteral("BAD COMPARE\n\nFiles\n\n%1\n\nand\n\n%2\n\nare not equal.")
                    .arg(downloaded, image) +
                QString::asprintf("\n\nThe first bad byte is at file location %d (decimal).", difference),
            MB_ICONEXCLAMATION);
    }
}

} // namespace

// Reads the node's whole memory into a file and opens it in the viewer. All refusals and questions
// come before the transfer starts, so an existing download is kept unless the operator agrees to
// replace it.
void CRPNetworkStatusForm::OnTkDownload() {
    if (!AfxCanOperatorDo(kConfigureRight) || !RequireOnline(true))
        return;
    CCVDoc* doc = GetOpenDoc();
    CCommEngine* engine = ShownEngine();
    if (!doc || !engine)
        return;
    // While programming data still waits for this network, the controller does not yet hold what
    // the installation's images say, so a download would show an outdated state.
    if (NetHasProgrammingData(m_ucNet)) {
        AfxMessageBox(QStringLiteral("Commands must be sent to this network before downloading this node."),
                      MB_ICONEXCLAMATION);
        return;
    }
    // The letter in the message comes from the net number: net 2 gives 'A' + 2 - 1, which is B.
    if (!engine->IsNetInList(m_ucNet)) {
        AfxMessageBox(QStringLiteral("Unable to download memory.\n\nNetwork %1 is currently disabled.")
                          .arg(QChar(u'A' + m_ucNet - 1)));
        return;
    }
    const QString path = doc->GetDownloadFileName(m_ucNet, m_ucNode);
    if (QFile::exists(path)) {
        // Anything but Yes means no download; the operator can then open the existing file
        // instead, and the method ends either way.
        if (AfxMessageBox(QStringLiteral("There currently exists a downloaded memory image for this node.\n"
                                         "Do you want to overwrite this image?"),
                          MB_YESNO | MB_ICONQUESTION) != IDYES) {
            if (AfxMessageBox(QStringLiteral("Do you want to view the last download from this node?"),
                              MB_YESNO | MB_ICONQUESTION) == IDYES)
                OpenInViewer(path);
            return;
        }
    }
    // Asked again because the connection may have been lost while the questions above were open.
    if (!RequireOnline(true))
        return;
    // Matters only when the download will be compared: changes not yet programmed are missing from
    // the controller, so a mismatch would not point to a memory error.
    if (g_bReportMemoryErrors && doc->GetDataToProgram() &&
        AfxMessageBox(
            QStringLiteral("%1\n\n%2")
                .arg(QStringLiteral(
                         "The file compare may not match because the Program Network button is enabled."),
                     QStringLiteral("Do you want to continue?")),
            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;

    CNodeDownload download(*engine, m_ucNet, m_ucNode, path);
    // Cleared before each run, since the flag is a member and would otherwise still hold the
    // result of an earlier cancelled download.
    m_bDownloadCancelled = false;
    download.m_pCancelledFlag = &m_bDownloadCancelled;
    CDlgDownloadNode dialog(download, this);
    if (dialog.RunModal() == RUN_OK) {
        if (g_bReportMemoryErrors)
            CompareDownload(*doc, m_ucNet, m_ucNode, path);
        // The viewer gets the file only once it is closed here.
        if (doc->m_nodeSettings.m_downloadFile.isOpen())
            doc->m_nodeSettings.m_downloadFile.close();
        // Cancelling is known from the flag and not from the dialog's result, so it is tested even
        // after RUN_OK; a cancelled download is not opened.
        if (!m_bDownloadCancelled) {
            // Disconnects only if the setting asks for it and no commands are left, so that queued
            // work is not cut off from the network.
            if (theApp.m_acbProgramSetting.m_bDisconnectAfterUpload && doc->GetNetCommandCount() == 0 &&
                RequireOnline(false))
                engine->DisconnectFromNet();
            OpenInViewer(path);
        }
        return;
    }
    // A failed or cancelled run may leave the file open, so it is closed on this path too.
    if (doc->m_nodeSettings.m_downloadFile.isOpen())
        doc->m_nodeSettings.m_downloadFile.close();
    // Only a real failure is reported; the operator already knows about a cancel.
    if (!m_bDownloadCancelled)
        AfxMessageBox(QStringLiteral("Error downloading the node."));
}
