// The installation document: the open installation with its folders, databases, controller images
// and queue. It works without a window; the main frame hosts it.

#pragma once

#include "application/DocumentHost.h"
#include "database/SetNetCommands.h"
#include "database/SetTarviks.h"
#include "database/SetUsers.h"
#include "memory_image/TKGlobalSettingsMemory.h"
#include "memory_image/TKNodeSettingsMemory.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CSetTKNetworks;
struct TKDirectoryRow;
class CSetTarviks2;

// Path kinds of CCVDoc::BuildPath.
enum : int {
    PATH_INSTALLATIONS = 0,        // program folder / Installations / name
    PATH_PROGRAM = 1,              // program folder / name
    PATH_INSTALLATION = 2,         // installation folder / name
    PATH_NET_COMMANDS = 3,         // installation folder / NetCommands / name
    PATH_TARVIKS = 4,              // installation folder / Tarviks / name
    PATH_LAST_PROGRAMMED = 5,      // installation folder / Last Programmed On Net / name
    PATH_EVENT_LOGS = 6,           // installation folder / Event Logs / name
    PATH_DATABASE = 7,             // installation folder / Database / name
    PATH_NEW_INSTALLATION = 8,     // program folder / New Installation / name
    PATH_INSTALLATION_BACKUPS = 9, // installation folder / Backups / name
    PATH_PROGRAM_DATABASE = 10,    // program folder / Database / name
};

// Set when a working database exists but cannot be opened: start-up fails, and save, close and exit
// leave the databases alone.
extern bool g_bFatalOpenError;
// The controller whose telephone directory the last rebuild built.
extern long g_nAccessEntryControllerID;
// A directory subset of that controller changed through the document.
extern bool g_bSubsetsChanged;

// The control that shows the system report, as far as underlining needs it: the view implements it
// on its own text control, so this folder needs no widget.
class CReportTextControl {
public:
    virtual ~CReportTextControl() = default;
    // Reads the format of the control's selection before the first range is underlined.
    virtual void BeginUnderlining() = 0;
    // Underlines the characters [start, end) of the shown text.
    virtual void UnderlineRange(int start, int end) = 0;
    // Puts the insertion point at the start with the format read at the beginning.
    virtual void EndUnderlining() = 0;
};

// The open installation: its folder and installation file, the installation-wide and current
// controller images, the queue table and the values the setup forms and reports read through it.
// It works without a window; the main frame hosts it and installs its services.
class CCVDoc : public QObject {
    Q_OBJECT

public:
    CCVDoc();
    ~CCVDoc() override;

    // --- Paths ---

    // The path of a name in a folder of the program or of the installation, '/'-separated. The name
    // is appended as given (an empty name leaves a trailing '/'); a folder of the installation layout
    // at its start takes that folder's one spelling. Nothing is tested or created. Empty for an
    // unknown kind, and for an installation kind while no installation folder is set.
    QString BuildPath(int kind, const QString& name) const;

    // Deletes everything inside the folder. A folder that is not inside the open installation or the
    // program folder is refused and nothing is deleted.
    enum : int { CLEAN_DONE = 0, CLEAN_FAILED = 1, CLEAN_REFUSED = -1 };
    int CleanFolder(const QString& folder) const;

    // --- Open, close, save ---

    // Creates a new installation from the template and opens it.
    bool OnNewDocument();
    // Saves and closes the open installation, then opens the installation file at path. False when
    // the file cannot be read or the installation cannot be opened; no installation is open then.
    bool OnOpenDocument(const QString& path);
    // Writes everything back by closing and reopening the installation.
    bool OnSaveDocument(const QString& path);
    void OnCloseDocument();
    // Opens (bOpen) or closes the installation; nMode 1 reports failures of the working databases to
    // the operator. An open that fails leaves nothing open and answers false.
    bool OpenCloseInstallation(bool bOpen, int nMode);
    bool OpenInstallationRecordsets();
    bool CloseInstallationRecordsets();

    const QString& GetPathName() const { return m_strPathName; }
    const QString& GetTitle() const { return m_strTitle; }
    const QString& GetFileTitle() const { return m_strFileTitle; }

