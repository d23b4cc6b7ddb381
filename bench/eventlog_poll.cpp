// Storing a full controller log (21,000 records, 256 KB) from event-log replies of 240 records into
// the real-size installation of the bench fixture (its 500,000 events, 5,000 cardholders, 20,000
// cards, 5,000 transmitters and 2,000 entry codes), the records a mix of door events and accesses
// by the installation's cards, transmitters and entry codes. The reference, in the same run, is the
// best plain way to store the same rows: the sqlite3 library in process, one prepared insert, each
// reply's rows in one transaction as ours are (a reply is acknowledged once its rows are safe),
// into the same table of a copy of the same log. Target: ours at 0.8 of the reference's rows per
// second or more; "of_target" is 0.8 over the share reached (best runs of each), 1.0 or below meets
// it. Argument 1 turns the waits for the disk off on both, which shows their share.

#include "BenchInstallation.h"
#include "BenchMain.h"
#include "database/DatabaseFile.h"
#include "database/EventHost.h"
#include "database/EventLogReply.h"
#include "database/GlobalRecordsets.h"
#include "database/SetEventLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRecords = 21000;
constexpr int kPerReply = 240;

// A record of the mix a door controller logs: exit buttons, locks, unlocks, panel events and
// accesses by card, transmitter and entry code.
std::array<uint8_t, 12> Record(int i, const CBenchScale& scale) {
    const int minute = (i / 15) % 1440;
    const int day = 1 + (i / 21600) % 28;
    std::array<uint8_t, 12> r = {0,
                                 36,
                                 uint8_t(3 << 4 | (day >> 1)),
                                 uint8_t((day & 1) << 7 | (minute >> 4)),
                                 uint8_t((minute & 15) << 4 | (i % 15)),
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0};
    switch (i % 8) {
    case 0:
        r[0] = 7, r[9] = 0x80;
        break;
    case 1:
        r[0] = 5, r[9] = 0x61;
        break;
    case 2:
        r[0] = 6, r[9] = 0x02;
        break;
    case 3:
        r[0] = 3, r[9] = 0x01;
        break;
    case 4:
    case 7: { // a card, a few of them in no block
        const int card = kBenchFirstCard + (i * 7919) % (scale.cards + 500);
        r[0] = 4, r[9] = 0x60, r[5] = uint8_t(card >> 8), r[6] = uint8_t(card);
        break;
    }
    case 5: { // a transmitter
        const int transmitter = kBenchFirstTransmitter + (i * 31) % scale.transmitters;
        r[0] = 4, r[9] = 0x20, r[5] = uint8_t(transmitter >> 8), r[6] = uint8_t(transmitter);
        break;
    }
    default: { // an entry code of six digits, keyed digits in the order the controller stores them
        const QString code = BenchEntryCode((i * 13) % scale.entryCodes);
        auto digit = [&code](int k) { return code[k].digitValue(); };
        r[0] = 4, r[9] = 0x40, r[10] = 6;
        r[7] = uint8_t(digit(1) << 4 | digit(0));
        r[6] = uint8_t(digit(3) << 4 | digit(2));
        r[5] = uint8_t(digit(5) << 4 | digit(4));
        break;
    }
    }
    return r;
}

// The replies as they come off the line, from the address byte to the CRC (CRC bytes left zero).
std::vector<QByteArray> Replies(const CBenchScale& scale) {
    std::vector<QByteArray> replies;
    for (int first = 0; first < kRecords; first += kPerReply) {
        const int count = std::min(kPerReply, kRecords - first);
        QByteArray frame;
        frame.append(char(0x11)).append(char(11)).append(char(count));
        for (int i = 0; i < count; ++i) {
            const auto record = Record(first + i, scale);
            frame.append(reinterpret_cast<const char*>(record.data()), int(record.size()));
        }
        frame.append(2, char(0));
        replies.push_back(frame);
    }
    return replies;
}

// The values of each row as the reference binds them, decoded beforehand with the cardholders the
// store finds: the reference is the storing alone.
struct ReferenceRow {
    QByteArray time;
    int values[11];
};

