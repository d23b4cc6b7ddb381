// The entry-code table work. Rows are never removed, and a new row that opens a group of 127 takes
// a memory page, counted only once the row is stored.

#include "application/EntryCodes.h"

#include "application/CVDoc.h"
#include "application/TableQueries.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"

#include <QVariant>

// Builds the number digit by digit and stops at the first other character: "0012" runs 0, 0, 1,
// 12, while "12A4" gives 12 and an empty text 0.
double EntryCodeValue(const QString& code) {
    double value = 0;
    for (QChar c : code) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString CEntryCodes::RefusalText(EResult result) {
    switch (result) {
    case EResult::Used:
        return QStringLiteral("This entry code is used.");
    case EResult::NoMemory:
        return QStringLiteral("Not enough memory to allocate the requested entry code.");
    default:
        return QString();
    }
}

int CEntryCodes::RowCount() const {
    auto query = Select(*FileOf(g_setEntryCodes), QStringLiteral("SELECT COUNT(*) FROM EntryCodes"), {});
    return query->next() ? query->value(0).toInt() : 0;
}

// Answers 0 for no match, so callers test the key against 0. When several removed rows hold the
// same text, the lowest key wins, which makes the choice repeatable.
qint32 CEntryCodes::FindCode(const QString& code, bool deleted) const {
    // Compared as stored, character for character: "0012" is not "12".
    auto query = Select(*FileOf(g_setEntryCodes),
                        QStringLiteral("SELECT EntryCodeID FROM EntryCodes WHERE Code = ? AND Deleted ") +
                            (deleted ? QStringLiteral("<> 0") : QStringLiteral("= 0")) +
                            QStringLiteral(" ORDER BY EntryCodeID LIMIT 1"),
                        {code});
    return query->next() ? query->value(0).toInt() : 0;
}

qint32 CEntryCodes::FindLive(const QString& code) const {
    return FindCode(code, false);
}

qint32 CEntryCodes::FindDeleted(const QString& code) const {
    return FindCode(code, true);
}

int CEntryCodes::FreePages() const {
    return m_pDoc ? m_pDoc->GetFreePages() : 0;
}

// Tries a live row, then a removed one, then a new row. Both refusals return before any write, so
// a refused code leaves the table and the page count as they were.
CEntryCodes::EResult CEntryCodes::Give(const QString& code, bool suspended, qint32 userID,
                                       std::optional<quint8> group) {
    if (FindLive(code) != 0)
        return EResult::Used;
    auto file = FileOf(g_setEntryCodes);
    const double value = EntryCodeValue(code);
    // Reviving needs no page check: the removed row was still part of RowCount, so the count does
    // not grow.
    if (const qint32 id = FindDeleted(code)) {
        QVariantList values{code, value, suspended, userID};
        // The values bind by position. The group has to go in before the key, because its
        // placeholder stands ahead of the one in the WHERE clause.
        if (group)
            values << *group;
        values << id;
        file->Exec(QStringLiteral("UPDATE EntryCodes SET Code = ?, dCode = ?, Suspended = ?, UserID = ?, "
                                  "Deleted = 0") +
                       (group ? QStringLiteral(", ValidationGroup = ?") : QString()) +
                       QStringLiteral(" WHERE EntryCodeID = ?"),
                   values);
        g_setEntryCodes.Requery();
        return EResult::Revived;
    }
    // Every 127th row, counted over the whole table, starts a new page of the chain.
    const bool opensPage = RowCount() % ENTRY_CODES_PER_PAGE == 0;
    // With 0, 127 or 254 rows the remainder is 0 and the insert needs a page; with 126 the new row
    // takes the last place of the page already open.
    if (opensPage && FreePages() <= 0)
        return EResult::NoMemory;
    file->Exec(
        QStringLiteral("INSERT INTO EntryCodes (Code, dCode, Suspended, UserID, Deleted, ValidationGroup) "
                       "VALUES (?, ?, ?, ?, 0, ?)"),
        {code, value, suspended, userID, group.value_or(0)});
    // The document cannot be null here, since without one FreePages answers 0 and a row that opens
    // a page was refused above. The flag dates from before the insert; a count taken now would be
    // one higher. If Exec throws, no page is counted.
    if (opensPage)
        m_pDoc->AddUsedPages(1);
    // The row was written by SQL past the shared recordset, which shows it only after a new query.
    g_setEntryCodes.Requery();
    return EResult::Added;
}

// Finding the row itself is no conflict, so a change of group alone passes. A removed row with the
// same text is left as it is and does not refuse the edit.
CEntryCodes::EResult CEntryCodes::Rename(qint32 id, const QString& code, quint8 group) {
    const qint32 live = FindLive(code);
    if (live != 0 && live != id)
        return EResult::Used;
    auto file = FileOf(g_setEntryCodes);
    // An UPDATE that matches no row raises no error, so the key is checked first. Deleted is not
    // tested: a removed row is accepted and becomes live again.
    auto row = Select(*file, QStringLiteral("SELECT 1 FROM EntryCodes WHERE EntryCodeID = ?"), {id});
    if (!row->next())
        return EResult::NotFound;
    row.reset();
    file->Exec(
        QStringLiteral("UPDATE EntryCodes SET Code = ?, dCode = ?, Suspended = 0, UserID = 0, Deleted = 0, "
                       "ValidationGroup = ? WHERE EntryCodeID = ?"),
        {code, EntryCodeValue(code), group, id});
    g_setEntryCodes.Requery();
    return EResult::Written;
}

// A removed row and an unknown key both give nullopt, which the marking methods use as their guard
// before writing. The holder's name fields keep their defaults here.
std::optional<CEntryCodeRow> CEntryCodes::ReadLive(qint32 id) const {
    auto query =
        Select(*FileOf(g_setEntryCodes),
               QStringLiteral("SELECT EntryCodeID, Code, Suspended, UserID, ValidationGroup FROM EntryCodes "
                              "WHERE EntryCodeID = ? AND Deleted = 0"),
               {id});
    if (!query->next())
        return std::nullopt;
    CEntryCodeRow row;
    row.nID = query->value(0).toInt();
    row.strCode = query->value(1).toString();
    row.bSuspended = query->value(2).toLongLong() != 0;
    row.nUserID = query->value(3).toInt();
    row.ucGroup = quint8(query->value(4).toUInt());
    return row;
}

// Because UserID stays on the row, counts of a cardholder's codes have to test Deleted as well.
// Unlike Delete, this leaves GotEntryCodes alone; ClearGotEntryCodes is a separate call.
bool CEntryCodes::Surrender(qint32 id) {
    if (!ReadLive(id))
        return false;
    FileOf(g_setEntryCodes)
        ->Exec(QStringLiteral("UPDATE EntryCodes SET Deleted = 1 WHERE EntryCodeID = ?"), {id});
    g_setEntryCodes.Requery();
    return true;
}

bool CEntryCodes::SetSuspended(qint32 id, bool suspended) {
    if (!ReadLive(id))
        return false;
    FileOf(g_setEntryCodes)
        ->Exec(QStringLiteral("UPDATE EntryCodes SET Suspended = ? WHERE EntryCodeID = ?"), {suspended, id});
    g_setEntryCodes.Requery();
    return true;
}

bool CEntryCodes::Delete(qint32 id) {
    // Read before the update, which sets UserID to 0 and would lose the holder whose flag may need
    // clearing.
    const std::optional<CEntryCodeRow> old = ReadLive(id);
    if (!old)
        return false;
    FileOf(g_setEntryCodes)
        ->Exec(QStringLiteral(
                   "UPDATE EntryCodes SET Suspended = 1, UserID = 0, Deleted = 1 WHERE EntryCodeID = ?"),
               {id});
    g_setEntryCodes.Requery();
    // Runs after the update, so the code just deleted no longer counts as held.
    if (old->nUserID != 0)
        ClearGotEntryCodes(old->nUserID);
    return true;
}

bool CEntryCodes::WriteStatus(qint32 id, bool suspended, qint32 userID) {
    const std::optional<CEntryCodeRow> old = ReadLive(id);
    if (!old)
        return false;
    FileOf(g_setEntryCodes)
        ->Exec(QStringLiteral("UPDATE EntryCodes SET Suspended = ?, UserID = ? WHERE EntryCodeID = ?"),
               {suspended, userID, id});
    g_setEntryCodes.Requery();
    // Only a change of holder can leave the old one without codes; a change of Suspended alone
    // skips the check. The new holder's GotEntryCodes is not set here.
    if (old->nUserID != 0 && userID != old->nUserID)
        ClearGotEntryCodes(old->nUserID);
    return true;
}

bool CEntryCodes::ClearGotEntryCodes(qint32 userID) {
    // A surrendered code keeps its cardholder on the removed row: only live rows count.
    auto held =
        Select(*FileOf(g_setEntryCodes),
               QStringLiteral("SELECT 1 FROM EntryCodes WHERE UserID = ? AND Deleted = 0 LIMIT 1"), {userID});
    if (held->next())
        return true;
    held.reset();
    FileOf(g_setUsers2)
        ->Exec(QStringLiteral("UPDATE Users SET GotEntryCodes = 0 WHERE UserID = ? AND GotEntryCodes <> 0"),
               {userID});
    g_setUsers2.Requery();
    return false;
}

// Although const, this requeries the shared recordset and so moves its current row. Sorting by
// dCode puts "9" before "10", which a sort by text would reverse.
std::vector<CEntryCodeRow> CEntryCodes::ReadLiveCodes() const {
    CSetEntryCodes& set = g_setEntryCodes;
    std::vector<CEntryCodeRow> rows;
    set.m_strSort = SortBy(QStringLiteral("dCode"));
    set.m_strFilter = Crit("Deleted") == false;
    try {
        set.Requery();
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back({set.m_EntryCodeID, set.m_Code, set.m_Suspended, set.m_UserID,
                            set.m_ValidationGroup, false, QString(), QString()});
    } catch (...) {
        // The filter must not outlive a failure, or the next Requery by other code would still
        // hide the removed rows.
        set.m_strFilter.Clear();
        throw;
    }
    // The sort stays; the filter goes, so the recordset sees removed rows again.
    set.m_strFilter.Clear();
    // Clearing the filter text takes effect only with this second query.
    set.Requery();
    std::vector<qint32> holders;
    // Codes without a cardholder are left out; a holder of several codes is listed once for each.
    for (const CEntryCodeRow& row : rows)
        if (row.nUserID != 0)
            holders.push_back(row.nUserID);
    FillCardholderNames(rows, std::move(holders));
    return rows;
}

// Walks the shared recordset with one criterion for both find calls, so its current row moves.
// After ReadLiveCodes the codes come in dCode order.
std::vector<std::pair<qint32, QString>> CEntryCodes::ReadHeldCodes(qint32 userID) const {
    CSetEntryCodes& set = g_setEntryCodes;
    std::vector<std::pair<qint32, QString>> codes;
    const CCriteria held = Crit("UserID") == userID && Crit("Deleted") == false;
    for (bool found = set.FindFirst(held); found; found = set.FindNext(held))
        codes.emplace_back(set.m_EntryCodeID, set.m_Code);
    return codes;
}
