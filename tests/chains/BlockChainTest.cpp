// The card and transmitter block chains of an image: their bytes, limits, pages across banks,
// removal, and the same bytes whether one open image or fresh opens do the work.
#include "ChainFixture.h"

#include "memory_image/BlockChain.h"
#include "memory_image/CardChain.h"
#include "memory_image/TransmitterChain.h"

#include <memory>
#include <random>

namespace {

// Drives the block chains through real image files and compares the bytes on disk. A chain starts
// at a four-byte header entry, {0x80 | bank, page, page count, 0}, and runs through pages whose
// first two bytes point to the next page in the same form; a link without the 0x80 bit ends it.
// Adding takes a free page and links it at the end, setting a number walks to the first block
// covering it, and removing relinks the neighbours and frees the page. Chain heads are compared
// after the header is saved, page bytes also before. A separate test covers the poll of a
// network's nodes.
constexpr int CARD_HEAD = 0xB8;
// Both heads fit 0xA0 + 4 * chain number: chain 2 gives 0xA8 and chain 6 gives 0xB8. The shared
// calls take the number and the offset side by side, so the two have to be passed as a matching
// pair.
constexpr int TRANSMITTER_HEAD = 0xA8;

class BlockChainTest : public ChainTest {};

// A block page has a 16-byte head, 60 bytes of bits from offset 16 and two-byte slots from offset
// 76. With d = number - first, the bit is 0x80 >> (d % 8) in byte 16 + d / 8 and the slot is at 76
// + 2 * d. A page of 1024 bytes therefore has room for (1024 - 76) / 2 = 474 numbers.
TEST_F(BlockChainTest, CardBlockInEmptyChainAndCardBits) {
    const QString path = NewImage();
    CTKCardChain cards;
    ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
    ASSERT_TRUE(cards.AddCardBlock(1000, 1473, 5));
    ASSERT_TRUE(cards.SaveHeader(&cards.m_file));

    // The first free page of a new image is bank 0, page 2.
    QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, CARD_HEAD, 4), (std::vector<int>{0x80, 2, 1, 0}));
    // Bytes 9-10 and 11-12 hold the first and last number, high byte first: 0x03E8 is 1000 and
    // 0x05C1 is 1473. Byte 13 is the third argument, 5. Bytes 0-1 lack the 0x80 bit because this
    // page ends the chain.
    EXPECT_EQ(Bytes(file, 2 * PAGE, 16),
              (std::vector<int>{0, 0, 0, 0x7F, 0, 0, 0, 0, 0xA0, 0x03, 0xE8, 0x05, 0xC1, 5, 0, 0x7E}));
    EXPECT_TRUE(AllZero(file, 2 * PAGE + 16, PAGE - 16));
    EXPECT_EQ(cards.GetFreePageCount(), 125);

    // Number 1003 is bit 0x10 of byte 16 and the slot at 82-83.
    ASSERT_TRUE(cards.SetCard(1003, false, 0x0102));
    // The file is read through a second handle while the image is still open, so SetCard must get
    // its bytes to disk without waiting for SaveHeader.
    file = FileBytes(path);
    EXPECT_EQ(Bytes(file, 2 * PAGE + 16, 1), std::vector<int>{0x10});
    EXPECT_EQ(Bytes(file, 2 * PAGE + 82, 2), (std::vector<int>{0x01, 0x02}));
    EXPECT_TRUE(AllZero(file, 2 * PAGE + 17, 82 - 17));
    EXPECT_TRUE(AllZero(file, 2 * PAGE + 84, PAGE - 84));

    // Passing false sets the number's bit and passing true clears it; the slot is overwritten in
    // both cases.
    ASSERT_TRUE(cards.SetCard(1003, true, 0x0304));
    file = FileBytes(path);
    EXPECT_EQ(Bytes(file, 2 * PAGE + 16, 1), std::vector<int>{0});
    EXPECT_EQ(Bytes(file, 2 * PAGE + 82, 2), (std::vector<int>{0x03, 0x04}));

    // The last number of the block: bit 0x20 of byte 16 + 473 / 8, slot at 76 + 946.
    ASSERT_TRUE(cards.SetCard(1473, false, 0xFFFE));
    file = FileBytes(path);
    // 1473 - 1000 = 473 = 59 * 8 + 1, so the bit is 0x80 >> 1 = 0x40 in byte 75, the last byte
    // before the slots.
    EXPECT_EQ(Bytes(file, 2 * PAGE + 16 + 59, 1), std::vector<int>{0x40});
    // The slot fills the last two bytes of the page, 1022 and 1023; one number more would write
    // into the next page.
    EXPECT_EQ(Bytes(file, 2 * PAGE + 1022, 2), (std::vector<int>{0xFF, 0xFE}));
}

