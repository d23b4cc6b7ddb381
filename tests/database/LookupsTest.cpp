// Lookups in the program's recordsets (controllers, networks, cardholders, groups, the directory),
// stored event-log replies, and the tables of a new installation.
#include "InstallationRows.h"
#include "database/DatabaseFile.h"
#include "database/EventLogReply.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetUsers.h"
#include "platform/Clock.h"
#include "support/ScopedState.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QComboBox>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A small installation: network B with controller Gate (node 7) and one cardholder.
class LookupsTest : public ::testing::Test {
protected:
    // The order matters: the files must exist before the global recordsets open on them, and the
    // rows go in through those open recordsets. The tests rely on the keys that result: Gate is
    // TarvikID 1, Back door is TarvikID 2 and John Smith is UserID 1.
    void SetUp() override {
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(m_folder.Path());

        // Relay B has no name and relay D none either, which the label test uses. The schedule
        // word 0x8005 has bits 0, 2 and 15 set, so schedule s sits in bit s - 1, and schedule 16
        // falls on the sign bit of the qint16.
        AddControllerRow(g_setTarviks2, {.nodeId = 2,
                                         .net = 2,
                                         .node = 7,
                                         .name = QStringLiteral("Gate"),
                                         .relays = {QStringLiteral("Front"), {}, QStringLiteral("Lobby")},
                                         .doorSchedules = {0, 0, qint16(0x8005)}, // schedules 1, 3 and 16
                                         .fileName = QStringLiteral("Tarvik1.dat")});
        // The path that climbs out of its folder is deliberate input for GetFileName, which must
        // answer an empty string for this row.
        AddControllerRow(g_setTarviks2, {.net = 1,
                                         .node = 1,
                                         .name = QStringLiteral("Back door"),
                                         .fileName = QStringLiteral("../Tarvik2.dat")});
        // Rereads the table so that the lookups start from a result holding both controllers.
        g_setTarviks2.Requery();

        g_setUsers2.AddNew();
        g_setUsers2.m_FirstName = QStringLiteral("John");
        g_setUsers2.m_LastName = QStringLiteral("Smith");
        // Holds brackets, a dash, spaces and a letter, so that GetHomePhoneDigits has something of
        // each kind to drop.
        g_setUsers2.m_HomePhone = QStringLiteral("(555) 123-45 67x");
        g_setUsers2.Update();
        g_setUsers2.Requery();
    }
    // The recordsets and the clock are globals that outlive the fixture. They are closed while
    // m_folder still exists, and the null time replaces the fixed one that CardholderTexts sets,
    // so that it does not reach the next test.
    void TearDown() override {
        CloseGlobalRecordsets(true);
        CClock::SetNow(QDateTime());
    }

    TempFolder m_folder;
};

