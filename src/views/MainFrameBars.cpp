// The main window's furniture: the toolbar with its drop-down menus, the status bar with the clock
// (whose update also watches daylight saving time), and the notification-area icon shown while the
// installation has data to program.

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/DaylightSaving.h"
#include "database/GlobalRecordsets.h"
#include "platform/Clock.h"
#include "views/CommControlForm.h"
#include "views/FrameCommands.h"
#include "views/FrameHost.h"
#include "views/MainFrame.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Besides the clock, this tick drives the refresh of command states and the daylight saving check.
// Unscaled, the pane can run up to ten seconds behind a change of minute.
constexpr int kClockIntervalMs = 10000;
// Serves just as the object name "id2342" of the tray icon.
constexpr int kTrayIconId = 2342;

// For a separator CreateBars reads nothing but the command, so image, prompt and tip may stay
// empty there. In a button's slot both strings must be set.
struct ToolbarSlot {
    int command; // 0: separator
    QStyle::StandardPixmap image;
    const char* prompt;
    const char* tip;
};

// Order here is the order on the toolbar. A command that already has an entry in m_actions gets
// its button from that action; one without an entry is taken for a drop-down button and wired to
// ShowDropDownMenu. A new plain command must therefore be in m_actions before CreateBars runs, or
// a click on its button finds no menu and does nothing.
const ToolbarSlot kToolbar[] = {
    {ID_VIEW_MENU, QStyle::SP_MessageBoxInformation, "Navigation menu and help screen", "Menu"},
    {ID_VIEW_CARDHOLDER_SETS, QStyle::SP_DirHomeIcon, "Cardholder and cardholder sets",
     "Cardholder and cardholder sets   F5"},
    {ID_VIEW_MONITOR, QStyle::SP_ComputerIcon, "Monitor and control of the network",
     "Monitor and control view   F3"},
    {0, {}, nullptr, nullptr},
    {ID_DROPDOWN_REPORTS, QStyle::SP_FileDialogContentsView, "Generate Reports", "Reports"},
    {0, {}, nullptr, nullptr},
    {ID_DROPDOWN_SETUP, QStyle::SP_FileDialogDetailedView, "Setup of Corvane and database", "Setup"},
    {0, {}, nullptr, nullptr},
    {ID_DROPDOWN_BACKUP, QStyle::SP_DialogSaveButton, "Backup, Restore and Migrate Installations",
     "Backup, Restore and Migrate"},
    {0, {}, nullptr, nullptr},
    {ID_SET_INSTALLATION_TIME, QStyle::SP_BrowserReload, "Set the time for the whole installation",
     "Set installation time"},
    {0, {}, nullptr, nullptr},
    {ID_PRIORITY_ACCESS, QStyle::SP_MessageBoxWarning,
     "Trigger all priority access relays in this installation", "Priority Access"},
};

// Key-state panes of the status bar, by the class library's indicator ids.
const struct {
    // The id goes into the pane's object name, and the text is used to measure the pane's width.
    int id;
    const char* text;
} kIndicators[] = {{57409, "CAP"}, {57410, "NUM"}, {57411, "SCRL"}};

} // namespace

// Twelve-hour text with trailing blanks. Midnight and noon both give remainder 0 and are written
// as 12: 00:05 becomes "12:05  AM " and 13:07 becomes " 1:07  PM ".
QString CMainFrame::ClockText(const QTime& time) {
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    QString text = QString::asprintf("%02d:%02d  ", hour, time.minute());
    text += time.hour() < 12 ? QStringLiteral("AM ") : QStringLiteral("PM ");
    // The leading zero is replaced, not removed, so the text keeps its ten characters: "09:30  AM
    // " turns into " 9:30  AM ".
    if (text.startsWith(QLatin1Char('0')))
        text[0] = QLatin1Char(' ');
    return text;
}

// The items are actions of their own, separate from the frame's actions in m_actions. The command
// number kept in an item's data is the link between the two: UpdatePopup uses it to look up the
// frame's action and copy its enabled state. The menu belongs to the frame.
QMenu* CMainFrame::CreatePopup(const QString& name, const QList<QPair<int, QString>>& items) {
    auto* menu = new QMenu(name, this);
    for (const auto& [command, text] : items) {
        QAction* item = menu->addAction(text);
        item->setObjectName(QStringLiteral("item%1").arg(command));
        item->setData(command);
        // The item carries out the frame's command, with its rights and state.
        connect(item, &QAction::triggered, this, [this, command] { OnCommand(command); });
    }
    // States are copied at the moment of opening, so an item need not follow changes while its
    // menu is closed.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdatePopup(menu); });
    return menu;
}

void CMainFrame::UpdatePopup(QMenu* menu) {
    // Must come first: the loop copies the enabled states of the frame's actions, which have to be
    // current by then.
    UpdateCommandUI();
    for (QAction* item : menu->actions()) {
        const QAction* command = m_actions.value(item->data().toInt());
        // A command nobody carries out yet is greyed.
        item->setEnabled(command && command->isEnabled());
    }
}

