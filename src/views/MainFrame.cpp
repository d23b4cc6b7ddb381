// The main window: commands and keys, the panes it swaps by view class, the title, the update of
// every view. A replaced view saves as it closes and is deleted once its command has returned.

#include "views/MainFrame.h"
#include "views/AppStartup.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/ProgramHelpers.h"
#include "engine/ScheduledRun.h"
#include "memory_image/TKMemory.h"
#include "platform/MessageBox.h"
#include "views/CommControlForm.h"
#include "views/DocCommands.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/FrameHost.h"
#include "views/RPListView.h"
#include "views/ViewClasses.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

namespace {

// The first main window constructed registers itself here, and only its own destructor clears the
// pointer. A second window built while the first exists leaves it alone.
CMainFrame* s_mainFrame = nullptr;

// The usual height of the left form in the column. A taller form asks for more, and a short column
// gives it less; see KeepCommFormWhole.
constexpr int kLeftFormHeight = 360;
constexpr int kLeftColumnWidth = 185;

// The seven view buttons, in the order they are marked.
constexpr int kViewButtons[] = {ID_VIEW_MONITOR, ID_VIEW_NETWORK,         ID_VIEW_CARDHOLDER_SETS,
                                ID_VIEW_MEDIA,   ID_VIEW_GLOBAL_SETTINGS, ID_VIEW_BUTTON_32873,
                                ID_VIEW_MENU};

// Shows the wait cursor for the life of the object. Qt keeps override cursors on a stack, so each
// set needs its restore; tying the pair to a scope keeps them matched on every way out.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A pane's form scrolls when the window is smaller than the form, so that on a small screen the
// window keeps its place and its status bar. The left column is as wide as its form and a scroll
// bar beside it; the right pane scrolls either way.
QScrollArea* HoldPane(QWidget* view, bool left) {
    // The holder has no parent yet; the splitter the caller puts it in takes ownership, and the
    // holder in turn owns the view.
    auto* holder = new QScrollArea;
    holder->setObjectName(left ? QStringLiteral("leftPaneHolder") : QStringLiteral("rightPaneHolder"));
    holder->setFrameShape(QFrame::NoFrame);
    // The view grows with the pane and is scrolled only once the pane is smaller than the view's
    // minimum size.
    holder->setWidgetResizable(true);
    if (left) {
        holder->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With no horizontal scroll bar, a column narrower than its form would cut it off. So the
        // minimum width counts the vertical bar even while it is hidden: a form of 170 and a bar
        // of 15 give 185.
        const int formWidth = qMax(view->minimumWidth(), view->minimumSizeHint().width());
        holder->setMinimumWidth(formWidth + holder->verticalScrollBar()->sizeHint().width());
    }
    holder->setWidget(view);
    return holder;
}

// Out of the splitter at once, deleted once the command that replaced it has returned.
void DropHolder(QScrollArea*& holder) {
    // Clearing the parent takes the holder out of the splitter now, so the indexes and the pane
    // count are right for the insert that follows. The caller's pointer is cleared too, since the
    // holder stays alive only until the event loop deletes it.
    if (!holder)
        return;
    holder->hide();
    holder->setParent(nullptr);
    holder->deleteLater();
    holder = nullptr;
}

} // namespace

CMainFrame* GetMainFrame() {
    return s_mainFrame;
}

CMainFrame::CMainFrame(CCVDoc* document, QWidget* parent) : QMainWindow(parent), m_pDocument(document) {
    setObjectName(QStringLiteral("mainFrame"));
    if (!s_mainFrame)
        s_mainFrame = this;
    // A new main window starts out of test mode and with no programming target.
    g_bReportMemoryErrors = false;
    g_nNakCount = 0;
    ResetProgramTarget();

    setWindowTitle(QStringLiteral("Corvane"));
    // The document becomes the active one before any pane is created. CreateCommands has to run
    // before the two update calls further down, because UpdateCommandUI uses its actions without
    // testing for nullptr.
    RegisterActiveDocument();
    CreateCommands();
    CreateBars();
    OnCreateClient();
    // OnCreateClient has just put up the blank pane and the navigation help, the same pair
    // OnViewMenu shows, so that button is marked. The title stays the plain program name until the
    // first SetPaneTitle.
    UpdateViewButtons(ID_VIEW_MENU);
    UpdateCommandUI();
    if (m_pDocument) {
        // The window is the context object of the connection, so Qt drops it when the window is
        // destroyed and the lambda never runs on a dead frame.
        connect(m_pDocument, &CCVDoc::DataToProgramChanged, this, [this](bool flag) {
            if (flag)
                AddTrayIcon();
            else
                RemoveTrayIcon();
        });
    }
}

