// lumetta's reader of an image: the tables against golden copies, bad, short and odd files, damaged
// chains, event order and lines, firmware version and phone numbers.
#include "ModuleImage.h"
#include "FixtureImage.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
QString GoldenFolder(const char* set) {
    return QStringLiteral(CORVANE_SOURCE_DIR "/tests/viewer/golden/") + set;
}

// A file that cannot be opened reads as a marker text, so a golden copy that is absent differs
// from a table that is merely empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Collects the reader's messages instead of showing them.
class MessageLog {
public:
    // The handler holds this object's address, so the destructor must take it out again before
    // m_texts is gone; a message that came later would otherwise write to a dead object.
    MessageLog() {
        SetViewerMessageHandler([this](const QString& text) { m_texts << text; });
    }
    ~MessageLog() { SetViewerMessageHandler(nullptr); }
    QStringList m_texts;
};

// The result starts at -1, a value no test expects, so a read that never took place cannot pass
// for 0 or 2.
struct ReadResult {
    int result = -1;
    CModuleImage image;
};

// Closes the file and opens it again so that the bytes are flushed and reading starts at the
// front. The file is gone on return, so the image must have taken all it needs by then. The result
// comes back through a parameter because ASSERT_TRUE works only in functions returning void; when
// one fails, the caller runs on.
void ReadBytes(const QByteArray& bytes, ReadResult& out) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("image.cvm")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    out.result = out.image.Read(file);
}

// Exports the image and compares every table file with its golden copy, byte for byte.
void ExpectGoldenTables(CModuleImage& image, const char* set) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("HTML"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(image.ExportAll(folder)) << image.GetExportError().toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 17);
    // With this variable set, the golden copies are made from the tables just written. QFile::copy
    // does not overwrite, so a golden copy that already exists stays as it is and must be deleted
    // first to be renewed.
    if (qEnvironmentVariableIsSet("LUMETTA_WRITE_GOLDEN")) {
        QDir().mkpath(GoldenFolder(set));
        for (const char* name : CModuleImage::kTableNames)
            QFile::copy(QDir(folder).filePath(QString::fromLatin1(name)),
                        QDir(GoldenFolder(set)).filePath(QString::fromLatin1(name)));
    }
    for (const char* name : CModuleImage::kTableNames) {
        const QByteArray written = ReadAll(QDir(folder).filePath(QString::fromLatin1(name)));
        const QByteArray golden = ReadAll(QDir(GoldenFolder(set)).filePath(QString::fromLatin1(name)));
        EXPECT_EQ(written.toStdString(), golden.toStdString()) << name;
    }
}
} // namespace

TEST(ModuleImage, FixtureWritesTheGoldenTables) {
    MessageLog messages;
    ReadResult read;
    ReadBytes(BuildFixtureImage().Bytes(), read);
    EXPECT_EQ(read.result, 0);
    EXPECT_TRUE(messages.m_texts.isEmpty());
    EXPECT_EQ(read.image.GetPages().size(), 14u);
    ExpectGoldenTables(read.image, "fixture");
}

// One changed byte at offset 1 is enough to refuse the file. The header is then all zero although
// the file holds a full one, no page is kept, and exporting still succeeds, with tables that have
// their own golden set.
TEST(ModuleImage, BadSignatureWritesDefaultTablesFromAZeroHeader) {
    MessageLog messages;
    TestImageWriter image = BuildFixtureImage();
    image.Set(0x01, 0x56);
    ReadResult read;
    ReadBytes(image.Bytes(), read);
    EXPECT_EQ(read.result, 2);
    EXPECT_EQ(messages.m_texts, QStringList{QStringLiteral("Not a valid memory module file")});
    const auto& header = read.image.GetHeader();
    EXPECT_TRUE(std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(read.image.GetPages().empty());
    ExpectGoldenTables(read.image, "zero");
}

// The result alone does not tell the causes apart: 2 also stands for a bad signature, but there a
// message is given and here none may be.
TEST(ModuleImage, ShortOrOddFilesReadWhatIsThere) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int result;
        size_t pages;
    };
    TestImageWriter headerOnly = BuildFixtureImage();
    headerOnly.Truncate(2048);
    TestImageWriter shortHeader = BuildFixtureImage();
    shortHeader.Truncate(100);
    TestImageWriter shortPage = BuildFixtureImage();
    // Three whole pages of 1024 bytes and 11 bytes of a fourth: 2048 + 3072 + 11 = 5131 bytes. The
    // fourth still counts as a page, and its last byte read has index 10, which is the one checked
    // further down.
    shortPage.Truncate(2048 + 1024 * 3 + 11);
    TestImageWriter noPages(0x30, 0);
    const Case cases[] = {
        {"header only", headerOnly.Bytes(), 2, 1},
        {"short header", shortHeader.Bytes(), 2, 0},
        {"short fourth page", shortPage.Bytes(), 2, 4},
        {"type 0x30", noPages.Bytes(), 0, 0},
    };
    for (const Case& c : cases) {
        MessageLog messages;
        ReadResult read;
        ReadBytes(c.bytes, read);
        EXPECT_EQ(read.result, c.result) << c.what;
        EXPECT_EQ(read.image.GetPages().size(), c.pages) << c.what;
        EXPECT_TRUE(messages.m_texts.isEmpty()) << c.what;
        // Chains pointing past the pages read end there; the tables are still written.
        QTemporaryDir dir;
        EXPECT_TRUE(read.image.ExportAll(dir.path())) << c.what;
    }
    MessageLog messages;
    ReadResult read;
    ReadBytes(shortPage.Bytes(), read);
    EXPECT_EQ(read.image.GetPages()[3].m_data[10], 100);
    EXPECT_EQ(read.image.GetPages()[3].m_data[12], 0) << "the missing bytes of a short page stay zero";
    ReadBytes(noPages.Bytes(), read);
    // No page is read from this image, yet the total is 2, so the two counts must not be taken for
    // each other. The same ReadResult is used twice, so the second Read has to replace what the
    // first left.
    EXPECT_EQ(read.image.GetTotalPages(), 2);
}

