// The rows of a test installation: controller rows as tests state them, and the filled tables of an
// installation of a given size.

#include "InstallationRows.h"

#include "database/Criteria.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/SetTKNetworks.h"
#include "database/SetTarviks2.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Writes test rows in two ways: helpers that add or change a single row as a test states it, and
// fills that create whole tables. The fills take their values from the loop index, the counts and
// the style, with no clock or random source, so a test can work out what a given row holds. Media
// rows, block rows and events agree because they share kFirstCard, kFirstTransmitter, kMediaBlock
// and FilledMediaHolder. Most rows go through recordsets, which the single-row helpers expect to
// be open; the event log is written with SQLite directly.
template <typename Set>
void AddBlocks(Set& set, int first, int count) {
    // Whole blocks are written even when the count ends inside one: 500 numbers from 1000 give
    // 1000-1399 and 1400-1799. A count of 0 writes none.
    for (int begin = first; begin < first + count; begin += kMediaBlock) {
        set.AddNew();
        set.m_BlockBegin = begin;
        set.m_BlockEnd = begin + kMediaBlock - 1;
        // The group follows the block's position, wrapped to 0-15: 1000 / 400 is 2, so group 2,
        // and 30000 / 400 is 75, so group 11.
        set.m_ValidationGroup = uint8_t(begin / kMediaBlock % 16);
        set.Update();
    }
}

} // namespace

// The numbers are joined without a separator, so names stay distinct while the node is a single
// digit; net 11 node 1 and net 1 node 11 would both give Tarvik111.dat.
QString ControllerFileName(int net, int node) {
    return QString::asprintf("Tarvik%d%d.dat", net, node);
}

int AddCardholderSet(const QString& name) {
    CSetUserGroups2& set = g_setUserGroups2;
    set.AddNew();
    set.m_UserGroupeName = name;
    set.Update();
    // Adding a row does not make it the current one, so the set is moved to it before its key is
    // read.
    set.SetBookmark(set.GetLastModifiedBookmark());
    return set.m_UserGroupeID;
}

int AddCardholder(const QString& last, const QString& first, int group, bool deleted) {
    CSetUsers2& set = g_setUsers2;
    set.AddNew();
    set.m_LastName = last;
    set.m_FirstName = first;
    set.m_UserGroupeID = group;
    set.m_Active = true;
    set.m_NeverExpiers = true;
    set.m_ValGrp1 = 1;
    set.m_Deleted = deleted;
    set.Update();
    set.SetBookmark(set.GetLastModifiedBookmark());
    return set.m_UserID;
}

void AddEntryCodeRow(const QString& code, int holder, bool deleted) {
    CSetEntryCodes& set = g_setEntryCodes;
    set.AddNew();
    set.m_Code = code;
    // The code is stored as text and as a number. Leading zeros survive only in the text, and a
    // code that is not a number gives 0 here.
    set.m_dCode = code.toDouble();
    set.m_UserID = holder;
    set.m_Deleted = deleted;
    set.Update();
}

long AddControllerRow(CSetTarviks2& set, const CControllerRow& row) {
    set.AddNew();
    set.m_TarvikID = row.id;
    set.m_NodeID = row.nodeId;
    set.m_NetAddress = row.net;
    set.m_NodeAddress = row.node;
    set.m_TarvikName = row.name;
    set.m_RelayAName = row.relays[0];
    set.m_RelayBName = row.relays[1];
    set.m_RelayCName = row.relays[2];
    set.m_RelayDName = row.relays[3];
    set.m_DoorScheduleA = row.doorSchedules[0];
    set.m_DoorScheduleB = row.doorSchedules[1];
    set.m_DoorScheduleC = row.doorSchedules[2];
    set.m_DoorScheduleD = row.doorSchedules[3];
    set.m_AccessEntry = row.accessEntry;
    set.m_SubsetA = row.subsets[0];
    set.m_SubsetB = row.subsets[1];
    set.m_SubsetC = row.subsets[2];
    set.m_SubsetD = row.subsets[3];
    set.m_FileName = row.fileName;
    set.Update();
    // The bookmark of the new row serves as its key, which is why the set need not move.
    return long(set.GetLastModifiedBookmark());
}

bool SetNetworkRow(CSetTKNetworks& set, const CNetworkChange& change) {
    // The row must be current before Edit; when it is not found, nothing is written.
    if (!set.FindFirst(Crit("Net") == change.net))
        return false;
    set.Edit();
    if (change.nodeId)
        set.m_NodeID = *change.nodeId;
    if (change.name)
        set.m_NodeName = *change.name;
    // The test asks whether a value was given, not what it is, so an active of false is written,
    // just as an empty name or a zero offset would be.
    if (change.active)
        set.m_Active = *change.active;
    if (change.connectUsing)
        set.m_ConnectUsing = *change.connectUsing;
    if (change.phone)
        set.m_PhoneNo = *change.phone;
    if (change.password)
        set.m_Password = *change.password;
    if (change.daylightSavings)
        set.m_DaylightSavings = *change.daylightSavings;
    if (change.hoursOffset)
        set.m_HoursOffset = *change.hoursOffset;
    set.Update();
    return true;
}

