// Media blocks in the tables and the images: rows of a large block, overlaps, a database error in
// the middle, status texts, and what deleting a block or a card takes with it.
#include "BlocksFixture.h"

#include "database/DatabaseException.h"

namespace {

// A block row holds at most 474 numbers, so 1000 to 1999 is cut into 474 + 474 + 52: 1000 to 1473,
// 1474 to 1947 and 1948 to 1999. CreateBlock returns the number of rows, not of cards, and puts a
// two-digit part number in front of the name in each row.
TEST_F(BlocksTest, CardBlockOfAThousandNumbersIsThreeRowsAndAThousandCards) {
    CMediaBlocks cards(EMediaKind::Cards);
    std::vector<int> progress;
    EXPECT_EQ(
        cards.CreateBlock(1000, 1999, QStringLiteral("Lobby"), 0, [&](int n) { progress.push_back(n); }), 3);
    EXPECT_EQ(
        Rows(g_setCardBlocks, "SELECT BlockBegin, BlockEnd, BlockName, ValidationGroup, Deleted "
                              "FROM CardBlocks ORDER BY BlockID"),
        QStringList({"1000|1473|[01] Lobby|0|0", "1474|1947|[02] Lobby|0|0", "1948|1999|[03] Lobby|0|0"}));
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards"), 1000);
    // New cards start suspended, without a holder and not lost. Together with the distinct count
    // below, this proves that each number of the range was written exactly once.
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards WHERE Suspended = 1 AND UserID = 0 AND Lost = 0 "
                                "AND IDNumber BETWEEN 1000 AND 1999"),
              1000);
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(DISTINCT IDNumber) FROM Cards"), 1000);
    // The bar moves every few hundred numbers and ends at the last one.
    EXPECT_EQ(progress.front(), 1000);
    EXPECT_EQ(progress.back(), 1999);
    EXPECT_LT(progress.size(), 10u);
    // The global recordsets see the new rows.
    EXPECT_TRUE(g_setCards.FindFirst(Crit("IDNumber") == 1999));
    EXPECT_TRUE(g_setCardBlocks.FindFirst(Crit("BlockBegin") == 1948));
}

// The cases sit on the edges of the split: 0 to 473 just fills one row, while 100 to 574 is 475
// numbers, so the last one gets a row of its own.
TEST_F(BlocksTest, BlockRowsSplitAt474Numbers) {
    struct Case {
        int start, end;
        QStringList rows;
    } cases[] = {
        {0, 473, {"0|473|[01] A"}},
        {100, 574, {"100|573|[01] A", "574|574|[02] A"}},
        {65535, 65535, {"65535|65535|[01] A"}},
    };
    for (const Case& c : cases) {
        // All cases share one database and their ranges overlap, so both tables are emptied first;
        // otherwise rows of the previous case would enter the lists and counts.
        g_setTransmitterBlocks.File()->Exec(QStringLiteral("DELETE FROM TransmitterBlocks"));
        g_setTransmitters.File()->Exec(QStringLiteral("DELETE FROM Transmitters"));
        CMediaBlocks transmitters(EMediaKind::Transmitters);
        EXPECT_EQ(transmitters.CreateBlock(c.start, c.end, QStringLiteral("A"), 0), int(c.rows.size()));
        EXPECT_EQ(Rows(g_setTransmitterBlocks,
                       "SELECT BlockBegin, BlockEnd, BlockName FROM TransmitterBlocks ORDER BY BlockID"),
                  c.rows);
        EXPECT_EQ(Count(g_setTransmitters, "SELECT COUNT(*) FROM Transmitters WHERE Suspended = 1"),
                  c.end - c.start + 1);
        // PagesForRange has to agree with the rows CreateBlock writes, as each block row stands
        // for one page.
        EXPECT_EQ(PagesForRange(c.start, c.end), int(c.rows.size()));
    }
}

// Both ends of a range belong to it: 1999 to 2500 meets the block in its last number, 2000 to 2500
// just misses it. The other cases lie inside the block, enclose it or touch it from below.
TEST_F(BlocksTest, OverlapLooksOnlyAtBlocksOfTheSameKind) {
    CMediaBlocks cards(EMediaKind::Cards);
    CMediaBlocks transmitters(EMediaKind::Transmitters);
    cards.CreateBlock(1000, 1999, QStringLiteral("Lobby"), 0);
    struct Case {
        int start, end;
        bool overlaps;
    } cases[] = {{1999, 2500, true}, {500, 1000, true},   {1200, 1300, true},
                 {0, 65535, true},   {2000, 2500, false}, {0, 999, false}};
    for (const Case& c : cases)
        EXPECT_EQ(cards.Overlaps(c.start, c.end), c.overlaps) << c.start << "-" << c.end;
    EXPECT_FALSE(transmitters.Overlaps(1000, 1999));
}

