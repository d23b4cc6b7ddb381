// The main window: its panes and title, the commands that need a right, the right pane's views,
// a close refused while images are built, and the test-mode and backup toggles.
#include "views/MainFrame.h"
#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "memory_image/TKMemory.h"
#include "platform/PercentProgress.h"
#include "support/ScopedViewClass.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/ViewHostsScope.h"
#include "views/CommControlForm.h"
#include "views/DlgStartup.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/FrameHost.h"
#include "views/ProgressDlg.h"
#include "views/RPNavigationHelp.h"
#include "views/ViewClasses.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the test views saw, in order: "close <class>" and "message <class> <number> <title>".
QStringList g_events;

// A stand-in for a working view that is not part of this test: records its close and its messages.
class RecordingView : public QWidget, public CMessageReceiver {
public:
    // The window title is recorded as it is at the moment of the message, which lets a test tell
    // whether the title was changed before or after. The object name is the class name the view
    // was registered under; it is not set here, so it comes from whoever builds the pane.
    LRESULT OnMessage(unsigned int message, WPARAM wParam, LPARAM lParam) override {
        g_events << QStringLiteral("message %1 %2 %3 %4 %5")
                        .arg(objectName())
                        .arg(message)
                        .arg(wParam)
                        .arg(lParam)
                        .arg(window()->windowTitle());
        return 1;
    }

protected:
    // The entry is made only when the view is really closed. A view that is just destroyed leaves
    // none, because this override is gone by the time the QWidget destructor runs.
    void closeEvent(QCloseEvent* event) override {
        g_events << QStringLiteral("close ") + objectName();
        QWidget::closeEvent(event);
    }
};

const QStringList kStandIns = {
    QStringLiteral("CMenuMonitorDlg"),      QStringLiteral("CMonitorForm"), QStringLiteral("CMenuUsers"),
    QStringLiteral("CRPNetworkStatusForm"), QStringLiteral("CMenuReports"), QStringLiteral("TestView"),
};

// The frame holds a pointer to m_doc. TearDown deletes the frame while the members still exist, so
// the document outlives it.
class MainFrameTest : public ::testing::Test {
protected:
    CScopedProgramViews m_programViews;

    void SetUp() override {
        // The event list is global and would otherwise still hold what an earlier test recorded.
        g_events.clear();
        m_doc.m_strInstallationName = QStringLiteral("Harbour Gate");
        m_frame = new CMainFrame(&m_doc);
        m_frame->show();
        m_frame->activateWindow();
        // Keys such as F3 and F9 reach their actions only in the active window, so the test waits
        // for it. If this fails, the test body is skipped but TearDown still runs and deletes the
        // frame.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    }
    void TearDown() override {
        delete m_frame;
        // The operator and the two flags below are globals that tests change. They are reset here
        // so that a test that stops early does not affect the next one.
        theApp.m_operator = COperator();
        g_bBuildingImages = 0;
        g_bReportMemoryErrors = false;
    }
    // Registers the same recording view under each name. To take effect it must run before the
    // command or pane change that builds the view.
    static void AddStandIns(const QStringList& names) {
        for (const QString& name : names)
            CViewClasses::Register(name, [] { return new RecordingView; });
    }
    // Logs in operator 0 with every right except 1 and 3, which the monitor and report tests rely
    // on. As the others are granted, a refusal can only come from one of these two. Assigning a
    // default COperator() lifts the limits again.
    static void LogInWithoutRights() {
        theApp.m_operator.m_nIndex = 0;
        theApp.m_operator.m_bAdministrator = 0;
        for (int& right : theApp.m_operator.m_anRights)
            right = 1;
        theApp.m_operator.m_anRights[1] = 0;
        theApp.m_operator.m_anRights[3] = 0;
    }
    // An empty pane gives an empty string, so a comparison fails with a readable message and no
    // null pointer is followed.
    QString PaneClass(int row, int column) const {
        QWidget* pane = GetPaneWnd(row, column);
        return pane ? pane->objectName() : QString();
    }

    CSavedViewClasses m_viewClasses;
    CCVDoc m_doc;
    CMainFrame* m_frame = nullptr;
};

} // namespace

