// The till's start-up up to the login dialog: the main data module's creation sequence
// (connection, attachment row, clock check, company parameters, users, the database version
// and correction checks, the till, the business objects, the station binding, the
// operation-mode checks in emulator mode, the lookup lists, the approximate-tax check) on a
// copy of the demo database, embedded. The demo database is made once and kept in
// PDV_BENCH_DIR (default /tmp/pdv-bench). Each iteration creates the module and then, outside
// the timing, destroys it; it reports the median, 99th percentile and worst times.
//
//   build-release/bench/bench_startup
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/BenchDatabase.h"
#include "bench/MensagensBench.h"
#include "bench/Timings.h"
#include "core/Logger.h"
#include "core/SystemUtils.h"
#include "core/VarConst.h"
#include "core/VersaoPrograma.h"
#include "shell/Dm1.h"

// The demo database carries the program's version.
PDV_EMBED_FILE_VERSION(PDV_VERSAO_MAJOR, PDV_VERSAO_MINOR, PDV_VERSAO_RELEASE, PDV_VERSAO_BUILD);

namespace {

struct Environment
{
    QTemporaryDir dir;
    QString backend;

    bool Start()
    {
        const QString kept = bench::KeptDatabase(QStringLiteral("demo"),
                                                 {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)}, {});
        const QString copia = dir.filePath(QStringLiteral("startup.fdb"));
        if (!dir.isValid() || kept.isEmpty() || !QFile::copy(kept, copia))
            return false;
        QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        core::InitVarConst();
        return bench::StartStation(dir, QStringLiteral("embedded"),
                                   "[Estacao]\r\nID=1\r\n[Caixa]\r\nConfigInicialCXRealizada=1\r\n"
                                   "[Dispositivos]\r\nmodo_operacao_cx=3\r\n",
                                   copia);
    }

    void Stop()
    {
        data::FreeLocalConfig();
        core::FinalizeVarConst();
    }
};

void BM_InicializacaoAteLogin(benchmark::State& state)
{
    // The connection's retry question answered Não.
    bench::TMensagensBenchTemporarias mensagens;
    bench::Timings tempos(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        std::unique_ptr<shell::Tdm1> modulo;
        tempos.Time([&] { modulo = std::make_unique<shell::Tdm1>(QStringList{QStringLiteral("-emulador")}); });
        state.PauseTiming();
        const bool concluida = shell::InicializacaoConcluida();
        modulo.reset();
        state.ResumeTiming();
        if (!concluida || !mensagens->ultima.isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("start-up failed: ") + mensagens->ultima));
            break;
        }
    }
    tempos.Report(state);
}
BENCHMARK(BM_InicializacaoAteLogin)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Environment environment;
    // Embedded only: the start-up of a station on its own database.
    environment.backend = QStringLiteral("embedded");
    benchmark::AddCustomContext("backend", "embedded");
    return bench::RunBenchmarks(argc, argv, [&] { return environment.Start(); }, [&] { environment.Stop(); });
}
