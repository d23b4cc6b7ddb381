// The list reports' reads: each walks the shared recordsets (or, for the event log, its own) once
// and hands the rows it makes to the caller's sink.

#include "application/ListReports.h"

#include "application/CVDoc.h"
#include "database/GlobalRecordsets.h"
#include "database/SetEventLog.h"
#include "platform/MessageBox.h"

#include <QFileInfo>
#include <QHash>
#include <QList>

namespace {

// Turns recordset rows into lists of display texts and hands each one to the caller's sink, so
// layout is left to the caller. Apart from the event log, the reports walk shared global
// recordsets and move their current row, so a sink must not move the recordset being listed. The
// cardholder list first gathers the directory and media rows by user ID and then walks the
// cardholders once. A database error is reported here and ends the walk, while rows already handed
// over stand.
const QString kBlank = QStringLiteral(" ");

// The display names of every cardholder row, read once when a report first needs one: a report
// names thousands of holders, and a search of the cardholder table per row would dominate it.
class CCardholderNames {
public:
    // The name the lists show ("last first"), or "Cardholder not in database".
    QString Name(qint32 userID) {
        if (!m_bLoaded)
            Load();
        const auto it = m_names.constFind(userID);
        return it == m_names.constEnd() ? QStringLiteral("Cardholder not in database") : *it;
    }

private:
    void Load() {
        // This flag, not an empty table of names, marks the read as done; otherwise a database
        // without cardholders would be read again for every name.
        m_bLoaded = true;
        // A recordset of its own leaves the current row, sort and filter of g_setUsers2 alone. The
        // folder is taken over so that both read from the same place.
        CSetUsers2 set;
        set.m_strFolder = g_setUsers2.m_strFolder;
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            m_names.insert(set.m_UserID, set.GetFullName());
        set.Close();
    }

