// Builds a controller's directory chain from the scratch directory table: entries, the display
// messages and the circular list in name order, and writes each entry's place back into the table.

#include "memory_image/PhoneDirectory.h"

#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "platform/Codec1252.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <utility>

namespace {

// The number a text starts with, as the C library reads it ("12a" is 12, "a" is 0).
long LeadingNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    // One sign at most is skipped, and only '-' negates: "-12" gives -12, while "+-5" stops at the
    // second sign and gives 0.
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    long value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        value = std::min(value * 10 + (text.at(i).unicode() - '0'), 0x7FFFFFFFL);
    return negative ? -value : value;
}

} // namespace

// The three recordsets are held by reference and must outlive this object.
CTKRecordsetDirectoryTables::CTKRecordsetDirectoryTables(CSetPhoneEntries2& directory,
                                                         CSetTempPhoneEntries& scratch,
                                                         CSetDisplayMessages& messages)
    : m_directory(directory), m_scratch(scratch), m_messages(messages) {}

int CTKRecordsetDirectoryTables::DirectoryRowCount() {
    // Counted here rather than through the guarded lookup: a database error must reach the build
    // and end it, not pass for an empty directory that clears the header. Every row counts,
    // whatever filter a view left on the recordset.
    return m_directory.CountRows();
}

int CTKRecordsetDirectoryTables::DirectorySize() {
    return m_directorySize ? m_directorySize() : m_directory.GetEntryCount();
}

bool CTKRecordsetDirectoryTables::PrepareDirectoryTables() {
    // Rows held from an earlier build must not pass for this one's. The hook, when set, may fill
    // m_held, and ReadScratchRows then returns those rows without reading the table; with no hook,
    // an open scratch table is all that is required.
    m_held.reset();
    return m_prepareTables ? m_prepareTables(m_held) : m_scratch.IsOpen();
}

std::vector<TKDirectoryRow> CTKRecordsetDirectoryTables::ReadScratchRows() {
    if (m_held)
        return *m_held;
    std::vector<TKDirectoryRow> rows;
    // A filter left on the recordset would hide rows from the build, so filter and sort are both
    // cleared before reading.
    m_scratch.m_strFilter.Clear();
    m_scratch.m_strSort.Clear();
    // The column list names the same ten fields the row copy takes; a field added to one belongs
    // in the other as well.
    m_scratch.ReadEveryRow(
        [&] {
            TKDirectoryRow row;
            row.EntryNumberID = m_scratch.m_EntryNumberID;
            row.UserID = m_scratch.m_UserID;
            row.DirectoryCode = m_scratch.m_DirectoryCode;
            row.UserDirectoryCode = m_scratch.m_UserDirectoryCode;
            row.ExtendedTalkTime = m_scratch.m_ExtendedTalkTime;
            row.TenentName = m_scratch.m_TenentName;
            row.PhoneNumber = m_scratch.m_PhoneNumber;
            row.EEAddress = m_scratch.m_EEAddress;
            row.BackLink = m_scratch.m_BackLink;
            row.ForwardLink = m_scratch.m_ForwardLink;
            rows.push_back(row);
        },
        {"EntryNumberID", "UserID", "DirectoryCode", "UserDirectoryCode", "ExtendedTalkTime", "TenentName",
         "PhoneNumber", "EEAddress", "BackLink", "ForwardLink"});
    return rows;
}

