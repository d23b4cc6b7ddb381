// Creating, opening, saving and closing an installation: the template copied, the installation
// file's keys, read-only files, failed opens, and the command queue opened with it.
#include "InstallationRows.h"
#include "communication/CommCommand.h"
#include "communication/Frame.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "platform/IniFile.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <linux/capability.h>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Keys are read back through CIniFile under this section, so those checks see what reached the
// disk and not the document's own members.
const QString kSection = QStringLiteral("Installation Settings");

// While it lives, the calling thread meets file modes as any user does, also when the tests run as
// root: it gives up its effective capabilities and takes them back at the end.
class ScopedUserPermissions {
public:
    // Version 3 of the capability interface splits each 64-bit set into two 32-bit halves, hence
    // two data structs. Only the effective set is cleared: the copy keeps the permitted set,
    // without which the destructor could not raise the capabilities again.
    ScopedUserPermissions() {
        syscall(SYS_capget, &m_header, m_saved);
        __user_cap_data_struct none[2] = {m_saved[0], m_saved[1]};
        none[0].effective = none[1].effective = 0;
        syscall(SYS_capset, &m_header, none);
    }
    ~ScopedUserPermissions() { syscall(SYS_capset, &m_header, m_saved); }

private:
    // A pid of 0 means the calling thread, so other threads keep their capabilities.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
};
} // namespace

// The host's askName hook plays the operator. The globals are first given values that a fresh
// start would not have, so the zeros checked afterwards can only come from the reset in
// OnNewDocument.
TEST_F(DocumentTest, NewInstallationIsCopiedFromTheTemplateRenamedAndRegistered) {
    m_host.askName = [](QString& name) {
        name = QStringLiteral("Site North");
        return true;
    };
    // What the last connection left is not carried into a new installation.
    g_ucNetState[1] = 2;
    g_ucNodeState[0][4] = NODE_STATE_NOT_RESPONDING;
    g_bGlobalDataChanged[0][4] = 1;
    // A slot far from the one used above, so that a reset reaching only the first network would be
    // noticed.
    g_bReprogramForced[7][7] = 1;
    ASSERT_TRUE(m_doc.OnNewDocument());
    EXPECT_EQ(g_ucNetState[1], 0);
    EXPECT_EQ(g_ucNodeState[0][4], NODE_STATE_ALIVE);
    EXPECT_EQ(g_bGlobalDataChanged[0][4], 0);
    EXPECT_EQ(g_bReprogramForced[7][7], 0);

    const QString folder = Home() + QStringLiteral("/Installations/Site North");
    const QString cvi = folder + QStringLiteral("/Site North.cvi");
    EXPECT_TRUE(QFileInfo(cvi).isFile());
    // The template's installation file has to be renamed, not copied a second time under the new
    // name; otherwise the folder would hold two .cvi files.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/New installation.cvi")));
    for (const char* sub : {"NetCommands", "Tarviks", "Last Programmed On Net", "Event Logs", "Database"})
        EXPECT_TRUE(QFileInfo(folder + u'/' + QString::fromLatin1(sub)).isDir()) << sub;
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Tarviks/GlobalSettings.dat")).isFile());
    EXPECT_EQ(CIniFile(cvi).GetString(kSection, QStringLiteral("Installation Name")),
              QStringLiteral("Site North"));
    // The installations list keeps the full path of the .cvi file, not the name the operator
    // typed.
    EXPECT_EQ(CSettingsStore().GetString(QStringLiteral("Installations"), QStringLiteral("Installation 1")),
              cvi);

    EXPECT_TRUE(m_doc.m_bInstallationOpen);
    EXPECT_EQ(m_doc.GetTitle(), QStringLiteral("Site North"));
    EXPECT_EQ(m_doc.GetPathName(), cvi);
    // Creating an installation also leaves it open: both the program-wide recordsets and the
    // document's own command queue must be usable without a further OnOpenDocument.
    EXPECT_TRUE(g_setTarviks2.IsOpen());
    EXPECT_TRUE(m_doc.m_setNetCommands.IsOpen());

    // The same name again would copy the template over the installation just made.
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // The askName hook still answers Site North. The refusal must come before anything is closed
    // or copied, so the path checked below is still the first installation's.
    EXPECT_FALSE(m_doc.OnNewDocument());
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("An installation named Site North already exists.")});
    EXPECT_EQ(m_doc.GetPathName(), cvi);
}

