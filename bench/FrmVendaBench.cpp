// The scan path the sale screen owns: a bar code's 13 digits and Enter arrive as key events,
// the typed line is shown, Enter reaches the item routine, which adds one item to the on-screen
// receipt, and what the form marked dirty is painted. The database side of an item is measured elsewhere.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <cstdlib>
#include <memory>

#include "bench/Timings.h"
#include "sale/CupomFiscal.h"
#include "sale/FrmVenda.h"
#include "bench/WidgetBenchMain.h"

using bench::ContaPinturas;
using bench::PintarPendente;
using bench::Tecla;

namespace {

const QString kCodigo = QStringLiteral("7891234567895");

class CaixaLivre : public sale::ICaixaTelaVenda
{
public:
    sale::TSituacaoCaixaVenda Situacao() override
    {
        sale::TSituacaoCaixaVenda s;
        s.caixaAberto = true;
        s.dataMovimento = QDateTime::currentDateTime();
        s.numeroLoja = 1;
        s.numeroCaixa = 1;
        s.modoOperacao = 3;
        s.permiteDigitarItem = true;
        return s;
    }
    QString NomeOperador() override { return QStringLiteral("OPERADOR"); }
    salecore::TConfiguracaoVenda Configuracao() override { return {}; }
    int TemaCaixa() override { return 2; }
    int QtdeRomaneiosPendentes() override { return 0; }
    void EmitirCupomRomaneioPendente() override {}
    commerce::IProdutosPtr CriarProdutos() override { return nullptr; }
    void AnexarEventosTef(tef::ITefService&) override {}
    void DesanexarEventosTef(tef::ITefService&) override {}
};

// Stands in for the item routine: one item on the receipt for the scanned code.
class ExecutorItem : public salecore::IExecutorVenda
{
public:
    sale::TCupomFiscal* cupom = nullptr;
    int itens = 0;
    QString ultimo;
    bool ExecutarAcao(salecore::TAcaoVenda) override { return true; }
    bool ExecutarEnter(salecore::TRotinaEnter rotina, const QString& entrada) override
    {
        if (rotina != salecore::TRotinaEnter::NovoItem)
            return false;
        ultimo = entrada;
        cupom->Item(++itens, entrada, 1, 12.99, QStringLiteral("UN"), QStringLiteral("PRODUTO LIDO NO SCANNER"));
        return true;
    }
};

void BM_LeituraCodigoBarras(benchmark::State& state)
{
    ExecutorItem executor;
    sale::TfrmVenda form(std::make_shared<CaixaLivre>());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.SetExecutor(&executor);
    form.show();
    form.setWindowState(Qt::WindowNoState);
    form.resize(1024, 768);
    QApplication::processEvents();
    form.InicializarPdv();
    executor.cupom = form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"));
    auto* entrada = form.findChild<QLabel*>(QStringLiteral("lblEntrada"));
    if (!executor.cupom || !entrada) {
        state.SkipWithError("sale screen without its receipt list or typed line");
        return;
    }
    // A sale already under way: twenty items on the receipt.
    for (int i = 0; i < 20; ++i)
        executor.ExecutarEnter(salecore::TRotinaEnter::NovoItem, kCodigo);
    QApplication::processEvents();

    const int linhas = executor.cupom->count();
    ContaPinturas pinturasEntrada, pinturasCupom;
    entrada->installEventFilter(&pinturasEntrada);
    executor.cupom->viewport()->installEventFilter(&pinturasCupom);
    bool pintou = true;
    bench::Timings timings(static_cast<size_t>(state.max_iterations));
    bool linhaMostrada = true;
    for (auto _ : state) {
        timings.Time([&] {
            for (QChar c : kCodigo)
                Tecla(form, Qt::Key_0 + c.digitValue(), QString(c));
            linhaMostrada = linhaMostrada && entrada->text() == kCodigo;
            Tecla(form, Qt::Key_Return, QStringLiteral("\r"));
            PintarPendente();
        });
        state.PauseTiming();
        pintou = pintou && pinturasEntrada.pinturas > 0 && pinturasCupom.pinturas > 0;
        pinturasEntrada.pinturas = pinturasCupom.pinturas = 0;
        // Back to the same receipt, so every iteration measures the same list.
        while (executor.cupom->count() > linhas)
            delete executor.cupom->takeItem(executor.cupom->count() - 1);
        --executor.itens;
        state.ResumeTiming();
    }
    if (!pintou)
        state.SkipWithError("the typed line or the receipt list was not repainted");
    if (!linhaMostrada || executor.ultimo != kCodigo)
        state.SkipWithError("the typed line or the scanned code did not reach the item routine");
    timings.Report(state);
}
BENCHMARK(BM_LeituraCodigoBarras)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
