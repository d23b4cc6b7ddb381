// Decodes the 12-byte records of a controller's event-log reply and stores them as rows in one
// transaction, finding each medium's cardholder; only records the frame holds whole are read. The
// same transaction keeps the reply until its acknowledgement is answered, so that records sent
// again after a crash or a lost acknowledgement, alone or ahead of newer ones, are stored once.

#include "database/EventLogReply.h"

#include "database/DatabaseException.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/SetEventLog.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Frame offsets: address, type, record count, then the records; the CRC follows them.
constexpr int COUNT_OFFSET = 2;
constexpr int FIRST_RECORD = 3;
constexpr int CRC_SIZE = 2;
constexpr int RECORD_SIZE = 12;

// One row per controller (its address byte): the bytes of its last stored reply that has not been
// acknowledged yet. A table of its own leaves the event log's table as its readers know it; a log
// made before it gets it with its first stored reply.
const char* const kCreateReplies =
    "CREATE TABLE IF NOT EXISTS [LogReplies] ([NetNode] INTEGER PRIMARY KEY, [Reply] BLOB NOT NULL)";
const char* const kDeleteReply = "DELETE FROM [LogReplies] WHERE [NetNode] = ?";

// Records a frame holds whole, as many as its count claims at most.
int WholeRecords(const uint8_t* frame, int len) {
    if (!frame || len <= COUNT_OFFSET + CRC_SIZE)
        return 0;
    const int whole = (len - FIRST_RECORD - CRC_SIZE) / RECORD_SIZE;
    return std::min(int(frame[COUNT_OFFSET]), std::max(whole, 0));
}

QByteArray KeptReply(CDatabaseFile& file, uint8_t address) {
    CEngineStatement& select = file.Kept("SELECT [Reply] FROM [LogReplies] WHERE [NetNode] = ?");
    select.Bind({qint64(address)});
    const QByteArray kept = select.Next() ? select.Value(0).toByteArray() : QByteArray();
    select.Reset();
    return kept;
}

// The UserID of the first row the criteria finds, else 0. A database error is reported and the
// row is stored without its cardholder.
template <typename Set>
qint32 FindUser(Set& set, const CCriteria& criteria) {
    try {
        if (set.IsOpen() && set.FindFirst(criteria))
            return set.m_UserID;
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
    return 0;
}

// The cardholders of the media that records name, as FindUser would find them for "IDNumber = n"
// or "Code = text": from each recordset's map of first rows, fetched at its first use and kept for
// the reply. A poll stores thousands of records; a statement, a text key or a search by column
// name per record would cost more than storing the row.
class CMediaHolders {
public:
    qint32 Card(int number) { return ByNumber(g_setCards, m_cards, number); }
    qint32 Transmitter(int number) { return ByNumber(g_setTransmitters, m_transmitters, number); }
    qint32 EntryCode(const CLogRow& row) {
        try {
            if (!m_codes) {
                if (!g_setEntryCodes.IsOpen())
                    return 0;
                m_codes = &g_setEntryCodes.FirstValuesBy(QStringLiteral("Code"), QStringLiteral("UserID"));
            }
            // One text for the whole reply, written over for each code.
            const int nibbles[8] = {row.id3 & 15, row.id3 >> 4, row.id2 & 15, row.id2 >> 4,
                                    row.id1 & 15, row.id1 >> 4, row.id0 & 15, row.id0 >> 4};
            const int n = std::clamp(row.ctx & 0x0F, 1, 8);
            m_code.resize(n);
            QChar* out = m_code.data();
            for (int i = 8 - n; i < 8; ++i)
                *out++ = QChar(char16_t(u'0' + nibbles[i]));
            return qint32(m_codes->value(m_code, 0));
        } catch (const CDatabaseException& e) {
            e.ReportError();
        }
        return 0;
    }

private:
    template <typename Set>
    static qint32 ByNumber(Set& set, const QHash<qint64, qint64>*& map, int number) {
        try {
            if (!map) {
                if (!set.IsOpen())
                    return 0;
                map = &set.FirstIntegersBy(QStringLiteral("IDNumber"), QStringLiteral("UserID"));
            }
            return qint32(map->value(number, 0));
        } catch (const CDatabaseException& e) {
            e.ReportError();
        }
        return 0;
    }

    const QHash<qint64, qint64>* m_cards = nullptr;
    const QHash<qint64, qint64>* m_transmitters = nullptr;
    const QHash<QString, qint64>* m_codes = nullptr;
    QString m_code;
};

void DecodeAccess(CLogRow& row, uint8_t m, CMediaHolders& holders) {
    row.door = uint8_t((m & 3) + 1 + ((m & 0x04) ? 0x10 : 0));
    const int k = m >> 4;
    const int id = row.id0 * 256 + row.id1;
    switch (k) {
    case 4:
        row.mod = 14;
        row.userID = holders.EntryCode(row);
        break;
    case 6:
        row.mod = 15;
        row.userID = holders.Card(id);
        break;
    case 1:
    case 3:
    case 5:
    case 7:
        break;
    default:
        row.mod = (m & 0x20) ? 16 : 17;
        row.userID = holders.Transmitter(id);
        break;
    }
}

// A lock, unlock or open request not made by a person: a timer's, or any other source's.
void DecodeDoorCommand(CLogRow& row, uint8_t m) {
    if ((m & 0xF0) == 0x70)
        row.mod = 36, row.userID = -6;
    else
        row.mod = 19, row.userID = -1;
}

// A telephone call names the directory entry by its code, written with the installation's digits.
qint32 DirectoryUser(const CLogRow& row, int directoryCodeLength) {
    const int code = row.id0 * 256 + row.id1;
    const int digits = directoryCodeLength >= 1 && directoryCodeLength <= 3 ? directoryCodeLength + 1 : 0;
    const QString text =
        digits ? QStringLiteral("%1").arg(code, digits, 10, QLatin1Char('0')) : QString::number(code);
    return FindUser(g_setPhoneEntries, Crit("UserDirectoryCode") == text);
}

} // namespace

