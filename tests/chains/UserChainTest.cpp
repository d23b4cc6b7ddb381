// The cardholder chain of an image: the bytes of a cardholder record, where slots go, and growth up
// to the last free page.
#include "ChainFixture.h"

#include "memory_image/UserChain.h"

namespace {

// File offset of the four-byte head of the cardholder chain: a 0x80 mark with the first page, then
// the page count.
constexpr int USER_HEAD = 0xC0;

class UserChainTest : public ChainTest {};

TEST(CardholderRecord, Bytes) {
    struct Case {
        const char* what;
        bool inactive, inUse;
        int groups[4];
        bool neverExpires;
        QDate expiry;
        std::vector<int> record;
    };
    // The first byte holds 0x80 for a slot in use and 0x40 for an active one, followed by four
    // groups, then day, month and years since 1990, so 2010 is stored as 20. Three zero date bytes
    // mean no expiry. The year byte reaches 1990 + 255 = 2245; earlier or missing dates become 1
    // January 1990 and later ones 31 December 2245.
    const Case cases[] = {
        {"active, expires",
         false,
         true,
         {1, 2, 0, 0},
         false,
         QDate(2010, 3, 15),
         {0xC0, 1, 2, 0, 0, 15, 3, 20}},
        {"never expires", false, true, {1, 2, 3, 4}, true, QDate(2010, 3, 15), {0xC0, 1, 2, 3, 4, 0, 0, 0}},
        {"deleted but active", false, false, {0, 0, 0, 0}, true, QDate(), {0x40, 0, 0, 0, 0, 0, 0, 0}},
        {"inactive", true, true, {15, 0, 0, 9}, false, QDate(1990, 1, 1), {0x80, 15, 0, 0, 9, 1, 1, 0}},
        {"deleted, inactive",
         true,
         false,
         {0, 0, 0, 0},
         false,
         QDate(2245, 12, 31),
         {0, 0, 0, 0, 0, 31, 12, 255}},
        // Dates the year byte cannot hold must not wrap to a far year.
        {"before 1990", false, true, {0, 0, 0, 0}, false, QDate(1985, 6, 30), {0xC0, 0, 0, 0, 0, 1, 1, 0}},
        {"no date", false, true, {0, 0, 0, 0}, false, QDate(), {0xC0, 0, 0, 0, 0, 1, 1, 0}},
        {"after 2245", false, true, {0, 0, 0, 0}, false, QDate(2300, 2, 1), {0xC0, 0, 0, 0, 0, 31, 12, 255}},
    };
    for (const Case& c : cases) {
        uint8_t flags = 0;
        if (!c.inactive)
            flags |= 0x40;
        if (c.inUse)
            flags |= 0x80;
        uint8_t record[8];
        // A date outside the range is moved to the nearest limit and is no failure, so the result
        // is true in these cases too.
        EXPECT_TRUE(CTKUserChain::BuildUserRecord(record, flags, uint8_t(c.groups[0]), uint8_t(c.groups[1]),
                                                  uint8_t(c.groups[2]), uint8_t(c.groups[3]), c.neverExpires,
                                                  c.expiry));
        EXPECT_EQ(std::vector<int>(record, record + 8), c.record) << c.what;
    }
}

TEST_F(UserChainTest, Cardholder300InAnEmptyChain) {
    const QString path = NewImage();
    CTKUserChain users;
    ASSERT_TRUE(users.OpenImage(path, false, 0, 0, nullptr));
    // A page holds 127 records of 8 bytes behind an 8-byte header. Slot 300 = 2 * 127 + 46, so the
    // empty chain has to grow by three pages at once.
    ASSERT_TRUE(users.WriteUser(300, false, true, 1, 2, 0, 0, false, QDate(2010, 3, 15)));
    ASSERT_TRUE(users.SaveHeader(&users.m_file));
    EXPECT_EQ(users.GetFreePageCount(), 123);

    // Three pages, bank 0 pages 2, 3 and 4; slot 300 is record 46 of the third.
    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, USER_HEAD, 4), (std::vector<int>{0x80, 2, 3, 0}));
    EXPECT_EQ(Bytes(file, 2 * PAGE, 8), (std::vector<int>{0x80, 3, 0x7F, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(file, 3 * PAGE, 8), (std::vector<int>{0x80, 4, 0x7F, 0, 0, 2, 0, 0}));
    EXPECT_EQ(Bytes(file, 4 * PAGE, 8), (std::vector<int>{0, 0, 0x7F, 0, 0, 3, 0, 0}));
    // Record 46 starts at 8 + 46 * 8 = 376.
    EXPECT_EQ(Bytes(file, 4 * PAGE + 376, 8), (std::vector<int>{0xC0, 1, 2, 0, 0, 15, 3, 20}));
    // Pages added on the way to a slot must be blank, or their leftover bytes would read as
    // cardholders.
    EXPECT_TRUE(AllZero(file, 2 * PAGE + 8, PAGE - 8));
    EXPECT_TRUE(AllZero(file, 3 * PAGE + 8, PAGE - 8));
    EXPECT_TRUE(AllZero(file, 4 * PAGE + 8, 376 - 8));
    EXPECT_TRUE(AllZero(file, 4 * PAGE + 384, PAGE - 384));
}

TEST_F(UserChainTest, SlotPlaces) {
    struct Case {
        int n;
        int offset; // file offset of the slot; pages are taken from bank 0 page 2 on
    };
    // The pairs stand on both sides of a page boundary: slot 126 ends the first page at 8 + 126 *
    // 8 = 1016, and slot 127 opens the second.
    const Case cases[] = {{0, 2 * PAGE + 8},
                          {126, 2 * PAGE + 1016},
                          {127, 3 * PAGE + 8},
                          {253, 3 * PAGE + 1016},
                          {254, 4 * PAGE + 8}};
    const QString path = NewImage();
    CTKUserChain users;
    ASSERT_TRUE(users.OpenImage(path, false, 0, 0, nullptr));
    for (const Case& c : cases) {
        // Seeking adds the pages it needs and leaves the file position at the slot.
        ASSERT_TRUE(users.SeekUser(c.n)) << c.n;
        EXPECT_EQ(users.m_file.pos(), c.offset) << c.n;
    }
    // Writing a slot twice keeps the later record.
    ASSERT_TRUE(users.WriteUser(127, false, true, 1, 1, 1, 1, true, QDate()));
    ASSERT_TRUE(users.WriteUser(127, true, false, 2, 2, 2, 2, false, QDate(2001, 2, 3)));
    EXPECT_EQ(Bytes(FileBytes(path), 3 * PAGE + 8, 8), (std::vector<int>{0, 2, 2, 2, 2, 3, 2, 11}));
    // Slot 254 brought the third page; writing slot 127 twice took no more.
    EXPECT_EQ(users.GetChainPageCount(8), 3);
    EXPECT_FALSE(users.SeekUser(-1));
}

TEST_F(UserChainTest, GrowingUpToTheLastFreePage) {
    // A 64 KB image has 62 free pages: slots up to 62 * 127 - 1 fit, the next does not.
    const QString path = NewImage("Tarvik1.dat", 0x60);
    CTKUserChain users;
    ASSERT_TRUE(users.OpenImage(path, false, 0, 0, nullptr));
    const QByteArray before = FileBytes(path);
    // Slot 7874 would need a 63rd page. The write is refused before anything is taken, so the
    // chain, the free pages and the file stay as they were.
    EXPECT_FALSE(users.WriteUser(62 * 127, false, true, 1, 0, 0, 0, true, QDate()));
    EXPECT_EQ(users.GetChainPageCount(8), 0);
    EXPECT_EQ(users.GetFreePageCount(), 62);
    EXPECT_EQ(FileBytes(path), before);

    ASSERT_TRUE(users.WriteUser(62 * 127 - 1, false, true, 1, 0, 0, 0, true, QDate()));
    EXPECT_EQ(users.GetChainPageCount(8), 62);
    EXPECT_EQ(users.GetFreePageCount(), 0);
    // With no page left, a slot inside the existing chain can still be written.
    ASSERT_TRUE(users.WriteUser(5, false, true, 1, 0, 0, 0, true, QDate()));
    // The last page is bank 1 page 31.
    const QByteArray file = FileBytes(path);
    // The 62nd page is page 63 of the image, and with 32 pages to a bank that is bank 1, page 31.
    // Its last slot, 126, starts at 1016.
    EXPECT_EQ(Bytes(file, BANK + 31 * PAGE + 1016, 8), (std::vector<int>{0xC0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(file, 2 * PAGE + 48, 8), (std::vector<int>{0xC0, 1, 0, 0, 0, 0, 0, 0}));
}

} // namespace
