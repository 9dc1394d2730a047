// Storing the fiscal record of a sale as the closing does: the header saved, its lines and
// payments inserted, the totals summarised and the discount and freight apportioned, then
// committed. A 20-line and a 500-line document, on a database made from the schema and
// the demo rows (kept in PDV_BENCH_DIR, default /tmp/pdv-bench). Each reports the median,
// the 99th percentile, the mean and the worst of its iterations ("p50_us", "p99_us",
// "mean_us", "max_us").
//
//   build/bench/bench_documentos_fiscais                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build/bench/bench_documentos_fiscais   through the server
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "core/DateTime.h"
#include "data/Connection.h"
#include "platform/Database.h"
#include "records/DocumentosFiscais.h"
#include "records/Notas_Items.h"
#include "records/Notas_Pgtos.h"

namespace {

struct Environment
{
    QTemporaryDir dir;
    QString backend;

    bool Start()
    {
        const QString file = bench::KeptDatabase(QStringLiteral("documentos_fiscais"),
                                                 {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)}, {});
        return bench::StartStation(dir, backend, {}, file) && bench::OpenCompany(file, backend);
    }

    void Stop() { bench::CloseCompany(); }
};

// One sale of `linhas` lines of 1.5 units at 3.33 with a 10 % line discount, a subtotal
// discount of 1.00 and freight of 2.00, paid in cash and by card.
void GravarVenda(records::TDocumentosFiscais& notas, int linhas)
{
    notas.Insert();
    notas.SetTipo(QStringLiteral("S"));
    notas.SetEspecie(QStringLiteral("C"));
    notas.SetModelo(QStringLiteral("65"));
    notas.SetDVendaAsDateTime(core::DateTime::now());
    notas.SetNValorDesc(1.0);
    notas.SetValorFrete(2.0);
    notas.SetIsVenda(true);
    notas.Save();
    const int id = notas.GetID();

    records::TNotas_Items& items = notas.Items();
    for (int i = 1; i <= linhas; ++i) {
        items.Insert();
        items.SetNotaID(id);
        items.SetItemID(i);
        items.SetACodProduto(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        items.SetNQtde(1.5);
        items.SetNPreco(3.33);
        items.SetNSubTotal(5.0);
        items.SetNPercDesc(10);
        items.SetNValorLiquido(5.0 - items.GetNValorDesc());
        items.SetAStatus(QStringLiteral("E"));
        items.SetTributacao(QStringLiteral("T"));
        items.SetNPercICMS(18);
        items.SetCfop(QStringLiteral("5102"));
        items.Save();
    }
    records::TNotas_Pgtos& pgtos = notas.Pgtos();
    for (const char* forma : {"00", "02"}) {
        pgtos.Insert();
        pgtos.SetPgtoID(QLatin1String(forma));
        pgtos.SetValor(linhas * 2.0);
        pgtos.Save();
    }
    notas.Sumarizar();
    notas.RatearDesconto();
    notas.RatearFrete();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
}

void BM_GravarDocumento(benchmark::State& state)
{
    const int linhas = static_cast<int>(state.range(0));
    records::TDocumentosFiscais notas;
    notas.Localizar(core::Variant::null());
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    GravarVenda(notas, linhas); // warm-up: statements prepared, untimed
    for (auto _ : state)
        timings.Time([&] { GravarVenda(notas, linhas); });
    timings.Report(state);
    state.SetLabel(QStringLiteral("%1 lines").arg(linhas).toStdString());
}
BENCHMARK(BM_GravarDocumento)->Arg(20)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GravarDocumento)->Arg(500)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunOnBackend(argc, argv, environment);
}