QDateTime LogRecordTime(const uint8_t* r) {
    const int year = r[1] + 1990;
    const int month = r[2] >> 4;
    const int day = (r[2] & 0x0F) << 1 | r[3] >> 7;
    const int minuteOfDay = (r[3] & 0x7F) << 4 | r[4] >> 4;
    const int second = 4 * (r[4] & 0x0F);
    const QDate date(year, month, day);
    if (!date.isValid() || minuteOfDay >= 24 * 60 || second >= 60)
        return ZeroDateTime();
    return QDateTime(date, QTime(minuteOfDay / 60, minuteOfDay % 60, second));
}

QString LogRecordCode(const CLogRow& row) {
    const int nibbles[8] = {row.id3 & 15, row.id3 >> 4, row.id2 & 15, row.id2 >> 4,
                            row.id1 & 15, row.id1 >> 4, row.id0 & 15, row.id0 >> 4};
    const int n = std::clamp(row.ctx & 0x0F, 1, 8);
    QString code;
    for (int i = 8 - n; i < 8; ++i)
        code += QChar(char16_t(u'0' + nibbles[i]));
    return code;
}

namespace {

// Every field of the row but its time.
void DecodeFields(CLogRow& row, uint8_t address, const uint8_t* r, int directoryCodeLength,
                  QStringList& messages, CMediaHolders& holders) {
    row.netNode = address;
    row.type = r[0];
    row.id0 = r[5];
    row.id1 = r[6];
    row.id2 = r[7];
    row.id3 = r[8];
    row.ctx = r[10];
    row.ctx2 = r[11];
    const uint8_t m = r[9];
    switch (row.type) {
    case 1:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
        messages << QStringLiteral("Non-supported event type");
        break;
    case 2:
        row.door = (m & 1) ? 4 : 3;
        row.mod = (m & 1) ? 2 : 1;
        row.ctx = (m & 0x02) ? 1 : (m & 0x04) ? 2 : (m & 0x08) ? 3 : 0;
        break;
    case 3:
        row.mod = uint8_t(m + 3);
        row.userID = -1;
        row.door = 5;
        break;
    case 4:
        DecodeAccess(row, m, holders);
        break;
    case 5:
    case 6:
        if (m & 0x08)
            row.mod = 18, row.userID = -4;
        else if ((m & 0xFC) == 0x60)
            row.mod = 34, row.userID = -5;
        else
            DecodeDoorCommand(row, m);
        row.id0 = m;
        row.door = uint8_t((m & 3) + 1);
        break;
    case 7:
        if (m & 0x80)
            row.mod = 20, row.userID = -2;
        else
            DecodeDoorCommand(row, m);
        row.id0 = m;
        row.door = uint8_t((m & 3) + 1);
        break;
    case 8:
        row.mod = uint8_t(m + 21);
        row.userID = -1;
        break;
    case 9:
        row.userID = -3;
        row.door = uint8_t((m & 3) + 1);
        break;
    case 10:
        row.mod = m;
        row.door = uint8_t((m & 3) + 1);
        break;
    case 11:
        row.mod = m;
        row.door = uint8_t((m & 3) + 1);
        row.userID = DirectoryUser(row, directoryCodeLength);
        break;
    case 12:
        row.mod = m;
        row.userID = -5;
        break;
    case 14: {
        row.door = 5;
        static constexpr uint8_t kMedia[][2] = {{0x30, 28}, {0x31, 29}, {0x32, 30},
                                                {0x20, 31}, {0x21, 32}, {0x22, 33}};
        bool known = false;
        for (const auto& media : kMedia)
            if (media[0] == m)
                row.mod = media[1], known = true;
        if (!known)
            messages << QStringLiteral("Unknown Invalid Media type, LOG14");
        break;
    }
    case 15:
        row.mod = 35;
        row.door = 5;
        row.userID = -6;
        break;
    default:
        row.mod = m;
        break;
    }
}

// The record's time as the table stores it, written from the record's fields: a local date-time
// asks the time-zone rules, which cost more than storing the row. Only on a day whose clock is not
// changed do the fields stand as they are; that is asked once a day. False for any other record,
// whose time is then made as LogRecordTime makes it.
class CStoredTimes {
public:
    bool Write(const uint8_t* r, char* text) {
        const int year = r[1] + 1990;
        const int month = r[2] >> 4;
        const int day = (r[2] & 0x0F) << 1 | r[3] >> 7;
        const int minuteOfDay = (r[3] & 0x7F) << 4 | r[4] >> 4;
        const int second = 4 * (r[4] & 0x0F);
        if (minuteOfDay >= 24 * 60 || second >= 60)
            return false;
        // A reply's records mostly share their day: its bytes tell it is the last one seen.
        const int dayBytes = r[1] << 16 | r[2] << 8 | (r[3] & 0x80);
        if (dayBytes != m_dayBytes) {
            m_dayBytes = dayBytes;
            m_plain = QDate::isValid(year, month, day) && PlainDay(QDate(year, month, day));
        }
        if (!m_plain)
            return false;
        auto put = [text](int at, int count, int number) {
            for (int i = at + count - 1; i >= at; --i, number /= 10)
                text[i] = char('0' + number % 10);
        };
        put(0, 4, year);
        text[4] = '-';
        put(5, 2, month);
        text[7] = '-';
        put(8, 2, day);
        text[10] = ' ';
        put(11, 2, minuteOfDay / 60);
        text[13] = ':';
        put(14, 2, minuteOfDay % 60);
        text[16] = ':';
        put(17, 2, second);
        return true;
    }

private:
    static bool PlainDay(const QDate& date) {
        const QDateTime start(date, QTime(0, 0));
        const QDateTime noon(date, QTime(12, 0));
        const QDateTime end(date.addDays(1), QTime(0, 0));
        return start.isValid() && end.isValid() && start.time() == QTime(0, 0) && end.time() == QTime(0, 0) &&
               start.offsetFromUtc() == noon.offsetFromUtc() &&
               start.offsetFromUtc() == end.offsetFromUtc() && start.secsTo(end) == 24 * 3600;
    }