// Two refusals in turn: going offline, then giving a name. Each must end OnNewDocument before a
// folder is made.
TEST_F(DocumentTest, NewInstallationStopsWhenTheOperatorDeclines) {
    int asked = 0;
    m_host.goOffline = [](bool, bool) { return false; };
    // The comma expression counts the call and then returns true. A count of 0 below shows that
    // the name is not asked for once going offline was refused.
    m_host.askName = [&](QString&) { return ++asked, true; };
    EXPECT_FALSE(m_doc.OnNewDocument());
    EXPECT_EQ(asked, 0);
    // With the hook cleared, the second attempt gets past the offline step and reaches the name
    // question.
    m_host.goOffline = {};
    m_host.askName = [](QString&) { return false; };
    EXPECT_FALSE(m_doc.OnNewDocument());
    EXPECT_TRUE(QDir(Home() + QStringLiteral("/Installations")).isEmpty());
}

TEST_F(DocumentTest, InstallationFileDefaultsAndWhatCloseWritesBack) {
    const QString cvi = MakeInstallation(QStringLiteral("Plain"));
    // Only the section header is left, so every key is missing and the values checked after the
    // open are the defaults.
    WriteWholeFile(cvi, "[Installation Settings]\r\n");
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    for (const QString& label : m_doc.m_astrUserTypeLabel)
        EXPECT_TRUE(label.isEmpty());
    EXPECT_EQ(m_doc.m_nSmallestEE, -1);
    EXPECT_TRUE(m_doc.GetDataToProgram());
    EXPECT_EQ(m_doc.m_nUsedPages, 0);
    // Without a name key, the file's full path stands in for both the name and the title.
    EXPECT_EQ(m_doc.m_strInstallationName, cvi);
    EXPECT_EQ(m_doc.GetTitle(), cvi);
    // A smallest memory of -1 means that no size is known. The free pages are then 0, not the -1
    // that plain subtraction of the used pages would give.
    EXPECT_EQ(m_doc.GetFreePages(), 0);

    m_doc.m_astrUserTypeLabel[0] = QStringLiteral("Badge");
    m_doc.m_astrUserTypeLabel[3] = QStringLiteral("Car plate");
    m_doc.m_nSmallestEE = 1200;
    m_doc.m_nUsedPages = 7;
    // 1200 pages in the smallest module less 7 used leaves 1193.
    EXPECT_EQ(m_doc.GetFreePages(), 1193);
    m_doc.SetDataToProgram(false);
    // Closing is what writes the members back; nothing is saved explicitly in this test. The array
    // counts from 0 and the keys from 1, so entry 0 goes to UserTpyeLabel1 and entry 3 to
    // UserTpyeLabel4.
    m_doc.OnCloseDocument();
    EXPECT_FALSE(m_doc.m_bInstallationOpen);
    EXPECT_FALSE(g_setTarviks2.IsOpen());

    const CIniFile ini(cvi);
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"UserTpyeLabel1", "Badge"},
        {"UserTpyeLabel2", "<absent>"}, // unchanged: not written
        {"UserTpyeLabel3", "<absent>"},
        {"UserTpyeLabel4", "Car plate"},
        {"Smallest Memory Module", "1200"},
        {"Data To Program To Network", "0"},
        {"Pages Used Since Last Programming of the Network", "7"},
    };
    // The default <absent> tells a key that was never written from one written with an empty
    // value.
    for (const auto& e : expected)
        EXPECT_EQ(ini.GetString(kSection, QString::fromLatin1(e.key), QStringLiteral("<absent>")),
                  QString::fromLatin1(e.value))
            << e.key;
    // The name belongs to the installations list, which writes it.
    EXPECT_EQ(ini.GetString(kSection, QStringLiteral("Installation Name"), QStringLiteral("<absent>")),
              QStringLiteral("<absent>"));
}

