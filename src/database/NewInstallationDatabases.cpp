// Creates an installation's database files from the recordset classes' own layouts, with the rows a
// new installation starts with; each file is built aside, owner-only, and renamed into place.

#include "database/NewInstallationDatabases.h"

#include "database/DatabaseFile.h"
#include "database/DefaultDisplayMessages.h"
#include "database/SetCards.h"
#include "database/SetDisplayMessages.h"
#include "database/SetEntryCodes.h"
#include "database/SetEventLog.h"
#include "database/SetNetCommands.h"
#include "database/SetPhoneEntries2.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"
#include "database/SetTransmitters.h"
#include "database/SetUserGroups.h"
#include "database/SetUsers2.h"
#include "database/SetValidationGroup.h"
#include "platform/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <map>

namespace {
// With no default case, a compiler can warn when a new field type is left out of the switch.
QString ColumnType(EFieldType type) {
    switch (type) {
    case EFieldType::Long:
        return QStringLiteral("INTEGER");
    case EFieldType::Short:
        return QStringLiteral("SMALLINT");
    case EFieldType::Byte:
        return QStringLiteral("TINYINT");
    case EFieldType::Bool:
        return QStringLiteral("BOOLEAN");
    case EFieldType::Text:
        // SQLite's NOCASE folds only the letters A to Z; accented letters still compare by case.
        return QStringLiteral("TEXT COLLATE NOCASE");
    case EFieldType::DateTime:
        return QStringLiteral("DATETIME");
    case EFieldType::Double:
        return QStringLiteral("DOUBLE");
    }
    return QString();
}

// Columns that lookups search or sort by on large tables.
const std::multimap<QString, QStringList>& Indexes() {
    // A multimap lets one table have several indexes. The keys must match the table names of the
    // recordset layouts letter for letter, because a name that differs finds no entry and creates
    // no index, without an error. Column order counts too: an index serves searches on its leading
    // columns.
    static const std::multimap<QString, QStringList> indexes = {
        {QStringLiteral("Cards"), {QStringLiteral("UserID")}},
        {QStringLiteral("Cards"), {QStringLiteral("IDNumber")}},
        {QStringLiteral("Transmitters"), {QStringLiteral("UserID")}},
        {QStringLiteral("Transmitters"), {QStringLiteral("IDNumber")}},
        {QStringLiteral("EntryCodes"), {QStringLiteral("UserID")}},
        {QStringLiteral("EntryNumbers"), {QStringLiteral("UserID")}},
        {QStringLiteral("Users"), {QStringLiteral("LastName"), QStringLiteral("FirstName")}},
        // The cardholder tree reads one set at a time in name order.
        {QStringLiteral("Users"),
         {QStringLiteral("UserGroupeID"), QStringLiteral("LastName"), QStringLiteral("FirstName")}},
        {QStringLiteral("Eventlog"), {QStringLiteral("Time"), QStringLiteral("LogID")}},
    };
    return indexes;
}

// Creates the indexes that the layout lists for the table; ifMissing leaves the ones a file has.
void CreateIndexes(CDatabaseFile& file, const QString& tableName, bool ifMissing) {
    const QString table = QuoteName(tableName);
    // A table that is not listed gives an empty range, and the loop does nothing.
    const auto [first, last] = Indexes().equal_range(tableName);
    for (auto it = first; it != last; ++it) {
        QStringList quoted;
        for (const QString& c : it->second)
            quoted << QuoteName(c);
        // The name is built from the table and its columns, such as idx_Users_LastName_FirstName.
        // SQLite keeps index names unique within a database, so the table name separates the
        // UserID indexes of different tables. IF NOT EXISTS compares names alone: changing a
        // column list here yields a new name, and a file that has the old index keeps it beside
        // the new one.
        const QString name = QuoteName(QStringLiteral("idx_%1_%2").arg(tableName, it->second.join(u'_')));
        file.Exec(
            (ifMissing ? QLatin1String("CREATE INDEX IF NOT EXISTS ") : QLatin1String("CREATE INDEX ")) +
            name + QLatin1String(" ON ") + table + QLatin1String(" (") + quoted.join(QLatin1String(", ")) +
            u')');
    }
}

void RestrictToOwner(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}
} // namespace

void CreateDatabaseTable(CRecordset& layout) {
    const QString path = layout.GetDefaultDBName();
    // The empty file is made first so that its permissions are narrowed before any table or row
    // goes in; SQLite takes an empty file as a new database. When the file exists, the table is
    // added to it, which lets several layouts share one file.
    if (!QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw CDatabaseException(QStringLiteral("Could not create file '%1'.").arg(path));
        file.close();
        RestrictToOwner(path);
    }
    const CTableSource source = layout.GetDefaultSQL();
    QString columns;
    // A comma goes before every column but the first. The column that matches the layout's key,
    // whatever its case, becomes the counter instead of taking its own type.
    for (const CFieldBinding& f : layout.Fields()) {
        columns += columns.isEmpty() ? QString() : QStringLiteral(", ");
        columns += QuoteName(f.name) + u' ';
        // The counter: the engine never hands out a key again, even after the row is deleted.
        if (f.name.compare(source.key, Qt::CaseInsensitive) == 0)
            columns += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        else
            columns += ColumnType(f.type);
    }
    auto file = CDatabaseFile::Acquire(path);
    const QString table = QuoteName(source.table);
    // There is no IF NOT EXISTS, so a table that is already there is an error and not silently
    // kept. The table is new at this point, which is why its indexes are created unconditionally.
    file->Exec(QLatin1String("CREATE TABLE ") + table + QLatin1String(" (") + columns + u')');
    CreateIndexes(*file, source.table, false);
}

