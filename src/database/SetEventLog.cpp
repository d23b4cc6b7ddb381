// Rows of the event log: adding one, and the four texts of the event-log report for a row.
// Every table is indexed by bytes that came from a controller, so each index is checked.

#include "database/SetEventLog.h"

#include "database/DatabaseFile.h"
#include "database/EventHost.h"
#include "database/GlobalRecordsets.h"
#include "platform/MessageBox.h"

#include <array>

namespace {

// Position carries the meaning: FormatPanelMode looks up Mod - 3, so Mod 3 is the first text and
// Mod 7 the last.
constexpr std::array<const char*, 5> kPanelModes = {"Reset/Power Up", "Enter Local Program Mode",
                                                    "Exit Program Mode", "Program Mode Timed Out",
                                                    "Enter Remote Program Mode"};
// Looked up with Mod - 21. The empty texts hold places 2 to 4, so that Mod 26 still reaches
// "Alarm" at index 5; removing them would shift the later texts.
constexpr std::array<const char*, 7> kSystemErrors = {
    "Insufficient Memory", "Invalid memory config", "", "", "", "Alarm", "Operator"};

// The text of index in a table; empty outside it.
template <size_t N>
QString TableText(const std::array<const char*, N>& table, int index) {
    // The index is signed because callers subtract a base from a byte: Mod 1 in FormatPanelMode
    // arrives as -2 and gives an empty text. N is cast to int to keep the comparison signed.
    if (index < 0 || index >= int(N))
        return QString();
    return QString::fromLatin1(table[size_t(index)]);
}

// Adds the value to the character '0' without a range check, so only 0 to 9 give decimal digits.
QChar Digit(int nibble) {
    return QChar(char16_t(u'0' + nibble));
}

// The eight identifier nibbles in the order the controller stores a keyed code: Id3 low first,
// Id0 high last.
std::array<int, 8> CodeNibbles(quint8 id0, quint8 id1, quint8 id2, quint8 id3) {
    // The low nibble of each byte comes before its high one. With Id1 = 0x21 and Id0 = 0x43 the
    // last four entries are 1, 2, 3, 4.
    return {id3 & 15, id3 >> 4, id2 & 15, id2 >> 4, id1 & 15, id1 >> 4, id0 & 15, id0 >> 4};
}

// Joins two bytes into one decimal number, high byte first: 1 and 44 give "300".
QString Number(quint8 high, quint8 low) {
    return QString::number(high * 256 + low);
}

} // namespace

// Stores one event as a new row and returns false after reporting a database error. The first nine
// parameters are all bytes, so arguments passed in the wrong order still compile and end up in the
// wrong columns.
bool CSetEventLog::AddEvent(quint8 type, quint8 id0, quint8 id1, quint8 id2, quint8 id3, quint8 mod,
                            quint8 ctx, quint8 ctx2, quint8 netNode, qint32 userID, quint8 door,
                            const QDateTime& time) {
    try {
        AddNew();
        m_NetNode = netNode;
        m_Time = time;
        m_Id0 = id0;
        m_Id1 = id1;
        m_Id2 = id2;
        m_Id3 = id3;
        m_Ctx = ctx;
        m_Ctx2 = ctx2;
        m_Type = type;
        m_Mod = mod;
        m_UserID = userID;
        m_Door = door;
        // One insert with every column: a failure leaves no half-filled row.
        Update();
        // The filter and order apply only at a requery, so this gives the new row its place among
        // the rows.
        Requery();
        return true;
    } catch (const CDatabaseException& e) {
        // The exception can come from any of the three calls above, so the edit is cancelled only
        // if one is still pending.
        if (GetEditMode() != dbEditNone)
            CancelUpdate();
        e.ReportError();
        return false;
    }
}

