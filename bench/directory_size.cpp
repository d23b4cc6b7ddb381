// Initializing the telephone directory of a large installation (2,000 cardholders): from 0 to 2,100
// rows, then back to 21 (2,079 rows deleted from the end).
#include "BenchMain.h"

#include "application/CVDoc.h"
#include "database/DatabaseFile.h"
#include "database/GlobalRecordsets.h"
#include "database/NewInstallationDatabases.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCardholders = 2000;
constexpr int kLarge = 2100;
constexpr int kSmall = 21;

// Shared by both benchmarks, so the directory keeps its size from one to the next. Members are
// built before the constructor's body, so doc exists before the databases are created and opened.
struct Installation {
    QTemporaryDir folder;
    CCVDoc doc;

    Installation() {
        CreateNewInstallationDatabases(folder.path(), QStringLiteral("1234"));
        OpenGlobalRecordsets(folder.path());
        CTransaction transaction(g_setUsers2);
        for (int user = 0; user < kCardholders; ++user) {
            g_setUsers2.AddNew();
            g_setUsers2.m_LastName = QStringLiteral("Name%1").arg(user, 4, 10, QChar('0'));
            g_setUsers2.m_FirstName = QStringLiteral("Ann");
            g_setUsers2.Update();
        }
        transaction.Commit();
        g_setUsers2.Requery();
    }
};

// Built on the first call, inside a benchmark and therefore after the application object exists.
// Both benchmarks call it ahead of their loop, which keeps the set-up out of the times.
Installation& TheInstallation() {
    static Installation installation;
    return installation;
}

void BM_InitializeDirectoryUp(benchmark::State& state) {
    CCVDoc& doc = TheInstallation().doc;
    for (auto _ : state) {
        state.PauseTiming();
        // Empties the directory off the clock, so each pass adds all 2,100 rows whatever size the
        // previous pass or benchmark left.
        doc.SetDirectorySize(0);
        state.ResumeTiming();
        // The returned size is compared with the requested one, so a partial change is reported as
        // an error.
        if (doc.SetDirectorySize(kLarge) != kLarge)
            state.SkipWithError("the directory did not grow");
    }
}
BENCHMARK(BM_InitializeDirectoryUp)->Unit(benchmark::kMillisecond);

void BM_InitializeDirectoryDown(benchmark::State& state) {
    CCVDoc& doc = TheInstallation().doc;
    for (auto _ : state) {
        state.PauseTiming();
        // Grows the directory back off the clock; from the second pass on it starts at the 21 rows
        // the last pass left.
        doc.SetDirectorySize(kLarge);
        state.ResumeTiming();
        if (doc.SetDirectorySize(kSmall) != kSmall)
            state.SkipWithError("the directory did not shrink");
    }
}
BENCHMARK(BM_InitializeDirectoryDown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
