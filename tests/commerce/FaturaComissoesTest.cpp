// Sellers' commission invoices on a real database: the period and number of the current
// invoice by the seller's frequency, postings and their reversals, closing, the JSON, and two
// stations opening the same period at once.
#include <QJsonArray>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "CommerceFixture.h"
#include "commerce/FaturaComissoes.h"
#include "core/Exceptions.h"
#include "data/Consulta.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TFaturaComissoes;
using commerce::TOrigemComissao;
using testutil::S;

// Checks the sellers' commission invoices by calling them and reading the stored rows back with
// plain SQL. The fixture supplies three sellers, a clock fixed through a registered service, and
// one session whose transaction stays open for the whole test. Invoices, postings and reads share
// that transaction, so a test sees its own rows without committing. The clock decides the period
// and so the invoice number, which is why it has to be set before the current invoice is asked
// for. The two-station test instead works on connections of its own and commits, because it needs
// two transactions to collide.
core::DateTime Dia(int ano, int mes, int dia, int hora = 10)
{
    return core::DateTime::encodeDateTime(ano, mes, dia, hora, 30, 0, 0);
}

// Sellers 12, 13 and 14 stand for the frequencies Q, M and I. What a test writes through m_sessao
// is not committed here, while the rows written with ExecCommitted are visible to other
// connections as well.
class FaturaComissoesTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        // The sellers' register is another module's table; the tests need only the frequency.
        ExecCommitted(QStringLiteral(
            "execute block as begin if (not exists(select 1 from rdb$relations where rdb$relation_name = "
            "'VENDEDORES')) then execute statement 'create table VENDEDORES (ACODVENDEDOR integer not null "
            "primary key, ANOME varchar(60), ACODEMPRESA varchar(2), FREQ_PGTO_FATURA char(1))'; end"));
        Vendedor(12, QStringLiteral("Q"));
        Vendedor(13, QStringLiteral("M"));
        Vendedor(14, QStringLiteral("I"));
        // With 10 March 2024 as today, seller 12's current invoice is 012-202403/A unless a test
        // moves the clock.
        Hoje(Dia(2024, 3, 10));
        m_sessao = data::Connection().NewSession();
        // The transaction begins after the sellers are committed, so it sees them whatever its
        // isolation level.
        m_sessao->StartTransaction();
    }

    void TearDown() override
    {
        // The clock is taken out of the service registry here, so the fixed date does not carry
        // over into a later test.
        core::RemoverServico(commerce::kRelogioComissoes);
        // The session goes before the base class tears down, so it does not outlive the database
        // set up for the test.
        m_sessao.reset();
        CommerceFixture::TearDown();
    }

    // QString::arg fills both places marked %1 with the code and %2 with the frequency, so (12, Q)
    // inserts 12, 'V12', '01', 'Q'.
    void Vendedor(int codigo, const QString& frequencia) const
    {
        ExecCommitted(QStringLiteral("insert into VENDEDORES (ACODVENDEDOR, ANOME, ACODEMPRESA, FREQ_PGTO_FATURA) "
                                     "values (%1, 'V%1', '01', '%2')")
                          .arg(codigo)
                          .arg(frequencia));
    }

    // The moment is captured by value, so time stands still until the next call: two reads of the
    // clock within one operation give the same instant.
    static void Hoje(core::DateTime agora)
    {
        core::RegistrarServico(commerce::kRelogioComissoes, [agora] { return agora; });
    }

    // A value as the session reads it ("<null>", "<sem registro>").
    QString NaSessao(const QString& select) const
    {
        // The query runs on m_sessao because the rows under test are uncommitted and another
        // connection would not find them. Only the first column of the first row is returned.
        auto q = m_sessao->NewConsulta();
        q->GetSQL().SetText(select);
        q->Open();
        // No row and a null column get different texts, so a missing invoice cannot pass for an
        // open-ended one.
        if (q->IsEmpty())
            return QStringLiteral("<sem registro>");
        return q->GetFields()[0].IsNull() ? QStringLiteral("<null>") : q->GetFields()[0].AsString();
    }

    // Amounts are integers with four decimals, so 123456 means 12.3456. The base is ten times the
    // amount, which agrees with the 10.0 percent passed along: 1234560 is 123.4560, and a tenth of
    // it is 12.3456.
    static void Lancar(TFaturaComissoes& f, commerce::TValor4 valor, TOrigemComissao origem = TOrigemComissao::Venda,
                       std::optional<int> nota = std::nullopt, std::optional<int> pedido = std::nullopt,
                       std::optional<int> receber = std::nullopt, const QString& obs = QString())
    {
        f.AdicionarLancamento(obs, origem, Dia(2024, 3, 10, 11), nota, pedido, valor * 10, 10.0, valor, 7,
                              QStringLiteral("info"), receber);
    }

    // Gives the highest id, so it has to be called right after the posting it is meant to find. On
    // an empty table max is null, the text "<null>" does not convert, and the result is 0.
    int UltimoLancamento() const
    {
        return NaSessao(QStringLiteral("select max(id) from tbl_comissoes_lanc")).toInt();
    }

    data::IConnectionSessionPtr m_sessao;
};