TEST_F(BlockChainTest, CardsAndTransmittersKeepTheirOwnChains) {
    const QString path = NewImage();
    CTKCardChain cards;
    ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
    ASSERT_TRUE(cards.AddCardBlock(1, 100, 1));
    CTKTransmitterChain transmitters;
    // The header is saved and the file closed before a second object opens the image, so that
    // object starts from a header in which page 2 is already taken and gets pages 3 and 4.
    cards.SaveHeader(&cards.m_file);
    cards.m_file.close();
    ASSERT_TRUE(transmitters.OpenImage(path, false, 0, 0, nullptr));
    ASSERT_TRUE(transmitters.AddTransmitterBlock(1, 100, 2));
    ASSERT_TRUE(transmitters.AddTransmitterBlock(500, 600, 3));
    transmitters.SaveHeader(&transmitters.m_file);

    const QByteArray before = FileBytes(path);
    EXPECT_EQ(Bytes(before, CARD_HEAD, 4), (std::vector<int>{0x80, 2, 1, 0}));
    EXPECT_EQ(Bytes(before, TRANSMITTER_HEAD, 4), (std::vector<int>{0x80, 3, 2, 0}));
    // The second transmitter page is linked from the first.
    EXPECT_EQ(Bytes(before, 3 * PAGE, 2), (std::vector<int>{0x80, 4}));
    // 0x01F4 is 500 and 0x0258 is 600, again high byte first.
    EXPECT_EQ(Bytes(before, 4 * PAGE + 8, 8), (std::vector<int>{0xA0, 0x01, 0xF4, 0x02, 0x58, 3, 0, 0x7E}));

    transmitters.m_file.close();
    ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
    // 550 lies only in a transmitter block; 101 in no block at all.
    EXPECT_FALSE(cards.SetCard(550, false, 7));
    EXPECT_FALSE(cards.SetCard(101, false, 7));
    cards.SaveHeader(&cards.m_file);
    // A refused number must leave no trace, and saving an unchanged header must write back the
    // same bytes.
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(BlockChainTest, AddBlockLimits) {
    struct Case {
        int first, last;
        bool added;
    };
    // A block may span at most 474 numbers, both ends within 0 to 65535, with the first not above
    // the last. 0-473 just fits and 0-474 is one too many; 7-7 shows that a single number is
    // enough. 100000-100001 has to be refused before the ends are cut to 16 bits, where they would
    // pass as 34464-34465.
    const Case cases[] = {
        {0, 473, true},  {65062, 65535, true},  {7, 7, true},   {0, 474, false},
        {-1, 10, false}, {65500, 65536, false}, {10, 5, false}, {100000, 100001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "-" << c.last);
        const QString path = NewImage();
        CTKCardChain cards;
        ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
        EXPECT_EQ(cards.AddCardBlock(c.first, c.last, 1), c.added);
        EXPECT_EQ(cards.GetChainPageCount(6), c.added ? 1 : 0);
        // A refused range must not use up a page, so the count stays at the 126 of a new image.
        EXPECT_EQ(cards.GetFreePageCount(), c.added ? 125 : 126);
    }
}

TEST_F(BlockChainTest, BlocksReachTheNextBank) {
    // Bank 0 has 30 free pages: the 31st block is bank 1 page 0.
    const QString path = NewImage();
    CTKCardChain cards;
    ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
    // Block b covers 10 * b to 10 * b + 9. Blocks 0 to 29 fill pages 2 to 31 of bank 0, and block
    // 30, numbers 300-309, is the one that crosses over.
    for (int b = 0; b < 31; ++b)
        ASSERT_TRUE(cards.AddCardBlock(10 * b, 10 * b + 9, 1));
    ASSERT_TRUE(cards.SetCard(305, false, 0x0506));
    ASSERT_TRUE(cards.SaveHeader(&cards.m_file));
    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, CARD_HEAD, 4), (std::vector<int>{0x80, 2, 31, 0}));
    // The low bits of a link's first byte carry the bank, so 0x81, 0 means bank 1, page 0.
    EXPECT_EQ(Bytes(file, 31 * PAGE, 2), (std::vector<int>{0x81, 0}));
    // The last page of the chain has 1 in byte 0: its bank without the 0x80 bit. Code that tests
    // for the end of a chain must look at that bit and not at the whole byte, which is zero just
    // in bank 0.
    EXPECT_EQ(Bytes(file, BANK, 16),
              (std::vector<int>{1, 0, 0, 0x7F, 0, 0, 0, 0, 0xA0, 0x01, 0x2C, 0x01, 0x35, 1, 0, 0x7E}));
    // 305 - 300 = 5, which gives the bit 0x80 >> 5 = 0x04 and the slot at 76 + 10.
    EXPECT_EQ(Bytes(file, BANK + 16, 1), std::vector<int>{0x04});
    EXPECT_EQ(Bytes(file, BANK + 76 + 10, 2), (std::vector<int>{0x05, 0x06}));

    // Removing the block of bank 0 page 31 links page 30 to bank 1 page 0.
    ASSERT_TRUE(cards.RemoveBlock(6, CARD_HEAD, 290, 299));
    EXPECT_EQ(Bytes(FileBytes(path), 30 * PAGE, 2), (std::vector<int>{0x81, 0}));
    // Number 305 is now reached over the new link from page 30 into the other bank.
    EXPECT_TRUE(cards.SetCard(305, true, 0));
}