// Tells whether the set still has the same file with the same write count as at the last call. A
// difference is recorded at once and reported only this one time, so the caller must drop its
// remembered texts whenever it gets false. A closed set counts as a null file with zero writes.
bool CSetEventLog::CTableSeen::Same(const CRecordset& set) {
    const void* now = set.File().get();
    const quint64 nowWrites = now ? set.File()->WriteCount() : 0;
    if (now == file && nowWrites == writes)
        return true;
    file = now;
    writes = nowWrites;
    return false;
}

// "MM/dd/yy - HH:mm:ss", written by hand: a report formats every row of a long log.
QString CSetEventLog::FormatLogTime(const QDateTime& time) {
    // Qt returns an empty string for an invalid time, so such a row shows no time.
    if (!time.isValid())
        return time.toString(QStringLiteral("MM/dd/yy - HH:mm:ss"));
    const QDate d = time.date();
    const QTime t = time.time();
    char16_t text[19];
    auto put = [&](int at, int number) {
        // Writes two digits with a leading zero: 7 becomes "07". Only the last two digits of a
        // larger number would survive.
        text[at] = char16_t(u'0' + number / 10 % 10);
        text[at + 1] = char16_t(u'0' + number % 10);
    };
    put(0, d.month());
    text[2] = u'/';
    put(3, d.day());
    text[5] = u'/';
    // The remainder of a negative year is negative in C++; adding 100 and reducing again keeps it
    // within 0 to 99. 2024 gives 24.
    put(6, ((d.year() % 100) + 100) % 100);
    text[8] = u' ';
    text[9] = u'-';
    text[10] = u' ';
    put(11, t.hour());
    text[13] = u':';
    put(14, t.minute());
    text[16] = u':';
    put(17, t.second());
    // The buffer has no terminating zero, so the length is passed explicitly; it must match the 19
    // characters filled above.
    return QString(reinterpret_cast<const QChar*>(text), 19);
}

// Fills the four report texts from the row now in the members. The door text is remembered per
// controller and source, because finding it means a search in another recordset.
void CSetEventLog::FormatRow(QString& strTime, QString& strDoor, QString& strMod, QString& strEvent) {
    strTime = FormatLogTime(m_Time);
    // Evaluated before the condition so that both records are brought up to date. Inside the && a
    // change of the networks would skip this call, and the controllers' change would then clear
    // the texts again on the next row.
    const bool sameControllers = m_controllersSeen.Same(g_setTarviks2);
    if (!(m_networksSeen.Same(g_setTKNetworks) && sameControllers))
        m_doorTexts.clear();
    // NetNode packs the network in its high nibble and the node in its low one: 0x23 is network 2,
    // node 3.
    const quint8 net = m_NetNode >> 4;
    const quint8 node = m_NetNode & 15;
    // Only the low nibble says where the event came from; FormatAccess reads bit 0x10 of the same
    // byte as the denied mark.
    const int source = m_Door & 15;
    // Without a network the labels are the current controller row's: never remembered.
    const int key = m_NetNode << 4 | source;
    // NetNode 0x23 with source 5 has the key 0x235, so no two pairs of controller and source share
    // an entry.
    auto known = m_NetNode != 0 ? m_doorTexts.constFind(key) : m_doorTexts.constEnd();
    if (known != m_doorTexts.constEnd()) {
        strDoor = *known;
    } else {
        // The search must run before the labels are read, since they are taken from the controller
        // row it makes current.
        const bool found = m_NetNode != 0 && g_setTarviks2.FindTarvik(net, node);
        if (source >= 1 && source <= 4)
            strDoor = g_setTarviks2.GetRelayLabel(source, true);
        else if (source == 5)
            strDoor = g_setTarviks2.GetNodeLabel();
        else if (source == 6)
            strDoor = g_setTKNetworks.GetNetName(net);
        else if (source == 7)
            strDoor = QStringLiteral("Corvane");
        else
            strDoor.clear();
        // A label read from a row that was not found is whatever row is current: not kept.
        if (m_NetNode != 0 && (found || source >= 6 || source == 0 || source > 7))
            m_doorTexts.insert(key, strDoor);
    }
    FormatByType(strMod, strEvent);
}

