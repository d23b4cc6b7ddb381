// Backup, restore and migration of installations: the backup's layout and description, failures
// half way that leave the earlier state, paths kept inside the backup, and a killed restore.
#include "application/InstallationBackup.h"
#include "application/InstallationEntry.h"
#include "application/RunLedger.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/PercentProgress.h"
#include "platform/SettingsStore.h"
#include "support/ChildProcess.h"
#include "support/Printers.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocalServer>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kOptions = QStringLiteral("Options");

// The fixture gives a test two installations, settings that list them, a Backups folder and a
// private trash. Tests then make a backup through Backup(), damage something on disk or in the
// settings, and run a fresh CInstallationBackup against it, so what they check comes from the
// files and the settings store and not from an object that remembers.
class BackupTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        m_north = MakeInstallation(QStringLiteral("North"));
        m_south = MakeInstallation(QStringLiteral("South"));
        // Slots 1 and 3: the sections of the description keep the slot numbers.
        CSettingsStore store;
        store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation 1"), m_north);
        store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation 3"), m_south);
        // These two values are chosen for the .reg export: the backslash has to be escaped there,
        // and 10 has to come out in hexadecimal as 0000000a.
        store.WriteString(kOptions, QStringLiteral("Data Path"), QStringLiteral("C:\\Data"));
        store.WriteInt(kOptions, QStringLiteral("Retries"), 10);
        // Written out before a test begins, because the tests and their helpers read the settings
        // through CSettingsStore objects of their own.
        store.Sync();
        m_target = Home() + QStringLiteral("/Backups");
        QDir().mkpath(m_target);
        // Replaced and deleted backups go to a trash of the test's own.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        // On Linux the desktop trash lies in $XDG_DATA_HOME/Trash, so a folder moved there can be
        // found under Trash/files in m_trash. The variable belongs to the whole process, hence the
        // old value kept for TearDown.
        qputenv("XDG_DATA_HOME", m_trash.Path().toUtf8());
    }

    void TearDown() override {
        // The ledger is reached through a global accessor and would carry the outcome of this
        // test's backup into the next test.
        RunLedger().Reset();
        DocumentTest::TearDown();
        // qgetenv gives an empty array for an unset variable as well as for an empty one. Both end
        // as unset here, which is how the desktop rules read an empty value anyway.
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    QString BackupFolder(const QString& name) const { return m_target + u'/' + name; }

    // Uses a new object per call, so a second backup of the same name learns of the first one from
    // the disk and the settings. A test that expects questions has to queue its answers before
    // calling this.
    bool Backup(const QString& name) {
        CInstallationBackup backup;
        backup.SetBackup(m_target, name);
        return backup.DoBackup();
    }

    // Counts by walking the global recordset of the open installation, and leaves it at the end.
    // The Requery comes first because a restore may have replaced the database since the rows were
    // last read.
    int CountUsers() {
        int n = 0;
        g_setUsers2.Requery();
        for (g_setUsers2.MoveFirst(); !g_setUsers2.IsEOF(); g_setUsers2.MoveNext())
            ++n;
        return n;
    }

    // Puts a row into whichever installation is open, so the document must have been opened
    // before. Tests use it as a change made after the backup, which a restore has to undo and a
    // failed restore has to keep.
    void AddUser(int id) {
        g_setUsers2.AddNew();
        g_setUsers2.m_UserID = id;
        g_setUsers2.m_LastName = QStringLiteral("Added");
        g_setUsers2.Update();
    }

    // Returns the descriptions listed under Backups in slot order. Empty slots are skipped and do
    // not end the search, so an entry in slot 2 is found when slot 1 is free. The store is opened
    // anew on each call, to see what the backup code has written meanwhile.
    QStringList ListedBackups() {
        QStringList listed;
        CSettingsStore store;
        for (int n = 1; n <= 99; ++n) {
            const QString file =
                store.GetString(QStringLiteral("Backups"), QStringLiteral("Backup %1").arg(n));
            if (!file.isEmpty())
                listed << file;
        }
        return listed;
    }

    // m_north and m_south are the .cvi files, not the folders; where a test needs the folder it
    // takes absolutePath() of the file. m_target is the folder that holds the backups, one
    // subfolder for each.
    QString m_north, m_south, m_target;
    // Serves as the data home for the trash, and in several tests also as a place outside the
    // installations folder.
    TempFolder m_trash;
    QByteArray m_oldDataHome;
};

} // namespace

TEST_F(BackupTest, BackupOfTwoInstallationsGivesTheLayoutAndTheDescription) {
    const QString name = QStringLiteral("Backup 12-14-26");
    ASSERT_TRUE(Backup(name));
    EXPECT_EQ(RunLedger().Backup(), BackupOutcome::Passed);

    // The name is used twice, for the folder and for the description inside it:
    // Backups/NAME/NAME.cvb.
    const QString folder = BackupFolder(name);
    const QString cvb = folder + u'/' + name + QStringLiteral(".cvb");
    EXPECT_TRUE(QFileInfo(cvb).isFile());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/RegistyBackup.reg")).isFile());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/North/North.cvi")).isFile());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/South/South.cvi")).isFile());
    // Nothing of the work beside it stays.
    EXPECT_EQ(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{name});

    const CIniFile ini(cvb);
    EXPECT_EQ(ini.GetString(kOptions, QStringLiteral("Target Folder")), folder);
    EXPECT_FALSE(ini.GetString(kOptions, QStringLiteral("Start Time")).isEmpty());
    EXPECT_FALSE(ini.GetString(kOptions, QStringLiteral("Stop Time")).isEmpty());
    // The expected sections, by slot number. The home is the folder of the .cvi file, and the copy
    // is expected in a folder of the backup named after the installation.
    const struct {
        int section;
        const char* name;
        QString from;
    } sections[] = {{1, "North", QFileInfo(m_north).absolutePath()},
                    {3, "South", QFileInfo(m_south).absolutePath()}};
    for (const auto& s : sections) {
        const QString section = QStringLiteral("Installation %1").arg(s.section);
        EXPECT_EQ(ini.GetString(section, QStringLiteral("Installation Name")), QString::fromLatin1(s.name));
        EXPECT_EQ(ini.GetString(section, QStringLiteral("To Folder")),
                  folder + u'/' + QString::fromLatin1(s.name));
        EXPECT_EQ(ini.GetString(section, QStringLiteral("From Folder")), s.from);
    }
    // Slot 2 was free, so it has no section. Were the sections numbered one after the other, South
    // would stand here instead of under 3.
    EXPECT_TRUE(ini.GetString(QStringLiteral("Installation 2"), QStringLiteral("To Folder")).isEmpty());
    EXPECT_EQ(ListedBackups(), QStringList{cvb});

    // The settings key reads back through the store.
    const QByteArray reg = ReadWholeFile(folder + QStringLiteral("/RegistyBackup.reg"));
    EXPECT_TRUE(reg.startsWith("REGEDIT4"));
    // The value holds one backslash. The .reg format doubles it, and the C++ literal doubles each
    // of those again, which makes four here.
    EXPECT_TRUE(reg.contains("\"Data Path\"=\"C:\\\\Data\"")) << reg.constData();
    // A dword is written as eight hexadecimal digits, so 10 becomes 0000000a.
    EXPECT_TRUE(reg.contains("\"Retries\"=dword:0000000a"));
    // The import goes into a store with a file of its own. What is read from it below can come
    // only from the .reg file and not from the live settings.
    TempFolder other;
    CSettingsStore copy(other.File(QStringLiteral("copy.registry")));
    ASSERT_TRUE(copy.ImportRegFile(folder + QStringLiteral("/RegistyBackup.reg")));
    EXPECT_EQ(copy.GetString(kOptions, QStringLiteral("Data Path")), QStringLiteral("C:\\Data"));
    EXPECT_EQ(copy.GetInt(kOptions, QStringLiteral("Retries"), 0), 10);
    EXPECT_EQ(copy.GetString(QStringLiteral("Installations"), QStringLiteral("Installation 3")), m_south);
}