TEST_F(BlockChainTest, RangeInsideABlockAddsNothing) {
    const QString path = NewImage();
    CTKCardChain cards;
    ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
    ASSERT_TRUE(cards.AddCardBlock(1000, 1473, 5));
    // A range that an existing block already covers counts as success, though no page is taken and
    // the block keeps its old byte 13, as the 5 checked below shows.
    ASSERT_TRUE(cards.AddCardBlock(1100, 1200, 9));
    ASSERT_TRUE(cards.AddCardBlock(1000, 1473, 9));
    EXPECT_EQ(cards.GetChainPageCount(6), 1);
    // A range that only overlaps a block is a block of its own.
    ASSERT_TRUE(cards.AddCardBlock(1400, 1500, 9));
    EXPECT_EQ(cards.GetChainPageCount(6), 2);
    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, 2 * PAGE + 13, 1), std::vector<int>{5});
    // 1450 is set in the first block that covers it, also right after a number of the second.
    ASSERT_TRUE(cards.SetCard(1490, true, 2));
    ASSERT_TRUE(cards.SetCard(1450, false, 1));
    // 1450 - 1000 = 450 = 56 * 8 + 2, so the bit is 0x20 in byte 72 of the first block's page.
    EXPECT_EQ(Bytes(FileBytes(path), 2 * PAGE + 16 + 450 / 8, 1), std::vector<int>{0x80 >> (450 % 8)});
}

TEST_F(BlockChainTest, NumberPastThePageIsRefused) {
    // An image written by an older program may hold a block wider than its page.
    const QString path = NewImage();
    CTKCardChain cards;
    ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
    ASSERT_TRUE(cards.AddCardBlock(0, 473, 1));
    const uint8_t wideLast[2] = {0x02, 0x58}; // 600
    // Offset 11 of the page is the block's last number. Raising it from 473 to 600 makes the head
    // claim numbers that have no slot.
    cards.m_file.seek(2 * PAGE + 11);
    cards.m_file.write(reinterpret_cast<const char*>(wideLast), 2);
    const QByteArray before = FileBytes(path);
    // 474 would have its slot at 76 + 948 = 1024, the first byte of the following page. The range
    // in the block head is therefore not enough to accept a number; its place in the page counts
    // too.
    EXPECT_FALSE(cards.SetCard(474, false, 0x1234));
    EXPECT_FALSE(cards.SetCard(600, true, 0x1234));
    EXPECT_EQ(FileBytes(path), before);
    // The damaged head does not lock the block: 473, the last number with a slot, can still be
    // set.
    EXPECT_TRUE(cards.SetCard(473, false, 0x1234));
}

