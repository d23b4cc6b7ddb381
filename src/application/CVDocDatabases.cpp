// The installation's working databases: preparing them from the templates, upgrading older files,
// compacting them, and the scratch telephone directory of the current controller.

#include "application/CVDoc.h"

#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/SetPhoneEntries.h"
#include "memory_image/PhoneDirectory.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <vector>

namespace {
constexpr qint64 kCompactAbove = 1024000;

QString Path8(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The size of a file opened for reading; -1 when it cannot be opened.
qint64 ReadableSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.size();
}

// The installation's database folder as it is spelled on disk: an installation may hold it as
// "DataBase", and a second folder must never be made beside it.
QString DatabaseFolder(const CCVDoc& doc) {
    return CDatabaseFile::ResolveCase(doc.BuildPath(PATH_INSTALLATION, QStringLiteral("Database")));
}

void OwnerOnly(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Opens an older table afresh, so that it reads the file its folder now names.
void ReopenOlder(CRecordset& older) {
    if (older.IsOpen())
        older.Close();
    older.Open();
    older.Requery();
}

// Copies every row of older into current in one transaction; assign sets the current row's columns.
// A database error is reported and leaves the copy unfinished (false). Both recordsets are closed.
template <class Assign>
bool CopyRows(CRecordset& older, CRecordset& current, Assign assign) {
    ReopenOlder(older);
    bool done = true;
    try {
        if (!current.IsOpen())
            current.Open();
        CTransaction transaction(current);
        if (!(older.IsBOF() && older.IsEOF())) {
            older.MoveFirst();
            while (!older.IsEOF()) {
                current.AddNew();
                assign();
                current.Update();
                older.MoveNext();
            }
        }
        transaction.Commit();
    } catch (const CDatabaseException& e) {
        e.ReportError();
        done = false;
    }
    older.Close();
    if (current.IsOpen())
        current.Close();
    return done;
}
} // namespace

void CCVDoc::CompactDatabase(const QString& name) {
    // The engine rebuilds the file inside its own journal: a crash leaves the old file or the new one.
    CompactDatabaseFile(CDatabaseFile::ResolveCase(BuildPath(PATH_INSTALLATION, name)));
}

void CCVDoc::ReportDatabaseOpenError(const char* text, const CDatabaseException& e) {
    const QString folder = DatabaseFolder(*this);
    AfxMessageBox(QString::asprintf("%s\n\nThe path is %s", text, qUtf8Printable(Path8(folder))),
                  MB_ICONEXCLAMATION);
    e.ReportError();
}

qint64 CCVDoc::CompactIfAbove(const QString& fileName, qint64 limit) {
    const qint64 size = ReadableSize(CDatabaseFile::ResolveCase(BuildPath(PATH_DATABASE, fileName)));
    if (size > limit)
        CompactDatabase(QStringLiteral("DataBase/") + fileName);
    return size;
}

// Steps 1-3 of preparing a current file: true when the file is ready. Otherwise the file is made
// from the template, unless it exists and cannot be opened (then g_bFatalOpenError is set).
bool CCVDoc::PrepareCurrentFile(const QString& fileName) {
    const QString path = CDatabaseFile::ResolveCase(BuildPath(PATH_DATABASE, fileName));
    if (CompactIfAbove(fileName, kCompactAbove) >= 0)
        return true;
    // Another program holds it: making it afresh from the template would lose its rows.
    if (QFileInfo::exists(path)) {
        MessageBoxCaption(QString::asprintf("Unable to open\n\n%s\n\nIs Corvane already running?",
                                            qUtf8Printable(Path8(path))),
                          QStringLiteral("Corvane Error"), MB_ICONEXCLAMATION);
        g_bFatalOpenError = true;
    }
    return false;
}

// Moves a current file built in the work folder into the database folder.
bool CCVDoc::FinishUpgrade(const QString& fileName, const QString& work) {
    const QString target = QDir(DatabaseFolder(*this)).filePath(fileName);
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(QDir(work).filePath(fileName)).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    if (error) {
        AfxMessageBox(QString::asprintf("Unable to copy from %s\n\nto %s",
                                        qUtf8Printable(Path8(QDir(work).filePath(fileName))),
                                        qUtf8Printable(Path8(target))),
                      MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// What sets one working database apart from the others: its current file, and the tables an
// upgrade from the older file opens and copies, in order.
struct CCVDoc::SWorkingDatabase {
    // A table the upgrade opens, from the database folder or from the work folder the current
    // file is built in. An error opening it shows error and, when stops, ends the upgrade.
    struct STable {
        CRecordset* set;
        bool inWork;
        const char* error;
        bool stops;
        // Tested for reading before the table is opened: "Unable to open %s" ends the upgrade.
        const char* mustRead = nullptr;
    };
    // Tables opened, then their rows copied; a database error thrown out of the copy shows thrown.
    struct SCopy {
        std::vector<STable> tables;
        bool (CCVDoc::*copy)();
        const char* thrown;
    };

    QString fileName;
    CRecordset* currentSet;
    bool (CCVDoc::*copyTemplate)();
    // A table of the older file that a ready current file leaves closed and without a folder.
    CRecordset* releaseWhenReady;
    std::vector<SCopy> copies;
};

namespace {
// The folder a current file is built in during an upgrade. It lies inside the database folder, so
// the finished file is renamed into place; an interrupted upgrade leaves no current file behind
// and is repeated by the next open.
class CUpgradeFolder {
public:
    CUpgradeFolder(QString& member, const QString& databaseFolder)
        : m_member(member), m_dir(QDir(databaseFolder).filePath(QStringLiteral(".upgrade-XXXXXX"))) {
        m_member = m_dir.isValid() ? m_dir.path() : QString();
    }
    ~CUpgradeFolder() { m_member.clear(); }
    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }

private:
    QString& m_member;
    QTemporaryDir m_dir;
};
} // namespace

// True when the current file is ready, either as it was or made from the template and filled from
// the older file. False when the installation cannot be opened.
bool CCVDoc::PrepareWorkingDatabase(const SWorkingDatabase& database) {
    const QString folder = DatabaseFolder(*this);
    // Work folders of upgrades that a crash interrupted: their files were never put in place.
    const QStringList stale = QDir(folder).entryList({QStringLiteral(".upgrade-*")},
                                                     QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : stale)
        QDir(QDir(folder).filePath(name)).removeRecursively();
    database.currentSet->m_strFolder = folder;
    if (PrepareCurrentFile(database.fileName)) {
        if (CRecordset* older = database.releaseWhenReady) {
            if (older->IsOpen())
                older->Close();
            older->m_strFolder.clear();
        }
        return true;
    }
    if (g_bFatalOpenError)
        return false;

    CUpgradeFolder work(m_strUpgradeFolder, folder);
    if (!work.IsValid() || !(this->*database.copyTemplate)())
        return false;
    // Every table is closed and goes back to the database folder, whichever way the upgrade ends.
    const auto finish = [&](bool done) {
        for (const SWorkingDatabase::SCopy& copy : database.copies)
            for (const SWorkingDatabase::STable& table : copy.tables) {
                if (table.set->IsOpen())
                    table.set->Close();
                table.set->m_strFolder = folder;
            }
        return done && FinishUpgrade(database.fileName, work.Path());
    };
    for (const SWorkingDatabase::SCopy& copy : database.copies) {
        for (const SWorkingDatabase::STable& table : copy.tables) {
            if (table.mustRead) {
                const QString path =
                    CDatabaseFile::ResolveCase(BuildPath(PATH_DATABASE, QString::fromLatin1(table.mustRead)));
                if (ReadableSize(path) < 0) {
                    finish(false);
                    AfxMessageBox(QString::asprintf("Unable to open %s", qUtf8Printable(Path8(path))),
                                  MB_ICONEXCLAMATION);
                    return false;
                }
            }
            table.set->m_strFolder = table.inWork ? work.Path() : folder;
            try {
                table.set->Open();
            } catch (const CDatabaseException& e) {
                ReportDatabaseOpenError(table.error, e);
                if (table.stops)
                    return finish(false);
            }
        }
        bool done = false;
        try {
            done = (this->*copy.copy)();
        } catch (const CDatabaseException& e) {
            ReportDatabaseOpenError(copy.thrown, e);
        }
        if (!done)
            return finish(false);
    }
    return finish(true);
}

bool CCVDoc::PrepareCardholderDatabase() {
    const char* olderError = "DATABASE ERROR: Unable to open the Users.mdb file.";
    return PrepareWorkingDatabase(
        {QStringLiteral("Users2.mdb"),
         &g_setUsers2,
         &CCVDoc::CopyCardholderTemplate,
         &m_setUsers,
         {{{{&g_setUsers2, true, "DATABASE ERROR: Unable to open the Users2.mdb file.", false},
            {&m_setUsers, false, olderError, true, "Users.mdb"}},
           &CCVDoc::UpgradeCardholders,
           olderError},
          {{{&g_setUserGroups, false, olderError, true}, {&g_setUserGroups2, true, olderError, true}},
           &CCVDoc::UpgradeCardholderSets,
           olderError}}});
}

bool CCVDoc::PrepareControllerDatabase() {
    return PrepareWorkingDatabase(
        {QStringLiteral("Tarviks2.mdb"),
         &g_setTarviks2,
         &CCVDoc::CopyControllerTemplate,
         nullptr,
         {{{{&m_setTarviks, false, "DATABASE ERROR: Unable to open the Tarviks.mdb file.", true},
            {&g_setTarviks2, true, "DATABASE ERROR: Unable to open the Tarviks2.mdb file.", true}},
           &CCVDoc::UpgradeControllers,
           "DATABASE ERROR: Unable to open the Tarviks2.mdb file."}}});
}

bool CCVDoc::PrepareDirectoryDatabase() {
    const char* currentError = "DATABASE ERROR: Unable to open the EntryNumbers2.mdb file.";
    return PrepareWorkingDatabase(
        {QStringLiteral("EntryNumbers2.mdb"),
         &g_setPhoneEntries2,
         &CCVDoc::CopyDirectoryTemplate,
         nullptr,
         {{{{&g_setPhoneEntries, false, "DATABASE ERROR: Unable to open the EntryNumbers.mdb file.", false},
            {&g_setPhoneEntries2, true, currentError, false}},
           &CCVDoc::UpgradeDirectory,
           currentError}}});
}

bool CCVDoc::CopyTemplateFile(const QString& relative, const QString& target, bool cardholders) {
    const QString source = BuildPath(PATH_NEW_INSTALLATION, QString()) + relative;
    if (ReadableSize(CDatabaseFile::ResolveCase(source)) < 0) {
        AfxMessageBox(QString::asprintf("Unable to open %s.", qUtf8Printable(Path8(source))),
                      MB_ICONEXCLAMATION);
        return false;
    }
    std::error_code error;
    std::filesystem::copy_file(QFile::encodeName(CDatabaseFile::ResolveCase(source)).toStdString(),
                               QFile::encodeName(target).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        if (!cardholders)
            AfxMessageBox(QString::asprintf("Unable to copy from %s\n\nto %s", qUtf8Printable(Path8(source)),
                                            qUtf8Printable(Path8(target))),
                          MB_ICONEXCLAMATION);
        else if (m_bReportOpenErrors)
            AfxMessageBox(QString::asprintf("Unable to copy from %s\n\nto %s\n\n%s",
                                            qUtf8Printable(Path8(source)), qUtf8Printable(Path8(target)),
                                            "Corvane may already be running."),
                          MB_ICONEXCLAMATION);
        return false;
    }
    OwnerOnly(target);
    return true;
}

namespace {
// Where a template copy goes: the upgrade's work folder while one is being built.
QString CopyTarget(const QString& upgradeFolder, const QString& databaseFolder, const QString& fileName) {
    return QDir(upgradeFolder.isEmpty() ? databaseFolder : upgradeFolder).filePath(fileName);
}
} // namespace

bool CCVDoc::CopyCardholderTemplate() {
    return CopyTemplateFile(
        QStringLiteral("Database/Users2.mdb"),
        CopyTarget(m_strUpgradeFolder, DatabaseFolder(*this), QStringLiteral("Users2.mdb")), true);
}

bool CCVDoc::CopyControllerTemplate() {
    return CopyTemplateFile(
        QStringLiteral("Database/Tarviks2.mdb"),
        CopyTarget(m_strUpgradeFolder, DatabaseFolder(*this), QStringLiteral("Tarviks2.mdb")), false);
}

bool CCVDoc::CopyDirectoryTemplate() {
    const QString folder = DatabaseFolder(*this);
    return CopyTemplateFile(QStringLiteral("Database/EntryNumbers2.mdb"),
                            CopyTarget(m_strUpgradeFolder, folder, QStringLiteral("EntryNumbers2.mdb")),
                            false) &&
           CopyTemplateFile(QStringLiteral("Database/EntryNumbers2.mdb"),
                            QDir(folder).filePath(QStringLiteral("EntryNumbersTemp.mdb")), false);
}

bool CCVDoc::UpgradeCardholders() {
    CSetUsers& o = m_setUsers;
    CSetUsers2& n = g_setUsers2;
    return CopyRows(o, n, [&] {
        n.m_UserID = o.m_UserID;
        n.m_UserGroupeID = o.m_UserGroupeID;
        n.m_FirstName = o.m_FirstName;
        n.m_LastName = o.m_LastName;
        n.m_MiddleName = o.m_MiddleName;
        n.m_Street = o.m_Street;
        n.m_City = o.m_City;
        n.m_Zip = o.m_Zip;
        n.m_State = o.m_State;
        n.m_HomePhone = o.m_HomePhone;
        n.m_WorkPhone = o.m_WorkPhone;
        n.m_LastEventLog = o.m_LastEventLog;
        n.m_ExpirationDate = o.m_ExpirationDate;
        n.m_NeverExpiers = o.m_NeverExpiers;
        n.m_Active = o.m_Active;
        n.m_Deleted = o.m_Deleted;
        n.m_GotTransmitters = o.m_GotTransmitters;
        n.m_GotCards = o.m_GotCards;
        n.m_GotEntryCodes = o.m_GotEntryCodes;
        n.m_GotPhoneEntryNumbers = o.m_GotPhoneEntryNumbers;
        n.m_CustomType1 = o.m_CustomType1;
        n.m_CustomType2 = o.m_CustomType2;
        n.m_CustomType3 = o.m_CustomType3;
        n.m_CustomType4 = o.m_CustomType4;
        n.m_ValGrp1 = o.m_ValidationGroup;
        n.m_ValGrp2 = 0;
        n.m_ValGrp3 = 0;
        n.m_ValGrp4 = 0;
    });
}

bool CCVDoc::UpgradeCardholderSets() {
    CSetUserGroups& o = g_setUserGroups;
    CSetUserGroups2& n = g_setUserGroups2;
    return CopyRows(o, n, [&] {
        n.m_UserGroupeID = o.m_UserGroupeID;
        n.m_UserGroupeName = o.m_UserGroupeName;
        n.m_Description = o.m_Description;
    });
}

bool CCVDoc::UpgradeControllers() {
    CSetTarviks& o = m_setTarviks;
    CSetTarviks2& n = g_setTarviks2;
    return CopyRows(o, n, [&] {
        n.m_TarvikID = o.m_TarvikID;
        n.m_NodeID = o.m_NodeID;
        n.m_TarvikName = o.m_TarvikName;
        n.m_RelayAName = o.m_RelayAName;
        n.m_RelayBName = o.m_RelayBName;
        n.m_RelayCName = o.m_RelayCName;
        n.m_RelayDName = o.m_RelayDName;
        n.m_EmergA = o.m_EmergA;
        n.m_EmergB = o.m_EmergB;
        n.m_EmergC = o.m_EmergC;
        n.m_EmergD = o.m_EmergD;
        n.m_NodeAddress = o.m_NodeAddress;
        n.m_NetAddress = o.m_NetAddress;
        n.m_LastMonitored = o.m_LastMonitored;
        n.m_LastEventLog = o.m_LastEventLog;
        n.m_DoorScheduleA = o.m_DoorScheduleA;
        n.m_DoorScheduleB = o.m_DoorScheduleB;
        n.m_DoorScheduleC = o.m_DoorScheduleC;
        n.m_DoorScheduleD = o.m_DoorScheduleD;
        n.m_OverwriteGlobalButtonSchedule = o.m_OverwriteGlobalButtonSchedule;
        n.m_ResetAfterProgram = o.m_ResetAfterProgram;
        n.m_AccessEntry = o.m_AccessEntry;
        n.m_FileName = o.m_FileName;
        n.m_SubsetA = true;
        n.m_SubsetB = false;
        n.m_SubsetC = false;
        n.m_SubsetD = false;
    });
}

bool CCVDoc::UpgradeDirectory() {
    CSetPhoneEntries& o = g_setPhoneEntries;
    CSetPhoneEntries2& n = g_setPhoneEntries2;
    return CopyRows(o, n, [&] {
        n.m_EntryNumberID = o.m_EntryNumberID;
        n.m_UserID = o.m_UserID;
        n.m_DirectoryCode = o.m_DirectoryCode;
        n.m_UserDirectoryCode = o.m_UserDirectoryCode;
        n.m_ValidationGroup = o.m_ValidationGroup;
        n.m_TenentName = o.m_TenentName;
        n.m_PhoneNumber = o.m_PhoneNumber;
        n.m_ExtendedTalkTime = o.m_ExtendedTalkTime;
        n.m_EEAddress = o.m_EEAddress;
        n.m_BackLink = o.m_BackLink;
        n.m_ForwardLink = o.m_ForwardLink;
        n.m_SubsetA = true;
        n.m_SubsetB = false;
        n.m_SubsetC = false;
        n.m_SubsetD = false;
    });
}

bool CCVDoc::OpenDirectoryTables() {
    const QString folder = DatabaseFolder(*this);
    g_setPhoneEntries2.m_strFolder = folder;
    g_setTempPhoneEntries.m_strFolder = folder;
    try {
        if (!g_setPhoneEntries2.IsOpen())
            g_setPhoneEntries2.Open();
    } catch (const CDatabaseException& e) {
        ReportDatabaseOpenError("DATABASE ERROR: Unable to open the EntryNumbers2.mdb file.", e);
        return false;
    }
    try {
        if (!g_setTempPhoneEntries.IsOpen())
            g_setTempPhoneEntries.Open();
    } catch (const CDatabaseException& e) {
        ReportDatabaseOpenError("DATABASE ERROR: Unable to open the EntryNumbersTemp file.", e);
        return false;
    }
    return true;
}

namespace {
bool SharesSubset(const CSetPhoneEntries2& entry, const std::array<bool, 4>& controller) {
    return (entry.m_SubsetA && controller[0]) || (entry.m_SubsetB && controller[1]) ||
           (entry.m_SubsetC && controller[2]) || (entry.m_SubsetD && controller[3]);
}
} // namespace

bool CCVDoc::ReadControllerSubsets(std::array<bool, 4>& subsets) {
    bool a = false, b = false, c = false, d = false;
    if (!GetSetSubsets(&a, &b, &c, &d, true))
        return false;
    subsets = {a, b, c, d};
    return true;
}

bool CCVDoc::IsEntryOnCurrentController() {
    std::array<bool, 4> subsets{};
    if (!ReadControllerSubsets(subsets))
        return true;
    return SharesSubset(g_setPhoneEntries2, subsets);
}

namespace {
// One scratch row without its place in the chain (the directory build writes that anew).
struct ScratchRow {
    qint32 EntryNumberID = 0;
    qint32 DirectoryCode = 0;
    qint32 UserID = 0;
    QString UserDirectoryCode;
    quint8 ValidationGroup = 0;
    bool SubsetA = false;
    bool SubsetB = false;
    bool SubsetC = false;
    bool SubsetD = false;
    QString TenentName;
    QString PhoneNumber;
    bool ExtendedTalkTime = false;

    bool operator==(const ScratchRow&) const = default;
};

const QStringList kScratchContent = {"EntryNumberID",   "DirectoryCode", "UserID",      "UserDirectoryCode",
                                     "ValidationGroup", "SubsetA",       "SubsetB",     "SubsetC",
                                     "SubsetD",         "TenentName",    "PhoneNumber", "ExtendedTalkTime"};

ScratchRow CopyEntry(const CSetPhoneEntries2& entry) {
    ScratchRow row;
    row.EntryNumberID = entry.m_EntryNumberID;
    row.DirectoryCode = entry.m_DirectoryCode;
    row.UserID = entry.m_UserID;
    row.UserDirectoryCode = entry.m_UserDirectoryCode;
    row.ValidationGroup = entry.m_ValidationGroup;
    row.SubsetA = entry.m_SubsetA;
    row.SubsetB = entry.m_SubsetB;
    row.SubsetC = entry.m_SubsetC;
    row.SubsetD = entry.m_SubsetD;
    row.TenentName = entry.m_TenentName;
    row.PhoneNumber = entry.m_PhoneNumber;
    row.ExtendedTalkTime = entry.m_ExtendedTalkTime;
    return row;
}
} // namespace

bool CCVDoc::BuildTempDirectory(std::vector<TKDirectoryRow>* rows) {
    CSetTempPhoneEntries& scratch = g_setTempPhoneEntries;
    try {
        // The controller's subsets are the same for every row: read them once, and leave the
        // controller table where its walker has it.
        std::array<bool, 4> subsets{};
        bool known = false;
        {
            CBookmark mark = 0;
            const bool onRow = g_setTarviks2.IsOpen() && !g_setTarviks2.IsBOF() && !g_setTarviks2.IsEOF();
            if (onRow)
                mark = g_setTarviks2.GetBookmark();
            known = ReadControllerSubsets(subsets);
            if (onRow)
                g_setTarviks2.SetBookmark(mark);
        }

        // Slots follow the table's key order, whatever filter or sort the directory view left on
        // the global recordset: its order becomes link bytes in every image.
        std::vector<ScratchRow> wanted;
        {
            CSetPhoneEntries2 directory;
            directory.m_strFolder = g_setPhoneEntries2.m_strFolder;
            directory.OpenToReadEveryRow();
            CTransaction read(directory);
            directory.ReadEveryRow(
                [&] {
                    const qint32 p = qint32(wanted.size()) + 1;
                    const bool own = !known || SharesSubset(directory, subsets) || directory.m_UserID == 0 ||
                                     directory.m_UserID == -1;
                    ScratchRow row = own ? CopyEntry(directory) : ScratchRow();
                    row.EntryNumberID = p;
                    row.DirectoryCode = p - 1;
                    wanted.push_back(std::move(row));
                },
                kScratchContent);
            read.Commit();
        }

        // Controllers with the same subsets need the same rows: a table that already holds them is
        // left as it is, as the directory build places every entry anew.
        std::vector<ScratchRow> held;
        std::vector<std::array<qint32, 3>> heldLinks;
        scratch.m_strFilter.Clear();
        scratch.m_strSort.Clear();
        scratch.ReadEveryRow(
            [&] {
                held.push_back(CopyEntry(scratch));
                heldLinks.push_back({scratch.m_EEAddress, scratch.m_BackLink, scratch.m_ForwardLink});
            },
            kScratchContent + QStringList{"EEAddress", "BackLink", "ForwardLink"});
        // Stored as a recordset stores them: numbers and flags as whole numbers, no text as an
        // empty text.
        const auto text = [](const QString& t) { return t.isNull() ? QStringLiteral("") : t; };
        const bool refill = held != wanted;
        if (refill) {
            ClearTempDirectory();
            CTransaction transaction(scratch);
            // Hundreds of rows of sixteen columns: one statement, not a recordset update per row.
            QString columns, marks;
            for (const QString& column :
                 kScratchContent + QStringList{"EEAddress", "BackLink", "ForwardLink"}) {
                columns += (columns.isEmpty() ? QString() : QStringLiteral(", ")) + QuoteName(column);
                marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            }
            CEngineStatement insert(*scratch.File(), QLatin1String("INSERT INTO ") +
                                                         QuoteName(scratch.GetDefaultSQL().table) +
                                                         QLatin1String(" (") + columns +
                                                         QLatin1String(") VALUES (") + marks + u')');
            for (const ScratchRow& row : wanted)
                insert.Run({qint64(row.EntryNumberID), qint64(row.DirectoryCode), qint64(row.UserID),
                            text(row.UserDirectoryCode), qint64(row.ValidationGroup), qint64(row.SubsetA),
                            qint64(row.SubsetB), qint64(row.SubsetC), qint64(row.SubsetD),
                            text(row.TenentName), text(row.PhoneNumber), qint64(row.ExtendedTalkTime),
                            qint64(0), qint64(0), qint64(0)});
            scratch.File()->NoteWrite();
            transaction.Commit();
            scratch.Requery();
        }
        if (rows) {
            // What the table now holds, in its order, as a read of it would give it back.
            const std::vector<ScratchRow>& stored = refill ? wanted : held;
            rows->clear();
            rows->reserve(stored.size());
            for (size_t i = 0; i < stored.size(); ++i) {
                const ScratchRow& row = stored[i];
                TKDirectoryRow built;
                built.EntryNumberID = row.EntryNumberID;
                built.UserID = row.UserID;
                built.DirectoryCode = row.DirectoryCode;
                built.UserDirectoryCode = text(row.UserDirectoryCode);
                built.ExtendedTalkTime = row.ExtendedTalkTime;
                built.TenentName = text(row.TenentName);
                built.PhoneNumber = text(row.PhoneNumber);
                if (!refill) {
                    built.EEAddress = heldLinks[i][0];
                    built.BackLink = heldLinks[i][1];
                    built.ForwardLink = heldLinks[i][2];
                }
                rows->push_back(std::move(built));
            }
        }
        return true;
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    return false;
}

bool CCVDoc::PrepareDirectoryBuild(std::optional<std::vector<TKDirectoryRow>>& held) {
    if (!OpenDirectoryTables())
        return false;
    std::vector<TKDirectoryRow> rows;
    // After a database error the build reads the table itself.
    if (BuildTempDirectory(&rows))
        held = std::move(rows);
    return true;
}

void CCVDoc::ClearTempDirectory() {
    CSetTempPhoneEntries& scratch = g_setTempPhoneEntries;
    try {
        // One statement empties the table; a walk deleting row by row leaves the same.
        CTransaction transaction(scratch);
        scratch.File()->Exec(QLatin1String("DELETE FROM ") + QuoteName(scratch.GetDefaultSQL().table));
        scratch.File()->NoteWrite();
        transaction.Commit();
        scratch.m_strFilter.Clear();
        scratch.Requery();
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
}
