// The main window's bars: the clock pane, toolbar slots and tips, drop-down menus, the tray icon,
// and the daylight-saving change that sets the time.
#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DaylightSaving.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "platform/Clock.h"
#include "platform/PercentProgress.h"
#include "support/ScopedState.h"
#include "support/TempFolder.h"
#include "support/ViewHostsScope.h"
#include "views/CommControlForm.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/FrameHost.h"
#include "views/MainFrame.h"
#include "views/ProgressDlg.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The hour is padded with a blank to two places, two blanks stand before AM or PM and one follows
// it. 21:05 becomes " 9:05  PM ", half past midnight counts as 12:30 AM, and noon is 12:00 PM.
TEST(ClockTextTest, TwelveHourTextWithBlanks) {
    const struct {
        QTime time;
        const char* text;
    } cases[] = {
        {QTime(21, 5), " 9:05  PM "}, {QTime(0, 30), "12:30  AM "}, {QTime(12, 0), "12:00  PM "},
        {QTime(9, 0), " 9:00  AM "},  {QTime(21, 0), " 9:00  PM "}, {QTime(11, 59), "11:59  AM "},
        {QTime(10, 7), "10:07  AM "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMainFrame::ClockText(c.time), QString::fromLatin1(c.text)) << c.text;
}

// Records what the frame asks of the network engine.
class RecordingFrameHost : public IFrameHost {
public:
    // Calls are kept as text in the order they arrive, so one list comparison checks which calls
    // were made, their arguments and their order.
    void QueueSetTimeAllNets() override { calls << QStringLiteral("queue set-time"); }
    void NotifyDstChange(bool sent, bool connected) override {
        // The flags are written as digits: sent false and connected true give "notify 0 1".
        calls << QStringLiteral("notify %1 %2").arg(int(sent)).arg(int(connected));
    }
    QStringList calls;
};

class FrameBarsTest : public ::testing::Test {
protected:
    CScopedProgramViews m_programViews;

    // The window is really shown, and exposed before a test begins, because the tests check
    // visibility and screen positions.
    void SetUp() override {
        m_frame = new CMainFrame(&m_doc);
        m_frame->resize(1200, 800);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame));
    }
    void TearDown() override {
        // The frame was given a pointer to m_doc, so it is deleted here, before the fixture's
        // members are destroyed.
        delete m_frame;
        // The operator and the clock are shared by the whole program, so a test's changes to them
        // are undone for the next one.
        theApp.m_operator = COperator();
        CClock::SetNow(QDateTime());
    }

    CCVDoc m_doc;
    CMainFrame* m_frame = nullptr;
};

TEST_F(FrameBarsTest, ClockPaneShowsTheTime) {
    // A fixed time makes the text exact; its 40 seconds don't appear. The update is called
    // directly, so the test needn't wait for the timer.
    CClock::SetNow(QDateTime(QDate(2026, 12, 17), QTime(21, 5, 40)));
    m_frame->OnUpdateClock();
    auto* clock = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("id109"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text(), QStringLiteral(" 9:05  PM "));
    // The pane must be at least as wide as its text, or the time would be cut off.
    EXPECT_GE(clock->width(), clock->fontMetrics().horizontalAdvance(clock->text()));
    // The panes in order: key states, then the clock at the right end.
    const QStringList names = {QStringLiteral("id57409"), QStringLiteral("id57410"),
                               QStringLiteral("id57411")};
    for (const QString& name : names)
        EXPECT_NE(m_frame->statusBar()->findChild<QLabel*>(name), nullptr) << name.toStdString();
    auto* timer = m_frame->findChild<QTimer*>(QStringLiteral("clockTimer"));
    ASSERT_NE(timer, nullptr);
    // Compared through ScaleMs() so that the check follows whatever timer scale is in force.
    EXPECT_EQ(timer->interval(), CClock::ScaleMs(10000));
    EXPECT_TRUE(timer->isActive());
}