// Card 1499 falls in the second block row, 1474 to 1947, so the failure comes when the block is
// partly through. RAISE(ABORT) undoes only the failing statement; whatever earlier statements
// wrote is gone only if CreateBlock rolls it back before the exception reaches the caller.
TEST_F(BlocksTest, DatabaseErrorInTheMiddleLeavesNoRow) {
    // The 500th card of the block fails to be written.
    g_setCards.File()->Exec(
        QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON Cards WHEN NEW.IDNumber = 1499 "
                       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    CMediaBlocks cards(EMediaKind::Cards);
    try {
        cards.CreateBlock(1000, 1999, QStringLiteral("Lobby"), 0);
        // Reached only when CreateBlock returns normally, which would mean the error was
        // swallowed.
        FAIL() << "no error";
    } catch (const CDatabaseException& e) {
        EXPECT_TRUE(e.m_strDescription.contains(QStringLiteral("disk I/O error")));
    }
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards"), 0);
    EXPECT_EQ(Count(g_setCardBlocks, "SELECT COUNT(*) FROM CardBlocks"), 0);
    EXPECT_FALSE(g_setCards.FindFirst(Crit("IDNumber") == 1000));
}

// Lost wins over suspended, and suspended over enabled. A suspended medium with user 0 is a blank
// one, with its own image and empty texts. The holder's text ignores the lost flag: user 0 gives
// "No Cardholder" only when not suspended, and a user whose row was not found gives the database
// message.
TEST_F(BlocksTest, StatusImagesAndTexts) {
    struct Case {
        bool lost, suspended;
        qint32 user;
        bool found;
        int image;
        const char* status;
        const char* holder;
    } cases[] = {
        {true, true, 0, false, 3, "Lost", ""},
        {true, false, 17, true, 3, "Lost", "Ada Byron"},
        {false, false, 17, true, 1, "Enabled", "Ada Byron"},
        {false, false, 0, false, 1, "Enabled", "No Cardholder"},
        {false, true, 17, true, 0, "Suspended", "Ada Byron"},
        {false, true, 18, false, 0, "Suspended", "Cardholder not found in database"},
        {false, true, 0, false, 2, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MediaStatusImage(c.lost, c.suspended, c.user), c.image);
        EXPECT_EQ(MediaStatusText(c.lost, c.suspended, c.user), QString::fromUtf8(c.status));
        EXPECT_EQ(
            MediaHolderText(c.user, c.suspended, c.found, QStringLiteral("Ada"), QStringLiteral("Byron")),
            QString::fromUtf8(c.holder));
    }
}

TEST_F(BlocksTest, ListingReadsHoldersNamesFirstNameFirst) {
    CMediaBlocks cards(EMediaKind::Cards);
    cards.CreateBlock(1000, 1009, QStringLiteral("Lobby"), 0);
    const qint32 ada = AddCardholder(17, QStringLiteral("Ada"), QStringLiteral("Byron"));
    // AddCardholder returns the bookmark of the new row, which must equal the UserID for it to
    // serve as the holder's number below.
    ASSERT_EQ(ada, 17);
    GiveCard(1003, ada);
    GiveCard(1004, 99); // a cardholder row that is gone
    const auto rows = cards.ReadMedia(1002, 1005);
    ASSERT_EQ(rows.size(), 4u);
    // Both ends of the range are read, so index 0 is card 1002, still suspended and without a
    // holder, and index 2 is card 1004.
    EXPECT_EQ(rows[0].nNumber, 1002);
    EXPECT_EQ(rows[0].HolderText(), QString());
    EXPECT_EQ(rows[1].HolderText(), QStringLiteral("Ada Byron"));
    EXPECT_EQ(rows[1].StatusText(), QStringLiteral("Enabled"));
    EXPECT_EQ(rows[2].HolderText(), QStringLiteral("Cardholder not found in database"));
    // A range whose end lies before its start gives an empty list, not an error.
    EXPECT_TRUE(cards.ReadMedia(1005, 1002).empty());
}

TEST_F(BlocksTest, BlockWithAHeldNumberIsAssignedWhateverItsFlags) {
    CMediaBlocks cards(EMediaKind::Cards);
    cards.CreateBlock(1000, 1999, QStringLiteral("Lobby"), 0);
    const auto blocks = cards.ReadBlocks();
    ASSERT_EQ(blocks.size(), 3u);
    // Card 1500 belongs to the second row, 1474 to 1947. It stays suspended and becomes lost as
    // well, so only its UserID can make the block assigned.
    g_setCards.File()->Exec(QStringLiteral("UPDATE Cards SET UserID = 5, Lost = 1 WHERE IDNumber = 1500"));
    EXPECT_FALSE(cards.IsBlockAssigned(blocks[0].nBlockID));
    EXPECT_TRUE(cards.IsBlockAssigned(blocks[1].nBlockID));
    EXPECT_FALSE(cards.IsBlockAssigned(blocks[2].nBlockID));
    // An unknown block ID counts as not assigned.
    EXPECT_FALSE(cards.IsBlockAssigned(12345));
}

TEST_F(BlocksTest, DeletingABlockTakesItOutOfEveryImage) {
    CMediaBlocks cards(EMediaKind::Cards);
    // 5000 to 5473 is exactly 474 numbers, so the block takes one row and one page in each image.
    ASSERT_EQ(cards.CreateBlock(5000, 5473, QStringLiteral("Dock"), 0), 1);
    // The images must hold the block before it is deleted, or there would be no page to give back.
    ASSERT_TRUE(m_doc.RebuildMemoryImages(0));
    struct Before {
        // Byte offset of the card page in the image file, not a page index.
        qint64 page;
        int free;
    } before[2];
    for (int node : {1, 2}) {
        CTKPageFile image;
        ASSERT_TRUE(image.OpenImage(ImagePath(node), false, 0, 0, nullptr));
        ASSERT_EQ(image.m_header[0x0BA], 1);
        ASSERT_TRUE(image.SeekChainHead(TK_CHAIN_CARDS));
        // Position is read right after the seek to the chain head, while it still points at the
        // card page.
        before[node - 1] = {image.Position(), image.GetFreePageCount()};
    }
    const auto blocks = cards.ReadBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_TRUE(cards.DeleteBlock(blocks[0].nBlockID));
    for (int node : {1, 2}) {
        CTKPageFile image;
        ASSERT_TRUE(image.OpenImage(ImagePath(node), false, 0, 0, nullptr));
        EXPECT_EQ(image.m_header[0x0BA], 0);
        EXPECT_EQ(image.GetFreePageCount(), before[node - 1].free + 1);
        // The file is read raw at the remembered offset, since the page has left the chain: it
        // must be cleared, not just unlinked. An unreadable file gives an empty array and fails
        // the comparison.
        const QByteArray bytes = ReadAll(ImagePath(node)).mid(before[node - 1].page, TK_PAGE_SIZE);
        EXPECT_EQ(bytes, QByteArray(TK_PAGE_SIZE, '\0'));
    }
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards"), 0);
    EXPECT_EQ(Count(g_setCardBlocks, "SELECT COUNT(*) FROM CardBlocks"), 0);
    // The row is already gone, so a second delete reports false.
    EXPECT_FALSE(cards.DeleteBlock(blocks[0].nBlockID));
    // The global recordsets no longer meet the rows.
    EXPECT_FALSE(g_setCards.FindFirst(Crit("IDNumber") == 5000));
    g_setCards.MoveFirst();
    EXPECT_TRUE(g_setCards.IsEOF());
    EXPECT_FALSE(g_setCardBlocks.FindFirst(Crit("BlockBegin") == 5000));
}

// GotCards in Users mirrors whether a cardholder has a card left, so WriteStatus has to update it
// when it changes the holder of a card.
TEST_F(BlocksTest, TakingTheOnlyCardFromItsHolderClearsGotCards) {
    CMediaBlocks cards(EMediaKind::Cards);
    cards.CreateBlock(1000, 1009, QStringLiteral("Lobby"), 0);
    AddCardholder(17, QStringLiteral("Ada"), QStringLiteral("Byron"));
    AddCardholder(18, QStringLiteral("Max"), QStringLiteral("Planck"));
    GiveCard(1001, 17);
    GiveCard(1002, 18);
    GiveCard(1003, 18);
    CMediaRow row;
    // Checked first because indexing an empty result below would be undefined behaviour.
    ASSERT_TRUE(cards.ReadMedia(1001, 1001).size() == 1);
    const qint32 id = cards.ReadMedia(1001, 1001)[0].nID;
    // WriteStatus takes the row's ID, not the card number; user 0 takes the card from its holder.
    ASSERT_TRUE(cards.WriteStatus(id, false, false, 0));
    ASSERT_TRUE(cards.ReadMedium(id, row));
    EXPECT_EQ(row.HolderText(), QStringLiteral("No Cardholder"));
    EXPECT_EQ(row.StatusText(), QStringLiteral("Enabled"));
    EXPECT_EQ(Rows(g_setCards, "SELECT UserID, Suspended, Lost, Dirty FROM Cards WHERE IDNumber = 1001"),
              QStringList({"0|0|0|1"}));
    // Only the card's own row is marked dirty.
    EXPECT_EQ(Count(g_setCards, "SELECT COUNT(*) FROM Cards WHERE Dirty = 1"), 1);
    EXPECT_EQ(
        Rows(g_setUsers2, "SELECT UserID, GotCards FROM Users WHERE UserID IN (17, 18) ORDER BY UserID"),
        QStringList({"17|0", "18|1"}));
    // A holder who keeps another card keeps the flag.
    const qint32 second = cards.ReadMedia(1002, 1002)[0].nID;
    // Cardholder 18 had 1002 and 1003, so 1003 remains after this call and GotCards stays 1.
    ASSERT_TRUE(cards.WriteStatus(second, false, true, 0));
    EXPECT_EQ(Rows(g_setUsers2, "SELECT GotCards FROM Users WHERE UserID = 18"), QStringList({"1"}));
    EXPECT_FALSE(cards.WriteStatus(987654, false, false, 0));
}

} // namespace