    int m_dayBytes = -1;
    bool m_plain = false;
};

} // namespace

CLogRow DecodeLogRecord(uint8_t address, const uint8_t* r, int directoryCodeLength, QStringList& messages) {
    CLogRow row;
    CMediaHolders holders;
    DecodeFields(row, address, r, directoryCodeLength, messages, holders);
    row.time = LogRecordTime(r);
    return row;
}

int LogRecordsStoredBefore(const QByteArray& kept, const uint8_t* frame, int len) {
    const auto* keptFrame = reinterpret_cast<const uint8_t*>(kept.constData());
    const int keptRecords = WholeRecords(keptFrame, int(kept.size()));
    if (keptRecords == 0 || WholeRecords(frame, len) < keptRecords)
        return 0;
    // Up to the kept last record's last byte: the "more" byte, which new records behind it change.
    const size_t compared = size_t(RECORD_SIZE) * size_t(keptRecords) - 1;
    return std::memcmp(keptFrame + FIRST_RECORD, frame + FIRST_RECORD, compared) == 0 ? keptRecords : 0;
}

CLogReplyResult StoreEventLogReply(CSetEventLog& log, const uint8_t* frame, int len, int directoryCodeLength,
                                   const std::function<void(int)>& onRecord) {
    CLogReplyResult result;
    if (!frame || len <= COUNT_OFFSET + CRC_SIZE)
        return result;
    // A count the frame cannot hold is read only as far as whole records go.
    result.records = WholeRecords(frame, len);
    // The last record's second context byte tells that the controller holds more.
    result.askAgain = result.records > 0 && frame[RECORD_SIZE * result.records + COUNT_OFFSET] != 0;
    QStringList messages;
    try {
        CTransaction transaction(log);
        CDatabaseFile& file = *log.File();
        file.Kept(kCreateReplies).Run({});
        const QByteArray reply(reinterpret_cast<const char*>(frame), len);
        const QByteArray kept = KeptReply(file, frame[0]);
        if (result.records > 0 && kept == reply) {
            // The controller never heard the acknowledgement: these rows are stored already.
            transaction.Commit();
            result.stored = true;
            result.storedBefore = true;
            return result;
        }
        // A controller that never heard the acknowledgement sends the same records first, with
        // any newer ones behind them: only those are new.
        const int first = LogRecordsStoredBefore(kept, frame, len);
        result.storedBefore = result.records > 0 && first == result.records;
        // One insert, prepared once for the file, with the values a recordset's insert would bind.
        CEngineStatement& insert =
            file.Kept("INSERT INTO [Eventlog] ([Time], [Type], [Id0], [Id1], [Id2], [Id3], [Mod], [Ctx], "
                      "[Ctx2], [NetNode], [UserID], [Door]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Each value bound as it is, with no row of variants made for it.
        CMediaHolders holders;
        CStoredTimes times;
        for (int i = first; i < result.records; ++i) {
            const uint8_t* record = frame + FIRST_RECORD + RECORD_SIZE * i;
            CLogRow row;
            DecodeFields(row, frame[0], record, directoryCodeLength, messages, holders);
            char time[19];
            if (!times.Write(record, time)) {
                const QByteArray stored = DateTimeToStored(LogRecordTime(record)).toString().toLatin1();
                std::memcpy(time, stored.constData(), std::min<size_t>(sizeof time, size_t(stored.size())));
            }
            insert.Reset();
            insert.BindAscii(1, time, int(sizeof time));
            const qint64 values[] = {row.type, row.id0,  row.id1,     row.id2,    row.id3, row.mod,
                                     row.ctx,  row.ctx2, row.netNode, row.userID, row.door};
            for (int k = 0; k < int(std::size(values)); ++k)
                insert.BindInteger(k + 2, values[k]);
            insert.Run();
            if (onRecord)
                onRecord(i);
        }
        if (result.records > 0)
            file.Kept("INSERT OR REPLACE INTO [LogReplies] ([NetNode], [Reply]) VALUES (?, ?)")
                .Run({qint64(frame[0]), reply});
        else if (!kept.isEmpty())
            file.Kept(kDeleteReply).Run({qint64(frame[0])});
        file.NoteWrite();
        transaction.Commit();
        result.stored = true;
        // The recordset is not requeried here: its caller does so once it has the reply's result.
    } catch (const CDatabaseException& e) {
        if (log.GetEditMode() != CRecordset::dbEditNone)
            log.CancelUpdate();
        e.ReportError();
    }
    // Shown after the rows are safe, so no box holds the transaction open.
    for (const QString& text : messages)
        AfxMessageBox(text);
    return result;
}

void EventLogReplyAcknowledged(CSetEventLog& log, uint8_t address) {
    try {
        if (!log.IsOpen())
            return;
        CDatabaseFile& file = *log.File();
        file.Kept(kCreateReplies).Run({});
        file.Kept(kDeleteReply).Run({qint64(address)});
        file.NoteWrite();
    } catch (const CDatabaseException& e) {
        e.ReportError();
    }
}
