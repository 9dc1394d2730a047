// Price lookups per second on the sale path: sp_get_precos_produto over a PRODUTOS table of
// 100 000 products in an embedded database made from the schema scripts, each lookup for
// another product. Localizar and the seven getters on one reader, and a new reader per
// lookup, as a product lookup that makes its reader each time does.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "bench/BenchDatabase.h"
#include "commerce/TabelaPrecos.h"
#include "data/Connection.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

constexpr int kProdutos = 100000;

QString Codigo(int i)
{
    return QStringLiteral("%1").arg(i, 8, 10, QChar(u'0'));
}

struct Environment
{
    QTemporaryDir dir;

    bool Start()
    {
        if (!bench::CreateBenchDatabase(dir) || !bench::OpenGlobalConnection())
            return false;
        platform::TIBSQL fill(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        fill.SetParamCheck(false);
        fill.SetSQL(QStringLiteral("execute block as declare i integer = 1; begin "
                                   "while (i <= %1) do begin "
                                   "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, "
                                   "NPRECOVENDALIQ, NPRECO_A, NPRECO_B, NPRECOATACADO_AP, NPRECOATACADO_AV) "
                                   "values (:i, lpad(:i, 8, '0'), '01', 'PRODUTO ' || :i, :i * 0.01 + 1, "
                                   ":i * 0.01, 2, 3, 4, 5); i = i + 1; end end")
                        .arg(kProdutos));
        fill.ExecQuery();
        fill.Close();
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        return true;
    }

    void Stop() { bench::CloseGlobalConnection(); }
};

// Walks the products in a stride that visits them all, so no lookup repeats the last one.
int Proximo(int i)
{
    return (i + 7919) % kProdutos;
}

double LerPrecos(const commerce::ITabelaPrecos& tabela)
{
    return tabela.GetPrecoVenda() + tabela.GetPrecoVendaLiq() + tabela.GetPrecoA() + tabela.GetPrecoB() +
           tabela.GetPrecoAtacadoAP() + tabela.GetPrecoAtacadoAV() + (tabela.GetETabela() ? 1 : 0);
}

void BM_LocalizarEGetters(benchmark::State& state)
{
    auto tabela = commerce::TTabelaPrecos::Create(data::Connection().GetDatabase(),
                                                  data::Connection().GetDefaultTransaction());
    int i = 0;
    for (auto _ : state) {
        i = Proximo(i);
        if (!tabela->Localizar(Codigo(i + 1))) {
            state.SkipWithError("product not found");
            break;
        }
        benchmark::DoNotOptimize(LerPrecos(*tabela));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalizarEGetters)->Unit(benchmark::kMicrosecond);

void BM_NovaTabelaPorConsulta(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        i = Proximo(i);
        commerce::TTabelaPrecos tabela(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
        if (!tabela.Localizar(Codigo(i + 1))) {
            state.SkipWithError("product not found");
            break;
        }
        benchmark::DoNotOptimize(LerPrecos(tabela));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NovaTabelaPorConsulta)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunBenchmarks(argc, argv, [&] { return environment.Start(); }, [&] { environment.Stop(); });
}