CMainFrame::~CMainFrame() {
    // Runs before Qt deletes the child widgets, so panes destroyed after it already get nullptr
    // from GetMainFrame. The active document is cleared only if it is still this window's; one set
    // by others in the meantime stays.
    if (s_mainFrame == this) {
        s_mainFrame = nullptr;
        if (GetActiveDoc() == m_pDocument)
            SetActiveDoc(nullptr);
    }
}

void CMainFrame::RegisterActiveDocument() {
    // Only the registered main window may set the active document; a second window leaves the
    // first one's in place.
    if (s_mainFrame != this)
        return;
    SetActiveDoc(m_pDocument);
}

void CMainFrame::UpdateAllViews() {
    // A dynamic_cast of nullptr gives nullptr, so an empty pane is passed over just like a view
    // that has no update.
    for (QWidget* pane : {m_pLeftView, m_pRightView, static_cast<QWidget*>(m_pCommForm)}) {
        if (auto* view = dynamic_cast<CUpdatableView*>(pane))
            view->OnUpdate();
    }
}

void CMainFrame::OnCreateClient() {
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    m_wndSplitter->setObjectName(QStringLiteral("outerSplitter"));
    m_wndSplitter->setChildrenCollapsible(true);
    m_wndColumnSplitter = new QSplitter(Qt::Vertical, m_wndSplitter);
    m_wndColumnSplitter->setObjectName(QStringLiteral("columnSplitter"));
    m_wndSplitter->addWidget(m_wndColumnSplitter);

    m_pLeftView = CViewClasses::Create(RUNTIME_CLASS(CRPBlankPane));
    m_pLeftHolder = HoldPane(m_pLeftView, true);
    m_wndColumnSplitter->addWidget(m_pLeftHolder);
    // The communication form goes into the column directly, without a scroll holder, and is
    // created only here. Changes of view replace the panes around it, so m_pCommForm stays valid
    // while the window lives.
    m_pCommForm = new CCommControlForm;
    m_pCommForm->setObjectName(RUNTIME_CLASS(CCommControlForm));
    m_wndColumnSplitter->addWidget(m_pCommForm);
    m_pRightView = CViewClasses::Create(RUNTIME_CLASS(CRPNavigationHelp));
    m_pRightHolder = HoldPane(m_pRightView, false);
    m_wndSplitter->addWidget(m_pRightHolder);

    KeepCommFormWhole();
    // Index 1 is the right pane: it takes the growth of the window while the left column keeps its
    // width.
    m_wndSplitter->setStretchFactor(1, 1);
    m_wndSplitter->setSizes({kLeftColumnWidth, 1000});
    setCentralWidget(m_wndSplitter);
    m_pActiveView = m_pCommForm;
}

// Creates the action, links it to its handler and files it under the command number, where
// OnCommand, UpdateCommandUI and UpdateViewButtons find it. The window owns the action.
QAction* CMainFrame::AddCommand(int command, const QString& text, void (CMainFrame::*handler)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(QStringLiteral("command%1").arg(command));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    m_actions.insert(command, action);
    // Adding the action to the window itself lets its key work even when it is in no menu, as with
    // the F9 and F10 commands.
    addAction(action);
    return action;
}

