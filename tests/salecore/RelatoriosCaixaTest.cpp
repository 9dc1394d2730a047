// The rows of a till session's reports read from a real database, and the synthetic closing
// report's lines: what each section counts, in which column, with which sign, and what it
// leaves out; the movement list in the till's order; the session's own operator.
#include <QStringList>
#include <functional>

#include "SessaoRelatorioFixture.h"
#include "tests/TestUtil.h"
#include "../nfe_xml/FusoDoProcesso.h"
#include "core/Exceptions.h"
#include "core/FormatSettings.h"
#include "core/JsonValue.h"
#include "data/Connection.h"
#include "salecore/RelatoriosCaixa.h"

namespace {

using namespace salecore;
using testutil::S;

// QString::number ignores the locale, so amounts compare with a dot and no thousands separator
// (1234.50). The synthetic lines further down are already formatted by the report and use
// 1.234,50.
QString Dinheiro(double v)
{
    return QString::number(v, 'f', 2);
}

// A missing moment becomes "-", so a row that lost its date can't be mistaken for one holding an
// empty text. In this format syntax nn is the minutes; mm is the month.
QString DataHora(const std::optional<core::DateTime>& v)
{
    return v ? core::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), *v) : QStringLiteral("-");
}

// Prints the number as stored, without zero padding, and "-" when there is none, which keeps an
// absent number apart from a real 0.
QString Numero(const std::optional<qint64>& v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

// Dinheiro, Pix, Cheque, Boleto, Duplicata, Cartão, Vale Créd., Outros, Total, Cancelado.
QString Formas(const TValoresPorForma& f)
{
    // The order of this list is the order of the columns in every expected string built from it,
    // so a change here shifts them all. For example "40.00 0.00 0.00 0.00 0.00 50.00 0.00 0.00
    // 90.00 0.00" reads as 40 in cash, 50 on card, 90 in total and nothing cancelled.
    QStringList l;
    for (double v : {f.dinheiro, f.pix, f.cheque, f.boleto, f.duplicata, f.cartao, f.valeCredito, f.outros, f.total,
                     f.cancelado})
        l << Dinheiro(v);
    return l.join(u' ');
}

// The brackets make the status's trailing blank visible, as in "[Em andam. ]", and show a row
// without a delivery as "[]". An empty name leaves nothing between its bars, while a missing
// number or date leaves "-".
QString Detalhe(const TDetalheDocumento& d)
{
    return QStringList{DataHora(d.dhEmissao), Numero(d.numEntrega), u'[' + d.statusEntrega + u']', d.nomeVendedor,
                       Numero(d.codCliente), d.nomeCliente}
        .join(u'|');
}

// The reading helpers open a session apart from the one that writes the test's data, so whatever a
// test adds or deletes has to be committed before it calls them. Each call reads afresh, which
// lets a test change rows and compare again.
class RelatoriosCaixaTest : public SessaoRelatorioFixture
{
protected:
    TRelatorioFechamentoCaixa Fechamento(int caixa = kCaixa, int sessao = kSessao)
    {
        // On a read-only session of its own, as the report reads.
        auto s = data::Connection().NewSession(data::kReadOnlyTransactionParams);
        // The report comes back by value and is used after the session has gone out of scope, so
        // it must not refer to anything the session owns.
        TRelatorioFechamentoCaixa r = LerFechamentoCaixa(*s, caixa, sessao);
        s->Commit();
        return r;
    }

    // The till is fixed to kCaixa; only the session varies. The rows must keep the order the
    // reader gave them, since the tests compare that order too.
    std::vector<TLinhaMovimentoAnalitico> Analitico(int sessao = kSessao)
    {
        auto s = data::Connection().NewSession(data::kReadOnlyTransactionParams);
        auto r = LerMovimentoAnalitico(*s, kCaixa, sessao);
        s->Commit();
        return r;
    }

    // One text line per sale, in report order, so a single comparison covers the rows, their order
    // and every column, and a failure shows the whole section.
    static QStringList Vendas(const TRelatorioFechamentoCaixa& r)
    {
        QStringList l;
        for (const TLinhaVendaFechamento& v : r.vendas)
            l << QStringList{v.documento, v.pedido, Dinheiro(v.valorContabil), v.cancelada ? "C" : "-", Formas(v.formas),
                             Detalhe(v.detalhe)}
                     .join(u'|');
        return l;
    }
};

// Sale 000101 was paid with 50 in cash and 50 by card. The 10 of change handed to the delivery is
// an outgoing cash movement linked to the same note, so cash falls to 50 - 10 = 40 and the total
// to 90, while the document's own value stays 100.
TEST_P(RelatoriosCaixaTest, SaleRowsSplitTheirMovementsByFormAndSign)
{
    struct Caso
    {
        const char* nome;
        // Whether the change movement kMovTrocoEntrega exists while the report is read; when false
        // it is deleted before the read and put back afterwards.
        bool comTroco;
        const char* venda;
    } casos[] = {
        // The delivery's change left in cash lowers the cash of its sale.
        {"troco de 10 em dinheiro", true,
         "000101|PV0000000123|100.00|-|40.00 0.00 0.00 0.00 0.00 50.00 0.00 0.00 90.00 0.00|"
         "14/12/2026 09:15:00|7|[Em andam. ]|CARLOS|21|MARIA SILVA"},
        {"sem o troco", false,
         "000101|PV0000000123|100.00|-|50.00 0.00 0.00 0.00 0.00 50.00 0.00 0.00 100.00 0.00|"
         "14/12/2026 09:15:00|7|[Em andam. ]|CARLOS|21|MARIA SILVA"},
    };
    // The stored times must print the same whatever zone the process runs in; a conversion on the
    // way would shift 09:15:00 by hours in one of the two passes.
    for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
        testutil::TFusoDoProcesso tz(fuso);
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(fuso) + " " + c.nome);
            if (!c.comTroco)
                ExecCommitted(QStringLiteral("delete from MOVCAIXA where ID = %1").arg(kMovTrocoEntrega));
            // The cancelled sale: its entry and its reversal cancel out, the reversal's amount
            // is what was cancelled; no order gives ten zeros.
            const QStringList esperado = {
                QString::fromUtf8(c.venda),
                "000102|0000000000|30.00|C|0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 30.00|"
                "14/12/2026 09:30:00|-|[]||-|",
            };
            // A non-fatal check on purpose matters here: after a mismatch the loop still goes on
            // to put the deleted movement back.
            EXPECT_EQ(S(Vendas(Fechamento()).join(u'\n')), S(esperado.join(u'\n')));
            // Restores the change for the next zone's pass, whose first case expects it. Without
            // this row, that case would read 50.00 and 100.00 instead of 40.00 and 90.00. The
            // links to note 100 and delivery 1 tie the amount to the sale again.
            if (!c.comTroco)
                Mov(kMovTrocoEntrega, kSessao, kCaixa, "11", "00", "S", 10, "09:16:00", "TROCO ENTREGA",
                    {{"NOTA_ID", 100}, {"ENTREGA_ID", 1}});
        }
    }
}