void CTKRecordsetDirectoryTables::WriteScratchLinks(const std::vector<TKDirectoryRow>& rows) {
    // The map points into the caller's rows, which must stay unchanged until the updates have run.
    // If a key occurs twice, the first row stands.
    std::unordered_map<long, const TKDirectoryRow*> byKey;
    for (const TKDirectoryRow& row : rows)
        byKey.emplace(row.EntryNumberID, &row);
    // Used once: after the links are written, whatever comes next reads the table itself.
    const std::optional<std::vector<TKDirectoryRow>> held = std::exchange(m_held, std::nullopt);
    CTransaction transaction(m_scratch);
    std::vector<const TKDirectoryRow*> changed;
    const auto compare = [&](long key, long address, long back, long forward) {
        const auto it = byKey.find(key);
        // A table row the build knows nothing of is left as it is.
        if (it == byKey.end())
            return;
        const TKDirectoryRow& row = *it->second;
        if (address != row.EEAddress || back != row.BackLink || forward != row.ForwardLink)
            changed.push_back(&row);
    };
    // The held rows still carry the links as they were before the build, because
    // PrepareDirectoryTables zeroes only its own copy. They can therefore stand for the table in
    // this comparison.
    if (held) {
        for (const TKDirectoryRow& row : *held)
            compare(row.EntryNumberID, row.EEAddress, row.BackLink, row.ForwardLink);
    } else {
        m_scratch.ReadEveryRow(
            [&] {
                compare(m_scratch.m_EntryNumberID, m_scratch.m_EEAddress, m_scratch.m_BackLink,
                        m_scratch.m_ForwardLink);
            },
            {"EntryNumberID", "EEAddress", "BackLink", "ForwardLink"});
    }
    if (!changed.empty()) {
        // Three columns of hundreds of rows: one prepared statement, not a recordset edit per row.
        const auto file = m_scratch.File();
        const CTableSource source = m_scratch.GetDefaultSQL();
        QSqlQuery update(file->Database());
        file->Prepare(update, QLatin1String("UPDATE ") + QuoteName(source.table) + QLatin1String(" SET ") +
                                  QuoteName(QStringLiteral("EEAddress")) + QLatin1String(" = ?, ") +
                                  QuoteName(QStringLiteral("BackLink")) + QLatin1String(" = ?, ") +
                                  QuoteName(QStringLiteral("ForwardLink")) + QLatin1String(" = ? WHERE ") +
                                  QuoteName(source.key) + QLatin1String(" = ?"));
        for (const TKDirectoryRow* row : changed) {
            // Positions 0 to 2 are the three SET columns in the order of the statement, and 3 is
            // the key in its WHERE clause.
            update.bindValue(0, qint32(row->EEAddress));
            update.bindValue(1, qint32(row->BackLink));
            update.bindValue(2, qint32(row->ForwardLink));
            update.bindValue(3, qint32(row->EntryNumberID));
            CDatabaseFile::Run(update);
        }
        // Ends the statement's hold on the database before the transaction is committed.
        update.finish();
        file->NoteWrite();
    }
    transaction.Commit();
    // Rows the table already held as they are need no fresh read: only the build walks them.
    if (!changed.empty())
        m_scratch.Requery();
}

QStringList CTKRecordsetDirectoryTables::ReadDisplayMessages() {
    QStringList messages;
    // BOF and EOF together mean an empty recordset, which has no first row to move to.
    if (m_messages.IsBOF() && m_messages.IsEOF())
        return messages;
    for (m_messages.MoveFirst(); !m_messages.IsEOF(); m_messages.MoveNext())
        messages << m_messages.m_Message;
    return messages;
}

CTKRecordsetDirectoryTables& GlobalDirectoryTables() {
    // Created at the first call and then shared, so its state, such as held rows, carries over
    // from one controller's build to the next.
    static CTKRecordsetDirectoryTables tables(g_setPhoneEntries2, g_setTempPhoneEntries,
                                              g_setDisplayMessages);
    return tables;
}

