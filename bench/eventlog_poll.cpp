// Storing a full controller log (21,000 records, 256 KB) from event-log replies of 240 records, in
// an installation of 5,000 cardholders with 20,000 cards, 2,000 transmitters and 1,000 entry codes,
// the records a mix of door events and card, transmitter and code accesses. The reference, in the
// same run: the same rows inserted into the same table of a copy of the empty log by an SQL script
// run through the sqlite3 library, one durable transaction per reply (BEGIN, the INSERTs, COMMIT).
// "ratio_to_0.8" is ours over the script's rows per second, divided by the target 0.8: the target
// is met at 1.0 or above. Argument 1 turns the waits for the disk off on both, which shows their share.

#include "BenchMain.h"
#include "database/DatabaseFile.h"
#include "database/EventHost.h"
#include "database/EventLogReply.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRecords = 21000;
constexpr int kPerReply = 240;
constexpr int kCardholders = 5000;
constexpr int kCards = 20000;
constexpr int kTransmitters = 2000;
constexpr int kCodes = 1000;

uint8_t Bcd(int n) {
    return uint8_t((n / 10 % 10) << 4 | n % 10);
}

// A record of the mix a door controller logs: exit buttons, locks, unlocks, panel events and
// accesses by card, transmitter and entry code.
std::array<uint8_t, 12> Record(int i) {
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
    case 7: {                                             // a card
        const int card = 1 + (i * 7919) % (kCards + 500); // a few cards no block holds
        r[0] = 4, r[9] = 0x60, r[5] = uint8_t(card >> 8), r[6] = uint8_t(card);
        break;
    }
    case 5: { // a transmitter
        const int transmitter = 1 + (i * 31) % kTransmitters;
        r[0] = 4, r[9] = 0x20, r[5] = uint8_t(transmitter >> 8), r[6] = uint8_t(transmitter);
        break;
    }
    default: { // an entry code of four digits
        const int code = (i * 13) % kCodes;
        r[0] = 4, r[9] = 0x40, r[5] = Bcd(code / 100), r[6] = Bcd(code), r[10] = 4;
        break;
    }
    }
    return r;
}

// The replies as they come off the line, from the address byte to the CRC (CRC bytes left zero).
std::vector<QByteArray> Replies() {
    std::vector<QByteArray> replies;
    for (int first = 0; first < kRecords; first += kPerReply) {
        const int count = std::min(kPerReply, kRecords - first);
        QByteArray frame;
        frame.append(char(0x11)).append(char(11)).append(char(count));
        for (int i = 0; i < count; ++i) {
            const auto record = Record(first + i);
            frame.append(reinterpret_cast<const char*>(record.data()), int(record.size()));
        }
        frame.append(2, char(0));
        replies.push_back(frame);
    }
    return replies;
}

// The same rows as an SQL script per reply, their cardholders as the store finds them.
std::vector<QByteArray> SqlScripts(const std::vector<QByteArray>& replies) {
    std::vector<QByteArray> scripts;
    QStringList unused;
    for (const QByteArray& reply : replies) {
        QByteArray sql = "BEGIN;\n";
        const auto* frame = reinterpret_cast<const uint8_t*>(reply.constData());
        for (int i = 0; i < frame[2]; ++i) {
            const CLogRow row = DecodeLogRecord(frame[0], frame + 3 + 12 * i, 0, unused);
            sql += QStringLiteral(
                       "INSERT INTO Eventlog (Time, Type, Id0, Id1, Id2, Id3, Mod, Ctx, Ctx2, NetNode, "
                       "UserID, Door) VALUES ('%1', %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12);\n")
                       .arg(DateTimeToStored(row.time).toString())
                       .arg(row.type)
                       .arg(row.id0)
                       .arg(row.id1)
                       .arg(row.id2)
                       .arg(row.id3)
                       .arg(row.mod)
                       .arg(row.ctx)
                       .arg(row.ctx2)
                       .arg(row.netNode)
                       .arg(row.userID)
                       .arg(row.door)
                       .toUtf8();
        }
        scripts.push_back(sql + "COMMIT;\n");
    }
    return scripts;
}