// Each movement lands in exactly one column, whatever the code and the form's flags.
TEST_P(RelatoriosCaixaTest, EachMovementLandsInOneFormColumn)
{
    // Codes and flags are varied together because neither decides alone. Code 04 with flags 9 is a
    // bank slip, but with 53 (32+16+4+1) it is a card. Bit 16 is set in the three card cases and
    // in no other, and there it wins over the code.
    struct Caso
    {
        const char* codigo;
        int flags;
        // E is money coming in and S money going out; the outgoing case must show -10.00 both in
        // its column and in the total.
        const char* es;
        const char* formas; // the sale row's columns; empty: no row
    } casos[] = {
        {"00", 5, "E", "10.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 10.00"},
        {"00", 5, "S", "-10.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 -10.00"},
        {"92", 3, "E", "10.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 10.00"},
        {"01", 9, "E", "0.00 0.00 10.00 0.00 0.00 0.00 0.00 0.00 10.00"},
        {"08", 9, "E", "0.00 0.00 10.00 0.00 0.00 0.00 0.00 0.00 10.00"},
        {"04", 9, "E", "0.00 0.00 0.00 10.00 0.00 0.00 0.00 0.00 10.00"},
        {"03", 9, "E", "0.00 0.00 0.00 0.00 10.00 0.00 0.00 0.00 10.00"},
        // A shop's card forms coded as a bank slip or a trade bill are cards.
        {"04", 53, "E", "0.00 0.00 0.00 0.00 0.00 10.00 0.00 0.00 10.00"},
        {"03", 17, "E", "0.00 0.00 0.00 0.00 0.00 10.00 0.00 0.00 10.00"},
        {"02", 21, "E", "0.00 0.00 0.00 0.00 0.00 10.00 0.00 0.00 10.00"},
        {"97", 1, "E", "0.00 0.00 0.00 0.00 0.00 0.00 10.00 0.00 10.00"},
        {"98", 1, "E", "0.00 0.00 0.00 0.00 0.00 0.00 10.00 0.00 10.00"},
        {"17", 69, "E", "0.00 10.00 0.00 0.00 0.00 0.00 0.00 0.00 10.00"},
        // Forward forms carry bit 1, as every form: not PIX.
        {"06", 9, "E", "0.00 0.00 0.00 0.00 0.00 0.00 0.00 10.00 10.00"},
        {"05", 5, "E", "0.00 0.00 0.00 0.00 0.00 0.00 0.00 10.00 10.00"},
        {"07", 129, "E", "0.00 0.00 0.00 0.00 0.00 0.00 0.00 10.00 10.00"},
        // The closing amount is no sale's.
        {"93", 3, "E", ""},
    };
    // Counts up by one per case and serves as the id of both the note and its movement, so the
    // first case creates note 601 with document T601.
    int id = 600;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " " + std::to_string(c.flags) + " " + c.es);
        // Overwrites the form if the code already exists, which happens for codes listed twice,
        // such as 00, 03 and 04. The new flags stay in force for later reads, so each case sets
        // its own before reading.
        ExecCommitted(QStringLiteral("update or insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS) values ('%1', 'F%1', %2)"
                                     " matching (CODIGO)")
                          .arg(QLatin1String(c.codigo))
                          .arg(c.flags));
        ++id;
        const QString documento = QStringLiteral("T%1").arg(id);
        // Notes of earlier cases stay in the session, so each case needs a document of its own to
        // find its row among them.
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, ACODEMPRESA, MODELO, DOCUMENTO, ASTATUS, VALOR_CONTABIL)"
                                     " values (%1, '01', '65', '%2', 'E', 10)")
                          .arg(id)
                          .arg(documento));
        // The fifth argument is the payment form's code, the sixth the direction. NOTA_ID is what
        // makes the movement belong to this case's note.
        Mov(id, kSessao, kCaixa, "10", c.codigo, c.es, 10, "15:00:00", "VENDA", {{"NOTA_ID", id}});
        // Stays empty when no sale row carries the document, which is the expected result for code
        // 93: its only movement is left out, so the note gets no row at all.
        QString formas;
        for (const TLinhaVendaFechamento& v : Fechamento().vendas)
            if (v.documento == documento)
                formas = Formas(v.formas);
        // The table holds nine columns, up to the total; the tenth, the cancelled amount, is 0.00
        // for these notes and is added here. It is not added to an empty expectation, which stands
        // for no row.
        EXPECT_EQ(S(formas), S(QString::fromUtf8(c.formas) + (*c.formas ? " 0.00" : "")));
    }
}

