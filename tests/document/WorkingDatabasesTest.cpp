// The installation's database files: an older layout upgraded with its keys, upgrades that cannot
// finish, compaction thresholds, and files that cannot be opened.
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetPhoneEntries.h"
#include "document/DocumentFixture.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

// Turns an installation into one made by an older version: the three older files, no current ones.
void MakeOlderLayout(const QString& databaseFolder) {
    // With the current files gone, opening the installation has to upgrade the older ones. A
    // failed ASSERT_TRUE ends only this helper, and the calling test goes on.
    for (const char* file : {"Users2.mdb", "Tarviks2.mdb", "EntryNumbers2.mdb", "EntryNumbersTemp.mdb"})
        ASSERT_TRUE(QFile::remove(databaseFolder + u'/' + QString::fromLatin1(file))) << file;

    CSetUsers users;
    CSetUserGroups groups;
    CSetTarviks tarviks;
    CSetPhoneEntries entries;
    // The four tables go into three files, so two of them share one. The folder is set first
    // because creating and opening the table both depend on where the file lies.
    for (CRecordset* set : std::initializer_list<CRecordset*>{&users, &groups, &tarviks, &entries}) {
        set->m_strFolder = databaseFolder;
        CreateDatabaseTable(*set);
        set->Open();
    }
    const struct {
        int id;
        const char* last;
        int group;
    } people[] = {{5, "Adler", 3}, {9, "Brandt", 7}, {12, "Cole", 0}};
    // The IDs 5, 9 and 12 have gaps, so an upgrade that numbered the rows afresh would be noticed.
    // The custom field is made from the ID, such as x5, which ties each row's contents to its key.
    for (const auto& p : people) {
        users.AddNew();
        users.m_UserID = p.id;
        users.m_LastName = QString::fromLatin1(p.last);
        users.m_ValidationGroup = quint8(p.group);
        users.m_UserGroupeID = 2;
        users.m_Active = true;
        users.m_CustomType4 = QStringLiteral("x") + QString::number(p.id);
        users.Update();
    }
    groups.AddNew();
    groups.m_UserGroupeID = 2;
    groups.m_UserGroupeName = QStringLiteral("Staff");
    groups.Update();
    tarviks.AddNew();
    tarviks.m_TarvikID = 4;
    tarviks.m_TarvikName = QStringLiteral("Gate");
    tarviks.m_NetAddress = 1;
    tarviks.m_NodeAddress = 1;
    tarviks.m_FileName = QStringLiteral("Tarvik4.dat");
    tarviks.m_AccessEntry = true;
    tarviks.Update();
    // Entries 7 and 8 point at users 5 and 9 and carry directory codes 0 and 1, so no entry number
    // equals its position, its code or its user.
    for (int id : {7, 8}) {
        entries.AddNew();
        entries.m_EntryNumberID = id;
        entries.m_UserID = id == 7 ? 5 : 9;
        entries.m_DirectoryCode = id - 7;
        entries.m_TenentName = QStringLiteral("Tenant %1").arg(id);
        entries.m_PhoneNumber = QStringLiteral("555010%1").arg(id);
        entries.Update();
    }
}

// Grows a database file to an exact size by adding zero bytes at its end; the contents before them
// stay. The file must be smaller than the target beforehand, since cutting it would lose data.
void PadTo(const QString& path, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_LT(file.size(), size);
    ASSERT_TRUE(file.resize(size));
}

bool HasUpgradeFolder(const QString& databaseFolder) {
    // The folder name starts with a dot, which counts as hidden on Unix-like systems, so without
    // QDir::Hidden the listing would miss it.
    return !QDir(databaseFolder)
                .entryList({QStringLiteral(".upgrade-*")}, QDir::AllEntries | QDir::Hidden)
                .isEmpty();
}

} // namespace

