// The texts of events, stored and live: every type's texts, the columns stored, live events from
// their frames, and renamed controllers and cardholders shown at once.
#include "InstallationRows.h"
#include "database/ControllerEvent.h"
#include "database/DatabaseFile.h"
#include "database/EventHost.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "platform/Clock.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Obstacle names come from a controller image; Priority Access goes to the send model.
class FakeEventHost : public IEventHost {
public:
    std::optional<QString> ObstacleTransmitterName(const QString& fileName, int index) override {
        // The question is noted before the file name is checked, so a lookup that ends without a
        // name is recorded too. An entry reads like "Gate.dat#0".
        asked.push_back(fileName + u'#' + QString::number(index));
        if (fileName != QLatin1String("Gate.dat"))
            return std::nullopt;
        // The index counts from 0 and the name from 1. The padded text is cut to 24 characters
        // with its trailing blanks kept, and the expected row texts contain those blanks as well.
        return QStringLiteral("Garage beam %1             ").arg(index + 1).left(24);
    }
    // Only the network number is kept, so a test can tell both whether a command was sent and to
    // which network.
    void CommandPriorityAccess(uint8_t net) override { priorityNets.push_back(net); }

    std::vector<QString> asked;
    std::vector<uint8_t> priorityNets;
};

// Network B ("Network B") with controller Gate as node 7, relays A "Front" and C "Lobby";
// cardholder 1 John Smith, who holds transmitter 300, card 300 and entry code 2580.
class EventTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The files must be created before the global recordsets can open on them. The rows added
        // afterwards are what FormatRow and the live events look up.
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(m_folder.Path());

        // Network 2 and node 7 are what an event carries as the single byte 0x27, and they show as
        // "[B7]": the letter for the network, the digit for the node. Only three relays are named,
        // so the fourth door has a label with no name, "[B7D] ".
        AddControllerRow(g_setTarviks2, {.nodeId = 2,
                                         .net = 2,
                                         .node = 7,
                                         .name = QStringLiteral("Gate"),
                                         .relays = {QStringLiteral("Front"), QStringLiteral("Side"),
                                                    QStringLiteral("Lobby")},
                                         .fileName = QStringLiteral("Gate.dat")});
        g_setTarviks2.Requery();

        // This is the first cardholder added to the new database, and the transmitter, card and
        // code below point to it as user 1.
        g_setUsers2.AddNew();
        g_setUsers2.m_FirstName = QStringLiteral("John");
        g_setUsers2.m_LastName = QStringLiteral("Smith");
        g_setUsers2.Update();
        g_setUsers2.Requery();

        // The number 300 is 0x012C, which is why the rows and frames carry the bytes 0x01, 0x2C.
        // Transmitter and card share the number, so a denied frame of either kind leads to John
        // Smith.
        g_setTransmitters.AddNew();
        g_setTransmitters.m_IDNumber = 300;
        g_setTransmitters.m_UserID = 1;
        g_setTransmitters.Update();
        g_setTransmitters.Requery();
        g_setCards.AddNew();
        g_setCards.m_IDNumber = 300;
        g_setCards.m_UserID = 1;
        g_setCards.Update();
        g_setCards.Requery();
        g_setEntryCodes.AddNew();
        // The code is stored both as text and as a number. Events carry it as one digit per half
        // byte, last digit first: 0x08, 0x52 read backwards gives 2, 5, 8, 0.
        g_setEntryCodes.m_Code = QStringLiteral("2580");
        g_setEntryCodes.m_dCode = 2580;
        g_setEntryCodes.m_UserID = 1;
        g_setEntryCodes.Update();
        g_setEntryCodes.Requery();
    }
    void TearDown() override {
        // This runs before the fixture's members are destroyed, so the recordsets are closed while
        // their folder still exists.
        CloseGlobalRecordsets(true);
        // Replaces the moment that TimeStampText sets, so it cannot carry over into a later test.
        CClock::SetNow(QDateTime());
    }

    TempFolder m_folder;
    FakeEventHost m_host;
    // Holds the address of m_host and so has to be declared after it: members are destroyed in
    // reverse order, and the scope must end before the host does.
    CScopedHost<IEventHost> m_hostScope{&m_host};
};