TEST_P(RelatoriosCaixaTest, OrderRowsWithoutNote)
{
    // A cancelled order of a type without a label: its movement's description, and the
    // order's value as what was cancelled by the change given back.
    ExecCommittedAll({
        QStringLiteral("insert into PEDIDOS (ID, ACODEMPRESA, TIPO, NUMERO, STATUS, VALORPEDIDO, DATAEMISSAO) values"
                       " (502, '01', 'X', 46, 'C', 20, '2026-12-14 16:00:00')"),
        QStringLiteral("insert into ENTREGAS (ID, NUMERO, STATUS) values (2, 8, 'C')"),
    });
    // Both movements point to order 502 and must fold into one row: 20 in less 5 out leaves 15.00
    // in cash and in the total, while the cancelled column shows the order's full value of 20.00.
    Mov(700, kSessao, kCaixa, "10", "00", "E", 20, "16:00:00", "PEDIDO X", {{"PEDIDO_ID", 502}, {"ENTREGA_ID", 2}});
    Mov(701, kSessao, kCaixa, "61", "00", "S", 5, "16:10:00", "PEDIDO X", {{"PEDIDO_ID", 502}, {"ENTREGA_ID", 2}});
    for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
        testutil::TFusoDoProcesso tz(fuso);
        QStringList linhas;
        // The fixture's own order comes first and has a labelled number, DAV0000000045. It has no
        // delivery, so its number prints as "-" and its status as "[]".
        for (const TLinhaPedidoFechamento& p : Fechamento().pedidos)
            linhas << QStringList{p.documento, Dinheiro(p.valorPedido), p.cancelado ? "C" : "-", Formas(p.formas),
                                  Detalhe(p.detalhe)}
                          .join(u'|');
        EXPECT_EQ(S(linhas.join(u'\n')),
                  "DAV0000000045|80.00|-|0.00 80.00 0.00 0.00 0.00 0.00 0.00 0.00 80.00 0.00|"
                  "14/12/2026 10:00:00|-|[]|CARLOS|21|MARIA SILVA\n"
                  "PEDIDO X|20.00|C|15.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 15.00 20.00|"
                  "14/12/2026 16:00:00|8|[Cancelada ]||-|")
            << fuso;
    }
}