void CMainFrame::CreateCommands() {
    struct ViewCommand {
        int command;
        const char* text;
        Qt::Key key;
        void (CMainFrame::*handler)();
    };
    const ViewCommand views[] = {
        {ID_VIEW_MENU, "Men&u", Qt::Key_unknown, &CMainFrame::OnViewMenu},
        {ID_VIEW_NETWORK, "&Network\tF2", Qt::Key_F2, &CMainFrame::OnViewNetwork},
        {ID_VIEW_MONITOR, "&Monitor\tF3", Qt::Key_F3, &CMainFrame::OnViewMonitor},
        {ID_VIEW_MEDIA, "&Media\tF4", Qt::Key_F4, &CMainFrame::OnViewMedia},
        {ID_VIEW_CARDHOLDER_SETS, "&Cardholder sets\tF5", Qt::Key_F5, &CMainFrame::OnViewCardholderSets},
        {ID_VIEW_EVENT_LOG, "&Event log report\tF6", Qt::Key_F6, &CMainFrame::OnViewEventLog},
        {ID_VIEW_GLOBAL_SETTINGS, "&Global installation settings\tF7", Qt::Key_F7,
         &CMainFrame::OnViewGlobalSettings},
    };
    QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("menuFile"));
    fileMenu->addAction(AddCommand(ID_FILE_NEW, QStringLiteral("&New"), &CMainFrame::OnFileNew));
    fileMenu->addAction(AddCommand(ID_FILE_OPEN, QStringLiteral("&Open..."), &CMainFrame::OnFileOpen));
    QAction* saveAs = AddCommand(ID_FILE_SAVE_AS, QStringLiteral("Save &As..."), &CMainFrame::OnFileSaveAs);
    saveAs->setStatusTip(QStringLiteral("Save the active document with a new name"));
    fileMenu->addAction(saveAs);
    m_pRecentSeparator = fileMenu->addSeparator();
    // The recent files are filled in again each time the menu opens, so the list is current
    // without anyone having to report a change.
    connect(fileMenu, &QMenu::aboutToShow, this, [this, fileMenu] { FillRecentFiles(fileMenu); });

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    viewMenu->setObjectName(QStringLiteral("menuView"));
    for (const ViewCommand& v : views) {
        QAction* action = AddCommand(v.command, QString::fromLatin1(v.text), v.handler);
        // Triggering a checkable action flips its check mark by itself.
        action->setCheckable(true);
        if (v.key != Qt::Key_unknown)
            action->setShortcut(QKeySequence(v.key));
        viewMenu->addAction(action);
    }
    m_pSetupMenu = CreateSetupMenu();
    menuBar()->addMenu(m_pSetupMenu);
    QMenu* reportsMenu = menuBar()->addMenu(QStringLiteral("Reports"));
    reportsMenu->setObjectName(QStringLiteral("menuReports"));
    reportsMenu->addAction(
        AddCommand(ID_VIEW_REPORTS, QStringLiteral("&Various Reports"), &CMainFrame::OnViewReports));

    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpMenu->setObjectName(QStringLiteral("menuHelp"));
    helpMenu->addAction(
        AddCommand(ID_APP_ABOUT, QStringLiteral("&About Corvane..."), &CMainFrame::OnAppAbout));

    // The document's commands; the toolbar's drop-down menu and the Setup menu show them.
    const struct {
        int command;
        const char* prompt;
        void (CMainFrame::*handler)();
    } documentCommands[] = {
        {ID_BACKUP, "Backup the Installation", &CMainFrame::OnBackup},
        {ID_RESTORE, "Restore a backup of the Installation", &CMainFrame::OnRestore},
        {ID_MIGRATE, "Migrate installations from a previous version to Corvane", &CMainFrame::OnMigrate},
    };
    AddCommand(ID_SETUP_CORVANE, QString(), &CMainFrame::OnSetup)
        ->setStatusTip(QStringLiteral("Program setup"));
    for (const auto& c : documentCommands)
        AddCommand(c.command, QString(), c.handler)->setStatusTip(QString::fromLatin1(c.prompt));

    // Hidden commands: keys only.
    AddCommand(ID_TEST_MODE, QString(), &CMainFrame::OnTestMode)->setShortcut(QKeySequence(Qt::Key_F9));
    AddCommand(ID_BACKUP_WARNING, QString(), &CMainFrame::OnBackupWarning)
        ->setShortcut(QKeySequence(Qt::Key_F10));
    QAction* setTime = AddCommand(ID_SET_INSTALLATION_TIME, QStringLiteral("Set installation time"),
                                  &CMainFrame::OnSetInstallationTime);
    setTime->setStatusTip(QStringLiteral("Set the time for the whole installation"));
    setTime->setToolTip(QStringLiteral("Set installation time"));
    AddCommand(ID_PRIORITY_ACCESS, QStringLiteral("Priority Access"), &CMainFrame::OnPriorityAccess);

    connect(viewMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    connect(reportsMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::FillRecentFiles(QMenu* fileMenu) {
    UpdateCommandUI();
    // Deleting a QAction also removes it from the menu. The list is cleared right after, so no
    // dangling pointer is deleted at the next opening.
    for (QAction* action : std::as_const(m_recentActions))
        delete action;
    m_recentActions.clear();
    const QStringList recent = theApp.GetRecentFileList();
    for (int n = 0; n < recent.size(); ++n) {
        // The entries count from 1 while the index counts from 0: n = 0 gives "&1" and the file
        // name, with 1 as the access key. These actions are not put in m_actions, so OnCommand
        // does not find them.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(n + 1).arg(recent[n]), fileMenu);
        action->setObjectName(QStringLiteral("command%1").arg(ID_FILE_MRU_FIRST + n));
        // The action keeps the position in the recent list, not the path; the file is looked up by
        // that position when the entry is chosen.
        connect(action, &QAction::triggered, this, [n] { CAppStartup::OnOpenRecentFile(n); });
        fileMenu->addAction(action);
        m_recentActions << action;
    }
    m_pRecentSeparator->setVisible(!recent.isEmpty());
}

void CMainFrame::OnFileNew() {
    CAppStartup::OnFileNew();
}

void CMainFrame::OnFileOpen() {
    CAppStartup::OnFileOpen();
}

void CMainFrame::OnFileSaveAs() {
    CDocCommands::OnFileSaveAs();
}

void CMainFrame::OnSetup() {
    FrameHost().ShowProgramSetup();
}

void CMainFrame::OnBackup() {
    CDocCommands::OnBackup();
}

void CMainFrame::OnRestore() {
    CDocCommands::OnRestore();
}

void CMainFrame::OnMigrate() {
    CDocCommands::OnMigrate();
}

void CMainFrame::UpdateCommandUI() {
    // Each action named here must have been made by CreateCommands, as value() gives nullptr for
    // an unknown command and the result is used at once.
    m_actions.value(ID_FILE_NEW)->setEnabled(AfxCanOperatorDo(4));
    m_actions.value(ID_BACKUP)->setEnabled(CDocCommands::OnUpdateBackup());
    m_actions.value(ID_RESTORE)->setEnabled(CDocCommands::OnUpdateRestore());
    m_actions.value(ID_VIEW_MONITOR)->setEnabled(AfxCanOperatorDo(3));
    m_actions.value(ID_VIEW_EVENT_LOG)->setEnabled(AfxCanOperatorDo(1));
    m_actions.value(ID_VIEW_REPORTS)->setEnabled(AfxCanOperatorDo(1));
}

bool CMainFrame::OnCommand(int command) {
    // The rights are applied before the enabled test, so the command is judged by the operator's
    // present rights and not by those at the last opening of a menu.
    UpdateCommandUI();
    QAction* action = m_actions.value(command);
    if (!action) {
        // Commands the frame does not know go to the active view, the communication form.
        return SendMessage(m_pActiveView, WM_COMMAND, static_cast<WPARAM>(command), 0) != 0;
    }
    if (!action->isEnabled())
        return false;
    // True means only that the handler was started; a handler that returns early or shows a
    // refusal still counts as carried out.
    action->trigger();
    return true;
}

LRESULT CMainFrame::OnMessage(unsigned int message, WPARAM wParam, LPARAM) {
    // The command number is the low word of wParam and the high word is dropped: 0x00018000
    // becomes 0x8000.
    if (message == WM_COMMAND)
        return OnCommand(static_cast<int>(wParam & 0xFFFF)) ? 1 : 0;
    // close() returns false when closeEvent ignores the event, so the sender gets 0 if the window
    // stays open.
    if (message == WM_CLOSE)
        return close() ? 1 : 0;
    return 0;
}

QString CMainFrame::ViewTitle(int title) {
    static const char* const titles[] = {
        "Network Settings",
        "Local TK/II Settings",
        "Global Network Settings",
        "Corvane",
        "Event Log Report",
        "Block Coded Cards",
        "Block Coded Transmitters",
        "Entry codes",
        "Telephone Directory",
        "Monitor and Control",
        "Cardholders",
        "Cardholder Set",
        "Media",
        "Reports",
        "Navigation Help",
    };
    // Only the low byte of the number counts, taken as signed: 257 becomes 1 and gives "Network
    // Settings", 255 becomes -1 and gives an empty title. The range test comes after the
    // conversion, so the index stays within the 15 titles.
    const auto n = static_cast<signed char>(title);
    if (n < 1 || n > 15)
        return QString();
    return QString::fromLatin1(titles[n - 1]);
}

void CMainFrame::SetPaneTitle(int title) {
    const QString name = m_pDocument ? m_pDocument->m_strInstallationName : QString();
    // Both texts go in with one arg call, so a "%2" inside an installation name is not taken for
    // the place of the title. Without a document the title starts with " - ".
    setWindowTitle(QStringLiteral("%1 - %2").arg(name, ViewTitle(title)));
}

void CMainFrame::UpdateViewButtons(int command) {
    // A command that is not in the list, such as ID_VIEW_REPORTS, releases every button in it.
    // setChecked does not emit triggered, so marking a button never runs its view command.
    for (int id : kViewButtons) {
        if (QAction* action = m_actions.value(id))
            action->setChecked(id == command);
    }
}

QWidget* CMainFrame::GetPane(int row, int column) const {
    if (row == 0 && column == 1)
        return m_pRightView;
    if (row == 0 && column == 0)
        return m_pLeftView;
    if (row == 1 && column == 0)
        return m_pCommForm;
    return nullptr;
}

void CMainFrame::CloseView(QWidget* view) {
    if (!view)
        return;
    // A list in the middle of its search is taken out now and closed once the search has stopped.
    if (auto* list = qobject_cast<CRPListView*>(view)) {
        // When this returns true the list lives on without a parent, and the stored function is
        // what closes and deletes it. Otherwise it is closed like any other view below.
        if (list->DeferUntilSearchEnds([list] {
                list->close();
                list->deleteLater();
            })) {
            view->hide();
            view->setParent(nullptr);
            return;
        }
    }
    // The view saves its data when it is closed; it may be running the very command that replaces it,
    // so it is taken out now and deleted once that command has returned.
    view->close();
    // Clearing the parent also takes the view out of its scroll holder; a view left inside would
    // be deleted along with the holder, even in the middle of a search.
    view->setParent(nullptr);
    view->deleteLater();
}

void CMainFrame::KeepCommFormWhole() {
    // The communication form is never folded away: the left form takes its usual height, or the
    // height it needs, as far as the column has room beyond the communication form, which takes the
    // rest.
    const int comm = m_wndColumnSplitter->indexOf(m_pCommForm);
    if (comm < 0)
        return;
    m_wndColumnSplitter->setCollapsible(comm, false);
    const int commHeight = m_pCommForm->minimumSizeHint().expandedTo(m_pCommForm->minimumSize()).height();
    const int total = m_wndColumnSplitter->height();
    QWidget* form = m_pLeftHolder ? m_pLeftHolder->widget() : nullptr;
    const int formHeight =
        form ? qMax(kLeftFormHeight, qMax(form->minimumHeight(), form->minimumSizeHint().height()))
             : kLeftFormHeight;
    // With a form height of 360 and a communication form of 250, a column of 700 gives 360 and
    // 340, and a column of 500 gives 250 and 250. A column not yet laid out, or too short for the
    // communication form alone, asks for both full heights and leaves the sharing to the splitter.
    const int left = total > commHeight ? qMin(formHeight, total - commHeight) : formHeight;
    m_wndColumnSplitter->setSizes({left, qMax(commHeight, total - left)});
}

void CMainFrame::SetLeftPane(const QString& viewClass) {
    // Commands the frame does not know go to the active view, so it is set to the form that
    // outlasts the swap before the old pane is taken down.
    m_pActiveView = m_pCommForm;
    // The view is closed before its holder is dropped, and the pointer is cleared before the new
    // view is created. If the class gives no view, the pane stays empty and GetPane returns
    // nullptr for it.
    CloseView(m_pLeftView);
    m_pLeftView = nullptr;
    DropHolder(m_pLeftHolder);
    QWidget* view = CViewClasses::Create(viewClass);
    if (view) {
        m_pLeftHolder = HoldPane(view, true);
        m_wndColumnSplitter->insertWidget(0, m_pLeftHolder);
        KeepCommFormWhole();
        m_pLeftView = view;
    }
    // The column takes its own width again, whatever the form before it needed.
    const QList<int> sizes = m_wndSplitter->sizes();
    if (sizes.size() == 2) {
        // Sizes of 260 and 940 with a width of 185 become 185 and 1015. Before the first layout
        // both sizes are 0, the rest is negative, and 1000 is used instead.
        const int width = qMax(kLeftColumnWidth, m_wndColumnSplitter->minimumSizeHint().width());
        // Before the window has its size the right pane takes the rest once it is shown.
        const int rest = sizes[0] + sizes[1] - width;
        m_wndSplitter->setSizes({width, rest > 0 ? rest : 1000});
    }
    m_wndColumnSplitter->setFocus();
}

void CMainFrame::SetRightPane(int title, const QString& viewClass, unsigned int message, WPARAM wParam,
                              LPARAM lParam) {
    m_pActiveView = m_pCommForm;
    // Read before the old pane goes, because taking it out of the splitter hands its space to the
    // column and the user's division would be lost.
    const QList<int> sizes = m_wndSplitter->sizes();
    CloseView(m_pRightView);
    DropHolder(m_pRightHolder);
    m_pRightView = CViewClasses::Create(viewClass);
    if (m_pRightView) {
        m_pRightHolder = HoldPane(m_pRightView, false);
        m_wndSplitter->insertWidget(1, m_pRightHolder);
        // The stretch belongs to the pane widget: a new right pane takes the window's growth again.
        m_wndSplitter->setStretchFactor(1, 1);
        // Restored only when there is one size for each pane. If the right pane was empty before,
        // one size was read for what are now two panes, and the splitter shares out the space
        // itself.
        if (sizes.size() == m_wndSplitter->count())
            m_wndSplitter->setSizes(sizes);
        if (message != 0)
            SendMessage(m_pRightView, message, wParam, lParam);
    }
    // Set after the message, so this title replaces one the view may have set while handling it.
    // It changes even when no view could be created.
    SetPaneTitle(title);
}

void CMainFrame::ShowViews(int command, const QString& left, const QString& right, int firstTitle,
                           int title) {
    // Both classes are checked before either pane is touched, so a missing one leaves the old
    // pair, title and buttons as they were.
    if (!CViewClasses::Exists(left) || !CViewClasses::Exists(right))
        return;
    SetLeftPane(left);
    SetRightPane(firstTitle, right);
    // The right pane first comes up under firstTitle and the final title follows: the menu view
    // passes 11 and then 15, so the window ends up with "Navigation Help".
    if (title != firstTitle)
        SetPaneTitle(title);
    UpdateViewButtons(command);
}

void CMainFrame::OnViewMenu() {
    ShowViews(ID_VIEW_MENU, RUNTIME_CLASS(CRPBlankPane), RUNTIME_CLASS(CRPNavigationHelp), 11, 15);
}

void CMainFrame::OnViewNetwork() {
    ShowViews(ID_VIEW_NETWORK, RUNTIME_CLASS(CMainMenu), RUNTIME_CLASS(CRPNetworkStatusForm), 1, 1);
}

void CMainFrame::OnViewMonitor() {
    // The handler is public and can be called without its action, so it tests the right itself as
    // well as relying on the disabled menu entry. The event log and the reports do the same.
    if (!AfxCanOperatorDo(3))
        return;
    ShowViews(ID_VIEW_MONITOR, RUNTIME_CLASS(CMenuMonitorDlg), RUNTIME_CLASS(CMonitorForm), 10, 10);
}

void CMainFrame::OnViewMedia() {
    ShowViews(ID_VIEW_MEDIA, RUNTIME_CLASS(CMenuMedias), RUNTIME_CLASS(CRPBlankPane), 13, 13);
}

void CMainFrame::OnViewCardholderSets() {
    ShowViews(ID_VIEW_CARDHOLDER_SETS, RUNTIME_CLASS(CMenuUsers), RUNTIME_CLASS(CRPBlankPane), 11, 11);
}

void CMainFrame::OnViewEventLog() {
    if (!AfxCanOperatorDo(1))
        return;
    ShowViews(ID_VIEW_EVENT_LOG, RUNTIME_CLASS(CMenuEventLog), RUNTIME_CLASS(CRPBlankPane), 11, 5);
}

void CMainFrame::OnViewGlobalSettings() {
    ShowViews(ID_VIEW_GLOBAL_SETTINGS, RUNTIME_CLASS(CMainMenu), RUNTIME_CLASS(CNetworkSettingDlg), 3, 3);
}

void CMainFrame::OnViewReports() {
    if (!AfxCanOperatorDo(1))
        return;
    ShowViews(ID_VIEW_REPORTS, RUNTIME_CLASS(CMenuReports), RUNTIME_CLASS(CRPBlankPane), 11, 14);
}

void CMainFrame::OnPriorityAccess() {
    // The document's own command.
    if (m_pDocument)
        m_pDocument->OnPriorityAccess();
}

void CMainFrame::OnAppAbout() {
    CAppStartup::OnAppAbout();
}

void CMainFrame::OnTestMode() {
    // Switching off works in any state, but switching on needs the network disconnected. The flag
    // changes only after the message box has been answered.
    if (g_bReportMemoryErrors) {
        AfxMessageBox(QStringLiteral("Disable Test Mode."), MB_ICONINFORMATION);
        g_bReportMemoryErrors = false;
        m_pCommForm->ClearNakCount();
    } else if (!m_pCommForm->m_bConnected) {
        AfxMessageBox(QStringLiteral("Enable Test Mode."), MB_ICONINFORMATION);
        g_bReportMemoryErrors = true;
        // Shows the count as it stands; switching test mode on does not set it back to zero.
        m_pCommForm->ShowNakCount(g_nNakCount);
    } else {
        AfxMessageBox(QStringLiteral("You must be disconnected when Test Mode is invoked.\n"),
                      MB_ICONINFORMATION);
    }
}

void CMainFrame::OnBackupWarning() {
    if (theApp.GetBackupWarning()) {
        AfxMessageBox(QStringLiteral("Disable Backup Warning."), MB_ICONINFORMATION);
        theApp.SetBackupWarning(0);
    } else {
        AfxMessageBox(QStringLiteral("Enable Backup Warning."), MB_ICONINFORMATION);
        theApp.SetBackupWarning(1);
    }
}

void CMainFrame::OnSetInstallationTime() {
    if (!m_pCommForm->m_bConnected)
        AfxMessageBox(QStringLiteral("Network is not connected. Please connect to the networks."),
                      MB_ICONINFORMATION);
    // The set-time work must be in the queue before ProcessQueue is called, which then starts on
    // it.
    FrameHost().QueueSetTimeAllNets();
    m_pCommForm->ProcessQueue();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The tests that can refuse the close come first, while nothing has been shut down, so an
    // ignored close leaves the window working as before.
    if (g_bBuildingImages) {
        AfxMessageBox(QStringLiteral("You cannot close Corvane while the network queue is being created."),
                      MB_OK);
        event->ignore();
        return;
    }
    // The event-log search reads the open installation: it stops first, then the close goes on.
    if (CRPListView* list = CRPListView::SearchingView()) {
        // The close is put off, not refused: once the search has ended close() is called again and
        // passes through all the tests anew. The QPointer covers a window deleted in the meantime.
        if (list->DeferUntilSearchEnds([self = QPointer<CMainFrame>(this)] {
                if (self)
                    self->close();
            })) {
            event->ignore();
            return;
        }
    }
    // A scheduled run closed before its last stage ended (by a person, the session) was stopped: it
    // must not report what it did not finish. At its own end this changes nothing.
    StopScheduledRun();
    CWaitCursor wait;
    if (m_pCommForm->m_bConnected)
        m_pCommForm->DisconnectFromNet();
    RemoveTrayIcon();
    // The panes save their data as they close, so this has to come before OnCloseDocument below,
    // while the installation is still open.
    for (QWidget* pane : {m_pRightView, m_pLeftView, static_cast<QWidget*>(m_pCommForm)}) {
        if (pane)
            pane->close();
    }
    // Nothing of the engine runs on the closed installation.
    if (g_pCommEngine)
        g_pCommEngine->Halt();
    if (m_pDocument)
        m_pDocument->OnCloseDocument();
    event->accept();
}