// Picks the formatter for the event type. Several formatters set only one of the two texts, and an
// unlisted type sets neither; a text that is not set keeps what the caller passed in.
void CSetEventLog::FormatByType(QString& strMod, QString& strEvent) {
    switch (m_Type) {
    case 1:
    case 16:
    case 17:
    case 18:
    case 19:
        AfxMessageBox(QStringLiteral("Non-supported event type"));
        break;
    case 2:
        FormatObstacle(strMod, strEvent);
        break;
    case 3:
        FormatPanelMode(strMod, strEvent);
        break;
    case 4:
        FormatAccess(strMod, strEvent);
        break;
    case 5:
        FormatLock(strMod, strEvent);
        break;
    case 6:
        FormatUnlock(strMod, strEvent);
        break;
    case 7:
        FormatOpenRequest(strMod, strEvent);
        break;
    case 8:
        FormatSystemError(strMod, strEvent);
        break;
    case 9:
        FormatTimer(strMod, strEvent);
        break;
    case 10:
        FormatPanelAlarm(strMod, strEvent);
        break;
    case 11:
        FormatPhone(strMod, strEvent);
        break;
    case 12:
        FormatPriorityAccess(strMod, strEvent);
        break;
    case 13:
        FormatNetCommand(strMod, strEvent);
        break;
    case 14:
        FormatUnknownMedia(strMod, strEvent);
        break;
    case 15:
        FormatHostTimeSet(strMod, strEvent);
        break;
    case 20:
        FormatProgramLog(strMod, strEvent);
        break;
    default:
        break;
    }
}

// Returns the full name for the row's UserID, remembered until the users' file is written or
// replaced. FormatAccess and FormatPhone share it.
QString CSetEventLog::CardholderName() {
    if (!m_cardholdersSeen.Same(g_setUsers2))
        m_cardholderNames.clear();
    auto known = m_cardholderNames.constFind(m_UserID);
    if (known != m_cardholderNames.constEnd())
        return *known;
    // A user who is not found is remembered as an empty name too, so a log full of the same
    // unknown ID searches once.
    const QString name = g_setUsers2.FindUser(m_UserID) ? g_setUsers2.GetFullName() : QString();
    m_cardholderNames.insert(m_UserID, name);
    return name;
}

// The event text is complete before the name lookup starts, so it stands whether or not a name is
// found.
void CSetEventLog::FormatObstacle(QString& strMod, QString& strEvent) {
    strEvent = QStringLiteral("Obstacle xmtr [") + Digit(m_Mod) + u']';
    if (m_Ctx == 1)
        strEvent += QStringLiteral(" Trouble");
    else if (m_Ctx == 2)
        strEvent += QStringLiteral(" Low Battery");
    else if (m_Ctx == 3)
        strEvent += QStringLiteral(" Supervisory");
    // A controller holds two obstacle transmitters; any other number names none.
    if (m_Mod < 1 || m_Mod > 2) {
        strMod.clear();
        return;
    }
    try {
        // Moves the shared controllers recordset to the matching row, from which GetFileName then
        // reads.
        if (!g_setTarviks2.FindFirst(Crit("NodeAddress") == (m_NetNode & 15) &&
                                     Crit("NetAddress") == (m_NetNode >> 4)))
            return;
        const QString fileName = g_setTarviks2.GetFileName();
        if (fileName.isEmpty())
            return;
        // Transmitters count from 1 in the event and from 0 in this call. Without a name, strMod
        // stays as it was.
        if (std::optional<QString> name = EventHost().ObstacleTransmitterName(fileName, m_Mod - 1))
            strMod = *name;
    } catch (const CDatabaseException& e) {
        AfxMessageBox(e.m_strDescription, MB_ICONEXCLAMATION);
    }
}

