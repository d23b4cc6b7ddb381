// Programming through the document: the queue it fills and the repair at opening, the rebuilt
// directory's bytes, and the data-to-program flag kept on disk until every controller is queued.
#include "InstallationBuilder.h"
#include "RunSink.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "memory_image/EntryCodeChain.h"
#include "memory_image/TKPageFile.h"
#include "platform/IniFile.h"
#include "support/ChildProcess.h"

#include <unistd.h>

namespace {

// Programming through an installation the document opened.
class DocumentProgrammingTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Quay Street"))));
        controller = AddAccessEntryController(3);
        ASSERT_TRUE(NewControllerImage(m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Tarvik23.dat")), 2, 3));
    }
    void TearDown() override {
        ResetProgramTarget();
        DocumentTest::TearDown();
    }

    // An Access Entry controller of subset A at node n of network 2, its image "Tarvik2n.dat".
    static long AddAccessEntryController(int node) {
        return AddControllerRow(g_setTarviks2, {.nodeId = 2,
                                                .net = 2,
                                                .node = uint8_t(node),
                                                .accessEntry = true,
                                                .subsets = {true},
                                                .fileName = ControllerFileName(2, node)});
    }

    // Four cardholders with an entry code and a directory entry each; key order and name order
    // disagree in every table the images are built from.
    void AddTenants() {
        const char* const names[] = {"Zeller", "Moss", "Abbott", "Ibarra"};
        for (int i = 0; i < 4; ++i) {
            g_setUsers2.AddNew();
            g_setUsers2.m_UserID = 10 + i;
            g_setUsers2.m_LastName = QString::fromLatin1(names[i]);
            g_setUsers2.m_Active = true;
            g_setUsers2.m_ValGrp1 = uint8_t(i + 1);
            g_setUsers2.m_NeverExpiers = true;
            g_setUsers2.Update();
            g_setEntryCodes.AddNew();
            g_setEntryCodes.m_Code = QString::number(9000 - 1000 * i);
            g_setEntryCodes.m_dCode = 9000 - 1000 * i;
            g_setEntryCodes.m_UserID = 10 + i;
            g_setEntryCodes.m_ValidationGroup = 1;
            g_setEntryCodes.Update();
        }
        ASSERT_EQ(m_doc.SetDirectorySize(4), 4);
        g_setPhoneEntries2.Requery();
        for (int i = 0; !g_setPhoneEntries2.IsEOF(); g_setPhoneEntries2.MoveNext(), ++i) {
            g_setPhoneEntries2.Edit();
            g_setPhoneEntries2.m_UserID = 10 + i;
            g_setPhoneEntries2.m_TenentName = QString::fromLatin1(names[i]);
            g_setPhoneEntries2.m_PhoneNumber = QStringLiteral("555010%1").arg(i);
            g_setPhoneEntries2.m_UserDirectoryCode = QString::number(20 + i);
            g_setPhoneEntries2.m_SubsetA = true;
            g_setPhoneEntries2.Update();
        }
    }

    // The controller address (bank, high, low) of a header field or link as a file offset.
    static qint64 OffsetAt(const QByteArray& image, qint64 at) {
        const auto b = [&](qint64 i) { return qint64(uint8_t(image[i])); };
        return b(at) * TK_BANK_SIZE + ((b(at + 1) << 8 | b(at + 2)) - TK_CONTROLLER_ADDRESS_BASE);
    }

    long controller = 0;
};

TEST_F(DocumentProgrammingTest, ProgramFillsTheDocumentsQueueAndOpeningRepairsIt) {
    m_doc.SetDataToProgram(true);
    CNetCommandQueue queue = DocumentQueue(m_doc);
    CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
    ASSERT_TRUE(ProgramControllers(services, 0));
    EXPECT_EQ(m_doc.m_nNetCommandCount, 264);
    EXPECT_FALSE(m_doc.GetDataToProgram());
    EXPECT_EQ(g_nAccessEntryControllerID, controller);
    EXPECT_EQ(m_doc.m_nUsedPages, 0);
    EXPECT_GT(m_doc.m_nSmallestEE, 0);
    EXPECT_LT(m_doc.m_nSmallestEE, 128);
    const QString image = m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Tarvik23.dat"));
    const QString copy = m_doc.BuildPath(PATH_LAST_PROGRAMMED, QStringLiteral("Tarvik23.dat"));
    EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(image));