TEST_F(BlockChainTest, RemovingBlocksRelinksTheChain) {
    const QString path = NewImage();
    CTKTransmitterChain chain;
    ASSERT_TRUE(chain.OpenImage(path, false, 0, 0, nullptr));
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE(chain.AddTransmitterBlock(100 * b, 100 * b + 99, uint8_t(b)));
    // Gives the middle page a set bit and a filled slot, so that the check for zeros after its
    // removal covers more than the block head.
    ASSERT_TRUE(chain.SetTransmitter(150, false, 0x0A0B));
    ASSERT_EQ(chain.GetFreePageCount(), 123);

    // The middle page of three (bank 0 page 3): the first links to the third.
    ASSERT_TRUE(chain.RemoveBlock(2, TRANSMITTER_HEAD, 120, 130));
    chain.SaveHeader(&chain.m_file);
    QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, TRANSMITTER_HEAD, 4), (std::vector<int>{0x80, 2, 2, 0}));
    EXPECT_EQ(Bytes(file, 2 * PAGE, 2), (std::vector<int>{0x80, 4}));
    EXPECT_TRUE(AllZero(file, 3 * PAGE, PAGE));
    // Byte 0x21 counts the free pages of bank 0, here 30 - 2 = 28. From 0x24 on, one bit per page
    // is set while the page is free, lowest bit first: 0xE8 has bits 3, 5, 6 and 7 set, so page 3
    // is free again while pages 2 and 4 stay taken.
    EXPECT_EQ(Bytes(file, 0x20, 8), (std::vector<int>{0x80, 28, 0, 0, 0xE8, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(chain.GetFreePageCount(), 124);
    EXPECT_FALSE(chain.SetTransmitter(150, true, 1));
    // 250 is in the third block, which can now be found only if the first page's link skips the
    // removed one.
    EXPECT_TRUE(chain.SetTransmitter(250, true, 1));
    // Removing a block that is already gone reports false and leaves the rest of the chain usable.
    EXPECT_FALSE(chain.RemoveBlock(2, TRANSMITTER_HEAD, 100, 199));

    // The first page: the head takes the next one.
    ASSERT_TRUE(chain.RemoveBlock(2, TRANSMITTER_HEAD, 0, 99));
    chain.SaveHeader(&chain.m_file);
    file = FileBytes(path);
    EXPECT_EQ(Bytes(file, TRANSMITTER_HEAD, 4), (std::vector<int>{0x80, 4, 1, 0}));
    EXPECT_TRUE(AllZero(file, 2 * PAGE, PAGE));

    // The only page: the head is cleared.
    ASSERT_TRUE(chain.RemoveBlock(2, TRANSMITTER_HEAD, 200, 299));
    chain.SaveHeader(&chain.m_file);
    file = FileBytes(path);
    EXPECT_EQ(Bytes(file, TRANSMITTER_HEAD, 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(chain.GetFreePageCount(), 126);
    // The same answer is expected from a chain whose head is empty.
    EXPECT_FALSE(chain.RemoveBlock(2, TRANSMITTER_HEAD, 200, 299));
}

TEST_F(BlockChainTest, RemovingTheLastBlockEndsThePreviousPage) {
    const QString path = NewImage();
    CTKCardChain chain;
    ASSERT_TRUE(chain.OpenImage(path, false, 0, 0, nullptr));
    ASSERT_TRUE(chain.AddCardBlock(0, 9, 1));
    ASSERT_TRUE(chain.AddCardBlock(10, 19, 1));
    ASSERT_TRUE(chain.RemoveBlock(6, CARD_HEAD, 10, 19));
    chain.SaveHeader(&chain.m_file);
    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, CARD_HEAD, 4), (std::vector<int>{0x80, 2, 1, 0}));
    // The link must be cleared as well: left at 0x80, 3 it would lead a later walk into a freed
    // page.
    EXPECT_EQ(Bytes(file, 2 * PAGE, 2), (std::vector<int>{0, 0}));
    // A new block takes the freed page again and is linked after the first.
    ASSERT_TRUE(chain.AddCardBlock(30, 39, 1));
    EXPECT_EQ(Bytes(FileBytes(path), 2 * PAGE, 2), (std::vector<int>{0x80, 3}));
}

TEST_F(BlockChainTest, OneObjectFollowsEveryChange) {
    // One view works on both chains and sees its own removals and additions at once.
    const QString path = NewImage();
    // The general class takes chain number and head offset with each call, so a single object can
    // switch between chains. Whatever it remembers of one chain must not be used for the other,
    // nor outlive a change to that chain.
    CTKBlockChain chain;
    ASSERT_TRUE(chain.OpenImage(path, false, 0, 0, nullptr));
    for (int b = 0; b < 3; ++b)
        ASSERT_TRUE(chain.AddBlock(6, CARD_HEAD, 10 * b, 10 * b + 9, 1)); // pages 2, 3, 4
    ASSERT_TRUE(chain.AddBlock(2, TRANSMITTER_HEAD, 10, 19, 2));          // page 5
    ASSERT_TRUE(chain.SetId(6, CARD_HEAD, 15, false, 0x15));
    ASSERT_TRUE(chain.SetId(2, TRANSMITTER_HEAD, 15, false, 0x25));
    ASSERT_TRUE(chain.RemoveBlock(6, CARD_HEAD, 10, 19));
    // Number 15 was set just before its block was removed, so a page still held in memory would
    // wrongly accept it here.
    EXPECT_FALSE(chain.SetId(6, CARD_HEAD, 15, false, 0x35));
    uint8_t stamp[8];
    int page = 0;
    // GetNewPage reserves a page and NewBlock then fills and links it; the two steps are done by
    // hand here. The lowest free page is the one just removed, page 3.
    ASSERT_TRUE(chain.GetNewPage(stamp, page));
    ASSERT_EQ(page, 3);
    ASSERT_TRUE(chain.NewBlock(6, stamp[0], uint8_t(page), 10, 19, 7));
    ASSERT_TRUE(chain.SetId(6, CARD_HEAD, 12, false, 0x45));
    ASSERT_TRUE(chain.SetId(2, TRANSMITTER_HEAD, 16, false, 0x55));
    ASSERT_TRUE(chain.SaveHeader(&chain.m_file));

    const QByteArray file = FileBytes(path);
    EXPECT_EQ(Bytes(file, CARD_HEAD, 4), (std::vector<int>{0x80, 2, 3, 0}));
    EXPECT_EQ(Bytes(file, 2 * PAGE, 2), (std::vector<int>{0x80, 4}));
    // The new block is appended and not put back in its old place, so the chain now runs 2, 4, 3
    // although the page numbers do not rise.
    EXPECT_EQ(Bytes(file, 4 * PAGE, 2), (std::vector<int>{0x80, 3}));
    EXPECT_EQ(Bytes(file, 3 * PAGE, 2), (std::vector<int>{0, 0}));
    // The new block on page 3 starts clean: only number 12 is set.
    EXPECT_EQ(Bytes(file, 3 * PAGE + 8, 9), (std::vector<int>{0xA0, 0, 10, 0, 19, 7, 0, 0x7E, 0x20}));
    // 12 - 10 = 2 puts the slot at 76 + 4, so 0x45 is the low byte at offset 81.
    EXPECT_EQ(Bytes(file, 3 * PAGE + 76, 6), (std::vector<int>{0, 0, 0, 0, 0, 0x45}));
    // Numbers 15 and 16 are 5 and 6 places into the transmitter block: bits 0x04 and 0x02, slots
    // at 86 and 88. The value set before the card chain changed is still there next to the later
    // one.
    EXPECT_EQ(Bytes(file, 5 * PAGE + 16, 1), std::vector<int>{0x04 | 0x02});
    EXPECT_EQ(Bytes(file, 5 * PAGE + 76 + 10, 4), (std::vector<int>{0, 0x25, 0, 0x55}));
}

// Setting numbers through one open image (which keeps its block pages in memory) must write
// exactly what setting each through a freshly opened image writes.
TEST_F(BlockChainTest, OneOpenImageWritesWhatFreshOpensWrite) {
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(4711);
    const QString kept = NewImage("Kept.dat");
    const QString fresh = NewImage("Fresh.dat");
    for (const QString& path : {kept, fresh}) {
        CTKCardChain cards;
        ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
        // Each block covers 474 numbers and the next starts 500 later, which leaves gaps such as
        // 474-499 where a number must be refused.
        for (int b = 0; b < 4; ++b)
            ASSERT_TRUE(cards.AddCardBlock(500 * b, 500 * b + 473, uint8_t(b)));
        ASSERT_TRUE(cards.SaveHeader(&cards.m_file));
    }
    CTKCardChain one;
    ASSERT_TRUE(one.OpenImage(kept, false, 0, 0, nullptr));
    for (int i = 0; i < 600; ++i) {
        const auto number = uint16_t(random() % 2000);
        const bool enable = random() % 3 != 0;
        const auto user = uint16_t(random());
        const bool set = one.SetCard(number, enable, user);
        // Declared inside the loop, so each number is set by an object that has nothing in memory
        // from the ones before.
        CTKCardChain each;
        ASSERT_TRUE(each.OpenImage(fresh, false, 0, 0, nullptr));
        EXPECT_EQ(each.SetCard(number, enable, user), set);
        EXPECT_EQ(set, number % 500 < 474);
    }
    // Neither side saves the header after the loop, so the comparison rests on what SetCard itself
    // has written, with the kept image still open.
    EXPECT_EQ(FileBytes(kept), FileBytes(fresh));
}

TEST_F(BlockChainTest, BlockRemovedFromEveryImage) {
    QStringList paths;
    for (int i = 1; i <= 3; ++i) {
        const QString path = NewImage(QString("Tarvik%1.dat").arg(i));
        CTKCardChain cards;
        ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
        ASSERT_TRUE(cards.AddCardBlock(1, 50, 1));
        if (i != 1) { // the first controller lacks the block
            ASSERT_TRUE(cards.AddCardBlock(100, 199, 2));
        }
        ASSERT_TRUE(cards.SaveHeader(&cards.m_file));
        paths << path;
    }
    // The missing image goes in at index 1, between the others, so the images behind it must still
    // be handled. It also moves the two that hold the block to indexes 2 and 3.
    paths.insert(1, m_folder.File("Tarvik9.dat")); // a controller whose image is missing
    const QByteArray first = FileBytes(paths[0]);

    CTKCardChain cards;
    // An image without the block and one that cannot be found do not turn the result into a
    // failure.
    EXPECT_TRUE(cards.RemoveBlockInAllImages(paths, 100, 199));
    EXPECT_FALSE(cards.m_file.isOpen());
    EXPECT_EQ(FileBytes(paths[0]), first);
    for (int i : {2, 3}) {
        const QByteArray file = FileBytes(paths[i]);
        EXPECT_EQ(Bytes(file, CARD_HEAD, 4), (std::vector<int>{0x80, 2, 1, 0})) << i;
        EXPECT_EQ(Bytes(file, 2 * PAGE, 2), (std::vector<int>{0, 0})) << i;
        EXPECT_TRUE(AllZero(file, 3 * PAGE, PAGE)) << i;
        EXPECT_EQ(Bytes(file, 0x21, 1), std::vector<int>{29}) << i;
    }
}

// Several blocks of one deletion, each image opened once: the same bytes as one block at a time.
TEST_F(BlockChainTest, BlocksRemovedTogetherAsOneByOne) {
    // The list mixes a middle block, the first block, a range in no block, a repeat of one already
    // removed and a single number inside a block. Their order matters, since each removal changes
    // the links the next one follows.
    const std::vector<std::pair<int, int>> ranges = {{474, 947},   {0, 473},   {5000, 5010},
                                                     {1422, 1895}, {474, 947}, {2000, 2000}};
    QStringList together, oneByOne;
    for (int i = 1; i <= 2; ++i) {
        for (QStringList* paths : {&together, &oneByOne}) {
            const QString path = NewImage(QString("Tarvik%1%2.dat").arg(paths == &together ? 1 : 2).arg(i));
            CTKCardChain cards;
            ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
            // Makes six blocks starting at 0, 474, 948, 1422, 1896 and 2370; the last is cut short
            // at 2399.
            for (int first = 0; first < 2400; first += 474)
                ASSERT_TRUE(cards.AddCardBlock(first, std::min(first + 473, 2399), uint8_t(first / 474)));
            ASSERT_TRUE(cards.SetCard(500, false, 17));
            ASSERT_TRUE(cards.SaveHeader(&cards.m_file));
            *paths << path;
        }
    }
    EXPECT_TRUE(CTKCardChain().RemoveBlocksInAllImages(together, CTKCardChain::CHAIN,
                                                       CTKCardChain::HEAD_OFFSET, ranges));
    for (const auto& [first, last] : ranges)
        EXPECT_TRUE(CTKCardChain().RemoveBlockInAllImages(oneByOne, first, last));
    for (int i = 0; i < 2; ++i) {
        const QByteArray file = FileBytes(together[i]);
        EXPECT_EQ(file, FileBytes(oneByOne[i])) << i;
        // Four of the six block pages went: 474-947, 0-473, 1422-1895 and 1896-2369, which covers 2000.
        EXPECT_EQ(Bytes(file, CARD_HEAD + 2, 1), std::vector<int>{2}) << i;
    }
}

TEST_F(BlockChainTest, ChainDeletedInEveryImage) {
    QStringList paths;
    for (int i = 1; i <= 2; ++i) {
        const QString path = NewImage(QString("Tarvik%1.dat").arg(i));
        CTKTransmitterChain transmitters;
        ASSERT_TRUE(transmitters.OpenImage(path, false, 0, 0, nullptr));
        ASSERT_TRUE(transmitters.AddTransmitterBlock(1, 50, 1));
        ASSERT_TRUE(transmitters.AddTransmitterBlock(100, 150, 1));
        ASSERT_TRUE(transmitters.SaveHeader(&transmitters.m_file));
        // The card chain is added by another object, which must see pages 2 and 3 as taken; its
        // block then lands on page 4.
        transmitters.m_file.close();
        CTKCardChain cards;
        ASSERT_TRUE(cards.OpenImage(path, false, 0, 0, nullptr));
        ASSERT_TRUE(cards.AddCardBlock(1, 50, 1));
        ASSERT_TRUE(cards.SaveHeader(&cards.m_file));
        paths << path;
    }
    CTKTransmitterChain transmitters;
    EXPECT_TRUE(transmitters.DeleteChainInAllImages(paths));
    for (const QString& path : paths) {
        const QByteArray file = FileBytes(path);
        EXPECT_EQ(Bytes(file, TRANSMITTER_HEAD, 4), (std::vector<int>{0, 0, 0, 0}));
        // The card chain lies behind the deleted pages and must keep its head and its page.
        EXPECT_EQ(Bytes(file, CARD_HEAD, 4), (std::vector<int>{0x80, 4, 1, 0}));
        // Of the 30 usable pages in bank 0 just the card page is still taken, which leaves 29.
        EXPECT_EQ(Bytes(file, 0x21, 1), std::vector<int>{29});
        EXPECT_TRUE(AllZero(file, 2 * PAGE, 2 * PAGE));
    }
}

TEST(ProgrammingData, AnyNodeOfTheNetwork) {
    struct AskedImageHost : IImageHost {
        std::vector<std::pair<int, int>> asked;
        // Records each question and answers yes for network 2, node 5 alone, so the test can see
        // both the order of the questions and where they stop.
        bool HasProgrammingData(uint8_t network, uint8_t node) override {
            asked.emplace_back(network, node);
            return network == 2 && node == 5;
        }
    } host;
    std::vector<std::pair<int, int>>& asked = host.asked;
    auto scope = std::make_unique<CScopedHost<IImageHost>>(&host);
    EXPECT_TRUE(NetHasProgrammingData(uint8_t(2)));
    // Nodes are asked from 1 upwards and the first yes ends the search, hence five questions for
    // network 2 and all eight for network 3.
    EXPECT_EQ(asked.size(), 5u);
    asked.clear();
    EXPECT_FALSE(NetHasProgrammingData(uint8_t(3)));
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{
                         {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}}));
    // Without an open installation no node has data.
    scope.reset();
    IImageHost none;
    CScopedHost<IImageHost> noInstallation(&none);
    EXPECT_FALSE(NetHasProgrammingData(uint8_t(2)));
}

} // namespace