PDV_DB_BACKENDS(FaturaComissoesTest);

TEST_P(FaturaComissoesTest, CurrentInvoiceNumberAndPeriodFollowTheSellersFrequency)
{
    struct Caso
    {
        int vendedor;
        core::DateTime hoje;
        const char* numero;
        const char* dtIni;
        const char* dtFin;
    };
    const Caso casos[] = {
        {12, Dia(2024, 3, 10), "012-202403/A", "2024-03-10", "2024-03-15"},
        {12, Dia(2024, 3, 15, 23), "012-202403/A", "2024-03-10", "2024-03-15"}, // the same invoice, still current
        {12, Dia(2024, 3, 16), "012-202403/B", "2024-03-16", "2024-03-31"},
        {12, Dia(2024, 2, 16), "012-202402/B", "2024-02-16", "2024-02-29"},
        {13, Dia(2024, 3, 10), "013-202403/A", "2024-03-10", "2024-03-31"},
        {14, Dia(2024, 3, 10), "014-202403/I", "2024-03-10", "<null>"},
        {99, Dia(2024, 3, 10), "099-202403/I", "2024-03-10", "<null>"}, // seller not found: open-ended
    };
    int anterior = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        Hoje(c.hoje);
        const auto f = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), c.vendedor);
        EXPECT_EQ(S(f->GetNumero()), c.numero);
        EXPECT_EQ(f->GetStatus(), commerce::TStatusFatura::Aberta);
        EXPECT_EQ(f->GetValor(), 0);
        const QString id = QString::number(f->GetId());
        // One concatenated string checks four columns at once, which works because none of them is
        // null here.
        EXPECT_EQ(S(NaSessao(QStringLiteral("select numero || '|' || status || '|' || acodempresa || '|' || "
                                            "cast(dt_ini as date) from tbl_comissoes_fatura where id = ")
                             + id)),
                  S(QStringLiteral("%1|A|01|%2").arg(QLatin1String(c.numero), QLatin1String(c.dtIni))));
        // The end date is read on its own because in SQL a null operand makes the whole
        // concatenation null, and the open-ended invoices have no end date.
        EXPECT_EQ(S(NaSessao(QStringLiteral("select cast(cast(dt_fin as date) as varchar(10)) from tbl_comissoes_fatura where id = ") + id)),
                  c.dtFin);
        // Only the second case has this hour, so only there is the id compared with the previous
        // one.
        if (c.hoje == Dia(2024, 3, 15, 23))
            EXPECT_EQ(f->GetId(), anterior) << "the invoice of the 10th is still current on the 15th";
        anterior = f->GetId();
    }
}

TEST_P(FaturaComissoesTest, AnInvoiceIsFoundByNumberInTheCallersOwnTransaction)
{
    // The first number has month 13; the second is well formed but its invoice has not been opened
    // yet. Both give the same message, so a caller cannot tell the two situations apart by it.
    EXPECT_EQ(S(MensagemDe<core::Exception>([&] { TFaturaComissoes::CreatePorNumero(m_sessao, QStringLiteral("123-202413/B")); })),
              "Número da fatura inválido: 123-202413/B");
    EXPECT_EQ(S(MensagemDe<core::Exception>([&] { TFaturaComissoes::CreatePorNumero(m_sessao, QStringLiteral("012-202403/A")); })),
              "Número da fatura inválido: 012-202403/A");

    const auto atual = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 12); // not committed
    const auto achada = TFaturaComissoes::CreatePorNumero(m_sessao, QStringLiteral("012-202403/A"));
    EXPECT_EQ(achada->GetId(), atual->GetId());
    EXPECT_EQ(achada->GetVendedorId(), 12);
    EXPECT_EQ(S(achada->GetEmpresa()), "01");
    // Stops the test if there is no end date, since the next line dereferences the optional.
    ASSERT_TRUE(achada->GetDtFin().has_value());
    EXPECT_EQ(achada->GetDtFin()->date(), QDate(2024, 3, 15));
}

