// Reading a large result through a query, on an embedded database: a product-shaped table
// of 200,000 rows.
// - the first page: open "select *" and visit its first 20 rows, then close;
// - every row: open and count (every row read and held), with the memory the rows take.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <memory>

#include "platform/Database.h"
#include "platform/IBQuery.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"

namespace {

constexpr int kRows = 200000;
constexpr int kPage = 20;

// Memory in use on the heap, in megabytes.
double HeapMB()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

struct Environment
{
    QTemporaryDir dir;
    platform::TIBDatabase db;
    platform::TIBTransaction tr;

    void Start()
    {
        db.SetDatabaseName(QStringLiteral("embedded:") + dir.filePath(QStringLiteral("fetch.fdb")));
        db.SetParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=ISO8859_1")});
        db.CreateDatabase();
        tr.SetDefaultDatabase(&db);
        platform::RunSqlScript(db, QStringLiteral("create table PRODUTOS (\n"
                                                  "  ID integer not null primary key,\n"
                                                  "  CODIGO varchar(20),\n"
                                                  "  CODBARRA varchar(14),\n"
                                                  "  DESCRICAO varchar(60),\n"
                                                  "  UNIDADE char(3),\n"
                                                  "  PRECO numeric(15,2),\n"
                                                  "  CUSTO numeric(15,4),\n"
                                                  "  ESTOQUE numeric(15,3),\n"
                                                  "  GRUPO integer,\n"
                                                  "  NCM varchar(10),\n"
                                                  "  ATIVO char(1),\n"
                                                  "  ALTERADO timestamp);\n"));
        tr.StartTransaction();
        platform::TIBSQL fill(&db, &tr);
        fill.SetParamCheck(false); // ":i" are the block's variables
        fill.SetSQL(QStringLiteral("execute block as declare i integer = 1; begin "
                                   "while (i <= %1) do begin "
                                   "insert into PRODUTOS values (:i, 'P' || :i, lpad(:i, 13, '7'), "
                                   "'PRODUTO DE TESTE NUMERO ' || :i, 'UN', :i * 0.01, :i * 0.005, mod(:i, 1000), "
                                   "mod(:i, 50), '2106.90.10', 'T', current_timestamp); "
                                   "i = i + 1; end end")
                        .arg(kRows));
        fill.ExecQuery();
        fill.Close();
        tr.Commit();
        tr.StartTransaction();
    }
};

Environment* g_env = nullptr;

void BM_OpenAndFirstPage(benchmark::State& state)
{
    for (auto _ : state) {
        platform::TIBQuery q(&g_env->db, &g_env->tr);
        q.SQL().SetText(QStringLiteral("select * from PRODUTOS"));
        q.Open();
        int seen = 1;
        for (; seen < kPage && !q.Eof(); ++seen)
            q.Next();
        benchmark::DoNotOptimize(q.FieldByName(QStringLiteral("DESCRICAO")).AsString());
        q.Close();
        if (seen != kPage)
            state.SkipWithError("short result");
    }
}
BENCHMARK(BM_OpenAndFirstPage)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ReadEveryRow(benchmark::State& state)
{
    double held = 0;
    for (auto _ : state) {
        const double before = HeapMB();
        platform::TIBQuery q(&g_env->db, &g_env->tr);
        q.SQL().SetText(QStringLiteral("select * from PRODUTOS"));
        q.Open();
        if (q.RecordCount() != kRows)
            state.SkipWithError("wrong count");
        held = HeapMB() - before;
        q.Close();
    }
    state.counters["MB held"] = held;
}
BENCHMARK(BM_ReadEveryRow)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        auto environment = std::make_unique<Environment>();
        g_env = environment.get();
        environment->Start();
        benchmark::RunSpecifiedBenchmarks();
        environment->tr.Rollback();
        environment->db.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