void EnsureDatabaseIndexes(CRecordset& set) {
    if (!set.IsOpen())
        return;
    // An index changes no row; one the file has is left as it is.
    CreateIndexes(*set.File(), set.GetDefaultSQL().table, true);
}

namespace {
// Adds rows rows to the table of Set in folder, in one transaction; fill(set, i) sets the columns of
// row i (from 0).
template <class Set, class Fill>
void FillTable(const QString& folder, int rows, Fill fill) {
    // The set is opened before the transaction, which works on it. An exception from a row leaves
    // before Commit. Within the loop AddNew must come before fill, as it starts the new row whose
    // members fill sets, and Update then writes it.
    Set set;
    set.m_strFolder = folder;
    set.Open();
    CTransaction transaction(set);
    for (int i = 0; i < rows; ++i) {
        set.AddNew();
        fill(set, i);
        set.Update();
    }
    transaction.Commit();
}

void FillNetworks(const QString& folder, const QString& password) {
    FillTable<CSetTKNetworks>(folder, 8, [&](CSetTKNetworks& set, int i) {
        // Rows 0 to 7 become nets 1 to 8, named Network A to Network H with the same 0x40 offset
        // that the controller labels use. NodeID is set to the net number and not left to the
        // counter.
        const int net = i + 1;
        set.m_NodeID = net;
        set.m_NodeName = QStringLiteral("Network ") + QChar(char16_t(0x40 + net));
        set.m_Net = quint8(net);
        set.m_Password = password;
        set.m_Active = false;
        set.m_ConnectUsing = 1; // COM1
    });
}

void FillValidationGroups(const QString& folder) {
    FillTable<CSetValidationGroup>(folder, 16, [](CSetValidationGroup& set, int group) {
        // The key runs from 1 to 16 but the group number from 0 to 15, and GetGroupName searches
        // by the number. Group 0 comes first, the row that the combo fill can show as "Not
        // assigned".
        set.m_ValidationGroupID = group + 1;
        set.m_ValidationGroupNumber = quint8(group);
        set.m_Name = QString::asprintf("Validation Group %d", group);
    });
}

void FillDisplayMessages(const QString& folder) {
    FillTable<CSetDisplayMessages>(folder, 40, [](CSetDisplayMessages& set, int n) {
        // Keys 1 to 40 are what GetDisplayMessage expects when it looks for index + 1. The row
        // count of 40 must not exceed the length of the default message array, which is read by
        // the same index.
        set.m_MessagesID = n + 1;
        set.m_Message = QString::fromLatin1(g_astrDefaultDisplayMessages[n]);
    });
}
} // namespace

void CreateNewInstallationDatabases(const QString& strFolder, const QString& strControllerPassword) {
    if (!MakeOwnerFolders(strFolder))
        throw CDatabaseException(QStringLiteral("Could not create folder '%1'.").arg(strFolder));
    // Built in a scratch folder beside the target, so each file appears whole or not at all.
    QTemporaryDir scratch(QDir(strFolder).filePath(QStringLiteral(".new-XXXXXX")));
    if (!scratch.isValid())
        throw CDatabaseException(QStringLiteral("Could not create a folder in '%1'.").arg(strFolder));
    // The scratch folder lies inside the target folder, so the renames below stay on one file
    // system, where a rename moves a file without copying it. QTemporaryDir deletes the folder and
    // what is left in it when this function ends, also when an exception ends it.
    const QString work = scratch.path();
    {
        // These recordsets are not opened here; they only describe their tables. The block ends
        // their lives before the fill steps open sets of their own on the new files.
        CSetTarviks2 tarviks;
        CSetTKNetworks networks;
        CSetUsers2 users;
        CSetUserGroups2 userGroups;
        CSetCardBlocks cardBlocks;
        CSetCards cards;
        CSetTransmitterBlocks transmitterBlocks;
        CSetTransmitters transmitters;
        CSetEntryCodes entryCodes;
        CSetPhoneEntries2 phoneEntries;
        CSetTempPhoneEntries tempPhoneEntries;
        CSetValidationGroup validationGroups;
        CSetDisplayMessages displayMessages;
        CSetEventLog eventLog;
        CSetNetCommands netCommands;
        CRecordset* const layouts[] = {
            &tarviks,           &networks,         &users,
            &userGroups,        &cardBlocks,       &cards,
            &transmitterBlocks, &transmitters,     &entryCodes,
            &phoneEntries,      &tempPhoneEntries, &validationGroups,
            &displayMessages,   &eventLog,         &netCommands,
        };
        for (CRecordset* layout : layouts) {
            // The folder has to be set first, since CreateDatabaseTable asks the layout for its
            // file path.
            layout->m_strFolder = work;
            CreateDatabaseTable(*layout);
        }
    }
    // The starting rows go in after every table exists and before any file is moved, so a file
    // that reaches the target already holds them.
    FillNetworks(work, strControllerPassword);
    FillValidationGroups(work);
    FillDisplayMessages(work);

    // Other files the engine may have left beside the databases do not match the pattern and go
    // with the scratch folder.
    const QStringList files = QDir(work).entryList({QStringLiteral("*.mdb")}, QDir::Files);
    for (const QString& name : files) {
        const QString target = QDir(strFolder).filePath(name);
        std::error_code error;
        // The standard rename replaces a file already at the target, which QFile::rename would
        // refuse to do. The error-code form lets a failure leave as a CDatabaseException like the
        // others here. Files are moved one by one, so those moved before a failure stay in the
        // target folder.
        std::filesystem::rename(QDir(work).filePath(name).toStdString(), target.toStdString(), error);
        if (error)
            throw CDatabaseException(QStringLiteral("Could not write file '%1'.").arg(target));
    }
}