// The step of 37 keeps codes distinct: 0 gives 100000 and 1 gives 100037. They stay at six digits
// up to index 24324.
QString FilledEntryCode(int i) {
    return QString::number(100000 + i * 37);
}

// Eight controllers share a network: controller 9 is net 2, node 2, so Tarvik22.dat.
// FillControllers and FillEventLog repeat this arithmetic and must change with it.
QString FilledControllerFileName(int controller) {
    return ControllerFileName(controller / 8 + 1, controller % 8 + 1);
}

void FillControllers(const QString& databaseFolder, const CInstallationCounts& counts) {
    CSetTarviks2 controllers;
    controllers.m_strFolder = databaseFolder;
    controllers.Open();
    CTransaction transaction(controllers);
    for (int c = 0; c < counts.controllers; ++c) {
        CControllerRow row;
        // The network row's key is taken to equal the net number.
        row.nodeId = c / 8 + 1;
        row.net = uint8_t(c / 8 + 1);
        row.node = uint8_t(c % 8 + 1);
        row.accessEntry = c % 8 == 0;
        row.subsets[0] = true;
        row.fileName = FilledControllerFileName(c);
        AddControllerRow(controllers, row);
    }
    transaction.Commit();
}

// The first event is an access and needs a cardholder, so counts.cardholders must be at least 1
// whenever events are asked for. A log that cannot be opened is left unfilled without any report.
void FillEventLog(const QString& databaseFolder, const CInstallationCounts& counts) {
    if (counts.events <= 0)
        return;
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(databaseFolder + QStringLiteral("/EventLog.mdb"));
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return;
    }
    // Without one surrounding transaction SQLite would commit after each insert, which is very
    // slow for hundreds of thousands of rows.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Eventlog (Time, Type, Id0, Id1, Id2, Id3, Mod, Ctx, Ctx2, NetNode, UserID, "
        "Door) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &insert, nullptr);
    // Keeps the modulo below from dividing by zero when there are no controllers.
    const int controllers = std::max(counts.controllers, 1);
    for (int i = 0; i < counts.events; ++i) {
        // About one a minute from each controller, over the year.
        const qint64 second = qint64(i) * 365 * 24 * 3600 / counts.events;
        // Events are spread evenly over 365 days. Of 500,000 events, number 250,000 falls at
        // second 15,768,000, which is 182 days and 43,200 seconds: 2025-07-02 12:00:00. The 64-bit
        // product is needed, as it far exceeds 2^31.
        const QDate day = QDate(2025, 1, 1).addDays(second / 86400);
        const int s = int(second % 86400);
        char text[24];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(), day.day(),
                      s / 3600, s / 60 % 60, s % 60);
        // As 7 and 64 share no factor, 64 controllers are each visited once before the sequence
        // repeats.
        const int c = (i * 7) % controllers;
        const bool access = i % 2 == 0;
        // The product wraps past 2^31 at a real size, as the log the figures were taken on has it;
        // done unsigned so it is defined.
        const int card = int(uint32_t(i) * 7919u) % std::max(counts.cards, 1);
        // The values stand in the order of the columns after Time. An access splits its card
        // number into high and low byte: 1000 becomes 3 and 232. Other events have an odd index,
        // so their type is 3, 5 or 7 and never the 4 of an access, and their holder is -1. The
        // address packs net and node into one byte, so controller 9 gives 0x22.
        const int values[11] = {access ? 4 : 2 + i % 6,
                                access ? (kFirstCard + card) >> 8 : 0,
                                access ? (kFirstCard + card) & 0xFF : 0,
                                0,
                                0,
                                access ? 15 : i % 4,
                                0,
                                0,
                                (c / 8 + 1) << 4 | (c % 8 + 1),
                                access ? FilledMediaHolder(card, counts) : -1,
                                1 + i % 4};
        // A statement that has been stepped must be reset before it takes new values.
        sqlite3_reset(insert);
        // The text is exactly 19 characters. SQLite is told to copy it, since the buffer is
        // rewritten on the next pass.
        sqlite3_bind_text(insert, 1, text, 19, SQLITE_TRANSIENT);
        // Parameters count from 1 and the first is the time, so value 0 goes to parameter 2 and
        // value 10 to parameter 12.
        for (int k = 0; k < 11; ++k)
            sqlite3_bind_int(insert, k + 2, values[k]);
        sqlite3_step(insert);
    }
    // The statement goes before the connection, because sqlite3_close refuses while one is still
    // open.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Cards, transmitters and entry codes take their holder modulo the number of cardholders, so that