TEST_F(DocumentTest, OlderLayoutIsUpgradedWithItsKeys) {
    const QString cvi = MakeInstallation(QStringLiteral("Old"));
    const QString db = QFileInfo(cvi).absolutePath() + QStringLiteral("/Database");
    MakeOlderLayout(db);
    // Kept to show after the upgrade that the older file was only read: its bytes must be the
    // same.
    const QByteArray olderUsers = ReadWholeFile(db + QStringLiteral("/Users.mdb"));
    // What an upgrade interrupted by a crash leaves behind: never taken for a current file.
    ASSERT_TRUE(QDir(db).mkdir(QStringLiteral(".upgrade-crashed")));
    ASSERT_TRUE(QFile::copy(Home() + QStringLiteral("/New Installation/Database/Users2.mdb"),
                            db + QStringLiteral("/.upgrade-crashed/Users2.mdb")));

    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    for (const char* file : {"Users2.mdb", "Tarviks2.mdb", "EntryNumbers2.mdb", "EntryNumbersTemp.mdb"})
        EXPECT_TRUE(QFileInfo(db + u'/' + QString::fromLatin1(file)).isFile()) << file;
    // The folder left by the crash has to go as well as the one this upgrade used.
    EXPECT_FALSE(HasUpgradeFolder(db));
    EXPECT_EQ(ReadWholeFile(db + QStringLiteral("/Users.mdb")), olderUsers);

    CSetUsers2& users = g_setUsers2;
    users.Requery();
    // The rows are expected in key order. The older single validation group becomes the first of
    // four, and the other three start at 0.
    const struct { int id, group; } expected[] = {{5, 3}, {9, 7}, {12, 0}};
    int n = 0;
    for (users.MoveFirst(); !users.IsEOF(); users.MoveNext(), ++n) {
        // Stops the test before a surplus row would index past the end of the expected array.
        ASSERT_LT(n, 3);
        EXPECT_EQ(users.m_UserID, expected[n].id);
        EXPECT_EQ(users.m_ValGrp1, expected[n].group);
        EXPECT_EQ(users.m_ValGrp2, 0);
        EXPECT_EQ(users.m_ValGrp3, 0);
        EXPECT_EQ(users.m_ValGrp4, 0);
        EXPECT_EQ(users.m_UserGroupeID, 2);
        EXPECT_TRUE(users.m_Active);
        EXPECT_EQ(users.m_CustomType4, QStringLiteral("x") + QString::number(expected[n].id));
    }
    EXPECT_EQ(n, 3);

    ASSERT_TRUE(g_setUserGroups2.FindFirst(Crit("UserGroupeID") == 2));
    EXPECT_EQ(g_setUserGroups2.m_UserGroupeName, QStringLiteral("Staff"));

    ASSERT_TRUE(g_setTarviks2.FindTarvikID(4));
    EXPECT_EQ(g_setTarviks2.m_TarvikName, QStringLiteral("Gate"));
    EXPECT_EQ(g_setTarviks2.m_FileName, QStringLiteral("Tarvik4.dat"));
    EXPECT_TRUE(g_setTarviks2.m_AccessEntry);
    // The older tables have no subsets, so upgraded controllers and directory entries are put into
    // subset A alone.
    EXPECT_TRUE(g_setTarviks2.m_SubsetA);
    EXPECT_FALSE(g_setTarviks2.m_SubsetB || g_setTarviks2.m_SubsetC || g_setTarviks2.m_SubsetD);

    CSetPhoneEntries2& entries = g_setPhoneEntries2;
    // The recordset is shared with the document, so a filter set while opening could hide rows
    // from the count below.
    entries.m_strFilter.Clear();
    entries.Requery();
    n = 0;
    for (entries.MoveFirst(); !entries.IsEOF(); entries.MoveNext(), ++n) {
        EXPECT_EQ(entries.m_EntryNumberID, 7 + n);
        EXPECT_EQ(entries.m_TenentName, QStringLiteral("Tenant %1").arg(7 + n));
        EXPECT_TRUE(entries.m_SubsetA);
        EXPECT_FALSE(entries.m_SubsetB || entries.m_SubsetC || entries.m_SubsetD);
    }
    EXPECT_EQ(n, 2);
}

TEST_F(DocumentTest, UpgradeThatCannotFinishLeavesNoCurrentFile) {
    const QString cvi = MakeInstallation(QStringLiteral("Half"));
    const QString db = QFileInfo(cvi).absolutePath() + QStringLiteral("/Database");
    MakeOlderLayout(db);
    // Neither the older nor the current users file is left, so the upgrade has nothing to copy
    // from and fails at its first database.
    ASSERT_TRUE(QFile::remove(db + QStringLiteral("/Users.mdb")));

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(m_doc.OnOpenDocument(cvi));
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("Unable to open ") + db + QStringLiteral("/Users.mdb")});
    EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral("/Users2.mdb")));
    EXPECT_FALSE(HasUpgradeFolder(db));
    EXPECT_FALSE(m_doc.m_bInstallationOpen);
    // A failed upgrade is not treated as fatal, unlike a current file that cannot be opened: the
    // older files are untouched and a later open may succeed.
    EXPECT_FALSE(g_bFatalOpenError);

    // The next open tries the upgrade again instead of taking a half-filled file.
    boxes.Clear();
    EXPECT_FALSE(m_doc.OnOpenDocument(cvi));
    // One box again shows that the second open really tried the upgrade. Had the first left a
    // Users2.mdb behind, this open would have gone on with it.
    EXPECT_EQ(boxes.Count(), 1);
}