TEST_F(MainFrameTest, PanesAndServicesOfANewWindow) {
    EXPECT_EQ(PaneClass(0, 0), QStringLiteral("CRPBlankPane"));
    EXPECT_EQ(PaneClass(1, 0), QStringLiteral("CCommControlForm"));
    EXPECT_EQ(PaneClass(0, 1), QStringLiteral("CRPNavigationHelp"));
    // The right column has one row and there is no third column; both positions answer with null.
    EXPECT_EQ(GetPaneWnd(1, 1), nullptr);
    EXPECT_EQ(GetPaneWnd(0, 2), nullptr);
    EXPECT_EQ(GetActiveDoc(), &m_doc);
    EXPECT_EQ(static_cast<QWidget*>(GetCommForm()), GetPaneWnd(1, 0));
    // The left form sits above the communication form, beside the right pane (each form in the
    // scroll area that holds it in its splitter).
    const auto slot = [](QWidget* pane) {
        // Climbs from the form to the widget that sits directly in a splitter, passing the scroll
        // area on the way. It stops at a widget without a parent, so it ends even outside a
        // splitter.
        while (pane && pane->parentWidget() && !qobject_cast<QSplitter*>(pane->parentWidget()))
            pane = pane->parentWidget();
        return pane;
    };
    // The two left forms share one splitter, while the right pane sits in another. The
    // communication form needs no climb, as it is itself the splitter's child.
    EXPECT_EQ(slot(GetPaneWnd(0, 0))->parentWidget(), GetPaneWnd(1, 0)->parentWidget());
    EXPECT_NE(slot(GetPaneWnd(0, 0))->parentWidget(), slot(GetPaneWnd(0, 1))->parentWidget());
    // Both positions are relative to the same parent, so they can be compared directly.
    EXPECT_LT(slot(GetPaneWnd(0, 0))->y(), GetPaneWnd(1, 0)->y());
    EXPECT_TRUE(m_frame->CommandAction(ID_VIEW_MENU)->isChecked());
}

TEST_F(MainFrameTest, TitleIsInstallationNameAndViewTitle) {
    // Numbers without a view title, here 0, 16 and -1, still give the installation name and the
    // dash. In the last row 256 + 11 is 267, whose low byte is 11, so it gets the same title as
    // view 11.
    const struct {
        int number;
        const char* title;
    } cases[] = {
        {1, "Harbour Gate - Network Settings"},
        {10, "Harbour Gate - Monitor and Control"},
        {15, "Harbour Gate - Navigation Help"},
        {0, "Harbour Gate - "},
        {16, "Harbour Gate - "},
        {-1, "Harbour Gate - "},
        // The number is a signed byte.
        {256 + 11, "Harbour Gate - Cardholders"},
    };
    for (const auto& c : cases) {
        m_frame->SetPaneTitle(c.number);
        EXPECT_EQ(m_frame->windowTitle(), QString::fromLatin1(c.title)) << c.number;
    }
}