TEST_F(FrameBarsTest, ToolbarSlotsAndTips) {
    QToolBar* bar = m_frame->ToolBar();
    const QList<QAction*> actions = bar->actions();
    // Eight commands and five separators. This has to hold before the loop below indexes the list.
    ASSERT_EQ(actions.size(), 13);
    const struct {
        int command;
        const char* tip;
        const char* prompt;
    } kSlots[] = {
        {ID_VIEW_MENU, "Menu", "Navigation menu and help screen"},
        {ID_VIEW_CARDHOLDER_SETS, "Cardholder and cardholder sets   F5", "Cardholder and cardholder sets"},
        {ID_VIEW_MONITOR, "Monitor and control view   F3", "Monitor and control of the network"},
        {0, nullptr, nullptr},
        {ID_DROPDOWN_REPORTS, "Reports", "Generate Reports"},
        {0, nullptr, nullptr},
        {ID_DROPDOWN_SETUP, "Setup", "Setup of Corvane and database"},
        {0, nullptr, nullptr},
        {ID_DROPDOWN_BACKUP, "Backup, Restore and Migrate", "Backup, Restore and Migrate Installations"},
        {0, nullptr, nullptr},
        {ID_SET_INSTALLATION_TIME, "Set installation time", "Set the time for the whole installation"},
        {0, nullptr, nullptr},
        {ID_PRIORITY_ACCESS, "Priority Access", "Trigger all priority access relays in this installation"},
    };
    for (int i = 0; i < 13; ++i) {
        // Command 0 in the table stands for a separator, which has no action or tips to compare.
        if (kSlots[i].command == 0) {
            EXPECT_TRUE(actions[i]->isSeparator()) << i;
            continue;
        }
        // Compares pointers: the toolbar must hold the very action that the frame keeps for the
        // command, so that a change to its state shows on the button too.
        EXPECT_EQ(actions[i], m_frame->CommandAction(kSlots[i].command)) << i;
        EXPECT_EQ(actions[i]->toolTip(), QString::fromLatin1(kSlots[i].tip)) << i;
        EXPECT_EQ(actions[i]->statusTip(), QString::fromLatin1(kSlots[i].prompt)) << i;
    }
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    // The button of the current view is pressed.
    EXPECT_TRUE(m_frame->ToolButton(ID_VIEW_MENU)->isChecked());
    // Marking the monitor view as current must also release the button that was pressed before.
    m_frame->UpdateViewButtons(ID_VIEW_MONITOR);
    EXPECT_FALSE(m_frame->ToolButton(ID_VIEW_MENU)->isChecked());
    EXPECT_TRUE(m_frame->ToolButton(ID_VIEW_MONITOR)->isChecked());
}

TEST_F(FrameBarsTest, DropDownMenusShowBelowTheirButtons) {
    // Setup is the third menu on the bar. Its item texts are collected here and serve again below
    // as the expected content of the Setup drop-down.
    QMenu* setup = m_frame->menuBar()->actions().at(2)->menu();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->title(), QStringLiteral("&Setup"));
    QStringList texts;
    for (QAction* item : setup->actions())
        texts << item->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("&Global\tF7"), QStringLiteral("&Media\tF4"),
                                  QStringLiteral("&Network\tF2"), QStringLiteral("&Corvane..."),
                                  QStringLiteral("&Printer...")}));
    // The arrow of Setup shows the main menu's own Setup menu.
    QToolButton* setupButton = m_frame->ToolButton(ID_DROPDOWN_SETUP);
    ASSERT_NE(setupButton, nullptr);
    // The same QMenu object and not a copy, so a change to the main menu's items shows in both
    // places.
    EXPECT_EQ(setupButton->menu(), setup);
    // This mode gives the arrow its own part of the button, so pressing the rest still triggers
    // the command.
    EXPECT_EQ(setupButton->popupMode(), QToolButton::MenuButtonPopup);

    const struct {
        int command;
        QStringList items;
    } cases[] = {
        {ID_DROPDOWN_REPORTS, {QStringLiteral("&Event Log Report"), QStringLiteral("&Various Reports")}},
        {ID_DROPDOWN_BACKUP,
         {QStringLiteral("&Backup..."), QStringLiteral("&Restore..."), QStringLiteral("&Migrate ...")}},
        {ID_DROPDOWN_SETUP, texts},
    };
    for (const auto& c : cases) {
        QMenu* menu = m_frame->DropDownMenu(c.command);
        ASSERT_NE(menu, nullptr);
        QStringList items;
        for (QAction* item : menu->actions())
            items << item->text();
        EXPECT_EQ(items, c.items);
        // The command itself (from the button or the navigation help) opens the menu at the button.
        EXPECT_TRUE(m_frame->OnCommand(c.command));
        ASSERT_TRUE(menu->isVisible()) << c.command;
        QToolButton* button = m_frame->ToolButton(c.command);
        // The menu opens one pixel below the button, in line with its left edge: a button 38
        // pixels high puts it at (0, 39) in the button's coordinates.
        EXPECT_EQ(menu->pos(), button->mapToGlobal(QPoint(0, button->height() + 1)));
        // Closed so that an open popup doesn't get in the way of the next case.
        menu->close();
    }
}

