// Start-up, step by step: command line, single instance, reminder, program files, log-in and the
// installation, then the main window. A scheduled run must never wait on a dialog nobody answers.

#include "views/AppStartup.h"

#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/CommandLine.h"
#include "application/DaylightSaving.h"
#include "application/InstallationBackup.h"
#include "application/ProgramFiles.h"
#include "application/ProgramHelpers.h"
#include "application/RunMarker.h"
#include "application/ShellRegistration.h"
#include "application/SingleInstance.h"
#include "application/TaskLog.h"
#include "application/ViewerSetup.h"
#include "communication/CommCommand.h"
#include "communication/NetStates.h"
#include "database/GlobalRecordsets.h"
#include "engine/Net.h"
#include "engine/ScheduledRun.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/SettingsStore.h"
#include "views/AboutDlg.h"
#include "views/CommControlForm.h"
#include "views/DlgLogin.h"
#include "views/DlgStartup.h"
#include "views/DoModal.h"
#include "views/FrameCommands.h"
#include "views/FrameHelpers.h"
#include "views/FrameHost.h"
#include "views/MainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <clocale>

namespace {

// The full path of an installation path argument, inside the installations folder; empty when the
// argument would lead out of it.
QString InstallationArgumentPath(const QString& installations, const QString& argument) {
    QString relative = argument;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString full = QDir::cleanPath(installations + QLatin1Char('/') + relative);
    if (!full.startsWith(installations + QLatin1Char('/')))
        return QString();
    return full;
}

} // namespace

void CAppStartup::OnAppAbout() {
    CAboutDlg dialog(theApp.m_pMainWnd);
    DoModal(dialog);
}

void CAppStartup::OnFileNew() {
    if (!AfxCanOperatorDo(4))
        return;
    NewDocument();
}

void CAppStartup::OnFileOpen() {
    if (!GoOfflinePrompt(true, true))
        return;
    QString path;
    if (FrameHost().DlgInstallationsOpen(path) != IDOK)
        return;
    ResetNetworkStates();
    OpenDocumentFile(path);
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->OnCommand(ID_VIEW_MENU);
}

bool CAppStartup::OnOpenRecentFile(int n) {
    const QStringList recent = theApp.GetRecentFileList();
    if (n < 0 || n >= recent.size())
        return false;
    if (!GoOfflinePrompt(true, false))
        return false;
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->OnCommand(ID_VIEW_MENU);
    ResetNetworkStates();
    OpenDocumentFile(recent[n]);
    return true;
}

bool CAppStartup::OpenDocumentFile(const QString& path) {
    if (!theApp.m_pDocument)
        theApp.m_pDocument = new CCVDoc;
    if (!theApp.m_pMainWnd)
        theApp.m_pMainWnd = new CMainFrame(theApp.m_pDocument);
    // The document puts the file into the recent-file list itself.
    if (!theApp.m_pDocument->OnOpenDocument(path))
        return false;
    if (CCommControlForm* form = GetCommForm())
        form->OnInitialUpdate(theApp.m_pDocument);
    // The caption follows the document's title until a view sets its own.
    theApp.m_pMainWnd->setWindowTitle(theApp.m_pDocument->GetTitle());
    return true;
}

bool CAppStartup::NewDocument() {
    if (!theApp.m_pDocument)
        theApp.m_pDocument = new CCVDoc;
    if (!theApp.m_pMainWnd)
        theApp.m_pMainWnd = new CMainFrame(theApp.m_pDocument);
    if (!theApp.m_pDocument->OnNewDocument())
        return false;
    if (CCommControlForm* form = GetCommForm())
        form->OnInitialUpdate(theApp.m_pDocument);
    theApp.m_pMainWnd->setWindowTitle(theApp.m_pDocument->GetTitle());
    return true;
}

void CAppStartup::DestroyMainWindow() {
    delete theApp.m_pMainWnd;
    theApp.m_pMainWnd = nullptr;
    delete theApp.m_pDocument;
    theApp.m_pDocument = nullptr;
    delete theApp.m_pInstance;
    theApp.m_pInstance = nullptr;
}

