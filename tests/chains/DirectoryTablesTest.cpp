// The telephone directory tables built from the installation's rows: the links written back, and a
// database error that ends the build.
#include "ChainFixture.h"

#include "database/DefaultDisplayMessages.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetDisplayMessages.h"
#include "database/SetPhoneEntries2.h"
#include "memory_image/PhoneDirectory.h"

namespace {

// The directory built from the installation's recordsets, the scratch table filled by the test
// as the document fills it.
class DirectoryTablesTest : public ChainTest {
protected:
    void SetUp() override {
        m_database = m_folder.File("Database");
        CreateNewInstallationDatabases(m_database, "908070");
        for (CRecordset* set : std::initializer_list<CRecordset*>{&m_directory, &m_scratch, &m_messages}) {
            set->m_strFolder = m_database;
            set->Open();
        }
    }

    void AddRow(CSetPhoneEntries2& set, int code, long user, const QString& name, const QString& phone) {
        set.AddNew();
        set.m_EntryNumberID = code + 1;
        set.m_DirectoryCode = code;
        set.m_UserID = qint32(user);
        set.m_TenentName = name;
        set.m_PhoneNumber = phone;
        set.Update();
    }

    QString m_database;
    CSetPhoneEntries2 m_directory;
    CSetTempPhoneEntries m_scratch;
    CSetDisplayMessages m_messages;
};

TEST_F(DirectoryTablesTest, BuildWritesTheLinksBack) {
    const QString names[] = {"Baker", "adams", "Zed", "", "carl"};
    const long users[] = {11, 12, 13, 0, 15};
    for (int code = 0; code < 5; ++code) {
        AddRow(m_directory, code, users[code], names[code], "100");
        AddRow(m_scratch, code, users[code], names[code], "100");
    }
    CTKRecordsetDirectoryTables tables(m_directory, m_scratch, m_messages);
    const QString path = NewImage();
    CTKPhoneDirectory directory;
    ASSERT_TRUE(directory.OpenImage(path, false, 0, 0, nullptr));
    directory.BuildDirectory(tables);
    ASSERT_TRUE(directory.SaveHeader(&directory.m_file));

    // Entry k lies at 0x800 + 16 + 48k; name order: adams, Baker, carl, Zed.
    const long entry[] = {0x8810, 0x8840, 0x8870, 0x88A0, 0x88D0};
    const int order[] = {1, 0, 4, 2};
    m_scratch.Requery();
    for (int code = 0; code < 5; ++code, m_scratch.MoveNext()) {
        ASSERT_FALSE(m_scratch.IsEOF());
        EXPECT_EQ(m_scratch.m_EEAddress, entry[code]) << code;
        if (users[code] == 0) {
            EXPECT_EQ(m_scratch.m_ForwardLink, 0);
            continue;
        }
        const int k = int(std::find(order, order + 4, code) - order);
        EXPECT_EQ(m_scratch.m_ForwardLink, entry[order[(k + 1) % 4]]) << code;
        EXPECT_EQ(m_scratch.m_BackLink, entry[order[(k + 3) % 4]]) << code;
    }
    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, 0xE0, 10), (std::vector<int>{0, 21, 0, 4, 0, 0x88, 0x40, 0, 0x88, 0x10}));
    EXPECT_EQ(Bytes(file, 0x840 + 4, 6), (std::vector<int>{0, 0x88, 0x10, 0, 0x88, 0x70}));
    EXPECT_EQ(file.mid(3 * PAGE + 16, 24), QByteArray(g_astrDefaultDisplayMessages[0]));
    EXPECT_EQ(file.mid(3 * PAGE + 16 + 39 * 25, 24), QByteArray(g_astrDefaultDisplayMessages[39]));
}

TEST_F(DirectoryTablesTest, DatabaseErrorEndsTheBuild) {
    // A table that cannot be read: one box with the error's own text, and the header's capacity and
    // name-order addresses stay as they were (an unreadable directory is not an empty one).
    AddRow(m_directory, 0, 1, "A", "1");
    struct Case {
        const char* what;
        CRecordset* closed;
    };
    const Case cases[] = {{"scratch table", &m_scratch}, {"directory table", &m_directory}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.closed->Close();
        CTKRecordsetDirectoryTables tables(m_directory, m_scratch, m_messages);
        tables.m_prepareTables = [](auto&) { return true; };
        tables.m_directorySize = [] { return 0; };
        const QString path = NewImage(QString("Error%1.dat").arg(c.what));
        CTKPhoneDirectory directory;
        ASSERT_TRUE(directory.OpenImage(path, false, 0, 0, nullptr));
        for (int offset = 0xE0; offset < 0xEA; ++offset)
            directory.SetByte(offset, 0x11);
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        directory.BuildDirectory(tables);
        ASSERT_EQ(boxes.Count(), 1);
        EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
        EXPECT_FALSE(boxes.Texts()[0].contains("DAO"));
        EXPECT_EQ(directory.GetChainPageCount(14), 0);
        for (int offset : {0xE0, 0xE1, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9})
            EXPECT_EQ(directory.GetByte(offset), 0x11) << offset;
        c.closed->Open();
    }
}

} // namespace
