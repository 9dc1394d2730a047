// The closing of a paid sale (F9) on the sale screen, stages 1 to 9 in emulator mode: the
// document and its items with their taxes, the payment rows and the till entry (1), the
// issue's flags (2), the movement's text (3), the postings (4, the later units' services
// doing nothing), the sale closed (5), the document regular (6), no print (setting 2, 7), 8,
// 9, each stage committed with its number in the document and the recovery file rewritten,
// the station unbound and the file retired (the final pause 0). The till session is real
// (till 1, operator 5). Untimed: keying the items (each a product of its own) and the cash
// payment, and the next sale's preparation.
// state.range(0): the items of the sale (20, 500).
// Reports "p50_us", "p99_us", "mean_us", "max_us", the process's CPU time per closing
// ("cpu_p50_us", "cpu_p99_us", "cpu_mean_us") and what one closing asked of the database
// ("sql_preparos", "sql_execucoes", "sql_leituras" of cursors' rows, "sql_commits",
// "sql_inicios" of server transactions).
//
//   build-release/bench/bench_fechamento                                embedded engine
//   PDV_TEST_DB_SERVER=127.0.0.1 build-release/bench/bench_fechamento   through the server
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "bench/BenchDatabase.h"
#include "bench/MensagensBench.h"
#include "bench/Timings.h"
#include "tests/sale/LojaFechamento.h"
#include "bench/WidgetBenchMain.h"
#include "commerce/DocFiscal.h"
#include "commerce/Produtos.h"
#include "data/ComandoSql.h"
#include "data/Usuarios.h"
#include "platform/ContadoresSql.h"
#include "salecore/ControladorVenda.h"
#include "salecore/FechamentoVenda.h"
#include "sale/FrmVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "salecore/Caixa.h"

using bench::Tecla;

namespace {

constexpr int kProdutos = 500;

// The checks, printing and TEF of later units cost nothing here; stage 4 posts for real
// unless `semLancamentos` (the stages' own cost, without stock, receivables and commissions).
class ServicosVazios : public salecore::TServicosFechamentoVendaPadrao
{
public:
    explicit ServicosVazios(bool semLancamentos) : m_semLancamentos(semLancamentos) {}
    void VerificarFechamento(salecore::TContextoVenda&) override {}
    void AtualizarPagamentosPedido(salecore::TFechamentoEmCurso&) override {}
    void ImprimirDocumento(salecore::TFechamentoEmCurso&) override {}
    void ConcluirTransacoesTef(salecore::TFechamentoEmCurso&) override {}
    void ImprimirComprovantesFechamento(salecore::TFechamentoEmCurso&) override {}
    void BaixarEstoque(salecore::TFechamentoEmCurso& f, const core::DateTime& dataHora) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::BaixarEstoque(f, dataHora);
    }
    void LancarComissoesPorClasse(salecore::TFechamentoEmCurso& f) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::LancarComissoesPorClasse(f);
    }
    void GerarContasReceber(salecore::TFechamentoEmCurso& f) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::GerarContasReceber(f);
    }
    void LancarComissaoCorretor(salecore::TFechamentoEmCurso& f) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::LancarComissaoCorretor(f);
    }
    void LancarComissaoVendedor(salecore::TFechamentoEmCurso& f) override
    {
        if (!m_semLancamentos)
            salecore::TServicosFechamentoVendaPadrao::LancarComissaoVendedor(f);
    }

private:
    bool m_semLancamentos;
};