// The walk has to end both at a page it has already visited and at a page number it does not have.
// Either way the pages up to there count: 13 and 0, with 84 events each, so 168 in all.
TEST(ModuleImage, CyclicOrRunawayEventLogChainStillEnds) {
    TestImageWriter image = BuildFixtureImage();
    image.LinkPage(0, 13); // 13 -> 0 -> 13
    SetTestEvent(image, 0, 5, {15, 36, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0});
    ReadResult read;
    ReadBytes(image.Bytes(), read);
    EXPECT_EQ(read.image.WalkChain(CModuleImage::CHAIN_EVENT_LOG, -1), (std::vector<int>{13, 0}));
    EXPECT_EQ(read.image.GetSortedEvents().size(), 2u * 84u);

    image.LinkPage(0, 40); // past the pages read
    ReadBytes(image.Bytes(), read);
    EXPECT_EQ(read.image.WalkChain(CModuleImage::CHAIN_EVENT_LOG, -1), (std::vector<int>{13, 0}));
    QTemporaryDir dir;
    // The event put in above must still reach the exported table though the chain is broken behind
    // it; its year 36 is written as 26.
    ASSERT_TRUE(read.image.ExportAll(dir.path()));
    EXPECT_TRUE(
        ReadAll(dir.filePath(QStringLiteral("Eventlog.txt"))).contains("05/05/26 00:00:00| |Time Set|\r\n"));
}

TEST(ModuleImage, EventsSortNewestFirstAcrossYears) {
    // Byte 1 holds the year; bytes 2 to 4 hold month, day and minute of the day packed from high
    // bits to low, so within one year a larger number is a later time. Across years that fails: 1
    // January packs to 1081344 and 31 December to 13598720, so the year has to be compared first.
    auto record = [](int year, int month, int day, int minute) {
        CEventRecord r{};
        const int v = (month << 20) | (day << 15) | (minute << 4);
        r[1] = uint8_t(year);
        r[2] = uint8_t(v >> 16);
        r[3] = uint8_t(v >> 8);
        r[4] = uint8_t(v);
        return r;
    };
    struct Case {
        CEventRecord a, b;
        int expected;
    };
    const Case cases[] = {
        {record(36, 1, 1, 0), record(35, 12, 31, 0), -1}, // January of the later year first
        {record(35, 12, 31, 0), record(36, 1, 1, 0), 1},
        {record(30, 12, 31, 0), record(36, 1, 1, 0), 1}, // years apart: still the newer first
        {record(36, 3, 1, 61), record(36, 3, 1, 60), -1},
        {record(36, 3, 1, 60), record(36, 3, 1, 60), 0}, // the same second
    };
    for (const Case& c : cases)
        EXPECT_EQ(CModuleImage::CompareEvents(c.a, c.b), c.expected);
}