// A customer's row deleted since leaves its receipt and refund on the report, with the
// code the record keeps.
TEST_P(RelatoriosCaixaTest, ReceiptsPaymentsAndRefundsKeepTheirRowsWhenTheCustomerIsGone)
{
    // The registered case must run first, because the deletion is not undone within the loop.
    for (const bool apagado : {false, true}) {
        SCOPED_TRACE(apagado ? "cliente apagado" : "cliente cadastrado");
        if (apagado)
            ExecCommitted(QStringLiteral("delete from CLIENTE where ACODCLIENTE = 22"));
        // A deleted customer leaves an empty name, not a missing row; the code 22 is expected in
        // both passes.
        const QString nome = apagado ? QString() : QStringLiteral("JOSE SOUZA");
        const TRelatorioFechamentoCaixa r = Fechamento();

        // A fatal check, since the next line indexes the first element and would be undefined on
        // an empty list. The same holds for the refunds and payments below.
        ASSERT_EQ(r.recebimentos.size(), 1u);
        const TLinhaRecebimentoFechamento& rec = r.recebimentos[0];
        // Receipt 31 was paid in two forms, 40 in cash and 20 by card, and still gives one row
        // with a total of 60.00.
        EXPECT_EQ(S(QStringList{Numero(rec.numRecebimento), Dinheiro(rec.valor), Formas(rec.formas), DataHora(rec.dhPgto),
                                Numero(rec.codCliente), rec.nomeCliente}
                        .join(u'|')),
                  S("31|60.00|40.00 0.00 0.00 0.00 0.00 20.00 0.00 0.00 60.00 0.00|14/12/2026 10:30:00|22|" + nome));

        ASSERT_EQ(r.ressarcimentos.size(), 1u);
        const TLinhaMovimentoFechamento& res = r.ressarcimentos[0];
        // The refund takes money out of the till, yet its section shows the amount as positive,
        // 15.00.
        EXPECT_EQ(S(QStringList{DataHora(res.dataHora), res.descricao, res.descFormaPgto, Dinheiro(res.valor),
                                Numero(res.numero), Numero(res.codCliente), res.nomeCliente, res.observacoes}
                        .join(u'|')),
                  S("14/12/2026 13:30:00|RESSARCIMENTO 9|DINHEIRO|15.00|9|22|" + nome + "|DEVOLUCAO DE CREDITO"));

        // The payable paid out in cash counts as positive cash.
        ASSERT_EQ(r.pagamentos.size(), 1u);
        const TLinhaPagamentoFechamento& pag = r.pagamentos[0];
        EXPECT_EQ(S(QStringList{Numero(pag.numPagamento), pag.documento, Dinheiro(pag.valor), Formas(pag.formas),
                                DataHora(pag.dhPgto), Numero(pag.codFornecedor), pag.nomeFornecedor}
                        .join(u'|')),
                  "3|NF-9001|25.00|25.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 25.00 0.00|14/12/2026 11:30:00|31|"
                  "DISTRIBUIDORA ABC LTDA");
    }
}

TEST_P(RelatoriosCaixaTest, MovementSectionsInTimeOrder)
{
    // Covers only the columns these four sections share in the checks; the movement's own number
    // and its remarks are left out and are compared for the refund in another test. An opening
    // float or supply has no form name, hence the empty field before its amount.
    const auto linhas = [](const std::vector<TLinhaMovimentoFechamento>& movimentos) {
        QStringList l;
        for (const TLinhaMovimentoFechamento& m : movimentos)
            l << QStringList{DataHora(m.dataHora), m.descricao, m.descFormaPgto, Dinheiro(m.valor), Numero(m.codCliente),
                             m.nomeCliente}
                     .join(u'|');
        return S(l.join(u'\n'));
    };
    for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
        testutil::TFusoDoProcesso tz(fuso);
        SCOPED_TRACE(fuso);
        const TRelatorioFechamentoCaixa r = Fechamento();
        // The opening float and the supply; another till's supply stays out.
        EXPECT_EQ(linhas(r.suprimentos), "14/12/2026 08:00:00|ABERTURA DO CAIXA||150.00|-|\n"
                                         "14/12/2026 11:00:00|SUPRIMENTO||50.00|-|");
        EXPECT_EQ(linhas(r.sangrias), "14/12/2026 12:00:00|SANGRIA|DINHEIRO|30.00|-|");
        EXPECT_EQ(linhas(r.despesas), "14/12/2026 12:30:00|DESPESA 17|DINHEIRO|12.50|-|");
        // One advance of 50 paid in two forms gives a row for each, 20 and 30, at the same moment.
        // The analytic list shows the same advance as a single line of 50.00.
        EXPECT_EQ(linhas(r.adiantamentos), "14/12/2026 13:00:00|RECB ADIANTAMENTO|DINHEIRO|20.00|21|MARIA SILVA\n"
                                           "14/12/2026 13:00:00|RECB ADIANTAMENTO|CARTAO DE DEBITO|30.00|21|MARIA SILVA");
    }
}

