// Rebuilding and queueing the real-size installation of the bench fixture: 64 controllers of 256 KB,
// 5,000 cardholders, 20,000 cards, 5,000 transmitters, 2,000 entry codes, a 500-entry directory and
// 500,000 events. Targets: every image rebuilt new in under 0.25 s, the whole Program after one
// change in under 0.15 s.
#include "BenchInstallation.h"
#include "BenchMain.h"
#include "application/ProgrammingData.h"
#include "communication/NetCommandQueue.h"
#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

CBenchInstallation& Shared() {
    static CBenchInstallation installation;
    return installation;
}

// Every image new and empty: every record is written.
void BM_RebuildNewImages(benchmark::State& state) {
    CBenchInstallation& in = Shared();
    QElapsedTimer clock;
    CBestTime best;
    for (auto _ : state) {
        state.PauseTiming();
        in.NewImages();
        state.ResumeTiming();
        clock.start();
        if (!RebuildMemoryImages(in.m_services, 0))
            state.SkipWithError("rebuild failed");
        best.AddNanoseconds(clock.nsecsElapsed());
    }
    best.Report(state, 0.25);
}
BENCHMARK(BM_RebuildNewImages)->Iterations(3)->Unit(benchmark::kMillisecond);

// The images already hold the tables: the rebuild of every Program.
void BM_Rebuild(benchmark::State& state) {
    CBenchInstallation& in = Shared();
    for (auto _ : state)
        if (!RebuildMemoryImages(in.m_services, 0))
            state.SkipWithError("rebuild failed");
}
BENCHMARK(BM_Rebuild)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FirstProgram(benchmark::State& state) {
    CBenchInstallation& in = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        in.m_queue->ClearNetCommands();
        in.ForgetCopies();
        state.ResumeTiming();
        if (!GenerateNetworkData(in.m_services, 0))
            state.SkipWithError("queueing failed");
    }
    state.counters["commands"] = in.m_queue->GetNetCommandCount();
}
BENCHMARK(BM_FirstProgram)->Iterations(2)->Unit(benchmark::kMillisecond);

// Opening an installation whose queue holds every whole image: each row's file is checked.
void BM_OpenWithFullQueue(benchmark::State& state) {
    CBenchInstallation& in = Shared();
    for (auto _ : state)
        if (!in.m_queue->Recover().empty())
            state.SkipWithError("rows lost");
    state.counters["commands"] = in.m_queue->GetNetCommandCount();
}
BENCHMARK(BM_OpenWithFullQueue)->Iterations(2)->Unit(benchmark::kMillisecond);

// One cardholder's validation group changed: the whole Program, from the rebuild through the
// queued commands to the copies of what the controllers will hold, through the function the Program
// button and a scheduled run's Program step call (the rebuilt images handed on in memory).
void BM_ProgramAfterOneChange(benchmark::State& state) {
    CBenchInstallation& in = Shared();
    in.Programmed();
    int group = 0;
    QElapsedTimer clock;
    CBestTime best;
    for (auto _ : state) {
        state.PauseTiming();
        in.m_queue->ClearNetCommands();
        g_setUsers2.FindFirst(Crit("UserID") == 1200);
        g_setUsers2.Edit();
        g_setUsers2.m_ValGrp1 = uint8_t(++group % 16);
        g_setUsers2.Update();
        g_setUsers2.Requery();
        // The set-up's deletion of the first Program's tens of thousands of files would otherwise
        // still be in the disk's journal, and the timed syncs would wait for it.
        ::sync();
        state.ResumeTiming();
        clock.start();
        if (!ProgramControllers(in.m_services, 0))
            state.SkipWithError("program failed");
        best.AddNanoseconds(clock.nsecsElapsed());
    }
    state.counters["commands"] = in.m_queue->GetNetCommandCount();
    best.Report(state, 0.15);
}
BENCHMARK(BM_ProgramAfterOneChange)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv);
}