TEST_P(FaturaComissoesTest, AReversalStoresTheOppositeAmountOnceAndIsNotReversible)
{
    auto f = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 12);
    // The posting carries note 5 and order 6 but no receivable, so the reversal can be checked for
    // copying both the filled and the empty references.
    Lancar(*f, 123456, TOrigemComissao::Faixa, 5, 6, std::nullopt, QStringLiteral("VENDA 5"));
    const int original = UltimoLancamento();

    f->EstornarLancamento(original, 9);
    const int estorno = UltimoLancamento();
    // Only the amount changes sign: 12.3456 becomes -12.3456 while the base stays 123.4560.
    // Origin, note and order are copied, the observation gains the prefix ESTRN, id_ref points to
    // the original and the user is the one reversing. The coalesce keeps the null receivable from
    // turning the whole string into null.
    EXPECT_EQ(S(NaSessao(QStringLiteral("select cast(valor as varchar(30)) || '|' || tipo_op || '|' || origem || '|' || "
                                        "observacao || '|' || id_ref || '|' || acodusuario || '|' || nota_id || '|' || "
                                        "pedido_id || '|' || cast(base_calculo as varchar(30)) || '|' || "
                                        "coalesce(contas_receber_id, -1) from tbl_comissoes_lanc where id = ")
                         + QString::number(estorno))),
              S(QStringLiteral("-12.3456|02|04|ESTRN VENDA 5|%1|9|5|6|123.4560|-1").arg(original)));

    // Three refusals are told apart by message: a posting that already has a reversal, a posting
    // that is itself a reversal, and an id that does not exist.
    const auto msg = [&](int id) { return S(MensagemDe<core::EOperacaoInvalida>([&] { f->EstornarLancamento(id, 9); })); };
    EXPECT_EQ(msg(original), "O lançamento já foi estornado");
    EXPECT_EQ(msg(estorno), "Lançamento não estornável");
    EXPECT_EQ(msg(999), "Lançamento não encontrado. Id: 999");
    // Still the original and its one reversal, so the refused attempts stored nothing.
    EXPECT_EQ(NaSessao(QStringLiteral("select count(*) from tbl_comissoes_lanc")).toInt(), 2);
}

TEST_P(FaturaComissoesTest, ReversingByNoteSkipsOtherInvoicesReversalsAndReversedPostings)
{
    // Each reversing call below passes a different user number, and the selects filter by it to
    // see what that one call wrote.
    auto f = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 12);
    auto outra = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 13);
    Lancar(*f, 10000, TOrigemComissao::Venda, 5);
    Lancar(*f, 20000, TOrigemComissao::Corretor, 5);
    Lancar(*f, 40000, TOrigemComissao::Venda, 5);
    const int jaEstornado = UltimoLancamento();
    f->EstornarLancamento(jaEstornado, 1);
    Lancar(*f, 80000, TOrigemComissao::Venda, 6);
    Lancar(*outra, 160000, TOrigemComissao::Venda, 5);

    // Of the postings on note 5 only 1.0000 and 2.0000 qualify. The 4.0000 was reversed before,
    // its reversal is not reversible, the 8.0000 belongs to note 6 and the 16.0000 is on the other
    // seller's invoice.
    f->EstornarPorNota(5, 2);
    // The inner select orders by id because list takes the values in the order they arrive.
    EXPECT_EQ(S(NaSessao(QStringLiteral("select list(cast(valor as varchar(30)), ' ') from (select valor from "
                                        "tbl_comissoes_lanc where acodusuario = 2 order by id)"))),
              "-1.0000 -2.0000");
    // Repeating the call is harmless: everything on the note is reversed by now, so user 3 gets no
    // rows and no exception is raised.
    f->EstornarPorNota(5, 3);
    EXPECT_EQ(NaSessao(QStringLiteral("select count(*) from tbl_comissoes_lanc where acodusuario = 3")).toInt(), 0);

    // By order, on any invoice; the reversal goes on this one.
    Lancar(*outra, 5000, TOrigemComissao::Venda, std::nullopt, 77);
    f->EstornarPorPedido(77, 4);
    EXPECT_EQ(S(NaSessao(QStringLiteral("select cast(valor as varchar(30)) || '|' || comissoes_fatura_id from "
                                        "tbl_comissoes_lanc where acodusuario = 4"))),
              S(QStringLiteral("-0.5000|%1").arg(f->GetId())));
}

