// Opening the Advanced page of the single-controller form in the real-size installation of the
// bench fixture: its usage table counts the media, entry codes, cardholders and directory (20,000
// cards in 50 blocks, 5,000 transmitters, 2,000 entry codes, 5,000 cardholders, 500 directory
// entries) and the free pages of a rebuilt image. Target: under 0.2 s.
#include "BenchInstallation.h"
#include "BenchMain.h"

#include "database/Criteria.h"
#include "database/GlobalRecordsets.h"
#include "setup/TabNodeAdvanced.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_OpenAdvancedPage(benchmark::State& state) {
    CBenchInstallation installation;
    installation.Programmed();
    // The telephone-entry controller A1, as the form opens it.
    CCVDoc& doc = installation.m_doc;
    g_setTarviks2.Requery();
    if (!g_setTarviks2.FindFirst(Crit("NetAddress") == 1 && Crit("NodeAddress") == 1)) {
        state.SkipWithError("no controller A1");
        return;
    }
    doc.m_nCurrentTarvikID = g_setTarviks2.m_TarvikID;
    doc.m_nodeSettings.OpenImage(installation.ControllerImagePaths().value(0), false, 0, 0, nullptr);
    CBestTime best;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        CTabNodeAdvanced page(&doc);
        benchmark::DoNotOptimize(page.m_nFreePages);
        best.AddNanoseconds(clock.nsecsElapsed());
    }
    doc.m_nodeSettings.m_file.close();
    best.Report(state, 0.2);
}
BENCHMARK(BM_OpenAdvancedPage)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