    bool m_bLoaded = false;
    QHash<qint32, QString> m_names;
};

QString MediaStatus(bool suspended, bool lost) {
    // Suspension is tested first, so a medium both suspended and lost shows as "Suspended".
    if (suspended)
        return QStringLiteral("Suspended");
    return lost ? QStringLiteral("Lost") : QStringLiteral("Enabled");
}

// Moves to the first row unless the recordset is empty.
void MoveToFirst(CRecordset& set) {
    // EOF alone would not do: a recordset that an earlier report read to its end is at EOF and
    // still has rows.
    if (!(set.IsBOF() && set.IsEOF()))
        set.MoveFirst();
}

template <class BlockSet>
void ListBlocks(BlockSet& set, const CListRowSink& add) {
    try {
        MoveToFirst(set);
        // The first column is a running number made here, not a value from the table.
        for (int k = 1; !set.IsEOF(); ++k, set.MoveNext())
            add({QString::number(k), QString::number(set.m_BlockBegin), QString::number(set.m_BlockEnd),
                 set.m_BlockName});
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// Free numbers of the all-media lists, gathered into ranges of consecutive numbers.
class CFreeRanges {
public:
    // The sink is kept by reference and must outlive this object.
    explicit CFreeRanges(const CListRowSink& add) : m_add(add) {}

    // Needs ascending numbers. For 3, 4, 5, 9 the 3 opens a range, 4 and 5 extend it, and 9 first
    // hands over "00003 - 00005" before opening its own; the final Close then gives "00009". A
    // repeated number also starts a new range.
    void Add(int number) {
        if (m_bOpen && number == m_nLast + 1) {
            m_nLast = number;
            return;
        }
        Close();
        m_bOpen = true;
        m_nFirst = m_nLast = number;
    }
    // Hands the open range, if any, as a row.
    void Close() {
        // Makes Close harmless when nothing is open, as for the first number added and for a used
        // number that follows another used one.
        if (!m_bOpen)
            return;
        m_bOpen = false;
        m_add({m_nFirst == m_nLast ? QString::asprintf("%.5d", m_nFirst)
                                   : QString::asprintf("%.5d - %.5d", m_nFirst, m_nLast)});
    }

private:
    const CListRowSink& m_add;
    bool m_bOpen = false;
    int m_nFirst = 0;
    int m_nLast = 0;
};

template <class MediaSet>
void ListAllMedia(MediaSet& set, const CListRowSink& add) {
    CCardholderNames names;
    CFreeRanges free(add);
    try {
        // The ranges depend on this order, since CFreeRanges joins a number only to the one added
        // just before it.
        set.m_strSort = SortBy(QStringLiteral("IDNumber"));
        set.Requery();
        for (; !set.IsEOF(); set.MoveNext()) {
            // Both conditions are needed for a free number. A medium without a holder that is not
            // suspended gets its own row, reading "No Cardholder".
            if (set.m_UserID <= 0 && set.m_Suspended) {
                free.Add(set.m_IDNumber);
                continue;
            }
            // The open range goes out before this row, which keeps the list in number order.
            free.Close();
            add({QString::asprintf("%.5d", set.m_IDNumber),
                 set.m_UserID > 0 ? names.Name(set.m_UserID) : QStringLiteral("No Cardholder"),
                 MediaStatus(set.m_Suspended, set.m_Lost)});
        }
        // A range that reaches the last row has no used number after it to close it.
        free.Close();
        set.m_strSort.Clear();
    } catch (const CDatabaseException& e) {
        // Repeated here because an exception skips the clearing above, and the recordset is shared
        // with other code.
        set.m_strSort.Clear();
        e.ReportError();
    }
}

} // namespace

// --- Media and directory lists ---

void ListTransmitterBlocks(const CListRowSink& add) {
    ListBlocks(g_setTransmitterBlocks, add);
}

void ListCardBlocks(const CListRowSink& add) {
    ListBlocks(g_setCardBlocks, add);
}

void ListAllTransmitters(const CListRowSink& add) {
    ListAllMedia(g_setTransmitters, add);
}

void ListAllCards(const CListRowSink& add) {
    ListAllMedia(g_setCards, add);
}

void ListEntryCodes(EEntryCodeOrder order, const CListRowSink& add) {
    CCardholderNames names;
    CSetEntryCodes& set = g_setEntryCodes;
    try {
        set.m_strSort =
            SortBy(order == EEntryCodeOrder::Key ? QStringLiteral("EntryCodeID") : QStringLiteral("Code"));
        set.Requery();
        MoveToFirst(set);
        for (; !set.IsEOF(); set.MoveNext()) {
            if (set.m_Deleted)
                continue;
            // Only 0 stands for no holder here, whereas the directory list shows "-" for -1 and
            // skips 0.
            add({set.m_Code, set.m_UserID == 0 ? QStringLiteral("-") : names.Name(set.m_UserID),
                 set.m_Suspended ? QStringLiteral("Suspended") : QStringLiteral("Enabled")});
        }
        set.m_strSort.Clear();
    } catch (const CDatabaseException& e) {
        set.m_strSort.Clear();
        e.ReportError();
    }
}

void ListDirectoryCodes(CCVDoc& doc, const CListRowSink& add) {
    CCardholderNames names;
    CSetPhoneEntries2& set = g_setPhoneEntries2;
    try {
        MoveToFirst(set);
        for (; !set.IsEOF(); set.MoveNext()) {
            if (set.m_UserID == 0)
                continue;
            QString subsets;
            // The call names no entry, so it is made while the shared directory recordset stands
            // on the row being listed.
            doc.GetEntryRelaysText(subsets);
            add({set.m_UserDirectoryCode, set.m_UserID == -1 ? QStringLiteral("-") : names.Name(set.m_UserID),
                 set.m_TenentName, set.m_PhoneNumber,
                 set.m_ExtendedTalkTime ? QStringLiteral("Yes") : QStringLiteral("No"), subsets});
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// ListDirectoryCodes sets no sort of its own and therefore lists in the order chosen here.
// ListEntryCodes sets its sort on each call, so for that list its order argument decides.
void SortListReportColumn(int column, bool entryCodes) {
    try {
        switch (column) {
        // Only this column looks at entryCodes; columns 2 and 3 always sort the directory, and any
        // column beyond them changes nothing.
        case 0:
            if (entryCodes)
                g_setEntryCodes.SetSortAndRequery(SortBy(QStringLiteral("Code")));
            else
                g_setPhoneEntries2.SetSortAndRequery(SortBy(QStringLiteral("UserDirectoryCode")));
            break;
        case 1:
            g_setUsers2.m_strSort = SortBy(QStringLiteral("LastName")).Then(QStringLiteral("FirstName"));
            g_setUsers2.Requery();
            break;
        case 2:
            g_setPhoneEntries2.SetSortAndRequery(SortBy(QStringLiteral("TenentName")));
            break;
        case 3:
            g_setPhoneEntries2.SetSortAndRequery(SortBy(QStringLiteral("PhoneNumber")));
            break;
        default:
            break;
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// --- Cardholder lists ---

namespace {

// The last two texts depend on the medium. Transmitters, cards and entry codes put "Suspended" or
// nothing in the second and leave the third empty; directory rows hold the tenant name and the
// extended talk time mark.
struct MediaRow {
    QString number;
    QString second;
    QString third;
};

// The media and directory rows of every cardholder, each table read once in its recordset's order.
struct CardholderMedia {
    QHash<qint32, QList<MediaRow>> transmitters;
    QHash<qint32, QList<MediaRow>> cards;
    QHash<qint32, QList<MediaRow>> entryCodes;
    QHash<qint32, QList<MediaRow>> directory;
    // The directory subsets of each cardholder's first directory entry.
    QHash<qint32, QString> subsets;
};

template <class MediaSet>
void ReadMedia(MediaSet& set, QHash<qint32, QList<MediaRow>>& rows) {
    MoveToFirst(set);
    for (; !set.IsEOF(); set.MoveNext()) {
        // Media without a holder have no cardholder to stand under. Numbers get six digits here,
        // so 1234 becomes "001234", while the all-media lists show "01234".
        if (set.m_UserID > 0)
            rows[set.m_UserID].append({QString::asprintf("%.6d", set.m_IDNumber),
                                       set.m_Suspended ? QStringLiteral("Suspended") : QString(), QString()});
    }
}

void ReadEntryCodes(QHash<qint32, QList<MediaRow>>& rows) {
    CSetEntryCodes& codes = g_setEntryCodes;
    MoveToFirst(codes);
    for (; !codes.IsEOF(); codes.MoveNext()) {
        // Deleted codes are left out, and a code is shown with its first 8 characters at most.
        if (codes.m_UserID > 0 && !codes.m_Deleted)
            rows[codes.m_UserID].append({codes.m_Code.left(8),
                                         codes.m_Suspended ? QStringLiteral("Suspended") : QString(),
                                         QString()});
    }
}

void ReadDirectory(CCVDoc& doc, CardholderMedia& media) {
    CSetPhoneEntries2& set = g_setPhoneEntries2;
    MoveToFirst(set);
    for (; !set.IsEOF(); set.MoveNext()) {
        // Drops entries with user ID 0 as well as those with -1, which ListDirectoryCodes does
        // list.
        if (set.m_UserID <= 0)
            continue;
        // The first entry in the recordset's order decides the subsets text; testing before the
        // call saves building the text for later entries of the same cardholder.
        if (!media.subsets.contains(set.m_UserID)) {
            QString text;
            doc.GetEntryRelaysText(text);
            media.subsets.insert(set.m_UserID, text);
        }
        // "%06s" with glibc pads with blanks; the code is padded with zeros by hand.
        media.directory[set.m_UserID].append(
            {set.m_UserDirectoryCode.rightJustified(6, u'0'), set.m_TenentName,
             set.m_ExtendedTalkTime ? QStringLiteral("Ext Talk Time") : QString()});
    }
}

// The validation-group names by group number (the first row of each number).
QHash<int, QString> ReadGroupNames() {
    QHash<int, QString> names;
    CSetValidationGroup& set = g_setValidationGroup;
    MoveToFirst(set);
    for (; !set.IsEOF(); set.MoveNext()) {
        if (!names.contains(set.m_ValidationGroupNumber))
            names.insert(set.m_ValidationGroupNumber, set.m_Name);
    }
    return names;
}

// The rows of one cardholder, in the order the list shows them.
class CCardholderRows {
public:
    // Everything is held by reference, so the group names, the media tables and the sink must
    // outlive this object.
    CCardholderRows(CCVDoc& doc, const QHash<int, QString>& groups, const CardholderMedia& media,
                    const CListRowSink& add)
        : m_doc(doc), m_groups(groups), m_media(media), m_add(add) {}

    // Name, status, address, home phone, first group, expiration and directory subsets; then the
    // town and work phone with the second group.
    void AddressRows(const CSetUsers2& users) const {
        // The first group is shown under its stored name even when that is "Validation Group 0";
        // for the other three that name becomes "Not assigned".
        const QString group1 = GroupText(users.m_ValGrp1, false);
        // A cardholder without a directory entry has no subsets text and shows "None".
        const QString subsets = m_media.subsets.value(users.m_UserID, QStringLiteral("None"));
        const QString expiration = users.m_NeverExpiers
                                       ? QStringLiteral("Never Expires")
                                       : users.m_ExpirationDate.toString(QStringLiteral("MM/dd/yyyy"));
        m_add({users.GetFullName(), users.GetStatusText(), users.m_Street,
               QStringLiteral("(H)") + users.m_HomePhone, group1, expiration, subsets});
        const QString group2 = GroupText(users.m_ValGrp2, true);
        m_add({kBlank, QString(), users.m_City + kBlank + users.m_State + kBlank + users.m_Zip,
               QStringLiteral("(W)") + users.m_WorkPhone, group2});
    }

    // The four fields of the installation's own, beside the third and fourth groups; a field
    // after the first with no label, value or group is left out.
    void FieldRows(const CSetUsers2& users) const {
        const QString group3 = GroupText(users.m_ValGrp3, true);
        const QString group4 = GroupText(users.m_ValGrp4, true);
        const QString values[4] = {users.m_CustomType1, users.m_CustomType2, users.m_CustomType3,
                                   users.m_CustomType4};
        // The first row is always handed over. The second carries the fourth group, so an empty
        // label and value drop it only if the group text is empty too. The last two never have a
        // group and need a label or a value.
        for (int i = 0; i < 4; ++i) {
            const QString& label = m_doc.m_astrUserTypeLabel[size_t(i)];
            const QString group = i == 0 ? group3 : i == 1 ? group4 : QString();
            if (i > 0 && label.isEmpty() && values[i].isEmpty() && group.isEmpty())
                continue;
            m_add({kBlank, i == 0 ? QStringLiteral("Fields:") : QString(), label, values[i], group});
        }
    }

    // Each kind of medium the cardholder has, under its heading.
    void MediaRows(const CSetUsers2& users) const {
        bool firstMedia = true;
        // firstMedia is shared by all four calls, firstRow belongs to one. With two cards and one
        // entry code, the first card row carries "Media:" and "Cards:", the second card row
        // neither, and the code row only "Entry Codes:".
        const auto section = [&](bool flag, const QHash<qint32, QList<MediaRow>>& table,
                                 const QString& heading) {
            // The cardholder's own flag decides before the table does. A flag set without any rows
            // prints nothing, because headings travel only with rows.
            if (!flag)
                return;
            bool firstRow = true;
            for (const MediaRow& row : table.value(users.m_UserID)) {
                m_add({kBlank, firstMedia ? QStringLiteral("Media:") : QString(),
                       firstRow ? heading : QString(), row.number, row.second, row.third});
                firstMedia = false;
                firstRow = false;
            }
        };
        section(users.m_GotTransmitters, m_media.transmitters, QStringLiteral("Transmitters:"));
        section(users.m_GotCards, m_media.cards, QStringLiteral("Cards:"));
        section(users.m_GotEntryCodes, m_media.entryCodes, QStringLiteral("Entry Codes:"));
        section(users.m_GotPhoneEntryNumbers, m_media.directory, QStringLiteral("Telephone Directory:"));
    }

private:
    // A group number without a name is reported, and its text stays empty.
    QString GroupText(qint32 number, bool notAssigned) const {
        // The lookup runs for each of a cardholder's four groups, so every unknown number brings
        // its own message while the list is being built.
        const auto it = m_groups.constFind(int(number));
        if (it == m_groups.constEnd()) {
            AfxMessageBox(QStringLiteral("Error in cardholder database."), MB_OK);
            return QString();
        }
        // The test is on the name, not the number, so a group 0 that was given another name is
        // shown under that name.
        if (notAssigned && *it == QLatin1String("Validation Group 0"))
            return QStringLiteral("Not assigned");
        return *it;
    }

    CCVDoc& m_doc;
    const QHash<int, QString>& m_groups;
    const CardholderMedia& m_media;
    const CListRowSink& m_add;
};

} // namespace

void ListCardholders(CCVDoc& doc, bool withMedia, const CListRowSink& add) {
    CSetUsers2& users = g_setUsers2;
    try {
        const QHash<int, QString> groups = ReadGroupNames();
        CardholderMedia media;
        // Read even without media, because the address rows take their directory subsets from it.
        ReadDirectory(doc, media);
        if (withMedia) {
            ReadMedia(g_setTransmitters, media.transmitters);
            ReadMedia(g_setCards, media.cards);
            ReadEntryCodes(media.entryCodes);
        }
        const CCardholderRows rows(doc, groups, media, add);
        // Only the sort is set here; a filter already on the shared cardholder recordset stays in
        // force and limits who is listed.
        users.m_strSort = SortBy(QStringLiteral("LastName")).Then(QStringLiteral("FirstName"));
        users.Requery();
        for (; !users.IsEOF(); users.MoveNext()) {
            if (users.m_Deleted)
                continue;
            rows.AddressRows(users);
            rows.FieldRows(users);
            if (withMedia)
                rows.MediaRows(users);
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

void ListCardholderIndex(const CListRowSink& add) {
    CSetUserGroups2& sets = g_setUserGroups2;
    CSetUsers2& users = g_setUsers2;
    try {
        sets.m_strSort.Clear();
        sets.Requery();
        MoveToFirst(sets);
        for (; !sets.IsEOF(); sets.MoveNext()) {
            // The cardholders are queried again for each set, which groups the rows by set and
            // orders them by user ID within it. A cardholder whose set number matches no set row
            // does not appear.
            users.m_strFilter = Crit("UserGroupeID") == sets.m_UserGroupeID;
            users.m_strSort = SortBy(QStringLiteral("UserID"));
            users.Requery();
            for (; !users.IsEOF(); users.MoveNext()) {
                if (!users.m_Deleted)
                    add({QString::number(users.m_UserID), users.GetFullName(), sets.m_UserGroupeName});
            }
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    // The shared cardholder recordset is left unfiltered whatever happened.
    try {
        // A separate try block, so the clearing still runs after an error in the walk and an error
        // of its own is reported as well.
        users.m_strFilter.Clear();
        users.m_strSort.Clear();
        users.Requery();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}

// --- Event log ---

namespace {
const QString kCurrentEventLog = QStringLiteral("Current event log");
} // namespace

QString EventLogPath(CCVDoc& doc) {
    const QString& name = doc.m_strEventLogName;
    // This exact text selects the log in the database folder and is compared before the name
    // checks. Any other name is taken as a file title, so "March" leads to "March.mdb" among the
    // event logs.
    if (name == kCurrentEventLog)
        return doc.BuildPath(PATH_DATABASE, QStringLiteral("EventLog.mdb"));
    // Only a plain file of the "Event Logs" folder: the name never leads elsewhere.
    const QString file = name + QStringLiteral(".mdb");
    const QString path = doc.BuildPath(PATH_EVENT_LOGS, file);
    // The last test compares the file part of the finished path with the name asked for, which
    // also refuses a name that changed while the path was built. The empty result tells
    // ListEventLog to stop.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == QStringLiteral(".") ||
        name == QStringLiteral("..") || QFileInfo(path).fileName() != file) {
        AfxMessageBox(QStringLiteral("Database '%1' could not be opened.").arg(file), MB_OK);
        return QString();
    }
    return path;
}

// Returns the number of rows read, or -1 when the log could not be named or read. The record
// callback gets each row's number, counted from 0, and ends the reading by returning false.
int ListEventLog(CCVDoc& doc, const CListRowSink& add, const std::function<bool(int)>& record) {
    int count = 0;
    try {
        CSetEventLog set;
        set.m_strFolder.clear();
        set.m_strFileName = EventLogPath(doc);
        if (set.m_strFileName.isEmpty())
            return -1;
        set.OpenToReadEveryRow();
        set.m_strFilter = doc.m_critEventLog;
        // Declared outside the callback, so these texts last from row to row. Once strMod has been
        // filled it goes into the next FormatRow as a single blank, while strEvent goes in empty
        // each time.
        QString strTime, strDoor, strMod, strEvent;
        struct Stop {};
        try {
            set.ReadEveryRow([&] {
                if (!strMod.isEmpty())
                    strMod = QStringLiteral(" ");
                strEvent.clear();
                set.FormatRow(strTime, strDoor, strMod, strEvent);
                // A row with neither door nor event text is kept from the sink but still counted
                // and passed to record, so the result can exceed the number of rows listed.
                if (!strDoor.isEmpty() || !strEvent.isEmpty())
                    add({strTime, strDoor, strMod, strEvent});
                const bool go = record(count);
                // Counted before the stop, so the row that ended the reading is included: when
                // record(3) returns false, the result is 4.
                ++count;
                // The callback's result is not used to stop, so an exception leaves ReadEveryRow.
                // Its own type keeps a requested stop apart from a database error, and the count
                // is returned as usual.
                if (!go)
                    throw Stop();
            });
        } catch (const Stop&) {
        }
    } catch (const CDatabaseException& e) {
        e.ReportError();
        // An error part-way also gives -1, although the sink may already hold the rows before it.
        return -1;
    }
    return count;
}
