// The document's accessors of controller settings: slot bytes, holiday year codes, times, group
// bits, and the global settings and group names saved with the installation.
#include "InstallationRows.h"
#include "database/GlobalRecordsets.h"
#include "document/DocumentFixture.h"
#include "memory_image/TKMemory.h"

#include <QFileInfo>
#include <cstring>

namespace {

// Checks where controller settings land in the bytes of a global settings image and that they read
// back unchanged. AccessorsTest loads a default image into m_doc before each test and keeps a copy
// of its header. A test then writes through an accessor, looks at raw bytes with Byte, may ask
// Changed what else moved, and may read back through the same accessor. The last three tests use
// DocumentTest instead: they open a whole installation and share global recordsets with the
// document, so rows they add are queried again before use.
class AccessorsTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        const QString path = m_folder.File(QStringLiteral("GlobalSettings.dat"));
        ASSERT_TRUE(WriteDefaultGlobalSettings(path));
        ASSERT_TRUE(m_doc.m_globalSettings.OpenImage(path, false, 0, 0, nullptr));
        // The ASSERT_TRUE lines above leave SetUp at a failed step, so this copy is never taken
        // from an image that was not loaded.
        m_before = m_doc.m_globalSettings.m_header;
    }

    // Header offsets whose bytes differ from the image as loaded.
    std::vector<int> Changed() const {
        // Differences count from SetUp, not from the last accessor call: a byte written twice
        // appears once, and a byte put back to its loaded value does not appear. Offsets come out
        // ascending, which matters where a test compares them with a fixed list.
        std::vector<int> offsets;
        for (size_t i = 0; i < m_before.size(); ++i)
            if (m_before[i] != m_doc.m_globalSettings.m_header[i])
                offsets.push_back(int(i));
        return offsets;
    }
    uint8_t Byte(int offset) const { return m_doc.m_globalSettings.m_header[size_t(offset)]; }

    TempFolder m_folder;
    mmStruct m_before{};
};

} // namespace

TEST_F(AccessorsTest, BrightfobSlotBytes) {
    int id = 0x1234, facility = 5;
    QString name = QStringLiteral("Dock");
    EXPECT_EQ(m_doc.GetSetBrightfobTransmitter(&id, &facility, &name, 2, false), 0);
    const int at = TK_OFS_BRIGHTFOB_TRANSMITTERS + 2 * TK_TRANSMITTER_SIZE;
    // The first byte packs three things: 0x80 marks a stored record, 0x10 says that a name
    // follows, and the low bits hold facility 5, giving 0x95. The ID comes next, high byte first,
    // and the name starts at byte 8. Elements not listed are zero, so the comparison also checks
    // that the rest of the name field is padded with zeros.
    uint8_t expected[TK_TRANSMITTER_SIZE] = {0x95, 0x12, 0x34, 0, 0, 0, 0, 0, 'D', 'o', 'c', 'k'};
    EXPECT_EQ(std::memcmp(&m_doc.m_globalSettings.m_header[size_t(at)], expected, sizeof expected), 0);
    // Slots count from 0, so slot 2 starts two records into the table. A write with a wrong stride
    // or length would reach a neighbouring record and show up here.
    for (int offset : Changed())
        EXPECT_TRUE(offset >= at && offset < at + TK_TRANSMITTER_SIZE) << offset;

    int readId = 0, readFacility = 0;
    // The name starts out filled so that a read which leaves it alone cannot pass. The read
    // answers 1 for a filled slot, while the write above answers 0.
    QString readName = QStringLiteral("stale");
    EXPECT_EQ(m_doc.GetSetBrightfobTransmitter(&readId, &readFacility, &readName, 2, true), 1);
    EXPECT_EQ(readId, 0x1234);
    EXPECT_EQ(readFacility, 5);
    EXPECT_EQ(readName, QStringLiteral("Dock"));

    // ID 0 clears the record; a long name is cut to 24 characters; no name leaves bit 4 clear.
    id = 0;
    m_doc.GetSetBrightfobTransmitter(&id, &facility, &name, 2, false);
    // An empty slot answers 0 and empties the name but leaves the ID argument as it was. Callers
    // must therefore go by the return value, not by the ID.
    EXPECT_EQ(m_doc.GetSetBrightfobTransmitter(&readId, &readFacility, &readName, 2, true), 0);
    EXPECT_TRUE(readName.isEmpty());
    EXPECT_EQ(readId, 0x1234); // unchanged
    id = 7;
    name = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    m_doc.GetSetBrightfobTransmitter(&id, &facility, &name, 7, false);
    m_doc.GetSetBrightfobTransmitter(&readId, &readFacility, &readName, 7, true);
    EXPECT_EQ(readName, name.left(24));
    name.clear();
    m_doc.GetSetBrightfobTransmitter(&id, &facility, &name, 6, false);
    // Same facility 5 as in slot 2, but without the name flag: 0x95 less 0x10 is 0x85.
    EXPECT_EQ(Byte(TK_OFS_BRIGHTFOB_TRANSMITTERS + 6 * TK_TRANSMITTER_SIZE), 0x85);
}