// The part of a text after the tab is shown in the menu's shortcut column. It is display text and
// sets up no key by itself.
QMenu* CMainFrame::CreateSetupMenu() {
    QMenu* menu =
        CreatePopup(QStringLiteral("&Setup"), {{ID_VIEW_GLOBAL_SETTINGS, QStringLiteral("&Global\tF7")},
                                               {ID_VIEW_MEDIA, QStringLiteral("&Media\tF4")},
                                               {ID_VIEW_NETWORK, QStringLiteral("&Network\tF2")},
                                               {ID_SETUP_CORVANE, QStringLiteral("&Corvane...")},
                                               {ID_FILE_PRINT_SETUP, QStringLiteral("&Printer...")}});
    menu->setObjectName(QStringLiteral("menuSetup"));
    return menu;
}

// Needs m_pSetupMenu and the frame's plain commands in m_actions to exist already. The drop-down
// menus are built first because the toolbar loop attaches them to their buttons. The toolbar and
// status bar come next, since the view menu's two toggles at the end act on them.
void CMainFrame::CreateBars() {
    m_dropDownMenus.insert(
        ID_DROPDOWN_REPORTS,
        CreatePopup(QStringLiteral("Reports"), {{ID_VIEW_EVENT_LOG, QStringLiteral("&Event Log Report")},
                                                {ID_VIEW_REPORTS, QStringLiteral("&Various Reports")}}));
    m_dropDownMenus.insert(ID_DROPDOWN_BACKUP, CreatePopup(QStringLiteral("Backup Restore Migrate"),
                                                           {{ID_BACKUP, QStringLiteral("&Backup...")},
                                                            {ID_RESTORE, QStringLiteral("&Restore...")},
                                                            {ID_MIGRATE, QStringLiteral("&Migrate ...")}}));
    // This menu was made and named by CreateSetupMenu, so only the other two receive object names
    // below.
    m_dropDownMenus.insert(ID_DROPDOWN_SETUP, m_pSetupMenu);
    m_dropDownMenus.value(ID_DROPDOWN_REPORTS)->setObjectName(QStringLiteral("menuDropDownReports"));
    m_dropDownMenus.value(ID_DROPDOWN_BACKUP)->setObjectName(QStringLiteral("menuDropDownBackup"));

    m_wndToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_wndToolBar->setObjectName(QStringLiteral("id59392"));
    m_wndToolBar->setIconSize(QSize(32, 32));
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(false);
    // Together with the ban on floating, this lets the user move the bar within the top area but
    // not take it elsewhere.
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    for (const ToolbarSlot& slot : kToolbar) {
        if (slot.command == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        // Reusing the frame's action makes button and menu entry share one enabled state. The
        // icon, tool tip and status tip set below then belong to that shared action too.
        QAction* action = m_actions.value(slot.command);
        if (!action) {
            // The drop-down buttons: the button itself shows its menu too.
            action = new QAction(QString::fromLatin1(slot.tip), this);
            action->setObjectName(QStringLiteral("command%1").arg(slot.command));
            const int command = slot.command;
            connect(action, &QAction::triggered, this, [this, command] { ShowDropDownMenu(command); });
            // ToolButton finds a button through this map, and ShowDropDownMenu needs that button
            // to place its menu.
            m_actions.insert(slot.command, action);
            addAction(action);
        }
        action->setIcon(style()->standardIcon(slot.image));
        action->setToolTip(QString::fromLatin1(slot.tip));
        action->setStatusTip(QString::fromLatin1(slot.prompt));
        m_wndToolBar->addAction(action);
        // The toolbar creates the button while adding the action, so it can be fetched only after
        // addAction.
        auto* button = qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(action));
        if (!button)
            continue;
        button->setObjectName(QStringLiteral("button%1").arg(slot.command));
        button->setMinimumWidth(50);
        button->setMaximumWidth(150);
        // In this popup mode the arrow opens the menu by itself, while the main part of the button
        // triggers the action. For a drop-down command that leads through ShowDropDownMenu to the
        // same menu.
        if (QMenu* menu = m_dropDownMenus.value(slot.command)) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("id59393"));
    for (const auto& indicator : kIndicators) {
        // The lock keys' state is not readable here: the panes keep their place and stay blank.
        auto* pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("id%1").arg(indicator.id));
        pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(indicator.text)) + 8);
        bar->addPermanentWidget(pane);
    }
    // Permanent widgets line up in the order they are added, which puts the clock to the right of
    // the key panes.
    AddClockIndicator();

    if (QMenu* viewMenu = menuBar()->findChild<QMenu*>(QStringLiteral("menuView"))) {
        viewMenu->addSeparator();
        // Qt keeps this action in step with the toolbar's visibility, so it needs no connection of
        // its own, unlike the status bar's action below.
        QAction* toolbar = m_wndToolBar->toggleViewAction();
        toolbar->setText(QStringLiteral("&Toolbar"));
        toolbar->setObjectName(QStringLiteral("command%1").arg(ID_VIEW_TOOLBAR));
        m_actions.insert(ID_VIEW_TOOLBAR, toolbar);
        viewMenu->addAction(toolbar);
        auto* status = new QAction(QStringLiteral("&Status Bar"), this);
        status->setObjectName(QStringLiteral("command%1").arg(ID_VIEW_STATUS_BAR));
        status->setCheckable(true);
        // Checked before the connection exists, so setting the initial state does not call
        // setVisible.
        status->setChecked(true);
        connect(status, &QAction::toggled, bar, &QWidget::setVisible);
        m_actions.insert(ID_VIEW_STATUS_BAR, status);
        viewMenu->addAction(status);
    }
}

