// Rebuilding the images from the tables: every record in every controller, changes carried over,
// one controller alone, failures that keep the data to program.
#include "Installation.h"
#include "application/ProgramHelpers.h"
#include "database/GlobalRecordsets.h"
#include "memory_image/CardChain.h"
#include "memory_image/EntryCodeChain.h"
#include "memory_image/TKGlobalSettingsMemory.h"
#include "memory_image/TransmitterChain.h"
#include "memory_image/UserChain.h"
#include "support/ScriptedMessageBox.h"

namespace {

// Two controllers on network 2 with different memory sizes share one set of cards, transmitters,
// entry codes and cardholders. Each test rebuilds or programs from these tables and then reads the
// image files back through the chain classes.
class RebuildTest : public InstallationTest {
protected:
    void SetUp() override {
        InstallationTest::SetUp();
        // Door schedule 1 is off for channel A only.
        b3 = AddController(2, 3, TK_SIZE_128K, 0, true, 0x0001);
        b4 = AddController(2, 4, TK_SIZE_64K, 0);
        OpenGlobalRecordsets(DatabaseFolder());

        // Cards 150 and 120 fall in block 100 to 200, and transmitters 1050 and 1001 in block 1000
        // to 1100. A number outside every block makes the rebuild fail, which a later test uses.
        AddBlock(g_setCardBlocks, 100, 200, 3);
        AddCard(150, true, false, 7);
        AddCard(120, false, false, 8);
        AddBlock(g_setTransmitterBlocks, 1000, 1100, 2);
        AddTransmitter(1050, false, true, 9);
        AddTransmitter(1001, false, false, 70000); // cardholder cut to 16 bits: 4464
        AddCode(QStringLiteral("1234"), false, false, 4, 7);
        AddCode(QStringLiteral("5678"), false, true, 5, 8);
        AddCode(QStringLiteral("42"), true, false, 6, 9);
        AddUser(7, true, false, {1, 2, 3, 4}, false, QDate(2030, 5, 17));
        AddUser(8, false, false, {5, 0, 0, 0}, true, QDate());
        AddUser(9, true, true, {6, 0, 0, 0}, true, QDate());
    }
    void TearDown() override {
        // The recordsets and the program target are globals that outlive the fixture, so they are
        // closed and reset here to keep one test from affecting the next.
        CloseGlobalRecordsets(false);
        ResetProgramTarget();
        InstallationTest::TearDown();
    }

    template <typename Set>
    void AddBlock(Set& set, int first, int last, uint8_t group) {
        set.AddNew();
        set.m_BlockBegin = first;
        set.m_BlockEnd = last;
        set.m_ValidationGroup = group;
        set.Update();
    }
    void AddCard(int id, bool suspended, bool lost, int user) {
        g_setCards.AddNew();
        g_setCards.m_IDNumber = id;
        g_setCards.m_Suspended = suspended;
        g_setCards.m_Lost = lost;
        g_setCards.m_UserID = user;
        // New rows start as dirty, so the four rows of SetUp give DirtyRows a known count of 4
        // before any rebuild.
        g_setCards.m_Dirty = true;
        g_setCards.Update();
    }
    void AddTransmitter(int id, bool suspended, bool lost, int user) {
        g_setTransmitters.AddNew();
        g_setTransmitters.m_IDNumber = id;
        g_setTransmitters.m_Suspended = suspended;
        g_setTransmitters.m_Lost = lost;
        g_setTransmitters.m_UserID = user;
        g_setTransmitters.m_Dirty = true;
        g_setTransmitters.Update();
    }
    void AddCode(const QString& code, bool suspended, bool deleted, uint8_t group, int user) {
        g_setEntryCodes.AddNew();
        g_setEntryCodes.m_Code = code;
        g_setEntryCodes.m_Suspended = suspended;
        g_setEntryCodes.m_Deleted = deleted;
        g_setEntryCodes.m_ValidationGroup = group;
        g_setEntryCodes.m_UserID = user;
        g_setEntryCodes.Update();
        g_setEntryCodes.Requery();
    }
    // Users who never expire are given an invalid QDate. The tests expect their three date bytes
    // to be zero.
    void AddUser(int user, bool active, bool deleted, std::array<int, 4> groups, bool never, QDate expiry) {
        g_setUsers2.AddNew();
        g_setUsers2.m_UserID = user;
        g_setUsers2.m_Active = active;
        g_setUsers2.m_Deleted = deleted;
        g_setUsers2.m_ValGrp1 = uint8_t(groups[0]);
        g_setUsers2.m_ValGrp2 = groups[1];
        g_setUsers2.m_ValGrp3 = groups[2];
        g_setUsers2.m_ValGrp4 = groups[3];
        g_setUsers2.m_NeverExpiers = never;
        g_setUsers2.m_ExpirationDate = QDateTime(expiry, QTime(0, 0));
        g_setUsers2.Update();
        g_setUsers2.Requery();
    }