TEST_P(RelatoriosCaixaTest, PosCardOperationsAndTheSummaryPerForm)
{
    const TRelatorioFechamentoCaixa r = Fechamento();
    QStringList pos;
    // The op letter tells what the card paid: A for an advance, R for a receipt, V for a sale. The
    // document is then that record's number, padded to nine digits for A and R (4 becomes
    // 000000004), and the note's own document for V.
    for (const TLinhaOperacaoCartaoPos& o : r.operacoesPos)
        pos << QStringList{o.serial, o.op, o.documento, o.tipo, o.nsu, o.numAut, Dinheiro(o.valor),
                           QString::number(o.qtdParcelas)}
                   .join(u'|');
    // The sale's card once though three movements link its note; the cancelled sale's not;
    // cash payments not.
    EXPECT_EQ(S(pos.join(u'\n')), "POS-0001|A|000000004|Déb|333|AUT4|30.00|1\n"
                                  "POS-0001|R|000000031|Créd|222|AUT31|20.00|2\n"
                                  "POS-0001|V|000101|Déb|123456|AUT100|50.00|1");

    // The card amounts agree with the operations above: 02 holds the receipt's 20.00, and 04 the
    // sale's 50.00 plus the advance's 30.00, giving 80.00.
    QStringList resumo;
    for (const TLinhaResumoForma& f : r.resumoFormas)
        resumo << f.codigo + u'|' + f.descricao + u'|' + Dinheiro(f.valor);
    // Positive amounts only; of the system forms the till's own.
    EXPECT_EQ(S(resumo.join(u'\n')), "00|DINHEIRO|150.00\n02|CARTAO DE CREDITO|20.00\n04|CARTAO DE DEBITO|80.00\n"
                                     "17|PIX|80.00\n81|TROCO ENTREGA|5.00");
}

// An existing session without movements and a session that doesn't exist both give empty sections;
// only sessaoEncontrada tells them apart, so a caller has to look at it.
TEST_P(RelatoriosCaixaTest, SessionRowAndSessionsWithoutRows)
{
    TRelatorioFechamentoCaixa r = Fechamento();
    EXPECT_TRUE(r.sessaoEncontrada);
    EXPECT_EQ(S(core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), r.dataMovimento)), "14/12/2026");
    EXPECT_EQ(r.codOperador, 7); // the session's, not BETO logged in now
    EXPECT_EQ(S(r.nomeOperador), "ANA");

    // Names each of the eleven lists by hand. A section added to the report has to be added here
    // too, or it would escape the check for emptiness.
    const auto vazio = [](const TRelatorioFechamentoCaixa& f) {
        return f.vendas.empty() && f.pedidos.empty() && f.recebimentos.empty() && f.pagamentos.empty() &&
               f.suprimentos.empty() && f.sangrias.empty() && f.despesas.empty() && f.adiantamentos.empty() &&
               f.ressarcimentos.empty() && f.operacoesPos.empty() && f.resumoFormas.empty();
    };
    r = Fechamento(kCaixa, kSessaoVazia);
    EXPECT_TRUE(r.sessaoEncontrada);
    EXPECT_TRUE(vazio(r));
    // The session number on another till is no session.
    r = Fechamento(kCaixa + 1, kSessao);
    EXPECT_FALSE(r.sessaoEncontrada);
    EXPECT_TRUE(vazio(r));
    EXPECT_TRUE(Analitico(kSessaoVazia).empty());
}