bool CAppStartup::OpenLastInstallation(CCommandLine& cmd) {
    const QString file = theApp.LastRecentFile();
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        cmd.m_nShellCommand = ShellCommand::FileOpen;
        cmd.m_strFileName = file;
        return OpenDocumentFile(file);
    }
    if (!file.isEmpty())
        AfxMessageBox(
            QStringLiteral("Corvane can not locate %1 or there is a problem accessing it.If you have "
                           "chosen the correct file and it cannot be accessed,you will need to open your "
                           "most recent backup file.")
                .arg(file));
    // Nobody would answer the dialog in a scheduled run: the run ends, and its task log says why.
    if (IsScheduledRun()) {
        if (file.isEmpty())
            AfxMessageBox(QStringLiteral("No installation was opened last."));
        return false;
    }
    cmd.m_nShellCommand = ShellCommand::FileNew;
    if (FrameHost().DlgOpenInstallation(cmd) != IDOK)
        return false;
    if (cmd.m_nShellCommand == ShellCommand::FileOpen)
        return OpenDocumentFile(cmd.m_strFileName);
    return NewDocument();
}

void CAppStartup::StopRun(RunStop why) {
    // A scheduled run that did not get to its end must not report what it did not finish.
    StopScheduledRun(why);
    // A dialog of the start-up would otherwise keep its own loop running.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
    // The main window closes as it does for the operator, which closes the installation.
    if (theApp.m_pMainWnd && theApp.m_pMainWnd->isVisible())
        theApp.m_pMainWnd->close();
    QApplication::quit();
}