// The first ten fields are what AddEvent stores and the last four are what FormatRow must produce
// from them. The type decides how the other bytes are read, so the same field means different
// things from row to row.
struct Row {
    // The ID bytes hold a number with the high byte first, as 0x01, 0x2C for 300, or the digits of
    // a code in reverse. With 0x08, 0x52 and ctx 4 a keypad row shows 2580; with ctx 0 it shows 0.
    // In entry code rows the half bytes of 0xF are skipped wherever they stand, so 0x0F, 0xF2,
    // 0x1F, 0xF3 gives 3120.
    quint8 type, id0, id1, id2, id3, mod, ctx, netNode;
    // An ID with no cardholder row, such as 7 or 9, must give an empty name and not the text
    // passed in.
    qint32 userID;
    // The low digit picks the label: 1 to 3 are the relays A to C, 5 is the controller, 6 is the
    // network. Adding 0x10 marks a denied access, so 0x11 is still "[B7A] Front" but ends in
    // "Access denied".
    quint8 door;
    const char* door_text;
    // Often chosen by mod, sometimes with a number from another byte: with type 5 and mod 18, an
    // id0 of 0x34 gives transmitter 3 from its high digit. For type 9 the low digit of ctx is the
    // time zone, so 0x83 is zone 3, deactivated, and 0x7F is zone 15, activated.
    const char* mod_text;
    const char* event_text;
    const char* box; // the message box the row shows, if any
};