TEST(ModuleImage, EventLines) {
    // Channel names come from the fixture: A "Front Door", B starts with a zero byte, C "Garage", D blank.
    ReadResult read;
    ReadBytes(BuildFixtureImage().Bytes(), read);
    const char* stamp = "03/14/26 08:30:12|";
    // The columns are not in byte order: m goes to byte 9 of the record, c to byte 10, and d5 to
    // d8 to bytes 5 to 8.
    struct Case {
        int type, m, c, d5, d6, d7, d8;
        const char* line; // after the time stamp; nullptr: no line
    };
    // How the values are read, by example. In type 4 the low two bits of m pick the channel, bit 2
    // adds Access Denied and the high digit picks the text: 0x35 gives B, denied, Access Grant.
    // Numbers take the high byte first: 0x01, 0x02 is 258. Entry codes are read backwards, one
    // digit per half byte, and F is skipped: 1F FF FF 32 gives 231. In type 9 the top bit of c
    // means Close and the rest is the time zone: 0x83 closes in zone 3, and zone 0 gives no line.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, nullptr},
        {1, 0, 0, 0, 0, 0, 0, " |System Error|"},
        {2, 0, 0, 0, 0, 0, 0, " |Obstacle Transmitter #1|"},
        {2, 5, 0, 0, 0, 0, 0, " |Obstacle Transmitter #2 Low Battery|"},
        {2, 6, 0, 0, 0, 0, 0, " |Obstacle Transmitter|"},
        {3, 4, 0, 0, 0, 0, 0, " |Remote Access Programming Mode|"},
        {3, 7, 0, 0, 0, 0, 0, nullptr},
        {4, 0x00, 0, 0, 0, 0, 0, "Open   Channel [A]  Front Door||"},
        {4, 0x35, 0, 0, 0, 0, 0, "Open   Channel [B]   |Access Grant  Access Denied|"},
        {4, 0x23, 0, 0x01, 0x02, 0, 0, "Open   Channel [D]  |Block Transmitter 258|"},
        {4, 0x46, 4, 0x12, 0x34, 0, 0, "Open   Channel [C]  Garage|Entry Code 4321  Access Denied|"},
        {4, 0x40, 0x0C, 0x12, 0x34, 0x56, 0x78, "Open   Channel [A]  Front Door|Entry Code 87654321|"},
        {4, 0x60, 0, 0xFF, 0xFF, 0, 0, "Open   Channel [A]  Front Door|Block Card 65535|"},
        {5, 0x6D, 0, 0, 0, 0, 0, "       Channel [B]   |Channel Locked Closed, Transmitter 6|"},
        {5, 0x02, 0, 0, 0, 0, 0, "       Channel [C]  Garage|Channel Locked Open, Activated at panel|"},
        {6, 0x60, 0, 0, 0, 0, 0, "       Channel [A]  Front Door|Channel Unlocked Priority Access|"},
        {6, 0x71, 0, 0, 0, 0, 0, "       Channel [B]   |Channel Unlocked Activated by PC|"},
        {6, 0x30, 0, 0, 0, 0, 0, "       Channel [A]  Front Door|Channel Unlocked Manual|"},
        {7, 0x83, 0, 0, 0, 0, 0, "       Channel [D]  |Postal Lock Open|"},
        {7, 0x02, 0, 0, 0, 0, 0, "       Channel [C]  Garage|Request to exit|"},
        {7, 0x70, 0, 0, 0, 0, 0, "       Channel [A]  Front Door|PC Command|"},
        {7, 0x30, 0, 0, 0, 0, 0, "       Channel [A]  Front Door|Lock Open Request|"},
        {8, 2, 0, 0, 0, 0, 0, " |System Error Out of Memory|"},
        {8, 3, 0, 0, 0, 0, 0, " |System Error EEPROM Write Failure|"},
        {8, 4, 0, 0, 0, 0, 0, " |System Error|"},
        {9, 1, 0x83, 0, 0, 0, 0, "Close  Channel [B]   |Time Zone 3|"},
        {9, 2, 0x0F, 0, 0, 0, 0, "Open   Channel [C]  Garage|Time Zone 15|"},
        {9, 5, 0x01, 0, 0, 0, 0, "Open   Channel [F]  |Time Zone 1|"},
        {9, 1, 0x80, 0, 0, 0, 0, nullptr},
        {10, 0x80, 0, 0, 0, 0, 0, "       Channel [A]  Front Door|Door Alarm Off|"},
        {10, 0x01, 0, 0, 0, 0, 0, "       Channel [B]   |Door Alarm On|"},
        {11, 0x82, 0, 0x00, 0x03, 0, 0, "       Channel [C]  Garage|Phone [0003] Zoe Adams|"},
        {11, 0x00, 0, 0xFF, 0xFF, 0, 0, " |Phone [65535] adams [Dial in]|"},
        {11, 0x00, 0, 0x00, 0x2A, 0, 0, " |Phone [0042]  [Dial in]|"},
        {12, 0x04, 0, 0, 0, 0, 0, "       Channel [C]  Garage|Emergency Lock Open|"},
        {12, 0x03, 0, 0, 0, 0, 0, " |Emergency Lock Open|"},
        {13, 0, 0, 0, 0, 0, 0, nullptr},
        {14, 0x20, 0, 0x01, 0x00, 0, 0, " |Access denied, Transmitter [256]|"},
        {14, 0x21, 0, 0x00, 0x07, 0, 0, " |Access denied, Card [7]|"},
        {14, 0x22, 0, 0x1F, 0xFF, 0xFF, 0x32, " |Access denied, Entry Code [231]|"},
        {14, 0x30, 0, 0x00, 0x09, 0, 0, " |Unknown Transmitter [9]|"},
        {14, 0x31, 0, 0x30, 0x39, 0, 0, " |Unknown Card [12345]|"},
        {14, 0x32, 0, 0x98, 0x76, 0x54, 0x32, " |Unknown Entry Code [23456789]|"},
        {14, 0x25, 0, 0, 0, 0, 0, " ||"},
        {15, 0, 0, 0, 0, 0, 0, " |Time Set|"},
        {16, 0, 0, 0, 0, 0, 0, nullptr},
        {255, 0, 0, 0, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        CEventRecord r{};
        // Month 3, day 14, minute 510 of the day and a last part of 3, which counts steps of four
        // seconds, so the time reads 08:30:12.
        const int v = (3 << 20) | (14 << 15) | ((8 * 60 + 30) << 4) | 3;
        r = {uint8_t(c.type),  36,
             uint8_t(v >> 16), uint8_t(v >> 8),
             uint8_t(v),       uint8_t(c.d5),
             uint8_t(c.d6),    uint8_t(c.d7),
             uint8_t(c.d8),    uint8_t(c.m),
             uint8_t(c.c),     0};
        // Starting from x shows that FormatEvent appends: earlier text must stay, and a record
        // without a line must add nothing, not even a line end.
        QByteArray out = "x";
        read.image.FormatEvent(r, out);
        const QByteArray expected = c.line ? "x" + QByteArray(stamp) + c.line + "\r\n" : QByteArray("x");
        EXPECT_EQ(out.toStdString(), expected.toStdString()) << "type " << c.type << " m " << c.m;
    }
}

