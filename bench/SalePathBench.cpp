// The sale path on a product table of a million rows (bench/sale_path.sql):
// - the first page (20 rows) of a LIKE 'prefix%' search on the description, bound, alone
//   and with a STARTING WITH of its fixed start, through platform::TIBQuery as it is (it
//   reads every row on open) and through a bare cursor (what fetching on demand can reach);
// - a key open through a business object, one module kept and one module per scan;
// - a bar-code lookup through a bound, prepared statement, kept and one per scan (its
//   statement from the connection's cache), and prepared on every scan for comparison.
// Each reports the mean, the median and the 99th percentile of its iterations ("mean_us",
// "p50_us", "p99_us").
//
// The embedded engine by default; through the server named by PDV_TEST_DB_SERVER
// ("127.0.0.1" or "127.0.0.1/3050") when set, with PDV_DB_PASSWORD (or the tests'
// password). The database is made once and kept in PDV_BENCH_DIR (default /tmp/pdv-bench),
// named after the script's contents, so reruns start at once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchDatabase.h"
#include "bench/Timings.h"
#include "data/DataSetBizObj.h"
#include "platform/Database.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"
#include "platform/StatementCache.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kPage = 20;

const QString kLookupParams = QStringLiteral("read_committed\nrec_version\nnowait\nread");

// The connection of the run and its look-up transaction (read-only, read committed).
struct Environment
{
    platform::TIBDatabase db;
    platform::TIBTransaction lookup;
    bool server = false;

    void Start()
    {
        const QString file = bench::KeptDatabase(QStringLiteral("sale_path"), {}, {QStringLiteral(PDV_BENCH_SCRIPT)});
        const QString host = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
        server = !host.isEmpty();
        db.SetDatabaseName(server ? host + u':' + file : QStringLiteral("embedded:") + file);
        db.SetParams(bench::BenchConnectionParams(server));
        db.Open();
        lookup.SetDefaultDatabase(&db);
        lookup.SetParams(kLookupParams.split(u'\n'));
        db.SetDefaultTransaction(&lookup);
        lookup.StartTransaction();
        // Every page read once, so that no benchmark pays for the first read from disk.
        platform::TIBSQL warm(&db, &lookup);
        warm.SetSQL(QStringLiteral("select count(*), max(CODIGO_BARRAS), max(REFERENCIA), max(DESCRICAO) "
                                   "from BENCH_PRODUTOS"));
        warm.ExecQuery();
        warm.Close();
    }

    void Stop()
    {
        if (lookup.InTransaction())
            lookup.Commit();
        db.Close();
    }
};

Environment* g_env = nullptr;

using bench::Timings;

// A pseudo-random product code (the same sequence on every run).
int NextCode(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % kRows) + 1;
}

QString Barcode(int code)
{
    return QStringLiteral("789%1").arg(code, 10, 10, QLatin1Char('0'));
}

// ---- (a) first page of a description search ----------------------------------------------------

// The search as a bound LIKE, and the same with a STARTING WITH of the pattern's fixed
// start: the engine reads a range of the description's index only for the second (for a
// LIKE it does so only when the pattern is a literal, which a bound search never is).
const QString kSearches[] = {
    QStringLiteral("select CODIGO, CODIGO_BARRAS, DESCRICAO, UNIDADE, PRECO, ESTOQUE from BENCH_PRODUTOS "
                   "where DESCRICAO like :TEXTO order by DESCRICAO"),
    QStringLiteral("select CODIGO, CODIGO_BARRAS, DESCRICAO, UNIDADE, PRECO, ESTOQUE from BENCH_PRODUTOS "
                   "where DESCRICAO like :TEXTO and DESCRICAO starting with :PREFIXO order by DESCRICAO"),
};
const char* const kShapes[] = {"like", "like+starting with"};

// 40,000 rows, 556 rows.
const char* const kPrefixes[] = {"ARROZ%", "ARROZ INTEGRAL 1%"};