    // --- Services ---

    void CreateInstallationFolders();
    // Takes the file title and the installation folder from the installation file's path; false when
    // the file cannot be read.
    bool Serialize(const QString& path);
    void SetDataToProgram(bool flag);
    bool GetDataToProgram() const { return m_bDataToProgram; }
    int AddUsedPages(int delta);
    QString GetDownloadFileName(uint8_t net, uint8_t node) const;
    // The position of the first difference that counts, or COMPARE_EQUAL. False when a path is empty
    // or a file cannot be read.
    static constexpr int COMPARE_EQUAL = -1;
    bool CompareDownloadedImage(const QString& imagePath, int* difference);
    // The most pages any controller image of the installation uses: what the last rebuild of every
    // image found, else read from the images' headers.
    int GetLargestUsedPages();
    bool IsNetCommandQueueEmpty();
    QString GetEntryRelaysText(QString& text);
    uint8_t GetListType() const { return m_ucReportType; }
    static uint8_t CountSetBits(const uint8_t* b0, const uint8_t* b1, const uint8_t* b2, const uint8_t* b3);

    // --- Programming data ---

    // Rebuilds every controller image (0) or the one given from the tables; false leaves the
    // data-to-program flag as it was.
    bool RebuildMemoryImages(long controllerID);
    // Queues what changed in every image (0) or the one given as memory-write commands.
    bool GenerateNetworkData(long controllerID);
    int GetNetCommandCount() const { return m_nNetCommandCount; }
    bool HasNodeCommand(uint8_t net, uint8_t node);
    // The image file of every controller row.
    QStringList ControllerImagePaths();
    void DeleteNodeCommands(uint8_t net, uint8_t node);
    bool ClearNetCommands();

    // --- Working databases ---

    // Compacts in place the database file that name, relative to the installation folder, names.
    // Throws CDatabaseException.
    void CompactDatabase(const QString& name);
    // Compacts a file of the database folder that is larger than limit bytes. Its size; -1 when it
    // cannot be opened. Throws CDatabaseException.
    qint64 CompactIfAbove(const QString& fileName, qint64 limit);
    bool PrepareCardholderDatabase();
    bool PrepareControllerDatabase();
    bool PrepareDirectoryDatabase();
    bool CopyCardholderTemplate();
    bool CopyControllerTemplate();
    bool CopyDirectoryTemplate();
    // Copy the rows of an older table into its current table; false when the copy did not finish.
    bool UpgradeCardholders();
    bool UpgradeCardholderSets();
    bool UpgradeControllers();
    bool UpgradeDirectory();
    bool OpenDirectoryTables();
    // Fills the scratch directory table for the controller the walker is on. With rows, hands back
    // what the table then holds (links included) in its order. False after a database error.
    bool BuildTempDirectory(std::vector<TKDirectoryRow>* rows = nullptr);
    // The directory build's preparation: the tables opened, the scratch table filled and its rows
    // handed back in held. False when the tables cannot be opened.
    bool PrepareDirectoryBuild(std::optional<std::vector<TKDirectoryRow>>& held);
    void ClearTempDirectory();
    bool IsEntryOnCurrentController();

    // --- Settings accessors ---

    QString GetSetValidationGroupName(int group, bool bGet, const QString& name = QString());
    int GetSetVGroupAntiPassback(int group, bool bGet, int value = 0);
    int GetSetVGroupDoorSchedule(int group, bool bGet, int value = 0);
    int GetSetVGroupTimeZone(int group, int index, bool bGet, int zone = 0);
    int GetSetTimeZoneDay(int zone, int day, bool bGet, int on = 0);
    using TimeZoneRow = std::array<uint8_t, TK_TIME_ZONE_SIZE>;
    // The four periods of a time zone as the eight minute values of a period bar (start and end of
    // periods 1-4). toControl fills minutes from the zone; otherwise the zone takes the minutes.
    TimeZoneRow TimeZoneToControl(std::array<int, 8>& minutes, int zone, bool toControl);
    static int CompareTimeZones(const uint8_t* a, const uint8_t* b);
    void GetSetButtonSchedule(int channel, int* value, int group, bool bGet);
    int GetSetBrightfobTransmitter(int* id, int* facility, QString* name, int slot, bool bGet);
    int GetSetHoliday(int* day, int* month, int entry, bool bGet);
    int GetSetExpiringHoliday(int* day, int* month, int* year, int entry, bool bGet);
    // Times as "HH:MM". Writing accepts only 00:00 to 23:59 in that form; false, with nothing
    // changed, for anything else.
    bool GetSetDownlightTimes(QString* start, QString* stop, bool bGet);