// The label methods take no row argument: they describe the row that the last successful find made
// current. So each group of checks below depends on the find before it.
TEST_F(LookupsTest, ControllerAndRelayLabels) {
    ASSERT_TRUE(g_setTarviks2.FindTarvikID(1));
    // The prefix is the network as a letter (2 gives B), the node number and the channel as a
    // letter (1 gives A, 5 gives E). A relay without a name keeps the prefix and its trailing
    // space. Channel 5 lies past the four relays and still gets a letter, but an empty name.
    struct Case {
        int channel;
        bool prefix;
        const char* label;
    } cases[] = {
        {1, true, "[B7A] Front"}, {3, true, "[B7C] Lobby"}, {3, false, "Lobby"},
        {2, true, "[B7B] "},      {5, true, "[B7E] "},      {5, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_setTarviks2.GetRelayLabel(c.channel, c.prefix), QString::fromLatin1(c.label)) << c.label;
    EXPECT_EQ(g_setTarviks2.GetNodeLabel(), QStringLiteral("[B7]  Gate"));
    EXPECT_EQ(g_setTarviks2.GetFileName(), QStringLiteral("Tarvik1.dat"));

    // Channel 3 carries 0x8005: schedule 3 is bit 2, which is set, and schedule 2 is bit 1, which
    // is clear. Schedule 0 and channels 0 and 5 are out of range and must answer false, not shift
    // by a negative count or read a neighbouring field.
    struct Schedule {
        int channel, schedule;
        bool in;
    } schedules[] = {{3, 1, true},  {3, 2, false}, {3, 3, true},  {3, 16, true},
                     {1, 1, false}, {5, 1, false}, {3, 0, false}, {0, 1, false}};
    for (const Schedule& s : schedules)
        EXPECT_EQ(g_setTarviks2.IsInDoorSchedule(s.channel, s.schedule), s.in)
            << s.channel << "/" << s.schedule;

    // The arguments are network, then node. The find moves the current row to Back door, so the
    // same label calls now answer for that row.
    ASSERT_TRUE(g_setTarviks2.FindTarvik(1, 1));
    EXPECT_EQ(g_setTarviks2.GetNodeLabel(), QStringLiteral("[A1]  Back door"));
    EXPECT_EQ(g_setTarviks2.GetFileName(), QString()) << "a name that leaves its folder is refused";
    EXPECT_FALSE(g_setTarviks2.FindTarvik(1, 2));
    EXPECT_FALSE(g_setTarviks2.FindTarvikID(99));
    // After two misses a find by key must still succeed and load the members of its row, which the
    // name check on the next line proves.
    EXPECT_TRUE(g_setTarviks2.FindTarvikID(1));
    EXPECT_EQ(g_setTarviks2.m_TarvikName, QStringLiteral("Gate"));
}

// A find that only compared the wanted key with the members in memory would pass for a row just
// deleted. The cases cover a find by key, a find by address and the cardholder find.
TEST_F(LookupsTest, ADeletedRowIsNotFound) {
    // Deleting leaves the members holding the row, but the row is gone: no lookup may answer TRUE.
    AddControllerRow(g_setTarviks2, {.net = 3, .node = 4});
    // Key 2 is Back door from SetUp, and address 3/4 is the row added above. The reference to the
    // base class lets one loop delete from either recordset through the same object that its find
    // searches.
    struct Case {
        const char* what;
        CRecordset& set;
        std::function<bool()> find;
    } cases[] = {
        {"controller by key", g_setTarviks2, [] { return g_setTarviks2.FindTarvikID(2); }},
        {"controller by address", g_setTarviks2, [] { return g_setTarviks2.FindTarvik(3, 4); }},
        {"cardholder", g_setUsers2, [] { return g_setUsers2.FindUser(1); }},
    };
    for (Case& c : cases) {
        // The find must succeed first, because it is what makes the row current, and Delete
        // removes the current row. An assertion stops the test here, since going on would delete
        // some other row.
        ASSERT_TRUE(c.find()) << c.what;
        c.set.Delete();
        // No Requery comes between the deletion and this find: the recordset has to notice by
        // itself that the row is gone.
        EXPECT_FALSE(c.find()) << c.what;
    }
    EXPECT_TRUE(g_setTarviks2.FindTarvik(2, 7)) << "the rows left are still found";
    EXPECT_EQ(g_setTarviks2.GetNodeLabel(), QStringLiteral("[B7]  Gate"));
}

TEST_F(LookupsTest, NetworkNames) {
    // The lookup also moves the current row to network 2, which is why the call with 0 on the next
    // line answers with B.
    EXPECT_EQ(g_setTKNetworks.GetNetName(2), QStringLiteral("[B] Network B"));
    EXPECT_EQ(g_setTKNetworks.GetNetName(0), QStringLiteral("[B] Network B")) << "0 labels the current row";
    EXPECT_EQ(g_setTKNetworks.GetNetName(9), QStringLiteral("Net not found"));
    // FindNodeID positions the recordset as well, so the label for 0 changes from B to H. A new
    // installation has networks 1 to 8, so 9 is the first number without a row.
    EXPECT_TRUE(g_setTKNetworks.FindNodeID(8));
    EXPECT_EQ(g_setTKNetworks.GetNetName(0), QStringLiteral("[H] Network H"));
    EXPECT_FALSE(g_setTKNetworks.FindNodeID(9));
}

TEST_F(LookupsTest, CardholderTexts) {
    ASSERT_TRUE(g_setUsers2.FindUser(1));
    EXPECT_FALSE(g_setUsers2.FindUser(2));
    // The last name comes first, with one space between the two.
    EXPECT_EQ(g_setUsers2.GetFullName(), QStringLiteral("Smith John"));
    EXPECT_EQ(g_setUsers2.GetHomePhoneDigits(), QStringLiteral("5551234567"));

    // The clock is fixed so that the expiry dates can lie one second either side of it: 11:59:59
    // has passed and 12:00:01 has not.
    CClock::SetNow(QDateTime(QDate(2007, 3, 8), QTime(12, 0)));
    const QDateTime past(QDate(2007, 3, 8), QTime(11, 59, 59));
    const QDateTime future(QDate(2007, 3, 8), QTime(12, 0, 1));
    // A past date gives Expired for an active cardholder unless the never-expires flag is set,
    // which makes the date irrelevant. A cardholder who has not expired is then Active or
    // Suspended by the active flag alone.
    struct Case {
        QDateTime expires;
        bool never, active;
        const char* text;
    } cases[] = {
        {past, false, true, "Expired"},      {past, true, true, "Active"},
        {past, true, false, "Suspended"},    {future, false, true, "Active"},
        {future, false, false, "Suspended"},
    };
    for (const Case& c : cases) {
        // The members are set without Edit and Update, so the status is worked out from the values
        // in memory and the stored row stays as SetUp left it.
        g_setUsers2.m_ExpirationDate = c.expires;
        g_setUsers2.m_NeverExpiers = c.never;
        g_setUsers2.m_Active = c.active;
        EXPECT_EQ(g_setUsers2.GetStatusText(), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST_F(LookupsTest, ValidationGroupNamesAndLists) {
    EXPECT_EQ(g_setValidationGroup.GetGroupName(3), QStringLiteral("Validation Group 3"));
    // Two groups are changed to give the lists both kinds of odd entry: group 2 gets a name of its
    // own and group 1 an empty one. Edit acts on the current row, so each find has to succeed
    // before it.
    ASSERT_TRUE(g_setValidationGroup.FindFirst(Crit("ValidationGroupNumber") == 2));
    g_setValidationGroup.Edit();
    g_setValidationGroup.m_Name = QStringLiteral("Night shift");
    g_setValidationGroup.Update();
    ASSERT_TRUE(g_setValidationGroup.FindFirst(Crit("ValidationGroupNumber") == 1));
    g_setValidationGroup.Edit();
    g_setValidationGroup.m_Name.clear();
    g_setValidationGroup.Update();
    // The lists below walk the recordset, so it is read again to carry the two changed names.
    g_setValidationGroup.Requery();
    EXPECT_EQ(g_setValidationGroup.GetGroupName(2), QStringLiteral("Night shift"));
    // The groups run from 0 to 15, so 20 has no row and its name is made from the number instead.
    EXPECT_EQ(g_setValidationGroup.GetGroupName(20), QStringLiteral("Validation Group 20"));

    // CStringListTarget records the entries and the selection, so a filler can be checked without
    // a window. Both fillers give 16 entries and select the first.
    CStringListTarget plain, notAssigned;
    g_setValidationGroup.FillGroupCombo(plain);
    g_setValidationGroup.FillGroupComboNotAssigned(notAssigned);
    ASSERT_EQ(plain.m_texts.size(), 16);
    // Entry 1 is the group whose name was cleared: it is listed as its position, not as a blank
    // line.
    EXPECT_EQ(plain.m_texts.mid(0, 4),
              (QStringList{"Validation Group 0", "1", "Night shift", "Validation Group 3"}));
    EXPECT_EQ(plain.m_texts.last(), QStringLiteral("Validation Group 15"));
    EXPECT_EQ(plain.m_nCurSel, 0);
    // The second filler differs only in entry 0, which becomes "Not assigned". The entries after
    // it keep their positions, so an index still equals a group number.
    EXPECT_EQ(notAssigned.m_texts.mid(0, 3), (QStringList{"Not assigned", "1", "Night shift"}));
    // The same filler is run on a real Qt combo box, to show that the entries and the selection
    // arrive there too.
    QComboBox box;
    g_setValidationGroup.FillGroupComboNotAssigned(&box);
    ASSERT_EQ(box.count(), 16);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Not assigned"));
    EXPECT_EQ(box.itemText(15), QStringLiteral("Validation Group 15"));
    EXPECT_EQ(box.currentIndex(), 0);

    // GetNextName sets the name and returns whether another follows, so the last name comes
    // together with false. The loop therefore stores the name after the call and before testing
    // the result; testing first would lose group 15.
    QStringList walked;
    QString name;
    bool more = g_setValidationGroup.GetNextName(name, true);
    walked << name;
    while (more) {
        more = g_setValidationGroup.GetNextName(name, false);
        walked << name;
    }
    QStringList names = plain.m_texts;
    names[1] = QString(); // the list shows an empty name as its position
    EXPECT_EQ(walked, names);

    // Delete leaves the position on the removed row, so MoveNext is still needed to reach the next
    // one. The Requery after the loop then gives a result without rows.
    g_setValidationGroup.MoveFirst();
    while (!g_setValidationGroup.IsEOF()) {
        g_setValidationGroup.Delete();
        g_setValidationGroup.MoveNext();
    }
    g_setValidationGroup.Requery();
    // With no rows the answer is also false, but here the name is not written. The marker text
    // shows the difference from the false that comes with a last name.
    name = QStringLiteral("unchanged");
    EXPECT_FALSE(g_setValidationGroup.GetNextName(name, true));
    EXPECT_EQ(name, QStringLiteral("unchanged"));
}

// Message numbers count from 0, so the 40 starting messages are 0 to 39, and 40 must fail for
// reading and writing alike.
TEST_F(LookupsTest, DisplayMessagesAndDirectory) {
    QString text;
    ASSERT_TRUE(g_setDisplayMessages.GetDisplayMessage(text, 0));
    EXPECT_EQ(text, QStringLiteral(" VELTOR ACCESS          "));
    ASSERT_TRUE(g_setDisplayMessages.GetDisplayMessage(text, 39));
    EXPECT_EQ(text, QStringLiteral("ENTER CODE:             "));
    EXPECT_FALSE(g_setDisplayMessages.GetDisplayMessage(text, 40));
    EXPECT_TRUE(g_setDisplayMessages.SetDisplayMessage(QStringLiteral("WELCOME"), 7));
    EXPECT_FALSE(g_setDisplayMessages.SetDisplayMessage(QStringLiteral("WELCOME"), 40));
    ASSERT_TRUE(g_setDisplayMessages.GetDisplayMessage(text, 7));
    // The text comes back as it was written, 7 characters long: it is not padded to the 24
    // characters of the starting messages.
    EXPECT_EQ(text, QStringLiteral("WELCOME"));

    EXPECT_EQ(g_setPhoneEntries2.GetEntryCount(), 0);
    // Added out of order, so that the sorted read further down cannot pass merely by returning the
    // rows as they were inserted.
    for (int code : {2, 0, 1}) {
        g_setPhoneEntries2.AddNew();
        g_setPhoneEntries2.m_DirectoryCode = code;
        g_setPhoneEntries2.Update();
    }
    // The filter leaves one of the three rows. GetEntryCount must still say 3, and because it
    // drops the filter for good, the sorted read after it returns all three codes.
    g_setPhoneEntries2.m_strFilter = Crit("DirectoryCode") == 1;
    g_setPhoneEntries2.Requery();
    EXPECT_EQ(g_setPhoneEntries2.GetEntryCount(), 3) << "the count clears the filter";
    g_setPhoneEntries2.SetSortAndRequery(SortBy("DirectoryCode"));
    std::vector<int> codes;
    for (; !g_setPhoneEntries2.IsEOF(); g_setPhoneEntries2.MoveNext())
        codes.push_back(g_setPhoneEntries2.m_DirectoryCode);
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2}));

    // Closed on purpose: SetSortAndRequery has to open the recordset itself when there is nothing
    // to requery.
    g_setEntryCodes.Close();
    g_setEntryCodes.SetSortAndRequery(SortBy("dCode"));
    EXPECT_TRUE(g_setEntryCodes.IsOpen()) << "a closed recordset is opened first";
}

// The tables are dropped underneath recordsets that are already open, so the next query of each
// one fails in the engine. Each lookup must then show the error in a box and return its ordinary
// failure value, not let the exception out.
TEST_F(LookupsTest, DatabaseErrorsAreShownAndGiveTheFailureValue) {
    CDatabaseFile::Acquire(m_folder.File("Tarviks2.mdb"))->Exec(QStringLiteral("DROP TABLE \"Tarviks\""));
    CDatabaseFile::Acquire(m_folder.File("ValidationGroups.mdb"))
        ->Exec(QStringLiteral("DROP TABLE \"ValidationGroups\""));
    CDatabaseFile::Acquire(m_folder.File("DisplayMessages.mdb"))
        ->Exec(QStringLiteral("DROP TABLE \"DisplayMessages\""));

    CDatabaseFile::Acquire(m_folder.File("NetworkNodes.mdb"))
        ->Exec(QStringLiteral("DROP TABLE \"NetworkNodes\""));

    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    EXPECT_FALSE(g_setTarviks2.FindTarvikID(5));
    // The failed lookup falls back to the name made from the number, the same answer as for a
    // group without a row.
    EXPECT_EQ(g_setValidationGroup.GetGroupName(4), QStringLiteral("Validation Group 4"));
    CStringListTarget combo;
    g_setValidationGroup.FillGroupCombo(combo);
    EXPECT_TRUE(combo.m_texts.isEmpty());
    EXPECT_EQ(combo.m_nCurSel, -1) << "a filler that fails selects nothing";
    QString text;
    EXPECT_FALSE(g_setDisplayMessages.GetDisplayMessage(text, 1));
    // The failed search leaves the recordset on its first row, and that row is what gets labelled.
    // This differs from a number that is simply absent, which gives "Net not found".
    EXPECT_EQ(g_setTKNetworks.GetNetName(3), QStringLiteral("[A] Network A")) << "the current row";
    EXPECT_FALSE(g_setTKNetworks.FindNodeID(1));
    // Each engine text names its file.
    auto in = [this](const char* text, const char* file) {
        // Builds the expected text from the engine's message and the full path, which changes with
        // each run's temporary folder.
        return QString::fromLatin1(text) + QStringLiteral("\n\nFile: ") + m_folder.File(file);
    };
    // The list is in call order, so moving a lookup above means moving its entry here. The six
    // lookups give seven boxes: one failure adds the plain text that names no file.
    EXPECT_EQ(boxes.Texts(), (QStringList{in("no such table: Tarviks", "Tarviks2.mdb"),
                                          in("no such table: ValidationGroups", "ValidationGroups.mdb"),
                                          in("no such table: ValidationGroups", "ValidationGroups.mdb"),
                                          "DAO Database exception",
                                          in("no such table: DisplayMessages", "DisplayMessages.mdb"),
                                          in("no such table: NetworkNodes", "NetworkNodes.mdb"),
                                          in("no such table: NetworkNodes", "NetworkNodes.mdb")}));
    // The icon is checked only for the engine's reports; the plain text is left out because it is
    // not one of them.
    for (const auto& box : boxes.Boxes()) {
        if (box.text != QLatin1String("DAO Database exception")) {
            EXPECT_EQ(box.type, unsigned(MB_ICONEXCLAMATION)) << box.text.toStdString();
        }
    }
}

// Covers the whole life of the global recordsets: which ones the opening call leaves closed, a
// second call while they are open, an opening that fails part of the way, and closing from that
// half-open state.
TEST_F(LookupsTest, GlobalRecordsetsOpenInOrderAndOnlyOnce) {
    CRecordset* const notOpened[] = {&g_setUserGroups, &g_setPhoneEntries, &g_setTempPhoneEntries};
    for (CRecordset* set : notOpened)
        EXPECT_FALSE(set->IsOpen());
    // Moving to the last row gives the open recordset a state of its own. The 40 counted after the
    // second call shows that this state survived, so the call passed over it.
    g_setDisplayMessages.MoveLast();
    OpenGlobalRecordsets(m_folder.Path());
    EXPECT_EQ(g_setDisplayMessages.GetRecordCount(), 40) << "an open recordset is not opened again";

    // Everything is closed before the file is removed, so that the next call has to open it from
    // disk and meets the gap.
    CloseGlobalRecordsets(true);
    EXPECT_FALSE(g_setUsers2.IsOpen());
    // Without Tarviks2.mdb the sequence stops at the 3rd recordset with the engine's report.
    QFile::remove(m_folder.File("Tarviks2.mdb"));
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    OpenGlobalRecordsets(m_folder.Path());
    // One box, not one for each later recordset: the sequence ends at the first failure. The two
    // recordsets opened before Tarviks2 stay open, and the event log after it is not reached.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains(QLatin1String("Tarviks2.mdb")));
    EXPECT_TRUE(g_setDisplayMessages.IsOpen());
    EXPECT_TRUE(g_setValidationGroup.IsOpen());
    EXPECT_FALSE(g_setTarviks2.IsOpen());
    EXPECT_FALSE(g_setEventLog.IsOpen());

    // A cardholder recordset that belongs to a document, in a folder of its own, is handed to the
    // closing call and must be closed with the globals. The folder is declared first, so it is
    // destroyed after the recordset that uses it.
    TempFolder older;
    CSetUsers documentUsers;
    documentUsers.m_strFolder = older.Path();
    CreateDatabaseTable(documentUsers);
    documentUsers.Open();
    // Most of the globals are closed at this point, so the call must also cope with recordsets
    // that were not opened. TearDown then repeats it with none open.
    CloseGlobalRecordsets(true, &documentUsers);
    EXPECT_FALSE(documentUsers.IsOpen());
    EXPECT_FALSE(g_setDisplayMessages.IsOpen());
}

// A stored reply names the cardholder of each card, transmitter and entry code record as a find
// in the program's recordsets would: the first row in their order, none for a number no row
// holds, and a medium added between two replies is found by the second.
TEST_F(LookupsTest, StoredRepliesNameTheHoldersOfTheirMedia) {
    // number and user are references to the set's own field members, so they may be assigned only
    // between AddNew and Update. The Requery makes the new row part of the set that later lookups
    // search.
    auto add = [](CRecordset& set, qint32& number, qint32& user, int n, int holder) {
        set.AddNew();
        number = n;
        user = holder;
        set.Update();
        set.Requery();
    };
    // The numbers are chosen to collide. Card 302 is held twice, and its first row (user 7) must
    // win over user 8. Number 300 is both a card and a transmitter, so the medium type has to pick
    // the table.
    add(g_setCards, g_setCards.m_IDNumber, g_setCards.m_UserID, 300, 5);
    add(g_setCards, g_setCards.m_IDNumber, g_setCards.m_UserID, 302, 7);
    add(g_setCards, g_setCards.m_IDNumber, g_setCards.m_UserID, 302, 8);
    add(g_setTransmitters, g_setTransmitters.m_IDNumber, g_setTransmitters.m_UserID, 300, 9);
    g_setEntryCodes.AddNew();
    g_setEntryCodes.m_Code = QStringLiteral("4321");
    g_setEntryCodes.m_UserID = 10;
    g_setEntryCodes.Update();
    g_setEntryCodes.Requery();
    // The position is noted after the last Requery of the cards, because a bookmark is compared
    // with it once the reply is stored.
    const CBookmark currentCard = g_setCards.GetBookmark();

    // Access records of 2026-03-05 10:20: the medium type in the modifier, its number in Id0 and Id1.
    auto reply = [](std::initializer_list<std::array<int, 3>> records) {
        QByteArray frame;
        // The header is three bytes: the controller's address, a second byte and the record count.
        // The records follow, then two CRC bytes.
        frame.append(char(0x11)).append(char(11)).append(char(records.size()));
        for (const auto& [modifier, number, ctx] : records) {
            const int minute = 10 * 60 + 20;
            // Day 5 is split over two bytes: 5 >> 1 = 2 goes in the low half of byte 2 (0x32 with
            // the month), and its last bit tops byte 3. Minute 620 is 0x26C, so byte 3 becomes
            // 0x80 | 0x26 = 0xA6 and byte 4 is 0xC0. Card 300 is 0x012C, sent as 0x01 and 0x2C.
            const uint8_t r[12] = {4,
                                   36,
                                   uint8_t(3 << 4 | 5 >> 1),
                                   uint8_t((5 & 1) << 7 | minute >> 4),
                                   uint8_t((minute & 15) << 4),
                                   uint8_t(number >> 8),
                                   uint8_t(number),
                                   0,
                                   0,
                                   uint8_t(modifier),
                                   uint8_t(ctx),
                                   0};
            frame.append(reinterpret_cast<const char*>(r), 12);
        }
        return frame.append(2, char(0));
    };
    auto store = [](const QByteArray& frame) {
        const CLogReplyResult result = StoreEventLogReply(
            g_setEventLog, reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size()), 0);
        EXPECT_TRUE(result.stored);
    };
    // Reads the table directly in the order of storing, so that neither the recordset's filter nor
    // its position affects the result.
    auto holders = [] {
        QSqlQuery query(g_setEventLog.File()->Database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT UserID FROM Eventlog ORDER BY LogID")));
        std::vector<int> users;
        while (query.next())
            users.push_back(query.value(0).toInt());
        return users;
    };
    // Modifier 0x60 looks among the cards, 0x20 among the transmitters and 0x40 among the entry
    // codes. Card 999 has no row yet and gives 0. The code is matched from the lowest half-byte
    // up, so 0x1234 finds the stored "4321" and its holder 10.
    store(reply({{0x60, 300, 0}, {0x60, 999, 0}, {0x60, 302, 0}, {0x20, 300, 0}, {0x40, 0x1234, 4}}));
    EXPECT_EQ(holders(), std::vector<int>({5, 0, 7, 9, 10}));
    EXPECT_EQ(g_setCards.GetBookmark(), currentCard) << "the lookups leave the cards where they were";

    // The same number now resolves to 11, so an earlier miss must not be remembered. The row
    // stored before keeps its 0: holders are looked up when a reply is stored, not afterwards.
    add(g_setCards, g_setCards.m_IDNumber, g_setCards.m_UserID, 999, 11);
    store(reply({{0x60, 999, 0}}));
    EXPECT_EQ(holders(), std::vector<int>({5, 0, 7, 9, 10, 11}));
}

// A stored row's time is the record's time as the table keeps a date-time: also on the day the
// clocks go forward (02:30 is not a local time then), and the zero date for a date not on the
// calendar.
TEST_F(LookupsTest, StoredRepliesKeepTheTimeOfEachRecord) {
    // Locals are destroyed in reverse order. This one is declared before zone, so its destructor
    // runs after zone has put TZ back, and tzset then reads the restored value.
    struct ZoneBack {
        ~ZoneBack() { tzset(); }
    } zoneBack; // after the variable is restored
    CScopedEnv zone("TZ", "America/New_York");
    // Changing the variable is not enough: the C library takes up the new zone when tzset reads
    // it.
    tzset();
    // Packs a time as a controller sends it. For 7 March, 02:30:08, the minute is 150 = 0x96: byte
    // 2 is 0x33, byte 3 is 0x80 | 0x09 = 0x89 and byte 4 is 0x62. The seconds are kept in steps of
    // four, so 8 is sent as 2 and only multiples of four survive unchanged.
    auto record = [](int year, int month, int day, int minuteOfDay, int second) {
        return std::array<uint8_t, 12>{3,
                                       uint8_t(year - 1990),
                                       uint8_t(month << 4 | day >> 1),
                                       uint8_t((day & 1) << 7 | minuteOfDay >> 4),
                                       uint8_t((minuteOfDay & 15) << 4 | second / 4),
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0};
    };
    // Besides the missing hour, the list has 01:30 on 1 November, which occurs twice in this zone,
    // and three times that do not exist anywhere: month 13, 30 February and minute 1445 of a day.
    const std::array<uint8_t, 12> records[] = {
        record(2026, 3, 7, 2 * 60 + 30, 8), record(2026, 3, 8, 2 * 60 + 30, 8),
        record(2026, 3, 8, 23 * 60 + 59, 56), record(2026, 11, 1, 1 * 60 + 30, 0), record(2026, 13, 1, 0, 0),
        record(2026, 2, 30, 12 * 60, 0), record(2026, 6, 30, 24 * 60 + 5, 0),
        // the day after the change, then the change's day again
        record(2026, 3, 9, 2 * 60 + 30, 8), record(2026, 3, 8, 2 * 60 + 30, 12)};
    QByteArray frame;
    frame.append(char(0x11)).append(char(3)).append(char(std::size(records)));
    for (const auto& r : records)
        frame.append(reinterpret_cast<const char*>(r.data()), 12);
    frame.append(2, char(0));
    ASSERT_TRUE(StoreEventLogReply(g_setEventLog, reinterpret_cast<const uint8_t*>(frame.constData()),
                                   int(frame.size()), 0)
                    .stored);
    QSqlQuery query(g_setEventLog.File()->Database());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT Time FROM Eventlog ORDER BY LogID")));
    QStringList stored, expected;
    while (query.next())
        stored << query.value(0).toString();
    // The expected texts come from decoding each record alone, so a value carried over from one
    // record to the next inside a reply would show up as a difference.
    for (const auto& r : records)
        expected << DateTimeToStored(LogRecordTime(r.data())).toString();
    EXPECT_EQ(stored, expected);
    // Fixed texts as well, because the comparison above would miss an error shared by both ways of
    // decoding. Index 4 is the record of month 13, which becomes the zero date.
    EXPECT_EQ(stored[0], QStringLiteral("2026-03-07 02:30:08"));
    EXPECT_EQ(stored[2], QStringLiteral("2026-03-08 23:59:56"));
    EXPECT_EQ(stored[4], QStringLiteral("1899-12-30 00:00:00"));
}

// Each step of a poll leaves no statement of the log's file in progress, so that the log can be
// compacted between two replies, and the statements the file keeps serve the replies after it:
// a reply is stored once until its acknowledgement, an empty reply or an acknowledgement lets
// the same bytes be stored again.
TEST_F(LookupsTest, StoringRepliesLeavesTheLogFreeToCompact) {
    // Two records of the same minute, alike except for their seconds: byte 4 is 1 for second 4 and
    // 2 for second 8.
    QByteArray reply;
    reply.append(char(0x11)).append(char(3)).append(char(2));
    for (int second : {4, 8}) {
        const uint8_t r[12] = {3, 36, 3 << 4 | 2, 0x05, uint8_t(second / 4), 0, 0, 0, 0, 1, 0, 0};
        reply.append(reinterpret_cast<const char*>(r), 12);
    }
    reply.append(2, char(0));
    // The shortest complete reply: three header bytes with a count of 0 and the two CRC bytes.
    QByteArray empty;
    empty.append(char(0x11)).append(char(3)).append(char(0)).append(2, char(0));
    auto store = [](const QByteArray& frame) {
        return StoreEventLogReply(g_setEventLog, reinterpret_cast<const uint8_t*>(frame.constData()),
                                  int(frame.size()), 0);
    };
    // The steps build on each other, so their order is part of the test. rows is the total after
    // the step: it grows by 2 only when the same bytes count as new, which is after the empty
    // reply (2 to 4) and after the acknowledgement (4 to 6).
    const struct {
        const char* what;
        const QByteArray* frame; // none: the acknowledgement is answered
        bool storedBefore;
        int rows;
    } steps[] = {
        {"new reply", &reply, false, 2},
        {"sent again", &reply, true, 2},
        {"empty reply", &empty, false, 2},
        {"sent after the empty one", &reply, false, 4},
        {"acknowledged", nullptr, false, 4},
        {"sent after its acknowledgement", &reply, false, 6},
        {"sent again at the end", &reply, true, 6},
    };
    const QString path = g_setEventLog.File()->Path();
    for (const auto& step : steps) {
        if (step.frame) {
            const CLogReplyResult result = store(*step.frame);
            EXPECT_TRUE(result.stored) << step.what;
            EXPECT_EQ(result.storedBefore, step.storedBefore) << step.what;
        } else {
            // The address must be that of the reply, 0x11, since what is kept for comparison
            // belongs to a controller.
            EventLogReplyAcknowledged(g_setEventLog, 0x11);
        }
        // Compacting after every step also shows that the kept reply survives it: "sent again"
        // comes right after a compaction and is still recognised.
        EXPECT_NO_THROW(CompactDatabaseFile(path)) << step.what;
        EXPECT_EQ(g_setEventLog.CountRows(), step.rows) << step.what;
    }
}

namespace {

// A log reply of address whose records are numbered by their Id1 (all else alike), from the
// address byte to the CRC: more sets the last record's second context byte. The CRC bytes are
// those of no real frame; storing does not read them.
QByteArray LogReply(std::initializer_list<int> numbers, bool more = false, uint8_t address = 0x11,
                    char crc = 0) {
    // Only byte 6 tells the records apart, so each number must fit in one byte. Different numbers
    // make different records, and equal numbers make identical ones.
    QByteArray frame;
    frame.append(char(address)).append(char(11)).append(char(numbers.size()));
    for (int number : numbers) {
        const uint8_t r[12] = {7, 36, 3 << 4 | 2, 0x05, 0x31, 0, uint8_t(number), 0, 0, 0x80, 0, 0};
        frame.append(reinterpret_cast<const char*>(r), 12);
    }
    // This has to run before the CRC bytes are appended: at this point the last byte of the frame
    // is byte 11 of the last record. In a reply without records it would be the count, hence the
    // check of the size.
    if (more && numbers.size() > 0)
        frame[frame.size() - 1] = char(1);
    return frame.append(2, crc);
}

} // namespace

// A reply begins with the records of the kept one when they are the same bytes but the kept last
// record's "more" byte; nothing else of either frame counts, and only whole records are read.
TEST(LogRecordsStoredBefore, TheKeptRecordsAtTheHeadOfTheReply) {
    // Cutting 3 bytes takes the two CRC bytes and the final byte of the last record, which leaves
    // that record one byte short of whole.
    auto cut = [](QByteArray frame, int bytes) { return frame.left(frame.size() - bytes); };
    QByteArray changedContext = LogReply({0, 1, 2});
    // Byte offsets are 3 for the header, 12 for each earlier record and then the place in the
    // record. This one is 3 + 24 + 10 = 37, the first context byte of the third record; the next
    // change is at 3 + 12 + 11 = 26, the second context byte of the second.
    changedContext[3 + 12 * 2 + 10] = char(1);
    QByteArray changedEarlierMore = LogReply({0, 1, 2});
    changedEarlierMore[3 + 12 * 1 + 11] = char(1);
    QByteArray countPastItsBytes = LogReply({0, 1});
    // The header now claims three records while the bytes hold two, so the reply cannot contain
    // the three that were kept.
    countPastItsBytes[2] = char(3);
    // stored is how many records at the head of the reply can be skipped. It is all of the kept
    // whole records or 0, not a partial match: a reply with two of three kept records gives 0. In
    // the last case the kept frame itself holds only two whole records, so the answer is 2.
    const struct {
        const char* what;
        QByteArray kept, reply;
        int stored;
    } cases[] = {
        {"the same reply", LogReply({0, 1, 2}), LogReply({0, 1, 2}), 3},
        {"the same records, another CRC", LogReply({0, 1, 2}), LogReply({0, 1, 2}, false, 0x11, 7), 3},
        {"newer records behind them", LogReply({0, 1, 2}), LogReply({0, 1, 2, 3, 4}), 3},
        {"the kept last record said more wait", LogReply({0, 1, 2}, true), LogReply({0, 1, 2, 3}), 3},
        {"the same records, now with more waiting", LogReply({0, 1, 2}), LogReply({0, 1, 2}, true), 3},
        {"other records: the acknowledgement was taken", LogReply({0, 1, 2}), LogReply({3, 4}), 0},
        {"the kept records shifted", LogReply({0, 1, 2}), LogReply({1, 2, 3, 4}), 0},
        {"the last record's other context byte differs", LogReply({0, 1, 2}), changedContext, 0},
        {"an earlier record's second context byte differs", LogReply({0, 1, 2}), changedEarlierMore, 0},
        {"fewer records than kept", LogReply({0, 1, 2}), LogReply({0, 1}), 0},
        {"a reply cut inside the kept records", LogReply({0, 1, 2}), cut(LogReply({0, 1, 2}), 3), 0},
        {"a count the reply does not hold", LogReply({0, 1, 2}), countPastItsBytes, 0},
        {"an empty reply", LogReply({0, 1, 2}), LogReply({}), 0},
        {"nothing kept", QByteArray(), LogReply({0, 1}), 0},
        {"a kept reply without records", LogReply({}), LogReply({0, 1}), 0},
        {"a kept reply shorter than its header", QByteArray(2, char(0x11)), LogReply({0, 1}), 0},
        {"a kept reply cut inside its last record", cut(LogReply({0, 1, 2}), 3), LogReply({0, 1, 2}), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogRecordsStoredBefore(c.kept, reinterpret_cast<const uint8_t*>(c.reply.constData()),
                                         int(c.reply.size())),
                  c.stored)
            << c.what;
}

// A controller that did not take an acknowledgement sends those records again at the head of its
// next reply, with whatever new events fit behind them: each record is stored once, whether the
// reply kept was the node's last, part of a reply's room, or a full one.
TEST_F(LookupsTest, RecordsSentAgainAheadOfNewEventsAreStoredOnce) {
    enum Kind { Store, Acknowledged };
    // An acknowledgement step has no reply of its own and uses the address of its case.
    // storedBefore is set only where the whole reply repeats the kept one; a reply that also
    // brings new records is expected to report false.
    struct Step {
        Kind kind;
        QByteArray reply;
        bool storedBefore = false;
    };
    // Every case has its own address, because they share one event log and the kept reply belongs
    // to an address. In the first case the second reply repeats 0 to 4, so only 5 to 9 are added,
    // which makes 10 rows and not 15.
    const struct {
        const char* what;
        uint8_t address;
        std::vector<Step> steps;
        int records; // stored as Id1 0 to records - 1, each once, in order
    } cases[] = {
        {"the node's last reply, then new events",
         0x11,
         {{Store, LogReply({0, 1, 2, 3, 4}, false, 0x11)},
          {Store, LogReply({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 0x11)},
          {Acknowledged, {}}},
         10},
        {"sent again twice, more events each time",
         0x12,
         {{Store, LogReply({0, 1}, false, 0x12)},
          {Store, LogReply({0, 1, 2}, false, 0x12)},
          {Store, LogReply({0, 1, 2, 3, 4}, false, 0x12)},
          {Acknowledged, {}},
          {Store, LogReply({5}, false, 0x12)}},
         6},
        {"a full last reply, then new events that do not fit",
         0x13,
         {{Store, LogReply({0, 1, 2, 3}, false, 0x13)},
          {Store, LogReply({0, 1, 2, 3}, true, 0x13), true},
          {Store, LogReply({0, 1, 2, 3}, true, 0x13), true},
          {Acknowledged, {}},
          {Store, LogReply({4, 5}, false, 0x13)}},
         6},
        {"a full reply with more waiting, sent again",
         0x14,
         {{Store, LogReply({0, 1, 2, 3}, true, 0x14)},
          {Store, LogReply({0, 1, 2, 3}, true, 0x14), true},
          {Acknowledged, {}},
          {Store, LogReply({4, 5, 6}, false, 0x14)}},
         7},
        {"the acknowledgement taken but its answer lost",
         0x15,
         {{Store, LogReply({0, 1, 2}, false, 0x15)}, {Store, LogReply({3, 4}, false, 0x15)}},
         5},
    };
    CDatabaseFile& file = *g_setEventLog.File();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const Step& step : c.steps) {
            if (step.kind == Acknowledged) {
                EventLogReplyAcknowledged(g_setEventLog, c.address);
                continue;
            }
            const CLogReplyResult result =
                StoreEventLogReply(g_setEventLog, reinterpret_cast<const uint8_t*>(step.reply.constData()),
                                   int(step.reply.size()), 0);
            EXPECT_TRUE(result.stored);
            EXPECT_EQ(result.storedBefore, step.storedBefore);
        }
        // Selecting by address separates this case's rows from those of the earlier ones. A record
        // stored twice, lost or out of order makes the list differ from 0, 1, 2 and so on.
        QSqlQuery query(file.Database());
        ASSERT_TRUE(
            query.prepare(QStringLiteral("SELECT Id1 FROM Eventlog WHERE NetNode = ? ORDER BY LogID")));
        query.addBindValue(int(c.address));
        ASSERT_TRUE(query.exec());
        std::vector<int> stored, expected;
        while (query.next())
            stored.push_back(query.value(0).toInt());
        for (int i = 0; i < c.records; ++i)
            expected.push_back(i);
        EXPECT_EQ(stored, expected);
    }
}

// Checks the files of a new installation from outside, through SQL, and then through the
// recordsets that read them. A change to a table's columns or starting rows must be matched in the
// list below.
TEST(NewInstallationTest, EveryFileTableAndStartingRow) {
    TempFolder folder;
    CreateNewInstallationDatabases(folder.Path(), QStringLiteral("123456"));
    // columns holds the names in table order, separated by single spaces, since it is compared
    // with the joined list as one text. A file with two tables appears once for each of them.
    struct Table {
        const char* file;
        const char* table;
        const char* columns;
        int rows;
    } tables[] = {
        {"Tarviks2.mdb", "Tarviks",
         "TarvikID NodeID TarvikName RelayAName RelayBName RelayCName RelayDName EmergA EmergB EmergC EmergD "
         "NodeAddress NetAddress LastMonitored LastEventLog DoorScheduleA DoorScheduleB DoorScheduleC "
         "DoorScheduleD OverwriteGlobalButtonSchedule ResetAfterProgram AccessEntry FileName SubsetA SubsetB "
         "SubsetC SubsetD",
         0},
        {"NetworkNodes.mdb", "NetworkNodes",
         "NodeID NodeName PhoneNo Net Password Active AreaCode CountryID ConnectUsing CountryAndAreaCode "
         "strCountyCode DaylightSavings HoursOffset",
         8},
        {"Users2.mdb", "Users",
         "UserID UserGroupeID FirstName LastName MiddleName Street City Zip State HomePhone WorkPhone "
         "LastEventLog ExpirationDate NeverExpiers ValGrp1 ValGrp2 ValGrp3 ValGrp4 Active Deleted "
         "GotTransmitters GotCards GotEntryCodes GotPhoneEntryNumbers CustomType1 CustomType2 CustomType3 "
         "CustomType4",
         0},
        {"Users2.mdb", "UserGroups", "UserGroupeID UserGroupeName Description", 0},
        {"Cards.mdb", "CardBlocks", "BlockBegin BlockEnd BlockID BlockName Deleted ValidationGroup", 0},
        {"Cards.mdb", "Cards", "CardID Dirty IDNumber Suspended UserID Lost", 0},
        {"Transmitters.mdb", "TransmitterBlocks",
         "BlockID BlockName BlockBegin BlockEnd Deleted Dirty ValidationGroup", 0},
        {"Transmitters.mdb", "Transmitters", "TransmitterID UserID Suspended IDNumber Dirty Lost", 0},
        {"EntryCodes.mdb", "EntryCodes", "EntryCodeID Code Suspended UserID Deleted dCode ValidationGroup",
         0},
        {"EntryNumbers2.mdb", "EntryNumbers",
         "EntryNumberID UserID DirectoryCode UserDirectoryCode ValidationGroup SubsetA SubsetB SubsetC "
         "SubsetD "
         "TenentName PhoneNumber ExtendedTalkTime EEAddress BackLink ForwardLink",
         0},
        {"EntryNumbersTemp.mdb", "EntryNumbers",
         "EntryNumberID UserID DirectoryCode UserDirectoryCode ValidationGroup SubsetA SubsetB SubsetC "
         "SubsetD "
         "TenentName PhoneNumber ExtendedTalkTime EEAddress BackLink ForwardLink",
         0},
        {"ValidationGroups.mdb", "ValidationGroups", "ValidationGroupID ValidationGroupNumber Name", 16},
        {"DisplayMessages.mdb", "DisplayMessages", "MessagesID Message", 40},
        {"EventLog.mdb", "Eventlog", "LogID Time Type Id0 Id1 Id2 Id3 Mod Ctx Ctx2 NetNode UserID Door", 0},
        {"NetCommands.mdb", "NetCommands", "NetCommandID FileName Net Node", 0},
    };
    for (const Table& t : tables) {
        const QString path = folder.File(QString::fromLatin1(t.file));
        // Neither the group nor others may read a database file; both permission bits have to be
        // clear.
        EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions())
            << t.file;
        auto file = CDatabaseFile::Acquire(path);
        QSqlQuery query(file->Database());
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(t.table))));
        QStringList columns;
        while (query.next())
            columns << query.value(1).toString();
        EXPECT_EQ(columns.join(u' '), QLatin1String(t.columns)) << t.table;
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QLatin1String(t.table))));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), t.rows) << t.table;
    }

    // Uses recordsets of its own, pointed at the folder, so the global ones stay closed throughout
    // this test.
    CSetTKNetworks networks;
    networks.m_strFolder = folder.Path();
    networks.Open();
    // MoveNext in the loop head keeps the row in step with net, and GetNetName(0) labels that
    // current row. 0x40 + net turns 1 into A and 8 into H. Each row must also carry the text
    // passed at creation and start inactive.
    for (int net = 1; net <= 8; ++net, networks.MoveNext()) {
        EXPECT_EQ(networks.m_Net, net);
        EXPECT_EQ(networks.m_NodeID, net);
        EXPECT_EQ(networks.GetNetName(0), QString::asprintf("[%c] Network %c", 0x40 + net, 0x40 + net));
        EXPECT_EQ(networks.m_Password, QStringLiteral("123456"));
        EXPECT_FALSE(networks.m_Active);
    }
    CSetDisplayMessages messages;
    messages.m_strFolder = folder.Path();
    messages.Open();
    // The stored key starts at 1 while message numbers start at 0, so message n is the row with
    // key n + 1. Each starting text fills exactly 24 characters, and message 17 consists of spaces
    // only.
    for (int n = 0; n < 40; ++n, messages.MoveNext()) {
        EXPECT_EQ(messages.m_MessagesID, n + 1);
        EXPECT_EQ(messages.m_Message.size(), 24);
    }
    QString text;
    ASSERT_TRUE(messages.GetDisplayMessage(text, 17));
    EXPECT_EQ(text, QString(24, u' '));
    ASSERT_TRUE(messages.GetDisplayMessage(text, 33));
    EXPECT_EQ(text, QStringLiteral("CANNOT DIAL NUMBER      "));
}

} // namespace