TEST_F(BackupTest, ASecondBackupOfTheSameNameAsksTwiceAndIsListedOnce) {
    const QString name = QStringLiteral("Backup 01-02-26");
    ASSERT_TRUE(Backup(name));
    // A file the earlier backup held is gone once the new one stands.
    WriteWholeFile(BackupFolder(name) + QStringLiteral("/stale.txt"), "x");

    // Answers are used up in the order they are queued: the first is for the description that
    // exists, the second for the folder that exists.
    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    ASSERT_TRUE(Backup(name));
    ASSERT_EQ(boxes.Count(), 2);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("The specified backup file already exists.")));
    EXPECT_TRUE(
        boxes.Texts()[1].startsWith(QStringLiteral("The target folder for the specified backup exists.")));
    // The second backup has the same path as the first, so it must not take a further slot in the
    // list.
    EXPECT_EQ(ListedBackups().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(BackupFolder(name) + QStringLiteral("/stale.txt")));
    EXPECT_TRUE(QFileInfo(BackupFolder(name) + QStringLiteral("/North/North.cvi")).isFile());

    // No at the first question leaves the backup as it was.
    boxes.Answer(IDNO);
    // A refusal counts as a backup not made, so the result is false, although nothing has failed.
    EXPECT_FALSE(Backup(name));
    EXPECT_EQ(ListedBackups().size(), 1);
}

TEST_F(BackupTest, RestoreBringsBackTheRowsAndMergesTheSettings) {
    // This test works on an open document, since both the backup and the restore have to cope with
    // databases that are in use.
    ASSERT_TRUE(m_doc.OnOpenDocument(m_north));
    const int before = CountUsers();
    {
        // The backup object ends with this block. The restore further down starts from the list
        // entry and the description on disk.
        CInstallationBackup backup;
        backup.SetBackup(m_target, QStringLiteral("Backup 03-04-26"));
        ASSERT_TRUE(backup.BackupCurrentInstallation(&m_doc));
    }
    // The document has to be open after the backup, otherwise AddUser below would have no database
    // to write to.
    ASSERT_TRUE(m_doc.m_bInstallationOpen);
    AddUser(4711);
    ASSERT_EQ(CountUsers(), before + 1);
    CSettingsStore store;
    // One value is changed and one is added after the backup. Merging must bring the first back to
    // the saved value and leave the second, which the backup knows nothing of. Replacing the whole
    // settings would lose it.
    store.WriteString(kOptions, QStringLiteral("Data Path"), QStringLiteral("changed"));
    store.WriteString(kOptions, QStringLiteral("Added Later"), QStringLiteral("kept"));
    store.Sync();

    CInstallationBackup restore;
    // The number is the slot in the Backups list. The backup just made is the only one there, so
    // it has slot 1.
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    // With false the saved settings are merged too. The migration test passes true and finds the
    // settings file unchanged.
    ASSERT_TRUE(restore.RestoreCurrentInstallation(&m_doc, false));
    ASSERT_TRUE(m_doc.m_bInstallationOpen);
    // The added row is gone, and the count is read through the same global recordset, which
    // therefore looks at the restored database.
    EXPECT_EQ(CountUsers(), before);
    CSettingsStore after;
    EXPECT_EQ(after.GetString(kOptions, QStringLiteral("Data Path")), QStringLiteral("C:\\Data"));
    EXPECT_EQ(after.GetString(kOptions, QStringLiteral("Added Later")), QStringLiteral("kept"));
    const QString installations = Home() + QStringLiteral("/Installations");
    // Hidden entries are asked for because a restore works in folders such as .North.restoring
    // beside the installation. An ordinary listing would not show one that was left behind.
    EXPECT_EQ(QDir(installations).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("North"), QStringLiteral("South")}));
}

TEST_F(BackupTest, ARestoreWhoseCopyFailsLeavesTheOpenInstallationAsItWas) {
    ASSERT_TRUE(Backup(QStringLiteral("Backup 03-05-26")));
    // A file the copy cannot read, in the second installation of the backup.
    QLocalServer socket;
    // The server puts a Unix socket into the folder. A socket cannot be opened like a file, not
    // even by root, so the copy fails for whoever runs the tests; permission bits would not stop
    // root. The object has to live until the restore has run, as closing it removes the socket.
    socket.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(
        socket.listen(BackupFolder(QStringLiteral("Backup 03-05-26")) + QStringLiteral("/South/unreadable")));

    ASSERT_TRUE(m_doc.OnOpenDocument(m_north));
    const int before = CountUsers();
    // This row is not in the backup. It tells the installation as it was from one that was
    // restored: before + 1 rows against before.
    AddUser(4712);

    ScriptedMessageBox boxes;
    // Message boxes with nothing but an OK button are answered by themselves; the test then looks
    // at their texts.
    boxes.AllowOkBoxes();
    CInstallationBackup restore;
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    EXPECT_FALSE(restore.RestoreCurrentInstallation(&m_doc, false));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("Error copying files for the installation at ")));
    // The document must be open at the end even though the restore failed, with the later row
    // still in it.
    ASSERT_TRUE(m_doc.m_bInstallationOpen);
    EXPECT_EQ(CountUsers(), before + 1);
    EXPECT_EQ(QDir(Home() + QStringLiteral("/Installations"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("North"), QStringLiteral("South")}));
}

TEST_F(BackupTest, ADescriptionThatPointsOutsideItsFolderIsRefused) {
    // The description is written by hand here, with a proper copy of North beside it. In the cases
    // where the copy's path is good, the refusal can therefore only be due to the home.
    const QString folder = BackupFolder(QStringLiteral("Evil"));
    QDir().mkpath(folder + QStringLiteral("/North"));
    const QString victim = Home() + QStringLiteral("/victim");
    QDir().mkpath(victim);
    WriteWholeFile(victim + QStringLiteral("/keep.txt"), "mine");
    // The first two cases have a wrong copy path, the last two a wrong home. The second path
    // starts with the backup's own folder as text, but BACKUPS/Evil/../../Installations/North
    // resolves to the live installation, so comparing the beginnings of the paths is not enough.
    const struct {
        const char* what;
        QString to;
        QString from;
    } cases[] = {
        {"copy elsewhere", QFileInfo(m_north).absolutePath(), victim},
        {"copy through ..", folder + QStringLiteral("/../../Installations/North"), victim},
        {"relative home", folder + QStringLiteral("/North"), QStringLiteral("victim")},
        {"home not an installation", folder + QStringLiteral("/North"), victim},
    };
    WriteWholeFile(folder + QStringLiteral("/North/North.cvi"), "[Installation Settings]\r\n");
    for (const auto& c : cases) {
        const QString cvb = folder + QStringLiteral("/Evil.cvb");
        // The description is begun anew for each case, before CIniFile looks at it, so nothing of
        // the case before remains in it.
        QFile::remove(cvb);
        CIniFile ini(cvb);
        ini.WriteString(QStringLiteral("Installation 1"), QStringLiteral("To Folder"), c.to);
        ini.WriteString(QStringLiteral("Installation 1"), QStringLiteral("From Folder"), c.from);
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        CInstallationBackup restore;
        restore.SetBackup(m_target, QStringLiteral("Evil"));
        EXPECT_FALSE(restore.Restore(false)) << c.what;
        ASSERT_EQ(boxes.Count(), 1) << c.what;
        EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("The backup description "))) << c.what;
        // A restore puts a whole folder in place of the old one, so a single file that still has
        // its content shows that the folder was not touched.
        EXPECT_EQ(ReadWholeFile(victim + QStringLiteral("/keep.txt")), "mine") << c.what;
    }
}