    CProgrammingServices Services() {
        // Extends the base services with pointers into this fixture, so whatever the rebuild
        // reports lands in members the tests can compare. The lambda captures the fixture and is
        // usable only while it lives.
        CProgrammingServices services = InstallationTest::Services();
        services.pSmallestEE = &smallestEE;
        services.pUsedPages = &usedPages;
        services.setAccessEntryController = [this](long id) { accessEntryController = id; };
        return services;
    }

    // Inactive bit and cardholder slot of a number in its block page.
    template <typename Chain>
    std::pair<bool, int> BlockEntry(uint8_t net, uint8_t node, int first, int last, int id) {
        Chain chain;
        EXPECT_TRUE(chain.OpenImage(ImagePath(net, node), false, 0, 0, nullptr));
        // A missing block gives slot -1, which no stored slot can equal because slots are read as
        // 16-bit unsigned values. A successful search leaves the position at the start of the
        // block's page, ready for the read below.
        if (!chain.FindBlock(Chain::CHAIN, Chain::HEAD_OFFSET, first, last))
            return {false, -1};
        uint8_t page[TK_PAGE_SIZE];
        EXPECT_TRUE(chain.ReadBytes(page, TK_PAGE_SIZE));
        const int n = id - first;
        EXPECT_EQ(page[TK_BLOCK_HEADER], TK_BLOCK_MARKER);
        // The block limits, like the slots further down, are stored high byte first.
        EXPECT_EQ(page[TK_BLOCK_HEADER + 1] << 8 | page[TK_BLOCK_HEADER + 2], first);
        EXPECT_EQ(page[TK_BLOCK_HEADER + 3] << 8 | page[TK_BLOCK_HEADER + 4], last);
        // The bitmap runs from the highest bit of each byte. Card 150 in block 100 to 200 has n =
        // 50, so its bit is 0x80 >> 2 = 0x20 in bitmap byte 6, and its slot is the two bytes at
        // offset 100 of the slot area.
        return {(page[TK_BLOCK_BITMAP + n / 8] & (0x80 >> (n % 8))) != 0,
                page[TK_BLOCK_SLOTS + 2 * n] << 8 | page[TK_BLOCK_SLOTS + 2 * n + 1]};
    }

    std::vector<uint8_t> UserRecord(uint8_t net, uint8_t node, int user) {
        CTKUserChain chain;
        EXPECT_TRUE(chain.OpenImage(ImagePath(net, node), false, 0, 0, nullptr));
        std::vector<uint8_t> record(TK_RECORD_SIZE);
        // The record is found by its user number, and the seek fails the test if the chain does
        // not reach that far.
        EXPECT_TRUE(chain.SeekUser(user));
        EXPECT_TRUE(chain.ReadBytes(record.data(), TK_RECORD_SIZE));
        return record;
    }