TEST_F(FrameBarsTest, VariousReportsIsGreyedWithoutTheReportRight) {
    QMenu* reports = m_frame->DropDownMenu(ID_DROPDOWN_REPORTS);
    auto* various = reports->findChild<QAction*>(QStringLiteral("item%1").arg(ID_VIEW_REPORTS));
    ASSERT_NE(various, nullptr);
    // An operator who isn't an administrator gets each right except number 1, so greying can only
    // come from that one.
    theApp.m_operator.m_nIndex = 0;
    theApp.m_operator.m_bAdministrator = 0;
    for (int& right : theApp.m_operator.m_anRights)
        right = 1;
    theApp.m_operator.m_anRights[1] = 0;
    // The items are brought up to date when the menu is shown, so it is closed and shown again
    // after the right changes.
    m_frame->ShowDropDownMenu(ID_DROPDOWN_REPORTS);
    EXPECT_FALSE(various->isEnabled());
    reports->close();
    theApp.m_operator.m_anRights[1] = 1;
    m_frame->ShowDropDownMenu(ID_DROPDOWN_REPORTS);
    EXPECT_TRUE(various->isEnabled());
    reports->close();
}

TEST_F(FrameBarsTest, TrayIconFollowsTheDataToProgramMark) {
    EXPECT_FALSE(m_frame->IsTrayIconShown());
    // The icon appears as soon as the mark is set; no clock update is needed in between.
    m_doc.SetDataToProgram(true);
    EXPECT_TRUE(m_frame->IsTrayIconShown());
    ASSERT_NE(m_frame->TrayIcon(), nullptr);
    EXPECT_EQ(m_frame->TrayIcon()->toolTip(), QStringLiteral("Corvane has data to program to the network"));
    m_doc.SetDataToProgram(false);
    EXPECT_FALSE(m_frame->IsTrayIconShown());
    // The mark is still set when the window closes, so this shows that closing takes the icon away
    // even with data waiting.
    m_doc.SetDataToProgram(true);
    m_frame->close();
    EXPECT_FALSE(m_frame->IsTrayIconShown());
}