void BindSearch(platform::TParams& params, const QString& pattern)
{
    params.ParamByName(QStringLiteral("TEXTO")).SetAsString(pattern);
    if (platform::TParam* prefix = params.FindParam(QStringLiteral("PREFIXO")))
        prefix->SetAsString(QString(pattern).remove(u'%'));
}

// Through the query object as it is: open, then the first 20 rows. Args: shape, prefix.
void BM_BuscaPrimeiraPaginaQuery(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const QString pattern = QString::fromLatin1(kPrefixes[state.range(1)]);
    platform::TIBQuery query(&g_env->db, &g_env->lookup);
    query.SQL().SetText(kSearches[shape]);
    Timings timings(static_cast<size_t>(state.max_iterations));
    int rows = 0;
    for (auto _ : state) {
        timings.Time([&] {
            query.Close();
            BindSearch(query.Params(), pattern);
            query.Open();
            rows = 0;
            for (query.First(); !query.Eof() && rows < kPage; query.Next())
                benchmark::DoNotOptimize(query.Fields()[2].AsString()), ++rows;
        });
    }
    const int buffered = query.FetchedCount();
    // Reading every row only after the timed pages, so that each close is an ordinary one.
    const int matching = query.RecordCount();
    query.Close();
    timings.Report(state);
    state.counters["page_rows"] = rows;
    state.counters["rows_buffered"] = buffered;
    state.counters["rows_matching"] = matching;
    state.SetLabel(std::string(kShapes[shape]) + " " + pattern.toStdString());
}
BENCHMARK(BM_BuscaPrimeiraPaginaQuery)->Args({0, 0})->Args({0, 1})->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaPrimeiraPaginaQuery)->Args({1, 0})->Args({1, 1})->Iterations(20)->Unit(benchmark::kMillisecond);

// Through a bare cursor: 20 rows fetched and the cursor closed. Args: shape, prefix.
void BM_BuscaPrimeiraPaginaCursor(benchmark::State& state)
{
    const int shape = static_cast<int>(state.range(0));
    const QString pattern = QString::fromLatin1(kPrefixes[state.range(1)]);
    platform::TIBSQL sql(&g_env->db, &g_env->lookup);
    sql.SetSQL(kSearches[shape]);
    Timings timings(static_cast<size_t>(state.max_iterations));
    int rows = 0;
    const auto page = [&] {
        BindSearch(sql.Params(), pattern);
        sql.ExecQuery();
        rows = 0;
        for (; !sql.Eof() && rows < kPage; sql.Next())
            benchmark::DoNotOptimize(sql.Field(2).toString()), ++rows;
        sql.Close();
    };
    if (shape == 1)
        for (int i = 0; i < 20; ++i) // warm-up, untimed
            page();
    for (auto _ : state)
        timings.Time(page);
    timings.Report(state);
    state.counters["page_rows"] = rows;
    state.SetLabel(std::string(kShapes[shape]) + " " + pattern.toStdString());
}
BENCHMARK(BM_BuscaPrimeiraPaginaCursor)->Args({0, 0})->Args({0, 1})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuscaPrimeiraPaginaCursor)->Args({1, 0})->Args({1, 1})->Iterations(500)->Unit(benchmark::kMicrosecond);

// ---- (b) key open through a business object ------------------------------------------------------

class TProdutos : public data::TDataSetBizObj
{
public:
    TProdutos(platform::TIBDatabase* db, platform::TIBTransaction* tr)
        : TDataSetBizObj({.selectList = "CODIGO, CODIGO_BARRAS, REFERENCIA, DESCRICAO, UNIDADE, PRECO, ESTOQUE",
                          .fromClause = "BENCH_PRODUTOS",
                          .keyFields = {"CODIGO"}},
                         db, tr)
    {
    }
    bool Localizar(const core::Variant& key) override { return OpenByKey(key); }
    bool AbrirTodos(const QString& orderBy, int) override { return OpenAll(orderBy); }
    bool Existe(const core::Variant& key) override { return KeyExists(key); }
};

