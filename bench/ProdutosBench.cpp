// The product lookups of the sale path on the register of a large shop: a database made
// from the schema, the demo rows and db/tools/gerar_produtos.sql (1,000,000 products of
// company "01"), made once and kept in PDV_BENCH_DIR (default /tmp/pdv-bench):
// - a scanned barcode on the till's module (commerce::TBaseProdutos, lookups on the
//   connection's read-only lookup transaction), alone and followed by GetPreco of the sale
//   price, as the sale screen prices every item; each scan another product;
// - the first page (20 rows) of a description search: PesquisarPorCriteria with a
//   starts-with on the description in description order (its count of matches included),
//   and AbrirTodos in description order;
// - a new product saved with a generated code (the highest code plus one).
// Each reports the median, the 99th percentile, the mean and the worst of its iterations
// ("p50_us", "p99_us", "mean_us", "max_us").
//
//   build/bench/bench_produtos                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build/bench/bench_produtos   through the server
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/BenchDatabase.h"
#include "bench/ProdutosGerados.h"
#include "bench/Timings.h"
#include "commerce/BaseProdutos.h"
#include "commerce/Produtos.h"
#include "core/CodeTables.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Criteria.h"
#include "data/Empresas.h"
#include "platform/IBSQL.h"

namespace {

constexpr int kProdutos = bench::kProdutosGerados;
constexpr int kPagina = 20;


struct Environment
{
    QTemporaryDir dir;
    QString backend;

    bool Start()
    {
        const QString file = bench::KeptDatabase(QStringLiteral("produtos"),
                                                 {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)},
                                                 {QStringLiteral(PDV_GERADOR_PRODUTOS)});
        if (!bench::StartStation(dir, backend, {}, file))
            return false;
        if (!bench::OpenCompany(file, backend))
            return false;
        if (data::EmpresaAtual() != u"01") {
            std::fprintf(stderr, "company 01 is not the current one\n");
            return false;
        }
        // Every page read once, so that no benchmark pays for the first read from disk.
        platform::TIBTransaction* leitura = data::Connection().GetLookupTransaction();
        if (!leitura->InTransaction())
            leitura->StartTransaction();
        platform::TIBSQL aquecer(data::Connection().GetDatabase(), leitura);
        aquecer.SetSQL(QStringLiteral("select count(*), max(acodbarras), max(areferencia), max(adescricao) "
                                      "from produtos"));
        aquecer.ExecQuery();
        const int total = aquecer.Field(0).toInt();
        aquecer.Close();
        if (total < kProdutos) {
            std::fprintf(stderr, "%d products, %d expected\n", total, kProdutos);
            return false;
        }
        return true;
    }

    void Stop() { bench::CloseCompany(); }
};

// ---- a scanned barcode ----------------------------------------------------------------------

// state.range(0): 0 the lookup alone, 1 followed by GetPreco of the sale price, 2 the same
// through the sale screen's products module (field checks set up at every open).
void BM_LocalizarPorCodBarras(benchmark::State& state)
{
    const bool comPreco = state.range(0) >= 1;
    std::unique_ptr<commerce::TBaseProdutos> modulo;
    if (state.range(0) == 2)
        modulo = std::make_unique<commerce::TProdutosHack>();
    else
        modulo = std::make_unique<commerce::TBaseProdutos>();
    commerce::TBaseProdutos& produtos = *modulo;
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    const auto escanear = [&](int n) {
        if (!produtos.LocalizarPorCodBarras(bench::CodBarrasGerado(n)))
            return false;
        benchmark::DoNotOptimize(produtos.GetDescricao());
        if (comPreco)
            benchmark::DoNotOptimize(produtos.GetPreco(static_cast<int>(core::TTipoTabelaPrecos::ttpVarejoAP)));
        return produtos.GetCodProduto() == QString::number(1000000 + n);
    };
    uint32_t seed = comPreco ? 777u : 4242u;
    for (int i = 0; i < 5000; ++i) // warm-up, untimed, on other products
        escanear(bench::ProximoProdutoGerado(seed));
    int64_t achados = 0;
    for (auto _ : state) {
        const int n = bench::ProximoProdutoGerado(seed);
        timings.Time([&] { achados += escanear(n) ? 1 : 0; });
    }
    if (achados != state.iterations())
        state.SkipWithError("a barcode was not found");
    timings.Report(state);
    state.SetLabel(state.range(0) == 2 ? "TProdutosHack: LocalizarPorCodBarras + GetPreco"
                   : comPreco          ? "LocalizarPorCodBarras + GetPreco"
                                       : "LocalizarPorCodBarras");
}
BENCHMARK(BM_LocalizarPorCodBarras)->Arg(0)->Arg(1)->Arg(2)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// ---- first page of a description search ------------------------------------------------------