TEST_F(BackupTest, DeletingABackupTrashesOnlyItsOwnFolder) {
    ASSERT_TRUE(Backup(QStringLiteral("Backup 06-07-26")));
    // A stray description lying in the Backups folder itself takes nothing else with it.
    const QString stray = m_target + QStringLiteral("/Loose.cvb");
    WriteWholeFile(stray, "[Options]\r\n");
    CInstallationBackup loose;
    {
        // Listed by hand, as Browse would.
        CSettingsStore store;
        store.WriteString(QStringLiteral("Backups"), QStringLiteral("Backup 2"), stray);
        store.Sync();
    }
    ASSERT_TRUE(loose.LoadFromBackupList(2));
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // The result is true although the folder could not be deleted: the entry leaves the list, and
    // the message tells that the files remain.
    EXPECT_TRUE(loose.DeleteBackup());
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Error deleting backup folder.")});
    EXPECT_TRUE(QFileInfo(BackupFolder(QStringLiteral("Backup 06-07-26"))).isDir());
    EXPECT_TRUE(QFileInfo(stray).isFile());
    // The entry for the stray description is gone, and the one for the real backup in slot 1
    // remains.
    EXPECT_EQ(ListedBackups().size(), 1);

    // Its own folder goes to the trash, and its entry with it.
    boxes.Clear();
    CInstallationBackup own;
    ASSERT_TRUE(own.LoadFromBackupList(1));
    EXPECT_TRUE(own.DeleteBackup());
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(BackupFolder(QStringLiteral("Backup 06-07-26"))));
    // The trash keeps a deleted folder whole under its old name in Trash/files, so a backup
    // deleted by mistake can be got back.
    EXPECT_TRUE(
        QFileInfo(m_trash.File(QStringLiteral("Trash/files/Backup 06-07-26/North/North.cvi"))).isFile());
    EXPECT_TRUE(ListedBackups().isEmpty());
}

TEST_F(BackupTest, TheReminderTakesTheDateFromTheNewestBackupName) {
    // Sets the list to exactly the given names. All 99 slots are emptied first, or a case with
    // fewer names would still see entries of the one before. A description file is made for each
    // name as well, so that the entries point at something that exists.
    auto list = [&](const QStringList& names) {
        CSettingsStore store;
        for (int n = 1; n <= 99; ++n)
            store.WriteString(QStringLiteral("Backups"), QStringLiteral("Backup %1").arg(n), QString());
        int n = 0;
        for (const QString& name : names) {
            const QString folder = BackupFolder(name);
            QDir().mkpath(folder);
            WriteWholeFile(folder + u'/' + name + QStringLiteral(".cvb"), "[Options]\r\n");
            store.WriteString(QStringLiteral("Backups"), QStringLiteral("Backup %1").arg(++n),
                              folder + u'/' + name + QStringLiteral(".cvb"));
        }
        store.Sync();
    };
    // A fixed time is passed in, so the answers do not depend on the day the tests are run.
    const QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
    // Counted from 12-17-26: the same day and 12-11, six days back, give no text, and 12-09, eight
    // days back, gives one. Among several names the latest date counts and a name without a date
    // is passed over. A name shaped like a date that is none, such as 13-45-26, counts as January
    // 01, 2002.
    const struct {
        QStringList names;
        QString text;
    } cases[] = {
        {{}, QStringLiteral("REMINDER: Your installation has not been backed up in over a week.")},
        {{QStringLiteral("Backup 12-17-26")}, QString()},
        {{QStringLiteral("Backup 12-11-26")}, QString()},
        {{QStringLiteral("Backup 12-09-26")},
         QStringLiteral("REMINDER: Your installation has not been backed up since December 09, 2026.")},
        {{QStringLiteral("Backup 12-31-03"), QStringLiteral("Backup 01-02-03"),
          QStringLiteral("No date here")},
         QStringLiteral("REMINDER: Your installation has not been backed up since December 31, 2003.")},
        {{QStringLiteral("Backup 13-45-26")},
         QStringLiteral("REMINDER: Your installation has not been backed up since January 01, 2002.")},
    };
    for (const auto& c : cases) {
        list(c.names);
        EXPECT_EQ(BackupReminderText(now), c.text) << c.names.join(u',').toStdString();
    }
}

TEST_F(BackupTest, MigrateBringsAnEarlierVersionsBackupInAndAsksBeforeOverwriting) {
    const QString backups = EarlierVersionBackupsFolder(Home(), QStringLiteral("Corvane v 1.5"));
    // The earlier version's folder is expected beside the home folder of this one, not inside it.
    EXPECT_EQ(backups, QFileInfo(Home()).absolutePath() + QStringLiteral("/Corvane v 1.5/Backups"));
    // A backup as the earlier version wrote it, with drive paths.
    const QString name = QStringLiteral("Backup 03-01-05");
    const QString folder = backups + u'/' + name;
    QDir().mkpath(folder + QStringLiteral("/Old Site/Database"));
    QDir().mkpath(folder + QStringLiteral("/Dudu Zavuzuridazev(DEMO)"));
    WriteWholeFile(folder + QStringLiteral("/Old Site/Old Site.cvi"), "[Installation Settings]\r\n");
    WriteWholeFile(folder + QStringLiteral("/Old Site/Database/Users.mdb"), "old rows");
    // The paths in the old description do not exist on this machine. The copy has to be found by
    // the last part of the path, inside the folder where the description lies now.
    const QString windows =
        QStringLiteral("C:\\Program Files\\Veltor\\Corvane v 1.5\\Backups\\Backup 03-01-05");
    CIniFile ini(folder + u'/' + name + QStringLiteral(".cvb"));
    ini.WriteString(kOptions, QStringLiteral("Target Folder"), windows);
    ini.WriteString(QStringLiteral("Installation 1"), QStringLiteral("To Folder"),
                    windows + QStringLiteral("\\Old Site"));
    ini.WriteString(QStringLiteral("Installation 1"), QStringLiteral("From Folder"),
                    QStringLiteral("C:\\Old Site"));
    ini.WriteString(QStringLiteral("Installation 2"), QStringLiteral("To Folder"),
                    windows + QStringLiteral("\\Dudu Zavuzuridazev(DEMO)"));
    ini.WriteString(QStringLiteral("Installation 2"), QStringLiteral("From Folder"),
                    QStringLiteral("C:\\Demo"));

    // The whole settings file is kept for comparison, since a migration brings in installations
    // but must leave the settings as they are.
    const QByteArray settings = ReadWholeFile(m_settings.StoreFile());
    CInstallationBackup migrate;
    migrate.SetBackup(backups, name);
    // The null document stands for no open installation, and true makes this a migration.
    ASSERT_TRUE(migrate.RestoreCurrentInstallation(nullptr, true));
    // The site goes into the installations folder under the name of its copy. The old home C:\Old
    // Site plays no part in where it lands.
    const QString site = Home() + QStringLiteral("/Installations/Old Site");
    EXPECT_EQ(ReadWholeFile(site + QStringLiteral("/Database/Users.mdb")), "old rows");
    // The second section is the demo installation of the earlier version, which a migration leaves
    // out although its copy is in the backup.
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/Installations/Dudu Zavuzuridazev(DEMO)")));
    EXPECT_EQ(ReadWholeFile(m_settings.StoreFile()), settings);

    // Without a yes the installation of that name stays.
    WriteWholeFile(site + QStringLiteral("/Database/Users.mdb"), "new rows");
    ScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    // The result is true in spite of the No: leaving out one installation at the user's wish is
    // not a failure of the migration.
    ASSERT_TRUE(migrate.RestoreCurrentInstallation(nullptr, true));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith(QStringLiteral("An installation named Old Site already exists")));
    EXPECT_EQ(ReadWholeFile(site + QStringLiteral("/Database/Users.mdb")), "new rows");
    boxes.Answer(IDYES);
    ASSERT_TRUE(migrate.RestoreCurrentInstallation(nullptr, true));
    EXPECT_EQ(ReadWholeFile(site + QStringLiteral("/Database/Users.mdb")), "old rows");
}