// Media rows with their cardholders, through one prepared insert each.
void FillMedia(const QString& folder) {
    auto file = CDatabaseFile::Acquire(folder + QStringLiteral("/Cards.mdb"));
    file->BeginTrans();
    for (int n = 1; n <= kCards; ++n)
        file->Exec(QStringLiteral("INSERT INTO Cards (IDNumber, UserID) VALUES (?, ?)"),
                   {n, 1 + (n * 17) % kCardholders});
    file->CommitTrans();
    auto transmitters = CDatabaseFile::Acquire(folder + QStringLiteral("/Transmitters.mdb"));
    transmitters->BeginTrans();
    for (int n = 1; n <= kTransmitters; ++n)
        transmitters->Exec(QStringLiteral("INSERT INTO Transmitters (IDNumber, UserID) VALUES (?, ?)"),
                           {n, 1 + (n * 29) % kCardholders});
    transmitters->CommitTrans();
    auto codes = CDatabaseFile::Acquire(folder + QStringLiteral("/EntryCodes.mdb"));
    codes->BeginTrans();
    for (int n = 0; n < kCodes; ++n) {
        CLogRow row;
        row.id0 = Bcd(n / 100), row.id1 = Bcd(n), row.ctx = 4;
        codes->Exec(QStringLiteral("INSERT INTO EntryCodes (Code, UserID) VALUES (?, ?)"),
                    {LogRecordCode(row), 1 + (n * 37) % kCardholders});
    }
    codes->CommitTrans();
}

} // namespace

static void BM_StoreFullLog(benchmark::State& state) {
    QTemporaryDir folder;
    CreateNewInstallationDatabases(folder.path(), QStringLiteral("908070"));
    // An empty copy of the event-log database for the script.
    const QString scriptDb = folder.path() + QStringLiteral("/script.mdb");
    QFile::copy(folder.path() + QStringLiteral("/EventLog.mdb"), scriptDb);
    FillMedia(folder.path());
    OpenGlobalRecordsets(folder.path());
    sqlite3* script = nullptr;
    sqlite3_open(scriptDb.toUtf8().constData(), &script);
    // Argument 1: commits without waiting for the disk, to show what the commits of the replies cost.
    if (state.range(0) == 1) {
        g_setEventLog.File()->Exec(QStringLiteral("PRAGMA synchronous=OFF"));
        sqlite3_exec(script, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    }
    const std::vector<QByteArray> replies = Replies();
    const std::vector<QByteArray> scripts = SqlScripts(replies);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_setEventLog.File()->Exec(QStringLiteral("DELETE FROM Eventlog"));
        g_setEventLog.Requery();
        sqlite3_exec(script, "DELETE FROM Eventlog", nullptr, nullptr, nullptr);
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
        QElapsedTimer scriptTimer;
        scriptTimer.start();
        bool scriptOk = true;
        for (const QByteArray& sql : scripts)
            scriptOk =
                scriptOk && sqlite3_exec(script, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        const double scriptSeconds = double(scriptTimer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
        if (stored != kRecords || !scriptOk)
            state.SkipWithError("rows missing");
        ours += kRecords / oursSeconds;
        reference += kRecords / scriptSeconds;
    }
    const double n = double(state.iterations());
    state.counters["rows_per_s"] = ours / n;
    state.counters["script_rows_per_s"] = reference / n;
    state.counters["ratio_to_0.8"] = ours / reference / 0.8;
    sqlite3_close(script);
    CloseGlobalRecordsets(false);
}
BENCHMARK(BM_StoreFullLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    IEventHost noImages;
    return RunBenchmarks(argc, argv, [&noImages] { CHostSlot<IEventHost>::Install(&noImages); });
}
