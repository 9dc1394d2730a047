// The data access layer on an embedded database made from the schema scripts:
// - a business object opened by key, 10,000 times, on a table of 100,000 rows;
// - 100,000 rows inserted through a business object's cached updates (each Save writes its
//   row at once), with the module's own statements and with the generic writer, and
//   committed at the end.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench/BenchDatabase.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/DataSetBizObj.h"
#include "data/LocalConfig.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

// Times two paths of the business objects: opening a row by its key and saving new rows in bulk.
// main lets the station build its tables before the benchmarks run and stop afterwards. The lookup
// benchmark draws repeatable pseudo-random keys through TItens, while BulkInsert is a template run
// with two classes over the same table that differ in how their rows are written. Both insert runs
// share that table, so they keep apart by order number.
constexpr int kTableRows = 100000;
constexpr int kOpens = 10000;
constexpr int kInserts = 100000;

class TItens : public data::TDataSetBizObj
{
public:
    TItens() : TDataSetBizObj({.selectList = "ID, DESCRICAO, VALOR, GRUPO", .fromClause = "TESTE_ITENS", .keyFields = {"ID"}}) {}
    bool Localizar(const core::Variant& key) override { return OpenByKey(key); }
    bool AbrirTodos(const QString& orderBy, int) override { return OpenAll(orderBy); }
    bool Existe(const core::Variant& key) override { return KeyExists(key); }
};

// Written by its own statements.
class TPedidoItensSQL : public data::TDataSetBizObj
{
public:
    // The where clauses take the key from separate OLD_ parameters while set writes the new
    // values, so an update that changes PEDIDO or ITEM can still address the stored row.
    // BulkInsert just adds rows, so the insert statement is the one measured here.
    TPedidoItensSQL()
        : TDataSetBizObj({.fromClause = "TESTE_PEDIDO_ITENS",
                          .keyFields = {"PEDIDO", "ITEM"},
                          .statements = data::TUpdateStatements{
                              .modify = "update TESTE_PEDIDO_ITENS set PEDIDO = :PEDIDO, ITEM = :ITEM, PRODUTO = :PRODUTO, "
                                        "QTDE = :QTDE where PEDIDO = :OLD_PEDIDO and ITEM = :OLD_ITEM",
                              .insert = "insert into TESTE_PEDIDO_ITENS (PEDIDO, ITEM, PRODUTO, QTDE) "
                                        "values (:PEDIDO, :ITEM, :PRODUTO, :QTDE)",
                              .remove = "delete from TESTE_PEDIDO_ITENS where PEDIDO = :OLD_PEDIDO and ITEM = :OLD_ITEM"}})
    {
    }
    bool Localizar(const core::Variant& key) override { return OpenByKey(key); }
    bool AbrirTodos(const QString& orderBy, int) override { return OpenAll(orderBy); }
    bool Existe(const core::Variant& key) override { return KeyExists(key); }
};

// Written by the generic writer.
class TPedidoItensGenerico : public data::TDataSetBizObj
{
public:
    // Same table and key as TPedidoItensSQL but no statements given, so the gap between the two
    // insert figures comes from the writing path.
    TPedidoItensGenerico() : TDataSetBizObj({.fromClause = "TESTE_PEDIDO_ITENS", .keyFields = {"PEDIDO", "ITEM"}}) {}
    bool Localizar(const core::Variant& key) override { return OpenByKey(key); }
    bool AbrirTodos(const QString& orderBy, int) override { return OpenAll(orderBy); }
    bool Existe(const core::Variant& key) override { return KeyExists(key); }
};

void BM_LocalizarPorChave(benchmark::State& state)
{
    TItens items;
    uint32_t seed = 12345;
    int64_t found = 0;
    for (auto _ : state) {
        // A fixed seed gives the same key sequence on every run. The unsigned product wraps modulo
        // 2^32, which is well defined.
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, so the lowest eight are dropped. The
        // result lies in 1 to kTableRows: the first seed becomes 3554416254, shifted 13884438,
        // remainder 84438, key 84439.
        const int key = static_cast<int>((seed >> 8) % kTableRows) + 1;
        found += items.Localizar(key) ? 1 : 0;
    }
    // A miss would make the lookup cheaper and the rate misleading, so a single one marks the run
    // as failed.
    if (found != state.iterations())
        state.SkipWithError("a key was not found");
    state.counters["opens/s"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LocalizarPorChave)->Iterations(kOpens)->Unit(benchmark::kMicrosecond);

template <typename Module>
void BulkInsert(benchmark::State& state, int pedido)
{
    for (auto _ : state) {
        // Made inside the timed loop, so the module's construction and destruction count in the
        // figure.
        Module lines;
        for (int item = 1; item <= kInserts; ++item) {
            lines.Insert();
            lines.FieldByName("PEDIDO").SetAsInteger(pedido);
            lines.FieldByName("ITEM").SetAsInteger(item);
            lines.FieldByName("PRODUTO").SetAsString(QStringLiteral("P%1").arg(item));
            // Quantities cycle through 1 to 7: item 6 gets 7, item 7 gets 1.
            lines.FieldByName("QTDE").SetAsInteger(item % 7 + 1);
            lines.Save();
        }
        data::Connection().GetDefaultTransaction()->CommitRetaining();
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(kInserts) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_InsercaoEmMassaComandosProprios(benchmark::State& state)
{
    BulkInsert<TPedidoItensSQL>(state, 1);
}
// One iteration, because a second would insert the same PEDIDO and ITEM pairs again.
BENCHMARK(BM_InsercaoEmMassaComandosProprios)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InsercaoEmMassaGravadorGenerico(benchmark::State& state)
{
    // Order 2 keeps these keys clear of the rows already committed under order 1.
    BulkInsert<TPedidoItensGenerico>(state, 2);
}
BENCHMARK(BM_InsercaoEmMassaGravadorGenerico)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::TestItemsStation station;
    return bench::RunBenchmarks(argc, argv, [&] { return station.Start(kTableRows); }, [&] { station.Stop(); });
}