// count must not be 0 when any of them is asked for. Each block's braces end its transaction
// object before the next table begins.
void FillMedia(const CInstallationCounts& counts, const CRowStyle& style) {
    {
        CTransaction transaction(g_setUsers2);
        // Keys start at 1 to match FilledMediaHolder, which answers 1 up to the number of
        // cardholders.
        for (int user = 1; user <= counts.cardholders; ++user) {
            g_setUsers2.AddNew();
            g_setUsers2.m_UserID = user;
            if (style.cardholderNames) {
                g_setUsers2.m_FirstName = user % 2 ? QStringLiteral("Ann") : QStringLiteral("Bo");
                // Multiplying by 7919 scatters the names so that they do not follow key order: of
                // 5,000 cardholders, the first is Name02919.
                g_setUsers2.m_LastName =
                    QStringLiteral("Name%1").arg((user * 7919) % counts.cardholders, 5, 10, QChar('0'));
            }
            // The test for 0 comes first because it also guards the modulo. A value of 10 makes
            // cardholders 10, 20 and so on inactive.
            g_setUsers2.m_Active = style.inactiveEvery <= 0 || user % style.inactiveEvery != 0;
            g_setUsers2.m_ValGrp1 = uint8_t(user % 16);
            g_setUsers2.m_NeverExpiers = user % 3 == 0;
            // The month stays within 1-12: cardholder 11 gets December and cardholder 12 January.
            g_setUsers2.m_ExpirationDate = QDateTime(QDate(2030, 1 + user % 12, 1), QTime(0, 0));
            g_setUsers2.Update();
        }
        transaction.Commit();
    }
    {
        CTransaction transaction(g_setCards);
        AddBlocks(g_setCardBlocks, kFirstCard, counts.cards);
        for (int i = 0; i < counts.cards; ++i) {
            g_setCards.AddNew();
            g_setCards.m_IDNumber = kFirstCard + i;
            // Holders repeat in turn: with 5,000 cardholders, cards 0, 5000, 10000 and 15000 all
            // belong to cardholder 1.
            g_setCards.m_UserID = FilledMediaHolder(i, counts);
            g_setCards.m_Suspended = i % 50 == 0;
            g_setCards.Update();
        }
        transaction.Commit();
    }
    {
        CTransaction transaction(g_setTransmitters);
        AddBlocks(g_setTransmitterBlocks, kFirstTransmitter, counts.transmitters);
        for (int i = 0; i < counts.transmitters; ++i) {
            g_setTransmitters.AddNew();
            g_setTransmitters.m_IDNumber = kFirstTransmitter + i;
            g_setTransmitters.m_UserID = FilledMediaHolder(i, counts);
            g_setTransmitters.m_Lost = i % 70 == 0;
            g_setTransmitters.Update();
        }
        transaction.Commit();
    }
    {
        CTransaction transaction(g_setEntryCodes);
        for (int i = 0; i < counts.entryCodes; ++i) {
            g_setEntryCodes.AddNew();
            g_setEntryCodes.m_Code = FilledEntryCode(i);
            g_setEntryCodes.m_UserID = FilledMediaHolder(i, counts);
            g_setEntryCodes.m_ValidationGroup = uint8_t(i % 16);
            g_setEntryCodes.Update();
        }
        transaction.Commit();
    }
    // The recordsets were open before the rows were added, so they are queried again to take them
    // in.
    g_setUsers2.Requery();
    g_setCards.Requery();
    g_setTransmitters.Requery();
    g_setEntryCodes.Requery();
    g_setCardBlocks.Requery();
    g_setTransmitterBlocks.Requery();
}

// Codes count from 0 but keys and holders from 1. The holder is not wrapped as it is for media, so
// a directory larger than the number of cardholders names holders that FillMedia did not create.
void FillDirectory(const CInstallationCounts& counts, const CRowStyle& style) {
    CTransaction transaction(g_setPhoneEntries2);
    for (int i = 0; i < counts.directory; ++i) {
        g_setPhoneEntries2.AddNew();
        g_setPhoneEntries2.m_EntryNumberID = i + 1;
        g_setPhoneEntries2.m_DirectoryCode = i;
        g_setPhoneEntries2.m_UserID = i + 1;
        g_setPhoneEntries2.m_TenentName =
            QStringLiteral("Tenant %1").arg((i * 7919) % counts.directory, 5, 10, QChar('0'));
        // Four digits is a minimum width: entry 3 gives 555-0003 with the default prefix, while
        // entry 10000 would take five.
        g_setPhoneEntries2.m_PhoneNumber = style.phonePrefix + QStringLiteral("%1").arg(i, 4, 10, QChar('0'));
        g_setPhoneEntries2.m_SubsetA = true;
        g_setPhoneEntries2.Update();
    }
    transaction.Commit();
}