void CSetEventLog::FormatPanelMode(QString& strMod, QString& strEvent) {
    strEvent = TableText(kPanelModes, m_Mod - 3);
    strMod = QStringLiteral("Panel operator");
}

// Mod names the medium used; the outcome and the cardholder are added after the switch for every
// medium.
void CSetEventLog::FormatAccess(QString& strMod, QString& strEvent) {
    switch (m_Mod) {
    case 14: {
        // The last digits of the code: as many as Ctx counts (the controller stores at most
        // eight), the high nibble of Id0 always last.
        const std::array<int, 8> nibbles = CodeNibbles(m_Id0, m_Id1, m_Id2, m_Id3);
        // Clamped so that the loop stays inside the eight nibbles: 0 becomes 1 and 12 becomes 8.
        // With a count of 4, Id1 = 0x21 and Id0 = 0x43, the digits read "1234".
        const int count = qBound(1, m_Ctx & 15, 8);
        QString digits;
        for (int i = 8 - count; i < 8; ++i)
            digits += Digit(nibbles[size_t(i)]);
        strEvent = QStringLiteral("Keypad [") + digits + u']';
        break;
    }
    case 15:
        strEvent = QStringLiteral("Card [") + Number(m_Id0, m_Id1) + u']';
        break;
    case 16:
        strEvent = QStringLiteral("Block xmtr [") + Number(m_Id0, m_Id1) + u']';
        break;
    case 17:
        strEvent = QStringLiteral("Single xmtr [") + Number(m_Id0, m_Id1) + u']';
        break;
    default:
        AfxMessageBox(QStringLiteral("Database error in stored Event Log."));
        break;
    }
    // Door 0x13 means source 3 with access denied; 0x03 is the same source with access granted.
    strEvent += (m_Door & 0x10) ? QStringLiteral(", Access denied") : QStringLiteral(", Access granted");
    strMod = CardholderName();
}

namespace {
// Uses only the high nibble of Id0, which leaves the low one free for the flag FormatLock tests:
// 0x24 is transmitter 2 and "Locked closed".
QString Brightfob(quint8 id0) {
    return QStringLiteral("Brightfob xmtr [") + Digit(id0 >> 4) + u']';
}
} // namespace

void CSetEventLog::FormatLock(QString& strMod, QString& strEvent) {
    strEvent = (m_Id0 & 0x04) ? QStringLiteral("Locked closed") : QStringLiteral("Locked open");
    switch (m_Mod) {
    case 18:
        strMod = Brightfob(m_Id0);
        break;
    case 19:
        strMod = QStringLiteral("Panel operator");
        break;
    case 0x22:
        strMod = QStringLiteral("Priority Access");
        break;
    case 0x24:
        strMod = QStringLiteral("Host operator");
        break;
    default:
        break;
    }
}

// Unlike FormatLock, which leaves strMod alone for an unlisted Mod, this names the panel operator
// for everything else.
void CSetEventLog::FormatUnlock(QString& strMod, QString& strEvent) {
    strEvent = QStringLiteral("Unlocked");
    if (m_Mod == 18)
        strMod = Brightfob(m_Id0);
    else if (m_Mod == 0x24)
        strMod = QStringLiteral("Host operator");
    else
        strMod = QStringLiteral("Panel operator");
}

void CSetEventLog::FormatOpenRequest(QString& strMod, QString& strEvent) {
    if (m_Mod == 20) {
        strEvent = QStringLiteral("Phone system");
        strMod = QStringLiteral("Post Key");
    } else {
        strEvent = QStringLiteral("Open request");
        strMod = QStringLiteral("Request to exit");
    }
}

void CSetEventLog::FormatSystemError(QString&, QString& strEvent) {
    strEvent = TableText(kSystemErrors, m_Mod - 21);
}

