#pragma once

#include "application/Operator.h"
#include "application/ProgramSetting.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class CCVDoc;
class CMainFrame;
class CSettingsStore;
class CSingleInstance;
struct CCommandLine;

// The application object: the program folder, the program settings and the logged-in operator.
class CCVApp {
public:
    // The folder the program runs in (its current folder).
    QString m_strProgramFolder;
    CProgramSetting m_acbProgramSetting;
    COperator m_operator;

    COperator& GetOperator() { return m_operator; }
    // The log-in's choice: the account of the slot, or none (-1). False when the slot cannot be read.
    bool SelectOperator(int slot) { return m_operator.Select(slot); }
    int GetBackupWarning() const { return m_acbProgramSetting.m_bBackupWarning; }
    void SetBackupWarning(int value) { m_acbProgramSetting.m_bBackupWarning = value; }

    // Fills the settings record and the network and node state tables from the user's store.
    void LoadProgramSettings();
    void LoadProgramSettings(CSettingsStore& store);
    // Writes them back; false when the store could not be written.
    bool SaveProgramSettings();
    bool SaveProgramSettings(CSettingsStore& store);

    // Start-up and the main window (CVAppStartup.cpp).
    int m_nIdleCount = 0;
    // Last access of the installation file opened last, in seconds; start-up time when there is none.
    qint64 m_timeInstallationFile = QDateTime::currentSecsSinceEpoch();
    QString m_strLogInstallationName;
    unsigned char m_bStartupFinished = 0;
    // A scheduled start asked this one to close while its start-up was still running.
    bool m_bCloseRequested = false;
    CMainFrame* m_pMainWnd = nullptr;
    CCVDoc* m_pDocument = nullptr;
    CSingleInstance* m_pInstance = nullptr;
    // The local socket later starts look for; empty for the per-user default.
    QString m_strInstanceName;

    // Start-up from the program's arguments (without the program name); false ends the program.
    bool InitInstance(const QStringList& arguments);
    // Ends what start-up built: the main window, the document and the single-instance socket.
    void DestroyMainWindow();
    bool OpenLastInstallation(CCommandLine& cmd);
    void ShowCommandLineHelp();
    void ReadLastInstallationTime();
    void OnAppAbout();
    // File > New, File > Open and the recent-file entries (n from 0).
    void OnFileNew();
    void OnFileOpen();
    bool OnOpenRecentFile(int n);
    // The document template's work: the document and its (hidden) main window, then the file.
    bool OpenDocumentFile(const QString& path);
    bool NewDocument();
    // The recent-file list, newest first, at most four entries.
    QStringList GetRecentFileList() const;
    void AddToRecentFileList(const QString& path);
};

extern CCVApp theApp;