TEST_P(RelatoriosCaixaTest, AnalyticRowsInTheTillsOrderWithTheirLinks)
{
    // The last argument is the company. This row sits in the same till and session as the expected
    // ones, so only a filter by company keeps it out; if it slipped in, the balance would end at
    // 1174.50 instead of 397.50.
    Mov(60, kSessao, kCaixa, "49", "00", "E", 777, "09:00:00", "OUTRA EMPRESA", {}, "02");
    // The renamed user must appear on every line, which shows that the list takes the name from
    // USUARIOS when it is read and not from a copy kept with the movement.
    ExecCommitted(QStringLiteral("update USUARIOS set ANOMEUSUARIO = 'ANA MARIA' where ACODUSUARIO = 7"));
    for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
        testutil::TFusoDoProcesso tz(fuso);
        QStringList linhas;
        // Starts again at zero for each zone, as each pass sums a fresh reading.
        double saldo = 0;
        for (const TLinhaMovimentoAnalitico& m : Analitico()) {
            // Here the year has two digits and linked numbers are padded to six, unlike the
            // closing report's rows. Entries and exits have separate columns, both positive, so
            // the direction shows only in which of the two is filled.
            linhas << QStringList{core::FormatDateTime(QStringLiteral("dd/mm/yy hh:nn:ss"), m.hora), m.descricao,
                                  m.nomeUsuario, m.numCupom, m.numPedido, TextoNumeroVinculo(m.numRecebimento),
                                  TextoNumeroVinculo(m.numPagamento), TextoNumeroVinculo(m.numDespesa),
                                  TextoNumeroVinculo(m.numAdiantamento), TextoNumeroVinculo(m.numRessarcimento),
                                  TextoNumeroVinculo(m.numEntrega), Dinheiro(m.vrEntrada), Dinheiro(m.vrSaida)}
                          .join(u'|');
            saldo += m.vrEntrada - m.vrSaida;
        }
        // The sale's two payments of one moment are one line; the delivery without change
        // ("13"), other sessions, tills and companies stay out.
        EXPECT_EQ(S(linhas.join(u'\n')),
                  "14/12/26 08:00:00|ABERTURA DO CAIXA|ANA MARIA|||-|-|-|-|-|-|150.00|0.00\n"
                  "14/12/26 09:15:00|VENDA 000101|ANA MARIA|000101|PV00000000123|-|-|-|-|-|000007|100.00|0.00\n"
                  "14/12/26 09:16:00|TROCO ENTREGA|ANA MARIA|000101|PV00000000123|-|-|-|-|-|000007|0.00|10.00\n"
                  "14/12/26 09:30:00|VENDA 000102|ANA MARIA|000102||-|-|-|-|-|-|30.00|0.00\n"
                  "14/12/26 09:40:00|CANCELAMENTO 000102|ANA MARIA|000102||-|-|-|-|-|-|0.00|30.00\n"
                  "14/12/26 10:00:00|PEDIDO 45|ANA MARIA|||-|-|-|-|-|-|80.00|0.00\n"
                  "14/12/26 10:30:00|RECEBIMENTO 31|ANA MARIA|||000031|-|-|-|-|-|60.00|0.00\n"
                  "14/12/26 11:00:00|SUPRIMENTO|ANA MARIA|||-|-|-|-|-|-|50.00|0.00\n"
                  "14/12/26 11:30:00|PAGAMENTO NF-9001|ANA MARIA|||-|000003|-|-|-|-|0.00|25.00\n"
                  "14/12/26 12:00:00|SANGRIA|ANA MARIA|||-|-|-|-|-|-|0.00|30.00\n"
                  "14/12/26 12:30:00|DESPESA 17|ANA MARIA|||-|-|000017|-|-|-|0.00|12.50\n"
                  "14/12/26 13:00:00|RECB ADIANTAMENTO|ANA MARIA|||-|-|-|000004|-|-|50.00|0.00\n"
                  "14/12/26 13:30:00|RESSARCIMENTO 9|ANA MARIA|||-|-|-|-|000009|-|0.00|15.00")
            << fuso;
        // Entries of 150+100+30+80+60+50+50 = 520 less exits of 10+30+25+30+12.50+15 = 122.50
        // leave 397.50. The cancelled sale adds 30 and takes it away again.
        EXPECT_DOUBLE_EQ(saldo, 397.5);
    }
}

// Movements of one moment follow the order they were written in, so the running balance
// after each line is the till's.
TEST_P(RelatoriosCaixaTest, AnalyticRowsOfOneMomentFollowTheirIds)
{
    // A session of its own, so the two movements written below are the only rows and no fixture
    // movement mixes into the order.
    constexpr int kOutra = 16;
    Sessao(kOutra, kCaixa, 1);
    struct Caso
    {
        // The entry is always written first, but in the first case it has the higher id, 71
        // against 70. Its withdrawal must still come first, so it is the id that decides and not
        // the order of the inserts.
        int idEntrada;
        int idSaida;
        const char* ordem;
        // Balance after the first line alone: -30 when the withdrawal leads, 100 when the supply
        // does. After both lines it is 70 either way, so only this value reveals a wrong order.
        double saldoApos1;
    } casos[] = {{71, 70, "SANGRIA,SUPRIMENTO", -30}, {80, 81, "SUPRIMENTO,SANGRIA", 100}};
    for (const Caso& c : casos) {
        // Clears the previous case's pair; otherwise the second reading would return four rows.
        ExecCommitted(QStringLiteral("delete from MOVCAIXA where SESSAO_ID = %1").arg(kOutra));
        Mov(c.idEntrada, kOutra, kCaixa, "49", "00", "E", 100, "10:00:00", "SUPRIMENTO");
        Mov(c.idSaida, kOutra, kCaixa, "50", "00", "S", 30, "10:00:00", "SANGRIA");
        const auto linhas = Analitico(kOutra);
        // Stops the test before the indexing below if a row is missing.
        ASSERT_EQ(linhas.size(), 2u);
        EXPECT_EQ(S(linhas[0].descricao + u',' + linhas[1].descricao), c.ordem);
        EXPECT_DOUBLE_EQ(linhas[0].vrEntrada - linhas[0].vrSaida, c.saldoApos1);
        EXPECT_DOUBLE_EQ(linhas[0].vrEntrada - linhas[0].vrSaida + linhas[1].vrEntrada - linhas[1].vrSaida, 70);
    }
}

