// Loading an order into a sale: a DAV of 100 goods items opened with its items (each with
// its product's barcode), cheques and payments, every item's columns read; and the check
// that it can become a consumer fiscal document. On a database made from the schema, the
// demo rows and bench/pedidos.sql (kept in PDV_BENCH_DIR, default /tmp/pdv-bench). Each
// reports the median, the 99th percentile, the mean and the worst of its iterations
// ("p50_us", "p99_us", "mean_us", "max_us").
//
//   build/bench/bench_pedidos                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build/bench/bench_pedidos   through the server
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "records/Pedidos.h"
#include "records/Pedidos_Cheques.h"
#include "records/Pedidos_Items.h"
#include "records/Pedidos_Pgtos.h"

namespace {

constexpr int kPedido = 100;

struct Environment
{
    QTemporaryDir dir;
    QString backend;

    bool Start()
    {
        const QString file =
            bench::KeptDatabase(QStringLiteral("pedidos"), {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)},
                                {QStringLiteral(PDV_BENCH_SCRIPT)});
        return bench::StartStation(dir, backend, {}, file) && bench::OpenCompany(file, backend);
    }

    void Stop() { bench::CloseCompany(); }
};

// What the sale reads of each item.
double LerItens(records::TPedidos& pedidos)
{
    double total = 0;
    records::TPedidos_Items& itens = pedidos.Items();
    for (itens.First(); !itens.GetEof(); itens.Next()) {
        if (itens.IsCancelado())
            continue;
        total += itens.GetQtde() * itens.GetValorUnit() - itens.GetVrDesconto();
        benchmark::DoNotOptimize(itens.GetACodBarras());
        benchmark::DoNotOptimize(itens.GetProdutoID());
    }
    for (pedidos.Cheques().First(); !pedidos.Cheques().GetEof(); pedidos.Cheques().Next())
        total += pedidos.Cheques().GetValor();
    for (pedidos.Pgtos().First(); !pedidos.Pgtos().GetEof(); pedidos.Pgtos().Next())
        benchmark::DoNotOptimize(pedidos.Pgtos().GetPgtoID());
    return total;
}

void BM_CarregarPedido(benchmark::State& state)
{
    records::TPedidos pedidos;
    auto carregar = [&] {
        if (!pedidos.Localizar(core::Variant(kPedido)))
            throw std::runtime_error("pedido de bancada ausente");
        benchmark::DoNotOptimize(LerItens(pedidos));
    };
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    carregar(); // warm-up: statements prepared, untimed
    if (pedidos.Items().RecordCount() != 100) {
        state.SkipWithError("o pedido de bancada não tem 100 itens");
        return;
    }
    for (auto _ : state)
        timings.Time(carregar);
    timings.Report(state);
}
BENCHMARK(BM_CarregarPedido)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_ValidarPedidoParaCupom(benchmark::State& state)
{
    QStringList mensagens;
    auto validar = [&] {
        mensagens.clear();
        records::TBasePedidos::ValidarPedidoParaCupom(kPedido, mensagens);
    };
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    validar(); // warm-up
    if (!mensagens.isEmpty()) {
        state.SkipWithError("o pedido de bancada não passou na verificação");
        return;
    }
    for (auto _ : state)
        timings.Time(validar);
    timings.Report(state);
}
BENCHMARK(BM_ValidarPedidoParaCupom)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunOnBackend(argc, argv, environment);
}
