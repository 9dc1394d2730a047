// The money side of a sale's closing and of a slip: a credit and a debit of the demo cash
// account with their history rows, committed (two movements an iteration); a slip number
// drawn from the demo collection agent, committed in the agent's own transaction; and the
// interest and fine of one title. On a database made from the schema and the demo rows
// (kept in PDV_BENCH_DIR, default /tmp/pdv-bench). Each reports the median, the 99th
// percentile, the mean and the worst of its iterations ("p50_us", "p99_us", "mean_us",
// "max_us").
//
//   build/bench/bench_financeiro                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build/bench/bench_financeiro   through the server
#include <benchmark/benchmark.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "core/DateTime.h"
#include "data/Connection.h"
#include "platform/Database.h"
#include "records/AgentesCobranca.h"
#include "records/Contas.h"
#include "records/ContasReceber.h"

namespace {

struct Environment
{
    QTemporaryDir dir;
    QString backend;

    bool Start()
    {
        const QString file = bench::KeptDatabase(QStringLiteral("financeiro"),
                                                 {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)}, {});
        return bench::StartStation(dir, backend, {}, file) && bench::OpenCompany(file, backend);
    }

    void Stop() { bench::CloseCompany(); }
};

void BM_MovimentarConta(benchmark::State& state)
{
    records::TContas contas;
    if (!contas.AbrirTodos(QStringLiteral("ID"), 2)) {
        state.SkipWithError("sem conta de demonstração");
        return;
    }
    platform::TIBTransaction* transacao = data::Connection().GetDefaultTransaction();
    auto movimentar = [&] {
        contas.Creditar(QStringLiteral("SUPRIMENTO"), 1, 1.0, core::DateTime::now(), QStringLiteral("00"),
                        core::Variant::null());
        contas.Debitar(QStringLiteral("SANGRIA"), 1, 1.0, core::DateTime::now(), QStringLiteral("00"),
                       core::Variant::null());
        transacao->CommitRetaining();
    };
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    movimentar(); // warm-up: statements prepared, untimed
    for (auto _ : state)
        timings.Time(movimentar);
    timings.Report(state);
}
BENCHMARK(BM_MovimentarConta)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_NossoNumero(benchmark::State& state)
{
    records::TAgentesCobranca agentes;
    if (!agentes.AbrirTodos(QStringLiteral("a.codigo"))) {
        state.SkipWithError("sem agente de cobrança de demonstração");
        return;
    }
    core::Variant valor;
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    agentes.IncrementarNossoNumero(1, valor); // warm-up
    for (auto _ : state)
        timings.Time([&] { agentes.IncrementarNossoNumero(1, valor); });
    timings.Report(state);
}
BENCHMARK(BM_NossoNumero)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_JurosMulta(benchmark::State& state)
{
    const double hoje = core::DateTime::today().value();
    const QJsonObject titulo{{QStringLiteral("data_pgto"), 0.0},
                             {QStringLiteral("data_vencto"), hoje - 10},
                             {QStringLiteral("data_vencto_real"), hoje - 10},
                             {QStringLiteral("juros"), 0.0},
                             {QStringLiteral("multa"), 0.0},
                             {QStringLiteral("status"), QStringLiteral("A")},
                             {QStringLiteral("valor_nominal"), 1000.0},
                             {QStringLiteral("valor_pago"), 0.0},
                             {QStringLiteral("vr_abatimento"), 0.0},
                             {QStringLiteral("desconto"), 0.0}};
    int dias = 0;
    double juros = 0, multa = 0, atualizado = 0;
    for (auto _ : state) {
        records::TContasReceber::CalcularJurosMultaJson(titulo, dias, juros, multa, atualizado);
        benchmark::DoNotOptimize(atualizado);
    }
}
BENCHMARK(BM_JurosMulta)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunOnBackend(argc, argv, environment);
}
