// Starting the program: argument checks, the installation path, a second start handed to the running
// instance, and a scheduled start that takes the running program's place.
#include "startup/StartupFixture.h"
#include "views/AppStartup.h"
#include "views/FrameHost.h"

#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/CommandLine.h"
#include "application/ProgramFiles.h"
#include "application/ShellRegistration.h"
#include "application/TaskLog.h"
#include "communication/CommCommand.h"
#include "communication/NetStates.h"
#include "engine/ScheduledRun.h"
#include "platform/SettingsStore.h"
#include "support/ScopedState.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "views/CommControlForm.h"
#include "views/FrameHelpers.h"
#include "views/MainFrame.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

// The usage box is the whole outcome of this start. The fixture's TearDown sets g_bClassRegistered
// back to 0, so a false value afterwards means that this start ended before registering anything.
TEST_F(StartupTest, UnknownShortArgumentShowsTheUsageTextAndFails) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(CAppStartup::InitInstance({QStringLiteral("\\X")}));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts().first(),
              QStringLiteral(
                  "INVALID COMMAND LINE ARGUMENT IN TASK SHCHEDULER\n\nValid Formats:\n\n"
                  "\\B   -  to autorun Backup\n\n"
                  "\\A   -  to auto-update the default installation\n\n"
                  "\\T   -  to auto-set time to the default installation\n\n"
                  "\tOR\n\n"
                  "\"<folder>\\<cvi filename>\"\n\nFor example, \" DemoInstallation\\DemoInstallation.cvi\"\n"
                  "NOTE: The double quotes must be included."));
    // The type value carries the button set as well as the icon, so the mask leaves just the icon
    // bits to compare.
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    // Nothing of the program was started.
    EXPECT_FALSE(g_bClassRegistered);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

// Four arguments that must all end in the same message, which shows the path as it was put
// together, with its ".." parts and backslashes left unresolved.
TEST_F(StartupTest, InstallationPathMustNameAFileInsideTheInstallationsFolder) {
    // Files that exist, but outside the installations folder.
    QFile outside(m_home + QStringLiteral("/Outside.cvi"));
    // The file has to exist: "Installations/../Outside.cvi" resolves to this one in m_home, so the
    // refusal comes from where the file lies and not from its absence.
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // A relative argument is appended to this folder, so "abcdef" is reported as m_home +
    // "/Installations/abcdef". The last case starts with m_home itself and must come back without
    // the prefix.
    const QString installations = m_home + QStringLiteral("/Installations/");
    const struct {
        QString argument;
        QString shown;
    } cases[] = {
        {QStringLiteral("abcdef"), installations + QStringLiteral("abcdef")},
        {QStringLiteral("../Outside.cvi"), installations + QStringLiteral("../Outside.cvi")},
        {QStringLiteral("Site\\..\\..\\Outside.cvi"),
         installations + QStringLiteral("Site\\..\\..\\Outside.cvi")},
        // An absolute path is looked for where it says.
        {m_home + QStringLiteral("/Installations/../Missing.cvi"),
         m_home + QStringLiteral("/Installations/../Missing.cvi")},
    };
    for (const auto& c : cases) {
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        EXPECT_FALSE(CAppStartup::InitInstance({c.argument})) << c.argument.toStdString();
        // A path argument counts as an auto-update run, and the flag is set even though the file
        // is then refused.
        EXPECT_TRUE(g_bAutoUpdate) << c.argument.toStdString();
        EXPECT_EQ(boxes.Texts(),
                  QStringList(QStringLiteral("The installation file does not exist at:\n\n") + c.shown))
            << c.argument.toStdString();
        // TearDown ends just the last start. Without this call the next pass would begin with the
        // document and window of the one before.
        EndRun();
    }
}

// An installation kept outside the installations folder, named by its full path.
TEST_F(StartupTest, AnAbsoluteInstallationPathIsTakenAsItIs) {
    // The folder lies under m_data and not under m_home, so the installations folder cannot be
    // part of the path. The space in the name checks that the path is not split.
    const QString folder = m_data.File(QStringLiteral("Elsewhere/North Gate"));
    ASSERT_TRUE(WriteEmptyInstallation(folder, QStringLiteral("North Gate.cvi"), QStringLiteral("North Gate"),
                                       QStringLiteral("908070")));
    ScriptedMessageBox boxes;
    ASSERT_TRUE(CAppStartup::InitInstance({folder + QStringLiteral("/North Gate.cvi")}));
    EXPECT_TRUE(g_bAutoUpdate);
    // ASSERT stops here if the installation did not open, since the path and name checks below
    // would then say nothing useful.
    ASSERT_TRUE(theApp.m_pDocument->m_bInstallationOpen);
    EXPECT_EQ(theApp.m_pDocument->GetPathName(), folder + QStringLiteral("/North Gate.cvi"));
    EXPECT_EQ(theApp.m_strLogInstallationName, QStringLiteral("North Gate"));
    theApp.m_pMainWnd->close();
}