    // A command file lost in a crash: its row goes, and the controller is programmed whole again.
    ASSERT_TRUE(QFile::remove(m_doc.BuildPath(PATH_NET_COMMANDS, QStringLiteral("NetCommands100.dat"))));
    RecoverNetCommands(m_doc);
    EXPECT_EQ(m_doc.m_nNetCommandCount, 263);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(m_doc.GetDataToProgram());
    ASSERT_TRUE(queue.ClearNetCommands());
    ASSERT_TRUE(GenerateNetworkData(services, 0));
    EXPECT_EQ(m_doc.m_nNetCommandCount, 264);
}

// Program killed between the queue's commit and the new copy's name: opening the installation
// again gives the copy its name, so Program again sends only the rows already committed.
TEST_F(DocumentProgrammingTest, OpeningAfterAKillInTheCommitWindowNamesTheNewCopy) {
    const QString cvi = m_doc.GetPathName();
    const QString image = m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Tarvik23.dat"));
    const QString copy = m_doc.BuildPath(PATH_LAST_PROGRAMMED, QStringLiteral("Tarvik23.dat"));
    {
        CNetCommandQueue queue = DocumentQueue(m_doc);
        ASSERT_TRUE(ProgramControllers(DocumentProgrammingServices(m_doc, queue), 0));
        ASSERT_TRUE(queue.ClearNetCommands());
    }
    AddTenants();
    m_doc.OnCloseDocument();

    ASSERT_EQ(ExitOfChild([&] {
                  if (!m_doc.OnOpenDocument(cvi))
                      return 2;
                  CNetCommandQueue queue = DocumentQueue(m_doc);
                  CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
                  services.updateQueueCount = [] { _exit(0); }; // right after the commit
                  ProgramControllers(services, 0);
                  return 1;
              }),
              0);
    EXPECT_FALSE(QFile::exists(copy));

    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    const int committed = m_doc.m_nNetCommandCount;
    EXPECT_GT(committed, 0);
    EXPECT_LT(committed, 264);
    EXPECT_EQ(ReadWholeFile(copy), ReadWholeFile(image));
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral(".tmp")));
    EXPECT_TRUE(m_doc.GetDataToProgram());
    CNetCommandQueue queue = DocumentQueue(m_doc);
    ASSERT_TRUE(ProgramControllers(DocumentProgrammingServices(m_doc, queue), 0));
    EXPECT_EQ(m_doc.m_nNetCommandCount, committed);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

TEST_F(DocumentProgrammingTest, WhatAFormLeftOnTheRecordsetsChangesNoByte) {
    AddTenants();
    CNetCommandQueue queue = DocumentQueue(m_doc);
    CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
    ASSERT_TRUE(ProgramControllers(services, 0));
    ASSERT_TRUE(queue.ClearNetCommands());
    const QString image = m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Tarvik23.dat"));
    const QByteArray programmed = ReadWholeFile(image);

    // The views' own sorts, and a filter a find left.
    g_setUsers2.m_strSort = SortBy(QStringLiteral("LastName")).Then(QStringLiteral("FirstName"));
    g_setUsers2.m_strFilter = Crit("UserID") > 11;
    g_setUsers2.Requery();
    g_setEntryCodes.m_strSort = SortBy(QStringLiteral("dCode"));
    g_setEntryCodes.m_strFilter = Crit("UserID") == 12;
    g_setEntryCodes.Requery();
    g_setPhoneEntries2.m_strSort = SortBy(QStringLiteral("TenentName"));
    g_setPhoneEntries2.Requery();
    ASSERT_TRUE(ProgramControllers(services, 0));
    EXPECT_EQ(m_doc.m_nNetCommandCount, 0);
    EXPECT_TRUE(ReadWholeFile(image) == programmed);
}

