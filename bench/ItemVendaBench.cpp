// One scanned item through the whole sale screen on the register of a large shop (1,000,000
// products, db/tools/gerar_produtos.sql, made sellable by item_venda.sql; kept in
// PDV_BENCH_DIR): 13 digit keys and Enter as key events on a TfrmVenda, the product looked up
// by barcode on the screen's own products module, priced, checked, added to the sale document
// and the receipt list, the labels written, the sale recovery file rewritten (atomically, with
// its fsync) in the bench's temporary folder, and what the form marked
// dirty repainted. Each scan another product.
// state.range(0): the items the sale already holds (1: a sale just started, 100: a long one).
// Reports "p50_us", "p99_us", "mean_us", "max_us", the process's CPU time a scan ("cpu_p50_us",
// "cpu_p99_us", "cpu_mean_us"; the recovery file's writer thread included) and the statements
// a scan asks of the database ("sql_preparos", "sql_execucoes", "sql_leituras", "sql_inicios")
// with its round trips to a server ("viagens").
//
//   build-release/bench/bench_item_venda                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build-release/bench/bench_item_venda   through the server
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <utility>

#include "bench/BenchDatabase.h"
#include "bench/MensagensBench.h"
#include "bench/ProdutosGerados.h"
#include "bench/Timings.h"
#include "bench/ViagensRede.h"
#include "commerce/Produtos.h"
#include "data/Empresas.h"
#include "platform/ContadoresSql.h"
#include "sale/CupomFiscal.h"
#include "sale/FrmVenda.h"
#include "bench/WidgetBenchMain.h"

using bench::ContaPinturas;
using bench::PintarPendente;
using bench::Tecla;