TEST_F(BackupTest, ABackupThatFailsHalfWayLeavesTheEarlierBackupAsItWas) {
    const QString name = QStringLiteral("Backup 02-02-26");
    ASSERT_TRUE(Backup(name));
    // The bytes of the first description are kept, so one that was rewritten, even with the same
    // sections, can be told from it.
    const QByteArray cvb = ReadWholeFile(BackupFolder(name) + u'/' + name + QStringLiteral(".cvb"));
    // A file the copy cannot read, in the second installation.
    QLocalServer socket;
    // The socket lies in South, which is copied after North, so the backup has already done part
    // of its work when it fails. It has to stay open until then.
    ASSERT_TRUE(socket.listen(QFileInfo(m_south).absolutePath() + QStringLiteral("/unreadable")));

    ScriptedMessageBox boxes;
    // The two answers allow the earlier backup to be replaced. The third box is the error, which
    // has only an OK button.
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    boxes.AllowOkBoxes();
    EXPECT_FALSE(Backup(name));
    // The ledger must show the failure too, not the outcome of the first backup that passed.
    EXPECT_EQ(RunLedger().Backup(), BackupOutcome::Failed);
    ASSERT_EQ(boxes.Count(), 3);
    EXPECT_TRUE(boxes.Texts()[2].startsWith(QStringLiteral("Error copying files for the installation at ")));
    EXPECT_EQ(ReadWholeFile(BackupFolder(name) + u'/' + name + QStringLiteral(".cvb")), cvb);
    // Still whole, so still listed.
    EXPECT_EQ(ListedBackups(), QStringList{BackupFolder(name) + u'/' + name + QStringLiteral(".cvb")});
    // The half-made copy has to be gone as well, hidden or not; the earlier backup is all that may
    // lie in the folder.
    EXPECT_EQ(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{name});
}

TEST_F(BackupTest, InstallationsNamedLikePathsAreCopiedInsideTheBackupAndRestore) {
    // Names come from the installations' own files, which a restore or a migration brings in.
    const struct {
        const char* folder;
        const char* name;
        const char* copy;
    } installations[] = {
        {"Evil1", "../../evil", ".._.._evil"},
        {"Evil2", "../../evil", ".._.._evil (2)"},
        {"Slash1", "A/B", "A_B"},
        {"Slash2", "A/B", "A_B (2)"},
    };
    CSettingsStore store;
    // Slots 1 and 3 belong to North and South, so these four take 4 to 7.
    int slot = 4;
    for (const auto& i : installations) {
        const QString cvi = MakeInstallation(QString::fromLatin1(i.folder));
        CIniFile(cvi).WriteString(QStringLiteral("Installation Settings"),
                                  QStringLiteral("Installation Name"), QString::fromLatin1(i.name));
        store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation %1").arg(slot++),
                          cvi);
    }
    store.Sync();

    const QString name = QStringLiteral("Backup 05-05-26");
    ASSERT_TRUE(Backup(name));
    const QString folder = BackupFolder(name);
    QStringList expected{QStringLiteral("North"), QStringLiteral("South"),
                         QStringLiteral("RegistyBackup.reg"), name + QStringLiteral(".cvb")};
    for (const auto& i : installations)
        expected << QString::fromLatin1(i.copy);
    QStringList inside = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Both lists are put through the same sort, because the order in which QDir lists names need
    // not be that of QStringList::sort.
    inside.sort();
    expected.sort();
    EXPECT_EQ(inside, expected);
    EXPECT_EQ(QDir(m_target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{name});
    // These are the places the second name would lead to if it were used as a path: from
    // BACKUPS/NAME two levels up is the home folder, and from BACKUPS two levels up is its parent.
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/evil (2)")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(Home()).absolutePath() + QStringLiteral("/evil (2)")));
    const CIniFile ini(folder + u'/' + name + QStringLiteral(".cvb"));
    // The slots are counted again from 4, in the order the installations were listed, to match
    // each section with its expected copy.
    slot = 4;
    for (const auto& i : installations)
        EXPECT_EQ(ini.GetString(QStringLiteral("Installation %1").arg(slot++), QStringLiteral("To Folder")),
                  folder + u'/' + QString::fromLatin1(i.copy));

    // Each copy goes back to its own installation.
    for (const auto& i : installations)
        WriteWholeFile(Home() + QStringLiteral("/Installations/") + QString::fromLatin1(i.folder) +
                           QStringLiteral("/later.txt"),
                       "x");
    CInstallationBackup restore;
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    ASSERT_TRUE(restore.RestoreCurrentInstallation(nullptr, false));
    // Pairs of installations share a name, so only the home noted in each section can tell their
    // copies apart. A .cvi file called after the folder shows that the right copy came back, and
    // the missing later.txt that the folder was replaced and not just written over.
    for (const auto& i : installations) {
        const QString home = Home() + QStringLiteral("/Installations/") + QString::fromLatin1(i.folder);
        EXPECT_TRUE(QFileInfo(home + u'/' + QString::fromLatin1(i.folder) + QStringLiteral(".cvi")).isFile())
            << i.folder;
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/later.txt"))) << i.folder;
    }
}