// "in" stands for the text passed in where a type leaves it alone.
const Row kRows[] = {
    // Door texts by source.
    {4, 0x01, 0x2C, 0, 0, 15, 0, 0x27, 1, 0x11, "[B7A] Front", "Smith John", "Card [300], Access denied",
     nullptr},
    {4, 0x08, 0x52, 0, 0, 14, 4, 0x27, 0, 0x03, "[B7C] Lobby", "", "Keypad [2580], Access granted", nullptr},
    {4, 0x08, 0x52, 0, 0, 14, 0, 0x27, 0, 0x05, "[B7]  Gate", "", "Keypad [0], Access granted", nullptr},
    {4, 0x98, 0x76, 0x54, 0x32, 14, 15, 0x27, 0, 0x05, "[B7]  Gate", "", "Keypad [23456789], Access granted",
     nullptr},
    {4, 0, 7, 0, 0, 16, 0, 0x27, 9, 0x02, "[B7B] Side", "", "Block xmtr [7], Access granted", nullptr},
    {4, 1, 0, 0, 0, 17, 0, 0x27, 1, 0x12, "[B7B] Side", "Smith John", "Single xmtr [256], Access denied",
     nullptr},
    {4, 0, 0, 0, 0, 40, 0, 0x27, 0, 0x11, "[B7A] Front", "", "in, Access denied",
     "Database error in stored Event Log."},
    {15, 0, 0, 0, 0, 0, 0, 0x20, 0, 0x06, "[B] Network B", "Host", "Network time set", nullptr},
    {15, 0, 0, 0, 0, 0, 0, 0x90, 0, 0x06, "Net not found", "Host", "Network time set", nullptr},
    {20, 2, 0, 0, 0, 1, 5, 0x20, 0, 0x07, "Corvane", "", "Network connection error", nullptr},
    {20, 2, 0, 0, 0, 1, 4, 0x20, 0, 0x08, "", "in", "in", nullptr},
    // Types.
    {2, 0, 0, 0, 0, 1, 1, 0x27, 0, 5, "[B7]  Gate", "Garage beam 1           ", "Obstacle xmtr [1] Trouble",
     nullptr},
    {2, 0, 0, 0, 0, 2, 2, 0x27, 0, 5, "[B7]  Gate", "Garage beam 2           ",
     "Obstacle xmtr [2] Low Battery", nullptr},
    {2, 0, 0, 0, 0, 2, 3, 0x31, 0, 0, "", "in", "Obstacle xmtr [2] Supervisory", nullptr},
    {2, 0, 0, 0, 0, 9, 3, 0x27, 0, 0, "", "", "Obstacle xmtr [9] Supervisory", nullptr},
    {3, 0, 0, 0, 0, 3, 0, 0x27, 0, 5, "[B7]  Gate", "Panel operator", "Reset/Power Up", nullptr},
    {3, 0, 0, 0, 0, 7, 0, 0x27, 0, 5, "[B7]  Gate", "Panel operator", "Enter Remote Program Mode", nullptr},
    {3, 0, 0, 0, 0, 2, 0, 0x27, 0, 5, "[B7]  Gate", "Panel operator", "", nullptr},
    {3, 0, 0, 0, 0, 255, 0, 0x27, 0, 5, "[B7]  Gate", "Panel operator", "", nullptr},
    {5, 0x34, 0, 0, 0, 18, 0, 0x27, 0, 1, "[B7A] Front", "Brightfob xmtr [3]", "Locked closed", nullptr},
    {5, 0x00, 0, 0, 0, 19, 0, 0x27, 0, 1, "[B7A] Front", "Panel operator", "Locked open", nullptr},
    {5, 0x00, 0, 0, 0, 0x22, 0, 0x27, 0, 1, "[B7A] Front", "Priority Access", "Locked open", nullptr},
    {5, 0x04, 0, 0, 0, 0x24, 0, 0x27, 0, 1, "[B7A] Front", "Host operator", "Locked closed", nullptr},
    {5, 0x04, 0, 0, 0, 0x25, 0, 0x27, 0, 1, "[B7A] Front", "in", "Locked closed", nullptr},
    {6, 0x50, 0, 0, 0, 18, 0, 0x27, 0, 1, "[B7A] Front", "Brightfob xmtr [5]", "Unlocked", nullptr},
    {6, 0, 0, 0, 0, 0x24, 0, 0x27, 0, 1, "[B7A] Front", "Host operator", "Unlocked", nullptr},
    {6, 0, 0, 0, 0, 3, 0, 0x27, 0, 1, "[B7A] Front", "Panel operator", "Unlocked", nullptr},
    {7, 0, 0, 0, 0, 20, 0, 0x27, 0, 1, "[B7A] Front", "Post Key", "Phone system", nullptr},
    {7, 0, 0, 0, 0, 21, 0, 0x27, 0, 1, "[B7A] Front", "Request to exit", "Open request", nullptr},
    {8, 0, 0, 0, 0, 21, 0, 0x27, 0, 5, "[B7]  Gate", "in", "Insufficient Memory", nullptr},
    {8, 0, 0, 0, 0, 22, 0, 0x27, 0, 5, "[B7]  Gate", "in", "Invalid memory config", nullptr},
    {8, 0, 0, 0, 0, 24, 0, 0x27, 0, 5, "[B7]  Gate", "in", "", nullptr},
    {8, 0, 0, 0, 0, 26, 0, 0x27, 0, 5, "[B7]  Gate", "in", "Alarm", nullptr},
    {8, 0, 0, 0, 0, 27, 0, 0x27, 0, 5, "[B7]  Gate", "in", "Operator", nullptr},
    {8, 0, 0, 0, 0, 20, 0, 0x27, 0, 5, "[B7]  Gate", "in", "", nullptr},
    {8, 0, 0, 0, 0, 200, 0, 0x27, 0, 5, "[B7]  Gate", "in", "", nullptr},
    {9, 0, 0, 0, 0, 0, 0x83, 0x27, 0, 5, "[B7]  Gate", "Time Zone 3", "Deactivated", nullptr},
    {9, 0, 0, 0, 0, 0, 0x7F, 0x27, 0, 5, "[B7]  Gate", "Time Zone 15", "Activated", nullptr},
    {10, 0, 0, 0, 0, 0x81, 0, 0x27, 0, 5, "[B7]  Gate", "in", "Panel Alarm <-{B}", nullptr},
    {10, 0, 0, 0, 0, 0x01, 0, 0x27, 0, 5, "[B7]  Gate", "in", "Panel Alarm ->{B}", nullptr},
    {10, 0, 0, 0, 0, 0x00, 0, 0x27, 0, 5, "[B7]  Gate", "in", "Panel Alarm ->{A}", nullptr},
    {11, 0x01, 0x2C, 0, 0, 0x82, 0, 0x27, 1, 5, "[B7]  Gate", "Smith John", "Phone [300] ->{C} ", nullptr},
    {11, 0x01, 0x2C, 0, 0, 0x02, 0, 0x27, 7, 5, "[B7]  Gate", "", "Phone [300] ->{T} ", nullptr},
    {12, 0, 0, 0, 0, 0, 0, 0x20, 0, 6, "[B] Network B", "", "Priority Access dial in", nullptr},
    {13, 0, 0, 0, 0, 0, 0, 0x27, 0, 5, "[B7]  Gate", "Network command", "in", nullptr},
    {14, 0x01, 0x2C, 0, 0, 28, 0, 0x27, 0, 5, "[B7]  Gate", "Unknown transmitter", "Transmitter [300]",
     nullptr},
    {14, 0x01, 0x2C, 0, 0, 29, 0, 0x27, 0, 5, "[B7]  Gate", "Unknown card", "Card [300]", nullptr},
    {14, 0x08, 0x52, 0xFF, 0xFF, 30, 0, 0x27, 0, 5, "[B7]  Gate", "Unknown entry code", "Entry Code [2580]",
     nullptr},
    {14, 0x01, 0x2C, 0, 0, 31, 0, 0x27, 0, 5, "[B7]  Gate", "Access denied ", "Transmitter [300]", nullptr},
    {14, 0x01, 0x2C, 0, 0, 32, 0, 0x27, 0, 5, "[B7]  Gate", "Access denied", "Card [300]", nullptr},
    {14, 0x0F, 0xF2, 0x1F, 0xF3, 33, 0, 0x27, 0, 5, "[B7]  Gate", "Access denied", "Entry Code [3120]",
     nullptr},
    {14, 0, 0, 0, 0, 34, 0, 0x27, 0, 5, "[B7]  Gate", "in", "in", nullptr},
    {1, 0, 0, 0, 0, 0, 0, 0x27, 0, 5, "[B7]  Gate", "in", "in", "Non-supported event type"},
    {19, 0, 0, 0, 0, 0, 0, 0x27, 0, 5, "[B7]  Gate", "in", "in", "Non-supported event type"},
    {0, 0, 0, 0, 0, 0, 0, 0x27, 0, 5, "[B7]  Gate", "in", "in", nullptr},
    {21, 0, 0, 0, 0, 0, 0, 0x27, 0, 5, "[B7]  Gate", "in", "in", nullptr},
    {255, 0, 0, 0, 0, 0, 0, 0x27, 0, 5, "[B7]  Gate", "in", "in", nullptr},
};

