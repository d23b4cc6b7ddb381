// The application layer's program-wide state that is put back before each test and compared after
// it.
#include "application/AppFlags.h"
#include "application/CVApp.h"
#include "application/CVDoc.h"
#include "application/DocumentHost.h"
#include "application/ProgramHelpers.h"
#include "application/RunLedger.h"
#include "application/TaskLog.h"
#include "support/ProgramStateCheck.h"

namespace {

// Only the fields written here can make the operator item differ after a test. The rights go
// through ValueText, which parts an array's elements by spaces, so slot 1 with an empty name and
// no administrator flag reads: slot 1 "" administrator 0 rights, then the numbers.
QString OperatorText(const COperator& person) {
    return QStringLiteral("slot %1 \"%2\" administrator %3 rights %4")
        .arg(person.m_nIndex)
        .arg(person.m_strName)
        .arg(person.m_bAdministrator)
        .arg(ValueText(person.m_anRights));
}

QString DialingText(const CDialingSettings& dialing) {
    QStringList rates;
    // Rates are joined by commas because spaces already part the fields below: 9600 and 19200
    // become 9600,19200 and stay one field.
    for (int rate : dialing.m_anModemRates)
        rates << QString::number(rate);
    // The text is only compared, never parsed back. An empty field still leaves its separator, so
    // a value that moves from one field to its neighbour changes the text.
    return QStringList{dialing.m_astrModemDevices.join(u','),
                       rates.join(u','),
                       ValueText(dialing.m_bModemListRead),
                       QString::number(dialing.m_dwCountryID),
                       dialing.m_strAreaCode,
                       dialing.m_strOutsideLinePrefix,
                       dialing.m_strCallWaitingCode,
                       dialing.m_strLongDistancePrefix,
                       dialing.m_strInternationalPrefix,
                       QString::number(dialing.m_bToneDialing)}
        .join(u' ');
}

QString ProgramSettingText(const CProgramSetting& setting) {
    // Gathered into one int array so that ValueText prints them on one line, parted by spaces.
    // Only the position tells which one changed: the fourth number is m_b20CharDisplay.
    const int numbers[] = {setting.m_nSelectedTarviks,
                           setting.m_bDisconnectAfterUpload,
                           setting.m_bAllDates,
                           setting.m_b20CharDisplay,
                           setting.m_nSelectedEvents,
                           setting.m_nSelectedModem,
                           setting.m_nUsedPages,
                           setting.m_bUsedPagesRecorded,
                           setting.m_nDatabaseVersion,
                           setting.m_nProgramVersion,
                           setting.m_nMonitoredEvents,
                           setting.m_nFirstLaunch,
                           setting.m_bDontShowAgain,
                           setting.m_bBackupWarning,
                           setting.m_nRunLimitFloorMinutes,
                           setting.m_nRunLimitCeilingMinutes};
    // One part to a line lets GoogleTest show a line-by-line difference when a test leaves a
    // setting changed.
    return QStringList{setting.m_strEventStartDate, setting.m_strEventStopDate,
                       setting.m_strColumnWidths,   setting.m_strInstallationsFolder,
                       setting.m_strBackupsFolder,  setting.m_strDefaultControllerPassword,
                       ValueText(numbers),          DialingText(setting.m_dialing)}
        .join(u'\n');
}

// The application object's start-up state and windows.
QString AppStartupText() {
    // Windows, document and instance are compared by address: another object in their place shows,
    // a change inside the same object does not.
    return QStringList{
        QStringLiteral("start-up %1 %2 %3 %4 %5 %6")
            .arg(theApp.m_nIdleCount)
            .arg(theApp.m_timeInstallationFile)
            .arg(theApp.m_bTaskLogStarted)
            .arg(theApp.m_bStartupFinished)
            .arg(theApp.m_bCloseRequested)
            .arg(ValueText(theApp.m_abDaylightSaving)),
        QStringLiteral("log installation ") + theApp.m_strLogInstallationName,
        QStringLiteral("windows ") + PointerText(theApp.m_pMainWnd) + u' ' + PointerText(theApp.m_pDocument) +
            u' ' + PointerText(theApp.m_pInstance),
        QStringLiteral("instance ") + theApp.m_strInstanceName,
    }
        .join(u'\n');
}

} // namespace

// Each layer first adds the one below it, so items stand, and are reset, from the platform
// upwards. The start values are copied during this call, so it must run before a test changes
// anything.
void AddApplicationState(ProgramStateTable& table) {
    AddCommunicationState(table);
    table.push_back(HostSlotValue<CHostSlot<IDocumentHost>>("IDocumentHost"));
    table.push_back(HostSlotValue<CHostSlot<IDataChangedHost>>("IDataChangedHost"));
    table.push_back({"RunLedger",
                     [] {
                         // The text has just two values, so two different begun runs look alike;
                         // what counts is whether the ledger equals a fresh one.
                         return RunLedger() == CRunLedger() ? QStringLiteral("a run not begun")
                                                            : QStringLiteral("a run's state");
                     },
                     [] { RunLedger().Reset(); }});
    // The task log's open block cannot be read back: it is only forgotten, as a start does.
    table.push_back({"the task log's run", [] { return QString(); }, DiscardTaskLogRun});

    // TrackedValue keeps a reference to the variable and a copy of its present value.
    table.push_back(TrackedValue("g_bAutoUpdate", g_bAutoUpdate));
    table.push_back(TrackedValue("g_bAutoBackup", g_bAutoBackup));
    table.push_back(TrackedValue("g_bAutoTimeSet", g_bAutoTimeSet));
    table.push_back(TrackedValue("g_bClassRegistered", g_bClassRegistered));
    table.push_back(TrackedValue("g_bBuildingImages", g_bBuildingImages));
    table.push_back(TrackedValue("g_bProgramAfterQueue", g_bProgramAfterQueue));
    table.push_back(TrackedValue("g_bFatalOpenError", g_bFatalOpenError));
    table.push_back(TrackedValue("g_nAccessEntryControllerID", g_nAccessEntryControllerID));
    table.push_back(TrackedValue("g_bSubsetsChanged", g_bSubsetsChanged));
    table.push_back({"g_programTarget",
                     [] {
                         // A count of 2, net 0 and node 5 give "2 0 5".
                         return ValueText(std::array<int, 3>{
                             g_programTarget.m_nCount, g_programTarget.m_ucNet, g_programTarget.m_ucNode});
                     },
                     ResetProgramTarget});
    // Without a reset, a document left open stays open and also fails later tests in the same
    // process until something closes it.
    table.push_back({"the open document", [] { return PointerText(GetOpenDoc()); }});
    // The application object, put back whole; compared part by part.
    auto app = std::make_shared<CCVApp>(theApp);
    // This reset assigns the whole object, so the three items after it need none of their own and
    // serve only to name the part that changed.
    table.push_back(
        {"theApp.m_strProgramFolder", [] { return theApp.m_strProgramFolder; }, [app] { theApp = *app; }});
    table.push_back(
        {"theApp.m_acbProgramSetting", [] { return ProgramSettingText(theApp.m_acbProgramSetting); }});
    // LogInOperatorWithRights changes this text; the destructor of OperatorsFolder sets a default
    // operator again.
    table.push_back({"theApp.m_operator", [] { return OperatorText(theApp.m_operator); }});
    table.push_back({"theApp's start-up state", AppStartupText});
}