// The running program is told to come forward and is not asked to close. It would have agreed to
// close, as RunningInstance does by default, so a count of zero close requests shows that the
// start never asked.
TEST_F(StartupTest, SecondInteractiveStartLeavesTheFirstRunning) {
    // The constructor returns after Listen has run in the other thread, because it uses a blocking
    // call. Listening() is therefore final here, and the start below cannot get ahead of the
    // socket.
    RunningInstance first(SocketName());
    ASSERT_TRUE(first.Listening());
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(CAppStartup::InitInstance({}));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Corvane is already running."));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Corvane Error"));
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(first.Activated(), 1);
    EXPECT_EQ(first.CloseRequests(), 0);
    // The first one still answers.
    EXPECT_EQ(CSingleInstance(SocketName()).Activate(), CSingleInstance::Activated);
}

TEST_F(StartupTest, LaterStartBringsTheOpenDialogForward) {
    // The first program is still in its start-up reminder, before its main window exists, and the
    // operator has gone to another window.
    ScriptedMessageBox boxes;
    // The scripted step plays the reminder itself: it shows the dialog, moves the focus away,
    // sends the activation and reports the dialog as accepted. It ignores the exec function it is
    // handed, so no nested dialog loop runs.
    ScriptedDialogs dialogs;
    QWidget other;
    bool reminderActive = false;
    dialogs.Then([&](QObject* object, const std::function<int()>&) {
        auto* dialog = static_cast<QDialog*>(object);
        // An application-modal dialog would block the other window from becoming active. Window
        // modality blocks just the dialog's own parent windows, and "other" is not one of them.
        dialog->setWindowModality(Qt::WindowModal);
        dialog->show();
        other.show();
        other.activateWindow();
        // Activation arrives through the event loop. Without this wait the dialog could still be
        // the active window when the request is made, and the check after it would prove nothing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        // Calls the handler that a later start's request would reach. It must already be connected
        // while the reminder is up, before a main window exists to bring forward.
        theApp.m_pInstance->m_onActivate();
        // The result is kept and checked after the start has returned. As it begins as false, the
        // test also fails if the reminder step never runs.
        reminderActive = QTest::qWaitForWindowActive(dialog);
        dialog->hide();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(CAppStartup::InitInstance({}));
    EXPECT_TRUE(reminderActive);
}

// An open request is a message of its own: the file reaches m_onOpen and the activation count
// stays at 0. The test never creates the file, since the second start just passes the path on and
// ends without a box.
TEST_F(StartupTest, DesktopOpenRequestGoesToTheRunningProgram) {
    RunningInstance first(SocketName());
    ASSERT_TRUE(first.Listening());
    ScriptedMessageBox boxes;
    EXPECT_FALSE(
        CAppStartup::InitInstance({QStringLiteral("--open"), QStringLiteral("/srv/sites/North Gate.cvi")}));
    EXPECT_EQ(first.Opened(), QStringLiteral("/srv/sites/North Gate.cvi"));
    EXPECT_EQ(first.Activated(), 0);
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_FALSE(g_bClassRegistered);
}

TEST_F(StartupTest, ScheduledStartClosesTheRunningProgramAndTakesItsPlace) {
    // Covers a plain switch, one with "M" appended and one in lower case; each must be recognised
    // as a scheduled start and close the running program.
    for (const QString& task : {QStringLiteral("\\A"), QStringLiteral("\\BM"), QStringLiteral("\\t")}) {
        // A new instance is needed in each pass, because the one before deleted itself when it
        // agreed to close. Its destructor sees the close request and does not delete it again.
        RunningInstance first(SocketName());
        ASSERT_TRUE(first.Listening());
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        // No installation can be opened here; what matters is that the first program was closed and this
        // one went on.
        CAppStartup::InitInstance({task});
        EXPECT_EQ(first.CloseRequests(), 1) << task.toStdString();
        EXPECT_EQ(first.Activated(), 0) << task.toStdString();
        EXPECT_FALSE(boxes.Texts().contains(QStringLiteral("Corvane is already running.")));
        EXPECT_TRUE(g_bClassRegistered) << task.toStdString();
        // This start now answers later starts.
        ASSERT_NE(theApp.m_pInstance, nullptr);
        // The name is the one the first program was serving, so this start can listen on it only
        // after that program's socket has gone.
        EXPECT_TRUE(theApp.m_pInstance->IsListening()) << task.toStdString();
        // The next pass puts another RunningInstance on the same socket name, so this start's own
        // listener has to be gone by then.
        EndRun();
    }
}

// Uses CSingleInstance directly, without a program start, which is why it needs its own folder and
// not the fixture.
TEST(SingleInstanceTest, CloseRequestRefusedLeavesBothRunning) {
    TempFolder folder;
    const QString name = folder.File(QStringLiteral("corvane.socket"));
    // With false, m_onClose counts the request, keeps the instance and answers no, which
    // CloseRunning reports as StillRunning.
    RunningInstance first(name, false);
    ASSERT_TRUE(first.Listening());
    EXPECT_EQ(CSingleInstance(name).CloseRunning(), CSingleInstance::StillRunning);
    EXPECT_EQ(first.CloseRequests(), 1);
    // A second listener on the same name is refused while the first serves it.
    CSingleInstance second(name);
    EXPECT_FALSE(second.Listen());
}

TEST(SingleInstanceTest, SocketLeftByAnEndedProgramIsTakenOver) {
    TempFolder folder;
    const QString name = folder.File(QStringLiteral("corvane.socket"));
    // A socket file nobody serves, as a killed program leaves it.
    {
        // The inner block matters: its end runs the destructor, which deletes the listener in its
        // own thread before returning. Nobody serves the name after that.
        RunningInstance ended(name);
        ASSERT_TRUE(ended.Listening());
    }
    // The listener may have removed its file on the way out. LeaveSocketFile then binds a raw
    // socket and closes it, and closing a Unix socket does not remove its file.
    if (!QFileInfo::exists(name)) {
        ASSERT_TRUE(LeaveSocketFile(name));
    }
    // The file exists but a connection to it is refused, and that has to count as no program
    // running.
    EXPECT_EQ(CSingleInstance(name).Activate(), CSingleInstance::NoneRunning);
    CSingleInstance next(name);
    // Binding to a path that already exists fails, so this succeeds only if the leftover file has
    // been cleared by then.
    EXPECT_TRUE(next.Listen());
}

TEST_F(StartupTest, ReminderOnFirstLaunchOnlyForInteractiveRuns) {
    struct Case {
        QStringList args;
        bool shown;
    } cases[] = {{{}, true}, {{QStringLiteral("\\B")}, false}};
    for (const Case& c : cases) {
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        ScriptedDialogs dialogs;
        if (c.shown)
            dialogs.Answer(QDialog::Accepted);
        // The return value is left unchecked, because the test is about whether the reminder was
        // shown and not about what the start could open.
        CAppStartup::InitInstance(c.args);
        EXPECT_EQ(dialogs.Names().contains(QStringLiteral("dlgStartup")), c.shown);
        EndRun();
    }
}

TEST_F(StartupTest, InstallationFilesOpenThroughTheDesktopEntry) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    ScriptedDialogs dialogs;
    dialogs.Answer(QDialog::Accepted);
    CAppStartup::InitInstance({});
    QFile entry(DesktopEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // A desktop launcher replaces %f with the path of the chosen file, which gives the "--open"
    // and path pair that InitInstance takes. The line break in the search text pins it to the end
    // of its line.
    EXPECT_TRUE(text.contains(QStringLiteral(" --open %f\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("MimeType=application/x-corvane-installation;")));
    QFile mime(MimePackagePath());
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray types = mime.readAll();
    // This pattern gives *.cvi files their type, and the MimeType line in the entry ties that type
    // to the program. Both files are needed for a double click to work.
    EXPECT_TRUE(types.contains("<glob pattern=\"*.cvi\""));
    EXPECT_TRUE(types.contains("<comment>ra Document</comment>")) << types.toStdString();
    // The fixture points XDG_DATA_HOME at m_data. A path elsewhere would mean that the test had
    // written into the user's own desktop data.
    EXPECT_TRUE(DesktopEntryPath().startsWith(m_data.Path()));
}

namespace {

// Serves as folder, file and installation name at once: the file is
// Installations/<name>/<name>.cvi. It must match what the program writes by itself on a first
// start.
const QString kDemo = QStringLiteral("Dudu Zavuzuridazev(DEMO)");

} // namespace

TEST_F(StartupTest, FirstStartOpensTheDemonstrationInstallation) {
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
    dialogs.Answer(QDialog::Accepted);
    ASSERT_TRUE(CAppStartup::InitInstance({}));
    EXPECT_EQ(dialogs.Names(), QStringList(QStringLiteral("dlgStartup")));
    ASSERT_NE(theApp.m_pDocument, nullptr);
    EXPECT_TRUE(theApp.m_pDocument->m_bInstallationOpen);
    EXPECT_EQ(theApp.m_pDocument->m_strInstallationName, kDemo);
    const QString demoFile = m_home + QStringLiteral("/Installations/") + kDemo + QLatin1Char('/') + kDemo +
                             QStringLiteral(".cvi");
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // and does not read out of range.
    EXPECT_EQ(theApp.GetRecentFileList().value(0), demoFile);

    CMainFrame* frame = theApp.m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(frame->windowTitle(), kDemo + QStringLiteral(" - Navigation Help"));
    EXPECT_EQ(GetPaneWnd(0, 0)->objectName(), QStringLiteral("CRPBlankPane"));
    EXPECT_EQ(GetPaneWnd(0, 1)->objectName(), QStringLiteral("CRPNavigationHelp"));
    EXPECT_TRUE(g_bStartupDone);
    EXPECT_EQ(theApp.m_bStartupFinished, 1);
    EXPECT_EQ(boxes.Count(), 0);

    // Closing the window closes the installation.
    EXPECT_TRUE(frame->close());
    // The document object outlives the window's close; just its installation is closed. EndRun
    // relies on that when it uses m_pDocument later.
    EXPECT_FALSE(theApp.m_pDocument->m_bInstallationOpen);
}

TEST_F(StartupTest, InstallationPathAndSwitchesOpenTheirInstallation) {
    const struct {
        QString argument;
        bool minimized;
    } cases[] = {
        {kDemo + QLatin1Char('/') + kDemo + QStringLiteral(".cvi"), false},
        // As the usage text writes it.
        {kDemo + QLatin1Char('\\') + kDemo + QStringLiteral(".cvi"), false},
        {QStringLiteral("\\AM"), true},
    };
    // An earlier start wrote the demonstration: a scheduled run does not work on one its own start wrote.
    ASSERT_TRUE(EnsureDemoInstallation(m_home + QStringLiteral("/Installations"), QStringLiteral("908070")));
    // The two path forms differ in their separator alone and must open the same file. "\AM" names
    // no file, yet has to reach the same installation, this time with the window minimized.
    for (const auto& c : cases) {
        ScriptedMessageBox boxes;
        ASSERT_TRUE(CAppStartup::InitInstance({c.argument})) << c.argument.toStdString();
        EXPECT_TRUE(g_bAutoUpdate);
        EXPECT_TRUE(theApp.m_pDocument->m_bInstallationOpen) << c.argument.toStdString();
        EXPECT_EQ(theApp.m_strLogInstallationName, kDemo);
        EXPECT_EQ(theApp.m_pMainWnd->isMinimized(), c.minimized) << c.argument.toStdString();
        EXPECT_EQ(theApp.m_pMainWnd->isMaximized(), !c.minimized) << c.argument.toStdString();
        // The window is closed while it still exists, as an operator would do it; EndRun destroys
        // it afterwards.
        theApp.m_pMainWnd->close();
        EndRun();
    }
}

TEST_F(StartupTest, MissingLastInstallationIsReported) {
    const QString missing = m_home + QStringLiteral("/Installations/Gone/Gone.cvi");
    {
        // The store is written, synced and gone before the start reads the settings. The two Setup
        // values keep the reminder away, so the dialog lists below can be compared exactly.
        CSettingsStore store;
        store.WriteString(QStringLiteral("Recent File List"), QStringLiteral("File1"), missing);
        store.WriteInt(QStringLiteral("Setup"), QStringLiteral("First launch of CV"), 0);
        store.WriteInt(QStringLiteral("Setup"), QStringLiteral("Don't show dialog"), 1);
        store.Sync();
    }
    // The operator is asked what to open instead, and Cancel there ends the program; nobody would
    // answer a scheduled run: it ends at once.
    const struct {
        QStringList arguments;
        QStringList dialogs;
    } cases[] = {
        {{}, {QStringLiteral("CDlgOpenInstallation")}},
        {{QStringLiteral("\\T")}, {}},
    };
    for (const auto& c : cases) {
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        ScriptedDialogs dialogs;
        // The scheduled case gets no scripted answer, and its expected dialog list is empty: the
        // start must end without asking.
        if (!c.dialogs.isEmpty())
            dialogs.Answer(QDialog::Rejected);
        EXPECT_FALSE(CAppStartup::InitInstance(c.arguments));
        EXPECT_EQ(dialogs.Names(), c.dialogs);
        // Both cases expect exactly one box with the same text, so the failed path is reported in
        // a scheduled run too.
        EXPECT_EQ(
            boxes.Texts(),
            QStringList(QStringLiteral("Corvane can not locate ") + missing +
                        QStringLiteral(" or there is a problem accessing it.If you have chosen the correct "
                                       "file and it cannot be accessed,you will need to open your most "
                                       "recent backup file.")));
        EndRun();
    }
}

TEST_F(StartupTest, RecentAndOpenedInstallationsTakeTheProgramOffLineFirst) {
    ScriptedMessageBox boxes;
    ScriptedDialogs dialogs;
    dialogs.Answer(QDialog::Accepted);
    ASSERT_TRUE(CAppStartup::InitInstance({}));
    const QString north = m_home + QStringLiteral("/Installations/North Gate/North Gate.cvi");
    ASSERT_TRUE(WriteEmptyInstallation(QFileInfo(north).path(), QStringLiteral("North Gate.cvi"),
                                       QStringLiteral("North Gate"), QStringLiteral("908070")));
    // The new entry goes to the front and moves the demonstration to index 1. Opening entry 0
    // below keeps that order, which is why the demonstration is later read from value(1).
    theApp.AddToRecentFileList(north);
    ASSERT_EQ(theApp.GetRecentFileList().value(0), north);
    CCommControlForm* form = GetCommForm();
    const QString offline =
        QStringLiteral("To proceed with this function you will be taken offline.\nDo you want to proceed?");

    // Declined: still on line, the open installation stays.
    form->m_bConnected = 1;
    // The answer has to be queued before the call, because the question is asked and answered
    // inside OnOpenRecentFile.
    boxes.Answer(IDNO);
    EXPECT_FALSE(CAppStartup::OnOpenRecentFile(0));
    EXPECT_EQ(form->m_bConnected, 1);
    EXPECT_EQ(theApp.m_pDocument->m_strInstallationName, kDemo);

    // Accepted: off line, the node tables start afresh and the chosen installation opens.
    g_ucNodeState[0][0] = NODE_STATE_NOT_RESPONDING;
    // Node 0 of the first table was just marked as not responding, so finding it alive after the
    // call shows that the tables were really reset.
    boxes.Answer(IDYES);
    EXPECT_TRUE(CAppStartup::OnOpenRecentFile(0));
    EXPECT_EQ(form->m_bConnected, 0);
    EXPECT_EQ(g_ucNodeState[0][0], NODE_STATE_ALIVE);
    EXPECT_EQ(theApp.m_pDocument->m_strInstallationName, QStringLiteral("North Gate"));
    EXPECT_EQ(theApp.m_pMainWnd->windowTitle(), QStringLiteral("North Gate"));
    // One question for the declined try and one for the accepted one. The exact list also shows
    // that opening North Gate raised no box of its own.
    EXPECT_EQ(boxes.Texts(), QStringList({offline, offline}));

    // File > Open asks the installations dialog; while off line nothing is asked first.
    const QString demo = theApp.GetRecentFileList().value(1);
    // Stands in for the installations dialog: it hands back the chosen path through the reference
    // and IDOK as the result.
    struct ChoosingFrameHost : IFrameHost {
        QString choice;
        int DlgInstallationsOpen(QString& path) override {
            path = choice;
            return IDOK;
        }
    } host;
    host.choice = demo;
    {
        CScopedHost<IFrameHost> scope(&host);
        CAppStartup::OnFileOpen();
    }
    EXPECT_EQ(theApp.m_pDocument->m_strInstallationName, kDemo);
    EXPECT_EQ(theApp.m_pMainWnd->windowTitle(), kDemo + QStringLiteral(" - Navigation Help"));
    // Still the two earlier boxes: m_bConnected is 0 by now, so File > Open had no reason to ask
    // about going off line.
    EXPECT_EQ(boxes.Count(), 2);
}

TEST_F(StartupTest, AStartWithNothingToOpenAsksAndCreatesANewInstallation) {
    {
        // The recent file list stays empty and the first launch is marked as over, so the start
        // has neither a last installation nor the demonstration to fall back on.
        CSettingsStore store;
        store.WriteInt(QStringLiteral("Setup"), QStringLiteral("First launch of CV"), 0);
        store.WriteInt(QStringLiteral("Setup"), QStringLiteral("Don't show dialog"), 1);
        store.WriteInt(QStringLiteral("Setup"), QStringLiteral("Enable Backup Warning"), 0);
        store.Sync();
    }
    ScriptedDialogs dialogs;
    dialogs.Then([](QObject* dialog, const std::function<int()>&) {
        auto* open = qobject_cast<QDialog*>(dialog);
        // This choice is what leads on to the second dialog, CDlgNewInstallation, which the next
        // step answers.
        open->findChild<QRadioButton*>(QStringLiteral("id1258"))->setChecked(true);
        open->accept();
        // Returns the dialog's own result and not a fixed Accepted. If accept() did not go
        // through, the result would still be Rejected and the start would see a cancel.
        return open->result();
    });
    dialogs.Then([](QObject* dialog, const std::function<int()>&) {
        auto* name = qobject_cast<QDialog*>(dialog);
        name->findChild<QLineEdit*>(QStringLiteral("id1109"))->setText(QStringLiteral("Fresh Site"));
        name->accept();
        return name->result();
    });
    ASSERT_TRUE(CAppStartup::InitInstance({}));
    EXPECT_EQ(dialogs.Names(),
              (QStringList{QStringLiteral("CDlgOpenInstallation"), QStringLiteral("CDlgNewInstallation")}));
    ASSERT_TRUE(theApp.m_pDocument);
    EXPECT_EQ(theApp.m_pDocument->m_strInstallationName, QStringLiteral("Fresh Site"));
    // The typed name is used for both folder and file, so "Fresh Site" becomes Fresh Site/Fresh
    // Site.cvi.
    EXPECT_TRUE(QFileInfo(m_home + QStringLiteral("/Installations/Fresh Site/Fresh Site.cvi")).isFile());
}

// A corvane that cannot close keeps the scheduled run out: the run says so in its task log and fails.
TEST_F(StartupTest, AScheduledStartAgainstACorvaneInUseLogsWhyAndFails) {
    RunningInstance first(SocketName(), false);
    ASSERT_TRUE(first.Listening());
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(CAppStartup::InitInstance({QStringLiteral("\\A")}));
    // The running program answers with a refusal, so the start has to give up promptly and not go
    // on waiting for it to end.
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_EQ(first.CloseRequests(), 1);
    QFile log(m_home + QStringLiteral("/TaskSchedulerLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));
    // The log is a title, an empty line and the entry, with no line break after the entry.
    // Splitting at "\r\n" therefore gives three parts, and the message is lines[2], behind its
    // time.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Task Scheduler Log for Corvane"));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" Could not start auto-update: corvane is in use")))
        << qPrintable(lines[2]);
}

// A corvane of the user that holds the instance lock keeps every other start out, even while its
// socket is not there to answer (it is still starting, or the file was removed): an interactive
// start is told it is running, a scheduled one logs that corvane is in use; neither runs beside it.
TEST_F(StartupTest, AStartFindingTheLockHeldWithoutAnAnswerDoesNotRunBeside) {
    CScopedTimerScale fast(0.05);
    CSingleInstance holder(SocketName());
    // Takes the lock but never listens, so a start finds no socket to talk to and has just the
    // lock to go by. The lock must also hold between two instances within one process, as both are
    // in this one.
    ASSERT_EQ(holder.TakeLock(), CSingleInstance::Taken);
    const struct {
        QStringList arguments;
        QString box;    // the message shown, if any
        QString logged; // the task log's last line, if any
    } cases[] = {
        {{}, QStringLiteral("Corvane is already running."), QString()},
        {{QStringLiteral("\\A")},
         QString(),
         QStringLiteral(" Could not start auto-update: corvane is in use")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        EXPECT_FALSE(CAppStartup::InitInstance(c.arguments));
        EXPECT_FALSE(g_bClassRegistered);
        EXPECT_EQ(boxes.Texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        QFile log(m_home + QStringLiteral("/TaskSchedulerLog.txt"));
        if (c.logged.isEmpty()) {
            // This check depends on the order of the cases: the interactive one comes first,
            // before the scheduled one creates the log.
            EXPECT_FALSE(log.exists());
        } else {
            ASSERT_TRUE(log.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(log.readAll()).endsWith(c.logged));
        }
        EndRun();
        // EndRun does not touch this flag. Clearing it keeps a case that follows a scheduled one
        // from starting as an update.
        g_bAutoUpdate = 0;
    }
}

// A scheduled start refused while another run holds the installation writes its line outside that
// run's block: the log reads run by run.
TEST_F(StartupTest, ARefusedScheduledStartStaysOutOfTheRunningRunsBlock) {
    const QString program = QStringLiteral(CORVANE_BINARY_DIR "/corvane");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "corvane is not built";
    // The running update, busy with an operator's question.
    RunningInstance first(SocketName(), false);
    ASSERT_TRUE(first.Listening());
    // The test process plays the first run itself, setting by hand the flag and log state of an
    // update. RunningInstance just refuses the close requests meanwhile.
    g_bAutoUpdate = 1;
    ResetScheduledRunState();
    StartTaskLogRun();
    ASSERT_TRUE(BeginTaskLog(QStringLiteral("Harbour")));
    // The leading "\n" starts a new line and reaches the file as "\r\n", since the text comes back
    // below as an entry of its own.
    AppendTaskLog(QStringLiteral("\nUnable to open the port."));

    // The second start is corvane itself, on this program folder and instance socket.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both processes must share the program folder, which holds the log, and the settings folder,
    // from which the second one derives its socket path. The fixture chose m_strInstanceName to
    // match that path.
    env.insert(QStringLiteral("CORVANE_HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_data.File(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(program, {QStringLiteral("\\A")});
    // This wait blocks the test's own thread. The close request can still be answered because
    // RunningInstance serves its socket from another thread.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(first.CloseRequests(), 1);

    // Network A reached and its one controller's log read.
    RunLedger().NetTried(1, 1u);
    RunLedger().LogRead(1, 1);
    ASSERT_TRUE(EndTaskLog(QStringLiteral("Harbour")));
    ResetScheduledRunState();
    QFile log(m_home + QStringLiteral("/TaskSchedulerLog.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));
    // Replaces the leading month, day, year, hour and minute with a fixed mark so that the lines
    // can be compared. Lines without a time, such as "Net A passed.", do not match and stay as
    // they are.
    for (QString& line : lines)
        line.replace(QRegularExpression(QStringLiteral("^[A-Z][a-z]+ \\d\\d, \\d{4} \\d\\d:\\d\\d ")),
                     QStringLiteral("<time> "));
    // The refused start's line stands before the whole Harbour block, although it was written
    // after that block had been begun. Nothing may come between the block's Start and End lines.
    EXPECT_EQ(lines, QStringList({"Task Scheduler Log for Corvane", "",
                                  "<time> Could not start auto-update: corvane is in use", "",
                                  "<time> Start auto-update for Harbour", "Unable to open the port.",
                                  "Net A passed.", "<time> End auto-update for Harbour"}));
}

// The operator is in one of the program's dialogs: a scheduled start's close request is refused.
TEST_F(StartupTest, ACloseRequestIsRefusedWhileADialogIsOpen) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    ScriptedDialogs dialogs;
    dialogs.Answer(QDialog::Accepted); // the reminder
    ASSERT_TRUE(CAppStartup::InitInstance({}));
    // The dialog is on the stack with the main window as its parent. It is destroyed when the test
    // body ends, before TearDown destroys the window, so the window never tries to delete it.
    QDialog dialog(theApp.m_pMainWnd);
    dialog.setModal(true);
    // show() returns at once, where exec() would hold the test here until the dialog closed.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
    // Calls the handler directly, as a scheduled start's request would. It must answer false and
    // leave the window up while the modal dialog is open.
    EXPECT_FALSE(theApp.m_pInstance->m_onClose());
    EXPECT_TRUE(theApp.m_pMainWnd->isVisible());
    dialog.close();
}
