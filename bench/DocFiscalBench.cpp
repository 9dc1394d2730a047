// A large sale: 1,000 items added to an open document, a subtotal discount by amount
// shared out over them, and the totals taken again.
#include <benchmark/benchmark.h>

#include "commerce/DocFiscal.h"

using commerce::TDFItem;
using commerce::TzvVenda;
using core::Extended;

namespace {

// Builds a whole sale per iteration, from opening the document to reading its totals, and reports
// the rate per item. The change callback is attached before Abrir, so notifications from the
// opening are counted too.
constexpr int kItens = 1000;

void BM_VendaDeMilItens(benchmark::State& state)
{
    int totalChanges = 0;
    for (auto _ : state) {
        TzvVenda venda;
        venda.OnTotalChange = [&totalChanges](commerce::TzvDocFiscal*) { ++totalChanges; };
        venda.Abrir();
        for (int i = 0; i < kItens; ++i) {
            auto item = std::make_unique<TDFItem>(nullptr);
            item->SetCodigo(QString::number(i % 97));
            item->SetLegenda(i % 10 == 0 ? QStringLiteral("S") : QStringLiteral("T1"));
            // Varied prices from 0.50 to 50.49: for i = 1, 7919 % 5000 is 2919, giving 29.69.
            item->SetValorUnit(0.5L + (i * 7919 % 5000) / 100.0L);
            item->SetQuant(1 + (i % 7) * 0.125L);
            venda.Itens().Adicionar(std::move(item));
        }
        // The discount is an amount, 7 % of the subtotal, so the items must be in before it is
        // set.
        venda.SetValorDesconto(venda.GetSubtotal() * 0.07L);
        benchmark::DoNotOptimize(venda.GetTotal());
        benchmark::DoNotOptimize(venda.GetSubtotal());
        benchmark::DoNotOptimize(venda.GetTotalMercadorias());
    }
    benchmark::DoNotOptimize(totalChanges);
    state.SetItemsProcessed(state.iterations() * kItens);
}
BENCHMARK(BM_VendaDeMilItens)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