TEST_F(AccessorsTest, ExpiringHolidayYearCodes) {
    // The stored code is (year + 10) % 100, so codes 0 to 9 stand for years 90 to 99 and codes 10
    // to 99 for years 0 to 89. Year 99 gives 109 % 100 = 9 and year 5 gives 15. The cases sit on
    // both sides of the wrap between 89 and 90.
    const struct {
        int year;
        uint8_t code;
    } cases[] = {{99, 9}, {90, 0}, {5, 15}, {0, 10}, {89, 99}};
    for (const auto& c : cases) {
        int day = 24, month = 12, year = c.year;
        m_doc.GetSetExpiringHoliday(&day, &month, &year, 4, false);
        // Expiring holidays are numbered from 1 and take four bytes each, so number 4 starts at
        // byte 12. Month comes before day, the reverse of the argument order.
        const int at = TK_OFS_EXPIRING_HOLIDAYS + 3 * 4;
        EXPECT_EQ(Byte(at), 12);
        EXPECT_EQ(Byte(at + 1), 24);
        EXPECT_EQ(Byte(at + 2), c.code) << c.year;
        // Values that no stored date can give, so the year has to come from the read.
        day = month = year = -1;
        m_doc.GetSetExpiringHoliday(&day, &month, &year, 4, true);
        EXPECT_EQ(year, c.year);
    }
    int day = 0, month = 0, year = 0;
    // A date of all zeros is an empty entry and stores code 0, not the 10 that year 0 has in a
    // real date. Reading has to tell the two apart, because code 0 with a real date means year 90;
    // here it must give 0.
    m_doc.GetSetExpiringHoliday(&day, &month, &year, 4, false);
    EXPECT_EQ(Byte(TK_OFS_EXPIRING_HOLIDAYS + 14), 0);
    year = -1;
    m_doc.GetSetExpiringHoliday(&day, &month, &year, 4, true);
    EXPECT_EQ(year, 0);

    day = 25;
    month = 12;
    // Unlike the expiring holidays, this table is numbered from 0: index 0 is its first entry.
    // Month again comes before day.
    m_doc.GetSetHoliday(&day, &month, 0, false);
    EXPECT_EQ(Byte(TK_OFS_HOLIDAYS), 12);
    EXPECT_EQ(Byte(TK_OFS_HOLIDAYS + 1), 25);
}

