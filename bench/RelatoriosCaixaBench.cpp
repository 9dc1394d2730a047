// The rows of a till session's reports on a session of 5,000 sales (each with its note and one
// or two movements; the till's four other sessions as large beside it): the detailed closing
// report's eleven sections and the analytic movement list, each read on a read-only
// transaction of its own as a report reads them. On a database made from the schema, the
// demo rows and bench/relatorios_caixa.sql (kept in PDV_BENCH_DIR, default /tmp/pdv-bench).
// Reports "p50_us", "p99_us", "mean_us", "max_us" and the rows read ("linhas").
//
//   build-bench/bench/bench_relatorios_caixa                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build-bench/bench/bench_relatorios_caixa   through the server
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "salecore/RelatoriosCaixa.h"

namespace {

constexpr int kCaixa = 1;
constexpr int kSessao = 1003;
constexpr int kVendas = 5000;

struct Environment
{
    QTemporaryDir dir;
    QString backend;

    bool Start()
    {
        const QString file = bench::KeptDatabase(QStringLiteral("relatorios_caixa"),
                                                 {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)},
                                                 {QStringLiteral(PDV_BENCH_SCRIPT)});
        return bench::StartStation(dir, backend, {}, file) && bench::OpenCompany(file, backend);
    }

    void Stop() { bench::CloseCompany(); }
};

// One report's reading: a read-only transaction started, the rows read, committed.
template <typename F>
size_t Ler(F&& leitura)
{
    data::IConnectionSessionPtr sessao = data::Connection().NewSession(data::kReadOnlyTransactionParams);
    const size_t linhas = leitura(*sessao);
    sessao->Commit();
    return linhas;
}

size_t LerFechamento(data::IConnectionSession& sessao)
{
    const salecore::TRelatorioFechamentoCaixa r = salecore::LerFechamentoCaixa(sessao, kCaixa, kSessao);
    return r.vendas.size() + r.pedidos.size() + r.recebimentos.size() + r.pagamentos.size() + r.suprimentos.size() +
           r.sangrias.size() + r.despesas.size() + r.adiantamentos.size() + r.ressarcimentos.size() +
           r.operacoesPos.size() + r.resumoFormas.size();
}

size_t LerAnalitico(data::IConnectionSession& sessao)
{
    return salecore::LerMovimentoAnalitico(sessao, kCaixa, kSessao).size();
}

void Medir(benchmark::State& state, size_t (*leitura)(data::IConnectionSession&), size_t minimo)
{
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    size_t linhas = Ler(leitura); // warm-up: statements prepared, pages cached, untimed
    if (linhas < minimo) {
        state.SkipWithError("a sessão de bancada não tem as vendas esperadas");
        return;
    }
    for (auto _ : state)
        timings.Time([&] { linhas = Ler(leitura); });
    timings.Report(state);
    state.counters["linhas"] = static_cast<double>(linhas);
}

void BM_LerFechamentoCaixa(benchmark::State& state)
{
    // One row per sale, one per card payment, the forms' summary.
    Medir(state, LerFechamento, kVendas);
}
BENCHMARK(BM_LerFechamentoCaixa)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_LerMovimentoAnalitico(benchmark::State& state)
{
    // One row per sale and per cancellation.
    Medir(state, LerAnalitico, kVendas);
}
BENCHMARK(BM_LerMovimentoAnalitico)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunOnBackend(argc, argv, environment);
}