// The rule is not a plain minimum: 50f is shown and 50e is not, yet 215 and 0zz are. The slash and
// the brace are the characters next to 0 and z, just outside the range those cases use. A zero
// byte among the three also gives Unknown.
TEST(ModuleImage, FirmwareVersionText) {
    // Three stored characters, shown as the first, a dot and the other two.
    const std::pair<QByteArray, const char*> cases[] = {
        {"215", "2.15"},
        {"0zz", "0.zz"},
        {"50f", "5.0f"},
        {"50e", "Unknown"},
        {"5/1", "Unknown"},
        {"{10", "Unknown"},
        {QByteArray("5") + '\0' + '1', "Unknown"},
    };
    for (const auto& [stored, text] : cases) {
        TestImageWriter image(0x70, 14);
        image.SetText(0x0E, stored, 3);
        ReadResult read;
        ReadBytes(image.Bytes(), read);
        EXPECT_EQ(read.image.GetFirmwareVersion().toStdString(), text) << stored.toStdString();
    }
}

// The length decides: 11, 10 and 7 digits get separators, 9 and 12 stay as they are, and 14 are
// cut to the first 12. An empty number stays empty.
TEST(ModuleImage, PhoneNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"18005550199", "1 (800) 555-0199"},
        {"6135550100", "(613) 555-0100"},
        {"5550123", "555-0123"},
        {"613555010", "613555010"},
        {"", ""},
        {"123456789012", "123456789012"},
        {"12345678901234", "123456789012"},
    };
    for (const auto& [digits, text] : cases)
        EXPECT_EQ(FormatPhoneNumber(digits).toStdString(), text) << digits;
}

TEST(ModuleImage, ExportStopsAtATableThatCannotBeWritten) {
    ReadResult read;
    ReadBytes(BuildFixtureImage().Bytes(), read);
    QTemporaryDir dir;
    // ExportAll does not make the folder, so the very first table fails, and the error names it.
    EXPECT_FALSE(read.image.ExportAll(dir.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(read.image.GetExportError().contains(QStringLiteral("TimeZones.txt")));
    // A folder in place of the fourth table: the three before it stay written, nothing after it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Cardholders.txt")));
    EXPECT_FALSE(read.image.ExportAll(dir.path()));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ValidationGroups.txt"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Eventlog.txt"))));
}
