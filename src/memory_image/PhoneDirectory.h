// The telephone directory and display messages a controller's telephone entry reads from its image.

#pragma once

#include "memory_image/TKPageFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

constexpr int TK_DIRECTORY_ENTRY_SIZE = 48;
constexpr int TK_DIRECTORY_FIRST_ENTRY = 16; // page offset of entry 0 (and of the first message)
constexpr int TK_DISPLAY_MESSAGES = 40;
constexpr int TK_DISPLAY_MESSAGE_SIZE = 25; // 24 characters and a 0 byte
constexpr int TK_PHONE_DIGITS = 12;

// One row of the scratch directory table, as the build reads it and writes its links back.
struct TKDirectoryRow {
    long EntryNumberID = 0;
    long UserID = 0;
    long DirectoryCode = 0;
    QString UserDirectoryCode;
    bool ExtendedTalkTime = false;
    QString TenentName;
    QString PhoneNumber;
    long EEAddress = 0;
    long BackLink = 0;
    long ForwardLink = 0;
};

// What the directory build reads and writes outside the image: the installation's directory
// tables and the document's preparation of them. Database errors arrive as exceptions.
class CTKDirectoryTables {
public:
    virtual ~CTKDirectoryTables() = default;
    // Rows of the directory table.
    virtual int DirectoryRowCount() = 0;
    // The document's directory size.
    virtual int DirectorySize() = 0;
    // Opens the directory tables and fills the scratch table for the controller being built.
    virtual bool PrepareDirectoryTables() = 0;
    // The scratch table's rows in their table order (directory-code order, one per code).
    virtual std::vector<TKDirectoryRow> ReadScratchRows() = 0;
    // Stores EEAddress, BackLink and ForwardLink of every row back into the scratch table.
    virtual void WriteScratchLinks(const std::vector<TKDirectoryRow>& rows) = 0;
    // The display messages, first row first.
    virtual QStringList ReadDisplayMessages() = 0;
};

class CSetPhoneEntries2;
class CSetTempPhoneEntries;
class CSetDisplayMessages;

// The directory tables as recordsets: the directory, the scratch table and the display messages.
// The document's part comes through two hooks: its directory size, and the opening of the
// directory tables followed by the filling of the scratch table. Without them the directory
// table's own count is the size and a scratch table already open and filled is used as it is.
class CTKRecordsetDirectoryTables : public CTKDirectoryTables {
public:
    CTKRecordsetDirectoryTables(CSetPhoneEntries2& directory, CSetTempPhoneEntries& scratch,
                                CSetDisplayMessages& messages);

    int DirectoryRowCount() override;
    int DirectorySize() override;
    bool PrepareDirectoryTables() override;
    std::vector<TKDirectoryRow> ReadScratchRows() override;
    void WriteScratchLinks(const std::vector<TKDirectoryRow>& rows) override;
    QStringList ReadDisplayMessages() override;

    std::function<int()> m_directorySize; // CCVDoc::GetDirectorySize
    // CCVDoc::OpenDirectoryTables, then BuildTempDirectory. The fill may hand back the rows the
    // scratch table holds after it, links included: the build then neither reads them again nor
    // reads the links it compares against. Left empty, the table is read.
    std::function<bool(std::optional<std::vector<TKDirectoryRow>>& held)> m_prepareTables;

private:
    CSetPhoneEntries2& m_directory;
    CSetTempPhoneEntries& m_scratch;
    CSetDisplayMessages& m_messages;
    // The scratch table's rows as the last preparation left them, until the links are written.
    std::optional<std::vector<TKDirectoryRow>> m_held;
};

// The directory tables over the program-wide recordsets, which BuildDirectory() uses.
CTKRecordsetDirectoryTables& GlobalDirectoryTables();

// The telephone directory and the display messages in chain 14.
class CTKPhoneDirectory : public CTKPageFile {
public:
    static constexpr uint8_t CHAIN = TK_CHAIN_DIRECTORY;
    static constexpr int HEAD_OFFSET = TKChainHeadOffset(TK_CHAIN_DIRECTORY);

    // Builds the chain from the program-wide directory tables, or from the ones given.
    void BuildDirectory();
    void BuildDirectory(CTKDirectoryTables& tables);
    // Clears the directory's header fields and frees its chain (head entry at headOffset).
    void ClearDirectory(int headOffset);

    bool InitPhoneNumberChain(int entries);
    bool PrepareDirectoryTables();
    void WriteEntries(int page);
    void WriteDisplayMessages();
    void WriteNameLinks();
    bool WriteEntryPointers();

    static QString DigitsOnly(const QString& text);
    // The controller's three-byte address (bank, high, low) of an EEAddress (file offset + 0x8000).
    static void OffsetToControllerAddress(uint8_t* address, long eeAddress);
    // The 48 bytes of a directory entry; the name-order links (bytes 4-9) are left 0.
    static void BuildEntry(uint8_t* entry, const TKDirectoryRow& row);

private:
    void SetControllerAddress(int headerOffset, long eeAddress);
    bool WriteAt(qint64 offset, const uint8_t* bytes, int length);

    CTKDirectoryTables* m_tables = nullptr;
    std::vector<TKDirectoryRow> m_rows; // the scratch rows while a build runs
};