TEST_F(BackupTest, ARestoreIntoAFolderElsewhereIsAskedAndNoCreatesNothing) {
    const QString name = QStringLiteral("Backup 05-06-26");
    ASSERT_TRUE(Backup(name));
    const QString cvb = BackupFolder(name) + u'/' + name + QStringLiteral(".cvb");
    // The trash folder lies outside the installations, and nothing is in it yet, so anything a
    // restore makes there would show.
    const QString elsewhere = m_trash.Path() + QStringLiteral("/autostart");
    CIniFile(cvb).WriteString(QStringLiteral("Installation 3"), QStringLiteral("From Folder"), elsewhere);
    const QByteArray north = ReadWholeFile(m_north);
    // North is changed as well, although the question concerns South. If No left out only the one
    // installation, North would be put back to the saved state, which the check below would
    // notice.
    WriteWholeFile(m_north, north + "\r\n; later");

    ScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    CInstallationBackup restore;
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    EXPECT_FALSE(restore.Restore(false));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0], QStringLiteral("The backup restores an installation to a folder outside the "
                                               "installations:\n\n") +
                                    elsewhere + QStringLiteral("\n\nDo you want to restore it there?"));
    // No is the second button, and it is the default one, so pressing Enter without reading does
    // not write outside the installations.
    EXPECT_TRUE(boxes.Boxes()[0].type & MB_DEFBUTTON2);
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    // The parent folder is looked at too, since a restore makes its working copy beside the target
    // before it puts it in place.
    EXPECT_EQ(QDir(m_trash.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(ReadWholeFile(m_north), north + "\r\n; later");

    boxes.Answer(IDYES);
    // After a Yes the same object can run again. Now both installations are restored, and North
    // loses the later line.
    EXPECT_TRUE(restore.Restore(false));
    EXPECT_TRUE(QFileInfo(elsewhere + QStringLiteral("/South.cvi")).isFile());
    EXPECT_EQ(ReadWholeFile(m_north), north);
}

TEST_F(BackupTest, WhatAKilledRestoreLeavesIsPutRightByTheNextStartOrRestore) {
    ASSERT_TRUE(Backup(QStringLiteral("Backup 05-07-26")));
    const QString home = QFileInfo(m_north).absolutePath();
    // A restore builds the new copy in .North.restoring. If the exchange is done with two renames,
    // the old folder waits in .North.previous in between.
    const QString restoring = Home() + QStringLiteral("/Installations/.North.restoring");
    const QString previous = Home() + QStringLiteral("/Installations/.North.previous");
    // Makes the least that counts as an installation, a .cvi file, with a file that tells which of
    // the two it is.
    auto installation = [](const QString& folder, const char* which) {
        QDir().mkpath(folder);
        WriteWholeFile(folder + QStringLiteral("/North.cvi"), "[Installation Settings]\r\n");
        WriteWholeFile(folder + QStringLiteral("/which"), which);
    };
    // The states a kill can leave, and the installation that must stand afterwards.
    const struct {
        const char* moment;
        std::function<void()> leave;
        const char* stands;
    } cases[] = {
        {"while copying",
         [&] {
             // The working copy has no .cvi file yet, so it is unfinished and has to go. The home
             // was not touched and stays.
             QDir().mkpath(restoring + QStringLiteral("/Database"));
             WriteWholeFile(home + QStringLiteral("/which"), "old");
         },
         "old"},
        {"after the exchange",
         [&] {
             // The two folders changed places in one step, so the old installation now lies under
             // the working name. The new one at home is complete and stays, and the old one is
             // removed.
             installation(restoring, "old");
             WriteWholeFile(home + QStringLiteral("/which"), "new");
         },
         "new"},
        {"between two renames",
         [&] {
             // The home is missing at this moment. The old installation goes back to its place,
             // even though the new copy looks whole, so a restore that did not finish counts as
             // not done.
             QDir(home).removeRecursively();
             installation(previous, "old");
             installation(restoring, "new");
         },
         "old"},
        {"before the old one went",
         [&] {
             // Both renames were made and only the clearing up was left. The new installation
             // stays, and the old one in .North.previous is removed.
             installation(previous, "old");
             WriteWholeFile(home + QStringLiteral("/which"), "new");
         },
         "new"},
    };
    for (const bool byRestore : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.moment) + (byRestore ? " / restore" : " / start"));
            // The killed restore had marked the folder it worked on.
            ASSERT_TRUE(WriteRestoreMarker({home}));
            // The marker is written first, while the folder still stands at home, in the order a
            // real restore does it. In one of the cases leave() takes that folder away.
            c.leave();
            if (byRestore) {
                // The open installation is the backup's again, whatever was left.
                CInstallationBackup restore;
                ASSERT_TRUE(restore.LoadFromBackupList(1));
                ASSERT_TRUE(restore.Restore(false));
                // The backup holds no such file, so whichever installation stood there has been
                // replaced by the copy from the backup.
                EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/which")));
            } else {
                RecoverInterruptedRestores();
                EXPECT_EQ(ReadWholeFile(home + QStringLiteral("/which")), c.stands);
            }
            EXPECT_TRUE(QFileInfo(m_north).isFile());
            // Neither of the work folders may remain, whichever way the leftovers were dealt with.
            EXPECT_EQ(QDir(Home() + QStringLiteral("/Installations"))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      (QStringList{QStringLiteral("North"), QStringLiteral("South")}));
        }
    }
}