TEST_F(MainFrameTest, MonitorKeyNeedsTheMonitorRight) {
    AddStandIns({QStringLiteral("CMenuMonitorDlg"), QStringLiteral("CMonitorForm")});
    m_frame->SetPaneTitle(15);
    // The pointer is kept because comparing class names would not notice a pane that was rebuilt
    // with the same class.
    QWidget* help = GetPaneWnd(0, 1);

    LogInWithoutRights();
    // The actions do not follow a change of rights by themselves. After this call the monitor
    // action is disabled, so the F3 below has nothing to trigger.
    m_frame->UpdateCommandUI();
    EXPECT_FALSE(m_frame->CommandAction(ID_VIEW_MONITOR)->isEnabled());
    QTest::keyClick(m_frame, Qt::Key_F3);
    m_frame->OnViewMonitor(); // the handler checks the right itself
    EXPECT_EQ(GetPaneWnd(0, 1), help);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Navigation Help"));
    EXPECT_TRUE(g_events.isEmpty());

    // A default operator means that nobody is logged in, and then the right is granted.
    theApp.m_operator = COperator();
    m_frame->UpdateCommandUI();
    QTest::keyClick(m_frame, Qt::Key_F3);
    EXPECT_EQ(PaneClass(0, 0), QStringLiteral("CMenuMonitorDlg"));
    EXPECT_EQ(PaneClass(0, 1), QStringLiteral("CMonitorForm"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Monitor and Control"));
    // The view buttons follow the view shown: the monitor button goes down and the menu button
    // comes up.
    EXPECT_TRUE(m_frame->CommandAction(ID_VIEW_MONITOR)->isChecked());
    EXPECT_FALSE(m_frame->CommandAction(ID_VIEW_MENU)->isChecked());

    // F3 again closes the monitor, so it saves, and builds a fresh one.
    QWidget* monitor = GetPaneWnd(0, 1);
    g_events.clear();
    QTest::keyClick(m_frame, Qt::Key_F3);
    // On a change of view the left pane is closed before the right one. Closing the whole window
    // goes in the opposite order.
    EXPECT_EQ(g_events,
              QStringList({QStringLiteral("close CMenuMonitorDlg"), QStringLiteral("close CMonitorForm")}));
    EXPECT_NE(GetPaneWnd(0, 1), monitor);
}

TEST_F(MainFrameTest, ReportCommandsNeedTheReportRight) {
    AddStandIns({QStringLiteral("CMenuReports")});
    LogInWithoutRights();
    // A refused command answers false. The handler is then called directly as well, to show that
    // it does not depend on the command path for its check.
    EXPECT_FALSE(m_frame->OnCommand(ID_VIEW_REPORTS));
    m_frame->OnViewReports();
    EXPECT_EQ(PaneClass(0, 0), QStringLiteral("CRPBlankPane"));

    theApp.m_operator = COperator();
    EXPECT_TRUE(m_frame->OnCommand(ID_VIEW_REPORTS));
    EXPECT_EQ(PaneClass(0, 0), QStringLiteral("CMenuReports"));
    // The reports view has only a left form, so the right pane gets the blank one.
    EXPECT_EQ(PaneClass(0, 1), QStringLiteral("CRPBlankPane"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Reports"));
    // Its id is none of the view buttons: all of them are released.
    for (int id : {ID_VIEW_MENU, ID_VIEW_MONITOR, ID_VIEW_NETWORK})
        EXPECT_FALSE(m_frame->CommandAction(id)->isChecked()) << id;
}

TEST_F(MainFrameTest, ViewCommandWithAViewNotYetAvailableChangesNothing) {
    CViewClasses::Unregister(QStringLiteral("CMonitorForm"));
    // Both panes are remembered, since the command must leave both alone. If the left pane were
    // changed before the right view was found missing, the window would show half of each view.
    QWidget* left = GetPaneWnd(0, 0);
    QWidget* right = GetPaneWnd(0, 1);
    m_frame->SetPaneTitle(15);
    for (int id : {ID_VIEW_MONITOR})
        m_frame->OnCommand(id);
    EXPECT_EQ(GetPaneWnd(0, 0), left);
    EXPECT_EQ(GetPaneWnd(0, 1), right);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Navigation Help"));
}

TEST_F(MainFrameTest, RightPaneClosesTheOldViewAndMessagesTheNewBeforeTheTitle) {
    AddStandIns({QStringLiteral("TestView")});
    // Puts a first view in the pane, so that the second call below has something to close.
    m_frame->SetRightPane(1, QStringLiteral("TestView"));
    m_frame->SetPaneTitle(15);
    g_events.clear();
    // The expected text holds these arguments in decimal: WM_USER is 1024, so WM_USER + 5 is 1029,
    // and 0x10203 is 65536 + 512 + 3 = 66051. The title in it is still the old one, which shows
    // that the message comes before the new title.
    m_frame->SetRightPane(10, QStringLiteral("TestView"), WM_USER + 5, 0x10203, 77);
    EXPECT_EQ(g_events,
              QStringList({QStringLiteral("close TestView"),
                           QStringLiteral("message TestView 1029 66051 77 Harbour Gate - Navigation Help")}));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Monitor and Control"));
    // The communication form is the active view after every change of pane.
    EXPECT_EQ(m_frame->GetActiveView(), static_cast<QWidget*>(GetCommForm()));

    // A class that cannot be built leaves the pane empty, and the frame goes on.
    m_frame->SetRightPane(11, QStringLiteral("NoSuchView"));
    EXPECT_EQ(GetPaneWnd(0, 1), nullptr);
    m_frame->SetLeftPane(QStringLiteral("NoSuchView"));
    EXPECT_EQ(GetPaneWnd(0, 0), nullptr);
    // Both panes are empty now, so this also shows that a view command can start from nothing and
    // fill them again.
    m_frame->OnViewMenu();
    EXPECT_EQ(PaneClass(0, 0), QStringLiteral("CRPBlankPane"));
    EXPECT_EQ(PaneClass(0, 1), QStringLiteral("CRPNavigationHelp"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Navigation Help"));
}

TEST_F(MainFrameTest, CloseIsRefusedWhileImagesAreBuilt) {
    AddStandIns({QStringLiteral("TestView"), QStringLiteral("CMenuUsers")});
    // Views are placed in both panes so that the order of closing can be read from the events.
    m_frame->SetLeftPane(QStringLiteral("CMenuUsers"));
    m_frame->SetRightPane(11, QStringLiteral("TestView"));
    g_events.clear();
    {
        // The scripted boxes are limited to this block, so the second close below runs without
        // them and has no box to show.
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        g_bBuildingImages = 1;
        // close() answers false when the window refuses its close event.
        EXPECT_FALSE(m_frame->close());
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Boxes()[0].text,
                  QStringLiteral("You cannot close Corvane while the network queue is being created."));
        EXPECT_EQ(boxes.Boxes()[0].type, MB_OK);
        EXPECT_TRUE(m_frame->isVisible());
        // The refusal comes before the panes are closed. Otherwise the window would stay open with
        // views that had already shut down.
        EXPECT_TRUE(g_events.isEmpty());
    }
    g_bBuildingImages = 0;
    // The frame object must survive its own closing, because TearDown deletes it afterwards.
    EXPECT_TRUE(m_frame->close());
    // The panes close right first, then left.
    EXPECT_EQ(g_events, QStringList({QStringLiteral("close TestView"), QStringLiteral("close CMenuUsers")}));
}

TEST_F(MainFrameTest, TestModeAndBackupWarningToggles) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // The rows run in order and build on each other. Test mode is off at first and is refused
    // while connected, then it is turned on while disconnected. The last row shows that turning it
    // off is allowed even when connected.
    const struct {
        int connected;
        const char* text;
        bool testMode;
    } steps[] = {
        {1, "You must be disconnected when Test Mode is invoked.\n", false},
        {0, "Enable Test Mode.", true},
        {1, "Disable Test Mode.", false},
    };
    for (const auto& s : steps) {
        // The flag is set directly, so no real connection is needed.
        GetCommForm()->m_bConnected = s.connected;
        boxes.Clear();
        QTest::keyClick(m_frame, Qt::Key_F9);
        EXPECT_EQ(boxes.Texts(), QStringList(QString::fromLatin1(s.text)));
        EXPECT_EQ(g_bReportMemoryErrors, s.testMode) << s.text;
    }
    GetCommForm()->m_bConnected = 0;

    // Starting from 1, the two presses go to 0 and back to 1, which gives the two texts in this
    // order and the original value at the end.
    theApp.SetBackupWarning(1);
    boxes.Clear();
    QTest::keyClick(m_frame, Qt::Key_F10);
    QTest::keyClick(m_frame, Qt::Key_F10);
    EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("Disable Backup Warning."),
                                          QStringLiteral("Enable Backup Warning.")}));
    EXPECT_EQ(theApp.GetBackupWarning(), 1);
}

TEST_F(MainFrameTest, SetInstallationTimeQueuesEvenWhileOffLine) {
    QAction* action = m_frame->CommandAction(ID_SET_INSTALLATION_TIME);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->statusTip(), QStringLiteral("Set the time for the whole installation"));
    EXPECT_EQ(action->toolTip(), QStringLiteral("Set installation time"));
    // Counts the requests in place of the frame's usual host, so nothing is queued for real.
    struct RecordingFrameHost : IFrameHost {
        int queued = 0;
        void QueueSetTimeAllNets() override { ++queued; }
    } host;
    // Declared after the host, so it is destroyed first and the host is still there when it is
    // taken out of use.
    CScopedHost<IFrameHost> scope(&host);
    int& queued = host.queued;
    const struct {
        int connected;
        QStringList texts;
    } cases[] = {
        {0, {QStringLiteral("Network is not connected. Please connect to the networks.")}},
        {1, {}},
    };
    for (const auto& c : cases) {
        GetCommForm()->m_bConnected = c.connected;
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        // The counter is shared by both cases, so it starts again for each.
        queued = 0;
        EXPECT_TRUE(m_frame->OnCommand(ID_SET_INSTALLATION_TIME));
        EXPECT_EQ(boxes.Texts(), c.texts) << c.connected;
        // The mask keeps only the icon bits of the box type, so the buttons do not matter to the
        // comparison.
        for (const auto& box : boxes.Boxes())
            EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONINFORMATION);
        // Once in both cases: the message shown while disconnected is a notice and does not stop
        // the request.
        EXPECT_EQ(queued, 1) << c.connected;
    }
    GetCommForm()->m_bConnected = 0;
}