TEST_F(AccessorsTest, DownlightTimes) {
    QString on = QStringLiteral("07:30"), off = QStringLiteral("23:59");
    EXPECT_TRUE(m_doc.GetSetDownlightTimes(&on, &off, false));
    // Each time is kept as minutes since midnight in two bytes, high byte first. 07:30 is 7 * 60 +
    // 30 = 450 = 0x01C2, and 23:59 is 1439 = 0x059F.
    EXPECT_EQ(Byte(TK_OFS_DOWNLIGHT_TIMES), 0x01); // 450
    EXPECT_EQ(Byte(TK_OFS_DOWNLIGHT_TIMES + 1), 0xC2);
    EXPECT_EQ(Byte(TK_OFS_DOWNLIGHT_TIMES + 2), 0x05); // 1439
    EXPECT_EQ(Byte(TK_OFS_DOWNLIGHT_TIMES + 3), 0x9F);
    QString readOn, readOff;
    m_doc.GetSetDownlightTimes(&readOn, &readOff, true);
    EXPECT_EQ(readOn, QStringLiteral("07:30"));
    EXPECT_EQ(readOff, QStringLiteral("23:59"));

    // Taken after the valid write above, so the final comparison shows that rejected times leave
    // the stored ones in place.
    const auto header = m_doc.m_globalSettings.m_header;
    // Each bad text is tried once as the on time and once as the off time, with a valid 00:00 as
    // partner. Both must be accepted before either is written; otherwise the valid half would
    // change the header.
    for (const char* bad : {"24:00", "7:30", "07:60", "ab:cd", "07-30", "", "07:305", "99:99"}) {
        QString start = QString::fromLatin1(bad), stop = QStringLiteral("00:00");
        EXPECT_FALSE(m_doc.GetSetDownlightTimes(&start, &stop, false)) << bad;
        EXPECT_FALSE(m_doc.GetSetDownlightTimes(&stop, &start, false)) << bad;
    }
    EXPECT_EQ(m_doc.m_globalSettings.m_header, header);
}

TEST_F(AccessorsTest, ValidationGroupFieldsTouchOnlyTheirBits) {
    const int row1 = TK_OFS_VALIDATION_GROUPS + TK_VALIDATION_GROUP_SIZE;
    // The nibble values below build on these two bytes of the default image, so the test stops if
    // the defaults differ.
    ASSERT_EQ(Byte(row1 + 6), 0x23);
    ASSERT_EQ(Byte(row1 + 7), 0x78);
    int value = 9;
    // Each channel has four bits in bytes 6 and 7 of the group's row. Channel 3 is the high half
    // of byte 7, so 0x78 becomes 0x98 and channel 4's 8 stays. The same call also stores 9 in the
    // default button table, at index 2 for channel 3.
    m_doc.GetSetButtonSchedule(3, &value, 1, false);
    EXPECT_EQ(Byte(row1 + 7), 0x98);
    EXPECT_EQ(Byte(TK_OFS_DEFAULT_BUTTONS + 2), 9);
    EXPECT_EQ(Changed(), (std::vector<int>{TK_OFS_DEFAULT_BUTTONS + 2, row1 + 7}));
    value = 0;
    // Channel 2 is the low half of byte 6, and 0x23 gives 3.
    m_doc.GetSetButtonSchedule(2, &value, 1, true);
    EXPECT_EQ(value, 3);
    m_doc.GetSetButtonSchedule(5, &value, 1, false); // no such channel
    EXPECT_EQ(Changed().size(), 2u);

    const int row3 = TK_OFS_VALIDATION_GROUPS + 3 * TK_VALIDATION_GROUP_SIZE;
    // Filled by hand so that the neighbouring bits are not zero and a write that cleared them
    // would be noticed.
    m_doc.m_globalSettings.m_header[size_t(row3 + 5)] = 0x2A;
    m_doc.m_globalSettings.m_header[size_t(row3)] = 0x50;
    // Anti-passback takes the top two bits of byte 5: 2 shifted left by 6 is 0x80, and with the
    // kept 0x2A that makes 0xAA.
    EXPECT_EQ(m_doc.GetSetVGroupAntiPassback(3, false, 2), 2);
    EXPECT_EQ(Byte(row3 + 5), 0xAA);
    // Only the low four bits of the schedule are kept. 0x1C is cut to 0x0C, which is also the
    // answer, and the high half of 0x50 survives, giving 0x5C.
    EXPECT_EQ(m_doc.GetSetVGroupDoorSchedule(3, false, 0x1C), 0x0C);
    EXPECT_EQ(Byte(row3), 0x5C);
    EXPECT_EQ(m_doc.GetSetVGroupTimeZone(3, 2, false, 11), 11);
    EXPECT_EQ(Byte(row3 + 3), 11);
}