// 40,000 products start with the word, 5,000 with the word and its variant, 556 with
// "ARROZ INTEGRAL 1".
const char* const kPrefixos[] = {"ARROZ", "ARROZ INTEGRAL", "ARROZ INTEGRAL 1"};

int LerPagina(commerce::TBaseProdutos& produtos)
{
    int linhas = 0;
    for (produtos.First(); !produtos.GetEof() && linhas < kPagina; produtos.Next(), ++linhas)
        benchmark::DoNotOptimize(produtos.GetDescricao());
    return linhas;
}

// state.range(0): the prefix.
void BM_PesquisarPorCriteriaDescricao(benchmark::State& state)
{
    const QString prefixo = QString::fromLatin1(kPrefixos[state.range(0)]);
    commerce::TBaseProdutos produtos;
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    int linhas = 0;
    int total = 0;
    for (auto _ : state) {
        timings.Time([&] {
            data::ICriteriaPtr criteria = data::CriteriaFactory()->NovaCriteria();
            criteria->Add(data::Restricoes()->Como(QStringLiteral("p.adescricao"), prefixo, data::ft::String));
            criteria->AddOrder(data::Restricoes()->Ordem(QStringLiteral("p.adescricao")));
            produtos.PesquisarPorCriteria(criteria, total);
            linhas = LerPagina(produtos);
        });
    }
    timings.Report(state);
    state.counters["page_rows"] = linhas;
    state.counters["rows_matching"] = total;
    state.SetLabel("PesquisarPorCriteria '" + prefixo.toStdString() + "%' order by adescricao");
}
BENCHMARK(BM_PesquisarPorCriteriaDescricao)->Arg(0)->Arg(1)->Arg(2)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_AbrirTodosPorDescricao(benchmark::State& state)
{
    commerce::TBaseProdutos produtos;
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    int linhas = 0;
    for (auto _ : state)
        timings.Time([&] {
            produtos.AbrirTodos(QStringLiteral("adescricao"), 0);
            linhas = LerPagina(produtos);
        });
    timings.Report(state);
    state.counters["page_rows"] = linhas;
    state.SetLabel("AbrirTodos order by adescricao");
}
BENCHMARK(BM_AbrirTodosPorDescricao)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- a new product with a generated code ---------------------------------------------------------

// One post of a new product without a code (the company's highest all-digit code plus one,
// read from the descending expression index) with its write, seal and re-read, on the
// till's module; each iteration's product is rolled back afterwards, untimed, so the kept
// database does not grow.
void BM_GravarComCodigoGerado(benchmark::State& state)
{
    commerce::TBaseProdutos produtos;
    platform::TIBTransaction* transacao = data::Connection().GetDefaultTransaction();
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    QString codigo;
    const auto gravar = [&] {
        produtos.Insert();
        produtos.SetDescricao(QStringLiteral("PRODUTO DE MEDICAO"));
        produtos.Save();
        codigo = produtos.GetCodProduto();
    };
    for (int i = 0; i < 3; ++i) { // warm-up, untimed
        gravar();
        transacao->RollbackRetaining();
    }
    for (auto _ : state) {
        timings.Time(gravar);
        state.PauseTiming();
        transacao->RollbackRetaining();
        state.ResumeTiming();
    }
    if (codigo != QString::number(kProdutos * 2 + 1))
        state.SkipWithError("unexpected generated code");
    timings.Report(state);
    state.SetLabel("Insert + Save, code " + codigo.toStdString());
}
BENCHMARK(BM_GravarComCodigoGerado)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunOnBackend(argc, argv, environment);
}