TEST_P(FaturaComissoesTest, AnOriginWithoutCodeStoresNothing)
{
    auto f = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 12);
    // These two origins have no stored code, so the posting is refused with a validation error and
    // no row is written, as the count below confirms.
    for (const auto origem : {TOrigemComissao::Avulsa, TOrigemComissao::Devolucao})
        EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { Lancar(*f, 100, origem); })),
                  "A origem da comissão não foi informada corretamente ou é inválida");
    EXPECT_EQ(NaSessao(QStringLiteral("select count(*) from tbl_comissoes_lanc")).toInt(), 0);
    // The opposite direction is strict as well: a code that matches no origin raises an error
    // rather than falling back to a default.
    EXPECT_EQ(S(MensagemDe<core::EValidationError>([] { commerce::CodigoParaOrigem(QStringLiteral("07")); })),
              "O código da origem da comissão não foi informada corretamente ou é inválida");
}

TEST_P(FaturaComissoesTest, ReadPostingsBuildTheirObservation)
{
    auto f = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 12);
    // The text passed in does not come back on reading: for this origin the observation is built
    // from the origin itself. The next posting differs by having a receivable, which adds "ref
    // pgto parcela".
    Lancar(*f, 100, TOrigemComissao::Faixa, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("ignorada"));
    Lancar(*f, 200, TOrigemComissao::Faixa, std::nullopt, std::nullopt, 33);
    Lancar(*f, 300, TOrigemComissao::Venda);
    f->EstornarLancamento(UltimoLancamento(), 1);
    {
        auto q = m_sessao->NewConsulta();
        // The row is inserted directly to get origin 03 with tipo_op 03 and a text of its own. It
        // leaves base, percentage and references unset, so reading must cope with nulls, and here
        // the stored observation is kept.
        q->GetSQL().SetText(QStringLiteral(
            "insert into tbl_comissoes_lanc (comissoes_fatura_id, dh_lanc, observacao, origem, tipo_op, valor) "
            "values (:f, current_timestamp, 'Ajuste manual', '03', '03', 1.2345)"));
        q->ParamByName(QStringLiteral("f")).SetAsInteger(f->GetId());
        q->Execute();
    }
    const auto lista = f->GetLancamentos();
    // The size is asserted first because the checks below index up to element 4. The order
    // expected is that of insertion.
    ASSERT_EQ(lista.size(), 5u);
    const char* esperadas[] = {"Comissão por faixa", "Comissão por faixa ref pgto parcela", "Comissão sobre a venda",
                               "Devolucao: Comissão sobre a venda", "Ajuste manual"};
    for (size_t i = 0; i < lista.size(); ++i)
        EXPECT_EQ(S(lista[i]->Observacao), esperadas[i]) << i;
    EXPECT_EQ(lista[3]->Valor, -300);
    EXPECT_EQ(lista[4]->Valor, 12345);
    EXPECT_EQ(lista[1]->BaseCalculo, 2000);

    const auto doTitulo = f->GetLancamentosPorContaReceber(33);
    ASSERT_EQ(doTitulo.size(), 1u);
    EXPECT_EQ(doTitulo[0]->Valor, 200);
}