TEST_F(MainFrameTest, NavigationClickRunsTheCommandOfItsArea) {
    AddStandIns({QStringLiteral("CMenuUsers")});
    auto* help = qobject_cast<CRPNavigationHelp*>(GetPaneWnd(0, 1));
    ASSERT_NE(help, nullptr);
    m_frame->SetPaneTitle(15);

    // The top-left area, and a press elsewhere released over an area, do nothing.
    QWidget* topLeft = help->findChild<QWidget*>(QStringLiteral("areaTopLeft"));
    ASSERT_NE(topLeft, nullptr);
    // The click is sent to the help form and not to the area, so the form itself has to work out
    // which area lies at that point.
    QTest::mouseClick(help, Qt::LeftButton, {}, topLeft->geometry().center());
    QGroupBox* cardholders = help->findChild<QGroupBox*>(QStringLiteral("area1648"));
    ASSERT_NE(cardholders, nullptr);
    // The press goes to the left pane and only the release reaches the help form. A release alone
    // must not count as a click.
    QTest::mousePress(GetPaneWnd(0, 0), Qt::LeftButton);
    QTest::mouseRelease(help, Qt::LeftButton, {}, cardholders->geometry().center());
    // An area whose view is not there does nothing either.
    CViewClasses::Unregister(QStringLiteral("CMonitorForm"));
    QGroupBox* monitor = help->findChild<QGroupBox*>(QStringLiteral("area1662"));
    ASSERT_NE(monitor, nullptr);
    QTest::mouseClick(help, Qt::LeftButton, {}, monitor->geometry().center());
    // One check covers the three attempts above: the pane still holds the same help form.
    EXPECT_EQ(GetPaneWnd(0, 1), help);
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Navigation Help"));

    // The same position as the release before, now with a full press and release on the help form,
    // so the command runs.
    QTest::mouseClick(help, Qt::LeftButton, {}, cardholders->geometry().center());
    EXPECT_EQ(PaneClass(0, 0), QStringLiteral("CMenuUsers"));
    EXPECT_EQ(PaneClass(0, 1), QStringLiteral("CRPBlankPane"));
    EXPECT_EQ(m_frame->windowTitle(), QStringLiteral("Harbour Gate - Cardholders"));
    EXPECT_TRUE(m_frame->CommandAction(ID_VIEW_CARDHOLDER_SETS)->isChecked());
}