TEST_F(DocumentTest, SaveWritesTheKeysAndReopens) {
    const QString cvi = MakeInstallation(QStringLiteral("Saved"));
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    EXPECT_EQ(m_doc.m_strInstallationName, QStringLiteral("Saved"));
    // The count starts at 0 for this installation, so adding 12 makes it 12, both in the file and
    // in the member after the save.
    m_doc.AddUsedPages(12);
    EXPECT_TRUE(m_doc.OnSaveDocument(cvi));
    // After a save the installation must be open again with its recordsets usable, since the
    // operator goes on working in it.
    EXPECT_TRUE(m_doc.m_bInstallationOpen);
    EXPECT_TRUE(g_setUsers2.IsOpen());
    // The default of -5 is no count that AddUsedPages can give, so a missing key cannot pass for a
    // saved one.
    EXPECT_EQ(CIniFile(cvi).GetInt(kSection,
                                   QStringLiteral("Pages Used Since Last Programming of the Network"), -5),
              12);
    EXPECT_EQ(m_doc.m_nUsedPages, 12);

    // A list view's sort and a filter on the program-wide recordsets belong to this installation.
    g_setUsers2.m_strSort = SortBy(QStringLiteral("LastName"), CSortSpec::Desc);
    g_setCards.m_strFilter = Crit("IDNumber") == 7;

    // Opening a second installation writes the first one back before reading the new file.
    const QString second = MakeInstallation(QStringLiteral("Second"));
    // These pages are not saved by the test. The first file must still show 12 + 3 = 15 after the
    // second open, which proves the write-back.
    m_doc.AddUsedPages(3);
    ASSERT_TRUE(m_doc.OnOpenDocument(second));
    // The recordsets are shared by the whole program. A sort or filter left on them would hide or
    // reorder the rows of the next installation.
    EXPECT_TRUE(g_setUsers2.m_strSort.IsEmpty());
    EXPECT_TRUE(g_setCards.m_strFilter.IsEmpty());
    EXPECT_EQ(CIniFile(cvi).GetInt(kSection,
                                   QStringLiteral("Pages Used Since Last Programming of the Network"), -5),
              15);
    EXPECT_EQ(m_doc.m_strInstallationName, QStringLiteral("Second"));
    // The 15 pages counted for the first installation must not carry over to the second.
    EXPECT_EQ(m_doc.m_nUsedPages, 0);
}