TEST_F(EventTextsTest, EveryTypeFormatsItsTexts) {
    const QDateTime when(QDate(2026, 3, 7), QTime(14, 5, 9));
    // Every row gets the same second, so only the key decides their order in the log.
    for (const Row& r : kRows)
        ASSERT_TRUE(g_setEventLog.AddEvent(r.type, r.id0, r.id1, r.id2, r.id3, r.mod, r.ctx, 0, r.netNode,
                                           r.userID, r.door, when));
    // The log reads newest first: same second, so by key descending.
    g_setEventLog.MoveLast();
    // The first row stored is the last one in the log. Starting there and stepping back with
    // MovePrev visits the log in the order of the table, which keeps each expectation beside its
    // own event.
    for (const Row& r : kRows) {
        // Stops the test if the log holds fewer rows than the table, before a row that isn't there
        // is formatted.
        ASSERT_FALSE(g_setEventLog.IsBOF());
        // A new script for each row, so the texts compared below are only the boxes this row
        // showed.
        ScriptedMessageBox boxes;
        boxes.AllowOkBoxes();
        // The three texts start as "in" to tell a type that leaves a text alone from one that
        // clears it. Type 21 keeps "in" for both mod and event, while type 3 with mod 2 must clear
        // the event text.
        QString time, door = QStringLiteral("in"), mod = QStringLiteral("in"), event = QStringLiteral("in");
        g_setEventLog.FormatRow(time, door, mod, event);
        const QString what = QStringLiteral("type %1 mod %2").arg(r.type).arg(r.mod);
        EXPECT_EQ(time, QStringLiteral("03/07/26 - 14:05:09")) << qPrintable(what);
        EXPECT_EQ(door, QString::fromLatin1(r.door_text)) << qPrintable(what);
        EXPECT_EQ(mod, QString::fromLatin1(r.mod_text)) << qPrintable(what);
        EXPECT_EQ(event, QString::fromLatin1(r.event_text)) << qPrintable(what);
        // A row without a box text expects no box at all, so an unexpected message fails here too.
        EXPECT_EQ(boxes.Texts(), r.box ? QStringList{QString::fromLatin1(r.box)} : QStringList())
            << qPrintable(what);
        g_setEventLog.MovePrev();
    }
    // Only the two controllers asked for were read, by file name and obstacle index; the row of
    // a network without a controller asked nothing.
    EXPECT_EQ(m_host.asked,
              (std::vector<QString>{QStringLiteral("Gate.dat#0"), QStringLiteral("Gate.dat#1")}));
}