QString CTKPhoneDirectory::DigitsOnly(const QString& text) {
    QString digits;
    // Only ASCII digits pass, so the count equals the bytes BuildEntry stores: "(12) 34-5" becomes
    // "12345".
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

void CTKPhoneDirectory::OffsetToControllerAddress(uint8_t* address, long eeAddress) {
    // Splits a linear address into a bank byte and a two-byte address inside the bank, high byte
    // first. The bank is counted from one less than the quotient: an address of exactly
    // TK_BANK_SIZE gives bank 0 and TK_CONTROLLER_ADDRESS_BASE itself as the address within.
    const long within = eeAddress % TK_BANK_SIZE + TK_CONTROLLER_ADDRESS_BASE;
    address[0] = uint8_t(eeAddress / TK_BANK_SIZE - 1);
    address[1] = uint8_t(within >> 8);
    address[2] = uint8_t(within);
}

void CTKPhoneDirectory::BuildEntry(uint8_t* entry, const TKDirectoryRow& row) {
    std::memset(entry, 0, TK_DIRECTORY_ENTRY_SIZE);
    // A user code that is empty, not a number or 0 falls back to the row's own directory code.
    long code = LeadingNumber(row.UserDirectoryCode);
    if (code == 0)
        code = row.DirectoryCode;
    // High byte first: code 300 is stored as 0x01, 0x2C.
    entry[0] = uint8_t(code >> 8);
    entry[1] = uint8_t(code);
    // A row without a user keeps its place in the page, with its code in the first two bytes and
    // zeros in the rest.
    if (row.UserID == 0)
        return;
    entry[2] = uint8_t(0x80 | 0x40 | (row.ExtendedTalkTime ? 0x20 : 0));
    // Byte 3 counts the digits stored, which is what the panel dials from the right.
    const QString digits = DigitsOnly(row.PhoneNumber).right(TK_PHONE_DIGITS);
    entry[3] = uint8_t(digits.size());
    // A negative user ID is stored as 0, though the entry still counts as occupied. Bytes 4 to 9
    // stay zero here; WriteEntryPointers puts the name links there once every place is known.
    const long user = row.UserID > 0 ? row.UserID : 0;
    entry[10] = uint8_t(user >> 8);
    entry[11] = uint8_t(user);
    // The number is right-aligned in its field and the front filled with stars: five digits leave
    // TK_PHONE_DIGITS - 5 stars before them.
    const int stars = TK_PHONE_DIGITS - int(digits.size());
    std::memset(entry + 12, '*', size_t(stars));
    for (int i = 0; i < digits.size(); ++i)
        entry[12 + stars + i] = uint8_t(digits.at(i).unicode());
    const QByteArray name = FixedCp1252(row.TenentName, TK_TEXT_WIDTH);
    std::memcpy(entry + 24, name.constData(), TK_TEXT_WIDTH);
}

bool CTKPhoneDirectory::WriteAt(qint64 offset, const uint8_t* bytes, int length) {
    if (m_file.seek(offset) && m_file.write(reinterpret_cast<const char*>(bytes), length) == length)
        return true;
    AfxMessageBox("File Error", MB_ICONEXCLAMATION);
    return false;
}

void CTKPhoneDirectory::SetControllerAddress(int headerOffset, long eeAddress) {
    // Changes only the header in memory, three bytes from headerOffset on.
    uint8_t address[3];
    OffsetToControllerAddress(address, eeAddress);
    std::copy_n(address, 3, m_header.begin() + headerOffset);
}

void CTKPhoneDirectory::ClearDirectory(int headOffset) {
    std::fill_n(m_header.begin() + TK_OFS_DISPLAY_MESSAGES, 6, uint8_t(0));
    // Capacity, first and middle entry would point into the pages freed here, which other chains
    // take next; the write runs would send them to the controller.
    SetWord(TK_OFS_DIRECTORY_CAPACITY, 0);
    SetWord(TK_OFS_DIRECTORY_IN_USE, 0);
    std::fill_n(m_header.begin() + TK_OFS_DIRECTORY_FIRST, 6, uint8_t(0));
    FreeChain(headOffset);
}

void CTKPhoneDirectory::BuildDirectory() {
    BuildDirectory(GlobalDirectoryTables());
}

void CTKPhoneDirectory::BuildDirectory(CTKDirectoryTables& tables) {
    // The build steps reach the tables through this pointer, which is set only while the build
    // runs.
    m_tables = &tables;
    try {
        const int rows = tables.DirectoryRowCount();
        if (rows == 0) {
            // No rows alone does not clear the header: the directory size must be 0 too, otherwise
            // the fields stay as they are.
            if (tables.DirectorySize() == 0) {
                SetWord(TK_OFS_DIRECTORY_CAPACITY, 0);
                std::fill_n(m_header.begin() + TK_OFS_DIRECTORY_FIRST, 6, uint8_t(0));
            }
        } else {
            InitPhoneNumberChain(rows);
        }
    } catch (const CDatabaseException& e) {
        // A database error from any step ends the build here. Header fields and pages already
        // changed are not put back.
        e.ReportError();
    }
    // Reached after a finished build and after a reported error alike, so no rows or table pointer
    // remain for the next build.
    m_rows.clear();
    m_tables = nullptr;
}

bool CTKPhoneDirectory::PrepareDirectoryTables() {
    if (!m_tables || !m_tables->PrepareDirectoryTables())
        return false;
    m_rows = m_tables->ReadScratchRows();
    // The build places every entry anew: what an earlier controller's build left in the table
    // must not stand for a place in this image.
    for (TKDirectoryRow& row : m_rows)
        row.EEAddress = row.BackLink = row.ForwardLink = 0;
    return true;
}

bool CTKPhoneDirectory::InitPhoneNumberChain(int entries) {
    // Rounds up, so one entry more than a full page takes another page. The check below asks for
    // one page beyond that, for the display messages: three entry pages need four free ones.
    const int pages = (entries + TK_DIRECTORY_ENTRIES_PER_PAGE - 1) / TK_DIRECTORY_ENTRIES_PER_PAGE;
    if (pages <= 0 || pages + 1 > GetFreePageCount()) {
        AfxMessageBox("Out of memory when creating directory memory chain");
        return false;
    }
    // WriteEntries counts this up entry by entry, so it has to start from 0.
    SetWord(TK_OFS_DIRECTORY_IN_USE, 0);
    if (!PrepareDirectoryTables())
        return false;
    // The order matters: WriteEntries gives each row its address, WriteNameLinks builds links from
    // those addresses, and WriteEntryPointers copies the links into the entries. Only then are the
    // rows complete for the scratch table.
    for (int p = 0; p < pages; ++p)
        WriteEntries(p);
    WriteDisplayMessages();
    WriteNameLinks();
    WriteEntryPointers();
    m_tables->WriteScratchLinks(m_rows);
    // Capacity counts the slots of all entry pages, so it can be larger than the number of rows.
    SetWord(TK_OFS_DIRECTORY_CAPACITY, uint16_t(pages * TK_DIRECTORY_ENTRIES_PER_PAGE));
    return true;
}

void CTKPhoneDirectory::WriteEntries(int page) {
    if (!AppendPage(CHAIN))
        return;
    // AppendPage leaves the position at the page's first record; stepping back gives the page
    // start, from which the entry places are counted.
    const qint64 start = m_file.pos() - TK_PAGE_RECORDS;
    // Page 0 starts with directory code 0, page 1 with code TK_DIRECTORY_ENTRIES_PER_PAGE, and so
    // on. The page is filled from the row with exactly that code; if there is none, it gets no
    // entries.
    const long firstCode = long(page) * TK_DIRECTORY_ENTRIES_PER_PAGE;
    const auto first = std::find_if(m_rows.begin(), m_rows.end(), [&](const TKDirectoryRow& row) {
        return row.DirectoryCode == firstCode;
    });
    if (first == m_rows.end())
        return;
    uint8_t entries[TK_DIRECTORY_ENTRIES_PER_PAGE * TK_DIRECTORY_ENTRY_SIZE] = {};
    int written = 0;
    // From the first row on, slots are filled by position and not by code, so this relies on
    // m_rows following directory code order.
    for (auto row = first; row != m_rows.end() && written < TK_DIRECTORY_ENTRIES_PER_PAGE; ++row, ++written) {
        const qint64 position = start + TK_DIRECTORY_FIRST_ENTRY + qint64(written) * TK_DIRECTORY_ENTRY_SIZE;
        // Stored as a controller address, which is the file position plus the base.
        // WriteEntryPointers takes the base off again to find the entry in the file.
        row->EEAddress = long(position + TK_CONTROLLER_ADDRESS_BASE);
        BuildEntry(entries + written * TK_DIRECTORY_ENTRY_SIZE, *row);
        // Counts only rows with a user; empty places take a slot but are not in use.
        if (row->UserID != 0)
            SetWord(TK_OFS_DIRECTORY_IN_USE, uint16_t(GetWord(TK_OFS_DIRECTORY_IN_USE) + 1));
    }
    WriteAt(start + TK_DIRECTORY_FIRST_ENTRY, entries, written * TK_DIRECTORY_ENTRY_SIZE);
}

void CTKPhoneDirectory::WriteDisplayMessages() {
    if (!AppendPage(CHAIN))
        return;
    // The messages begin 8 bytes behind the page's first record position, and the header is given
    // that same place.
    const qint64 position = m_file.pos() + 8;
    SetControllerAddress(TK_OFS_DISPLAY_MESSAGES, long(position + TK_CONTROLLER_ADDRESS_BASE));
    const QStringList messages = m_tables ? m_tables->ReadDisplayMessages() : QStringList();
    QByteArray bytes;
    for (int i = 0; i < TK_DISPLAY_MESSAGES; ++i) {
        if (i >= messages.size()) {
            AfxMessageBox("Data base error. \nToo few entries in display messages");
            // A missing message adds no bytes, so the block written is shorter; the box appears
            // once for each one missing.
            continue;
        }
        // Each message takes TK_TEXT_WIDTH bytes and a closing zero, so message i starts i *
        // (TK_TEXT_WIDTH + 1) bytes into the block.
        bytes += FixedCp1252(messages.at(i), TK_TEXT_WIDTH);
        bytes += '\0';
    }
    WriteAt(position, reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
}

void CTKPhoneDirectory::WriteNameLinks() {
    // Sorts indexes instead of the rows, because m_rows must keep its own order. Rows without a
    // user stay out of the name list.
    std::vector<size_t> order;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].UserID != 0)
            order.push_back(i);
    if (order.empty())
        return;
    // Tenant-name order ignores case, in the order the database sorts names (a report shows that
    // order); equal names keep their table order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return CompareFolded1252(m_rows[a].TenentName, m_rows[b].TenentName) < 0;
    });
    const size_t count = order.size();
    SetControllerAddress(TK_OFS_DIRECTORY_FIRST, m_rows[order.front()].EEAddress);
    // Picks the middle entry, the lower of the two when the count is even: index 2 of 5, index 1
    // of 4, and index 0 of 1.
    SetControllerAddress(TK_OFS_DIRECTORY_MIDDLE, m_rows[order[count - 1 - count / 2]].EEAddress);
    for (size_t k = 0; k < count; ++k) {
        TKDirectoryRow& row = m_rows[order[k]];
        // Adding count before taking 1 away keeps the unsigned index from wrapping at k = 0. With
        // three entries, the first links back to the third and the third forward to the first; a
        // single entry links to itself.
        row.BackLink = m_rows[order[(k + count - 1) % count]].EEAddress;
        row.ForwardLink = m_rows[order[(k + 1) % count]].EEAddress;
    }
}

bool CTKPhoneDirectory::WriteEntryPointers() {
    for (const TKDirectoryRow& row : m_rows) {
        if (row.UserID == 0)
            continue;
        // A row the entry pages never reached has no place to write its links to.
        if (row.EEAddress < TK_CONTROLLER_ADDRESS_BASE) {
            if (g_bReportMemoryErrors)
                AfxMessageBox(
                    QString::asprintf("Invalid EEAddress in EntryNumbersTemp.mdb\n\nAddress: %x\nUserID: ",
                                      unsigned(row.EEAddress)) +
                    QString::number(row.UserID));
            return false;
        }
        uint8_t links[6];
        // The forward link fills bytes 4 to 6 of the entry and the back link bytes 7 to 9, the gap
        // BuildEntry left at zero.
        OffsetToControllerAddress(links, row.ForwardLink);
        OffsetToControllerAddress(links + 3, row.BackLink);
        if (!WriteAt(row.EEAddress - TK_CONTROLLER_ADDRESS_BASE + 4, links, 6))
            return false;
    }
    return true;
}