class CaixaBench : public sale::ICaixaTelaVenda
{
public:
    explicit CaixaBench(QString arquivo) : m_arquivo(std::move(arquivo)) {}
    sale::TSituacaoCaixaVenda Situacao() override
    {
        sale::TSituacaoCaixaVenda s;
        s.caixaAberto = true;
        s.dataMovimento = m_abertura;
        s.numeroLoja = 1;
        s.numeroCaixa = 1;
        s.modoOperacao = 0; // emulator: no fiscal transmission
        s.permiteDigitarItem = true;
        return s;
    }
    QString NomeOperador() override { return QStringLiteral("OPERADOR"); }
    salecore::TConfiguracaoVenda Configuracao() override
    {
        salecore::TConfiguracaoVenda c;
        c.usarCodBarras = false;
        c.arquivoRecuperacao = m_arquivo;
        return c;
    }
    int QtdeRomaneiosPendentes() override { return 0; }
    void EmitirCupomRomaneioPendente() override {}
    commerce::IProdutosPtr CriarProdutos() override { return std::make_shared<commerce::TProdutosHack>(); }
    void AnexarEventosTef(tef::ITefService&) override {}
    void DesanexarEventosTef(tef::ITefService&) override {}
    salecore::ICaixaMovimentosVenda* MovimentosCaixa() override { return &m_movimentos; }
    void AdicionarRomaneioPendente(int, const core::DateTime&) override {}

private:
    QString m_arquivo;
    QDateTime m_abertura = QDateTime::currentDateTime();
    salecore::TCaixaMovimentosVenda m_movimentos;
};

void Executar(const QString& sql)
{
    data::ExecutarComando(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction(), sql, {});
}