TEST_F(EventTextsTest, AddEventStoresEveryColumnNewestFirst) {
    const QDateTime early(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QDateTime late(QDate(2026, 1, 2), QTime(3, 4, 6));
    // The later event is added first, so insertion order and time order differ. The values are
    // nearly all distinct, so two swapped columns would show.
    ASSERT_TRUE(g_setEventLog.AddEvent(14, 1, 2, 3, 4, 30, 6, 7, 0x27, -3, 0x15, late));
    ASSERT_TRUE(g_setEventLog.AddEvent(20, 2, 0, 0, 0, 1, 5, 0, 0x20, 0, 6, early));
    // Reads the table through its own query, so the check covers what was stored and does not
    // depend on how the recordset reads it back.
    QSqlQuery q(g_setEventLog.File()->Database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("SELECT Type, Id0, Id1, Id2, Id3, Mod, Ctx, Ctx2, NetNode, UserID, Door, Time "
                              "FROM Eventlog ORDER BY LogID")));
    ASSERT_TRUE(q.next());
    QStringList first;
    // The count must match the twelve columns named in the query.
    for (int i = 0; i < 12; ++i)
        first << q.value(i).toString();
    // The bytes come back in decimal: 0x27 is 39 and 0x15 is 21. The user ID keeps its sign, as
    // the negative IDs stand for sources and not cardholders.
    EXPECT_EQ(first.join(u','), QStringLiteral("14,1,2,3,4,30,6,7,39,-3,21,2026-01-02 03:04:06"));
    ASSERT_TRUE(q.next());
    // Two calls must leave exactly two rows.
    EXPECT_FALSE(q.next());
    // Requeried: on the newest row first, though it was added first.
    EXPECT_EQ(g_setEventLog.m_Type, 14);
}

TEST_F(EventTextsTest, AddEventAnswersFalseOnADatabaseError) {
    QSqlQuery q(g_setEventLog.File()->Database());
    // With the table gone the recordset is still open, so the failure comes from the insert
    // itself.
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE Eventlog")));
    ScriptedMessageBox boxes;
    boxes.AllowOkBoxes();
    // The failure has to come back as false after a single message box, not as an exception that
    // reaches the caller.
    EXPECT_FALSE(g_setEventLog.AddEvent(20, 2, 0, 0, 0, 1, 5, 0, 0x20, 0, 6, CClock::Now()));
    EXPECT_EQ(boxes.Count(), 1);
    // The failed add must also be abandoned. A recordset left in the middle of an add would carry
    // that state into its next use.
    EXPECT_EQ(g_setEventLog.GetEditMode(), CRecordset::dbEditNone);
}

// A row without a network takes its labels from the controller row that is current.
TEST_F(EventTextsTest, NoNetworkMakesNoControllerLookup) {
    ASSERT_TRUE(g_setEventLog.AddEvent(6, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 1, CClock::Now()));
    // The controller is made current after the event is added and just before it is formatted. A
    // network byte of 0 starts no search, so the label "[B7A] Front" can only come from this
    // position.
    ASSERT_TRUE(g_setTarviks2.FindTarvik(2, 7));
    QString time, door, mod, event;
    g_setEventLog.FormatRow(time, door, mod, event);
    EXPECT_EQ(door, QStringLiteral("[B7A] Front"));
}