TEST_F(MainFrameTest, NavigationAreasShowTheirTexts) {
    auto* help = qobject_cast<CRPNavigationHelp*>(GetPaneWnd(0, 1));
    ASSERT_NE(help, nullptr);
    // Pairs each area with the beginning of its text. The beginning is enough to show that the
    // right text landed in the right area.
    const struct {
        const char* area;
        const char* start;
    } cases[] = {
        {"areaTopLeft", "Displays this toolbar information screen."},
        {"area1648", "Creates individual cardholders and cardholder sets."},
        {"area1320", "Sets and synchronizes the installation time and date"},
        {"area1664", "Opens a submenu with entries for setting up the Global network settings"},
        {"area1663", "Opens a submenu with entries for generating and displaying custom reports"},
        {"area1666", "Causes all priority access doors to open and be locked open."},
        {"area1662", "Allows real-time monitoring and control of the installation."},
        {"area1665", "Opens a submenu with entries for creating a backup copy of the installation database"},
        {"area1667", "Connects the Corvane program to the installation."},
        {"area1669", "Generates and sends data to the installation."},
        {"area1668",
         "Collects all event logs from the installation controllers. Must be online to use this function. "},
    };
    for (const auto& c : cases) {
        auto* area = help->findChild<QGroupBox*>(QString::fromLatin1(c.area));
        ASSERT_NE(area, nullptr) << c.area;
        // The explanation is in the last label of the area, so other labels before it are passed
        // over.
        auto* label = area->findChildren<QLabel*>().last();
        EXPECT_TRUE(label->text().startsWith(QString::fromLatin1(c.start))) << c.area;
        // Inside the scrolled page of areas.
        EXPECT_TRUE(area->parentWidget()->rect().contains(area->geometry())) << c.area;
    }
}