// state.range(0): 0 one module for every scan, 1 a module per scan.
void BM_AberturaPorChave(benchmark::State& state)
{
    const bool perScan = state.range(0) == 1;
    auto kept = std::make_unique<TProdutos>(&g_env->db, &g_env->lookup);
    Timings timings(static_cast<size_t>(state.max_iterations));
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) // warm-up, untimed, on other keys
        kept->Localizar(NextCode(seed));
    int64_t found = 0;
    for (auto _ : state) {
        const int code = NextCode(seed);
        timings.Time([&] {
            if (perScan) {
                TProdutos produtos(&g_env->db, &g_env->lookup);
                found += produtos.Localizar(code) && produtos.FieldByName(QStringLiteral("CODIGO")).AsInteger() == code;
            } else {
                found += kept->Localizar(code) && kept->FieldByName(QStringLiteral("CODIGO")).AsInteger() == code;
            }
        });
    }
    if (found != state.iterations())
        state.SkipWithError("a key was not found");
    timings.Report(state);
    state.SetLabel(perScan ? "module per scan" : "module kept");
}
BENCHMARK(BM_AberturaPorChave)->Arg(0)->Arg(1)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_ExistePorChave(benchmark::State& state)
{
    TProdutos produtos(&g_env->db, &g_env->lookup);
    Timings timings(static_cast<size_t>(state.max_iterations));
    uint32_t seed = 777;
    for (int i = 0; i < 2000; ++i) // warm-up, untimed, on other keys
        produtos.Existe(NextCode(seed));
    int64_t found = 0;
    for (auto _ : state) {
        const int code = NextCode(seed);
        timings.Time([&] { found += produtos.Existe(code) ? 1 : 0; });
    }
    if (found != state.iterations())
        state.SkipWithError("a key was not found");
    timings.Report(state);
}
BENCHMARK(BM_ExistePorChave)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// ---- (c) bar-code lookup -------------------------------------------------------------------------

const QString kByBarcode = QStringLiteral("select CODIGO, DESCRICAO, UNIDADE, PRECO, ESTOQUE "
                                          "from BENCH_PRODUTOS where CODIGO_BARRAS = :BARRAS");

bool Lookup(platform::TIBSQL& sql, int code)
{
    sql.ParamByName(QStringLiteral("BARRAS")).SetAsString(Barcode(code));
    sql.ExecQuery();
    const bool ok = !sql.Eof() && sql.Field(0).toInt() == code;
    benchmark::DoNotOptimize(sql.Field(1).toString());
    benchmark::DoNotOptimize(sql.Field(3).toDouble());
    sql.Close();
    return ok;
}

// state.range(0): 0 the statement kept, 1 a statement per scan (from the connection's
// cache), 2 a statement prepared on every scan (the cache emptied first).
void BM_CodigoDeBarras(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    platform::TIBSQL kept(&g_env->db, &g_env->lookup);
    kept.SetSQL(kByBarcode);
    Timings timings(static_cast<size_t>(state.max_iterations));
    uint32_t seed = 4242;
    for (int i = 0; i < 5000; ++i) // warm-up, untimed, on other codes
        Lookup(kept, NextCode(seed));
    int64_t found = 0;
    for (auto _ : state) {
        const int code = NextCode(seed);
        if (mode == 2)
            g_env->db.StatementCache().Clear();
        timings.Time([&] {
            if (mode == 0) {
                found += Lookup(kept, code);
            } else {
                platform::TIBSQL sql(&g_env->db, &g_env->lookup);
                sql.SetSQL(kByBarcode);
                found += Lookup(sql, code);
            }
        });
    }
    if (found != state.iterations())
        state.SkipWithError("a bar code was not found");
    timings.Report(state);
    const char* labels[] = {"statement kept", "statement per scan (cache)", "prepared every scan"};
    state.SetLabel(labels[mode]);
}
BENCHMARK(BM_CodigoDeBarras)->Arg(0)->Arg(1)->Arg(2)->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    return bench::RunBenchmarks(
        argc, argv,
        [&] {
            environment.Start();
            g_env = &environment;
            std::fprintf(stderr, "%s\n", environment.server ? "through the server" : "embedded");
            return true;
        },
        [&] {
            g_env = nullptr;
            environment.Stop();
        });
}