TEST_F(AccessorsTest, TimeZonePeriodsAsMinutes) {
    const int zone = 5;
    const int at = TK_OFS_TIME_ZONES + zone * TK_TIME_ZONE_SIZE;
    std::array<int, 8> minutes = {0, 450, 480, 720, 780, 1020, 1320, 1439};
    // Day 7 is bit 7 of the row's second byte, hence the 0x80 below. It is set before the row is
    // built, because the returned row is compared with all 20 bytes of the image, day byte
    // included.
    m_doc.GetSetTimeZoneDay(zone, 7, false, 1);
    const CCVDoc::TimeZoneRow row = m_doc.TimeZoneToControl(minutes, zone, false);
    // Four start and end pairs, each time split into an hour byte and a minute byte: 450 becomes
    // 7, 30 and 1439 becomes 23, 59. They follow the row's first four bytes.
    const uint8_t expected[16] = {0, 0, 7, 30, 8, 0, 12, 0, 13, 0, 17, 0, 22, 0, 23, 59};
    EXPECT_EQ(std::memcmp(&m_doc.m_globalSettings.m_header[size_t(at + 4)], expected, 16), 0);
    EXPECT_EQ(Byte(at + 1), 0x80);
    EXPECT_EQ(std::memcmp(row.data(), &m_doc.m_globalSettings.m_header[size_t(at)], 20), 0);

    std::array<int, 8> shown{};
    m_doc.TimeZoneToControl(shown, zone, true);
    EXPECT_EQ(shown, minutes);
    // CompareTimeZones answers 1 for equal rows and 0 for different ones, the opposite sense to
    // memcmp.
    EXPECT_EQ(CCVDoc::CompareTimeZones(row.data(), &m_doc.m_globalSettings.m_header[size_t(at)]), 1);
    EXPECT_EQ(CCVDoc::CompareTimeZones(row.data(), &m_doc.m_globalSettings.m_header[size_t(at + 20)]), 0);
}

TEST_F(DocumentTest, GlobalSettingsAndGroupNamesAreSavedWithTheInstallation) {
    const QString cvi = MakeInstallation(QStringLiteral("Names"));
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    EXPECT_EQ(m_doc.GetSetValidationGroupName(0, true), m_doc.m_astrValidationGroupName[0]);
    m_doc.GetSetValidationGroupName(4, false, QStringLiteral("Cleaners"));
    m_doc.GetSetValidationGroupName(5, false, QStringLiteral("Guests"));
    int talk = 42;
    m_doc.GetSetTalkTime(&talk, false);
    // Cleared here so that the flag found set after the save can only have come from the save.
    m_doc.SetDataToProgram(false);

    // Asked per group: Yes keeps the talk time and group 4, No puts back group 5's name.
    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    boxes.Answer(IDYES);
    boxes.Answer(IDNO);
    EXPECT_TRUE(m_doc.LoadSaveGlobalSettings(false, true));
    EXPECT_EQ(
        boxes.Texts(),
        (QStringList{QStringLiteral("The Talk Time has changed.\nSave the changes?"),
                     QStringLiteral("The name for validation group 4 has changed\nSave the changes?"),
                     QStringLiteral("The name for validation group 5 has changed\nSave the changes?")}));
    EXPECT_TRUE(m_doc.GetDataToProgram());
    m_doc.OnCloseDocument();

    const QByteArray file =
        ReadWholeFile(QFileInfo(cvi).absolutePath() + QStringLiteral("/Tarviks/GlobalSettings.dat"));
    ASSERT_GT(file.size(), TK_OFS_TALK_TIME);
    EXPECT_EQ(uint8_t(file[TK_OFS_TALK_TIME]), 42);
    // A second document reads the names from disk, so nothing still held in m_doc can make the
    // check pass.
    CCVDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(cvi));
    EXPECT_EQ(reopened.m_astrValidationGroupName[4], QStringLiteral("Cleaners"));
    EXPECT_NE(reopened.m_astrValidationGroupName[5], QStringLiteral("Guests"));
    reopened.OnCloseDocument();
}