    void GetSetPbxDigit(int* value, bool bGet) { m_globalSettings.GetSetPbxDialingDigit(value, bGet); }
    void GetSetTalkTime(int* value, bool bGet) { m_globalSettings.GetSetTalkTime(value, bGet); }
    void GetSetPostalKeyDoor(int* value, bool bGet) { m_globalSettings.GetSetPostKey(value, bGet); }
    void GetSetDisplayBrightness(int* value, bool bGet) {
        m_globalSettings.GetSetDisplayBrightness(value, bGet);
    }
    void GetSetDirectoryCodeLength(int* value, bool bGet) {
        m_globalSettings.GetSetDirectoryCodeLength(value, bGet);
    }
    void GetSetDirectoryBegin(int* value, bool bGet) {
        m_globalSettings.GetSetDirectoryStartsMiddle(value, bGet);
    }
    bool GetSetPriorityPassword(QString* text, bool bGet) {
        return m_globalSettings.GetSetPriorityAccessPassword(text, bGet);
    }
    void GetSetTransmitterFacility(int* value, bool bGet) {
        m_globalSettings.GetSetTransmitterFacilityCode(value, bGet);
    }
    void GetSetSystemSiteCode(int* value, bool bGet) { m_globalSettings.GetSetSiteCode(value, bGet); }
    void GetSetCardFacility(int n, int* value, bool bGet) {
        m_globalSettings.GetSetCardFacilityCode(value, n, bGet);
    }

    bool ConfirmSettingsChanges(bool bAsk);
    bool SaveValidationGroupNames();
    bool LoadSaveGlobalSettings(bool load, bool ask);

    int GetDirectorySize();
    int SetDirectorySize(int n);
    bool GetSetDisplayMessage(QString* text, int index, bool bGet);
    int GetFreePages() const;

    int SelectController(long tarvikID);
    void GetRelayName(QString& result, int channel, bool prefix);
    int GetSetOverwriteGlobalButtonSchedule(int value);
    int SetResetAfterProgram();
    int CheckNodeSettingsChanged();
    int GetSetControllerName(QString* name, bool bGet);
    int GetSetAccessEntry(bool* value, bool bGet);
    int GetSetNodeAddress(int* node, bool bGet);
    int GetNetAddress(int* net);
    int GetSetNetworkName(QString* name, bool bGet);
    int GetSetSubsets(bool* a, bool* b, bool* c, bool* d, bool bGet);

    void SetReportType(uint8_t type);
    uint8_t GetReportType() const { return m_ucReportType; }
    bool IsNetActive(const uint8_t* net);
    void OnPriorityAccess();

    // --- Installation settings report ---

    // Builds the report text, its underlined ranges and its page starts, then updates the views.
    void BuildSystemReport();
    // The page table of the report: 0 clear, 5 mark pages up to the end of the text, 6 whether the
    // offset pos of page `page` (from 1) is a page start, 7 whether pos is at or past the end, 9 the
    // text offset of pos on page `page`, 10 the number of pages. Other operations answer 1.
    int ReportPageBreaks(char op, int pos, int page);
    // The underlined ranges: 0 forget them, 1 begin one at the end of the text, 2 end it there, 3
    // underline them in control, 4 whether the offset pos of page `page` begins a range. Others answer 1.
    int ReportUnderline(char op, CReportTextControl* control, int pos, int page);

    // --- Node states of the send model (kept here until the send model exists) ---

    static constexpr int MODEL_NO_NODE = 0;
    // The state the send model holds for a node: MODEL_NO_NODE, or 1 alive, 3 not responding.
    int GetModelNodeState(uint8_t net, uint8_t node) const;

