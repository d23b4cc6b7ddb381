// Converting text to the Windows code page and back.
#include "platform/Codec1252.h"

#include <benchmark/benchmark.h>

static void BM_Cp1252RoundTrip(benchmark::State& state) {
    QByteArray text(24 * 1000, 'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(ToCp1252(FromCp1252(text)));
}
BENCHMARK(BM_Cp1252RoundTrip);

BENCHMARK_MAIN();