TEST_F(DocumentTest, DirectorySizeAndSubsets) {
    const QString cvi = MakeInstallation(QStringLiteral("Directory"));
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    // A known starting count makes the page steps visible: 40 entries take one page beyond it and
    // 100 take three. Shrinking back to 40 below must return to 11, so pages are given back as
    // well as taken.
    m_doc.m_nUsedPages = 10;
    EXPECT_EQ(m_doc.SetDirectorySize(40), 40);
    EXPECT_EQ(m_doc.m_nUsedPages, 11);
    EXPECT_EQ(m_doc.SetDirectorySize(100), 100);
    EXPECT_EQ(m_doc.m_nUsedPages, 13);
    CSetPhoneEntries2& set = g_setPhoneEntries2;
    set.m_strSort = SortBy(QStringLiteral("EntryNumberID"));
    set.Requery();
    // Serves as the expected code and as the row count: codes must run from 0 without a gap, and
    // the loop must end at 100.
    int expectedCode = 0;
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext())
        EXPECT_EQ(set.m_DirectoryCode, expectedCode++);
    EXPECT_EQ(expectedCode, 100);
    set.m_strSort.Clear();
    EXPECT_EQ(m_doc.SetDirectorySize(40), 40);
    EXPECT_EQ(m_doc.m_nUsedPages, 11);
    EXPECT_EQ(m_doc.GetDirectorySize(), 40);

    // Subsets of the access-entry controller, and the scratch directory built from them.
    CSetTarviks2& tarviks = g_setTarviks2;
    AddControllerRow(tarviks, {.nodeId = 1,
                               .net = 1,
                               .node = 1,
                               .subsets = {false, true},
                               .fileName = QStringLiteral("Tarvik1.dat")});
    tarviks.Requery();
    // GetSetSubsets works on the controller named by this global, so it is set from the row just
    // added.
    g_nAccessEntryControllerID = tarviks.m_TarvikID;
    bool a = true, b = false, c = true, d = false;
    EXPECT_EQ(m_doc.GetSetSubsets(&a, &b, &c, &d, false), 1);
    EXPECT_TRUE(g_bSubsetsChanged);
    // Writing the same four values again clears the flag, which therefore tells whether the latest
    // call changed anything, not whether a change is still unsaved.
    EXPECT_EQ(m_doc.GetSetSubsets(&a, &b, &c, &d, false), 1);
    EXPECT_FALSE(g_bSubsetsChanged);

    // Entries 0 and 1 belong to cardholders outside the controller's subsets, 2 to subset C; entry 3
    // (user -1) stands in every controller's directory whatever its subsets.
    set.m_strSort = SortBy(QStringLiteral("EntryNumberID"));
    set.Requery();
    set.MoveFirst();
    for (int i = 0; i < 4; ++i, set.MoveNext()) {
        set.Edit();
        set.m_UserID = i == 3 ? -1 : 30 + i;
        set.m_TenentName = QStringLiteral("T%1").arg(i);
        // Codes 50 to 53 differ from the positions 0 to 3 on purpose: the scratch directory must
        // number its entries by position and not copy these.
        set.m_DirectoryCode = 50 + i;
        set.m_SubsetA = false;
        set.m_SubsetD = i != 2;
        set.m_SubsetC = i == 2;
        set.Update();
    }
    set.m_strSort.Clear();
    ASSERT_TRUE(m_doc.OpenDirectoryTables());
    m_doc.BuildTempDirectory();
    CSetTempPhoneEntries& scratch = g_setTempPhoneEntries;
    scratch.Requery();
    int p = 0;
    for (scratch.MoveFirst(); !scratch.IsEOF(); scratch.MoveNext(), ++p) {
        EXPECT_EQ(scratch.m_EntryNumberID, p + 1);
        EXPECT_EQ(scratch.m_DirectoryCode, p);
        // Entries left out keep their place as blank rows with user 0, so the entries after them
        // do not move up and the directory still has 40 rows.
        if (p < 2) {
            EXPECT_EQ(scratch.m_UserID, 0);
            EXPECT_TRUE(scratch.m_TenentName.isEmpty());
        } else if (p == 2) {
            EXPECT_EQ(scratch.m_UserID, 32);
            EXPECT_EQ(scratch.m_TenentName, QStringLiteral("T2"));
        } else if (p == 3) {
            EXPECT_EQ(scratch.m_UserID, -1);
            EXPECT_EQ(scratch.m_TenentName, QStringLiteral("T3"));
            EXPECT_TRUE(scratch.m_SubsetD);
        }
    }
    EXPECT_EQ(p, 40);
}

