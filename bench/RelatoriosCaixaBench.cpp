// The rows of a till session's reports on a session of 5,000 sales (each with its note and one
// or two movements; the till's four other sessions as large beside it): the detailed closing
// report's eleven sections and the analytic movement list, each read on a read-only
// transaction of its own as a report reads them; and the detailed closing report whole, as
// its launch makes it before the preview: the company block, the rows and the pages drawn. On a database made from the schema, the
// demo rows and bench/relatorios_caixa.sql (kept in PDV_BENCH_DIR, default /tmp/pdv-bench).
// Reports "p50_us", "p99_us", "mean_us", "max_us" and the rows read ("linhas").
//
//   build-bench/bench/bench_relatorios_caixa                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build-bench/bench/bench_relatorios_caixa   through the server
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <stdexcept>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "salecore/RelatoriosCaixa.h"
#include "shell/RelFechamentoCaixa.h"
#include "ui/ReportPages.h"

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

// The detailed report with its details: data and pages, then the report's transaction
// committed, as Executar does before and after the preview.
void BM_RelatorioFechamentoCaixa(benchmark::State& state)
{
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    int paginas = 0;
    const auto gerar = [&] {
        shell::TqrFechamentoCaixa relatorio(kCaixa, kSessao, true);
        relatorio.Gerar();
        paginas = relatorio.Paginas().PageCount();
        relatorio.ConcluirTransacao();
    };
    gerar(); // warm-up: statements prepared, fonts loaded, untimed
    if (paginas < 2) {
        state.SkipWithError("a sessão de bancada não tem as vendas esperadas");
        return;
    }
    for (auto _ : state)
        timings.Time(gerar);
    timings.Report(state);
    state.counters["paginas"] = paginas;
}
BENCHMARK(BM_RelatorioFechamentoCaixa)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The report's fonts need the GUI; no window is shown.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    Environment environment;
    return bench::RunOnBackend(argc, argv, environment);
}