TEST_F(MainFrameTest, PriorityAccessAreaReachesTheDocumentWhichNeedsALink) {
    auto* help = qobject_cast<CRPNavigationHelp*>(GetPaneWnd(0, 1));
    ASSERT_NE(help, nullptr);
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    QGroupBox* priority = help->findChild<QGroupBox*>(QStringLiteral("area1666"));
    ASSERT_NE(priority, nullptr);
    // A new frame is not connected. The click therefore passes through the command to the
    // document's check and ends in the message, with no request sent.
    QTest::mouseClick(help, Qt::LeftButton, {}, priority->geometry().center());
    EXPECT_EQ(boxes.Texts(),
              QStringList(QStringLiteral("Must be connected to the network to execute this command.")));
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST_F(MainFrameTest, AboutAndStartupDialogs) {
    {
        ScriptedDialogs dialogs;
        // The script runs in place of the user when the dialog opens, and the number it returns
        // becomes the dialog's result.
        dialogs.Then([](QObject* dialog, const std::function<int()>&) {
            EXPECT_EQ(static_cast<QWidget*>(dialog)->windowTitle(), QStringLiteral("About Corvane"));
            auto* text = dialog->findChild<QLabel*>(QStringLiteral("textVersion"));
            // The pointer is tested first, so a missing label fails the test and does not crash
            // it.
            EXPECT_TRUE(text && text->text() == QStringLiteral("Corvane Version 1.54"));
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(m_frame->OnCommand(ID_APP_ABOUT));
        EXPECT_EQ(dialogs.Names(), QStringList(QStringLiteral("dlgAbout")));
    }
    // The reminder ends only through OK, which hands the check box to the program settings.
    theApp.m_acbProgramSetting.m_bDontShowAgain = 0;
    CDlgStartup reminder;
    reminder.show();
    reminder.findChild<QCheckBox*>(QStringLiteral("checkDontShowAgain"))->click();
    // Escape normally rejects a QDialog. Here neither it nor close() may end the reminder.
    QTest::keyClick(&reminder, Qt::Key_Escape);
    EXPECT_FALSE(reminder.close());
    EXPECT_TRUE(reminder.isVisible());
    // The box is ticked already, but the setting stays 0, as it is only written by OK.
    EXPECT_EQ(theApp.m_acbProgramSetting.m_bDontShowAgain, 0);
    reminder.findChild<QPushButton*>(QStringLiteral("buttonOk"))->click();
    EXPECT_FALSE(reminder.isVisible());
    EXPECT_EQ(theApp.m_acbProgramSetting.m_bDontShowAgain, 1);
    // TearDown does not restore this global setting, so it is put back by hand.
    theApp.m_acbProgramSetting.m_bDontShowAgain = 0;
}

TEST_F(MainFrameTest, GoingOffLineAsksOnlyWhileConnected) {
    AddStandIns({QStringLiteral("CMenuUsers")});
    const QString question =
        QStringLiteral("To proceed with this function you will be taken offline.\nDo you want to proceed?");
    // Row by row: disconnected needs no question; connected and answered No stays connected;
    // answered Yes goes off line and resets the view; with asking turned off it goes off line
    // silently; and a reset works while disconnected too.
    const struct {
        int connected;
        bool ask;
        bool resetView;
        int answer; // 0: no question expected
        bool result;
        int connectedAfter;
    } cases[] = {
        {0, true, false, 0, true, 0},  {1, true, false, IDNO, false, 1}, {1, true, true, IDYES, true, 0},
        {1, false, false, 0, true, 0}, {0, false, true, 0, true, 0},
    };
    for (const auto& c : cases) {
        // The previous case may have reset the view, so each one starts again with the users menu
        // on the left.
        m_frame->SetLeftPane(QStringLiteral("CMenuUsers"));
        GetCommForm()->m_bConnected = c.connected;
        ScriptedMessageBox boxes;
        // An answer is queued only where the question is expected. The comparison of texts then
        // fails if the question appears in another case.
        if (c.answer)
            boxes.Answer(c.answer);
        EXPECT_EQ(GoOfflinePrompt(c.ask, c.resetView), c.result);
        EXPECT_EQ(boxes.Texts(), c.answer ? QStringList(question) : QStringList());
        EXPECT_EQ(GetCommForm()->m_bConnected, c.connectedAfter);
        // Resetting the view shows the blank form and the navigation help, connected or not.
        EXPECT_EQ(PaneClass(0, 0),
                  c.resetView && c.result ? QStringLiteral("CRPBlankPane") : QStringLiteral("CMenuUsers"));
    }
    GetCommForm()->m_bConnected = 0;
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // The argument says whether to show the message. The answer is false either way while
    // disconnected.
    EXPECT_FALSE(RequireOnline(false));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_FALSE(RequireOnline(true));
    EXPECT_EQ(boxes.Texts(),
              QStringList(QStringLiteral("Must be connected to the network to execute this command.")));
    GetCommForm()->m_bConnected = 1;
    EXPECT_TRUE(RequireOnline(true));
    GetCommForm()->m_bConnected = 0;
}

namespace {

// A pane view that counts the document's updates.
class UpdatingView : public QWidget, public CUpdatableView {
public:
    void OnUpdate() override { ++updates; }
    int updates = 0;
};

} // namespace

TEST_F(MainFrameTest, DocumentUpdatesReachThePaneViewsThatHaveAnUpdate) {
    // Registered before the pane is filled, since the frame builds the view by its name.
    CViewClasses::Register(QStringLiteral("TestView"), [] { return new UpdatingView; });
    m_frame->SetRightPane(1, QStringLiteral("TestView"));
    // UpdatingView has no Q_OBJECT macro, so qobject_cast cannot be used and the cast goes through
    // C++ type information.
    auto* view = dynamic_cast<UpdatingView*>(GetPaneWnd(0, 1));
    ASSERT_NE(view, nullptr);
    // The report type is one of the changes every view rebuilds for; the blank pane has no update.
    m_doc.SetReportType(3);
    // A second, different type is set, so two changes give two updates: one for each and none lost
    // or doubled.
    m_doc.SetReportType(4);
    EXPECT_EQ(view->updates, 2);
}

TEST_F(MainFrameTest, ProgressOfLongWorkShowsOverTheMainWindow) {
    // Searches all top-level windows, because the progress window is not a child of the main
    // window. Hidden ones are passed over, so a null result means that no progress is on the
    // screen.
    const auto shownWindow = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CPercentProgressDlg*>(widget); window && window->isVisible())
                return window;
        // The cast gives this return the same type as the one above, which the lambda needs to
        // deduce a single return type.
        return static_cast<CPercentProgressDlg*>(nullptr);
    };
    auto progress = OpenPercentProgress(QStringLiteral("Initializing TK/II"));
    progress->SetRange(0, 128);
    progress->SetMessage(QStringLiteral("Generating network data for TK/II A1..."));
    // The percentage is worked out from the range: 64 of 128 is 50%, while the bar itself keeps
    // the raw value 64.
    progress->SetPos(64);
    CPercentProgressDlg* window = shownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Initializing TK/II"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("id1005"))->text(),
              QStringLiteral("Generating network data for TK/II A1..."));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("id1004"))->text(), QStringLiteral("50%"));
    EXPECT_EQ(window->m_wndProgress->value(), 64);
    // The main window takes no input meanwhile; the progress window is not its child, so it is not
    // disabled with it.
    EXPECT_FALSE(m_frame->isEnabled());
    EXPECT_TRUE(window->isEnabled());
    // The returned object owns the progress. Releasing it takes the window away and lets the main
    // window accept input again.
    progress.reset();
    EXPECT_EQ(shownWindow(), nullptr);
    EXPECT_TRUE(m_frame->isEnabled());
}

TEST_F(MainFrameTest, ANewRightPaneTakesTheGrowthOfTheWindow) {
    AddStandIns({QStringLiteral("TestView")});
    m_frame->resize(900, 600);
    // A splitter keeps the stretch with each widget, so a new right pane does not inherit it from
    // the one it replaces and has to be given it again.
    m_frame->SetRightPane(1, QStringLiteral("TestView"));
    // The layout is settled before measuring; otherwise the width could be the one from before the
    // resize.
    QApplication::processEvents();
    const int leftBefore = GetPaneWnd(0, 0)->width();
    m_frame->resize(1400, 600);
    QApplication::processEvents();
    // The window grew by 500 pixels and the left pane by none, so the right pane took the whole
    // growth.
    EXPECT_EQ(GetPaneWnd(0, 0)->width(), leftBefore);
}
