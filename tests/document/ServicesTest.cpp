// The document's smaller services: comparing a downloaded image, the first start's template and
// demonstration, and files holding controller passwords made the owner's alone.
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Reading and writing by group and others; the execute bits are left out.
constexpr QFile::Permissions kOthers =
    QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;

// The bytes run 3, 10, 17 and so on, and repeat only after 256 positions, so comparing at slightly
// shifted offsets would show. A shorter pattern equals the start of a longer one, which the
// truncated downloads rely on.
QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + 3);
    return bytes;
}
} // namespace

TEST(DocumentServicesTest, CompareDownloadedImage) {
    TempFolder folder;
    const QString image = folder.File(QStringLiteral("Tarvik1.dat"));
    const QString download = folder.File(QStringLiteral("TKIIDownload11.cvm"));
    struct Case {
        const char* what;
        int size;
        int changeAt; // -1 none
        // A size of -1 means that no download file is written at all.
        int downloadSize;
        bool made;
        // The offset of the first difference, or COMPARE_EQUAL. Offsets 0x5F8 to 0x677 are
        // skipped, so 0x678, which is 1656, is the next one compared. A download cut at 1000
        // differs at 1000, but one cut at 0x600 ends inside the skipped range and differs at
        // 0x678. An image of 70000 bytes is compared up to offset 65534, one of exactly 65536
        // bytes up to 65535.
        int difference;
    } cases[] = {
        {"equal", 4096, -1, 4096, true, CCVDoc::COMPARE_EQUAL},
        {"first byte", 4096, 0, 4096, true, 0},
        {"skipped range start", 4096, 0x5F8, 4096, true, CCVDoc::COMPARE_EQUAL},
        {"skipped range end", 4096, 0x677, 4096, true, CCVDoc::COMPARE_EQUAL},
        {"after the range", 4096, 0x678, 4096, true, 1656},
        {"short download", 4096, -1, 1000, true, 1000},
        {"short inside the range", 4096, -1, 0x600, true, 0x678},
        {"beyond 65,535 bytes", 70000, 65535, 70000, true, CCVDoc::COMPARE_EQUAL},
        {"last compared byte", 70000, 65534, 70000, true, 65534},
        {"exactly 64 KB", 65536, 65535, 65536, true, 65535},
        {"no download", 4096, -1, -1, false, 0},
        {"empty image", 0, -1, 10, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = Pattern(c.size);
        WriteWholeFile(image, bytes);
        // Without this, the case with no download would find the file of the case before it.
        QFile::remove(download);
        if (c.downloadSize >= 0) {
            // Built from the larger of the two sizes, because a download may be longer than its
            // image, as with the empty image and its 10 bytes.
            QByteArray copy = Pattern(std::max(c.size, c.downloadSize)).left(c.downloadSize);
            // The exclusive or with a nonzero value is certain to change the byte.
            if (c.changeAt >= 0)
                copy[c.changeAt] = char(copy[c.changeAt] ^ 0x5A);
            WriteWholeFile(download, copy);
        }
        CCVDoc doc;
        doc.m_nodeSettings.m_downloadPath = download;
        // No case expects 12345, so a result that was never filled in would fail the check.
        int difference = 12345;
        EXPECT_EQ(doc.CompareDownloadedImage(image, &difference), c.made);
        if (c.made) {
            EXPECT_EQ(difference, c.difference);
        }
        // The download must be closed again on every outcome, also when the comparison could not
        // be made.
        EXPECT_FALSE(doc.m_nodeSettings.m_downloadFile.isOpen());
    }
    CCVDoc doc;
    int difference = 0;
    EXPECT_FALSE(doc.CompareDownloadedImage(QString(), &difference));
}

TEST(DocumentServicesTest, SmallServices) {
    CCVDoc doc;
    doc.m_strInstallationFolder = QStringLiteral("/srv/Site");
    // Network and node follow each other as digits: network 8, node 1 gives 81.
    EXPECT_EQ(doc.GetDownloadFileName(8, 1), QStringLiteral("/srv/Site/Tarviks/TKIIDownload81.cvm"));
    EXPECT_EQ(doc.GetDownloadFileName(2, 3), QStringLiteral("/srv/Site/Tarviks/TKIIDownload23.cvm"));

    doc.m_nUsedPages = 5;
    // 5 + 3 is 8; 8 - 20 would be -12 and is held at 0. The new count is also the return value.
    EXPECT_EQ(doc.AddUsedPages(3), 8);
    EXPECT_EQ(doc.AddUsedPages(-20), 0);
    EXPECT_EQ(doc.AddUsedPages(0), 0);

    const uint8_t bytes[4][4] = {
        {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x80, 0x01, 0x10, 0x03}, {1, 2, 4, 8}};
    // The third row has one bit in each of its first three bytes and two in 0x03, which makes 5.
    const int counts[4] = {0, 32, 5, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CCVDoc::CountSetBits(&bytes[i][0], &bytes[i][1], &bytes[i][2], &bytes[i][3]), counts[i]);

    const struct {
        bool a, b, c, d;
        const char* text;
    } subsets[] = {
        {true, true, true, true, "All"},    {false, false, false, false, "None"},
        {true, false, false, true, "A, D"}, {true, true, false, true, "A, B, D"},
        {false, true, false, false, "B"},   {true, false, true, true, "A, C, D"},
    };
    for (const auto& s : subsets) {
        // GetEntryRelaysText takes the relays from the current fields of the program-wide
        // recordset, so the test sets those directly without opening it.
        g_setPhoneEntries2.m_SubsetA = s.a;
        g_setPhoneEntries2.m_SubsetB = s.b;
        g_setPhoneEntries2.m_SubsetC = s.c;
        g_setPhoneEntries2.m_SubsetD = s.d;
        // Starts with other text to show that the result replaces it; the same text comes back
        // both ways.
        QString text = QStringLiteral("old");
        EXPECT_EQ(doc.GetEntryRelaysText(text), QString::fromLatin1(s.text));
        EXPECT_EQ(text, QString::fromLatin1(s.text));
    }

    bool icon = false;
    // The flag starts as false, so the first check shows that the signal was sent and the second
    // that it carries the new value.
    QObject::connect(&doc, &CCVDoc::DataToProgramChanged, [&](bool flag) { icon = flag; });
    doc.SetDataToProgram(true);
    EXPECT_TRUE(icon);
    doc.SetDataToProgram(false);
    EXPECT_FALSE(icon);
}

TEST_F(DocumentTest, FirstStartWritesTheTemplateAndTheDemonstration) {
    const QString home = Home();
    const QString templateFolder = home + QStringLiteral("/New Installation");
    // The test has started nothing itself yet: the template was already written by the fixture's
    // setup.
    for (const char* file :
         {"New installation.cvi", "Tarviks/GlobalSettings.dat", "Database/Users2.mdb",
          "Database/Tarviks2.mdb", "Database/EntryNumbers2.mdb", "Database/EntryNumbersTemp.mdb",
          "Database/NetCommands.mdb", "Database/NetworkNodes.mdb"})
        EXPECT_TRUE(QFileInfo(templateFolder + u'/' + QString::fromLatin1(file)).isFile()) << file;
    EXPECT_EQ(QFileInfo(templateFolder + QStringLiteral("/Tarviks/GlobalSettings.dat")).size(), 2048);
    // Installation files hold controller passwords: readable by their owner only.
    for (const char* file :
         {"Tarviks/GlobalSettings.dat", "Database/NetworkNodes.mdb", "New installation.cvi"})
        EXPECT_EQ(QFileInfo(templateFolder + u'/' + QString::fromLatin1(file)).permissions() &
                      (QFile::ReadGroup | QFile::ReadOther),
                  QFile::Permissions())
            << file;

    // Marks this as a first launch, which makes EnsureProgramFiles add the demonstration
    // installation.
    theApp.m_acbProgramSetting.m_nFirstLaunch = 1;
    EnsureProgramFiles();
    const QString demo =
        home + QStringLiteral("/Installations/Dudu Zavuzuridazev(DEMO)/Dudu Zavuzuridazev(DEMO).cvi");
    ASSERT_TRUE(QFileInfo(demo).isFile());
    const QFileInfoList images =
        QDir(QFileInfo(demo).absolutePath() + QStringLiteral("/Tarviks")).entryInfoList(QDir::Files);
    ASSERT_EQ(images.size(), 3);
    for (const QFileInfo& image : images)
        EXPECT_EQ(image.permissions() & kOthers, QFile::Permissions()) << image.fileName().toStdString();
    ASSERT_TRUE(m_doc.OnOpenDocument(demo));
    EXPECT_EQ(m_doc.GetTitle(), QStringLiteral("Dudu Zavuzuridazev(DEMO)"));
    // Moves to the last row before counting, so that the count takes in the whole set: a row for
    // each of 8 networks.
    g_setTKNetworks.MoveLast();
    EXPECT_EQ(g_setTKNetworks.GetRecordCount(), 8);
    m_doc.OnCloseDocument();

    // A later start leaves an existing template alone.
    const QByteArray cvi = ReadWholeFile(templateFolder + QStringLiteral("/New installation.cvi"));
    EXPECT_TRUE(EnsureNewInstallationTemplate(home, QStringLiteral("111111")));
    EXPECT_EQ(ReadWholeFile(templateFolder + QStringLiteral("/New installation.cvi")), cvi);
}

TEST_F(DocumentTest, FilesWithControllerPasswordsAreMadeTheOwnersAloneWhenOpened) {
    const QString cvi = MakeInstallation(QStringLiteral("Loose"));
    const QString folder = QFileInfo(cvi).absolutePath();
    // One file of each kind: the global settings, a controller's image, a download and the copy
    // last programmed. The test adds no controller rows to go with them.
    const QStringList files{
        QStringLiteral("Tarviks/GlobalSettings.dat"), QStringLiteral("Tarviks/Tarvik9.dat"),
        QStringLiteral("Tarviks/TKIIDownload11.cvm"), QStringLiteral("Last Programmed On Net/Tarvik9.dat")};
    QDir().mkpath(folder + QStringLiteral("/Last Programmed On Net"));
    for (const QString& file : files) {
        // The settings file came with the installation and keeps its contents, as the open has to
        // read it; the others are made here with filler.
        if (!QFileInfo::exists(folder + u'/' + file))
            WriteWholeFile(folder + u'/' + file, "908070");
        // Loosened before the open, so the strict modes found afterwards are the open's own doing.
        ASSERT_TRUE(QFile::setPermissions(folder + u'/' + file, QFile::ReadOwner | QFile::WriteOwner |
                                                                    QFile::ReadGroup | QFile::ReadOther));
    }
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    for (const QString& file : files)
        EXPECT_EQ(QFileInfo(folder + u'/' + file).permissions() &
                      (kOthers | QFile::ReadOwner | QFile::WriteOwner),
                  QFile::ReadOwner | QFile::WriteOwner)
            << file.toStdString();
}