void CAppStartup::CheckDaylightSavingChange() {
    CSetTKNetworks& set = g_setTKNetworks;
    if (!set.IsOpen())
        return;
    const qint64 now = CClock::Now().toSecsSinceEpoch();
    bool changed = false;
    try {
        for (bool found = set.FindFirst(Crit("Active") == true); found && !changed;
             found = set.FindNext(Crit("Active") == true)) {
            const int offset = NetworkHoursOffset(set.m_HoursOffset);
            changed =
                IsDaylightSavingAt(now, offset) != IsDaylightSavingAt(theApp.m_timeInstallationFile, offset);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        return;
    }
    if (!changed)
        return;
    FrameHost().QueueSetTimeAllNets();
    CCommControlForm* form = GetCommForm();
    if (form)
        form->ProcessQueue();
    FrameHost().NotifyDstChange(true, form && form->m_bConnected);
}

namespace {

// The installation this start wrote (the demonstration on a first launch); empty when none.
QString g_strCreatedInstallation;

// 1. A clean start.
void ClearRunState() {
    g_strCreatedInstallation.clear();
    theApp.m_nIdleCount = 0;
    theApp.m_bStartupFinished = 0;
    theApp.m_bCloseRequested = false;
    // The settings take their default folders from the current folder until step 10 reads it.
    theApp.m_strProgramFolder.clear();
    theApp.m_strLogInstallationName.clear();
    g_bAutoUpdate = g_bAutoBackup = g_bAutoTimeSet = 0;
    g_bBuildingImages = 0;
    g_bFatalOpenError = false;
    ResetScheduledRunState();
    DiscardTaskLogRun();
    theApp.m_bTaskLogStarted = false;
}

// 2. The command line; false after the usage text.
bool ReadCommandLine(const QStringList& arguments, CCommandLine& cmd) {
    cmd = ParseCommandLine(arguments);
    if (cmd.m_bInvalid) {
        theApp.ShowCommandLineHelp();
        return false;
    }
    g_bAutoUpdate = cmd.m_bAutoUpdate;
    g_bAutoBackup = cmd.m_bAutoBackup;
    g_bAutoTimeSet = cmd.m_bAutoTimeSet;
    return true;
}

// 3. One corvane per user, whatever the session it was started in: the lock decides. A scheduled run
// closes the interactive one and goes on once it has ended, and never closes another scheduled run.
// False when this start ends; problem then says why, when it must be said.
bool TakeOverFromRunningProgram(const CCommandLine& cmd, QString& problem) {
    if (!theApp.m_pInstance)
        theApp.m_pInstance = new CSingleInstance(
            theApp.m_strInstanceName.isEmpty() ? CSingleInstance::DefaultName() : theApp.m_strInstanceName);
    CSingleInstance& instance = *theApp.m_pInstance;
    problem = instance.PlaceProblem();
    if (!problem.isEmpty())
        return false;
    switch (instance.TakeLock()) {
    case CSingleInstance::Taken:
        return true;
    case CSingleInstance::Unusable:
        problem = QStringLiteral("Corvane cannot start: it cannot lock its instance file to tell whether "
                                 "Corvane is already running.");
        return false;
    case CSingleInstance::HeldByAnother:
        break;
    }
    CSingleInstance::Found found = CSingleInstance::NoneRunning;
    if (IsScheduledRun()) {
        // A corvane that cannot close (a scheduled run, or an operator in one of its dialogs) keeps
        // the installation: the run is not lost silently, the log says why it did not start. Nothing
        // is programmed while another corvane of the user is open.
        found = instance.CloseRunning();
        if (found == CSingleInstance::Closed && instance.WaitForLock())
            return true;
        if (found != CSingleInstance::NotOurs) {
            LogStartRefused();
            return false;
        }
    } else if (cmd.m_nShellCommand == ShellCommand::FileShell) {
        // The running program opens the file, as the desktop asked.
        found = instance.OpenInRunning(cmd.m_strFileName);
        if (found == CSingleInstance::FileHandedOver)
            return false;
    } else {
        found = instance.Activate();
    }
    if (found == CSingleInstance::NotOurs) {
        problem = QStringLiteral("Corvane cannot start: its instance socket answers for another user.");
        return false;
    }
    // Whether or not it could be brought forward, the running corvane stays the one.
    MessageBoxCaption(QStringLiteral("Corvane is already running."), QStringLiteral("Corvane Error"),
                      MB_ICONEXCLAMATION);
    return false;
}

// The scheduled run from here on: every message box of the run goes into its block of the task log,
// so a run that ends before its installation is open still says why.
void StartScheduledRunLog() {
    if (!IsScheduledRun())
        return;
    // A run that did not end says so first; this run is marked until its exit (the task log's block
    // is written only then).
    MarkRunStarted(CurrentRunKind(), CClock::Now());
    StartTaskLogRun();
    if (auto* headless = dynamic_cast<CHeadlessMessageBoxService*>(GetMessageBoxService()))
        headless->SetTaskLog([](const QString& text) { AppendTaskLog(text); });
}

// 5. From here on later starts find this program.
bool ListenForLaterStarts() {
    if (!theApp.m_pInstance->Listen())
        return false;
    theApp.m_pInstance->m_onActivate = [] {
        if (theApp.m_pMainWnd) {
            if (theApp.m_pMainWnd->isMinimized())
                theApp.m_pMainWnd->setWindowState(theApp.m_pMainWnd->windowState() & ~Qt::WindowMinimized);
            theApp.m_pMainWnd->raise();
            theApp.m_pMainWnd->activateWindow();
        }
        // The dialog the operator has open (a question, or a start-up dialog before the main window
        // exists) is what must come forward.
        if (QWidget* popup = QApplication::activeModalWidget()) {
            popup->raise();
            popup->activateWindow();
        }
    };
    theApp.m_pInstance->m_onClose = [] {
        // A scheduled run closed half-way would leave its controllers half programmed: the later run
        // logs that corvane is in use and ends instead.
        if (IsScheduledRun())
            return false;
        if (theApp.m_bStartupFinished) {
            // An operator in one of the program's dialogs is at work: the program stays.
            if (QApplication::activeModalWidget())
                return false;
            return !theApp.m_pMainWnd || theApp.m_pMainWnd->close();
        }
        // Start-up is still running, perhaps inside one of its dialogs (the log-in waits for an
        // operator who may never come): that dialog ends as cancelled and start-up fails.
        theApp.m_bCloseRequested = true;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
        return true;
    };
    theApp.m_pInstance->m_onOpen = [](const QString& file) {
        if (!GoOfflinePrompt(true, true))
            return;
        CAppStartup::OpenDocumentFile(file);
        if (theApp.m_pMainWnd)
            theApp.m_pMainWnd->OnCommand(ID_VIEW_MENU);
    };
    return true;
}

// 6. The run-time library and the links' start state.
void PrepareRunTime() {
    g_bClassRegistered = 1;
    std::setlocale(LC_ALL, "");
    g_bStartupDone = false;
}

// Without a display nobody could press a dialog's button (a test's scripted runner stands in).
bool CanShowDialogs() {
    return IsDisplayAvailable() || GetModalRunner();
}

// 8. The reminder to back up; false when a later start asked this one to close.
bool ShowStartupReminder() {
    // Without a display nobody could press its OK: the run goes on as if it had been pressed.
    if (!IsScheduledRun() && CanShowDialogs() &&
        (theApp.m_acbProgramSetting.m_nFirstLaunch >= 1 ||
         theApp.m_acbProgramSetting.m_bDontShowAgain == 0)) {
        CDlgStartup dialog;
        DoModal(dialog);
    }
    return !theApp.m_bCloseRequested;
}

// 10. The program folder is the current folder; with it the new-installation template, the viewer's
// files and, on a first launch, the demonstration installation.
bool ReadProgramFolder() {
    theApp.m_strProgramFolder = QDir::currentPath();
    if (theApp.m_strProgramFolder.isEmpty()) {
        AfxMessageBox(QStringLiteral("Error in retrieving the current directory."));
        return false;
    }
    g_strCreatedInstallation = EnsureProgramFiles();
    RecoverInterruptedRestores();
    InstallViewerFiles(theApp.m_strProgramFolder, ViewerProgramPath());
    return true;
}

// 11. The operator logs in; a scheduled run does not.
bool LogIn() {
    if (IsScheduledRun())
        return true;
    CDlgLogin login;
    if (login.IsSkipped())
        return true;
    if (!CanShowDialogs()) {
        AfxMessageBox(QStringLiteral("An operator must log in, and there is no display to log in on."));
        return false;
    }
    return DoModal(login) == QDialog::Accepted && !theApp.m_bCloseRequested;
}

// The file an installation path argument names. An absolute path is taken as it is; a relative one
// lies inside the installations folder (empty when it would lead out of it).
QString InstallationArgumentFile(const CCommandLine& cmd) {
    if (QDir::isAbsolutePath(cmd.m_strInstallation))
        return QDir::cleanPath(cmd.m_strInstallation);
    return InstallationArgumentPath(theApp.m_strProgramFolder + QStringLiteral("/Installations"),
                                    cmd.m_strInstallation);
}

// A scheduled run never works on an installation its own start made: on a first start (a mistyped
// program folder, a machine before its installation is restored) the demonstration would be
// programmed into whatever answers on its ports.
bool RefuseCreatedInstallation(const CCommandLine& cmd) {
    if (!IsScheduledRun() || g_strCreatedInstallation.isEmpty())
        return false;
    const QString file = cmd.m_bSwitchGiven || cmd.m_strInstallation.isEmpty()
                             ? theApp.LastRecentFile()
                             : InstallationArgumentFile(cmd);
    const QString created = QDir::cleanPath(g_strCreatedInstallation) + QLatin1Char('/');
    if (!QDir::cleanPath(file).startsWith(created))
        return false;
    AppendTaskLog(
        QStringLiteral("\nThere was no installation for the %1: this first start of corvane wrote the "
                       "demonstration installation, which a scheduled run does not work on.")
            .arg(QLatin1String(RunKindText(CurrentRunKind()))));
    return true;
}

// 13 and 14. The installation the command line asks for.
bool OpenInstallation(CCommandLine& cmd) {
    if (RefuseCreatedInstallation(cmd))
        return false;
    if (cmd.m_bSwitchGiven) {
        if (!CAppStartup::OpenLastInstallation(cmd))
            return false;
    } else if (!cmd.m_strInstallation.isEmpty()) {
        const QString path = InstallationArgumentFile(cmd);
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            const QString formed =
                QDir::isAbsolutePath(cmd.m_strInstallation)
                    ? cmd.m_strInstallation
                    : theApp.m_strProgramFolder + QStringLiteral("/Installations/") + cmd.m_strInstallation;
            AfxMessageBox(QStringLiteral("The installation file does not exist at:\n\n%1").arg(formed));
            return false;
        }
        if (!CAppStartup::OpenDocumentFile(path))
            return false;
    } else if (cmd.m_nShellCommand == ShellCommand::FileNew) {
        if (!CAppStartup::OpenLastInstallation(cmd))
            return false;
    }
    return !g_bFatalOpenError && !theApp.m_bCloseRequested;
}

// The installation a scheduled run was to work on, for its task log: the opened one's name, or else
// the name of the file it was to open.
QString LogInstallationName(const CCommandLine& cmd) {
    if (theApp.m_pDocument && !theApp.m_pDocument->m_strInstallationName.isEmpty())
        return theApp.m_pDocument->m_strInstallationName;
    const QString file = cmd.m_strInstallation.isEmpty() ? theApp.LastRecentFile() : cmd.m_strInstallation;
    QString name = file;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(name).completeBaseName();
}

// 15 and 16. The main window with the blank form and the navigation help.
void ShowMainWindow(const CCommandLine& cmd) {
    if (!theApp.m_pDocument)
        theApp.m_pDocument = new CCVDoc;
    if (!theApp.m_pMainWnd)
        theApp.m_pMainWnd = new CMainFrame(theApp.m_pDocument);
    if (cmd.m_bMinimized) {
        theApp.m_pMainWnd->showMinimized();
    } else {
        theApp.m_pMainWnd->showMaximized();
        theApp.m_pMainWnd->raise();
        theApp.m_pMainWnd->activateWindow();
    }
    theApp.m_pMainWnd->OnCommand(ID_VIEW_MENU);
}

// 18. A scheduled run's task log, headed and made if need be; false when it cannot be written.
bool BeginScheduledRunLog(const CCommandLine& cmd) {
    if (!IsScheduledRun())
        return true;
    theApp.m_strLogInstallationName = LogInstallationName(cmd);
    if (!BeginTaskLog(theApp.m_strLogInstallationName))
        return false;
    theApp.m_bTaskLogStarted = true;
    return true;
}

// 19. The backup reminder, when nothing waits to be programmed.
void RemindOfBackup() {
    if (!IsScheduledRun() && theApp.GetBackupWarning() == 1 &&
        theApp.m_acbProgramSetting.m_nFirstLaunch == 0 && theApp.m_pDocument &&
        theApp.m_pDocument->GetNetCommandCount() == 0)
        CheckBackupReminder();
}

// A file the desktop asked to open reaches the program once it runs.
void OpenDesktopFile(const CCommandLine& cmd) {
    if (cmd.m_nShellCommand == ShellCommand::FileShell && CAppStartup::OpenDocumentFile(cmd.m_strFileName))
        theApp.m_pMainWnd->OnCommand(ID_VIEW_MENU);
}

// 21. The steps of a scheduled run (and an interactive run's deferred Program) in idle time, and the
// daylight-saving watch from the states of now.
void StartIdleSteps() {
    auto* steps = new CScheduledRun(
        [] {
            if (theApp.m_pMainWnd)
                QMetaObject::invokeMethod(
                    theApp.m_pMainWnd, [] { theApp.m_pMainWnd->close(); }, Qt::QueuedConnection);
        },
        [] { return theApp.m_pDocument ? theApp.m_pDocument->GetNetCommandCount() : 0; }, theApp.m_pMainWnd);
    // A run that passes its limit is stopped as a stop from outside is.
    steps->SetStop([](RunStop why) { CAppStartup::StopRun(why); });
    steps->Start();
    UpdateDaylightSavingStates(g_setTKNetworks, theApp.m_abDaylightSaving, CClock::Now().toSecsSinceEpoch());
    theApp.m_bStartupFinished = 1;
}

// A scheduled run that ends before its installation is open still leaves its block in the task log,
// with the reason its messages gave; the exit adds the end line.
bool StartupFailed(const CCommandLine& cmd) {
    BeginScheduledRunLog(cmd);
    return false;
}

} // namespace

