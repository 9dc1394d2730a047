// The on-screen receipt list holding 200 lines: one more item (its two lines) added and the
// list painted at once, as after every item keyed on the sale screen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench/Timings.h"
#include "sale/CupomFiscal.h"
#include "bench/WidgetBenchMain.h"

namespace {

void BM_ItemComRepintura(benchmark::State& state)
{
    sale::TCupomFiscal cupom;
    cupom.resize(420, 600);
    cupom.show();
    for (int i = 1; i <= 100; ++i)
        cupom.Item(i, QStringLiteral("7891234567890"), 1.5, 12.99, QStringLiteral("UN"),
                   QStringLiteral("PRODUTO DE TESTE COM DESCRIÇÃO LONGA %1").arg(i));
    QApplication::processEvents();
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        timings.Time([&] {
            cupom.Item(101, QStringLiteral("7891234567890"), 2, 3.49, QStringLiteral("KG"),
                       QStringLiteral("QUEIJO MUÇARELA FATIADO ESPECIAL DA CASA"));
            cupom.viewport()->repaint();
        });
        state.PauseTiming();
        // Back to 200 lines, so every iteration measures the same list.
        delete cupom.takeItem(cupom.count() - 1);
        delete cupom.takeItem(cupom.count() - 1);
        state.ResumeTiming();
    }
    timings.Report(state);
}
BENCHMARK(BM_ItemComRepintura)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
