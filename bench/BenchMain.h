// The main() of a benchmark program: the application object the measured code needs, and set-up
// and clean-up around the benchmarks.
#pragma once

#include "platform/Clock.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <limits>

// Runs the benchmarks under an application object of type App; setUp runs once it exists, cleanUp
// after the last benchmark.
template <typename App = QCoreApplication>
int RunBenchmarks(int argc, char** argv, const std::function<void()>& setUp = {},
                  const std::function<void()>& cleanUp = {}) {
    // As the program does at its start.
    CClock::HoldLocalZone();
    App app(argc, argv);
    if (setUp)
        setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (cleanUp)
        cleanUp();
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of forms and views: offscreen unless a platform is named, so they need no display.
inline int RunWidgetBenchmarks(int argc, char** argv, const std::function<void()>& cleanUp = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return RunBenchmarks<QApplication>(argc, argv, {}, cleanUp);
}

// The figure of a bench with a target in seconds: the shortest of its timed runs (the speed the
// program has on a quiet machine), printed as "best_s" and as "of_target", that time over the
// target: 1.0 or below meets it.
class CBestTime {
public:
    void Add(double seconds) { m_best = std::min(m_best, seconds); }
    void AddNanoseconds(qint64 nanoseconds) { Add(double(nanoseconds) / 1e9); }
    bool Valid() const { return m_best < std::numeric_limits<double>::infinity(); }
    double Seconds() const { return m_best; }

    void Report(benchmark::State& state, double targetSeconds, const char* name = "of_target") const {
        if (!Valid())
            return;
        state.counters["best_s"] = m_best;
        state.counters[name] = m_best / targetSeconds;
    }

private:
    double m_best = std::numeric_limits<double>::infinity();
};