bool CAppStartup::InitInstance(const QStringList& arguments) {
    ClearRunState();
    CCommandLine cmd;
    if (!ReadCommandLine(arguments, cmd))
        return false;
    if (QString problem; !TakeOverFromRunningProgram(cmd, problem)) {
        if (problem.isEmpty())
            return false;
        StartScheduledRunLog();
        AfxMessageBox(problem, MB_ICONEXCLAMATION);
        return StartupFailed(cmd);
    }
    StartScheduledRunLog();
    // 4. The installation file type.
    RegisterShellFileTypes(QCoreApplication::applicationFilePath());
    if (!ListenForLaterStarts())
        return StartupFailed(cmd);
    PrepareRunTime();
    theApp.LoadProgramSettings();
    if (!ShowStartupReminder() || !ReadProgramFolder() || !LogIn())
        return StartupFailed(cmd);
    theApp.ReadLastInstallationTime();
    if (!OpenInstallation(cmd))
        return StartupFailed(cmd);
    ShowMainWindow(cmd);
    // 17. The link objects exist from here on.
    g_bStartupDone = true;
    if (!BeginScheduledRunLog(cmd))
        return false;
    RemindOfBackup();
    OpenDesktopFile(cmd);
    // 20. Interactive runs: the time of the networks after a daylight-saving change while closed.
    if (!IsScheduledRun())
        CheckDaylightSavingChange();
    if (theApp.m_bCloseRequested)
        return false;
    StartIdleSteps();
    return true;
}