void CMainFrame::AddClockIndicator() {
    QStatusBar* bar = statusBar();
    m_wndClock = new QLabel(bar);
    m_wndClock->setObjectName(QStringLiteral("id%1").arg(ID_INDICATOR_CLOCK));
    m_wndClock->setToolTip(QStringLiteral("Time"));
    m_wndClock->setAlignment(Qt::AlignCenter);
    bar->addPermanentWidget(m_wndClock);
    m_pClockTimer = new QTimer(this);
    m_pClockTimer->setObjectName(QStringLiteral("clockTimer"));
    connect(m_pClockTimer, &QTimer::timeout, this, &CMainFrame::OnUpdateClock);
    m_pClockTimer->start(CClock::ScaleMs(kClockIntervalMs));
    // Fills the pane at once; otherwise it would stay blank until the first timeout. The daylight
    // saving check inside this call ends early while the startup is unfinished.
    OnUpdateClock();
}

void CMainFrame::OnUpdateClock() {
    // The toolbar's buttons follow the operator's rights as the menus do.
    UpdateCommandUI();
    if (m_wndClock) {
        const QString text = ClockText(CClock::Now().time());
        // Blanks matter: the pane is as wide as the whole text.
        m_wndClock->setFixedWidth(m_wndClock->fontMetrics().horizontalAdvance(text) + 8);
        m_wndClock->setText(text);
        m_wndClock->setEnabled(true);
    }
    WatchDaylightSaving();
}

// Goes on only in the main frame, after startup, outside a scheduled run and with a communication
// form, which is used without a further test below.
void CMainFrame::WatchDaylightSaving() {
    if (!theApp.m_bStartupFinished || IsScheduledRun() || GetMainFrame() != this || !m_pCommForm)
        return;
    // The last known states live in theApp and so carry over from one tick to the next. A false
    // result leaves the queue untouched.
    if (!UpdateDaylightSavingStates(g_setTKNetworks, theApp.m_abDaylightSaving,
                                    CClock::Now().toSecsSinceEpoch()))
        return;
    // The time setting is queued before ProcessQueue runs, and the notice comes last so that it
    // reports the connection as it stands after processing.
    FrameHost().QueueSetTimeAllNets();
    m_pCommForm->ProcessQueue();
    FrameHost().NotifyDstChange(false, m_pCommForm->m_bConnected != 0);
}

QMenu* CMainFrame::DropDownMenu(int command) const {
    return m_dropDownMenus.value(command);
}

// Gives nullptr for an unknown command and for an action that has no button on the toolbar.
// CreateBars must have made the toolbar first.
QToolButton* CMainFrame::ToolButton(int command) const {
    QAction* action = m_actions.value(command);
    return action ? qobject_cast<QToolButton*>(m_wndToolBar->widgetForAction(action)) : nullptr;
}

void CMainFrame::ShowDropDownMenu(int command) {
    QMenu* menu = m_dropDownMenus.value(command);
    QToolButton* button = ToolButton(command);
    if (!menu || !button)
        return;
    // Left-aligned at the button's left edge, one pixel below it.
    menu->popup(button->mapToGlobal(QPoint(0, button->height() + 1)));
}

// The icon object is created on the first call and kept, so later calls just show it again.
void CMainFrame::AddTrayIcon() {
    if (!m_pTrayIcon) {
        m_pTrayIcon = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ArrowUp), this);
        m_pTrayIcon->setObjectName(QStringLiteral("id%1").arg(kTrayIconId));
        m_pTrayIcon->setToolTip(QStringLiteral("Corvane has data to program to the network"));
        // No reaction to clicks: the icon only tells.
    }
    // Records that the icon is wanted, even where the desktop cannot show it.
    m_bTrayIcon = true;
    // A desktop without a notification area goes without the icon.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_pTrayIcon->show();
}

// Hides the icon without deleting it, ready for the next AddTrayIcon. Does no harm if none was
// ever created.
void CMainFrame::RemoveTrayIcon() {
    m_bTrayIcon = false;
    if (m_pTrayIcon)
        m_pTrayIcon->hide();
}
