// The event-log report formats every stored row: the four texts of each, with the controller,
// network and cardholder lookups they make.

#include "BenchMain.h"
#include "InstallationRows.h"
#include "database/DatabaseFile.h"
#include "database/EventHost.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Eight controllers on network A, 500 cardholders, and an event log of n rows that mixes access
// by cardholders, door and controller events and network rows.
struct Installation {
    // Fills the process-wide recordsets, controllers and cardholders before the log whose rows
    // refer to them. Each table has its own transaction, and the inner blocks end the first two
    // before the next one starts.
    explicit Installation(int n) : folder(std::make_unique<QTemporaryDir>()) {
        CreateNewInstallationDatabases(folder->path(), QStringLiteral("908070"));
        OpenGlobalRecordsets(folder->path());
        {
            CTransaction transaction(g_setTarviks2);
            for (int node = 1; node <= 8; ++node) {
                AddControllerRow(g_setTarviks2, {.nodeId = 1,
                                                 .net = 1,
                                                 .node = quint8(node),
                                                 .name = QStringLiteral("Controller %1").arg(node),
                                                 .relays = {QStringLiteral("Front door")}});
            }
            transaction.Commit();
        }
        {
            CTransaction transaction(g_setUsers2);
            for (int u = 0; u < 500; ++u) {
                g_setUsers2.AddNew();
                g_setUsers2.m_LastName = QStringLiteral("Name%1").arg(u);
                g_setUsers2.m_FirstName = QStringLiteral("First");
                g_setUsers2.Update();
            }
            transaction.Commit();
        }
        const QDateTime start(QDate(2026, 3, 15), QTime(9, 0));
        CSetEventLog& log = g_setEventLog;
        CTransaction transaction(log);
        for (int i = 0; i < n; ++i) {
            log.AddNew();
            // One event per second from 9:00, so 100,000 rows span almost 28 hours and cross
            // midnight.
            log.m_Time = start.addSecs(i);
            // Network 1 in the high four bits and node 1 to 8 in the low four, matching the
            // controllers added above: 0x11 to 0x18. As the kind of event repeats every four rows,
            // each kind falls on two nodes only; the cardholder rows are all on 0x11 and 0x15.
            log.m_NetNode = quint8(0x10 + 1 + i % 8);
            switch (i % 4) {
            case 0:
                log.m_Type = 4;
                log.m_Mod = 15;
                // Splits the row number into a high and a low byte: row 1000 gives 0x03 and 0xE8.
                // From row 65536 on the pairs repeat.
                log.m_Id0 = quint8(i >> 8);
                log.m_Id1 = quint8(i);
                // Stays within 1 to 500, the number of cardholders added. Only every fourth row
                // comes here, so 125 different users occur: row 0 has user 1, row 4 user 29, row 8
                // user 57.
                log.m_UserID = 1 + (i * 7) % 500;
                log.m_Door = 0x01;
                break;
            case 1:
                log.m_Type = 5;
                log.m_Mod = 0x24;
                log.m_Door = 2;
                break;
            case 2:
                log.m_Type = 3;
                log.m_Mod = 3;
                log.m_Door = 5;
                break;
            default:
                log.m_Type = 15;
                log.m_Door = 6;
                break;
            }
            log.Update();
        }
        transaction.Commit();
        log.Requery();
    }
    // Closes the recordsets while the folder still exists, since members are destroyed after this
    // body.
    ~Installation() { CloseGlobalRecordsets(false); }

    std::unique_ptr<QTemporaryDir> folder;
};

} // namespace

static void BM_FormatRows(benchmark::State& state) {
    // Built anew on every call of this function, before the timed loop. The library may call it
    // several times while it looks for a suitable number of iterations, so the whole run takes
    // much longer than the times shown.
    Installation installation(int(state.range(0)));
    CSetEventLog& log = g_setEventLog;
    qint64 length = 0;
    for (auto _ : state) {
        for (log.Requery(); !log.IsEOF(); log.MoveNext()) {
            QString time, door, mod, event;
            log.FormatRow(time, door, mod, event);
            // Adding up the lengths uses all four texts, and the total is handed to DoNotOptimize
            // so that the work is not dropped.
            length += time.size() + door.size() + mod.size() + event.size();
        }
    }
    benchmark::DoNotOptimize(length);
    // Turns the time into rows per second: 3 passes over 25,000 rows count as 75,000 items. A
    // steady rate across the three sizes means the cost per row does not grow with the log.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatRows)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The walk alone, for comparison: reading every row without its texts.
static void BM_WalkRows(benchmark::State& state) {
    Installation installation(int(state.range(0)));
    CSetEventLog& log = g_setEventLog;
    qint64 sum = 0;
    for (auto _ : state) {
        // Same requery and walk as in BM_FormatRows, so the difference between the two at 100,000
        // rows is the cost of the texts.
        for (log.Requery(); !log.IsEOF(); log.MoveNext())
            sum += log.m_Type;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkRows)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Must outlive the benchmarks because only its address is installed; as a local of main() it
    // lasts until RunBenchmarks has returned. Installing it as the set-up step puts it in place
    // before the first row is formatted.
    IEventHost noImages;
    return RunBenchmarks(argc, argv, [&noImages] { CHostSlot<IEventHost>::Install(&noImages); });
}