    // The stored record of a code, or nothing when the chain lacks it.
    std::vector<uint8_t> CodeRecord(uint8_t net, uint8_t node, const QString& code) {
        CTKEntryCodeChain chain;
        EXPECT_TRUE(chain.OpenImage(ImagePath(net, node), false, 0, 0, nullptr));
        uint8_t probe[TK_RECORD_SIZE];
        // The probe carries the code with no flags, group 0 and user 0. It still finds records
        // stored with other values, so the search goes by the code alone.
        EXPECT_TRUE(CTKEntryCodeChain::PackEntryCode(probe, code, false, false, 0, 0));
        if (!chain.FindEntryCode(probe))
            return {};
        std::vector<uint8_t> record(TK_RECORD_SIZE);
        // A successful search leaves the position just behind the record it found, so it has to
        // step back one record before reading.
        chain.Seek(chain.Position() - TK_RECORD_SIZE);
        EXPECT_TRUE(chain.ReadBytes(record.data(), TK_RECORD_SIZE));
        return record;
    }

    static std::vector<uint8_t> Packed(const QString& code, bool suspended, bool deleted, uint8_t group,
                                       long user) {
        // Builds the expected bytes with the packing routine of the chain itself. Comparing with
        // them shows that the right fields reached the image, not how the bytes are laid out.
        std::vector<uint8_t> record(TK_RECORD_SIZE);
        CTKEntryCodeChain::PackEntryCode(record.data(), code, suspended, deleted, group, user);
        return record;
    }

    int DirtyRows() {
        int dirty = 0;
        for (CRecordset* set : std::initializer_list<CRecordset*>{&g_setCards, &g_setTransmitters}) {
            // The requery brings in what the rebuild wrote to the table and restarts at the first
            // row, whatever position the set was left at.
            set->Requery();
            for (; !set->IsEOF(); set->MoveNext())
                dirty += (set == &g_setCards ? g_setCards.m_Dirty : g_setTransmitters.m_Dirty) ? 1 : 0;
        }
        return dirty;
    }

