// The application object theApp: the program folder, the program settings, the recent files and
// the logged-in operator, for every part of corvane.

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

// The application object: the program folder, the program settings and the logged-in operator.
class CCVApp {
public:
    // The folder the program runs in (its current folder).
    QString m_strProgramFolder;
    CProgramSetting m_acbProgramSetting;
    COperator m_operator;

    COperator& GetOperator() { return m_operator; }
    // The log-in's choice: the account of the slot, or none (-1). False when the slot cannot be read;
    // the operator then stays as it was.
    bool SelectOperator(int slot) {
        COperator chosen = m_operator;
        if (!chosen.Select(slot))
            return false;
        m_operator = chosen;
        return true;
    }
    int GetBackupWarning() const { return m_acbProgramSetting.m_bBackupWarning; }
    void SetBackupWarning(int value) { m_acbProgramSetting.m_bBackupWarning = value; }

    // Fills the settings record and the network and node state tables from the user's store.
    void LoadProgramSettings();
    void LoadProgramSettings(CSettingsStore& store);
    // Writes them back; false when the store could not be written.
    bool SaveProgramSettings();
    bool SaveProgramSettings(CSettingsStore& store);

    // Start-up state; the start-up that shows windows is CAppStartup (views).
    int m_nIdleCount = 0;
    // Last access of the installation file opened last, in seconds; start-up time when there is none.
    qint64 m_timeInstallationFile = QDateTime::currentSecsSinceEpoch();
    QString m_strLogInstallationName;
    // The scheduled run's task log is headed: its block (start line to end line) follows at the exit.
    bool m_bTaskLogStarted = false;
    unsigned char m_bStartupFinished = 0;
    // Daylight saving time in force at each network's local time (networks 1 to 8), filled at the end
    // of start-up; the clock's watch compares against it.
    unsigned char m_abDaylightSaving[8] = {};
    // A scheduled start asked this one to close while its start-up was still running.
    bool m_bCloseRequested = false;
    CMainFrame* m_pMainWnd = nullptr;
    CCVDoc* m_pDocument = nullptr;
    CSingleInstance* m_pInstance = nullptr;
    // The local socket later starts look for; empty for the per-user default.
    QString m_strInstanceName;

    void ShowCommandLineHelp();
    void ReadLastInstallationTime();
    // The recent-file list, newest first, at most four entries.
    QStringList GetRecentFileList() const;
    void AddToRecentFileList(const QString& path);
    // The first entry of the recent-file list; empty when there is none.
    QString LastRecentFile() const;
};

extern CCVApp theApp;
