// Bounded fuzz of a controller's event-log replies: damaged replies stored into a new installation's
// event log, a fixed number of inputs from a fixed seed.

#include "database/Criteria.h"
#include "database/DatabaseFile.h"
#include "database/EventLogReply.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"
#include "support/FuzzMutation.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <vector>

namespace {
class EventLogReplyFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        CreateNewInstallationDatabases(m_folder.Path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(m_folder.Path());
        m_boxes.AllowOkBoxes();
    }
    void TearDown() override { CloseGlobalRecordsets(true); }

    // Type and controller address of every stored row, oldest first.
    static std::vector<std::pair<int, int>> StoredRows() {
        QSqlQuery query(g_setEventLog.File()->Database());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT Type, NetNode FROM Eventlog ORDER BY LogID")));
        std::vector<std::pair<int, int>> rows;
        while (query.next())
            rows.emplace_back(query.value(0).toInt(), query.value(1).toInt());
        return rows;
    }

    TempFolder m_folder;
    ScriptedMessageBox m_boxes;
};

// A reply of every record type the controllers send, from address 0x21: count, records, CRC bytes.
QByteArray SampleReply() {
    QByteArray frame("\x21\x0B", 2);
    frame.append(char(16));
    for (int type = 1; type <= 16; ++type) {
        const int minute = 8 * 60 + type;
        const uint8_t record[12] = {uint8_t(type),
                                    36,
                                    uint8_t(3 << 4 | 2),
                                    uint8_t(minute >> 4),
                                    uint8_t((minute & 15) << 4 | 3),
                                    uint8_t(type * 7),
                                    0x12,
                                    0x34,
                                    0x56,
                                    uint8_t(type == 14 ? 0x31 : type * 5),
                                    uint8_t(type & 7),
                                    uint8_t(type == 16)};
        frame.append(reinterpret_cast<const char*>(record), 12);
    }
    return frame.append(2, '\0');
}
} // namespace

// However a reply is damaged, only the records it holds whole are read, no more than its count says;
// each becomes one row of the reply's controller and record type, and the boxes say only why a
// record had no meaning.
TEST_F(EventLogReplyFuzz, DamagedRepliesStoreOnlyTheRecordsTheyHoldWhole) {
    const QByteArray sample = SampleReply();
    CFuzzMutator mutator(1812);
    std::vector<std::pair<int, int>> rows;
    for (int n = 0; n < 250; ++n) {
        const QByteArray frame = mutator.Mutate(sample);
        const int len = int(frame.size());
        const auto* bytes = reinterpret_cast<const uint8_t*>(frame.constData());
        int decoded = 0;
        const CLogReplyResult result = StoreEventLogReply(g_setEventLog, bytes, len, mutator.Below(9),
                                                          [&](int i) { EXPECT_EQ(i, decoded++); });
        const int whole = len > 5 ? (len - 5) / 12 : 0;
        const int count = len > 5 ? bytes[2] : 0;
        EXPECT_EQ(result.records, std::min(count, whole)) << frame.toHex().constData();
        EXPECT_EQ(decoded, result.records);
        EXPECT_EQ(result.stored, len > 5);
        EXPECT_EQ(result.askAgain, result.records > 0 && bytes[12 * result.records + 2] != 0);
        for (int i = 0; i < result.records; ++i)
            rows.emplace_back(bytes[3 + 12 * i], bytes[0]);
        // Each reply is acknowledged, so that none is taken for the one before sent again.
        if (len > 0)
            EventLogReplyAcknowledged(g_setEventLog, bytes[0]);
        for (const QString& text : m_boxes.Texts())
            EXPECT_TRUE(text == QStringLiteral("Non-supported event type") ||
                        text == QStringLiteral("Unknown Invalid Media type, LOG14"))
                << text.toStdString();
        m_boxes.Clear();
        if (HasFailure())
            break;
    }
    EXPECT_EQ(StoredRows(), rows);
}

// A damaged record's time is on the calendar or the zero date, and its keyed code has one to
// eight digits.
TEST_F(EventLogReplyFuzz, DamagedRecordsDecodeToACalendarTimeOrNone) {
    const QByteArray sample = SampleReply().mid(3, 12 * 16);
    CFuzzMutator mutator(77);
    for (int n = 0; n < 5000; ++n) {
        QByteArray records = mutator.Mutate(sample);
        if (records.size() < 12)
            records.append(QByteArray(12 - records.size(), '\0'));
        const auto* record = reinterpret_cast<const uint8_t*>(records.constData()) +
                             12 * mutator.Below(int(records.size()) / 12);
        QStringList messages;
        const CLogRow row = DecodeLogRecord(0x21, record, mutator.Below(9), messages);
        if (row.time != ZeroDateTime()) {
            EXPECT_EQ(row.time.date().year(), record[1] + 1990);
            EXPECT_EQ(row.time.date().month(), record[2] >> 4);
            EXPECT_EQ(row.time.time().second() % 4, 0);
        }
        EXPECT_EQ(row.type, record[0]);
        EXPECT_EQ(row.netNode, 0x21);
        EXPECT_LE(messages.size(), 1);
        const QString code = LogRecordCode(row);
        EXPECT_GE(code.size(), 1);
        EXPECT_LE(code.size(), 8);
        if (HasFailure())
            break;
    }
}