// A restore into a folder outside the installations, killed: the next start puts right only what the
// marker knows by its identity (the installation that stood there); folders that merely carry the
// work names are someone's, and are named, not touched. A marker the restore did not write (no
// identities) touches nothing outside.
TEST_F(BackupTest, AKilledRestoreElsewhereIsPutRightOnlyWhereItWorked) {
    const QString parent = m_trash.Path() + QStringLiteral("/elsewhere");
    const QString site = parent + QStringLiteral("/Site");
    const QString previous = parent + QStringLiteral("/.Site.previous");
    const QString restoring = parent + QStringLiteral("/.Site.restoring");
    auto folder = [](const QString& path, const char* which) {
        QDir().mkpath(path);
        WriteWholeFile(path + QStringLiteral("/which"), which);
    };
    // An ASSERT in a lambda leaves only the lambda. The test itself stops because leave() is
    // called inside ASSERT_NO_FATAL_FAILURE.
    auto rename = [](const QString& from, const QString& to) { ASSERT_TRUE(QDir().rename(from, to)); };
    // This marker has the folder's path but nothing to tell which folder stood there, so a folder
    // found under a work name cannot be matched with it.
    const QString foreign = QStringLiteral("{\"folders\": [\"%1\"]}").arg(site);
    const struct {
        const char* moment;
        bool marked; // the restore's own marker, written while the old installation stood there
        std::function<void()> leave;
        QStringList after; // the entries of the parent folder, with what each holds
        bool named;        // the work folders left alone are named
    } cases[] = {
        {"old installation moved aside", true, [&] { rename(site, previous); }, {"Site=old"}, false},
        {"old installation swapped out",
         true,
         [&] {
             // A rename moves the folder itself, so the old installation can still be recognised
             // under the working name. That is what allows it to be removed, with the new one left
             // at the site.
             rename(site, restoring);
             folder(site, "new");
         },
         {"Site=new"},
         false},
        {"work names made by someone else",
         true,
         [&] {
             // These folders were made after the marker was written and are not the one it knows.
             // They stay, although their names are just those a restore would use.
             folder(previous, "theirs");
             folder(restoring, "theirs");
         },
         {".Site.previous=theirs", ".Site.restoring=theirs", "Site=old"},
         true},
        {"a marker no restore wrote",
         false,
         [&] {
             // What lies in .Site.previous really is the old installation, but this marker does
             // not prove it, so it is not even moved back.
             rename(site, previous);
             folder(restoring, "theirs");
         },
         {".Site.previous=old", ".Site.restoring=theirs"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        QDir(parent).removeRecursively();
        // The old installation has to stand before the marker is written, since the marker notes
        // the identity of the folder it finds there.
        folder(site, "old");
        if (c.marked)
            ASSERT_TRUE(WriteRestoreMarker({site}));
        else
            WriteWholeFile(Home() + QStringLiteral("/RestoreInProgress.json"), foreign.toUtf8());
        ASSERT_NO_FATAL_FAILURE(c.leave());

        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        RecoverInterruptedRestores();
        QStringList after;
        for (const QString& name :
             QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            after << name + u'=' +
                         QString::fromUtf8(ReadWholeFile(parent + u'/' + name + QStringLiteral("/which")));
        // Hidden names come first in the sorted listing, as a dot sorts before a letter, and the
        // expected lists follow that order.
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(boxes.Count(), c.named ? 1 : 0);
        if (c.named && boxes.Count() == 1) {
            // The message ends with the folders that were left alone, one to a line, and the
            // .restoring folder is the last of them.
            EXPECT_TRUE(boxes.Texts()[0].endsWith(u'\n' + restoring)) << boxes.Texts()[0].toStdString();
        }
        // The marker goes in all the cases, also when it was not believed, so the user is not told
        // the same again at the next start.
        EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/RestoreInProgress.json")));
    }
}

// A restore marker that is not a regular file of a marker's size is not read: it is named and set
// aside. (A FIFO, which would hold the start for ever, and a link to a device are started as the
// program in the start tests, where a run that hangs is killed.)
TEST_F(BackupTest, ARestoreMarkerThatIsNoFileIsSetAsideUnread) {
    const QString marker = Home() + QStringLiteral("/RestoreInProgress.json");
    const QString elsewhere = m_trash.Path() + QStringLiteral("/marker.json");
    // The link leads to a marker that would be valid by its content, so it is refused for being a
    // link. The large file is one byte over 1 MiB: 1 << 20 is 1048576, and one more gives the
    // 1048577 in the message.
    const struct {
        const char* what;
        std::function<void()> make;
        QString is;
    } cases[] = {
        {"link",
         [&] {
             WriteWholeFile(elsewhere, "{\"folders\": []}");
             ASSERT_TRUE(QFile::link(elsewhere, marker));
         },
         QStringLiteral("a link to ") + elsewhere},
        {"too large", [&] { WriteWholeFile(marker, QByteArray((1 << 20) + 1, ' ')); },
         QStringLiteral("a file of 1048577 bytes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.make());
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        RecoverInterruptedRestores();
        // The path appears twice in the text, once more with .set-aside added. The two arguments
        // are put in together, so a percent sign in a path would not be taken for a place to fill.
        EXPECT_EQ(boxes.Texts(),
                  QStringList{QStringLiteral("%1 is not a marker corvane wrote (it is %2): it was "
                                             "not read, and was moved to %1.set-aside.")
                                  .arg(marker, c.is)});
        // exists() follows a link and is false when the target is missing, so a link left behind
        // has to be asked for separately.
        EXPECT_FALSE(QFileInfo::exists(marker) || QFileInfo(marker).isSymLink());
        // Makes room for the next case. For a link this removes the link itself and not the file
        // it leads to.
        QFile::remove(marker + QStringLiteral(".set-aside"));
    }
}

// Installations whose names look like a restore's work, made before such names were refused: no
// start and no restore takes them for its own.
TEST_F(BackupTest, InstallationsNamedLikeARestoresWorkAreLeftAlone) {
    const QString name = QStringLiteral("Backup 05-09-26");
    ASSERT_TRUE(Backup(name));
    // One of them is in the settings and the other is not, so being listed cannot be what protects
    // them. Both were made after the backup, which therefore holds only North and South.
    const QString listed = MakeInstallation(QStringLiteral(".Site.restoring"));
    const QString unlisted = MakeInstallation(QStringLiteral(".North.previous"));
    CSettingsStore store;
    store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation 5"), listed);
    store.Sync();
    const QString installations = Home() + QStringLiteral("/Installations");
    const QStringList all =
        QDir(installations).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(all.size(), 4);

    // No marker was written, so there is nothing to put right. The names by themselves are not
    // enough for a folder to be taken for leftovers.
    RecoverInterruptedRestores();
    EXPECT_EQ(QDir(installations).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), all);
    EXPECT_TRUE(QFileInfo(listed).isFile());
    EXPECT_TRUE(QFileInfo(unlisted).isFile());

    // A restore that would work under one of those names is refused before it changes anything.
    const QByteArray north = ReadWholeFile(m_north);
    // The added line would be lost if North were restored before the refusal.
    WriteWholeFile(m_north, north + "\r\n; later");
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    CInstallationBackup restore;
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    // Restoring North needs the name .North.previous, which the unlisted installation has. The
    // other one is in nobody's way, because the backup has no installation in a folder called
    // Site.
    EXPECT_FALSE(restore.Restore(false));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("The folder %1/.North.previous is in the way of the "
                                                        "restore.\n\nNothing was restored.")
                                             .arg(installations)});
    EXPECT_EQ(ReadWholeFile(m_north), north + "\r\n; later");
    EXPECT_EQ(QDir(installations).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), all);
    EXPECT_TRUE(QFileInfo(unlisted).isFile());
    // The refusal comes before the marker is written, or at least takes it back; one left here
    // would set the next start looking for work folders.
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/RestoreInProgress.json")));
}

// One folder named twice: the program's own backup of two installation files in one folder restores
// that folder once, whole; a crafted backup with two different copies for it is refused unchanged.
TEST_F(BackupTest, AFolderNamedTwiceIsRestoredOnceOrRefused) {
    const QString folder = QFileInfo(m_north).absolutePath();
    // Two .cvi files in one folder make two entries in the settings. Both copies in the backup are
    // of that whole folder, so they agree with each other.
    const QString second = folder + QStringLiteral("/Second.cvi");
    ASSERT_TRUE(QFile::copy(m_north, second));
    CIniFile(second).WriteString(QStringLiteral("Installation Settings"), QStringLiteral("Installation Name"),
                                 QStringLiteral("Second"));
    CSettingsStore store;
    store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation 2"), second);
    store.Sync();
    const QString name = QStringLiteral("Backup 05-10-26");
    ASSERT_TRUE(Backup(name));
    const QString cvb = BackupFolder(name) + u'/' + name + QStringLiteral(".cvb");
    // Sections 1 and 2 must have the same home, otherwise the restore below would not meet a
    // folder named twice.
    ASSERT_EQ(CIniFile(cvb).GetString(QStringLiteral("Installation 2"), QStringLiteral("From Folder")),
              folder);

    const QByteArray north = ReadWholeFile(m_north);
    WriteWholeFile(m_north, north + "\r\n; later");
    WriteWholeFile(folder + QStringLiteral("/later.txt"), "later");
    {
        CInstallationBackup restore;
        ASSERT_TRUE(restore.LoadFromBackupList(1));
        ASSERT_TRUE(restore.Restore(false));
    }
    EXPECT_EQ(ReadWholeFile(m_north), north);
    // Both .cvi files are there and the later file is not, so the folder was replaced by one whole
    // copy.
    EXPECT_TRUE(QFileInfo(second).isFile());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/later.txt")));
    EXPECT_EQ(QDir(Home() + QStringLiteral("/Installations"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("North"), QStringLiteral("South")}));

    // Crafted: South's copy is to go to North's folder too.
    CIniFile(cvb).WriteString(QStringLiteral("Installation 3"), QStringLiteral("From Folder"), folder);
    WriteWholeFile(m_north, north + "\r\n; later");
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    CInstallationBackup restore;
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    EXPECT_FALSE(restore.Restore(false));
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("The backup description %1 names the folder %2 twice, "
                                         "with different copies.\n\nNothing was restored.")
                              .arg(cvb, folder)});
    EXPECT_EQ(ReadWholeFile(m_north), north + "\r\n; later");
    EXPECT_EQ(QDir(Home() + QStringLiteral("/Installations"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("North"), QStringLiteral("South")}));
}