void CSetEventLog::FormatTimer(QString& strMod, QString& strEvent) {
    // The top bit of Ctx holds the state and the low nibble the zone: 0x83 gives "Deactivated" and
    // "Time Zone 3".
    strEvent = m_Ctx > 127 ? QStringLiteral("Deactivated") : QStringLiteral("Activated");
    strMod = QString::asprintf("Time Zone %d", m_Ctx & 15);
}

void CSetEventLog::FormatPanelAlarm(QString&, QString& strEvent) {
    // The top bit of Mod chooses the arrow and the lowest bit the letter: 0x81 gives "Panel Alarm
    // <-{B}".
    strEvent =
        QString::asprintf((m_Mod & 0x80) ? "Panel Alarm <-{%c}" : "Panel Alarm ->{%c}", 'A' + (m_Mod & 1));
}

void CSetEventLog::FormatPhone(QString& strMod, QString& strEvent) {
    strEvent = QStringLiteral("Phone [") + Number(m_Id0, m_Id1) + QStringLiteral("] ");
    // With the top bit set, the low two bits choose a letter from A to D, so 0x82 gives "->{C} ".
    if (m_Mod > 127)
        strEvent += QStringLiteral("->{") + QChar(char16_t(u'A' + (m_Mod & 3))) + QStringLiteral("} ");
    else
        strEvent += QStringLiteral("->{T} ");
    strMod = CardholderName();
}

void CSetEventLog::FormatPriorityAccess(QString& strMod, QString& strEvent) {
    strEvent = QStringLiteral("Priority Access dial in");
    strMod.clear();
}

void CSetEventLog::FormatNetCommand(QString& strMod, QString&) {
    strMod = QStringLiteral("Network command");
}

// Two passes over Mod: the first names the medium and its number, the second the reason. Codes 28
// to 30 are unknown media and 31 to 33 the same media denied, so a new code needs a case in both.
void CSetEventLog::FormatUnknownMedia(QString& strMod, QString& strEvent) {
    switch (m_Mod) {
    case 28:
    case 31:
        strEvent = QStringLiteral("Transmitter [") + Number(m_Id0, m_Id1) + u']';
        break;
    case 29:
    case 32:
        strEvent = QStringLiteral("Card [") + Number(m_Id0, m_Id1) + u']';
        break;
    case 30:
    case 33: {
        // Unused digit places hold 15; the high nibble of Id0 is always a digit.
        const std::array<int, 8> nibbles = CodeNibbles(m_Id0, m_Id1, m_Id2, m_Id3);
        QString digits;
        // Id3 and Id2 of 0xFF fill the first four places with 15, which are skipped; Id1 = 0x21
        // and Id0 = 0x43 then give "1234", the 4 being added after the loop.
        for (int i = 0; i < 7; ++i) {
            if (nibbles[size_t(i)] != 15)
                digits += Digit(nibbles[size_t(i)]);
        }
        digits += Digit(nibbles[7]);
        strEvent = QStringLiteral("Entry Code [") + digits + u']';
        break;
    }
    default:
        break;
    }
    switch (m_Mod) {
    case 28:
        strMod = QStringLiteral("Unknown transmitter");
        break;
    case 29:
        strMod = QStringLiteral("Unknown card");
        break;
    case 30:
        strMod = QStringLiteral("Unknown entry code");
        break;
    case 31:
        strMod = QStringLiteral("Access denied ");
        break;
    case 32:
    case 33:
        strMod = QStringLiteral("Access denied");
        break;
    default:
        break;
    }
}

void CSetEventLog::FormatHostTimeSet(QString& strMod, QString& strEvent) {
    strEvent = QStringLiteral("Network time set");
    strMod = QStringLiteral("Host");
}

void CSetEventLog::FormatProgramLog(QString& strMod, QString& strEvent) {
    // Only this pair of Mod and Ctx has a text; other program log rows leave both strings
    // untouched.
    if (m_Mod == 1 && m_Ctx == 5) {
        strEvent = QStringLiteral("Network connection error");
        strMod.clear();
    }
}