TEST_P(FaturaComissoesTest, ClosingSumsThePostingsAndClosesAnEmptyInvoiceToo)
{
    auto f = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 12);
    Lancar(*f, 100000);
    Lancar(*f, 50000);
    Lancar(*f, -50000);
    // The clock moves past the period's end on the 15th, so a closing that overwrote the end date
    // would show the 20th.
    Hoje(Dia(2024, 3, 20));
    f->Fechar();
    // 10.0000 + 5.0000 - 5.0000 gives 10.0000, so negative postings reduce the total.
    EXPECT_EQ(f->GetValor(), 100000);
    EXPECT_EQ(f->GetStatus(), commerce::TStatusFatura::Fechada);
    const QString id = QString::number(f->GetId());
    EXPECT_EQ(S(NaSessao(QStringLiteral("select status || '|' || cast(valor as varchar(30)) || '|' || cast(dt_fin as "
                                        "date) from tbl_comissoes_fatura where id = ")
                         + id)),
              "F|10.0000|2024-03-15"); // the period end stays

    // Open-ended and without postings: closed, 0, stamped now.
    auto vazia = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 14);
    // With no end date to keep, closing writes the clock's moment, 20 March at 10:30, and the sum
    // over no postings is stored as 0 rather than null.
    vazia->Fechar();
    EXPECT_EQ(vazia->GetStatus(), commerce::TStatusFatura::Fechada);
    EXPECT_EQ(S(NaSessao(QStringLiteral("select status || '|' || cast(valor as varchar(30)) || '|' || cast(dt_fin as varchar(30)) from "
                                        "tbl_comissoes_fatura where id = ")
                         + QString::number(vazia->GetId()))),
              "F|0.0000|2024-03-20 10:30:00.0000");

    // A closed invoice is no longer current: the next asks get a new one.
    const auto nova = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 14);
    EXPECT_NE(nova->GetId(), vazia->GetId());
    // The number is made of seller, month and letter, so the new invoice repeats that of the
    // closed one. A number alone does not identify an invoice, and the lookup below returns the
    // new one.
    EXPECT_EQ(S(nova->GetNumero()), "014-202403/I");
    EXPECT_EQ(TFaturaComissoes::CreatePorNumero(m_sessao, QStringLiteral("014-202403/I"))->GetId(), nova->GetId());

    // The payable is linked after closing, so a closed invoice must still accept this change.
    f->VincularContaPagar(55);
    EXPECT_EQ(f->GetContasPagarId(), 55);
    EXPECT_EQ(S(NaSessao(QStringLiteral("select contas_pagar_id from tbl_comissoes_fatura where id = ") + id)), "55");
}

TEST_P(FaturaComissoesTest, PostingsOfAReceivableMoveToTheCurrentInvoice)
{
    Hoje(Dia(2024, 3, 10));
    auto atual = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 12);
    {
        auto q = m_sessao->NewConsulta();
        // This second open invoice of seller 12 has a number outside any real month and no end
        // date. It must not be mistaken for the current one when the postings are moved.
        q->GetSQL().SetText(QStringLiteral(
            "insert into tbl_comissoes_fatura (id, numero, vendedor_id, status, acodempresa, valor, dt_ini) "
            "values (9000, '012-000000/I', 12, 'A', '01', 0, '2024-01-01')"));
        q->Execute();
    }
    auto especial = TFaturaComissoes::CreatePorNumero(m_sessao, QStringLiteral("012-000000/I"));
    EXPECT_EQ(especial->GetId(), 9000);
    Lancar(*especial, 100, TOrigemComissao::Venda, std::nullopt, std::nullopt, 44);
    Lancar(*especial, 200, TOrigemComissao::Venda, std::nullopt, std::nullopt, 45);
    // Only the posting of receivable 44 moves, and it lands on the invoice opened above for the
    // current period; that of 45 stays on 9000.
    especial->TransferirLancamentosDoTitulo(44);
    EXPECT_EQ(S(NaSessao(QStringLiteral("select list(contas_receber_id || ':' || comissoes_fatura_id) from "
                                        "(select * from tbl_comissoes_lanc order by id)"))),
              S(QStringLiteral("44:%1,45:9000").arg(atual->GetId())));
}

