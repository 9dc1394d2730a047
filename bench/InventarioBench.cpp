// The monthly stock snapshot of a large shop: TGeradorInventarios::GerarInventario over the
// 1,000,000 products of db/tools/gerar_produtos.sql (company "01"), in a transaction of its
// own, committed. The database is made once and kept in PDV_BENCH_DIR (default
// /tmp/pdv-bench, shared with bench_produtos), then copied into a temporary folder that the
// snapshots write into. Each iteration takes one more snapshot; it reports the rows copied
// per second ("rows_per_s") and the process's peak resident memory ("peak_rss_mb"; with the
// embedded engine the engine's memory is in it, through a server only the client's).
//
//   build-release/bench/bench_inventario                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build-release/bench/bench_inventario   through the server
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

#include "bench/BenchDatabase.h"
#include "commerce/GeradorInventarios.h"
#include "core/DateTime.h"
#include "data/Connection.h"
#include "data/Consulta.h"

namespace {

constexpr int kProdutos = 1000000;

struct Environment
{
    QTemporaryDir dir;
    QString backend;

    bool Start()
    {
        const QString kept = bench::KeptDatabase(QStringLiteral("produtos"),
                                                 {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)},
                                                 {QStringLiteral(PDV_GERADOR_PRODUTOS)});
        const QString copia = dir.filePath(QStringLiteral("inventario.fdb"));
        std::fprintf(stderr, "copying %s...\n", qPrintable(kept));
        if (!dir.isValid() || !QFile::copy(kept, copia))
            return false;
        QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        return bench::StartStation(dir, backend, {}, copia);
    }

    void Stop() { data::FreeLocalConfig(); }
};

double PeakRssMb()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

void BM_GerarInventario(benchmark::State& state)
{
    auto connection = data::TConnection::NewConnection();
    const core::DateTime data = core::DateTime::encodeDateTime(2025, 2, 28, 23, 59, 59, 999);
    int64_t linhas = 0;
    for (auto _ : state) {
        auto session = connection->NewSession(data::kDefaultTransactionParams);
        session->StartTransaction();
        {
            commerce::TGeradorInventarios gerador(session, QStringLiteral("01"));
            benchmark::DoNotOptimize(gerador.GerarInventario(QStringLiteral("INVENT.(BENCH)"), data));
        }
        session->Commit();
        linhas += kProdutos;
    }
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(linhas), benchmark::Counter::kIsRate);
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_GerarInventario)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunOnBackend(argc, argv, environment);
}