TEST_P(RelatoriosCaixaTest, LinkedNumberText)
{
    // Six digits are a minimum width, not a limit: 12 becomes 000012 and 1234567 is kept whole. A
    // zero is a real number and prints as 000000; only an absent one gives "-".
    const struct
    {
        std::optional<qint64> numero;
        const char* texto;
    } casos[] = {{std::nullopt, "-"}, {0, "000000"}, {12, "000012"}, {123456, "123456"}, {1234567, "1234567"}};
    for (const auto& c : casos)
        EXPECT_EQ(S(TextoNumeroVinculo(c.numero)), c.texto);
}

TEST_P(RelatoriosCaixaTest, SyntheticLinesOfAClosedSession)
{
    // The 140 is the cash declared at closing. It returns in the last two expected lines, where
    // 140 less the 150 of form 00 gives -10,00.
    FecharSessao(kSessao, 140);
    // Stores totals that differ from what the movements add up to, so the test can tell the
    // source: a closed session must print the 1234.5 kept in its CAIXA row, whereas the same
    // session while open prints 210,00. The net sale is derived from the stored figures, 1234.50 -
    // 30 = 1204.50.
    ExecCommitted(QStringLiteral("update CAIXA set VR_VENDA_BRUTA = 1234.5, VR_CANCELAMENTOS = 30, VR_SUPRIMENTOS = 200,"
                                 " VR_SANGRIAS = 30, VR_ADIANTAMENTOS = 50, VR_RESSARCIMENTOS = 15, VR_RECEBIMENTOS = 60,"
                                 " VR_PAGAMENTOS = 37.5 where PK_ID = %1")
                      .arg(kSessao));
    // Spaces count in this comparison, so the alignment of labels and values is checked as well.
    // Headings carry the <h> mark, counters of a kind with no documents still print as zeros, and
    // the total of the forms is 150+20+80+80+5 = 335.
    const QStringList esperado = {
        "Data Movimento       : 14/12/2026",
        "Data/Hora Fechamento : 14/12/2026 22:03:04",
        "PDV                  : 003",
        "Sessão               : 000012",
        "Status               : Fechado",
        // The session's operator, not the one logged in now.
        "Operador(a)          : 007-ANA",
        "<h>CONTADORES - CFe",
        "Inicial:                                     000000",
        "Final:                                       000000",
        "Qtde Total:                                    0000",
        "Qtde Emitidos:                                 0000",
        "Qtde Cancelados:                               0000",
        "<h>CONTADORES - NFCe",
        "Inicial:                                  000000101",
        "Final:                                    000000102",
        "Qtde Total:                                    0002",
        "Qtde Emitidos:                                 0001",
        "Qtde Cancelados:                               0001",
        "<h>CONTADORES - ENTREGAS",
        "Inicial:                                     000007",
        "Final:                                       000007",
        "Qtde Total:                                    0001",
        "Qtde Finalizadas:                              0000",
        "Qtde Canceladas:                               0000",
        "<h>CONTADORES - RECEBIMENTOS",
        "Inicial:                                     000031",
        "Final:                                       000031",
        "Qtde Total:                                    0001",
        "<h>CONTADORES - PAGAMENTOS",
        "Inicial:                                     000003",
        "Final:                                       000003",
        "Qtde Total:                                    0001",
        "<h>CONTADORES - DESPESAS",
        "Inicial:                                     000017",
        "Final:                                       000017",
        "Qtde Total:                                    0001",
        "<h>CONTADORES - ADIANTAMENTOS",
        "Inicial:                                     000004",
        "Final:                                       000004",
        "Qtde Total:                                    0001",
        "<h>CONTADORES - RESSARCIMENTOS",
        "Inicial:                                     000009",
        "Final:                                       000009",
        "Qtde Total:                                    0001",
        "<h>TOTALIZADORES",
        "Venda Bruta Diaria:                        1.234,50",
        "Cancelamentos:                                30,00",
        "Venda Liquida:                             1.204,50",
        "-------------------------------------------------------",
        "Suprimentos:                                 200,00",
        "Sangrias:                                     30,00",
        "Adiantamentos:                                50,00",
        "Ressarcimentos:                               15,00",
        "Recebimentos:                                 60,00",
        "Pagamentos/Despesas:                          37,50",
        "<h>MEIOS PAGAMENTO",
        "Forma de Pagamento                        Valor (R$)",
        "00-DINHEIRO                                  150,00",
        "02-CARTAO DE CREDITO                          20,00",
        "04-CARTAO DE DEBITO                           80,00",
        "17-PIX                                        80,00",
        "81-TROCO ENTREGA                               5,00",
        "Total                                        335,00",
        "-------------------------------------------------------",
        "Vr Dinh. Informado:                          140,00",
        // The declared cash less the cash in the till.
        "Diferenca:                                   -10,00",
    };
    for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
        testutil::TFusoDoProcesso tz(fuso);
        // The report is made in two steps: the session's data is gathered into a JSON document,
        // then the lines are built from that document alone.
        const core::JsonValue doc = DadosFechamentoSintetico(kCaixa, kSessao);
        EXPECT_EQ(S(LinhasFechamentoSintetico(doc).join(u'\n')), S(esperado.join(u'\n'))) << fuso;
    }
}

