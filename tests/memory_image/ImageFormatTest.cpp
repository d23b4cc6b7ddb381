// The controller image file byte for byte: the defaults of a new image, the allocation table, the
// load rules of each size code, short files, and the header written in file order.
#include "ImageFiles.h"
#include "memory_image/TKMemory.h"
#include "memory_image/TKPageFile.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Later entries win where fields overlap, since ExpectedHeader copies them in list order over a
// header of zeros.
struct Field {
    int offset;
    QByteArray bytes;
};

// Takes ints so that values from 0x80 up need no cast; only the low byte of each is kept.
QByteArray B(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray Blanks(int n) {
    return QByteArray(n, ' ');
}

// The text may have at most 24 characters. The fields at 0x678 and 0x738 join several of these, so
// a longer one would shift those behind it.
QByteArray Text24(const char* text) {
    QByteArray out(text);
    return out + Blanks(24 - int(out.size()));
}

// The defaults of a new controller header, written out of the byte map by hand.
QByteArray ExpectedHeader(uint8_t code, uint8_t node, QByteArray version, std::vector<Field> pat) {
    // Offsets are those of the header in memory, where the node sits at 0x2E2; InFileOrder turns
    // the result into the bytes of a file.
    std::vector<Field> fields = {
        {0x000, B({0x20, 0x55, code})},
        {0x00E, version},
        {0x012, B({2, 3, 7, 8})},
        {0x016, B({2})},
        {0x0EA, B({60})},
        {0x0EE, B({3})},
        {0x160, B({0, 0, '9', '0', '8', '0', '7', '0'})},
        {0x168, B({0, 0, '9', '0', '8', '0', '7', '0'})},
        {0x170, B({0, 2, 0, 0, 0, 0, 0, 0})},
        {0x180, B({0, 0x90, 0, 2, 0, 0, 0, 0})},
        {0x188, B({0, 0x50, 0, 2, 0, 0, 0, 0})},
        {0x190, B({0, 0, 0, 2, 0, 0, 0, 0})},
        {0x198, B({0, 0, 0, 2, 0, 0, 0, 0})},
        {0x1A8, Blanks(24)},
        {0x1C8, Blanks(24)},
        {0x2E0, B({0, 0, node, 0, 0, 0, 0, 0}) + Blanks(24)},
        {0x678, Blanks(4 * 24) + Text24("Channel A") + Text24("Channel B") + Text24("Channel C") +
                    Text24("Channel D")},
        {0x738, Text24("ATH0E0&D0S37=9F8&Q0L3") + Text24("ATS0=0Q0N0&W0Z") + Text24("ATH0")},
        {0x7C8, QByteArray("908070")},
    };
    // Eight 32-byte entries, each with 24 blanks from its byte 8. The last one's text runs from
    // 0x2C8 to 0x2DF and so ends just before the entry at 0x2E0.
    for (int i = 0; i < 8; ++i)
        fields.push_back({0x1E0 + 32 * i + 8, Blanks(24)});
    // Eight 30-byte records with blanks from byte 6. The last starts at 0x300 + 210 = 0x3D2, so
    // the two single fields added below lie in the six bytes ahead of a text and overwrite no
    // blanks.
    for (int d = 0; d < 8; ++d)
        fields.push_back({0x300 + 30 * d + 6, Blanks(24)});
    fields.push_back({0x302, B({4})});
    fields.push_back({0x3D2, B({0x80, 5})});
    for (int g = 0; g < 16; ++g)
        fields.push_back({0x3F0 + 8 * g + 6, B({0x23, 0x78})});
    // The allocation table comes from the caller because it depends on the size code; a
    // header-only image passes none and keeps zeros there.
    for (const Field& f : pat)
        fields.push_back(f);

    QByteArray header(2048, '\0');
    // Each field replaces as many bytes as it holds, so the header stays at 2048 bytes and
    // whatever no field names stays zero.
    for (const Field& f : fields)
        header.replace(f.offset, f.bytes.size(), f.bytes);
    return header;
}

// Works on its own copy and is its own inverse: node 5, at 0x2E2 in memory, lands at 0x2E1 in the
// file, and a second call would bring it back.
QByteArray InFileOrder(QByteArray header) {
    std::swap(header[0x2E1], header[0x2E2]);
    return header;
}

// One 8-byte entry per 32 KB bank: 0x80 with the bank number, the count of free pages, two zeros,
// and a map with one bit per page, lowest page in the lowest bit. Bank 0 has 30 free pages and
// 0xFC because the 2048-byte header fills its first two 1 KB pages.
const std::vector<Field> kPat128K = {
    {0x020, B({0x80, 30, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF})},
    {0x028, B({0x81, 32, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
    {0x030, B({0x82, 32, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
    {0x038, B({0x83, 32, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
};

// Copies the bytes in memory order, so a later change to the image does not alter the result.
QByteArray HeaderOf(const CTKMemory& image) {
    return QByteArray(reinterpret_cast<const char*>(image.m_header.data()), 2048);
}

class ImageFormatTest : public MemoryImageTest {
protected:
    TempFolder folder;
};

TEST_F(ImageFormatTest, NewLargeImageHoldsEveryDefaultByteForByte) {
    const QString path = folder.File("Tarvik1.dat");
    CTKMemory created;
    ASSERT_TRUE(created.OpenImage(path, true, 0x50, 5, "230"));

    const QByteArray expected = ExpectedHeader(0x50, 5, "230", kPat128K);
    const QByteArray file = ReadWholeFile(path);
    // Size code 0x50 gives 4 banks of 32 pages of 1024 bytes, 131072 in all.
    ASSERT_EQ(file.size(), 131072);
    EXPECT_EQ(At(file, 0x2E1), 5);
    EXPECT_EQ(At(file, 0x2E2), 0);
    EXPECT_EQ(file.left(2048), InFileOrder(expected));
    EXPECT_EQ(file.mid(2048), QByteArray(131072 - 2048, '\0'));
    EXPECT_EQ(HeaderOf(created), expected);
    // Creating also takes the saved copy, so a new image starts with no header change pending.
    EXPECT_EQ(created.m_savedHeader, created.m_header);

    g_bReportMemoryErrors = true; // a mismatch of the free-page check would fail the test
    CTKPageFile loaded;
    ASSERT_TRUE(loaded.OpenImage(path, false, 0, 0, nullptr));
    EXPECT_EQ(HeaderOf(loaded), expected);
    EXPECT_EQ(loaded.m_header[0x2E1], 0);
    EXPECT_EQ(loaded.m_header[0x2E2], 5);
    EXPECT_EQ(loaded.m_memorySize, 0x20000u);
    // 128 pages less the two under the header, which is also the sum of the table's counts, 30 + 3
    // * 32.
    EXPECT_EQ(loaded.GetFreePageCount(), 126);
    EXPECT_EQ(loaded.GetTotalPages(), 128);
}

TEST_F(ImageFormatTest, AllocationTableFollowsTheSizeCode) {
    struct Case {
        uint8_t code;
        qint64 length;
        int banks;
        int freePages;
    } cases[] = {
        {0x60, 0x10000, 2, 62},
        {0x50, 0x20000, 4, 126},
        {0x40, 0x40000, 8, 254},
        {0x30, 0x80000, 16, 510},
    };
    // The expected free pages are banks * 32 - 2: code 0x60 has 2 banks and 62 pages, code 0x30
    // has 16 banks and 510.
    for (const Case& c : cases) {
        const QString path = folder.File(QString::number(c.code));
        CTKMemory image;
        ASSERT_TRUE(image.OpenImage(path, true, c.code, 1, "230"));
        EXPECT_EQ(QFileInfo(path).size(), c.length);
        int free = 0;
        for (int b = 0; b < 16; ++b) {
            const uint8_t* entry = image.m_header.data() + 0x20 + 8 * b;
            if (b < c.banks) {
                EXPECT_EQ(entry[0], 0x80 | b) << int(c.code) << " bank " << b;
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(entry + 2), 6),
                          B({0, 0, b == 0 ? 0xFC : 0xFF, 0xFF, 0xFF, 0xFF}));
            } else {
                // A bank the memory lacks has an all-zero entry, so its count byte adds nothing to
                // the sum below.
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(entry), 8), QByteArray(8, '\0'));
            }
            free += entry[1];
        }
        EXPECT_EQ(free, c.freePages) << int(c.code);
    }
}

TEST_F(ImageFormatTest, CreateRefusesCodesWithoutMemorySizeAndLeavesTheFileAlone) {
    const QString path = folder.File("existing.dat");
    // The old content shows that the code is checked before the file is opened for writing;
    // otherwise a refused create would already have emptied it.
    WriteWholeFile(path, QByteArray("keep me"));
    // 0xFF is refused here although a file with that code loads as a header-only image; such a
    // file is made by WriteDefaultGlobalSettings instead.
    for (uint8_t code : {uint8_t(0x70), uint8_t(0xFF), uint8_t(0x20), uint8_t(0x00)}) {
        CTKMemory image;
        EXPECT_FALSE(image.OpenImage(path, true, code, 1, "230")) << int(code);
        // The path is taken over even when the create is refused.
        EXPECT_EQ(image.m_path, path);
        EXPECT_EQ(ReadWholeFile(path), QByteArray("keep me"));
        EXPECT_FALSE(image.OpenImage(folder.File("new.dat"), true, code, 1, "230"));
        EXPECT_FALSE(QFile::exists(folder.File("new.dat")));
    }
}

TEST_F(ImageFormatTest, LoadRulesForSizeCodes) {
    struct Case {
        const char* name;
        uint8_t fileCode;
        qint64 fileLength;
        uint32_t sizeBefore; // 0: a fresh object
        uint8_t codeAfter;
        uint32_t sizeAfter;
    } cases[] = {
        {"unknown code, fresh object", 0x20, 0x20000, 0, 0x50, 0x20000},
        {"unknown code keeps the size open before", 0x20, 0x10000, 0x10000, 0x50, 0x10000},
        {"16 KB code is not kept", 0x70, 0x20000, 0, 0x50, 0x20000},
        {"header only", 0xFF, 2048, 0, 0xFF, 2048},
        {"64 KB", 0x60, 0x10000, 0x20000, 0x60, 0x10000},
        {"512 KB", 0x30, 0x80000, 0, 0x30, 0x80000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.File("load.dat");
        QByteArray bytes(c.fileLength, '\0');
        bytes[0] = char(0x20);
        bytes[1] = char(0x55);
        bytes[2] = char(c.fileCode);
        bytes[0x100] = char(0x5A); // any other byte comes back as stored
        WriteWholeFile(path, bytes);

        CTKMemory image;
        // Stands for an object that had an image open before. With the unknown code 0x20 this size
        // is kept, 0x10000 staying 0x10000, while 0 becomes 0x20000; a known code such as 0x60
        // replaces it.
        image.m_memorySize = c.sizeBefore;
        ASSERT_TRUE(image.OpenImage(path, false, 0, 0, nullptr));
        EXPECT_EQ(image.m_header[2], c.codeAfter);
        EXPECT_EQ(image.m_memorySize, c.sizeAfter);
        EXPECT_EQ(image.m_header[0x100], 0x5A);
        // The saved copy is taken after an unknown code has become 0x50, so that replacement does
        // not count as a header change.
        EXPECT_EQ(image.m_savedHeader, image.m_header);
    }
}

TEST_F(ImageFormatTest, ShortOrMissingFilesFailWithoutChangingAnything) {
    const QString path = folder.File("Tarvik2.dat");
    CTKPageFile image;
    ASSERT_TRUE(image.OpenImage(path, true, 0x60, 2, "230"));
    // Closed here so that the check for a closed file in the loop tells what the refused open
    // itself leaves behind.
    image.m_file.close();
    const mmStruct before = image.m_header;
    const QByteArray whole = ReadWholeFile(path);

    struct Case {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"shorter than the header", whole.left(1000)},
        {"header without all its pages", whole.left(0x8000)},
        {"empty", QByteArray()},
    };
    // Size code 0x60 asks for 0x10000 bytes, so 0x8000 bytes are refused although the header in
    // them is complete.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shortPath = folder.File("short.dat");
        WriteWholeFile(shortPath, c.content);
        EXPECT_FALSE(image.OpenImage(shortPath, false, 0, 0, nullptr));
        EXPECT_FALSE(image.m_file.isOpen());
        EXPECT_EQ(image.m_header, before);
        EXPECT_EQ(image.m_memorySize, 0x10000u);
        EXPECT_EQ(ReadWholeFile(shortPath), c.content);
    }
    EXPECT_FALSE(image.OpenImage(folder.File("missing.dat"), false, 0, 0, nullptr));
    // The path moves on while header and size stay those of the image loaded before, so after a
    // failed open m_path and m_header can belong to different files.
    EXPECT_EQ(image.m_path, folder.File("missing.dat"));
    EXPECT_FALSE(QFile::exists(folder.File("missing.dat")));
}

TEST_F(ImageFormatTest, ObsoleteModemStringIsUpgradedBeforeTheSavedCopy) {
    const QString path = folder.File("Tarvik3.dat");
    {
        CTKMemory image;
        ASSERT_TRUE(image.OpenImage(path, true, 0x60, 3, "230"));
        // 0x750 is the second of the three 24-byte modem strings that start at 0x738.
        image.SetText(0x750, QStringLiteral("ATS0=0Q0&W0Z"));
        ASSERT_TRUE(image.SaveHeader());
    }
    ASSERT_EQ(ReadWholeFile(path).mid(0x750, 24), Text24("ATS0=0Q0&W0Z"));

    CTKMemory image;
    ASSERT_TRUE(image.OpenImage(path, false, 0, 0, nullptr));
    EXPECT_EQ(HeaderOf(image).mid(0x750, 24), Text24("ATS0=0Q0N0&W0Z"));
    // The 72 bytes cover all three strings. The upgrade is already in the saved copy, so
    // HeaderChanged does not tell that the file still holds the old text.
    EXPECT_FALSE(image.HeaderChanged(0x738, 72));
    EXPECT_EQ(ReadWholeFile(path).mid(0x750, 24), Text24("ATS0=0Q0&W0Z")); // until the next save
    ASSERT_TRUE(image.SaveHeader());
    EXPECT_EQ(ReadWholeFile(path).mid(0x750, 24), Text24("ATS0=0Q0N0&W0Z"));

    // Any other text stays as the operator set it.
    image.SetText(0x750, QStringLiteral("ATS0=0Q0&W0Z1"));
    // One more character is enough to keep the text: the upgrade matches the whole string, not its
    // beginning.
    ASSERT_TRUE(image.SaveHeader());
    ASSERT_TRUE(image.OpenImage(path, false, 0, 0, nullptr));
    EXPECT_EQ(HeaderOf(image).mid(0x750, 24), Text24("ATS0=0Q0&W0Z1"));
}

TEST_F(ImageFormatTest, SaveHeaderWritesOnlyTheHeaderInFileOrder) {
    const QString path = folder.File("Tarvik4.dat");
    CTKPageFile image;
    ASSERT_TRUE(image.OpenImage(path, true, 0x60, 4, "230"));
    // A marked page at 0x4000, page 16 of bank 0, shows whether a header save touches or cuts off
    // what lies behind the header.
    const QByteArray page(1024, char(0xA5));
    ASSERT_TRUE(image.Seek(0x4000));
    ASSERT_TRUE(image.WriteBytes(page.constData(), page.size()));

    // The two exchanged bytes get different values, so a save that forgot the exchange would show
    // in the file.
    image.m_header[0x2E1] = 1;
    image.m_header[0x2E2] = 7;
    // Words are stored high byte first: 0x12 at 0x00B and 0x34 at 0x00C.
    image.SetWord(0x00B, 0x1234);
    EXPECT_TRUE(image.HeaderChanged(0x00B, 2));
    ASSERT_TRUE(image.SaveHeader(&image.m_file));
    EXPECT_TRUE(image.m_file.isOpen());
    // A successful save renews the saved copy, so the whole header counts as unchanged again.
    EXPECT_FALSE(image.HeaderChanged(0, 2048));

    QByteArray file = ReadWholeFile(path);
    EXPECT_EQ(file.size(), 0x10000);
    EXPECT_EQ(At(file, 0x2E1), 7);
    EXPECT_EQ(At(file, 0x2E2), 1);
    EXPECT_EQ(file.mid(0x00B, 2), B({0x12, 0x34}));
    EXPECT_EQ(file.mid(0x4000, 1024), page);

    // Without a file: the path is opened without truncating it.
    image.m_file.close();
    image.m_header[0x0EA] = 45;
    ASSERT_TRUE(image.SaveHeader());
    file = ReadWholeFile(path);
    EXPECT_EQ(file.size(), 0x10000);
    EXPECT_EQ(At(file, 0x0EA), 45);
    EXPECT_EQ(file.mid(0x4000, 1024), page);

    CTKMemory reloaded;
    ASSERT_TRUE(reloaded.OpenImage(path, false, 0, 0, nullptr));
    // Loading exchanges 0x2E1 and 0x2E2 back, which is why the headers match in memory although
    // the file differs from both.
    EXPECT_EQ(reloaded.m_header, image.m_header);
}

TEST_F(ImageFormatTest, SaveHeaderNeverCreatesAFile) {
    CTKMemory image;
    ASSERT_TRUE(image.OpenImage(folder.File("a.dat"), true, 0x60, 1, "230"));
    // Only the path changes; the header in memory is still complete, so the save can fail only for
    // want of the file.
    image.m_path = folder.File("gone.dat");
    // The change did not reach the file: said also outside test mode.
    for (bool testMode : {false, true}) {
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        g_bReportMemoryErrors = testMode;
        EXPECT_FALSE(image.SaveHeader());
        EXPECT_EQ(boxes.Texts(), QStringList{"Unable to write " + folder.File("gone.dat")});
        EXPECT_FALSE(QFile::exists(folder.File("gone.dat")));
    }
}

TEST_F(ImageFormatTest, NewImagesTakeTheConfiguredControllerPassword) {
    struct Case {
        const char* setting;
        QByteArray programming; // 0x160, 8 bytes; the remote-access field at 0x168 is the same
        QByteArray priority;    // 0x7C8, 6 bytes
    } cases[] = {
        {"1234", B({0, 0, 0, 0, '1', '2', '3', '4'}), B({0, 0, '1', '2', '3', '4'})},
        {"12345678", QByteArray("12345678"), QByteArray("123456")},
    };
    for (const Case& c : cases) {
        const QString setting = QString::fromLatin1(c.setting);
        struct PasswordHost : IImageHost {
            QString password;
            QString DefaultControllerPassword() override { return password; }
        } host;
        host.password = setting;
        // Declared after the host and so destroyed before it, at the end of each round; the
        // installed pointer never outlives the object it points to.
        CScopedHost<IImageHost> scope(&host);
        CTKMemory image;
        ASSERT_TRUE(image.OpenImage(folder.File("p.dat"), true, 0x60, 1, "230"));
        const QByteArray file = ReadWholeFile(folder.File("p.dat"));
        // Short passwords are set to the right behind zero bytes: "1234" gives four zeros and the
        // digits. The six-byte field at 0x7C8 keeps the first six of eight digits, "12345678"
        // becoming "123456".
        EXPECT_EQ(file.mid(0x160, 8), c.programming) << c.setting;
        EXPECT_EQ(file.mid(0x168, 8), c.programming) << c.setting;
        EXPECT_EQ(file.mid(0x7C8, 6), c.priority) << c.setting;
    }
}

TEST_F(ImageFormatTest, DefaultGlobalSettingsIsAHeaderOnlyImage) {
    const QString path = folder.File("GlobalSettings.dat");
    ASSERT_TRUE(WriteDefaultGlobalSettings(path));
    const QByteArray file = ReadWholeFile(path);
    ASSERT_EQ(file.size(), 2048);
    // Code 0xFF, node 0, three zero version bytes and no allocation table; the remaining defaults
    // are those of a controller image.
    EXPECT_EQ(file, InFileOrder(ExpectedHeader(0xFF, 0, B({0, 0, 0}), {})));

    CTKMemory settings;
    ASSERT_TRUE(settings.OpenImage(path, false, 0, 0, nullptr));
    EXPECT_EQ(settings.m_header[2], 0xFF);
    EXPECT_EQ(settings.m_memorySize, 2048u);

    g_bReportMemoryErrors = true;
    CTKPageFile pages;
    ASSERT_TRUE(pages.OpenImage(path, false, 0, 0, nullptr));
    // With an empty table there is no page to give, and test mode adds that the free-page check
    // finds no mismatch either.
    EXPECT_EQ(pages.GetFreePageCount(), 0);
    uint8_t stamp[8];
    int page = -1;
    EXPECT_FALSE(pages.GetNewPage(stamp, page));
}

} // namespace
