// A controller's event-log reply made into rows of the event log: each 12-byte record decoded by its
// event type, with the cardholder of a card, transmitter, entry code or telephone call looked up.
// The rows of one reply are written in one transaction.

#pragma once

#include <QDateTime>
#include <QStringList>
#include <cstdint>
#include <functional>

class CSetEventLog;

// One record as a row: the fields the event-log table stores.
struct CLogRow {
    QDateTime time;
    uint8_t type = 0, id0 = 0, id1 = 0, id2 = 0, id3 = 0, mod = 0, ctx = 0, ctx2 = 0, netNode = 0, door = 0;
    qint32 userID = 0;
};

// The record's time; the zero date when its date or time of day is not on the calendar.
QDateTime LogRecordTime(const uint8_t* record);
// The keyed code of an access record: the last n nibbles (Ctx low four bits, 1 to 8) of Id3 low,
// Id3 high, ..., Id0 high.
QString LogRecordCode(const CLogRow& row);
// Decodes one record of the reply from address; lookups go through the program's recordsets.
// A record of a type or medium without a meaning adds its message to messages.
CLogRow DecodeLogRecord(uint8_t address, const uint8_t* record, int directoryCodeLength,
                        QStringList& messages);

struct CLogReplyResult {
    bool stored = false; // the rows were written (false: a database error, shown, and no row kept)
    int records = 0;     // records read from the reply
    bool askAgain = false;
    // Every record of the reply was stored from the reply kept last for its controller, whose
    // acknowledgement never arrived: no row was written (stored is true: it may be acknowledged).
    bool storedBefore = false;
};

// How many records at the head of the reply (frame from its address byte, len) are the records of
// the kept reply, which were stored: all of the kept reply's whole records, compared byte for byte
// but for the last one's second context byte, which says whether more records wait and so changes
// when new events arrive behind it. 0 when the reply does not begin with them.
int LogRecordsStoredBefore(const QByteArray& kept, const uint8_t* frame, int len);

// Stores the records of one reply (frame from its address byte, len = the frame's LEN). Records the
// frame does not hold whole are not read. onRecord is called after each record written.
// With the rows the reply itself is kept, one per controller (table LogReplies), until its
// acknowledgement is answered: a controller asked again before it took an acknowledgement sends
// the same records again at the head of its reply (LogRecordsStoredBefore), and only the records
// behind them are stored; the new reply is then kept. The recordset is not requeried: a caller
// that walks it requeries to show the new rows.
CLogReplyResult StoreEventLogReply(CSetEventLog& log, const uint8_t* frame, int len, int directoryCodeLength,
                                   const std::function<void(int)>& onRecord = {});
// The controller at address answered the acknowledgement of its last stored reply: it has dropped
// those records, so a reply like it is new. A database error is shown.
void EventLogReplyAcknowledged(CSetEventLog& log, uint8_t address);