TEST_P(RelatoriosCaixaTest, SyntheticLinesOfOpenEmptyAndUnknownSessions)
{
    const auto linhas = [](int sessao) { return LinhasFechamentoSintetico(DadosFechamentoSintetico(kCaixa, sessao)); };
    for (const char* fuso : {"UTC", "America/Sao_Paulo"}) {
        testutil::TFusoDoProcesso tz(fuso);
        SCOPED_TRACE(fuso);
        // Open: no closing time, no declared cash, no difference.
        const QStringList aberta = linhas(kSessao);
        // Five lines here cover what takes six in a closed session, because the closing time's
        // line is dropped rather than printed blank and the ones after it move up.
        EXPECT_EQ(S(aberta.mid(0, 5).join(u'\n')), "Data Movimento       : 14/12/2026\n"
                                                   "PDV                  : 003\n"
                                                   "Sessão               : 000012\n"
                                                   "Status               : Aberto\n"
                                                   "Operador(a)          : 007-ANA");
        // The forms' total ends an open session's report; in a closed one the declared cash and
        // the difference follow it.
        EXPECT_EQ(S(aberta.last()), "Total                                        335,00");
        // Searches every line for the text, so this holds wherever such a line might turn up.
        EXPECT_TRUE(aberta.filter(QStringLiteral("Fechamento")).isEmpty());
        EXPECT_TRUE(aberta.filter(QStringLiteral("Diferenca")).isEmpty());
        // Live totals of the open session.
        EXPECT_TRUE(aberta.contains(QStringLiteral("Venda Bruta Diaria:                          210,00")))
            << S(aberta.join(u'\n'));

        // Without movements: zeros and the asterisk line, no total.
        const QStringList vazia = linhas(kSessaoVazia);
        EXPECT_TRUE(vazia.contains(QStringLiteral("Venda Bruta Diaria:                            0,00")));
        // Nine zeros identify the NFC-e counter; the other counters' first numbers are six digits
        // wide.
        EXPECT_TRUE(vazia.contains(QStringLiteral("Inicial:                                  000000000")));
        // Takes the last two lines, which proves at once that the asterisk line stands in for the
        // list of forms and that no total comes after it.
        EXPECT_EQ(S(vazia.mid(vazia.size() - 2).join(u'\n')), "Forma de Pagamento                        Valor (R$)\n"
                                                              "**-****************************     ***************");
    }
    // Asking for a session on the wrong till throws here, while the closing report's reader
    // returns an empty result with sessaoEncontrada false. Callers of the two need different
    // handling.
    EXPECT_EQ(S(testutil::MessageOf<core::EValidationError>([] { DadosFechamentoSintetico(kCaixa + 1, kSessao); })),
              "Sessão não encontrada");
}

// Binds the suite to the database backends. GoogleTest runs a TEST_P only once its suite is
// instantiated with parameters, so none of the tests above would run without it.
PDV_DB_BACKENDS(RelatoriosCaixaTest);

} // namespace