TEST_F(DocumentTest, MissingTemplateFileStopsTheUpgrade) {
    const QString cvi = MakeInstallation(QStringLiteral("NoTemplate"));
    const QString db = QFileInfo(cvi).absolutePath() + QStringLiteral("/Database");
    MakeOlderLayout(db);
    const QString templateFile = Home() + QStringLiteral("/New Installation/Database/Tarviks2.mdb");
    ASSERT_TRUE(QFile::remove(templateFile));

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(m_doc.OnOpenDocument(cvi));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Unable to open ") + templateFile + u'.'});
    // The databases are upgraded one after another, users first. A failure at the controllers
    // keeps the finished Users2.mdb and leaves no Tarviks2.mdb, so completed work is not undone.
    EXPECT_TRUE(QFileInfo(db + QStringLiteral("/Users2.mdb")).isFile());
    EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral("/Tarviks2.mdb")));
}

TEST_F(DocumentTest, CurrentFileThatCannotBeOpenedIsFatalAndKept) {
    for (const char* file : {"Users2.mdb", "Tarviks2.mdb", "EntryNumbers2.mdb"}) {
        SCOPED_TRACE(file);
        // The flag is global and an earlier pass leaves it set, so it is reset to make each file
        // prove that it sets the flag itself.
        g_bFatalOpenError = false;
        const QString name = QStringLiteral("Busy ") + QString::fromLatin1(file).left(5);
        const QString cvi = MakeInstallation(name);
        const QString path = Database(cvi, QString::fromLatin1(file));
        // There, but not readable as a file: the directory must not be replaced by the empty template.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
        // The file inside gives the folder contents that can be lost. Finding it afterwards shows
        // that the folder was neither removed nor replaced.
        ASSERT_TRUE(QFile(path + QStringLiteral("/keep")).open(QIODevice::WriteOnly));

        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        EXPECT_FALSE(m_doc.OnOpenDocument(cvi));
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Unable to open\n\n") + path +
                                             QStringLiteral("\n\nIs Corvane already running?"));
        EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Corvane Error"));
        EXPECT_TRUE(g_bFatalOpenError);
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/keep")));
        // Also holds when a later database is the broken one: the users table must not stay open
        // after the failed open.
        EXPECT_FALSE(g_setUsers2.IsOpen());
    }
}

TEST_F(DocumentTest, CompactionThresholds) {
    // Compaction starts strictly above the limit: a file of exactly 1024000 bytes keeps its size
    // and one byte more triggers it. The scratch directory file has half that limit, 512000. Each
    // pair of cases sits on the two sides of its limit.
    const struct {
        const char* file;
        qint64 size;
        bool compacted;
    } cases[] = {
        {"Users2.mdb", 1024000, false},          {"Users2.mdb", 1024001, true},
        {"Tarviks2.mdb", 1024000, false},        {"Tarviks2.mdb", 1024001, true},
        {"EntryNumbers2.mdb", 1024000, false},   {"EntryNumbers2.mdb", 1024001, true},
        {"NetCommands.mdb", 1024000, false},     {"NetCommands.mdb", 1024001, true},
        {"EntryNumbersTemp.mdb", 512000, false}, {"EntryNumbersTemp.mdb", 512001, true},
    };
    const QString cvi = MakeInstallation(QStringLiteral("Compact"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.size));
        const QString path = Database(cvi, QString::fromLatin1(c.file));
        PadTo(path, c.size);
        ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
        // Measured while the installation is open, so the result belongs to opening and not to
        // closing.
        const qint64 size = QFileInfo(path).size();
        if (c.compacted)
            EXPECT_LT(size, 100000);
        else
            EXPECT_EQ(size, c.size);
        m_doc.OnCloseDocument();
        // The next case starts from a small file again.
        CompactDatabaseFile(path);
    }
}