// Company "01", station 1, operator 5, cash and change, the products "1001".."1500" at 2,00
// each with their stock in sector 1, and till 1's session opened by the till module.
bool PrepararLoja()
{
    Executar(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('01', 'LOJA')"));
    Executar(QStringLiteral("insert into TABPARAM (ACODEMPRESA, LVENDERSEMESTOQUE, NFCE_SERIE, NFCE_AMBIENTE) "
                            "values ('01', 'T', 1, 2)"));
    for (const QString& sql : LinhasLojaFechamento())
        Executar(sql);
    platform::TIBSQL produtos(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
    produtos.SetParamCheck(false);
    produtos.SetSQL(QStringLiteral(
        "execute block as declare i integer = 1; begin while (i <= %1) do begin "
        "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, CLASS_FISCAL, ASITUACAOTRIB, "
        "ALEGENDAALIQUOTA, APOSICAOALIQUOTA, AUNIDADE) values (:i, 1000 + :i, '01', 'PRODUTO ' || :i, 2, "
        "'22030000', '000', 'T', '01', 'UN'); "
        "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL, NESTOQINICIAL, "
        "DENCERRAMENTO) values (1000 + :i, '01', 1, 1000000, 1000000, '2024-03-01'); i = i + 1; end end")
                        .arg(kProdutos));
    produtos.ExecQuery();
    produtos.Close();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    core::InitVarConst();
    data::CreateEmpresas();
    data::CreateConfig(QStringLiteral("01"));
    auto usuarios = data::CreateUsuarios();
    usuarios->SetCarregarPermissoesAoPosicionar(false);
    if (!usuarios->Localizar(core::Variant(5)))
        return false;
    salecore::CreateCaixa().AbrirCaixa(QString(), 0, core::DateTime::now());
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    return true;
}

void Digitar(QWidget& form, const QString& texto)
{
    for (QChar c : texto)
        Tecla(form, c == u',' ? Qt::Key_Comma : Qt::Key_0 + c.digitValue(), QString(c));
    Tecla(form, Qt::Key_Return, QStringLiteral("\r"));
}

// A sale of `itens` items, one product each, paid in cash: waiting for F9.
bool VendaPaga(sale::TfrmVenda& form, int itens)
{
    for (int i = 0; i < itens; ++i)
        Digitar(form, QString::number(1001 + i % kProdutos));
    Tecla(form, Qt::Key_F5, QString());
    Digitar(form, QString::number(2 * itens));
    return form.Venda().Itens().Count() == itens &&
           form.Controlador().State() == salecore::TfrmVendaState::vsPagamentoRealizado;
}

void BM_FechamentoVenda(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    const QString backend = server.isEmpty() ? QStringLiteral("embedded") : server;
    if (!bench::CreateBenchDatabase(dir, backend, "[Miscelaneas]\r\nImprimirCupomCaixa=2\r\n") ||
        !bench::OpenGlobalConnection() || !PrepararLoja()) {
        state.SkipWithError("no benchmark database");
        return;
    }
    const bool semLancamentos = state.range(1) == 0;
    core::RegistrarServico<salecore::IServicosFechamentoVenda>(salecore::kServicosFechamentoVenda, std::make_shared<ServicosVazios>(semLancamentos));
    const int itens = static_cast<int>(state.range(0));
    const QString arquivo = dir.filePath(QStringLiteral("venda_bck.dat"));
    bench::TMensagensBenchTemporarias mensagens;
    QString& erro = mensagens->ultima;
    {
        sale::TfrmVenda form(std::make_shared<CaixaBench>(arquivo));
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.Fechamento().SetPausaFinal(0);
        form.show();
        form.setWindowState(Qt::WindowNoState);
        form.resize(1024, 768);
        QApplication::processEvents();
        form.InicializarPdv();

        // The next sale as the timer after the success screen prepares it. That preparation
        // does not yet clear the closing's stage, flags and document (FechamentoSeguidoTest
        // shows the second sale then skipping every stage): cleared here until it does.
        auto proxima = [&] {
            form.Timer2Timer();
            QApplication::processEvents();
            form.Dados().estagio = 0;
            form.Dados().flagsCancelamento = 0;
            form.Dados().notaId = -1;
        };
        // Warm-up, untimed: the statements prepared, the caches filled.
        for (int i = 0; i < 2 && erro.isEmpty(); ++i) {
            if (!VendaPaga(form, itens))
                break;
            Tecla(form, Qt::Key_F9, QString());
            proxima();
        }
        bool fechou = erro.isEmpty();
        bench::Timings timings(static_cast<size_t>(state.max_iterations), true);
        platform::TContagemSql sql;
        int fechamentos = 0;
        for (auto _ : state) {
            state.PauseTiming();
            if (!fechou || !VendaPaga(form, itens)) {
                if (fechou)
                    erro = QStringLiteral("the sale was not keyed and paid (%1 items, state %2) %3")
                               .arg(form.Venda().Itens().Count())
                               .arg(salecore::NomeState(form.Controlador().State()), erro);
                fechou = false;
                state.ResumeTiming();
                break;
            }
            state.ResumeTiming();
            const platform::TContagemSql antes = platform::ContadoresSql().Agora();
            timings.Time([&] { Tecla(form, Qt::Key_F9, QString()); });
            const platform::TContagemSql feito = platform::ContadoresSql().Agora() - antes;
            sql.preparos += feito.preparos;
            sql.execucoes += feito.execucoes;
            sql.leituras += feito.leituras;
            sql.inicios += feito.inicios;
            sql.commits += feito.commits;
            ++fechamentos;
            state.PauseTiming();
            fechou = erro.isEmpty() && form.Dados().estagio == 9 && !QFileInfo::exists(arquivo);
            if (!fechou && erro.isEmpty())
                erro = QStringLiteral("stage %1, recovery file %2")
                           .arg(form.Dados().estagio)
                           .arg(QFileInfo::exists(arquivo) ? QStringLiteral("kept") : QStringLiteral("retired"));
            proxima();
            state.ResumeTiming();
        }
        if (!fechou)
            state.SkipWithError(("a sale was not closed: " + erro).toStdString().c_str());
        timings.Report(state);
        if (fechamentos > 0) {
            const auto media = [&](uint64_t total) { return static_cast<double>(total) / fechamentos; };
            state.counters["sql_preparos"] = media(sql.preparos);
            state.counters["sql_execucoes"] = media(sql.execucoes);
            state.counters["sql_leituras"] = media(sql.leituras);
            state.counters["sql_inicios"] = media(sql.inicios);
            state.counters["sql_commits"] = media(sql.commits);
        }
        state.SetLabel(backend.toStdString() + ", sale of " + std::to_string(itens) + " items" +
                       (semLancamentos ? ", stage 4 without postings" : ", stage 4 posting"));
    }
    core::RemoverServico(salecore::kServicosFechamentoVenda);
    salecore::FreeCaixa();
    data::FreeUsuarios();
    bench::CloseCompany();
}
// Second argument: 1 with stage 4's postings, 0 without them.
BENCHMARK(BM_FechamentoVenda)->Args({20, 1})->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FechamentoVenda)->Args({500, 1})->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FechamentoVenda)->Args({20, 0})->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FechamentoVenda)->Args({500, 0})->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