// --- Live events ---

struct Live {
    // Byte 0 is the network and node, byte 2 the kind. For kind 0x10, byte 3 is the door counted
    // from 0, byte 4 the state and bytes 5 and 6 the cardholder. Kinds 0x20 to 0x22 are denied and
    // 0x30 to 0x32 unknown media: transmitter, card and entry code in that order.
    std::vector<uint8_t> frame; // from the address byte
    // False for kinds that build no event, such as 0x12 and 0x23, and for frames too short for
    // their kind. Kinds 0x10 and 0x22 need 7 bytes, 0x21 and 0x30 need 6, and 0x11 needs 4.
    bool made;
    const char* door;
    // For denied and unknown media this holds the number read instead of a door. Byte 3 is the
    // facility, and 0x41 is 65 for a card but 1 for a transmitter.
    const char* event;
    // For a door event, cardholder 0 means the controller itself and shows its label, while a
    // number without a row, such as 9, shows "Unknown Cardholder". A denied medium that belongs to
    // nobody also falls back to the controller.
    const char* activator;
    // In these rows 1 goes with alarms, 2 with unknown media, 3 with denied access, 4 with time
    // zone timing and 0 with the rest.
    int displayClass;
    // The state byte as received for door events, even when it has no text, as with 77. The other
    // kinds answer 1.
    int state;
    // Counted from 0 for door events, so 2 is relay C. The other kinds answer 1 whatever their
    // bytes hold.
    int doorNumber;
};