// A Users2.mdb of an earlier version, without the index of the tree's per-set reads: opening the
// installation adds it, and the set read goes through it, while every row stays as it was.
TEST(NewInstallationTest, OpeningAddsTheSetIndexToAnOlderFileAndKeepsEveryRow) {
    TempFolder folder;
    CreateNewInstallationDatabases(folder.Path(), QStringLiteral("123456"));
    const QString index = QStringLiteral("idx_Users_UserGroupeID_LastName_FirstName");
    // Turns every column of every row into text. Ordering by the key keeps the result independent
    // of the index, so two dumps differ only if the data does.
    auto dump = [&] {
        auto file = CDatabaseFile::Acquire(folder.File(QStringLiteral("Users2.mdb")));
        QStringList rows;
        QSqlQuery query(file->Database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT * FROM Users ORDER BY UserID")));
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < query.record().count(); ++c)
                values << query.value(c).toString();
            rows << values.join(u'|');
        }
        return rows;
    };
    // Looks the index up by name in SQLite's own schema table. A query that fails counts as no
    // index.
    auto hasIndex = [&] {
        auto file = CDatabaseFile::Acquire(folder.File(QStringLiteral("Users2.mdb")));
        QSqlQuery query(file->Database());
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"));
        query.addBindValue(index);
        return query.exec() && query.next() && query.value(0).toInt() == 1;
    };
    {
        // The handle lives only in this block, so it is released before the installation is opened
        // below.
        auto file = CDatabaseFile::Acquire(folder.File(QStringLiteral("Users2.mdb")));
        ASSERT_TRUE(hasIndex()) << "a new installation has it from the start";
        // Dropping the index gives the file the shape of an older one. The check before it makes
        // sure there was something to drop, otherwise the rest would prove nothing.
        file->Exec(QStringLiteral("DROP INDEX ") + index);
        // Set 2 is inserted as Young, then Brandt, so a read in insertion order would fail the
        // sorted check. The rows of set 1 lie between them and must be filtered out.
        const struct {
            int set;
            const char* last;
            const char* first;
        } people[] = {{2, "Young", "Ann"}, {1, "adler", "Bo"}, {2, "Brandt", "Cy"}, {1, "Zeller", "Di"}};
        for (const auto& p : people)
            file->Exec(QStringLiteral("INSERT INTO Users (UserGroupeID, LastName, FirstName, Active) "
                                      "VALUES (?, ?, ?, 1)"),
                       {p.set, QString::fromLatin1(p.last), QString::fromLatin1(p.first)});
    }
    ASSERT_FALSE(hasIndex());
    // Taken after the drop and the inserts but before the opening, so that the comparison covers
    // just what the opening does.
    const QStringList before = dump();
    ASSERT_EQ(before.size(), 4);

    OpenGlobalRecordsets(folder.Path());
    EXPECT_TRUE(hasIndex());
    EXPECT_EQ(dump(), before);
    // A filter on the set with a sort by last and first name matches the column order of the
    // index.
    g_setUsers2.m_strFilter = Crit("UserGroupeID") == 2;
    g_setUsers2.m_strSort = SortBy(QStringLiteral("LastName")).Then(QStringLiteral("FirstName"));
    g_setUsers2.Requery();
    QStringList names;
    for (; !g_setUsers2.IsEOF(); g_setUsers2.MoveNext())
        names << g_setUsers2.m_LastName;
    EXPECT_EQ(names, QStringList({QStringLiteral("Brandt"), QStringLiteral("Young")}));
    {
        auto file = CDatabaseFile::Acquire(folder.File(QStringLiteral("Users2.mdb")));
        QSqlQuery plan(file->Database());
        // Column 3 of SQLite's query plan describes each step and names the index it uses. This
        // shows that the index serves the read, not only that it exists.
        ASSERT_TRUE(
            plan.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT UserID FROM Users WHERE UserGroupeID = 2")));
        QString steps;
        while (plan.next())
            steps += plan.value(3).toString() + u'\n';
        EXPECT_TRUE(steps.contains(index)) << steps.toStdString();
    }
    // g_setUsers2 is a global, so its filter and sort would otherwise carry over into whatever
    // opens it next. This test has no fixture and closes the recordsets itself.
    g_setUsers2.m_strFilter.Clear();
    g_setUsers2.m_strSort = CSortSpec();
    CloseGlobalRecordsets(false);
}
