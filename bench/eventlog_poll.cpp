// Storing a full controller log (21,000 records, 256 KB) from event-log replies of 240 records,
// against the sqlite3 command-line tool inserting the same rows into the same table in one
// transaction on the same machine. Both are measured in the same run; "ratio" is ours over the tool's
// rows per second. Each reply is one durable commit (argument 0); argument 1 turns the waits for the
// disk off, which shows their share.

#include "BenchMain.h"
#include "database/DatabaseFile.h"
#include "database/EventHost.h"
#include "database/EventLogReply.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kRecords = 21000;
constexpr int kPerReply = 240;

// A record of the mix a door controller logs: exit buttons, locks, unlocks and panel events.
std::array<uint8_t, 12> Record(int i) {
    const int minute = (i / 15) % 1440;
    const int day = 1 + (i / 21600) % 28;
    const uint8_t types[] = {7, 5, 6, 3};
    const uint8_t mods[] = {0x80, 0x61, 0x02, 0x01};
    return {types[i % 4],
            36,
            uint8_t(3 << 4 | (day >> 1)),
            uint8_t((day & 1) << 7 | (minute >> 4)),
            uint8_t((minute & 15) << 4 | (i % 15)),
            0,
            0,
            0,
            0,
            mods[i % 4],
            0,
            0};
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

// The same rows as SQL text for the command-line tool.
QByteArray SqlScript(const std::vector<QByteArray>& replies) {
    QByteArray sql = "BEGIN;\n";
    QStringList unused;
    for (const QByteArray& reply : replies) {
        const auto* frame = reinterpret_cast<const uint8_t*>(reply.constData());
        for (int i = 0; i < frame[2]; ++i) {
            const CLogRow row = DecodeLogRecord(frame[0], frame + 3 + 12 * i, 0, unused);
            sql += QStringLiteral(
                       "INSERT INTO Eventlog (Time, Type, Id0, Id1, Id2, Id3, Mod, Ctx, Ctx2, NetNode, "
                       "UserID, Door) VALUES ('%1', %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12);\n")
                       .arg(row.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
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
    }
    return sql + "COMMIT;\n";
}

} // namespace

static void BM_StoreFullLog(benchmark::State& state) {
    QTemporaryDir folder;
    CreateNewInstallationDatabases(folder.path(), QStringLiteral("908070"));
    OpenGlobalRecordsets(folder.path());
    // An empty copy of the event-log database for the tool.
    const QString toolDb = folder.path() + QStringLiteral("/tool.mdb");
    QFile::copy(folder.path() + QStringLiteral("/EventLog.mdb"), toolDb);
    // Argument 1: commits without waiting for the disk, to show what the commits of the replies cost.
    if (state.range(0) == 1)
        g_setEventLog.File()->Exec(QStringLiteral("PRAGMA synchronous=OFF"));
    const std::vector<QByteArray> replies = Replies();
    const QByteArray script = SqlScript(replies);
    double ours = 0, tool = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g_setEventLog.File()->Exec(QStringLiteral("DELETE FROM Eventlog"));
        g_setEventLog.Requery();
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
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {toolDb, QStringLiteral("DELETE FROM Eventlog;")});
        sqlite.waitForFinished(-1);
        QElapsedTimer toolTimer;
        toolTimer.start();
        sqlite.start(QStringLiteral("sqlite3"), {toolDb});
        sqlite.write(script);
        sqlite.closeWriteChannel();
        sqlite.waitForFinished(-1);
        const double toolSeconds = double(toolTimer.nsecsElapsed()) / 1e9;
        state.ResumeTiming();
        if (stored != kRecords || sqlite.exitCode() != 0)
            state.SkipWithError("rows missing");
        ours += kRecords / oursSeconds;
        tool += kRecords / toolSeconds;
    }
    const double n = double(state.iterations());
    state.counters["rows_per_s"] = ours / n;
    state.counters["sqlite3_rows_per_s"] = tool / n;
    state.counters["ratio"] = ours / tool;
    CloseGlobalRecordsets(false);
}
BENCHMARK(BM_StoreFullLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    IEventHost noImages;
    return RunBenchmarks(argc, argv, [&noImages] { CHostSlot<IEventHost>::Install(&noImages); });
}