namespace {

// What a restore may not change: each installation's file and the files it holds, its hidden
// neighbours and the saved setting that a restore would merge.
struct SInstallationsState {
    QByteArray north;
    QStringList installations, northFolder;
    QString dataPath;
    // Compares member by member, so a field added here is taken into the comparison without
    // further work.
    bool operator==(const SInstallationsState&) const = default;
};

} // namespace

// Restore targets one inside the other: the inner copy would be staged inside the outer folder that
// the swap moves away. Refused, naming both, before anything is made, whichever comes first, and
// also for the program's own backup of an installation kept inside another's folder.
TEST_F(BackupTest, NestedRestoreTargetsAreRefusedWithNothingChanged) {
    const QString north = QFileInfo(m_north).absolutePath();
    const QString south = QFileInfo(m_south).absolutePath();
    const QString installations = Home() + QStringLiteral("/Installations");
    const struct {
        const char* what;
        // Section 3 sent into North comes after its outer folder, which is section 1. Section 1
        // sent into South comes before its outer folder, section 3. A check of each target against
        // only the earlier ones in one direction would miss one of the two.
        int section; // whose folder is named inside the other's; 0: the program's own backup
        QString from, inner, outer;
    } cases[] = {
        {"inner after outer", 3, north + QStringLiteral("/South"), north + QStringLiteral("/South"), north},
        {"inner before outer", 1, south + QStringLiteral("/North"), south + QStringLiteral("/North"), south},
        {"own backup", 0, QString(), north + QStringLiteral("/Inner"), north},
    };
    // Reads everything from the disk anew. Hidden entries are included, so a working copy inside
    // North or beside it would make the states differ.
    auto state = [&] {
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot;
        return SInstallationsState{ReadWholeFile(m_north), QDir(installations).entryList(all),
                                   QDir(north).entryList(all),
                                   CSettingsStore().GetString(kOptions, QStringLiteral("Data Path"))};
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSettingsStore store;
        if (c.section == 0) {
            // This case has to stay last: it leaves an installation inside North and an entry in
            // slot 2, which later backups would pick up.
            ASSERT_TRUE(WriteEmptyInstallation(c.inner, QStringLiteral("Inner.cvi"), QStringLiteral("Inner"),
                                               QStringLiteral("908070")));
            store.WriteString(QStringLiteral("Installations"), QStringLiteral("Installation 2"),
                              c.inner + QStringLiteral("/Inner.cvi"));
            store.Sync();
        }
        const QString name = QStringLiteral("Nested %1").arg(++n);
        ASSERT_TRUE(Backup(name));
        const QString cvb = BackupFolder(name) + u'/' + name + QStringLiteral(".cvb");
        if (c.section != 0)
            CIniFile(cvb).WriteString(QStringLiteral("Installation %1").arg(c.section),
                                      QStringLiteral("From Folder"), c.from);
        // North's file and the setting are changed after the backup and before the state is taken,
        // so a restore that got as far as either of them would be seen.
        WriteWholeFile(m_north, ReadWholeFile(m_north) + "\r\n; later");
        store.WriteString(kOptions, QStringLiteral("Data Path"), QStringLiteral("changed"));
        store.Sync();
        const SInstallationsState before = state();

        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        CInstallationBackup restore;
        restore.SetBackup(m_target, name);
        EXPECT_FALSE(restore.Restore(false));
        EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("The backup description %1 names the folder %2 "
                                                            "inside the folder %3.\n\nNothing was restored.")
                                                 .arg(cvb, c.inner, c.outer)});
        // One comparison covers North's file, both folder listings and the setting.
        EXPECT_TRUE(state() == before);
        EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/RestoreInProgress.json")));
    }
}

// A swap that fails once others are made puts those back: a failed restore changed no installation
// and merged no settings. South's copy is no longer a folder when its turn comes, as when something
// else took its place between the copies and the swaps.
TEST_F(BackupTest, AFailedSwapPutsBackTheInstallationsAlreadySwapped) {
    const QString name = QStringLiteral("Backup 05-12-26");
    ASSERT_TRUE(Backup(name));
    const QString installations = Home() + QStringLiteral("/Installations");
    const QString south = QFileInfo(m_south).absolutePath();
    // The name under which the restore keeps South's new copy until the swap.
    const QString stage = installations + QStringLiteral("/.South.restoring");
    WriteWholeFile(m_north, ReadWholeFile(m_north) + "\r\n; later");
    WriteWholeFile(south + QStringLiteral("/later.txt"), "later");
    CSettingsStore store;
    store.WriteString(kOptions, QStringLiteral("Data Path"), QStringLiteral("changed"));
    store.Sync();
    // Read after the line was added, since that is the state which has to come back when North's
    // swap is undone.
    const QByteArray north = ReadWholeFile(m_north);

    // Acts when the copy of South has been made whole.
    class CTakeStage : public IPercentProgress {
    public:
        explicit CTakeStage(const QString& stage) : m_stage(stage) {}
        void SetRange(int, int upper) override { m_upper = upper; }
        void SetMessage(const QString& text) override { m_copy = text; }
        void SetPos(int position) override {
            if (position != m_upper || !m_copy.endsWith(QStringLiteral("/South")))
                return;
            QDir(m_stage).removeRecursively();
            WriteWholeFile(m_stage, "in the way");
        }

    private:
        QString m_stage, m_copy;
        int m_upper = 0;
    };
    // Takes the factory away again however the test ends, also when an ASSERT returns early. It is
    // declared after stage, so it is destroyed first, and the lambda is gone before the string it
    // refers to.
    struct SProgressScope {
        ~SProgressScope() { SetPercentProgressFactory(nullptr); }
    } progressScope;
    // All the progress of the restore goes through such objects. Those that report on other
    // folders do nothing.
    SetPercentProgressFactory([&](const QString&) { return std::make_unique<CTakeStage>(stage); });

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    CInstallationBackup restore;
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    EXPECT_FALSE(restore.Restore(false));
    // The message names the home of the installation, which the user knows, and not the hidden
    // working folder.
    EXPECT_EQ(boxes.Texts(),
              QStringList{QStringLiteral("Error copying files for the installation at %1.").arg(south)});
    EXPECT_EQ(ReadWholeFile(m_north), north);
    EXPECT_EQ(ReadWholeFile(south + QStringLiteral("/later.txt")), "later");
    // The saved value was C:\Data, so finding the changed one shows that the settings were not
    // merged when the swaps had failed.
    EXPECT_EQ(CSettingsStore().GetString(kOptions, QStringLiteral("Data Path")), QStringLiteral("changed"));
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("/RestoreInProgress.json")));
    // Only what the test put in the way stays beside them.
    EXPECT_EQ(
        QDir(installations).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral(".South.restoring"), QStringLiteral("North"), QStringLiteral("South")}));
    // Undoing the swaps must not clear away something that is not the restore's own copy.
    EXPECT_TRUE(QFileInfo(stage).isFile());
}