    // --- State ---

    // Report page starts; entry k - 1 is the start of page k and the last entry the end of the text.
    // They grow with the installation (a large one needs more than a fixed table holds).
    std::vector<int> m_anPageStart;
    CTKNodeSettingsMemory m_nodeSettings;
    CTKGlobalSettingsMemory m_globalSettings;
    int m_nUsedPages = 0;
    long m_nCurrentTarvikID = 0;
    // The folder that holds the open installation file.
    QString m_strInstallationFolder;
    QString m_strInstallationName;
    QString m_strFileTitle;
    CSetNetCommands m_setNetCommands;
    int m_nSmallestEE = -1;
    std::array<QString, 4> m_astrUserTypeLabel;
    bool m_bInstallationOpen = false;
    QString m_strEventLogName;
    QString m_strEventLogFilter;
    // The condition the event-log report runs; m_strEventLogFilter is its display text.
    CCriteria m_critEventLog;
    // Underlined ranges of the report, [start, end) in characters of m_strReport.
    std::vector<int> m_anUnderlineStart;
    std::vector<int> m_anUnderlineEnd;
    QString m_strReport;
    CSetUsers m_setUsers;
    int m_nNetCommandCount = 0;
    bool m_bReportOpenErrors = false;
    bool m_bDataToProgram = false;
    uint8_t m_ucReportType = 0;
    std::array<QString, TK_VALIDATION_GROUP_COUNT> m_astrValidationGroupName;
    bool m_bOpenFailed = false;
    CSetTarviks m_setTarviks;

signals:
    // The data-to-program flag changed: the main window shows or removes its tray icon.
    void DataToProgramChanged(bool flag);

private:
    bool OpenInstallation(int nMode);
    bool CloseInstallation();
    void CloseAfterFailedOpen();
    bool OpenNetCommands();
    void ReadInstallationKeys();
    bool WriteInstallationKeys();
    // The keys a close writes, with the document's values as the file holds them.
    QList<std::pair<QString, QString>> InstallationKeys() const;
    // The flag reaches the .cvi as it changes: a crash before the controllers were queued keeps it.
    void WriteDataToProgramKey();
    void FillSendModel();
    void FillModelNodeStates(std::array<std::array<bool, 8>, 8>& accessEntry);
    struct SWorkingDatabase;
    bool PrepareWorkingDatabase(const SWorkingDatabase& database);
    bool PrepareCurrentFile(const QString& fileName);
    bool FinishUpgrade(const QString& fileName, const QString& work);
    bool CopyTemplateFile(const QString& relative, const QString& target, bool cardholders);
    void ReportDatabaseOpenError(const char* text, const class CDatabaseException& e);
    bool FindCurrentController();
    bool ReadControllerSubsets(std::array<bool, 4>& subsets);
    uint8_t* GroupRow(int group);
    uint8_t* ZoneRow(int zone);
    // Parts of the installation settings report; the installation-wide sections are written by
    // their own writer.
    friend class CInstallationReportWriter;
    void AppendReportInstallation();
    void AppendReportNetwork(const CSetTKNetworks& network);
    void AppendReportController(const CSetTarviks2& controller, CTKNodeSettingsMemory& image);
    void AppendUnderlined(const QString& text);

    QString m_strPathName;
    QString m_strTitle;
    // The installation file's keys were read by this open, so close may write them back.
    bool m_bKeysRead = false;
    // The values of InstallationKeys as this open read them or they were written since: only a key
    // that differs is written, so a close that changed nothing leaves the file alone.
    QStringList m_astrKeysOnDisk;
    // Node states of the send model, [net - 1][node - 1].
    std::array<std::array<int, 8>, 8> m_anModelNodeState{};
    // While an upgrade builds a current file, the folder it is built in.
    QString m_strUpgradeFolder;
};

// The document of the main window; the frame registers it.
CCVDoc* GetActiveDoc();
// The document whose installation is open, with or without a window.
CCVDoc* GetOpenDoc();
void SetActiveDoc(CCVDoc* doc);

// The installation has data to program: the communication form sets the active document's flag and
// shows it on its Program button.
void MarkDataChanged();
