#pragma once
// The main of a benchmark that drives widgets: one application object, offscreen unless
// the environment names another platform.
#include <QApplication>
#include <benchmark/benchmark.h>

namespace bench {

inline int RunWidgetBenchmarks(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