const Live kLive[] = {
    {{0x27, 8, 0x10, 0x01, 3, 0, 0}, true, "[B7B] Side", "Force Alarm, Open", "[B7]  Gate", 1, 3, 1},
    {{0x27, 8, 0x10, 0x02, 0, 0, 1}, true, "[B7C] Lobby", "Deactivated", "Smith John", 0, 0, 2},
    {{0x27, 8, 0x10, 0x00, 201, 0, 9},
     true,
     "[B7A] Front",
     "Time Zone Timing, Open",
     "Unknown Cardholder",
     4,
     201,
     0},
    {{0x27, 8, 0x10, 0x03, 168, 0, 0}, true, "[B7D] ", "Time Zone Timing, Closed", "[B7]  Gate", 4, 168, 3},
    {{0x27, 8, 0x10, 0x00, 160, 0, 0}, true, "[B7A] Front", "Lock Closed", "[B7]  Gate", 0, 160, 0},
    {{0x27, 8, 0x10, 0x00, 193, 0, 0}, true, "[B7A] Front", "Lock Open", "[B7]  Gate", 0, 193, 0},
    {{0x27, 8, 0x10, 0x00, 128, 0, 0}, true, "[B7A] Front", "Lock", "[B7]  Gate", 0, 128, 0},
    {{0x27, 8, 0x10, 0x00, 4, 0, 0}, true, "[B7A] Front", "Alarm", "[B7]  Gate", 1, 4, 0},
    {{0x27, 8, 0x10, 0x00, 77, 0, 0}, true, "[B7A] Front", "", "[B7]  Gate", 0, 77, 0},
    {{0x35, 8, 0x10, 0x00, 1, 0, 0}, true, "", "Open", "", 0, 1, 0},
    {{0x27, 8, 0x21, 0x41, 0x01, 0x2C, 0},
     true,
     "Fac: 65, ID: 300",
     "Access Denied Card",
     "Smith John",
     3,
     1,
     1},
    {{0x27, 8, 0x21, 0x41, 0x01, 0x2D, 0},
     true,
     "Fac: 65, ID: 301",
     "Access Denied Card",
     "[B7]  Gate",
     3,
     1,
     1},
    {{0x27, 8, 0x20, 0x41, 0x01, 0x2C, 0},
     true,
     "Fac: 1, ID: 300",
     "Access Denied Transmitter",
     "Smith John",
     3,
     1,
     1},
    {{0x27, 8, 0x22, 0xFF, 0xFF, 0x08, 0x52},
     true,
     "Code: 2580",
     "Access Denied Entry Code",
     "Smith John",
     3,
     1,
     1},
    {{0x27, 8, 0x22, 0xFF, 0xFF, 0xFF, 0xAF},
     true,
     "Code: :",
     "Access Denied Entry Code",
     "[B7]  Gate",
     3,
     1,
     1},
    {{0x27, 8, 0x31, 0x41, 0x01, 0x2C, 0}, true, "Fac: 65, ID: 300", "Unknown Card", "[B7]  Gate", 2, 1, 1},
    {{0x27, 8, 0x30, 0x42, 0x01, 0x2C, 0},
     true,
     "Fac: 2, ID: 300",
     "Unknown Transmitter",
     "[B7]  Gate",
     2,
     1,
     1},
    {{0x27, 8, 0x32, 0xF1, 0x23, 0x45, 0x67},
     true,
     "Code: 7654321",
     "Unknown Entry Code",
     "[B7]  Gate",
     2,
     1,
     1},
    {{0x21, 8, 0x11, 0x01, 0, 0, 0}, true, "[B] Network B", "Priority Access", "Dial in", 0, 1, 1},
    {{0x21, 8, 0x11, 0x00, 0, 0, 0}, true, "[B] Network B", "", "", 0, 1, 1},
    {{0x27, 8, 0x12, 0, 0, 0, 0}, false, "", "", "", 0, 0, 0},
    {{0x27, 8, 0x23, 0, 0, 0, 0}, false, "", "", "", 0, 0, 0},
    // Each kind is read as far as it reaches: one byte short of that builds nothing.
    {{0x27, 8, 0x10, 0, 3, 0}, false, "", "", "", 0, 0, 0},
    {{0x27, 8, 0x22, 0xFF, 0xFF, 0x08}, false, "", "", "", 0, 0, 0},
    {{0x27, 8, 0x21, 0x41, 0x01}, false, "", "", "", 0, 0, 0},
    {{0x21, 8, 0x11}, false, "", "", "", 0, 0, 0},
    {{0x27, 8, 0x21, 0x41, 0x01, 0x2C},
     true,
     "Fac: 65, ID: 300",
     "Access Denied Card",
     "Smith John",
     3,
     1,
     1},
    {{0x27, 8, 0x30, 0x42, 0x01, 0x2C},
     true,
     "Fac: 2, ID: 300",
     "Unknown Transmitter",
     "[B7]  Gate",
     2,
     1,
     1},
    {{0x21, 8, 0x11, 0x01}, true, "[B] Network B", "Priority Access", "Dial in", 0, 1, 1},
    {{}, false, "", "", "", 0, 0, 0},
};

TEST_F(EventTextsTest, LiveEventsFromTheirFrames) {
    for (const Live& l : kLive) {
        // The sizes are checked because the table has frames of three bytes and an empty one,
        // which still need a label for their messages.
        const QString what = QStringLiteral("kind %1 byte3 %2")
                                 .arg(l.frame.size() > 2 ? l.frame[2] : 0)
                                 .arg(l.frame.size() > 4 ? l.frame[4] : 0);
        // Cleared for each frame, so a command sent for an earlier one cannot satisfy the check at
        // the end of the loop.
        m_host.priorityNets.clear();
        // The frame is copied to a block of its own size, so a read past it is caught.
        std::unique_ptr<uint8_t[]> block(new uint8_t[l.frame.size()]);
        std::copy(l.frame.begin(), l.frame.end(), block.get());
        std::unique_ptr<CControllerEvent> event = MakeControllerEvent(block.get(), l.frame.size());
        // Fatal on a mismatch, because the checks below use the event. Where null is the right
        // answer, the loop moves on to the next frame.
        ASSERT_EQ(event != nullptr, l.made) << qPrintable(what);
        if (!event)
            continue;
        EXPECT_EQ(event->m_strDoor, QString::fromLatin1(l.door)) << qPrintable(what);
        EXPECT_EQ(event->m_strEvent, QString::fromLatin1(l.event)) << qPrintable(what);
        EXPECT_EQ(event->GetActivator(), QString::fromLatin1(l.activator)) << qPrintable(what);
        EXPECT_EQ(event->GetDisplayClass(), l.displayClass) << qPrintable(what);
        EXPECT_EQ(event->GetState(), l.state) << qPrintable(what);
        EXPECT_EQ(event->GetDoor(), l.doorNumber) << qPrintable(what);
        // The same fixed text is expected for every kind of event, whatever its state.
        EXPECT_EQ(event->GetStateText(), QStringLiteral("Stade"));
        // The dial-in frames come from address 0x21 but are reported for the network alone, 0x20.
        // The other frames keep their address byte as it is.
        EXPECT_EQ(event->GetNetNode(), l.frame[0] == 0x21 ? 0x20 : l.frame[0]);
        // The command must go out exactly when the event is a priority access, and to the network
        // in the high digit of the address: 0x21 gives 2. A dial-in frame whose byte 3 is 0 has no
        // event text and must send nothing.
        const bool priority = QLatin1String(l.event) == QLatin1String("Priority Access");
        EXPECT_EQ(m_host.priorityNets, priority ? std::vector<uint8_t>{2} : std::vector<uint8_t>{})
            << qPrintable(what);
    }
}

