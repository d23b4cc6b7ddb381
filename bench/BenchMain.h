// The main() of a benchmark program: the application object the measured code needs, and set-up
// and clean-up around the benchmarks.
#pragma once

#include "platform/Clock.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <functional>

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
