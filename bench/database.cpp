// The database layer at the sizes of a large installation: bulk inserts, requeries, walks, lookups
// by key, and a walk while another recordset on the same file writes.
#include "BenchMain.h"
#include "database/DatabaseFile.h"
#include "database/NewInstallationDatabases.h"
#include "database/SetCards.h"
#include "database/SetEventLog.h"
#include "database/SetUsers2.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {
std::unique_ptr<QTemporaryDir> NewInstallation() {
    auto folder = std::make_unique<QTemporaryDir>();
    CreateNewInstallationDatabases(folder->path(), QStringLiteral("908070"));
    return folder;
}
} // namespace

// The card rows of the largest block range, in one transaction.
static void BM_AddCards65536(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = NewInstallation();
        CSetCards cards;
        cards.m_strFolder = folder->path();
        cards.Open();
        state.ResumeTiming();
        CTransaction transaction(cards);
        for (int n = 0; n < 65536; ++n) {
            cards.AddNew();
            cards.m_IDNumber = n;
            cards.m_Suspended = true;
            cards.Update();
        }
        transaction.Commit();
        cards.Requery();
        state.PauseTiming();
        cards.Close();
        folder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddCards65536)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_AddEvents100000(benchmark::State& state) {
    // The times are made before the clock starts: making a local time is the caller's cost.
    std::vector<QDateTime> times;
    const QDateTime start(QDate(2007, 3, 15), QTime(9, 0));
    for (int n = 0; n < 100000; ++n)
        times.push_back(start.addSecs(n));
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = NewInstallation();
        CSetEventLog log;
        log.m_strFolder = folder->path();
        log.Open();
        state.ResumeTiming();
        CTransaction transaction(log);
        for (int n = 0; n < 100000; ++n) {
            log.AddNew();
            log.m_Time = times[size_t(n)];
            log.m_Type = 2;
            log.m_NetNode = 0x11;
            log.m_UserID = n % 500;
            log.m_Door = 1;
            log.Update();
        }
        transaction.Commit();
        state.PauseTiming();
        log.Close();
        folder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddEvents100000)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {
// A cardholder table of 10,000 rows, built once.
struct Cardholders {
    Cardholders() : folder(NewInstallation()) {
        users.m_strFolder = folder->path();
        users.Open();
        CTransaction transaction(users);
        for (int n = 0; n < 10000; ++n) {
            users.AddNew();
            users.m_LastName = QString::asprintf("Name%05d", (n * 7919) % 10000);
            users.m_FirstName = QStringLiteral("First");
            users.m_Street = QStringLiteral("1 Long Street");
            users.m_Active = true;
            users.Update();
        }
        transaction.Commit();
    }
    std::unique_ptr<QTemporaryDir> folder;
    CSetUsers2 users;
};

Cardholders& Table() {
    static Cardholders table;
    return table;
}
} // namespace

static void BM_RequeryCardholders10000(benchmark::State& state) {
    CSetUsers2& users = Table().users;
    users.m_strSort.Clear();
    if (state.range(0))
        users.m_strSort = SortBy("LastName").Then("FirstName");
    for (auto _ : state) {
        users.Requery();
        benchmark::DoNotOptimize(users.m_UserID);
    }
}
BENCHMARK(BM_RequeryCardholders10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A walk over every row after a requery: each row's columns are read when it becomes current.
static void BM_WalkCardholders10000(benchmark::State& state) {
    CSetUsers2& users = Table().users;
    users.m_strSort.Clear();
    for (auto _ : state) {
        users.Requery();
        for (; !users.IsEOF(); users.MoveNext())
            benchmark::DoNotOptimize(users.m_LastName);
    }
}
BENCHMARK(BM_WalkCardholders10000)->Unit(benchmark::kMillisecond);

// A lookup by key after every requery, as the forms do after an insert.
static void BM_RequeryAndFindUser10000(benchmark::State& state) {
    CSetUsers2& users = Table().users;
    users.m_strSort.Clear();
    int id = 1;
    for (auto _ : state) {
        users.Requery();
        benchmark::DoNotOptimize(users.FindFirst(Crit("UserID") == id));
        id = id % 10000 + 1;
    }
}
BENCHMARK(BM_RequeryAndFindUser10000)->Unit(benchmark::kMillisecond);

namespace {
// 10,000 cards, built once.
struct CardTable {
    CardTable() : folder(NewInstallation()) {
        cards.m_strFolder = folder->path();
        cards.Open();
        other.m_strFolder = folder->path();
        other.Open();
        CTransaction transaction(cards);
        for (int n = 0; n < 10000; ++n) {
            cards.AddNew();
            cards.m_IDNumber = n;
            cards.Update();
        }
        transaction.Commit();
    }
    std::unique_ptr<QTemporaryDir> folder;
    CSetCards cards;
    CSetCards other;
};

CardTable& Cards() {
    static CardTable table;
    return table;
}
} // namespace

// A walk that edits every row it visits, in one transaction (clearing a flag on every card).
static void BM_WalkAndEditCards10000(benchmark::State& state) {
    CSetCards& cards = Cards().cards;
    bool flag = false;
    for (auto _ : state) {
        flag = !flag;
        CTransaction transaction(cards);
        for (cards.Requery(); !cards.IsEOF(); cards.MoveNext()) {
            cards.Edit();
            cards.m_Dirty = flag;
            cards.Update();
        }
        transaction.Commit();
    }
}
BENCHMARK(BM_WalkAndEditCards10000)->Unit(benchmark::kMillisecond);

// A walk while another recordset on the same file writes at every step.
static int g_nCounter = 0;
static void BM_WalkWhileAnotherWrites10000(benchmark::State& state) {
    CSetCards& cards = Cards().cards;
    CSetCards& other = Cards().other;
    bool flag = false;
    for (auto _ : state) {
        flag = !flag;
        CTransaction transaction(cards);
        other.Requery();
        for (cards.Requery(); !cards.IsEOF(); cards.MoveNext()) {
            other.Edit();
            other.m_UserID = ++g_nCounter;
            other.Update();
        }
        transaction.Commit();
    }
}
BENCHMARK(BM_WalkWhileAnotherWrites10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv, {}, [] {
        Table().users.Close();
        Cards().cards.Close();
        Cards().other.Close();
    });
}