TEST_F(FrameBarsTest, ViewMenuShowsAndHidesTheBars) {
    // Each command toggles its bar, so sending it a second time brings the bar back.
    EXPECT_TRUE(m_frame->OnCommand(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(m_frame->ToolBar()->isVisible());
    EXPECT_TRUE(m_frame->OnCommand(ID_VIEW_STATUS_BAR));
    EXPECT_FALSE(m_frame->statusBar()->isVisible());
    m_frame->OnCommand(ID_VIEW_TOOLBAR);
    m_frame->OnCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(m_frame->ToolBar()->isVisible());
    EXPECT_TRUE(m_frame->statusBar()->isVisible());
}

// The daylight-saving watch over the networks of an installation, in New York's time zone.
class DaylightSavingWatchTest : public FrameBarsTest {
protected:
    void SetUp() override {
        // qgetenv() gives an empty array both for an unset and for an empty variable, so a
        // separate flag records whether TZ existed and lets TearDown() restore either state.
        m_oldTz = qgetenv("TZ");
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "America/New_York");
        // Makes the C library read TZ again, so the New York rules apply before any time is worked
        // out.
        tzset();
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(m_folder.Path());
        // Network 1 on the PC's time, network 3 an hour behind (offset field 0x00FF: low byte -1),
        // network 2 inactive three hours behind.
        for (g_setTKNetworks.MoveFirst(); !g_setTKNetworks.IsEOF(); g_setTKNetworks.MoveNext()) {
            g_setTKNetworks.Edit();
            const int net = g_setTKNetworks.m_Net;
            g_setTKNetworks.m_Active = net == 1 || net == 3;
            // The low byte is read as a signed number of hours: 0x00FF gives -1, and -3 is stored
            // as 0xFFFD, whose low byte 0xFD is again -3.
            g_setTKNetworks.m_HoursOffset = net == 3 ? qint16(0x00FF) : net == 2 ? qint16(-3) : qint16(0);
            g_setTKNetworks.Update();
        }
        // Reloads the recordset so that it holds the edited networks before the frame is made.
        g_setTKNetworks.Requery();
        FrameBarsTest::SetUp();
        // The recorder becomes the frame's host only once the frame is there, and TearDown() takes
        // it away before the frame is deleted.
        m_scope = std::make_unique<CScopedHost<IFrameHost>>(&m_recorder);
    }
    void TearDown() override {
        // Undoes SetUp() from the end: the host, then the frame, then the recordsets, and last the
        // time zone.
        m_scope.reset();
        theApp.m_bStartupFinished = 0;
        g_bAutoTimeSet = 0;
        FrameBarsTest::TearDown();
        CloseGlobalRecordsets(true);
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    // The PC's clock at a UTC time of 8 March 2026 (clocks in New York go forward at 07:00 UTC).
    static void SetUtc(int hour, int minute) {
        // Starting from UTC avoids the local hour that the change skips. 06:30 UTC is 1:30 in New
        // York before the change, and 07:01 UTC is 3:01 after it.
        CClock::SetNow(QDateTime(QDate(2026, 3, 8), QTime(hour, minute), QTimeZone::utc()).toLocalTime());
    }
    // What start-up does before the watch begins.
    static void FillStates() {
        // Stores the present state of the networks as the starting point, so the first tick
        // reports only changes that come later. The finished flag then lets the watch run.
        UpdateDaylightSavingStates(g_setTKNetworks, theApp.m_abDaylightSaving,
                                   CClock::Now().toSecsSinceEpoch());
        theApp.m_bStartupFinished = 1;
    }
    QStringList Tick() {
        // Cleared first, so the list returned covers this tick alone.
        m_recorder.calls.clear();
        m_frame->OnUpdateClock();
        return m_recorder.calls;
    }

    // Saves the program's daylight-saving states and puts them back when the fixture is destroyed.
    CSavedValue<decltype(theApp.m_abDaylightSaving)> m_daylightSaving{theApp.m_abDaylightSaving};
    TempFolder m_folder;
    RecordingFrameHost m_recorder;
    std::unique_ptr<CScopedHost<IFrameHost>> m_scope;
    QByteArray m_oldTz;
    bool m_hadTz = false;
};

TEST_F(DaylightSavingWatchTest, SpringChangeSetsTheTimeOncePerNetworkChange) {
    const QStringList once = {QStringLiteral("queue set-time"), QStringLiteral("notify 0 0")};
    // Half an hour before New York changes, so no network is on summer time yet and the first tick
    // has nothing to report.
    SetUtc(6, 30);
    FillStates();
    EXPECT_EQ(theApp.m_abDaylightSaving[0], 0);
    EXPECT_EQ(Tick(), QStringList());
    SetUtc(7, 1); // network 1 crosses
    EXPECT_EQ(Tick(), once);
    // The states are indexed by network number less one: entry 0 is network 1 and entry 2 is
    // network 3.
    EXPECT_EQ(theApp.m_abDaylightSaving[0], 1);
    EXPECT_EQ(theApp.m_abDaylightSaving[2], 0);
    // The tick before stored the new state, so a second one at the same time finds no difference
    // and stays silent.
    EXPECT_EQ(Tick(), QStringList());
    // An hour behind the PC, network 3 reaches its change at 08:00 UTC, one hour after network 1.
    SetUtc(8, 1); // network 3, an hour behind, crosses
    // The connection flag is passed on as the second argument of the notice, which is why it now
    // reads "notify 0 1".
    GetCommForm()->m_bConnected = 1;
    EXPECT_EQ(Tick(), QStringList({QStringLiteral("queue set-time"), QStringLiteral("notify 0 1")}));
    GetCommForm()->m_bConnected = 0;
    EXPECT_EQ(theApp.m_abDaylightSaving[2], 1);
    // Three hours behind means 10:00 UTC. An inactive network causes no calls, and its stored
    // state stays 0.
    SetUtc(10, 1); // network 2 would cross now, but it is not active
    EXPECT_EQ(Tick(), QStringList());
    EXPECT_EQ(theApp.m_abDaylightSaving[1], 0);
}

TEST_F(DaylightSavingWatchTest, OffDuringStartUpAndInScheduledRuns) {
    SetUtc(6, 30);
    FillStates();
    // FillStates() has just set this flag, so it is taken back to stand for a start-up still in
    // progress.
    theApp.m_bStartupFinished = 0;
    // Network 1 has changed by now, so an empty list can only mean that the watch was held off.
    SetUtc(7, 30);
    EXPECT_EQ(Tick(), QStringList());
    theApp.m_bStartupFinished = 1;
    g_bAutoTimeSet = 1;
    EXPECT_EQ(Tick(), QStringList());
    g_bAutoTimeSet = 0;
    // The ticks that were held off left the stored state alone, so the change isn't lost: the
    // first free tick reports it with its usual two calls.
    EXPECT_EQ(Tick().size(), 2);
}

TEST_F(DaylightSavingWatchTest, AFormsRowOfTheNetworksStaysCurrent) {
    SetUtc(6, 30);
    FillStates();
    // Stands on a row as a form would, so the checks below can tell whether the watch moved the
    // shared recordset.
    ASSERT_TRUE(g_setTKNetworks.FindNodeID(2));
    const int net = g_setTKNetworks.m_Net;
    SetUtc(7, 30);
    // Two calls show that the watch did look at the networks, so the row checked next stayed
    // current in spite of that work.
    EXPECT_EQ(Tick().size(), 2);
    EXPECT_EQ(g_setTKNetworks.m_NodeID, 2);
    EXPECT_EQ(g_setTKNetworks.m_Net, net);
}

} // namespace
