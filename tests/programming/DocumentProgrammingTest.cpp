#include "RunSink.h"
#include "application/ProgramHelpers.h"
#include "application/ProgrammingData.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "memory_image/TKPageFile.h"

namespace {

// Programming through an installation the document opened.
class DocumentProgrammingTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        ResetProgramTarget();
        ASSERT_TRUE(m_doc.OnOpenDocument(MakeInstallation(QStringLiteral("Quay Street"))));
        g_setTarviks2.AddNew();
        g_setTarviks2.m_NodeID = 2;
        g_setTarviks2.m_NetAddress = 2;
        g_setTarviks2.m_NodeAddress = 3;
        g_setTarviks2.m_AccessEntry = true;
        g_setTarviks2.m_FileName = QStringLiteral("Tarvik23.dat");
        g_setTarviks2.Update();
        controller = long(g_setTarviks2.GetLastModifiedBookmark());
        CTKPageFile image;
        ASSERT_TRUE(image.OpenImage(m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Tarvik23.dat")), true,
                                    TK_SIZE_128K, 0x23, "1.0"));
    }
    void TearDown() override {
        ResetProgramTarget();
        DocumentTest::TearDown();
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

} // namespace
