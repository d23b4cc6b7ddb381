// The program's own settings record, loaded once at start and saved once at exit.

#pragma once

#include "communication/DialingSettings.h"

#include <QString>

// The program's own settings, loaded once at start and saved once at the exit
// (CCVApp::LoadProgramSettings, CCVApp::SaveProgramSettings).
class CProgramSetting {
public:
    static constexpr int COLUMN_WIDTH_SLOTS = 62;
    static constexpr int COLUMN_WIDTHS_LENGTH = 249;

    // Four decimal digits at 4 x slot of the column-widths text. Slots outside 0-61 and widths
    // outside 0-9999 change nothing.
    void SetColumnWidth(int slot, int width);
    // 0 when no width is stored: the list then uses its own.
    int GetColumnWidth(int slot) const;

    QString m_strEventStartDate = QStringLiteral("01/01/2002");
    QString m_strEventStopDate = QStringLiteral("01/01/2002");
    QString m_strColumnWidths = QString(COLUMN_WIDTHS_LENGTH, QLatin1Char('0'));
    QString m_strInstallationsFolder; // default: the program folder's Installations
    QString m_strBackupsFolder;       // default: the program folder's Backups
    int m_nSelectedTarviks = 1;
    int m_bDisconnectAfterUpload = 0;
    int m_bAllDates = 1;
    int m_b20CharDisplay = 1;
    int m_nSelectedEvents = 0;
    int m_nSelectedModem = -1;
    // The most pages an image of the installation uses, as the last rebuild found them; read from the
    // images on disk until a rebuild of every image has run in this program. Neither is stored.
    int m_nUsedPages = 0;
    bool m_bUsedPagesRecorded = false;
    int m_nDatabaseVersion = 4;
    int m_nProgramVersion = 1;
    int m_nMonitoredEvents = -1;
    int m_nFirstLaunch = 1;
    int m_bDontShowAgain = 0;
    int m_bBackupWarning = 1;
    // Given to new controller images and used to log in when a network's row cannot be read.
    QString m_strDefaultControllerPassword = QStringLiteral("908070");
    // The least and the most minutes a scheduled run may take, whatever its networks and queue ask
    // for; read only, set in the store by hand.
    int m_nRunLimitFloorMinutes = 30;
    int m_nRunLimitCeilingMinutes = 360;
    // The modems' devices and the dialling rules (section "Dialing").
    CDialingSettings m_dialing;
};