// Covers two separate write paths: the global settings through LoadSaveGlobalSettings, and the
// installation file's keys through OnSaveDocument. Both must return false and name the file.
TEST_F(DocumentTest, AFileThatCannotBeWrittenIsSaidAndTheSaveFails) {
    struct Case {
        const char* name;
        // A null value stands for the installation file itself.
        const char* file; // made a folder once the installation is open
    } cases[] = {{"Settings", "Tarviks/GlobalSettings.dat"}, {"Keys", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cvi = MakeInstallation(QString::fromLatin1(c.name));
        ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
        // The setting is changed so that there is something to write; the trailing false makes the
        // GetSet call store the value instead of reading it.
        int talkTime = 45;
        m_doc.GetSetTalkTime(&talkTime, false);
        const QString path =
            c.file ? QFileInfo(cvi).absolutePath() + u'/' + QString::fromLatin1(c.file) : cvi;
        // The file gives way to a folder of the same name that is not empty. Such a folder can be
        // neither opened for writing nor replaced by renaming a file over it, even by root, so the
        // failure does not depend on file modes.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/in the way")));
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        if (c.file) {
            EXPECT_FALSE(m_doc.LoadSaveGlobalSettings(false, false));
        } else {
            m_doc.m_astrUserTypeLabel[0] = QStringLiteral("Changed");
            EXPECT_FALSE(m_doc.OnSaveDocument(cvi));
        }
        // Only the first box is fixed by the test; later steps that meet the same blocked path may
        // add more.
        ASSERT_GE(boxes.Count(), 1);
        EXPECT_EQ(boxes.Texts()[0], QStringLiteral("Unable to write ") + path);
        // Closed while the path is still blocked and the scripted boxes still accept, because
        // closing may try the write again and complain once more.
        m_doc.OnCloseDocument();
        ASSERT_TRUE(QDir(path).removeRecursively());
    }
}

TEST_F(DocumentTest, ACloseWritesOnlyWhatChangedAndSaysEachReadOnlyFileOnce) {
    const QString cvi = MakeInstallation(QStringLiteral("Locked"));
    const QString folder = QFileInfo(cvi).absolutePath();
    const QString settings = folder + QStringLiteral("/Tarviks/GlobalSettings.dat");
    // Kept to show that a refused write leaves the old contents whole, not cut short.
    const QByteArray cviBytes = ReadWholeFile(cvi);
    const QByteArray settingsBytes = ReadWholeFile(settings);
    // The installation file is replaced through a file beside it: its folder is read-only too.
    const struct {
        QString path;
        // The folder keeps its execute bit: without it nothing inside could be reached, and the
        // open itself would fail instead of the write.
        QFile::Permissions locked;
        QFile::Permissions open;
    } modes[] = {
        {cvi, QFile::ReadOwner, QFile::ReadOwner | QFile::WriteOwner},
        {settings, QFile::ReadOwner, QFile::ReadOwner | QFile::WriteOwner},
        {folder, QFile::ReadOwner | QFile::ExeOwner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner},
    };
    for (const auto& m : modes)
        ASSERT_TRUE(QFile::setPermissions(m.path, m.locked));
    // Runs also when an ASSERT leaves the test early, so the locked folder does not stay behind.
    // It is declared before the permissions object and therefore runs after it, when the thread
    // has its capabilities back.
    auto unlock = qScopeGuard([&] {
        for (const auto& m : modes)
            QFile::setPermissions(m.path, m.open);
    });
    // Must follow the locking and come before the open. With root's capabilities the modes would
    // be ignored and the writes would succeed.
    ScopedUserPermissions user;
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();

    // First round, with nothing changed: no box may appear. As both files are read-only, any
    // attempt to write would have been reported.
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    m_doc.OnCloseDocument();
    EXPECT_EQ(boxes.Count(), 0);

    // Second round, with one change for each file. Exactly two boxes are expected, the settings
    // file first and the installation file second.
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    int talkTime = 45;
    m_doc.GetSetTalkTime(&talkTime, false);
    m_doc.m_astrUserTypeLabel[0] = QStringLiteral("Badge");
    m_doc.OnCloseDocument();
    EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("Unable to write ") + settings,
                                          QStringLiteral("Unable to write ") + cvi}));
    EXPECT_EQ(ReadWholeFile(cvi), cviBytes);
    EXPECT_EQ(ReadWholeFile(settings), settingsBytes);
}

TEST_F(DocumentTest, FailedOpenLeavesNothingOpenAndWritesNothing) {
    const QString cvi = MakeInstallation(QStringLiteral("Broken"));
    const QString settings = QFileInfo(cvi).absolutePath() + QStringLiteral("/Tarviks/GlobalSettings.dat");
    // Without its settings file the installation cannot be opened, though its .cvi file and
    // databases are in place.
    ASSERT_TRUE(QFile::remove(settings));
    const QByteArray before = ReadWholeFile(cvi);

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(m_doc.OnOpenDocument(cvi));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0], QStringLiteral("Cannot locate ") + settings +
                                    QStringLiteral("\n\nExit Corvane and check your installation."));
    // A failed open must undo whatever it had opened so far, both the program-wide recordsets and
    // the document's own queue.
    EXPECT_FALSE(m_doc.m_bInstallationOpen);
    EXPECT_FALSE(g_setTarviks2.IsOpen());
    EXPECT_FALSE(g_setTKNetworks.IsOpen());
    EXPECT_FALSE(m_doc.m_setNetCommands.IsOpen());

    // Saving and closing after the failed open must do nothing: the .cvi file keeps its bytes, the
    // missing settings file is not created, and the box count stays at 1.
    m_doc.OnSaveDocument(cvi);
    m_doc.OnCloseDocument();
    EXPECT_EQ(ReadWholeFile(cvi), before);
    EXPECT_FALSE(QFileInfo::exists(settings));
    EXPECT_EQ(boxes.Count(), 1);
}