// The question about a folder outside the installations names the folder that would be written:
// a link on the way is followed.
TEST_F(BackupTest, TheRestoreQuestionShowsThePathWithItsLinksResolved) {
    const QString name = QStringLiteral("Backup 05-11-26");
    ASSERT_TRUE(Backup(name));
    const QString real = m_trash.Path() + QStringLiteral("/real");
    ASSERT_TRUE(QDir().mkpath(real));
    // As text, the target Installations/Link/South lies inside the installations, but it would be
    // written to a folder in the trash's place. The question is therefore asked at all only if the
    // link is followed.
    ASSERT_TRUE(QFile::link(real, Home() + QStringLiteral("/Installations/Link")));
    const QString cvb = BackupFolder(name) + u'/' + name + QStringLiteral(".cvb");
    CIniFile(cvb).WriteString(QStringLiteral("Installation 3"), QStringLiteral("From Folder"),
                              Home() + QStringLiteral("/Installations/Link/South"));
    ScriptedMessageBox boxes;
    boxes.Answer(IDNO);
    CInstallationBackup restore;
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    EXPECT_FALSE(restore.Restore(false));
    // The expected path is resolved too, because the temporary folder may itself be reached
    // through a link. South does not exist yet, so the folder above it is resolved and the name
    // added.
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("The backup restores an installation to a folder "
                                                        "outside the installations:\n\n") +
                                         QFileInfo(real).canonicalFilePath() +
                                         QStringLiteral("/South\n\nDo you want to restore it there?")});
    EXPECT_FALSE(QFileInfo::exists(real + QStringLiteral("/South")));
}

TEST_F(BackupTest, CopiesOfFilesWithControllerPasswordsAreTheOwnersAlone) {
    const QString north = QFileInfo(m_north).absolutePath();
    const QString image = north + QStringLiteral("/Tarviks/GlobalSettings.dat");
    // The file is made readable for group and others first. A copy that merely took over the
    // permissions would be readable for them too, and the test would fail.
    ASSERT_TRUE(QFile::setPermissions(image, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                 QFile::ReadOther));
    const QString name = QStringLiteral("Backup 05-08-26");
    ASSERT_TRUE(Backup(name));
    // The mask has the read and write bits of group and others; none of them may be set in what
    // the backup made.
    constexpr QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // One copied file, the exported settings and one folder are looked at, since they come about
    // in different ways.
    for (const char* file : {"North/Tarviks/GlobalSettings.dat", "RegistyBackup.reg", "North/Tarviks"})
        EXPECT_EQ(QFileInfo(BackupFolder(name) + u'/' + QString::fromLatin1(file)).permissions() & others,
                  QFile::Permissions())
            << file;
    CInstallationBackup restore;
    ASSERT_TRUE(restore.LoadFromBackupList(1));
    ASSERT_TRUE(restore.Restore(false));
    // The restored file keeps to the same rule and does not go back to the wider permissions it
    // had before the backup.
    EXPECT_EQ(QFileInfo(image).permissions() & others, QFile::Permissions());
}

namespace {

// The queue database of an installation made by the fixture.
QString QueueDatabase(const QString& installationFile) {
    QDirIterator it(QFileInfo(installationFile).absolutePath(), {QStringLiteral("NetCommands.mdb")},
                    QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// Runs statements on a database in a process of its own, which then ends without a word, as a
// killed program does: what it left uncommitted stays in the journal.
void RunAndDie(const QString& path, const char* sql) {
    const QByteArray file = QFile::encodeName(path);
    // The connection is not closed on purpose, because closing it would roll the open transaction
    // back and remove the journal. The child reports 0 only when both the opening and the
    // statements succeeded.
    ASSERT_EQ(ExitOfChild([&] {
                  sqlite3* db = nullptr;
                  return sqlite3_open(file.constData(), &db) == SQLITE_OK &&
                                 sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK
                             ? 0
                             : 1;
              }),
              0);
}

// What a database holds: its integrity check and the digest of one table's rows.
QString Digest(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    QString out;
    // Opened for reading only, so that looking at a database does not repair it. SQLite cannot
    // roll back a hot journal on such a connection, and the result would then lack the values and
    // differ.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        for (const QByteArray& sql :
             {QByteArray("PRAGMA integrity_check"),
              "SELECT count(*), sum(length(b)), sum(unicode(b)) FROM " + QByteArray(table)}) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK &&
                sqlite3_step(stmt) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                    out +=
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))) + u' ';
            // Finalizing is harmless when preparing failed and stmt is null. The same goes for the
            // close below, which is needed even if the opening failed.
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    return out;
}

} // namespace

TEST_F(BackupTest, ABackupAfterAKilledWriteHoldsEveryDatabaseWholeAndNoJournal) {
    const QString queue = QueueDatabase(m_north);
    ASSERT_FALSE(queue.isEmpty());
    // A table of many pages, committed.
    RunAndDie(queue,
              "CREATE TABLE Filler (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
              "WHERE i < 300) INSERT INTO Filler SELECT printf('%.1000c', 'x') FROM n;");
    const QString committed = Digest(queue, "Filler");
    // 300 rows of 1000 characters make 300000. This proves that the filling worked before the
    // cases rely on it.
    ASSERT_TRUE(committed.startsWith(QStringLiteral("ok 300 300000 ")));
    // The first case leaves changed pages in the database file, so copying the file alone would
    // give a mixture of old and new rows. The second leaves a small change that was still under
    // way.
    const struct {
        const char* what;
        const char* sql; // run by a process that is then killed
    } cases[] = {
        // A write whose pages did not fit the cache went into the file itself: the journal is hot.
        {"a hot journal", "PRAGMA cache_size = 2; BEGIN; UPDATE Filler SET b = printf('%.1000c', 'y');"},
        // The delete of a queued row, killed before its commit.
        {"a delete", "BEGIN; DELETE FROM Filler WHERE rowid = 1;"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunAndDie(queue, c.sql);
        // Without a journal the child would have left nothing to put right, and the case would
        // prove nothing.
        ASSERT_TRUE(QFileInfo::exists(queue + QStringLiteral("-journal")));
        // A new name for each case, so no question about replacing an earlier backup comes up.
        const QString name = QStringLiteral("Backup %1").arg(++n);
        ASSERT_TRUE(Backup(name));
        QStringList journals;
        // The whole backup is searched, not just North, since a journal beside a copied database
        // could be applied to it when the copy is opened.
        QDirIterator it(BackupFolder(name), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.endsWith(QStringLiteral("-journal")) || file.endsWith(QStringLiteral("-wal")))
                journals << file;
        }
        EXPECT_TRUE(journals.isEmpty()) << qPrintable(journals.join(u'\n'));
        // Only the folder of this path is used, which is the copy of North inside the backup.
        const QString copy = QueueDatabase(BackupFolder(name) + QStringLiteral("/North/North.cvi"));
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(Digest(copy, "Filler"), committed) << "the last commit, whole";
        // The backup rolled the installation's own database back to the last commit, so the next
        // case starts from the same rows as the first.
        EXPECT_EQ(Digest(queue, "Filler"), committed) << "the installation's own is put right too";
    }
}
