/*
 * Checks three printed reports of a till session: the analytic movement list, the detailed closing
 * and the synthetic closing. The first group of tests fills a report by hand with a company header
 * and data, runs Gerar, and then compares the pages' text or their recorded drawing with the
 * expected rows, colours and positions. The second group goes through the static Executar
 * launchers on a database session, where a registered preview class catches the page count and
 * text in static lists instead of opening a window. Those lists outlive a test, so the database
 * fixture clears them and registers the preview before each test and takes it out again
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "../data/StationFixture.h"
#include "../salecore/SessaoRelatorioFixture.h"
#include "../ui/GravadorPintura.h"
#include "../ui/TextoPdf.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/JsonValue.h"
#include "records/CodigoPagamento.h"
#include "shell/RelFechamentoCaixa.h"
#include "shell/RelFechamentoCaixaSintetico.h"
#include "shell/RelMovimCxAnalit.h"
#include "tests/nfe_xml/FusoDoProcesso.h"
#include "ui/ReportPages.h"

// Texts in failure messages as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// The overload stands in the namespace of QString itself because gtest finds PrintTo through
// argument-dependent lookup; anywhere else it would be passed over.
QT_END_NAMESPACE

namespace {

using core::DateTime;
using testutil::GravarPagina;
using testutil::TDesenhoGravado;

// A fixed header for the reports built by hand. The launcher tests don't use it: their company
// name comes from the database.
ui::TCabecalhoEmpresa Empresa()
{
    ui::TCabecalhoEmpresa c;
    c.nome = QStringLiteral("LOJA DE TESTE");
    c.endereco = QStringLiteral("Rua A, 10, Centro, Campinas, SP");
    c.fone = QStringLiteral("(19) 3333-4444");
    return c;
}

// A moment in January 2024; only the day and the time vary. Hora(31, 9, 15, 30) is 31/01/2024
// 09:15:30, and without the last argument the seconds are zero, which the reports print as ":00".
DateTime Hora(int dia, int hora, int minuto, int segundo = 0)
{
    return DateTime::encodeDateTime(2024, 1, dia, hora, minuto, segundo, 0);
}

// The lines of the text holding the word, blanks collapsed.
QStringList LinhasCom(const QString& texto, const QString& palavra)
{
    // Matches keep the order of the text, so comparing the whole list also proves that no further
    // line holds the word.
    QStringList achadas;
    for (const QString& linha : texto.split(u'\n')) {
        // The word is sought in the collapsed line, so it must be written with single blanks. A
        // blank at its end counts too: "Total " finds "Total 100,00" but neither "Totais" nor a
        // line that ends in "Total".
        if (linha.simplified().contains(palavra))
            achadas << linha.simplified();
    }
    return achadas;
}

// Base of the tests that need a local configuration but no database: each of them hands its rows
// straight to the report.
class RelatoriosCaixaTest : public StationFixture
{
protected:
    // The order matters: the base fixture comes first, then the ini file is written and its path
    // made known, and only then is the configuration created.
    void SetUp() override
    {
        StationFixture::SetUp();
        WriteIni("[ImpressoraRelatorios]\r\nNome_Imp_Padrao=\r\n");
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
    }

    // Saves a picture of a report under the given name. PDV_RENDER_DIR must be a macro that
    // expands to a string literal, since QStringLiteral accepts nothing else.
    static void Retratar(const ui::TReportPages& paginas, const QString& nome)
    {
        testutil::RetratarPagina(paginas, 1, QStringLiteral(PDV_RENDER_DIR), nome);
    }
};

// ---- analytic movement report --------------------------------------------------------------------

std::vector<salecore::TLinhaMovimentoAnalitico> MovimentosAnaliticos()
{
    // Three rows chosen for their sums: 100 in, nothing, 30 out, which leaves a balance of 70.
    // Fields not set here are the ones expected as "-", except the coupon and the order number,
    // which are expected blank.
    salecore::TLinhaMovimentoAnalitico abertura;
    abertura.hora = Hora(31, 8, 0, 5);
    abertura.descricao = QStringLiteral("ABERTURA DO CAIXA");
    abertura.nomeUsuario = QStringLiteral("MARIA");
    abertura.vrEntrada = 100;

    // No amount on either side, so this row ends in "- -" and leaves the totals alone.
    salecore::TLinhaMovimentoAnalitico venda;
    venda.hora = Hora(31, 9, 15, 30);
    venda.descricao = QStringLiteral("VENDA ENTREGA");
    venda.nomeUsuario = QStringLiteral("MARIA");
    venda.numCupom = QStringLiteral("000012");
    venda.numPedido = QStringLiteral("PV00000000123");
    venda.numEntrega = 7;
    // Seven digits, one more than the six that link numbers are padded to: it must come out whole
    // as 1234567, while delivery 7 in the same row becomes 000007.
    venda.numRecebimento = 1234567;

    salecore::TLinhaMovimentoAnalitico sangria;
    sangria.hora = Hora(31, 17, 45);
    sangria.descricao = QStringLiteral("SANGRIA");
    sangria.nomeUsuario = QStringLiteral("JOAO");
    sangria.vrSaida = 30;
    // Lands in the DSP column, the third of the six link columns, hence "- - 000003 - - -" in the
    // expected row.
    sangria.numDespesa = 3;
    return {abertura, venda, sangria};
}

// The session and till numbers under the company, one row per movement with "-" for no link
// and no amount, the totals and the running balance; the same in any time zone and run after
// run.
TEST_F(RelatoriosCaixaTest, AnaliticoLinhasTotaisESaldo)
{
    for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
        SCOPED_TRACE(fuso);
        // Set before the report is built and alive until the end of the pass, so both the
        // generation and the reading of the text happen in this zone.
        const testutil::TFusoDoProcesso zona(fuso);
        shell::TqrMovimCxAnalit relatorio(3, 45);
        relatorio.SetCabecalhoEmpresa(Empresa());
        relatorio.SetLinhas(MovimentosAnaliticos());
        // The same object is run twice. Sums carried over from the first run would give a balance
        // of 140 instead of 70, and pages kept from it would break the page count checked below.
        for (int execucao = 0; execucao < 2; ++execucao) {
            relatorio.Gerar();
            EXPECT_NEAR(relatorio.Saldo(), 70, 1e-9);
        }
        // An assertion that stops the test, because Page(0) is read right after it.
        ASSERT_EQ(relatorio.Paginas().PageCount(), 1);
        // A4 lying on its side; the synthetic report below is expected upright.
        EXPECT_EQ(relatorio.Paginas().Page(0).SizeMm(), QSizeF(297, 210));
        const QString texto = testutil::TextoDoRelatorio(relatorio.Paginas());
        EXPECT_TRUE(texto.contains(QString::fromUtf8("MOVIMENTAÇÃO DO CAIXA (ANALÍTICO)")));
        EXPECT_TRUE(texto.contains(QString::fromUtf8("Nº Sessão: 000045"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromUtf8("Nº PDV   : 003"))) << texto.toStdString();
        // Comparing with a list of one line also shows that the column heading is printed once on
        // the single page.
        EXPECT_EQ(LinhasCom(texto, QStringLiteral("Data/Hora Descrição")),
                  QStringList{QString::fromUtf8(
                      "Data/Hora Descrição Cupom Pedido REC PGT DSP ADI RES ENT Usuário Entradas Saídas")});
        EXPECT_EQ(LinhasCom(texto, QStringLiteral("ABERTURA")),
                  QStringList{QStringLiteral("31/01/24 08:00:05 ABERTURA DO CAIXA - - - - - - MARIA 100,00 -")});
        EXPECT_EQ(LinhasCom(texto, QStringLiteral("ENTREGA")),
                  QStringList{QStringLiteral(
                      "31/01/24 09:15:30 VENDA ENTREGA 000012 PV00000000123 1234567 - - - - 000007 MARIA - -")});
        EXPECT_EQ(LinhasCom(texto, QStringLiteral("SANGRIA")),
                  QStringList{QStringLiteral("31/01/24 17:45:00 SANGRIA - - 000003 - - - JOAO - 30,00")});
        // Only amounts enter the totals: 100,00 from the opening and 30,00 from the withdrawal.
        EXPECT_EQ(LinhasCom(texto, QStringLiteral("Total:")), QStringList{QStringLiteral("Total: 100,00 30,00")});
        EXPECT_EQ(LinhasCom(texto, QStringLiteral("Saldo:")), QStringList{QStringLiteral("Saldo: 70,00")});
    }
}

// A session without movements prints nothing; many rows go on over pages with their
// headings, and the balance runs across them.
TEST_F(RelatoriosCaixaTest, AnaliticoVazioOuEmVariasPaginas)
{
    // No rows means no page at all here, unlike the detailed closing report, which still gives one
    // page for an empty session.
    shell::TqrMovimCxAnalit vazio(3, 45);
    vazio.SetCabecalhoEmpresa(Empresa());
    vazio.SetLinhas({});
    vazio.Gerar();
    EXPECT_EQ(vazio.Paginas().PageCount(), 0);

    std::vector<salecore::TLinhaMovimentoAnalitico> linhas;
    // One row a minute: row 0 at 08:00, row 59 at 08:59, row 60 at 09:00 and row 119 at 09:59.
    for (int i = 0; i < 120; ++i) {
        salecore::TLinhaMovimentoAnalitico l;
        l.hora = Hora(31, 8 + i / 60, i % 60);
        // Three digits with leading zeros, MOV 001 to MOV 120, so that no name is part of another.
        // Unpadded, "MOV 1" would also be counted inside "MOV 10" and the count of one below would
        // fail.
        l.descricao = QStringLiteral("MOV %1").arg(i + 1, 3, 10, QChar(u'0'));
        // 120 rows of 1,10 make 132,00. The value has no exact binary form, so the printed balance
        // also shows that the small errors of the long sum don't reach the cents.
        l.vrEntrada = 1.10;
        linhas.push_back(l);
    }
    shell::TqrMovimCxAnalit relatorio(3, 45);
    relatorio.SetCabecalhoEmpresa(Empresa());
    relatorio.SetLinhas(linhas);
    relatorio.Gerar();
    ASSERT_GE(relatorio.Paginas().PageCount(), 3);
    const QString texto = testutil::TextoDoRelatorio(relatorio.Paginas());
    // "Entradas" stands in the column heading, so as many hits as pages means one heading on each
    // page. The session number is counted the same way for the page header.
    EXPECT_EQ(texto.count(QStringLiteral("Entradas")), relatorio.Paginas().PageCount());
    EXPECT_EQ(texto.count(QString::fromUtf8("Nº Sessão: 000045")), relatorio.Paginas().PageCount());
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(texto.count(QStringLiteral("MOV %1").arg(i + 1, 3, 10, QChar(u'0'))), 1) << i;
    // A list of one line: the balance is printed once for the whole report, not once a page.
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("Saldo:")), QStringList{QStringLiteral("Saldo: 132,00")});
    Retratar(relatorio.Paginas(), QStringLiteral("relatorio_movimento_analitico"));
}

// ---- detailed closing report ---------------------------------------------------------------------

salecore::TRelatorioFechamentoCaixa SessaoCompleta()
{
    // One session with a row for each section of the detailed report, so that every heading
    // appears. Both the section test and the details test use it, so a changed value here has to
    // be followed in the expected rows of both.
    salecore::TRelatorioFechamentoCaixa d;
    d.sessaoEncontrada = true;
    d.numeroCaixa = 3;
    d.sessaoId = 45;
    d.dataMovimento = DateTime::encodeDate(2024, 1, 31);
    d.codOperador = 7;
    d.nomeOperador = QStringLiteral("MARIA");

    salecore::TLinhaVendaFechamento venda;
    venda.documento = QStringLiteral("000101");
    venda.pedido = QStringLiteral("PV0000000123");
    // Differs on purpose from the 90 of the payment forms: the row prints 100,00 under the coupon
    // value and 90,00 under the total, so a mix-up of the two would show.
    venda.valorContabil = 100;
    venda.formas.dinheiro = 40; // 50 in cash, 10 back out in cash
    venda.formas.cartao = 50;
    venda.formas.total = 90;
    venda.detalhe.dhEmissao = Hora(31, 9, 15, 30);
    venda.detalhe.nomeVendedor = QStringLiteral("VENDEDOR DA VENDA");
    d.vendas.push_back(venda);

    // A cancelled sale keeps its amounts and repeats them under the cancelled column. The sales
    // totals include it: 100 + 30 = 130 in coupons, 40 + 30 = 70 in cash, 90 + 30 = 120 overall
    // and 30 cancelled.
    salecore::TLinhaVendaFechamento cancelada;
    cancelada.documento = QStringLiteral("000102");
    // An order number of zeros is printed as it stands, not as "-"; the search for "000102 0"
    // relies on it.
    cancelada.pedido = QStringLiteral("0000000000");
    cancelada.valorContabil = 30;
    cancelada.cancelada = true;
    cancelada.formas.dinheiro = 30;
    cancelada.formas.total = 30;
    cancelada.formas.cancelado = 30;
    cancelada.detalhe.dhEmissao = Hora(31, 10, 0);
    cancelada.detalhe.numEntrega = 8;
    // The blank at the end is harmless to the comparison, which collapses blanks before looking
    // for "Entrega: 000008 Cancelada".
    cancelada.detalhe.statusEntrega = QStringLiteral("Cancelada ");
    cancelada.detalhe.codCliente = 45;
    cancelada.detalhe.nomeCliente = QStringLiteral("CLIENTE DA VENDA");
    d.vendas.push_back(cancelada);

    // No delivery and no customer are set, yet the detail line of an order is expected to show
    // both labels, which a sale leaves out.
    salecore::TLinhaPedidoFechamento pedido;
    pedido.documento = QStringLiteral("PV0000000555");
    pedido.valorPedido = 80;
    pedido.formas.dinheiro = 80;
    pedido.formas.total = 80;
    pedido.detalhe.dhEmissao = Hora(31, 11, 0);
    pedido.detalhe.nomeVendedor = QStringLiteral("VENDEDOR DO PEDIDO");
    d.pedidos.push_back(pedido);

    salecore::TLinhaRecebimentoFechamento recebimento;
    recebimento.numRecebimento = 12;
    recebimento.valor = 25;
    // The only amount in Pix, which puts the 25,00 one column to the right of cash: "25,00 - 25,00
    // - ...".
    recebimento.formas.pix = 25;
    recebimento.formas.total = 25;
    recebimento.dhPgto = Hora(31, 12, 0);
    recebimento.codCliente = 46;
    recebimento.nomeCliente = QStringLiteral("CLIENTE DO TITULO");
    d.recebimentos.push_back(recebimento);

    salecore::TLinhaPagamentoFechamento pagamento;
    pagamento.numPagamento = 7;
    pagamento.documento = QStringLiteral("NF 123");
    pagamento.valor = 60;
    pagamento.formas.dinheiro = 60;
    pagamento.formas.total = 60;
    pagamento.dhPgto = Hora(31, 13, 0);
    pagamento.codFornecedor = 9;
    pagamento.nomeFornecedor = QStringLiteral("FORNECEDOR X");
    d.pagamentos.push_back(pagamento);

    salecore::TLinhaMovimentoFechamento suprimento;
    suprimento.dataHora = Hora(31, 8, 0);
    suprimento.descricao = QStringLiteral("SUPRIMENTO INICIAL");
    suprimento.valor = 100;
    d.suprimentos.push_back(suprimento);

    salecore::TLinhaMovimentoFechamento sangria;
    sangria.dataHora = Hora(31, 14, 0);
    sangria.descricao = QStringLiteral("SANGRIA DA TARDE");
    sangria.descFormaPgto = QStringLiteral("DINHEIRO");
    sangria.valor = 20;
    d.sangrias.push_back(sangria);

    // Copied from the withdrawal, so it keeps the time 14:00 and the form DINHEIRO; only what
    // differs is set again. The next two movements start from the same copy, so a change to the
    // withdrawal's time or form reaches all of them.
    salecore::TLinhaMovimentoFechamento despesa = sangria;
    despesa.descricao = QStringLiteral("DESPESA CAFE");
    despesa.valor = 15;
    d.despesas.push_back(despesa);

    salecore::TLinhaMovimentoFechamento adiantamento = sangria;
    adiantamento.descricao = QStringLiteral("ADIANTAMENTO");
    adiantamento.valor = 40;
    adiantamento.codCliente = 47;
    adiantamento.nomeCliente = QStringLiteral("CLIENTE DO ADIANTAMENTO");
    d.adiantamentos.push_back(adiantamento);

    // Starts from the withdrawal and not from the advance above, so it doesn't inherit customer
    // 47.
    salecore::TLinhaMovimentoFechamento ressarcimento = sangria;
    ressarcimento.descricao = QStringLiteral("RESSARCIMENTO");
    ressarcimento.valor = 10;
    // Appears as "DOCUMENTO: 000003" in the detail lines, so only with the details switched on.
    ressarcimento.numero = 3;
    ressarcimento.observacoes = QStringLiteral("TROCA DE MERCADORIA");
    ressarcimento.codCliente = 48;
    ressarcimento.nomeCliente = QStringLiteral("CLIENTE DO RESSARCIMENTO");
    d.ressarcimentos.push_back(ressarcimento);

    salecore::TLinhaOperacaoCartaoPos pos;
    pos.serial = QStringLiteral("POS123");
    pos.op = QStringLiteral("V");
    pos.documento = QStringLiteral("000101");
    pos.tipo = QString::fromUtf8("Déb");
    pos.nsu = QStringLiteral("123456");
    pos.numAut = QStringLiteral("AUT9");
    pos.valor = 50;
    pos.qtdParcelas = 1;
    d.operacoesPos.push_back(pos);

    // The summary has its own figures, not the sums of the rows above: 1.234,50 + 25,00 gives the
    // expected 1.259,50. The first amount is over a thousand so that the thousands separator is
    // checked too.
    d.resumoFormas.push_back({records::TCodigoPagamento::TextoDoNumero(0), QStringLiteral("DINHEIRO"), 1234.5});
    d.resumoFormas.push_back({records::TCodigoPagamento::TextoDoNumero(4), QStringLiteral("BOLETO"), 25});
    return d;
}

// Every section in order under its heading, "-" for the zero amounts of the first four, the
// per-form amounts of a sale on one row, the totals, the cancelled sale in red.
TEST_F(RelatoriosCaixaTest, FechamentoDetalhadoSecoesELinhas)
{
    // The last argument switches the detail lines on.
    shell::TqrFechamentoCaixa relatorio(3, 45, true);
    relatorio.SetCabecalhoEmpresa(Empresa());
    relatorio.SetDados(SessaoCompleta());
    relatorio.Gerar();
    ASSERT_EQ(relatorio.Paginas().PageCount(), 2);
    const QString texto = testutil::TextoDoRelatorio(relatorio.Paginas());

    // Each heading is sought from just past the one before, so being present isn't enough: the
    // order must hold as well. The start at -1 makes the first search begin at position 0, and a
    // missing heading returns -1, which fails the comparison.
    int anterior = -1;
    for (const char* titulo :
         {"RELATÓRIO DE FECHAMENTO DE CAIXA (DETALHADO)", "Nº Sessão", "Vendas", "Pedidos", "Recebimentos",
          "Pagamentos", "Suprimentos", "Sangrias", "Despesas", "Adiantamentos", "Ressarcimentos",
          "Operações no Cartão (POS)", "Resumo por Forma de Pagamento"}) {
        const int posicao = texto.indexOf(QString::fromUtf8(titulo), anterior + 1);
        EXPECT_GT(posicao, anterior) << titulo << "\n" << texto.toStdString();
        anterior = posicao;
    }
    EXPECT_EQ(LinhasCom(texto, QString::fromUtf8("Nº Sessão")),
              QStringList{QString::fromUtf8("Nº Sessão 000045 Data Mov. 31/01/2024 Operador 007-MARIA")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("Documento Pedido")),
              QStringList{QString::fromUtf8("Documento Pedido Vr Cupom Dinheiro Pix Cheque Boleto Duplicata Cartão "
                                            "Vale Créd. Outros Total Cancelado")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("000101 PV")),
              QStringList{QStringLiteral("000101 PV0000000123 100,00 40,00 - - - - 50,00 - - 90,00 -")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("000102 0")),
              QStringList{QStringLiteral("000102 0000000000 30,00 30,00 - - - - - - - 30,00 30,00")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("PV0000000555")),
              QStringList{QStringLiteral("PV0000000555 80,00 80,00 - - - - - - - 80,00 -")});
    // Receipt and payment numbers are padded to nine digits, unlike the six of documents,
    // customers and deliveries.
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("000000012 ")), QStringList{QStringLiteral("000000012 25,00 - 25,00 - - - - - - 25,00")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("000000007")),
              QStringList{QStringLiteral("000000007 NF 123 60,00 60,00 - - - - - - - 60,00")});
    // Four rows in the order of the sections: sales, orders, receipts, payments. Zeros are written
    // 0,00 here, whereas the rows above them use "-". The last two rows are one value shorter
    // because receipts and payments have no cancelled column.
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("Totais")),
              (QStringList{QStringLiteral("Totais 130,00 70,00 0,00 0,00 0,00 0,00 50,00 0,00 0,00 120,00 30,00"),
                           QStringLiteral("Totais 80,00 80,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00 80,00 0,00"),
                           QStringLiteral("Totais 25,00 0,00 25,00 0,00 0,00 0,00 0,00 0,00 0,00 25,00"),
                           QStringLiteral("Totais 60,00 60,00 0,00 0,00 0,00 0,00 0,00 0,00 0,00 60,00")}));
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("SUPRIMENTO INICIAL")),
              QStringList{QStringLiteral("31/01/2024 08:00:00 SUPRIMENTO INICIAL 100,00")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("SANGRIA DA TARDE")),
              QStringList{QStringLiteral("31/01/2024 14:00:00 SANGRIA DA TARDE DINHEIRO 20,00")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("ADIANTAMENTO DINHEIRO")),
              QStringList{QStringLiteral("31/01/2024 14:00:00 ADIANTAMENTO DINHEIRO 40,00 000047 CLIENTE DO ADIANTAMENTO")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("POS123")),
              QStringList{QString::fromUtf8("POS123 V 000101 Déb 123456 AUT9 50,00 1")});
    EXPECT_EQ(LinhasCom(texto, QStringLiteral("DINHEIRO 1.234,50")), QStringList{QStringLiteral("00 DINHEIRO 1.234,50")});
    // The blank at the end keeps the "Totais" rows out, but the column headings with "Total
    // Cancelado" and the totals of other sections still match. That is why single lines are looked
    // for instead of comparing the whole list.
    const QStringList totais = LinhasCom(texto, QStringLiteral("Total "));
    EXPECT_TRUE(totais.contains(QStringLiteral("Total 1.259,50"))) << totais.join(u'|').toStdString();
    EXPECT_TRUE(totais.contains(QStringLiteral("Total 100,00"))) << totais.join(u'|').toStdString();

    // The cancelled sale's row in red, every value of it; the other rows in black.
    const TDesenhoGravado desenho = GravarPagina(relatorio.Paginas().Page(0));
    // The ordinary sale is found by its order number because its document, 000101, also occurs in
    // the card operation.
    for (const auto& [documento, cor] :
         {std::pair{QStringLiteral("000102"), QColor(255, 0, 0)}, std::pair{QStringLiteral("PV0000000123"), QColor(Qt::black)},
          std::pair{QStringLiteral("PV0000000555"), QColor(Qt::black)}}) {
        const auto achados = desenho.Textos(documento);
        ASSERT_FALSE(achados.empty()) << documento.toStdString();
        EXPECT_EQ(achados.front().cor, cor) << documento.toStdString();
    }
    // All texts of a row share a baseline, so the row is gathered by its vertical position, with
    // half a unit of tolerance.
    const double linhaCancelada = desenho.Textos(QStringLiteral("000102")).front().base.y();
    int naLinha = 0;
    for (const auto& t : desenho.textos) {
        if (qAbs(t.base.y() - linhaCancelada) < 0.5) {
            ++naLinha;
            EXPECT_EQ(t.cor, QColor(255, 0, 0)) << t.texto.toStdString();
        }
    }
    // Document and order number plus eleven amount columns make 13 texts; the dashes count too.
    // Without this number, the loop would pass even if it had found only the document itself.
    EXPECT_EQ(naLinha, 13);
    Retratar(relatorio.Paginas(), QStringLiteral("relatorio_fechamento_detalhado"));
}

// The details switch: off, only the orders keep their detail lines; the hidden items of a
// sale are those without a value.
TEST_F(RelatoriosCaixaTest, FechamentoDetalhadoChaveDosDetalhes)
{
    struct Caso
    {
        // Passed on to the report as its details switch.
        bool detalhes;
        std::vector<const char*> presentes;
        std::vector<const char*> ausentes;
    };
    const Caso casos[] = {
        {true,
         {"VENDEDOR DA VENDA", "Entrega: 000008 Cancelada", "Cliente: 000045 CLIENTE DA VENDA", "VENDEDOR DO PEDIDO",
          "Cliente: 000046 CLIENTE DO TITULO", "Fornecedor: 000009 FORNECEDOR X", "DOCUMENTO: 000003",
          "OBSERVAÇÂO: TROCA DE MERCADORIA", "Cliente: 000048 CLIENTE DO RESSARCIMENTO", "Data/Hora: 31/01/2024 09:15:30"},
         {}},
        {false,
         {"VENDEDOR DO PEDIDO", "Data/Hora: 31/01/2024 11:00:00"},
         {"VENDEDOR DA VENDA", "CLIENTE DA VENDA", "CLIENTE DO TITULO", "FORNECEDOR X", "DOCUMENTO:", "OBSERVAÇÂO:",
          "CLIENTE DO RESSARCIMENTO", "09:15:30"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.detalhes);
        shell::TqrFechamentoCaixa relatorio(3, 45, caso.detalhes);
        relatorio.SetCabecalhoEmpresa(Empresa());
        relatorio.SetDados(SessaoCompleta());
        relatorio.Gerar();
        // Line ends collapse along with the blanks, so a detail that is broken over two lines is
        // still found.
        const QString texto = testutil::TextoDoRelatorio(relatorio.Paginas()).simplified();
        for (const char* p : caso.presentes)
            EXPECT_TRUE(texto.contains(QString::fromUtf8(p))) << p << "\n" << texto.toStdString();
        for (const char* a : caso.ausentes)
            EXPECT_FALSE(texto.contains(QString::fromUtf8(a))) << a;
        // The sale without a customer or delivery leaves those items out; the order shows them.
        const QStringList venda = LinhasCom(testutil::TextoDoRelatorio(relatorio.Paginas()), QStringLiteral("09:15:30"));
        // With the details off the sale has no line with 09:15:30, so there is nothing to look
        // into; the list of absent texts above covers that case.
        if (caso.detalhes) {
            ASSERT_EQ(venda.size(), 1);
            EXPECT_FALSE(venda.front().contains(QStringLiteral("Entrega:")));
            EXPECT_FALSE(venda.front().contains(QStringLiteral("Cliente:")));
        }
        const QStringList pedido = LinhasCom(testutil::TextoDoRelatorio(relatorio.Paginas()), QStringLiteral("11:00:00"));
        // Checked in both passes, since the order's detail line doesn't depend on the switch.
        ASSERT_EQ(pedido.size(), 1);
        EXPECT_TRUE(pedido.front().contains(QStringLiteral("Entrega:")));
        EXPECT_TRUE(pedido.front().contains(QStringLiteral("Cliente:")));
    }
}

// A session without movements prints the header, the session line and the payment-form
// section's heading and footer; a session that does not exist, the page header alone.
TEST_F(RelatoriosCaixaTest, FechamentoDetalhadoSessaoVaziaOuInexistente)
{
    // The session exists but its lists stay empty. Its id, 46, is the number given to the report
    // below.
    salecore::TRelatorioFechamentoCaixa vazia;
    vazia.sessaoEncontrada = true;
    vazia.numeroCaixa = 3;
    vazia.sessaoId = 46;
    vazia.dataMovimento = DateTime::encodeDate(2024, 2, 1);
    vazia.codOperador = 7;
    vazia.nomeOperador = QStringLiteral("MARIA");
    // Left as constructed: no session data is filled in, which stands for a session that was not
    // found.
    salecore::TRelatorioFechamentoCaixa inexistente;

    for (const bool existe : {true, false}) {
        SCOPED_TRACE(existe);
        shell::TqrFechamentoCaixa relatorio(3, 46, false);
        relatorio.SetCabecalhoEmpresa(Empresa());
        relatorio.SetDados(existe ? vazia : inexistente);
        relatorio.Gerar();
        ASSERT_EQ(relatorio.Paginas().PageCount(), 1);
        const QString texto = testutil::TextoDoRelatorio(relatorio.Paginas());
        EXPECT_TRUE(texto.contains(QString::fromUtf8("RELATÓRIO DE FECHAMENTO DE CAIXA (DETALHADO)")));
        EXPECT_TRUE(texto.contains(QString::fromUtf8("Página: 1")));
        for (const char* secao : {"Vendas", "Pedidos", "Recebimentos", "Pagamentos", "Suprimentos", "Sangrias",
                                  "Despesas", "Adiantamentos", "Ressarcimentos", "Operações"})
            EXPECT_FALSE(texto.contains(QString::fromUtf8(secao))) << secao;
        EXPECT_EQ(texto.contains(QString::fromUtf8("Resumo por Forma de Pagamento")), existe);
        // The footer of the payment forms prints 0,00 even with no form listed, and it is the only
        // line with "Total" in the report.
        EXPECT_EQ(LinhasCom(texto, QStringLiteral("Total")),
                  existe ? QStringList{QStringLiteral("Total 0,00")} : QStringList{});
        EXPECT_EQ(LinhasCom(texto, QString::fromUtf8("Nº Sessão")),
                  existe ? QStringList{QString::fromUtf8("Nº Sessão 000046 Data Mov. 01/02/2024 Operador 007-MARIA")}
                         : QStringList{});
        if (existe)
            Retratar(relatorio.Paginas(), QStringLiteral("relatorio_fechamento_vazio"));
    }
}

// ---- synthetic closing report --------------------------------------------------------------------

// An open session without movements: the counters and totals at zero, the asterisk line for
// the payment forms, neither the closing date nor the difference; the headings on silver
// bars and the end band at the page's bottom.
TEST_F(RelatoriosCaixaTest, SinteticoSessaoAbertaSemMovimento)
{
    // Only the till, the session, the status, the operator and an empty list of payment forms are
    // given. No counter or total is set, and the report has to print them as zero, as the line
    // "Venda Liquida" with 0,00 shows.
    core::JsonValue dados = core::JsonValue::Object();
    dados.Put(QStringLiteral("caixa.numero"), 3);
    dados.Put(QStringLiteral("caixa.sessao"), 46);
    // Expected on paper as "Aberto"; with this status neither the closing date nor the difference
    // may appear.
    dados.Put(QStringLiteral("caixa.status"), "A");
    dados.Put(QStringLiteral("caixa.operador.codigo"), 7);
    dados.Put(QStringLiteral("caixa.operador.nome"), "MARIA");
    dados.Put(QStringLiteral("meios_pagamentos"), core::JsonValue::Array());

    shell::TqrFechamentoCaixaSintetico relatorio(3, 46);
    relatorio.SetCabecalhoEmpresa(Empresa());
    relatorio.SetDadosFechamento(dados);
    relatorio.Gerar();
    ASSERT_EQ(relatorio.Paginas().PageCount(), 1);
    const auto& pagina = relatorio.Paginas().Page(0);
    EXPECT_EQ(pagina.SizeMm(), QSizeF(210, 297));
    const QString texto = testutil::TextoDoRelatorio(relatorio.Paginas());
    EXPECT_TRUE(texto.contains(QString::fromUtf8("MOVIMENTACAO DO CAIXA (SINTÉTICO)")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Fechamento :")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Diferenca")));
    EXPECT_FALSE(texto.contains(u'<'));
    EXPECT_EQ(texto.count(QStringLiteral("******* FIM *******")), 1);

    // The fixed-pitch lines are drawn as written, blanks included.
    const TDesenhoGravado desenho = GravarPagina(pagina);
    // Drawn texts are compared with their padding, because the columns line up only through the
    // number of characters. Both composed lines are 51 characters long: 20 for the label and its
    // blanks plus an amount right-aligned in 31, and 3 + 32 + 1 + 15 for the asterisks.
    for (const QString& linha :
         {QStringLiteral("Status               : Aberto"), QString::fromUtf8("Sessão               : 000046"),
          QStringLiteral("Operador(a)          : 007-MARIA"),
          QStringLiteral("Venda Liquida:      %1").arg(QStringLiteral("0,00"), 31),
          QStringLiteral("**-") + QString(28, u'*').leftJustified(32) + u' ' + QString(15, u'*')})
        EXPECT_EQ(desenho.Textos(linha).size(), 1u) << linha.toStdString() << "\n" << desenho.Tudo().toStdString();

    // Turns millimetres into the units of the recorded drawing; the position of the end band is
    // checked with it.
    const double mm = testutil::UnidadesPorMm(pagina);
    for (const char* faixa : {"CONTADORES - CFe", "TOTALIZADORES", "MEIOS PAGAMENTO"}) {
        const auto achados = desenho.Textos(QString::fromUtf8(faixa));
        ASSERT_EQ(achados.size(), 1u) << faixa;
        // The probe lies one unit right of where the text begins and half its ascent above the
        // baseline, so it falls inside the bar behind the heading and not on its edge.
        const auto* fundo = desenho.FundoEm(achados.front().base - QPointF(-1, achados.front().ascent / 2));
        ASSERT_NE(fundo, nullptr);
        EXPECT_EQ(fundo->cor, QColor(192, 192, 192)) << faixa;
    }
    const auto fim = desenho.Textos(QStringLiteral("******* FIM *******"));
    ASSERT_EQ(fim.size(), 1u);
    // The band behind the closing text, probed in the same way. Its lower edge is expected at 297
    // - 15 - 8.7 = 273.3 mm from the top, give or take half a millimetre.
    const auto* faixaFim = desenho.FundoEm(fim.front().base - QPointF(0, fim.front().ascent / 2));
    ASSERT_NE(faixaFim, nullptr);
    EXPECT_EQ(faixaFim->cor, QColor(210, 210, 210));
    // Right above the page footer.
    EXPECT_NEAR(faixaFim->area.bottom(), (297 - 15 - 8.7) * mm, 0.5 * mm);
    Retratar(relatorio.Paginas(), QStringLiteral("relatorio_fechamento_sintetico"));
}

} // namespace

// ---- the launchers on the session of a database ---------------------------------------------------

namespace {

// Keeps what each preview was given: the pages' count and text.
class TPreviewTexto : public ui::TQRPreviewInterface
{
public:
    // Static because only the class is registered: the test never holds the object that receives
    // the report, so the results have to be reachable without one.
    static inline std::vector<int> paginas;
    static inline QStringList textos;
    static inline std::vector<const ui::TReportPages*> relatorios;
    // Both ways of opening a preview end in ShowModal, so a report is recorded whichever one its
    // launcher uses.
    QWidget* Show(ui::TReportPages* r) override { return ShowModal(r); }
    QWidget* ShowModal(ui::TReportPages* r) override
    {
        paginas.push_back(r->PageCount());
        // The text is taken at once as a string, so the tests need nothing of the report once the
        // preview has returned. A report without pages adds an empty entry, which keeps both lists
        // equally long and in step.
        textos << (r->PageCount() > 0 ? testutil::TextoDoRelatorio(*r) : QString());
        return nullptr;
    }
};

// Runs the launchers on the base fixture's database session with the recording preview in place of
// a window.
class RelatoriosCaixaBancoTest : public SessaoRelatorioFixture
{
protected:
    void SetUp() override
    {
        // Handed over before the base SetUp, the reverse of the fixture above, which writes its
        // ini file after it.
        AddSettings("[ImpressoraRelatorios]\r\nNome_Imp_Padrao=\r\n");
        SessaoRelatorioFixture::SetUp();
        // What the previous test recorded is still in the static lists, and the tests count
        // entries and read them by position.
        TPreviewTexto::paginas.clear();
        TPreviewTexto::textos.clear();
        ui::RegisterPreviewInterface<TPreviewTexto>();
    }
    void TearDown() override
    {
        // Taken out before the base is torn down, so that tests of other fixtures don't end up
        // with this preview.
        ui::RegisterPreviewInterface(nullptr);
        SessaoRelatorioFixture::TearDown();
    }
};

// Each launcher reads its session and shows it: the rows of this session only, with the
// company of the database in the header.
TEST_P(RelatoriosCaixaBancoTest, LancadoresMostramASessao)
{
    // The order of the three calls fixes the positions read below: 0 analytic, 1 detailed, 2
    // synthetic.
    shell::TqrMovimCxAnalit::Executar(kCaixa, kSessao);
    shell::TqrFechamentoCaixa::Executar(kCaixa, kSessao, true);
    shell::TqrFechamentoCaixaSintetico::Executar(kCaixa, kSessao);
    // Stops the test if a preview is missing, since the entries are read by index afterwards.
    ASSERT_EQ(TPreviewTexto::textos.size(), 3);
    for (const QString& texto : TPreviewTexto::textos) {
        EXPECT_TRUE(texto.contains(QStringLiteral("MERCADO BOM PRECO"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("OUTRA SESSAO")));
        EXPECT_FALSE(texto.contains(QStringLiteral("OUTRO CAIXA")));
        EXPECT_FALSE(texto.contains(QStringLiteral("777")));
    }
    const QString analitico = TPreviewTexto::textos[0];
    EXPECT_TRUE(analitico.contains(QString::fromUtf8("Nº Sessão: 000012")));
    EXPECT_EQ(LinhasCom(analitico, QStringLiteral("Total:")), QStringList{QStringLiteral("Total: 520,00 122,50")});
    // 520,00 in less 122,50 out.
    EXPECT_EQ(LinhasCom(analitico, QStringLiteral("Saldo:")), QStringList{QStringLiteral("Saldo: 397,50")});
    EXPECT_FALSE(analitico.contains(QStringLiteral("ENTREGA SEM TROCO")));

    const QString detalhado = TPreviewTexto::textos[1];
    EXPECT_EQ(LinhasCom(detalhado, QString::fromUtf8("Nº Sessão")),
              QStringList{QString::fromUtf8("Nº Sessão 000012 Data Mov. 14/12/2026 Operador 007-ANA")});
    const QStringList venda = LinhasCom(detalhado, QStringLiteral("000101 PV"));
    ASSERT_EQ(venda.size(), 1);
    // Only the end of the row is compared, which leaves the order number open. The amounts follow
    // the same pattern as the first sale of SessaoCompleta.
    EXPECT_TRUE(venda.front().endsWith(QStringLiteral("100,00 40,00 - - - - 50,00 - - 90,00 -"))) << venda.front().toStdString();
    EXPECT_TRUE(detalhado.contains(QStringLiteral("Resumo por Forma de Pagamento")));

    // Collapsed as a whole, so the padded "Status               : Aberto" is found as "Status :
    // Aberto".
    const QString sintetico = TPreviewTexto::textos[2].simplified();
    EXPECT_TRUE(sintetico.contains(QString::fromUtf8("MOVIMENTACAO DO CAIXA (SINTÉTICO)")));
    EXPECT_TRUE(sintetico.contains(QStringLiteral("Status : Aberto"))) << sintetico.toStdString();
    EXPECT_TRUE(sintetico.contains(QStringLiteral("Operador(a) : 007-ANA")));
    EXPECT_TRUE(sintetico.contains(QStringLiteral("******* FIM *******")));
}

// A session without movements: nothing in the analytic report, the session line and the last
// section in the detailed one, zeros and the asterisk line in the synthetic one. A session
// that does not exist stops the synthetic report before any preview.
TEST_P(RelatoriosCaixaBancoTest, SessaoSemMovimentoOuInexistente)
{
    shell::TqrMovimCxAnalit::Executar(kCaixa, kSessaoVazia);
    shell::TqrFechamentoCaixa::Executar(kCaixa, kSessaoVazia, false);
    shell::TqrFechamentoCaixaSintetico::Executar(kCaixa, kSessaoVazia);
    // The analytic report still reaches the preview, but with no page; the other two have one page
    // each.
    EXPECT_EQ(TPreviewTexto::paginas, (std::vector<int>{0, 1, 1}));
    ASSERT_EQ(TPreviewTexto::textos.size(), 3);
    EXPECT_EQ(LinhasCom(TPreviewTexto::textos[1], QStringLiteral("Total")), QStringList{QStringLiteral("Total 0,00")});
    EXPECT_TRUE(TPreviewTexto::textos[1].contains(QStringLiteral("Resumo por Forma de Pagamento")));
    EXPECT_FALSE(TPreviewTexto::textos[1].contains(QStringLiteral("Vendas")));
    EXPECT_TRUE(TPreviewTexto::textos[2].contains(QStringLiteral("**-****")));

    // The failure line is reached only if the launcher returns normally. An exception of another
    // type isn't caught here and makes gtest fail the test.
    try {
        shell::TqrFechamentoCaixaSintetico::Executar(kCaixa, 999);
        ADD_FAILURE() << "mostrou uma sessão que não existe";
    } catch (const core::EValidationError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Sessão não encontrada"));
    }
    // Still the three previews from above: the error came before a fourth could be shown.
    EXPECT_EQ(TPreviewTexto::paginas.size(), 3u);
}

// TEST_P bodies run only once their suite is instantiated, so without this line neither launcher
// test would be executed.
PDV_DB_BACKENDS(RelatoriosCaixaBancoTest);

} // namespace