// MakeControllerEvent answers null for kind 0x23, so the fallback texts for a medium beyond
// transmitter, card and entry code are reached only by constructing the classes themselves.
TEST_F(EventTextsTest, UnlistedKindsBuiltDirectly) {
    const uint8_t denied[] = {0x27, 8, 0x23, 0x01, 0, 5, 0};
    const uint8_t unknown[] = {0x27, 8, 0x33, 0x01, 0, 5, 0};
    EXPECT_EQ(CAccessDeniedEvent(*CEventBytes::From(denied, 7)).m_strEvent,
              QStringLiteral("Access Denied - Unknown media"));
    EXPECT_EQ(CUnknownMediaEvent(*CEventBytes::From(unknown, 7)).m_strEvent,
              QStringLiteral("Unknown - Unknown media"));
}

TEST_F(EventTextsTest, TimeStampText) {
    // Set before the event is made, since the event takes its time from this clock. The last
    // seconds of a year would show a mix-up of day, month or year in the text.
    CClock::SetNow(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
    const uint8_t frame[] = {0x27, 8, 0x10, 0, 1, 0, 0};
    EXPECT_EQ(MakeControllerEvent(frame, 7)->GetTimeText("%m/%d/%y - %H:%M:%S"),
              QStringLiteral("12/31/26 - 23:59:58"));
}

} // namespace

namespace {
// The report remembers labels and names only while their tables are unchanged.
TEST_F(EventTextsTest, RenamedControllerAndCardholderShowAtOnce) {
    ASSERT_TRUE(g_setEventLog.AddEvent(4, 0x01, 0x2C, 0, 0, 15, 0, 0, 0x27, 1, 0x01, CClock::Now()));
    QString time, door, mod, event;
    // The first formatting gives the report a label and a name to remember. Without it, the second
    // call would have nothing out of date to show and the test would prove nothing.
    g_setEventLog.FormatRow(time, door, mod, event);
    EXPECT_EQ(door, QStringLiteral("[B7A] Front"));
    EXPECT_EQ(mod, QStringLiteral("Smith John"));

    // Edit works on the current row, so the controller has to be found first. The cardholder below
    // is handled the same way.
    ASSERT_TRUE(g_setTarviks2.FindTarvik(2, 7));
    g_setTarviks2.Edit();
    g_setTarviks2.m_RelayAName = QStringLiteral("Main");
    g_setTarviks2.Update();
    ASSERT_TRUE(g_setUsers2.FindUser(1));
    g_setUsers2.Edit();
    g_setUsers2.m_LastName = QStringLiteral("Jones");
    g_setUsers2.Update();
    // The same event is formatted again with no requery of the log in between. The two updates
    // alone must make the remembered texts give way to "Main" and "Jones".
    g_setEventLog.FormatRow(time, door, mod, event);
    EXPECT_EQ(door, QStringLiteral("[B7A] Main"));
    EXPECT_EQ(mod, QStringLiteral("Jones John"));
}
} // namespace