TEST_F(DocumentProgrammingTest, TheRebuiltDirectoryReadsBackAtItsBytes) {
    AddTenants();
    // A second Access Entry controller with the same subset takes the scratch rows the first one
    // left; its image has pages taken already, so its entries lie elsewhere.
    AddAccessEntryController(4);
    {
        CTKEntryCodeChain codes;
        ASSERT_TRUE(codes.OpenImage(m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Tarvik24.dat")), true,
                                    TK_SIZE_128K, 0x24, "1.0"));
        for (int code = 0; code < 200; ++code)
            ASSERT_TRUE(codes.AddEntryCode(QString::number(5000 + code), false, false, 1, 0));
        ASSERT_TRUE(codes.SaveHeader(&codes.m_file));
    }
    CNetCommandQueue queue = DocumentQueue(m_doc);
    ASSERT_TRUE(ProgramControllers(DocumentProgrammingServices(m_doc, queue), 0));

    struct Entry {
        int code;
        int user;
        QByteArray phone;
        QByteArray name;
        bool operator==(const Entry&) const = default;
    };
    std::vector<qint64> firsts;
    for (const char* name : {"Tarvik23.dat", "Tarvik24.dat"}) {
        SCOPED_TRACE(name);
        const QByteArray image = ReadWholeFile(m_doc.BuildPath(PATH_TARVIKS, QString::fromLatin1(name)));
        const auto word = [&](qint64 at) { return int(uint8_t(image[at])) << 8 | uint8_t(image[at + 1]); };
        EXPECT_EQ(word(0xE0), 21); // capacity: one page
        EXPECT_EQ(word(0xE2), 4);  // entries in use

        // From the first entry in name order, forward links visit every tenant and come back.
        const qint64 first = OffsetAt(image, 0xE4);
        firsts.push_back(first);
        std::vector<Entry> walked;
        qint64 at = first;
        do {
            walked.push_back(
                {word(at), word(at + 10), image.mid(at + 12, 12), image.mid(at + 24, 8).trimmed()});
            const qint64 next = OffsetAt(image, at + 4);
            EXPECT_EQ(OffsetAt(image, next + 7), at) << "the next entry's back link";
            at = next;
        } while (at != first && walked.size() < 10);
        EXPECT_EQ(walked, (std::vector<Entry>{{22, 12, "*****5550102", "Abbott"},
                                              {23, 13, "*****5550103", "Ibarra"},
                                              {21, 11, "*****5550101", "Moss"},
                                              {20, 10, "*****5550100", "Zeller"}}));
        EXPECT_EQ(OffsetAt(image, 0xE7), OffsetAt(image, first + 4))
            << "the middle entry: the second of four";
    }
    EXPECT_NE(firsts[0], firsts[1]);
}

TEST_F(DocumentProgrammingTest, TheFlagIsOnDiskUntilEveryControllerIsQueued) {
    auto onDisk = [this] {
        return CIniFile(m_doc.GetPathName())
            .GetInt(QStringLiteral("Installation Settings"), QStringLiteral("Data To Program To Network"),
                    -1);
    };
    m_doc.SetDataToProgram(false);
    EXPECT_EQ(onDisk(), 0);
    m_doc.SetDataToProgram(true);
    EXPECT_EQ(onDisk(), 1); // a crash from here on still finds it

    m_doc.SetDataToProgram(false);
    CNetCommandQueue queue = DocumentQueue(m_doc);
    CProgrammingServices services = DocumentProgrammingServices(m_doc, queue);
    int whileQueueing = -1;
    services.updateQueueCount = [&] { whileQueueing = onDisk(); };
    ASSERT_TRUE(ProgramControllers(services, 0));
    EXPECT_EQ(whileQueueing, 1);
    EXPECT_EQ(onDisk(), 0);
    EXPECT_FALSE(m_doc.GetDataToProgram());
}

} // namespace
