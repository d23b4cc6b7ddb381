#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/CommandLine.h"
#include "application/FrameHelpers.h"
#include "application/ProgramFiles.h"
#include "application/ProgramHelpers.h"
#include "application/ShellRegistration.h"
#include "application/SingleInstance.h"
#include "application/ViewerSetup.h"
#include "communication/CommCommand.h"
#include "communication/NetStates.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/SettingsStore.h"
#include "views/AboutDlg.h"
#include "views/DlgLogin.h"
#include "views/DlgStartup.h"
#include "views/DoModal.h"
#include "views/FrameCommands.h"
#include "views/MainFrame.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <clocale>

std::function<int(CCommandLine&)> g_fnDlgOpenInstallation;
std::function<int(QString& path)> g_fnDlgInstallationsOpen;

namespace {

const QString kRecentFiles = QStringLiteral("Recent File List");
constexpr int kRecentFileCount = 4;

QString RecentKey(int n) {
    return QStringLiteral("File%1").arg(n + 1);
}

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

QStringList CCVApp::GetRecentFileList() const {
    CSettingsStore store;
    QStringList list;
    for (int n = 0; n < kRecentFileCount; ++n) {
        const QString file = store.GetString(kRecentFiles, RecentKey(n));
        if (!file.isEmpty())
            list << file;
    }
    return list;
}

void CCVApp::AddToRecentFileList(const QString& path) {
    QStringList list = GetRecentFileList();
    list.removeAll(path);
    list.prepend(path);
    CSettingsStore store;
    for (int n = 0; n < kRecentFileCount; ++n)
        store.WriteString(kRecentFiles, RecentKey(n), n < list.size() ? list[n] : QString());
    store.Sync();
}

void CCVApp::ShowCommandLineHelp() {
    AfxMessageBox(CommandLineHelpText(), MB_ICONEXCLAMATION);
}

void CCVApp::OnAppAbout() {
    CAboutDlg dialog(m_pMainWnd);
    DoModal(dialog);
}

void CCVApp::ReadLastInstallationTime() {
    const QString last = CSettingsStore().GetString(kRecentFiles, RecentKey(0));
    if (last.isEmpty())
        return;
    const QFileInfo file(last);
    if (file.exists() && file.lastRead().isValid())
        m_timeInstallationFile = file.lastRead().toSecsSinceEpoch();
}

void CCVApp::OnFileNew() {
    if (!AfxCanOperatorDo(4))
        return;
    NewDocument();
}

void CCVApp::OnFileOpen() {
    if (!GoOfflinePrompt(true, true))
        return;
    QString path;
    if (!g_fnDlgInstallationsOpen || g_fnDlgInstallationsOpen(path) != IDOK)
        return;
    ResetNetworkStates();
    OpenDocumentFile(path);
    if (m_pMainWnd)
        m_pMainWnd->OnCommand(ID_VIEW_MENU);
}

bool CCVApp::OnOpenRecentFile(int n) {
    const QStringList recent = GetRecentFileList();
    if (n < 0 || n >= recent.size())
        return false;
    if (!GoOfflinePrompt(true, false))
        return false;
    if (m_pMainWnd)
        m_pMainWnd->OnCommand(ID_VIEW_MENU);
    ResetNetworkStates();
    OpenDocumentFile(recent[n]);
    return true;
}

bool CCVApp::OpenDocumentFile(const QString& path) {
    if (!m_pDocument)
        m_pDocument = new CCVDoc;
    if (!m_pMainWnd)
        m_pMainWnd = new CMainFrame(m_pDocument);
    // The document puts the file into the recent-file list itself.
    if (!m_pDocument->OnOpenDocument(path))
        return false;
    // The caption follows the document's title until a view sets its own.
    m_pMainWnd->setWindowTitle(m_pDocument->GetTitle());
    return true;
}

bool CCVApp::NewDocument() {
    if (!m_pDocument)
        m_pDocument = new CCVDoc;
    if (!m_pMainWnd)
        m_pMainWnd = new CMainFrame(m_pDocument);
    if (!m_pDocument->OnNewDocument())
        return false;
    m_pMainWnd->setWindowTitle(m_pDocument->GetTitle());
    return true;
}

void CCVApp::DestroyMainWindow() {
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    delete m_pDocument;
    m_pDocument = nullptr;
    delete m_pInstance;
    m_pInstance = nullptr;
}

bool CCVApp::OpenLastInstallation(CCommandLine& cmd) {
    const QString file = CSettingsStore().GetString(kRecentFiles, RecentKey(0));
    bool ask = file.isEmpty();
    if (!ask && QFileInfo(file).isFile()) {
        cmd.m_nShellCommand = ShellCommand::FileOpen;
        cmd.m_strFileName = file;
    } else if (!ask) {
        AfxMessageBox(
            QStringLiteral("Corvane can not locate %1 or there is a problem accessing it.If you have "
                           "chosen the correct file and it cannot be accessed,you will need to open your "
                           "most recent backup file.")
                .arg(file));
        ask = true;
    }
    if (ask) {
        cmd.m_nShellCommand = ShellCommand::FileNew;
        if (!g_fnDlgOpenInstallation || g_fnDlgOpenInstallation(cmd) != IDOK)
            return false;
    }
    if (cmd.m_nShellCommand == ShellCommand::FileOpen)
        return OpenDocumentFile(cmd.m_strFileName);
    return NewDocument();
}

bool CCVApp::InitInstance(const QStringList& arguments) {
    // 1. A clean start.
    m_nIdleCount = 0;
    m_bStartupFinished = 0;
    m_bCloseRequested = false;
    // The settings take their default folders from the current folder until step 10 reads it.
    m_strProgramFolder.clear();
    g_bAutoUpdate = g_bAutoBackup = g_bAutoTimeSet = 0;
    g_bBuildingImages = 0;
    g_bFatalOpenError = false;

    // 2. The command line.
    CCommandLine cmd = ParseCommandLine(arguments);
    if (cmd.m_bInvalid) {
        ShowCommandLineHelp();
        return false;
    }
    g_bAutoUpdate = cmd.m_bAutoUpdate;
    g_bAutoBackup = cmd.m_bAutoBackup;
    g_bAutoTimeSet = cmd.m_bAutoTimeSet;

    // 3. One interactive program per user; a scheduled run closes the interactive one and goes on.
    if (!m_pInstance)
        m_pInstance = new CSingleInstance(m_strInstanceName.isEmpty() ? CSingleInstance::DefaultName()
                                                                      : m_strInstanceName);
    if (IsScheduledRun()) {
        m_pInstance->CloseRunning();
    } else if (cmd.m_nShellCommand == ShellCommand::FileShell &&
               m_pInstance->OpenInRunning(cmd.m_strFileName) == CSingleInstance::FileHandedOver) {
        // The running program opens the file, as the desktop asked.
        return false;
    } else if (m_pInstance->Activate() == CSingleInstance::Activated) {
        MessageBoxCaption(QStringLiteral("Corvane is already running."), QStringLiteral("Corvane Error"),
                          MB_ICONEXCLAMATION);
        return false;
    }

    // 4. The installation file type.
    RegisterShellFileTypes(QCoreApplication::applicationFilePath());

    // 5. From here on later starts find this program.
    if (!m_pInstance->Listen())
        return false;
    m_pInstance->m_onActivate = [this] {
        if (m_pMainWnd) {
            if (m_pMainWnd->isMinimized())
                m_pMainWnd->setWindowState(m_pMainWnd->windowState() & ~Qt::WindowMinimized);
            m_pMainWnd->raise();
            m_pMainWnd->activateWindow();
        }
        // The dialog the operator has open (a question, or a start-up dialog before the main window
        // exists) is what must come forward.
        if (QWidget* popup = QApplication::activeModalWidget()) {
            popup->raise();
            popup->activateWindow();
        }
    };
    m_pInstance->m_onClose = [this] {
        if (m_bStartupFinished)
            return !m_pMainWnd || m_pMainWnd->close();
        // Start-up is still running, perhaps inside one of its dialogs (the log-in waits for an
        // operator who may never come): that dialog ends as cancelled and start-up fails.
        m_bCloseRequested = true;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
        return true;
    };
    m_pInstance->m_onOpen = [this](const QString& file) {
        if (!GoOfflinePrompt(true, true))
            return;
        OpenDocumentFile(file);
        if (m_pMainWnd)
            m_pMainWnd->OnCommand(ID_VIEW_MENU);
    };

    // 6.
    g_bClassRegistered = 1;
    std::setlocale(LC_ALL, "");
    g_bStartupDone = false;

    // 7. The program settings.
    LoadProgramSettings();

    // 8. The reminder to back up.
    // Without a display nobody could press its OK: the run goes on as if it had been pressed.
    const bool canShow = IsDisplayAvailable() || GetModalRunner();
    if (!IsScheduledRun() && canShow &&
        (m_acbProgramSetting.m_nFirstLaunch >= 1 || m_acbProgramSetting.m_bDontShowAgain == 0)) {
        CDlgStartup dialog;
        DoModal(dialog);
    }
    if (m_bCloseRequested)
        return false;

    // 10. The program folder is the current folder.
    m_strProgramFolder = QDir::currentPath();
    if (m_strProgramFolder.isEmpty()) {
        AfxMessageBox(QStringLiteral("Error in retrieving the current directory."));
        return false;
    }
    // The new-installation template, and on a first launch the demonstration installation.
    EnsureProgramFiles();
    InstallViewerFiles(m_strProgramFolder, ViewerProgramPath());

    // 11. The operator logs in; a scheduled run does not.
    if (!IsScheduledRun()) {
        CDlgLogin login;
        // Without a display nobody could log in.
        if (!login.IsSkipped() && (!canShow || DoModal(login) != QDialog::Accepted || m_bCloseRequested))
            return false;
    }

    // 12.
    ReadLastInstallationTime();

    // 13. The installation.
    if (cmd.m_bSwitchGiven) {
        if (!OpenLastInstallation(cmd))
            return false;
    } else if (!cmd.m_strInstallation.isEmpty()) {
        const QString installations = m_strProgramFolder + QStringLiteral("/Installations");
        const QString formed = installations + QLatin1Char('/') + cmd.m_strInstallation;
        const QString path = InstallationArgumentPath(installations, cmd.m_strInstallation);
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            AfxMessageBox(QStringLiteral("The installation file does not exist at:\n\n%1").arg(formed));
            return false;
        }
        if (!OpenDocumentFile(path))
            return false;
    } else if (cmd.m_nShellCommand == ShellCommand::FileNew) {
        if (!OpenLastInstallation(cmd))
            return false;
    }

    // 14.
    if (g_bFatalOpenError || m_bCloseRequested)
        return false;

    // 15. The main window.
    if (!m_pDocument)
        m_pDocument = new CCVDoc;
    if (!m_pMainWnd)
        m_pMainWnd = new CMainFrame(m_pDocument);
    if (cmd.m_bMinimized) {
        m_pMainWnd->showMinimized();
    } else {
        m_pMainWnd->showMaximized();
        m_pMainWnd->raise();
        m_pMainWnd->activateWindow();
    }

    // 16. The blank form and the navigation help.
    m_pMainWnd->OnCommand(ID_VIEW_MENU);

    // 17.
    g_bStartupDone = true;

    // 18.
    if (IsScheduledRun() && m_pDocument)
        m_strLogInstallationName = m_pDocument->m_strInstallationName;

    // A file the desktop asked to open reaches the program once it runs.
    if (cmd.m_nShellCommand == ShellCommand::FileShell && OpenDocumentFile(cmd.m_strFileName))
        m_pMainWnd->OnCommand(ID_VIEW_MENU);

    // 21.
    if (m_bCloseRequested)
        return false;
    m_bStartupFinished = 1;
    return true;
}
