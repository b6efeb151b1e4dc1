#pragma once
// main() of the benchmarks that show windows: offscreen unless the caller chose a
// platform; prepare (building or opening the database) runs before any timing.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <functional>

inline int widgetBenchMain(int argc, char **argv, const std::function<void()> &prepare)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        prepare();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