namespace {

class CaixaLivre : public sale::ICaixaTelaVenda
{
public:
    // The sale recovery file the screen rewrites at every item ("" for none).
    explicit CaixaLivre(QString arquivoRecuperacao) : m_arquivo(std::move(arquivoRecuperacao)) {}
    sale::TSituacaoCaixaVenda Situacao() override
    {
        sale::TSituacaoCaixaVenda s;
        s.caixaAberto = true;
        s.dataMovimento = m_abertura; // the till's day, as the till module keeps it
        s.numeroLoja = 1;
        s.numeroCaixa = 1;
        s.modoOperacao = 3;
        s.permiteDigitarItem = true;
        return s;
    }
    QString NomeOperador() override { return QStringLiteral("OPERADOR"); }
    salecore::TConfiguracaoVenda Configuracao() override
    {
        salecore::TConfiguracaoVenda c;
        c.arquivoRecuperacao = m_arquivo;
        return c;
    }
    int TemaCaixa() override { return 2; }
    int QtdeRomaneiosPendentes() override { return 0; }
    void EmitirCupomRomaneioPendente() override {}
    commerce::IProdutosPtr CriarProdutos() override { return std::make_shared<commerce::TProdutosHack>(); }
    void AnexarEventosTef(tef::ITefService&) override {}
    void DesanexarEventosTef(tef::ITefService&) override {}

private:
    QString m_arquivo;
    QDateTime m_abertura = QDateTime::currentDateTime();
};

void Escanear(sale::TfrmVenda& form, const QString& codigo)
{
    for (QChar c : codigo)
        Tecla(form, Qt::Key_0 + c.digitValue(), QString(c));
    Tecla(form, Qt::Key_Return, QStringLiteral("\r"));
}

void BM_ItemEscaneado(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    const QString backend = server.isEmpty() ? QStringLiteral("embedded") : server;
    const QString file = bench::KeptDatabase(
        QStringLiteral("item_venda"), {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)},
        {QStringLiteral(PDV_GERADOR_PRODUTOS), QStringLiteral(PDV_BENCH_SCRIPT)});
    if (!bench::StartStation(dir, backend, {}, file) || !bench::OpenCompany(file, backend)) {
        state.SkipWithError("no benchmark database");
        return;
    }
    bench::TMensagensBenchTemporarias mensagens;
    QString& erro = mensagens->ultima;
    {
        // PDV_BENCH_SEM_RECUPERACAO=1 leaves the recovery file out, to show what its write costs.
        const bool semRecuperacao = qEnvironmentVariableIntValue("PDV_BENCH_SEM_RECUPERACAO") != 0;
        const QString arquivo = semRecuperacao ? QString() : dir.filePath(QStringLiteral("venda_bck.dat"));
        sale::TfrmVenda form(std::make_shared<CaixaLivre>(arquivo));
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        form.setWindowState(Qt::WindowNoState);
        form.resize(1024, 768);
        QApplication::processEvents();
        form.InicializarPdv();

        const int jaNaVenda = static_cast<int>(state.range(0));
        uint32_t seed = 99u + static_cast<uint32_t>(jaNaVenda);
        for (int i = 0; i < jaNaVenda; ++i)
            Escanear(form, bench::CodBarrasGerado(bench::ProximoProdutoGerado(seed)));
        auto* cupom = form.findChild<sale::TCupomFiscal*>(QStringLiteral("lbxCupom"));
        const int linhas = cupom->count();
        auto voltar = [&] {
            form.Venda().Itens().Remover(form.Venda().Itens().Last());
            while (cupom->count() > linhas)
                delete cupom->takeItem(cupom->count() - 1);
        };
        for (int i = 0; i < 200; ++i) { // warm-up, untimed, then back to the same sale
            Escanear(form, bench::CodBarrasGerado(bench::ProximoProdutoGerado(seed)));
            voltar();
        }
        QApplication::processEvents();
        const int itens = form.Venda().Itens().Count();
        ContaPinturas pinturasEntrada, pinturasCupom;
        if (auto* entrada = form.findChild<QLabel*>(QStringLiteral("lblEntrada")))
            entrada->installEventFilter(&pinturasEntrada);
        cupom->viewport()->installEventFilter(&pinturasCupom);
        bool pintou = true;
        bench::Timings timings(static_cast<size_t>(state.max_iterations), true);
        platform::TContagemSql sql;
        uint64_t viagens = 0;
        double escaneados = 0;
        for (auto _ : state) {
            const QString codigo = bench::CodBarrasGerado(bench::ProximoProdutoGerado(seed));
            const platform::TContagemSql antes = platform::ContadoresSql().Agora();
            const uint64_t segmentos = bench::SegmentosEnviados();
            timings.Time([&] {
                Escanear(form, codigo);
                PintarPendente();
            });
            viagens += bench::SegmentosEnviados() - segmentos;
            const platform::TContagemSql feito = platform::ContadoresSql().Agora() - antes;
            sql.preparos += feito.preparos;
            sql.execucoes += feito.execucoes;
            sql.leituras += feito.leituras;
            sql.inicios += feito.inicios;
            ++escaneados;
            state.PauseTiming();
            pintou = pintou && pinturasEntrada.pinturas > 0 && pinturasCupom.pinturas > 0;
            pinturasEntrada.pinturas = pinturasCupom.pinturas = 0;
            // Back to the same sale, so every iteration measures the same one.
            if (form.Venda().Itens().Count() != itens + 1)
                break;
            voltar();
            state.ResumeTiming();
        }
        if (!erro.isEmpty() || form.Venda().Itens().Count() != itens)
            state.SkipWithError(("an item was not sold: " + erro).toStdString().c_str());
        timings.Report(state);
        if (escaneados > 0) {
            state.counters["sql_preparos"] = static_cast<double>(sql.preparos) / escaneados;
            state.counters["sql_execucoes"] = static_cast<double>(sql.execucoes) / escaneados;
            state.counters["sql_leituras"] = static_cast<double>(sql.leituras) / escaneados;
            state.counters["sql_inicios"] = static_cast<double>(sql.inicios) / escaneados;
            state.counters["viagens"] = static_cast<double>(viagens) / escaneados;
        }
        if (!pintou)
            state.SkipWithError("the typed line or the receipt list was not repainted");
        if (!semRecuperacao && !QFileInfo::exists(arquivo))
            state.SkipWithError("the recovery file was not written");
        state.SetLabel(backend.toStdString() + ", sale of " + std::to_string(jaNaVenda) + " items" +
                       (semRecuperacao ? ", no recovery file" : ", recovery file"));
    }
    bench::CloseCompany();
}
BENCHMARK(BM_ItemEscaneado)->Arg(1)->Arg(100)->Iterations(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