TEST_P(FaturaComissoesTest, JsonHasThePostingsWithUtcStamps)
{
    auto f = TFaturaComissoes::CreateAtual(m_sessao, QStringLiteral("01"), 12);
    const QJsonObject vazia = f->ParaJSON();
    // QJsonObject returns its keys sorted, so the comparison does not depend on insertion order.
    // Without postings there is no "lancamentos" key at all, not an empty array.
    EXPECT_EQ(vazia.keys(), (QStringList{QStringLiteral("cod_empresa"), QStringLiteral("cod_vendedor"), QStringLiteral("status")}));
    EXPECT_EQ(vazia.value(QStringLiteral("cod_vendedor")).toInt(), 12);
    EXPECT_EQ(S(vazia.value(QStringLiteral("status")).toString()), "A");

    const core::DateTime quando = core::DateTime::encodeDateTime(2024, 3, 10, 11, 30, 0, 250);
    // 12.5 percent of 100.0000 is 12.5000, passed as 1000000 and 125000; the JSON shows them as
    // the plain numbers 100.0 and 12.5.
    f->AdicionarLancamento(QString(), TOrigemComissao::Venda, quando, 5, std::nullopt, 1000000, 12.5, 125000, 7,
                           QStringLiteral("x"), std::nullopt);
    const QJsonArray lancamentos = f->ParaJSON().value(QStringLiteral("lancamentos")).toArray();
    ASSERT_EQ(lancamentos.size(), 1);
    const QJsonObject l = lancamentos[0].toObject();
    // The expected stamp is converted from local time on the machine running the test, so it holds
    // in any time zone. Three hours behind UTC, for example, gives 2024-03-10T14:30:00,250Z, with
    // a comma before the milliseconds.
    const QDateTime utc = QDateTime(QDate(2024, 3, 10), QTime(11, 30, 0, 250), Qt::LocalTime).toUTC();
    EXPECT_EQ(S(l.value(QStringLiteral("dh_lanc")).toString()),
              S(utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss,zzz")) + QStringLiteral("Z")));
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("valor")).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(l.value(QStringLiteral("base_calculo")).toDouble(), 100.0);
    EXPECT_EQ(l.value(QStringLiteral("nota_id")).toInt(), 5);
    // isNull is false for a key that is absent, so the empty references must be present with an
    // explicit null.
    EXPECT_TRUE(l.value(QStringLiteral("pedido_id")).isNull());
    EXPECT_TRUE(l.value(QStringLiteral("id_ref")).isNull());
    EXPECT_EQ(S(l.value(QStringLiteral("observacao")).toString()), "Comissão sobre a venda");
    EXPECT_EQ(S(l.value(QStringLiteral("tipo_op")).toString()), "01");
}

// Two stations, each on its own attachment, ask for the seller's current invoice of the same
// period at once: the second's insert meets the first's uncommitted key and, once the first
// commits, both hold the same single invoice. With nowait lines the second retries the read;
// with wait lines its insert waits for the first's commit.
TEST_P(FaturaComissoesTest, TwoStationsOpeningThePeriodAtOnceGetOneInvoice)
{
    for (const QString linhas : {QStringLiteral("read_committed,rec_version,nowait"),
                                 QStringLiteral("read_committed,no_rec_version,wait")}) {
        SCOPED_TRACE(S(linhas));
        // The previous round committed its invoice; left in place, both stations would simply find
        // it and there would be no collision.
        ExecCommitted(QStringLiteral("delete from tbl_comissoes_fatura"));
        auto conexaoA = OpenOther();
        auto a = conexaoA->NewSession(data::DefaultTransactionLines(linhas, 10).join(u'\n'));
        a->StartTransaction();
        const auto faturaA = TFaturaComissoes::CreateAtual(a, QStringLiteral("01"), 12);

        // Written on the second station's thread. The error text is a plain QString and may be
        // read only after the join.
        std::atomic<int> idB{0};
        QString erroB;
        std::thread estacaoB([&] {
            // An exception leaving a std::thread ends the process, so it is kept as text and
            // checked after the join.
            try {
                auto conexaoB = OpenOther();
                auto b = conexaoB->NewSession(data::DefaultTransactionLines(linhas, 10).join(u'\n'));
                b->StartTransaction();
                idB = TFaturaComissoes::CreateAtual(b, QStringLiteral("01"), 12)->GetId();
                b->Commit();
            } catch (const std::exception& e) {
                erroB = QString::fromUtf8(e.what());
            }
        });
        // The pause only makes the collision likely. If B starts later than this, it finds the
        // committed invoice and the checks below hold all the same.
        QThread::msleep(300); // B meets A's uncommitted invoice
        // The commit has to come before the join: with wait lines B is blocked until this
        // transaction ends, and joining first would hang.
        a->Commit();
        estacaoB.join();
        EXPECT_TRUE(erroB.isEmpty()) << S(erroB);
        EXPECT_EQ(idB.load(), faturaA->GetId());
        EXPECT_EQ(CommittedCount(QStringLiteral("tbl_comissoes_fatura")), 1);
    }
}

} // namespace