TEST_F(DocumentTest, CurrentControllerAccessors) {
    const QString cvi = MakeInstallation(QStringLiteral("Controllers"));
    ASSERT_TRUE(m_doc.OnOpenDocument(cvi));
    CSetTarviks2& tarviks = g_setTarviks2;
    AddControllerRow(tarviks, {.nodeId = 2,
                               .net = 2,
                               .node = 3,
                               .name = QStringLiteral("Lobby"),
                               .relays = {QString(), QStringLiteral("Garage")},
                               .fileName = QStringLiteral("Tarvik1.dat")});
    tarviks.Requery();
    const long id = tarviks.m_TarvikID;
    {
        // The controller's image has to exist on disk before the document selects it. The block
        // ends this object's life before then.
        CTKPageFile image;
        ASSERT_TRUE(image.OpenImage(m_doc.BuildPath(PATH_TARVIKS, QStringLiteral("Tarvik1.dat")), true,
                                    TK_SIZE_128K, 3, "100"));
    }

    QString text;
    int number = 0;
    // No row has this ID. With no controller selected, the accessors below answer 0 instead of
    // working on an earlier one.
    EXPECT_EQ(m_doc.SelectController(id + 100), 0);
    EXPECT_EQ(m_doc.GetSetControllerName(&text, true), 0);
    EXPECT_EQ(m_doc.GetNetAddress(&number), 0);
    EXPECT_EQ(m_doc.CheckNodeSettingsChanged(), 0);

    ASSERT_EQ(m_doc.SelectController(id), 1);
    EXPECT_FALSE(m_doc.m_nodeSettings.m_file.isOpen());
    EXPECT_EQ(m_doc.GetSetControllerName(&text, true), 1);
    EXPECT_EQ(text, QStringLiteral("Lobby"));
    m_doc.GetRelayName(text, 2, true);
    // The prefix is built from the address: network 2 is B, node 3 stays a digit, and relay 2 is B
    // again.
    EXPECT_EQ(text, QStringLiteral("[B3B] Garage"));
    EXPECT_EQ(m_doc.GetNetAddress(&number), 1);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(m_doc.GetSetOverwriteGlobalButtonSchedule(1), 1);
    // An argument of -1 only asks, and answers the 1 stored by the line before.
    EXPECT_EQ(m_doc.GetSetOverwriteGlobalButtonSchedule(-1), 1);
    text = QStringLiteral("Parking");
    EXPECT_EQ(m_doc.GetSetNetworkName(&text, false), 1);
    ASSERT_TRUE(g_setTKNetworks.FindNodeID(2));
    EXPECT_EQ(g_setTKNetworks.m_NodeName, QStringLiteral("Parking"));

    // A confirmed event-log size builds the log in the image, although the file was closed.
    int setting = 1;
    ASSERT_TRUE(
        m_doc.m_nodeSettings.GetSetEventLogSize(&setting, false, m_doc.m_nUsedPages, &m_doc.m_nSmallestEE));
    ScriptedMessageBox boxes;
    boxes.Answer(IDYES);
    EXPECT_EQ(m_doc.CheckNodeSettingsChanged(), 1);
    EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral(
                                 "The size of the Event Log setting has changed.\nSave the changes?")});
    EXPECT_EQ(m_doc.m_nodeSettings.GetChainPageCount(TK_CHAIN_EVENT_LOG), 6);
    m_doc.m_nodeSettings.m_file.close();
}
