// The entry-code chain of an image: how codes are packed into records, their order in the chain,
// and a full image that takes no code.
#include "ChainFixture.h"

#include "memory_image/EntryCodeChain.h"

#include <random>

namespace {

// Checks how entry codes become eight-byte records and how those records fill the pages of chain
// 4, whose header entry this offset names. Packing is tested alone first, since adding, finding
// and replacing work on the same record form. A page has an eight-byte head and 127 records,
// appended in the order of adding; a code already present is overwritten where it stands. The last
// test compares one long-open image with an image reopened for each code.
constexpr int CODE_HEAD = 0xB0;

class EntryCodeChainTest : public ChainTest {};

// The record starts out as 0xEE so that a byte the packing leaves unwritten shows up in the
// comparison. A refused code gives an empty vector, which the table uses as its expected value.
std::vector<int> Packed(const QString& code, bool suspended, bool deleted, int group, long cardholder) {
    uint8_t record[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    if (!CTKEntryCodeChain::PackEntryCode(record, code, suspended, deleted, uint8_t(group), cardholder))
        return {};
    return std::vector<int>(record, record + 8);
}

TEST(EntryCodePacking, Records) {
    struct Case {
        const char* code;
        bool suspended, deleted;
        int group;
        long cardholder;
        std::vector<int> record;
    };
    // Byte 0 holds the digit count plus 0xC0, or 0x80 if suspended, or nothing extra if deleted,
    // which wins over suspended. The digits follow from the last to the first, two to a byte: 2580
    // becomes 0x08, 0x52. The count is what tells 12 from 0012, whose digit bytes are equal. Byte
    // 5 is the group, and bytes 6-7 keep the low 16 bits of the cardholder, so 0x12345 is stored
    // as 0x23, 0x45.
    const Case cases[] = {
        {"2580", false, false, 3, 258, {0xC4, 0x08, 0x52, 0x00, 0x00, 0x03, 0x01, 0x02}},
        {"13579246", false, false, 0, 0, {0xC8, 0x64, 0x29, 0x75, 0x31, 0, 0, 0}},
        {"12", false, false, 1, 1, {0xC2, 0x21, 0, 0, 0, 1, 0, 1}},
        {"0012", false, false, 1, 1, {0xC4, 0x21, 0, 0, 0, 1, 0, 1}},
        {"7", true, false, 15, 65535, {0x81, 0x70, 0, 0, 0, 15, 0xFF, 0xFF}},
        {"7", false, true, 2, 0x12345, {0x01, 0x70, 0, 0, 0, 2, 0x23, 0x45}},
        {"7", true, true, 2, 3, {0x01, 0x70, 0, 0, 0, 2, 0, 3}},
        {"00000000", false, false, 0, 0, {0xC8, 0, 0, 0, 0, 0, 0, 0}},
        // Refused: not 1 to 8 digits.
        {"", false, false, 0, 0, {}},
        {"123456789", false, false, 0, 0, {}},
        {"12a4", false, false, 0, 0, {}},
        {" 123", false, false, 0, 0, {}},
        {"-12", false, false, 0, 0, {}},
        {"12#", false, false, 0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Packed(c.code, c.suspended, c.deleted, c.group, c.cardholder), c.record) << c.code;
}

TEST_F(EntryCodeChainTest, CodesInTheChain) {
    const QString path = NewImage();
    CTKEntryCodeChain codes;
    ASSERT_TRUE(codes.OpenImage(path, false, 0, 0, nullptr));
    ASSERT_TRUE(codes.AddEntryCode("2580", false, false, 3, 258));
    ASSERT_TRUE(codes.AddEntryCode("12", false, false, 1, 10));
    ASSERT_TRUE(codes.AddEntryCode("0012", true, false, 2, 20));
    // The same code again replaces its record.
    ASSERT_TRUE(codes.AddEntryCode("2580", false, true, 4, 259));
    EXPECT_FALSE(codes.AddEntryCode("1234x", false, false, 1, 1));
    EXPECT_FALSE(codes.AddEntryCode("123456789", false, false, 1, 1));
    ASSERT_TRUE(codes.SaveHeader(&codes.m_file));

    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, CODE_HEAD, 4), (std::vector<int>{0x80, 2, 1, 0}));
    // Byte 2 counts the records still free: 127 - 3 = 124, because the repeated code took no new
    // one.
    EXPECT_EQ(Bytes(file, 2 * PAGE, 8), (std::vector<int>{0, 0, 124, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(file, 2 * PAGE + 8, 24), (std::vector<int>{0x04, 0x08, 0x52, 0x00, 0x00, 4, 0x01, 0x03, //
                                                               0xC2, 0x21, 0,    0,    0,    1, 0,    10,   //
                                                               0x84, 0x21, 0,    0,    0,    2, 0,    20}));
    EXPECT_TRUE(AllZero(file, 2 * PAGE + 32, PAGE - 32));

    uint8_t record[8];
    // Flag, group and cardholder differ from the stored record, so the search must go by digit
    // count and digits alone.
    ASSERT_TRUE(CTKEntryCodeChain::PackEntryCode(record, "0012", false, false, 9, 9));
    ASSERT_TRUE(codes.FindEntryCode(record));
    // A successful search leaves the file position just behind the record found, here the third
    // one at offsets 24 to 31.
    EXPECT_EQ(codes.m_file.pos(), 2 * PAGE + 32);
    ASSERT_TRUE(codes.ReplaceEntryCode(record));
    EXPECT_EQ(Bytes(FileBytes(path), 2 * PAGE + 24, 8), (std::vector<int>{0xC4, 0x21, 0, 0, 0, 9, 0, 9}));
    ASSERT_TRUE(CTKEntryCodeChain::PackEntryCode(record, "13", false, false, 9, 9));
    EXPECT_FALSE(codes.FindEntryCode(record));
    EXPECT_FALSE(codes.ReplaceEntryCode(record));
}

TEST_F(EntryCodeChainTest, The128thCodeStartsASecondPage) {
    const QString path = NewImage();
    CTKEntryCodeChain codes;
    ASSERT_TRUE(codes.OpenImage(path, false, 0, 0, nullptr));
    // Codes 1000 to 1126 fill the 127 records of the first page, and 1127 needs a second.
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(codes.AddEntryCode(QString::number(1000 + i), false, false, 1, i));
    ASSERT_TRUE(codes.SaveHeader(&codes.m_file));

    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, CODE_HEAD, 4), (std::vector<int>{0x80, 2, 2, 0}));
    // The full page has 0 free records in byte 2 and now links to page 3.
    EXPECT_EQ(Bytes(file, 2 * PAGE, 8), (std::vector<int>{0x80, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(file, 2 * PAGE + 1016, 8), (std::vector<int>{0xC4, 0x62, 0x11, 0, 0, 1, 0, 126}));
    // 1127 at the first record of the second page, whose back pointer names bank 0 page 2.
    EXPECT_EQ(Bytes(file, 3 * PAGE, 16),
              (std::vector<int>{0, 0, 126, 0, 0, 2, 0, 0, 0xC4, 0x72, 0x11, 0, 0, 1, 0, 127}));
    EXPECT_TRUE(AllZero(file, 3 * PAGE + 16, PAGE - 16));
}

TEST_F(EntryCodeChainTest, NoFreePageNoCode) {
    const QString path = NewImage("Tarvik1.dat", 0x60);
    CTKEntryCodeChain codes;
    ASSERT_TRUE(codes.OpenImage(path, false, 0, 0, nullptr));
    uint8_t stamp[8];
    int page = 0;
    // Takes free pages until none is left. They are linked to no chain, so the count for chain 4
    // stays 0 below.
    while (codes.GetNewPage(stamp, page)) {
    }
    const QByteArray before = FileBytes(path);
    EXPECT_FALSE(codes.AddEntryCode("1234", false, false, 1, 1));
    EXPECT_EQ(codes.GetChainPageCount(4), 0);
    EXPECT_EQ(FileBytes(path), before);
}

// Adding through one open image (which keeps the chain in memory) must write exactly what adding
// each code through a freshly opened image writes.
TEST_F(EntryCodeChainTest, OneOpenImageWritesWhatFreshOpensWrite) {
    std::mt19937 random(20261217);
    struct Add {
        QString code;
        bool suspended, deleted;
        uint8_t group;
        long cardholder;
    };
    std::vector<Add> adds;
    for (int i = 0; i < 400; ++i) {
        // Codes of one to four digits repeat often over 400 draws, so replacing is exercised as
        // well as appending.
        const int digits = 1 + int(random() % 4);
        QString code;
        for (int d = 0; d < digits; ++d)
            code += QChar('0' + int(random() % 10));
        // A braced list is evaluated from left to right, which keeps the order of the random draws
        // fixed.
        adds.push_back({code, random() % 5 == 0, random() % 7 == 0, uint8_t(random() % 16), long(i)});
    }
    const QString kept = NewImage("Kept.dat");
    const QString fresh = NewImage("Fresh.dat");
    CTKEntryCodeChain one;
    ASSERT_TRUE(one.OpenImage(kept, false, 0, 0, nullptr));
    for (const Add& a : adds) {
        one.AddEntryCode(a.code, a.suspended, a.deleted, a.group, a.cardholder);
        CTKEntryCodeChain each;
        ASSERT_TRUE(each.OpenImage(fresh, false, 0, 0, nullptr));
        each.AddEntryCode(a.code, a.suspended, a.deleted, a.group, a.cardholder);
        // The next fresh open reads the header from disk, so it has to be saved after each code;
        // the kept image saves once at the end.
        ASSERT_TRUE(each.SaveHeader(&each.m_file));
    }
    ASSERT_TRUE(one.SaveHeader(&one.m_file));
    // Makes sure the codes went past one page, so that the comparison includes the linking of
    // pages.
    EXPECT_GT(one.GetChainPageCount(4), 1);
    EXPECT_EQ(FileBytes(kept), FileBytes(fresh));
}

} // namespace