TEST_F(DocumentTest, DatabaseFolderSpelledDataBaseIsTheDatabaseFolder) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older layout" : "current files");
        const QString cvi =
            MakeInstallation(older ? QStringLiteral("Spelled Old") : QStringLiteral("Spelled"));
        const QString base = QFileInfo(cvi).absolutePath();
        if (older)
            MakeOlderLayout(base + QStringLiteral("/Database"));
        // Done after the older layout is made, because that helper is given the usual spelling of
        // the folder.
        ASSERT_TRUE(QDir().rename(base + QStringLiteral("/Database"), base + QStringLiteral("/DataBase")));

        ScriptedMessageBox boxes;
        // An unexpected box is answered and then reported by the text check below, with its words
        // in the failure message.
        boxes.AllowOkBoxes();
        EXPECT_TRUE(m_doc.OnOpenDocument(cvi));
        EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'|').toStdString();
        // A new folder under the usual spelling would mean that the document had worked on fresh
        // files beside the renamed ones.
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/Database")));
        for (const char* file : {"Users2.mdb", "Tarviks2.mdb", "EntryNumbers2.mdb", "EntryNumbersTemp.mdb"})
            EXPECT_TRUE(QFileInfo(base + QStringLiteral("/DataBase/") + QString::fromLatin1(file)).isFile())
                << file;
        if (older) {
            // Controller 4 exists only in the older table, so finding it shows that the upgrade
            // read from the renamed folder.
            EXPECT_TRUE(g_setTarviks2.FindTarvikID(4));
        }
        m_doc.OnCloseDocument();
    }
}

TEST_F(DocumentTest, OlderFileThatCannotBeOpenedStopsItsUpgradeAsEachDatabaseSays) {
    const QString path = QStringLiteral("\n\nThe path is ");
    const struct {
        const char* older;
        // The texts before the database error's own report, in order.
        QStringList texts;
    } cases[] = {
        {"Tarviks.mdb", {QStringLiteral("DATABASE ERROR: Unable to open the Tarviks.mdb file.")}},
        // The directory goes on after the open error, and its copy fails on the same file.
        {"EntryNumbers.mdb",
         {QStringLiteral("DATABASE ERROR: Unable to open the EntryNumbers.mdb file."),
          QStringLiteral("DATABASE ERROR: Unable to open the EntryNumbers2.mdb file.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.older);
        const QString cvi =
            MakeInstallation(QStringLiteral("Locked ") + QString::fromLatin1(c.older).left(5));
        const QString db = QFileInfo(cvi).absolutePath() + QStringLiteral("/Database");
        MakeOlderLayout(db);
        const QString older = db + u'/' + QString::fromLatin1(c.older);
        // There, but no database: a folder in its place.
        ASSERT_TRUE(QFile::remove(older));
        // A folder passes a check for existence but cannot be opened as a database, so the upgrade
        // gets as far as the open and fails there.
        ASSERT_TRUE(QDir().mkdir(older));

        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        EXPECT_FALSE(m_doc.OnOpenDocument(cvi));
        QStringList shown;
        // The database error's own reports come between these texts and their wording is not fixed
        // here, so only the messages that start with the common prefix are compared, in order.
        for (const QString& text : boxes.Texts())
            if (text.startsWith(QStringLiteral("DATABASE ERROR")))
                shown << text;
        QStringList expected;
        for (const QString& text : c.texts)
            expected << text + path + db;
        EXPECT_EQ(shown, expected);
        // The users database comes before both broken ones, so its upgrade is complete and stays.
        EXPECT_TRUE(QFileInfo(db + QStringLiteral("/Users2.mdb")).isFile());
        // Tarviks.mdb becomes Tarviks2.mdb, the current file that the failed upgrade must not
        // leave behind.
        const QString current =
            QString::fromLatin1(c.older).replace(QStringLiteral(".mdb"), QStringLiteral("2.mdb"));
        EXPECT_FALSE(QFileInfo::exists(db + u'/' + current));
        EXPECT_FALSE(HasUpgradeFolder(db));
        // After the failure none of these shared recordsets may stay open, or the next pass would
        // start with tables of the previous installation.
        EXPECT_FALSE(g_setTarviks2.IsOpen() || g_setPhoneEntries.IsOpen() || g_setPhoneEntries2.IsOpen());
    }
}