TEST_F(DocumentTest, AQueueThatCannotBeOpenedFailsTheOpen) {
    const QString cvi = MakeInstallation(QStringLiteral("NoQueue"));
    const QString queue = Database(cvi, QStringLiteral("NetCommands.mdb"));
    ASSERT_TRUE(QFile::remove(queue));
    // A folder under the database's name passes a test for existence but cannot be opened as a
    // database, so the failure comes from the opening itself.
    ASSERT_TRUE(QDir().mkdir(queue)); // there, but no database

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(m_doc.OnOpenDocument(cvi));
    ASSERT_GE(boxes.Count(), 1);
    EXPECT_EQ(boxes.Texts()[0],
              QStringLiteral("DATABASE ERROR: Unable to open the NetCommands.mdb file.\n\nThe path is ") +
                  QFileInfo(cvi).absolutePath() + QStringLiteral("/Database"));
    EXPECT_FALSE(m_doc.m_bInstallationOpen);
    // The failure of the queue alone must close the other recordsets too.
    EXPECT_FALSE(g_setUsers2.IsOpen());
}

TEST_F(DocumentTest, GivenUpNetworkMarksItsNodesNotResponding) {
    const QString cvi = MakeInstallation(QStringLiteral("Nodes"));
    {
        // The inner block ends this recordset's life before the document opens the same database.
        CSetTarviks2 set;
        set.m_strFolder = QFileInfo(cvi).absolutePath() + QStringLiteral("/Database");
        set.Open();
        const struct { int net, node; } rows[] = {{1, 1}, {1, 2}, {2, 1}, {3, 4}};
        for (const auto& r : rows)
            AddControllerRow(set, {.net = quint8(r.net),
                                   .node = quint8(r.node),
                                   .fileName = ControllerFileName(r.net, r.node)});
    }
    // The two causes are set apart: network A as a whole, and the single node C4. These arrays
    // count from 0, while the rows above count networks and nodes from 1.
    g_ucNetState[0] = 2;                             // network A given up
    g_ucNodeState[2][3] = NODE_STATE_NOT_RESPONDING; // C4 was not answering
    int shown = 0;
    m_host.showNetworkStatus = [&] { ++shown; };
    // The send model is handed the same nodes in the same states, after forgetting the old ones.
    // The list outlives the test body: closing at the fixture's end clears the model once more.
    auto sendModel = std::make_shared<QStringList>();
    m_host.clearSendModel = [sendModel] { *sendModel << QStringLiteral("clear"); };
    m_host.addSendModelNode = [sendModel](uint8_t net, uint8_t node, bool, int state) {
        *sendModel << QString::asprintf("%d%d:%d", net, node, state);
    };
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    // Each entry reads network, node, colon, state. A1 and A2 get 3 because their network was
    // given up, C4 gets 3 from its own earlier state, and B1, touched by neither, gets 1.
    EXPECT_EQ(*sendModel, (QStringList{"clear", "11:3", "12:3", "21:1", "34:3"}));

    EXPECT_EQ(m_doc.GetModelNodeState(1, 1), NODE_STATE_NOT_RESPONDING);
    EXPECT_EQ(m_doc.GetModelNodeState(1, 2), NODE_STATE_NOT_RESPONDING);
    EXPECT_EQ(m_doc.GetModelNodeState(2, 1), NODE_STATE_ALIVE);
    EXPECT_EQ(m_doc.GetModelNodeState(3, 4), NODE_STATE_NOT_RESPONDING);
    // Node 3 of network 1 has no row, so the model must report the lack of a node and not a
    // default state.
    EXPECT_EQ(m_doc.GetModelNodeState(1, 3), CCVDoc::MODEL_NO_NODE);
    EXPECT_EQ(g_ucNodeState[0][0], NODE_STATE_NOT_RESPONDING);
    EXPECT_EQ(g_ucNodeState[0][1], NODE_STATE_NOT_RESPONDING);
    // A node that does not respond is also marked as having global data changed; B1, which is
    // alive, stays at 0.
    EXPECT_EQ(g_bGlobalDataChanged[0][0], 1);
    EXPECT_EQ(g_bGlobalDataChanged[0][1], 1);
    EXPECT_EQ(g_bGlobalDataChanged[2][3], 1);
    EXPECT_EQ(g_bGlobalDataChanged[1][0], 0);
    // The status is shown once for the whole open, not once for each node that fails to respond.
    EXPECT_EQ(shown, 1);

    // The image code sees the open installation's controller images.
    const QStringList paths = ImageHost().ControllerImagePaths();
    // One path for each of the four rows, starting with network 1, node 1.
    ASSERT_EQ(paths.size(), 4);
    EXPECT_EQ(paths[0], QFileInfo(cvi).absolutePath() + QStringLiteral("/Tarviks/Tarvik11.dat"));
}

