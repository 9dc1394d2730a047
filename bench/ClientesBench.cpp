// The customer lookups of the sale on the register of a large shop: a database made from
// the schema, the demo rows and db/tools/gerar_clientes.sql (100,000 customers of company
// "01"), made once and kept in PDV_BENCH_DIR (default /tmp/pdv-bench):
// - a customer found by CPF (commerce::TClientes::LocalizarPorCPF);
// - a customer found by code (commerce::TClientes::Localizar).
// Each time another customer. Each reports the median, the 99th percentile, the mean and
// the worst of its iterations ("p50_us", "p99_us", "mean_us", "max_us").
//
//   build/bench/bench_clientes                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build/bench/bench_clientes   through the server
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "commerce/Clientes.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "platform/IBSQL.h"

namespace {

constexpr int kPrimeiro = 1001;
constexpr int kClientes = 100000;

// A pseudo-random customer code (the same sequence on every run).
int Proximo(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % kClientes) + kPrimeiro;
}

QString Cpf(int codigo)
{
    return QStringLiteral("%1").arg(codigo, 11, 10, QLatin1Char('0'));
}

struct Environment
{
    QTemporaryDir dir;
    QString backend;

    bool Start()
    {
        const QString file = bench::KeptDatabase(QStringLiteral("clientes"),
                                                 {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)},
                                                 {QStringLiteral(PDV_GERADOR_CLIENTES)});
        if (!bench::StartStation(dir, backend, {}, file))
            return false;
        if (!bench::OpenCompany(file, backend))
            return false;
        platform::TIBTransaction* leitura = data::Connection().GetDefaultTransaction();
        if (!leitura->InTransaction())
            leitura->StartTransaction();
        platform::TIBSQL aquecer(data::Connection().GetDatabase(), leitura);
        aquecer.SetSQL(QStringLiteral("select count(*), max(acpf), max(anome) from cliente"));
        aquecer.ExecQuery();
        const int total = aquecer.Field(0).toInt();
        aquecer.Close();
        if (total < kClientes) {
            std::fprintf(stderr, "%d customers, %d expected\n", total, kClientes);
            return false;
        }
        return true;
    }

    void Stop() { bench::CloseCompany(); }
};

// state.range(0): 0 by CPF, 1 by code.
void BM_LocalizarCliente(benchmark::State& state)
{
    const bool porCpf = state.range(0) == 0;
    commerce::TClientes clientes;
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    const auto localizar = [&](int codigo) {
        const bool achou = porCpf ? clientes.LocalizarPorCPF(Cpf(codigo)) : clientes.Localizar(core::Variant(codigo));
        return achou && clientes.GetCodigo().toInt() == codigo;
    };
    uint32_t seed = porCpf ? 777u : 4242u;
    for (int i = 0; i < 2000; ++i) // warm-up, untimed, on other customers
        localizar(Proximo(seed));
    int64_t achados = 0;
    for (auto _ : state) {
        const int codigo = Proximo(seed);
        timings.Time([&] { achados += localizar(codigo) ? 1 : 0; });
    }
    if (achados != state.iterations())
        state.SkipWithError("a customer was not found");
    timings.Report(state);
    state.SetLabel(porCpf ? "LocalizarPorCPF" : "Localizar (code)");
}
BENCHMARK(BM_LocalizarCliente)->Arg(0)->Arg(1)->Iterations(5000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunOnBackend(argc, argv, environment);
}