std::vector<std::vector<ReferenceRow>> ReferenceRows(const std::vector<QByteArray>& replies) {
    std::vector<std::vector<ReferenceRow>> rows;
    QStringList unused;
    for (const QByteArray& reply : replies) {
        std::vector<ReferenceRow>& batch = rows.emplace_back();
        const auto* frame = reinterpret_cast<const uint8_t*>(reply.constData());
        for (int i = 0; i < frame[2]; ++i) {
            const CLogRow row = DecodeLogRecord(frame[0], frame + 3 + 12 * i, 0, unused);
            batch.push_back({DateTimeToStored(row.time).toString().toLatin1(),
                             {row.type, row.id0, row.id1, row.id2, row.id3, row.mod, row.ctx, row.ctx2,
                              row.netNode, row.userID, row.door}});
        }
    }
    return rows;
}

bool StoreReference(sqlite3* db, sqlite3_stmt* insert, const std::vector<ReferenceRow>& rows) {
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (const ReferenceRow& row : rows) {
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, row.time.constData(), int(row.time.size()), SQLITE_STATIC);
        for (int k = 0; k < 11; ++k)
            sqlite3_bind_int(insert, k + 2, row.values[k]);
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

qint64 LastLogID(CDatabaseFile& file) {
    CEngineStatement last(file, QStringLiteral("SELECT MAX(LogID) FROM Eventlog"));
    last.Bind({});
    return last.Next() ? last.Integer(0) : 0;
}

} // namespace

static void BM_StoreFullLog(benchmark::State& state) {
    CBenchScale scale;
    CBenchInstallation installation(scale);
    // A copy of the same log for the reference.
    const QString referenceDb = installation.Folder() + QStringLiteral("/reference.mdb");
    QFile::copy(installation.Database() + QStringLiteral("/EventLog.mdb"), referenceDb);
    sqlite3* reference = nullptr;
    sqlite3_open(referenceDb.toUtf8().constData(), &reference);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        reference,
        "INSERT INTO Eventlog (Time, Type, Id0, Id1, Id2, Id3, Mod, Ctx, Ctx2, NetNode, UserID, "
        "Door) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &insert, nullptr);
    // Argument 1: commits without waiting for the disk, to show what the commits of the replies cost.
    if (state.range(0) == 1) {
        g_setEventLog.File()->Exec(QStringLiteral("PRAGMA synchronous=OFF"));
        sqlite3_exec(reference, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    }
    const qint64 before = LastLogID(*g_setEventLog.File());
    const QByteArray clearReference = "DELETE FROM Eventlog WHERE LogID > " + QByteArray::number(before);
    const std::vector<QByteArray> replies = Replies(scale);
    const std::vector<std::vector<ReferenceRow>> referenceRows = ReferenceRows(replies);
    double ours = 0, best = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_setEventLog.File()->Exec(QStringLiteral("DELETE FROM Eventlog WHERE LogID > ?"), {before});
        g_setEventLog.Requery();
        sqlite3_exec(reference, clearReference.constData(), nullptr, nullptr, nullptr);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        int stored = 0;
        for (const QByteArray& reply : replies) {
            const auto result = StoreEventLogReply(
                g_setEventLog, reinterpret_cast<const uint8_t*>(reply.constData()), int(reply.size()), 0);
            stored += result.records;
        }
        const double oursSeconds = double(timer.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        QElapsedTimer referenceTimer;
        referenceTimer.start();
        bool referenceOk = true;
        for (const std::vector<ReferenceRow>& rows : referenceRows)
            referenceOk = StoreReference(reference, insert, rows) && referenceOk;
        const double referenceSeconds = double(referenceTimer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
        if (stored != kRecords || !referenceOk)
            state.SkipWithError("rows missing");
        ours = std::max(ours, kRecords / oursSeconds);
        best = std::max(best, kRecords / referenceSeconds);
    }
    state.counters["rows_per_s"] = ours;
    state.counters["reference_rows_per_s"] = best;
    if (ours > 0) {
        state.counters["of_reference"] = ours / best;
        state.counters["of_target"] = 0.8 / (ours / best);
    }
    sqlite3_finalize(insert);
    sqlite3_close(reference);
}
BENCHMARK(BM_StoreFullLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    IEventHost noImages;
    return RunBenchmarks(argc, argv, [&noImages] { CHostSlot<IEventHost>::Install(&noImages); });
}
