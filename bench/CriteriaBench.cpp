// A search by criteria on an embedded database made from the schema scripts, a table of
// 100,000 rows, a new value each time: the condition written with its values as literals
// (a new statement text to prepare for every value) against the same criteria bound as
// parameters (one text, prepared once by the query and reused).
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>

#include "bench/BenchDatabase.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Criteria.h"
#include "data/LocalConfig.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

constexpr int kTableRows = 100000;
constexpr int kSearches = 10000;

// A key and its group, as a scan would look an item up.
data::ICriteriaPtr Criteria(int key)
{
    const data::ICriteriaPtr criteria = data::CriteriaFactory()->NovaCriteria();
    criteria->Add(data::Restricoes()->Igual(QStringLiteral("ID"), key, data::ft::Integer))
        ->Add(data::Restricoes()->Igual(QStringLiteral("GRUPO"), key % 10, data::ft::Integer));
    return criteria;
}

template <typename Open>
void Search(benchmark::State& state, Open open)
{
    const data::IConsultaPtr query = data::ConsultaFactory()->NewConsulta();
    uint32_t seed = 12345;
    int64_t found = 0;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const int key = static_cast<int>((seed >> 8) % kTableRows) + 1;
        open(*query, Criteria(key));
        found += query->IsEmpty() ? 0 : 1;
        query->Close();
    }
    if (found != state.iterations())
        state.SkipWithError("a key was not found");
}

void BM_CriteriosComLiterais(benchmark::State& state)
{
    Search(state, [](data::IConsulta& query, const data::ICriteriaPtr& criteria) {
        query.GetSQL().SetText(QStringLiteral("select ID, DESCRICAO from TESTE_ITENS where ") + criteria->GetCriteriaText());
        query.Open();
    });
}
BENCHMARK(BM_CriteriosComLiterais)->Iterations(kSearches)->Unit(benchmark::kMicrosecond);

void BM_CriteriosComParametros(benchmark::State& state)
{
    Search(state, [](data::IConsulta& query, const data::ICriteriaPtr& criteria) {
        const data::ISQLObjPtr builder = query.GetSQLBuilder();
        builder->SetFields(QStringLiteral("ID, DESCRICAO"));
        builder->SetFrom(QStringLiteral("TESTE_ITENS"));
        builder->SetCriteria(criteria);
        builder->Build();
        query.Open();
    });
}
BENCHMARK(BM_CriteriosComParametros)->Iterations(kSearches)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::TestItemsStation station;
    return bench::RunBenchmarks(argc, argv, [&] { return station.Start(kTableRows); }, [&] { station.Stop(); });
}