    long b3 = 0;
    long b4 = 0;
    // The starting values -1 and 5 differ from what a full rebuild leaves, so a test can tell
    // whether the rebuild reported these figures or did not touch them.
    int smallestEE = -1;
    int usedPages = 5;
    long accessEntryController = 0;
};

TEST_F(RebuildTest, EveryControllerGetsEveryRecordOfTheTables) {
    ASSERT_TRUE(RebuildMemoryImages(Services(), 0));
    for (uint8_t node : {3, 4}) {
        SCOPED_TRACE(node);
        // Card 150 is suspended: inactive bit set, slot kept; card 120 active.
        EXPECT_EQ((BlockEntry<CTKCardChain>(2, node, 100, 200, 150)), std::make_pair(true, 7));
        EXPECT_EQ((BlockEntry<CTKCardChain>(2, node, 100, 200, 120)), std::make_pair(false, 8));
        EXPECT_EQ((BlockEntry<CTKTransmitterChain>(2, node, 1000, 1100, 1050)), std::make_pair(true, 9));
        EXPECT_EQ((BlockEntry<CTKTransmitterChain>(2, node, 1000, 1100, 1001)),
                  std::make_pair(false, 70000 & 0xFFFF));

        EXPECT_EQ(CodeRecord(2, node, QStringLiteral("1234")),
                  Packed(QStringLiteral("1234"), false, false, 4, 7));
        EXPECT_EQ(CodeRecord(2, node, QStringLiteral("5678")),
                  Packed(QStringLiteral("5678"), false, true, 5, 8));
        EXPECT_EQ(CodeRecord(2, node, QStringLiteral("42")), Packed(QStringLiteral("42"), true, false, 6, 9));

        // In the first byte 0x80 means not deleted and 0x40 means active: user 7 is both, user 8
        // is inactive and user 9 is deleted but active. The four groups follow, then day, month
        // and year, where 2030 is stored as 40, counted from 1990.
        EXPECT_EQ(UserRecord(2, node, 7), (std::vector<uint8_t>{0xC0, 1, 2, 3, 4, 17, 5, 40}));
        EXPECT_EQ(UserRecord(2, node, 8), (std::vector<uint8_t>{0x80, 5, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(UserRecord(2, node, 9), (std::vector<uint8_t>{0x40, 6, 0, 0, 0, 0, 0, 0}));
    }
    // Door schedules: a clear bit of a channel's word lets that channel in.
    CTKGlobalSettingsMemory settings;
    ASSERT_TRUE(settings.OpenImage(ImagePath(2, 3), false, 0, 0, nullptr));
    uint8_t schedule = 0;
    settings.GetSetDoorSchedule(&schedule, 1, true);
    // Four channels give 0x0F when all are let in. The word 0x0001 has the bit of schedule 1 set
    // for channel A, which takes away bit 0 and leaves 0x0E. Schedule 2 has no bit set and stays
    // 0x0F.
    EXPECT_EQ(schedule, 0x0E);
    settings.GetSetDoorSchedule(&schedule, 2, true);
    EXPECT_EQ(schedule, 0x0F);

    EXPECT_EQ(accessEntryController, b3);
    EXPECT_EQ(DirtyRows(), 0);
    EXPECT_EQ(usedPages, 0);
    EXPECT_EQ(dataToProgram, 1); // only the queueing clears it
    CTKPageFile small;
    // The 64K controller is the one with the least room. Its cardholder pages were still free at
    // the time of counting, so they are added back to the pages free now.
    ASSERT_TRUE(small.OpenImage(ImagePath(2, 4), false, 0, 0, nullptr));
    // Counted after the cards, before the cardholder chain took its page.
    EXPECT_EQ(smallestEE, small.GetFreePageCount() + small.GetChainPageCount(TK_CHAIN_CARDHOLDERS));
}

TEST_F(RebuildTest, SecondRebuildCarriesEveryChangeIntoTheImages) {
    ASSERT_TRUE(RebuildMemoryImages(Services(), 0));
    ASSERT_TRUE(g_setCards.FindFirst(Crit("IDNumber") == 150));
    g_setCards.Edit();
    g_setCards.m_Suspended = false;
    g_setCards.m_UserID = 11;
    g_setCards.Update();
    ASSERT_TRUE(g_setTransmitters.FindFirst(Crit("IDNumber") == 1001));
    g_setTransmitters.Edit();
    g_setTransmitters.m_Suspended = true;
    g_setTransmitters.Update();
    ASSERT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == 9));
    g_setUsers2.Edit();
    g_setUsers2.m_Deleted = false;
    g_setUsers2.Update();
    // User 300 lies well beyond the users stored so far. The chain must grow to reach that record
    // without disturbing the earlier ones, which the checks of users 7 and 9 confirm.
    AddUser(300, true, false, {2, 0, 0, 0}, true, QDate()); // the chain grows by two pages
    // Two rows of one number: the later row is what the image holds.
    AddCard(120, true, false, 12);
    AddCard(120, false, false, 8);
    ASSERT_TRUE(RebuildMemoryImages(Services(), 0));
    for (uint8_t node : {3, 4}) {
        SCOPED_TRACE(node);
        EXPECT_EQ((BlockEntry<CTKCardChain>(2, node, 100, 200, 150)), std::make_pair(false, 11));
        // The table now holds three rows for card 120. If the middle one had the last word, the
        // entry would be inactive with cardholder 12.
        EXPECT_EQ((BlockEntry<CTKCardChain>(2, node, 100, 200, 120)), std::make_pair(false, 8));
        EXPECT_EQ((BlockEntry<CTKTransmitterChain>(2, node, 1000, 1100, 1001)),
                  std::make_pair(true, 70000 & 0xFFFF));
        // Taking back the deletion sets 0x80 again, which turns the first byte from 0x40 into
        // 0xC0.
        EXPECT_EQ(UserRecord(2, node, 9), (std::vector<uint8_t>{0xC0, 6, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(UserRecord(2, node, 300), (std::vector<uint8_t>{0xC0, 2, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(UserRecord(2, node, 7), (std::vector<uint8_t>{0xC0, 1, 2, 3, 4, 17, 5, 40}));
    }
}

TEST_F(RebuildTest, OneControllerLeavesBookkeepingAndOtherImagesAlone) {
    const QByteArray before4 = ReadWholeFile(ImagePath(2, 4));
    ASSERT_TRUE(RebuildMemoryImages(Services(), b3));
    EXPECT_EQ(ReadWholeFile(ImagePath(2, 4)), before4);
    EXPECT_EQ((BlockEntry<CTKCardChain>(2, 3, 100, 200, 150)), std::make_pair(true, 7));
    // All four rows stay dirty, because the other controller has not received them yet. For the
    // same reason the page figures below keep their starting values.
    EXPECT_EQ(DirtyRows(), 4);
    EXPECT_EQ(smallestEE, -1);
    EXPECT_EQ(usedPages, 5);
    EXPECT_EQ(dataToProgram, 1);

    // A programming target of one node: only that image, and the target stays for the queueing.
    g_programTarget = {1, 2, 4};
    // Id 0 normally means all controllers, but the target set above narrows it to network 2, node
    // 4.
    ASSERT_TRUE(RebuildMemoryImages(Services(), 0));
    // This is the first rebuild to reach the image of node 4, so it must now differ from the bytes
    // read at the start.
    EXPECT_NE(ReadWholeFile(ImagePath(2, 4)), before4);
    EXPECT_EQ(g_programTarget.m_nCount, 1);
}

TEST_F(RebuildTest, FailuresStopWithTheirMessageAndKeepTheDataToProgram) {
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // No controller has id 999, so the rebuild stops before any image is written.
    EXPECT_FALSE(RebuildMemoryImages(Services(), 999));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("No TK/II found in the installation.")});

    boxes.Clear();
    // Number 5000 is outside the only card block, so there is no page that could take it.
    AddCard(5000, false, false, 3);
    EXPECT_FALSE(ProgramControllers(Services(), 0));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral(
                                 "Error in the card memory structure.\n\nID number is 5000, User ID is 3.")});
    EXPECT_EQ(dataToProgram, 1);
    // Four rows from SetUp and the card just added: a failed rebuild must not mark any of them as
    // done, or a later one would not know they are outstanding.
    EXPECT_EQ(DirtyRows(), 5);
    EXPECT_EQ(usedPages, 5);
    EXPECT_TRUE(Rows().empty());

    // The rebuild succeeds, then the fifth store fails: the flag stays raised.
    boxes.Clear();
    ASSERT_TRUE(g_setCards.FindFirst(Crit("IDNumber") == 5000));
    g_setCards.Delete();
    // A directory with the temporary name of the fifth command file blocks its creation. This
    // works because the queue is still unused and its ids start at 1.
    ASSERT_TRUE(QDir(QueueFolder()).mkdir(QStringLiteral("NetCommands5.dat.tmp")));
    EXPECT_FALSE(ProgramControllers(Services(), 0));
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("Error adding command to com command queue.")});
    // The rebuild itself finished and did its bookkeeping, so this is 0 although the queueing
    // failed afterwards.
    EXPECT_EQ(usedPages, 0);
    EXPECT_EQ(dataToProgram, 1);
    // The four commands stored before the failure are taken back, so controllers never get part of
    // a program.
    EXPECT_TRUE(Rows().empty());
}

TEST_F(RebuildTest, ProgramAfterOneChangeSendsOnlyThatCardholder) {
    ASSERT_TRUE(ProgramControllers(Services(), 0));
    // The first Program sends both images in full. The 128K controller needs 264 commands, twice
    // the 132 of the 64K one.
    EXPECT_EQ(queue->GetNetCommandCount(), 264 + 132);
    queue->ClearNetCommands();
    // Read before the next Program, which replaces the copy. It stands for what the controller
    // holds at this moment.
    const QByteArray old3 = ReadWholeFile(CopyPath(2, 3));

    ASSERT_TRUE(g_setUsers2.FindFirst(Crit("UserID") == 8));
    g_setUsers2.Edit();
    g_setUsers2.m_ValGrp1 = 9;
    g_setUsers2.Update();
    ASSERT_TRUE(ProgramControllers(Services(), 0));
    ASSERT_EQ(Rows().size(), 2u); // one run per controller
    QByteArray programmed = old3;
    // Replays the queued writes for address 0x23 on the old bytes, as the controller would. The
    // result must equal the new image, so a change left out or sent to the wrong place shows up.
    ApplyQueued(0x23, programmed);
    EXPECT_EQ(programmed, ReadWholeFile(ImagePath(2, 3)));
    EXPECT_EQ(UserRecord(2, 3, 8), (std::vector<uint8_t>{0x80, 9, 0, 0, 0, 0, 0, 0}));
}

// Whatever wrote an image between two Programs, the second sends it: the commands bring each
// controller from its old copy to the image file, byte for byte, and the new copy is that file.
TEST_F(RebuildTest, WhatAnyWriterChangedBetweenProgramsIsSent) {
    const QString globalSettings = doc.BuildPath(PATH_TARVIKS, QStringLiteral("GlobalSettings.dat"));
    struct Case {
        const char* writer;
        std::function<void()> write;
    };
    // The cases run in this order on the same installation and build on each other: each starts
    // from the images and copies the one before left behind.
    const Case cases[] = {
        {"a block removed from the table and every image",
         [this] {
             ASSERT_TRUE(g_setCardBlocks.FindFirst(Crit("BlockBegin") == 100));
             g_setCardBlocks.Delete();
             // Its cards go with it, as the block form removes them.
             while (g_setCards.FindFirst(Crit("IDNumber") >= 100 && Crit("IDNumber") <= 200))
                 g_setCards.Delete();
             // The rebuild works from the tables, so the block is taken out of the image files
             // here as well as out of its table.
             CTKCardChain cards;
             ASSERT_TRUE(cards.RemoveBlockInAllImages({ImagePath(2, 3), ImagePath(2, 4)}, 100, 200));
         }},
        {"the installation-wide settings",
         [&] {
             CTKGlobalSettingsMemory settings;
             ASSERT_TRUE(settings.OpenImage(globalSettings, false, 0, 0, nullptr));
             // Adding 7 modulo 256 always gives a different byte, whatever value was stored. The
             // change goes into the shared settings file only and has to reach both images through
             // the next Program.
             settings.SetByte(TK_OFS_TALK_TIME, uint8_t(settings.GetByte(TK_OFS_TALK_TIME) + 7));
             ASSERT_TRUE(settings.SaveHeader());
         }},
        {"an image file written outside the rebuild",
         [this] {
             for (const QString& path : {ImagePath(2, 3), ImagePath(2, 4)}) {
                 QByteArray bytes = ReadWholeFile(path);
                 // Inverting every bit guarantees a difference. The ~ works on an int, so the
                 // result is cut back to one byte.
                 bytes[bytes.size() - 1] = char(~uint8_t(bytes[bytes.size() - 1]));
                 WriteWholeFile(path, bytes);
             }
         }},
    };
    // Creates the first copies, so that each case below has an old state to be compared with.
    ASSERT_TRUE(ProgramControllers(Services(), 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        queue->ClearNetCommands();
        const QByteArray old3 = ReadWholeFile(CopyPath(2, 3));
        const QByteArray old4 = ReadWholeFile(CopyPath(2, 4));
        c.write();
        ASSERT_TRUE(ProgramControllers(Services(), 0));
        const QByteArray image3 = ReadWholeFile(ImagePath(2, 3));
        const QByteArray image4 = ReadWholeFile(ImagePath(2, 4));
        // Makes sure the case changed something. Without a difference the comparisons below would
        // hold even if nothing had been sent.
        EXPECT_NE(image3, old3);
        EXPECT_NE(image4, old4);
        QByteArray held3 = old3;
        QByteArray held4 = old4;
        ApplyQueued(0x23, held3);
        ApplyQueued(0x24, held4);
        EXPECT_EQ(held3, image3);
        EXPECT_EQ(held4, image4);
        // The copy must follow the image exactly, since the next case and the next Program work
        // out their differences from it.
        EXPECT_EQ(ReadWholeFile(CopyPath(2, 3)), image3);
        EXPECT_EQ(ReadWholeFile(CopyPath(2, 4)), image4);
    }
}

} // namespace
