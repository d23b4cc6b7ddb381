// lumetta's own reading of a controller memory image downloaded by corvane. It shares no code with
// corvane and never writes an image.

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QFile;

// One 1 KB data page of a memory image; a page read short keeps zeros in its missing bytes.
class CModulePage {
public:
    CModulePage() { m_data.fill(0); }

    // Page index of the next page of the chain, or -1.
    int GetNextPage() const;

    std::array<uint8_t, 1024> m_data;
};

// An in-use entry of the telephone directory.
struct CDirectoryEntry {
    int m_nCardholder = 0;
    bool m_bExtendedTalkTime = false;
    int m_nCode = 0;
    QByteArray m_digits; // '0' to '9', at most 12
    QByteArray m_name;
};

// The date and time of an event record, as plain numbers (a damaged record may hold any).
struct CEventTime {
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
};

using CEventRecord = std::array<uint8_t, 12>;

// The viewer's own reader of a downloaded controller memory image and the table files made from it.
class CModuleImage {
public:
    enum : int {
        HEADER_SIZE = 2048,
        PAGE_SIZE = 1024,
        CHAIN_TRANSMITTER_BLOCKS = 2,
        CHAIN_ENTRY_CODES = 4,
        CHAIN_CARD_BLOCKS = 6,
        CHAIN_CARDHOLDERS = 8,
        CHAIN_DIRECTORY = 14,
        CHAIN_EVENT_LOG = 15,
        MAX_BLOCK_IDS = 474,
    };

    // Names of the table files, in the order they are written.
    static const std::array<const char*, 17> kTableNames;

    // Reads the image from the start of an open file: 0 on success, 2 when the header or a page was
    // short or the signature was wrong.
    int Read(QFile& file);

    QDateTime GetFileTime() const { return m_fileTime; }
    const std::array<uint8_t, HEADER_SIZE>& GetHeader() const { return m_header; }
    const std::vector<CModulePage>& GetPages() const { return m_pages; }
    const std::vector<CDirectoryEntry>& GetDirectory() const { return m_directory; }

    int GetDataPageCount() const;
    int GetBankCount() const;
    int GetChainHead(int chain) const;
    // Page indexes of a chain in order; limit < 0 walks until the chain ends.
    std::vector<int> WalkChain(int chain, int limit) const;

    // Fixed header fields.
    QByteArray GetAccessOutButtonOffset() const;
    QByteArray GetAccessOutFormat() const;
    int GetAccessOutFacilityCode() const;
    QByteArray GetAccessOutMode() const;
    int GetTransmitterFacilityCode() const;
    int GetSiteCode() const;
    QByteArray GetFirmwareVersion() const;
    QByteArray GetDefaultButton(int channel) const;
    int GetAlarmCutoffTime() const;
    int GetMaxTranEntries() const;
    int GetCardFacilityCode(int n) const;
    int GetChainPageCount(int chain) const;
    int GetMaxDirectoryEntries() const;
    int GetTalkTime() const;
    int GetDirectoryCodeLength() const;
    QByteArray GetPbxDialingDigit() const;
    QByteArray GetPostalKeyDoor() const;
    QByteArray GetDisplayBrightness() const;
    int GetTotalPages() const { return GetDataPageCount() + 2; }
    int GetFreePages() const;
    QByteArray GetRs232Device() const;
    QByteArray GetRelayOperation(int channel) const;
    QByteArray GetRelayTelephoneDigit(int channel) const;
    int GetRelayActivationTime(int channel) const;
    int GetRelayTimeZone(int channel, int index) const; // index 0 to 3
    QByteArray GetRemoteDirection(int device) const;
    QByteArray GetRemoteEnableOption(int device, int option) const; // option 0 to 3 for A to D
    QByteArray GetRemoteDevice(int device) const;
    QByteArray GetRemoteControlChannel(int device) const;
    QByteArray GetRemoteName(int device) const;
    int GetGroupDoorSchedule(int group) const;
    int GetGroupTimeZone(int group, int index) const; // index 0 to 3
    QByteArray GetGroupAntiPassback(int group) const;
    bool IsChannelInDoorSchedule(int schedule, int channel) const;
    QByteArray GetInstallationName() const;
    // The installation name as the window title shows it ("|" kept).
    QByteArray GetInstallationTitle() const;
    QByteArray GetControllerName() const;
    QByteArray GetChannelName(int channel) const;
    QByteArray GetRs232String(int index) const; // init 1, init 2, termination
    bool HasPriorityAccess(int channel) const;

    static CEventTime DecodeEventTime(const CEventRecord& record);
    // Negative when a comes before b: the newest first, by year and then by time value.
    static int CompareEvents(const CEventRecord& a, const CEventRecord& b);
    // Every record of the event log, sorted.
    std::vector<CEventRecord> GetSortedEvents() const;
    QByteArray FindDirectoryName(int cardholder) const;
    // Appends the record's table line, or nothing for records that make no line.
    void FormatEvent(const CEventRecord& record, QByteArray& out) const;

    // Writes the 17 table files into the folder (relative to the current directory unless
    // absolute); false when a file could not be written, which ends the export there.
    bool ExportAll(const QString& folder = QStringLiteral("HTML"));
    QString GetExportError() const { return m_exportError; }

private:
    int Byte(int offset) const { return m_header[offset]; }
    int Word(int offset) const { return (m_header[offset] << 8) | m_header[offset + 1]; }
    void BuildDirectory();

    QString MakeTablePath(const char* name) const;
    bool SaveTable(const char* name, const QByteArray& content);
    bool WriteTimeZones();
    bool WriteDoorSchedules();
    bool WriteValidationGroups();
    bool WriteCardholders();
    bool WriteEventLog();
    bool WriteDirectoryCodes();
    bool WriteEntryCodes();
    bool WriteSystem();
    bool WriteRelays();
    bool WriteHolidays();
    bool WriteTransmitters();
    bool WriteCards();
    bool WriteRS232();
    bool WriteRemoteDevices();
    bool WriteBlocks(int chain, const char* blockFile, const char* idFile);

    QDateTime m_fileTime;
    std::array<uint8_t, HEADER_SIZE> m_header{};
    std::vector<CModulePage> m_pages;
    std::vector<CDirectoryEntry> m_directory;
    QString m_tableFolder;
    QString m_exportError;
};

// The text of a directory entry's phone digits.
QByteArray FormatPhoneNumber(const QByteArray& digits);

// How the reader tells the user about a file it cannot read; tests replace it.
using ViewerMessageHandler = std::function<void(const QString& text)>;
void SetViewerMessageHandler(ViewerMessageHandler handler);
void ShowViewerMessage(const QString& text);