TEST_F(DocumentTest, QueueCountAndEmptyTest) {
    const QString cvi = MakeInstallation(QStringLiteral("Queue"));
    {
        CSetNetCommands set;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(cvi).absolutePath() + QStringLiteral("/NetCommands")));
        set.m_strFolder = QFileInfo(cvi).absolutePath() + QStringLiteral("/Database");
        set.Open();
        // Three rows for the same node, each with its command file saved under the name held in
        // the row. The open matches rows to files by that name.
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("NetCommands%1.dat").arg(i + 1);
            set.AddNew();
            set.m_FileName = name;
            set.m_Net = 1;
            set.m_Node = 1;
            set.Update();
            // Rows without their files would be dropped as left over from a crash.
            const CCommCommand command(WRITE_MEMORY_COMMAND, 0x11, {0, 0x80, 0x00, 0x00, 0x01, 0x5A});
            ASSERT_TRUE(command.Save(QFileInfo(cvi).absolutePath() + QStringLiteral("/NetCommands/") + name));
        }
        // A row whose file never reached the disk: the open drops it.
        set.AddNew();
        set.m_FileName = QStringLiteral("NetCommands4.dat");
        set.m_Net = 1;
        set.m_Node = 2;
        set.Update();
    }
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    // Four rows were written and one is dropped, which leaves 3. The dropped row was the only one
    // for node 2, so HasNodeCommand must no longer find that node.
    EXPECT_EQ(m_doc.m_nNetCommandCount, 3);
    EXPECT_FALSE(m_doc.HasNodeCommand(1, 2));
    EXPECT_TRUE(m_doc.HasNodeCommand(1, 1));

    // A walk that reached the end says nothing about the rows still queued.
    CSetNetCommands& set = m_doc.m_setNetCommands;
    set.MoveLast();
    set.MoveNext();
    ASSERT_TRUE(set.IsEOF());
    // Being past the end must not be taken for an empty queue. The call goes back to the first
    // row, so NetCommands1.dat is the current one afterwards.
    EXPECT_FALSE(m_doc.IsNetCommandQueueEmpty());
    EXPECT_FALSE(set.IsEOF());
    EXPECT_EQ(set.m_FileName, QStringLiteral("NetCommands1.dat"));

    // Beginning and end both being set is the sign of a set without rows. The requery after each
    // delete brings the next row within reach of MoveFirst; three passes empty the queue.
    while (!(set.IsBOF() && set.IsEOF())) {
        set.MoveFirst();
        set.Delete();
        set.Requery();
    }
    EXPECT_TRUE(m_doc.IsNetCommandQueueEmpty());
}
