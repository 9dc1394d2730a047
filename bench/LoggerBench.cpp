// Lines per second written at INFO by the file appender under the default pattern
// (the file is opened and closed for every line).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/Bundle.h"
#include "core/Logger.h"

namespace {

void BM_FileAppenderInfo(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.log"));
    auto config = core::TConfiguration::Create();
    config->SetString(QStringLiteral("level"), QStringLiteral("INFO"));
    config->SetString(QStringLiteral("appender.FileAppender.FileName"), file);
    config->SetString(QStringLiteral("appender.FileAppender.MaxFileSize"), QStringLiteral("0"));
    auto logger = core::TLogger::Create(config);
    const QString message = QStringLiteral("Item 000123 registrado: ARROZ TIPO 1 5KG, 2 x R$ 24,90");

    int64_t lines = 0;
    for (auto _ : state) {
        logger->Info(message);
        ++lines;
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FileAppenderInfo)->Unit(benchmark::kMicrosecond);

// A call below the level still builds and fills its event.
void BM_BelowLevel(benchmark::State& state)
{
    auto config = core::TConfiguration::Create();
    config->SetString(QStringLiteral("level"), QStringLiteral("ERROR"));
    QTemporaryDir dir;
    config->SetString(QStringLiteral("appender.FileAppender.FileName"), dir.filePath(QStringLiteral("x.log")));
    auto logger = core::TLogger::Create(config);
    for (auto _ : state)
        logger->Debug(QStringLiteral("não gravada"));
}
BENCHMARK(BM_BelowLevel);

} // namespace

BENCHMARK_MAIN();
