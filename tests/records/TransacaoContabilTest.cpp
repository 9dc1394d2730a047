// Ledger events and their postings on real databases: what one Gravar writes in the
// caller's transaction, the status each posting gets, the cancelling of an order's or a
// note's postings, deleting, and the refusals that leave the ledger untouched.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "commerce/TransacaoContabil.h"
#include "core/Exceptions.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "records/Servicos.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TTransacaoContabil;
using core::Variant;
using testutil::S;

// Row ids of the chart below.
constexpr int kCaixa = 1;
constexpr int kMercadorias = 2;
constexpr int kServicos = 3;
constexpr int kSemStatus = 7; // CICC "1.1.01.07"

// The test plays the caller. Events made by Nova write in the transaction of m_sessao, and the
// test decides when to commit or roll back. The Committed helpers are then read to see what really
// reached the ledger.
class TransacaoContabilTest : public RecordsFixture
{
protected:
    void SetUp() override
    {
        RecordsFixture::SetUp();
        records::RegistrarServicos();
        // None of the accounts made here has CICC 1.1.01.07. The refusal of a normal event depends
        // on that absence, and the status test adds the account itself, so putting it in this
        // chart would break the refusal test.
        Conta(kCaixa, "1.1.01.01");
        Conta(kMercadorias, "4.1.02");
        Conta(kServicos, "4.1.03");
        m_sessao = data::Connection().NewSession();
        // Every test body starts with a transaction already open, so it can call Nova at once. A
        // test that commits and wants to write again must start the next one itself.
        m_sessao->StartTransaction();
    }

    void TearDown() override
    {
        // The session goes first, while the services and the database of the base fixture are
        // still up. The status loop ends with a transaction still open, so the session may be
        // dropped in that state.
        m_sessao.reset();
        records::RemoverServicos();
        RecordsFixture::TearDown();
    }

    void Conta(int rowId, const QString& cicc)
    {
        // The second arg call fills every %2, so the same text becomes CODIGO, the end of NOME and
        // CODIGO_CICC.
        ExecCommitted(QStringLiteral("insert into CONTAS_CONTABEIS (ROW_ID, CODIGO, NOME, TIPO, CODIGO_CICC) "
                                     "values (%1, '%2', 'CONTA %2', 'D', '%2')")
                          .arg(rowId)
                          .arg(cicc));
    }

    // Mind the order of the arguments: here the order (pedido) comes before the note, while the
    // constructor takes the note first. Both are Variants, so swapping them compiles and would
    // only show up as wrong postings cancelled. The date 46000.5 is noon on 2025-12-09, which the
    // header test checks.
    std::unique_ptr<TTransacaoContabil> Nova(const QString& status, const Variant& pedido = Variant::null(),
                                             const Variant& nota = Variant::null())
    {
        return std::make_unique<TTransacaoContabil>(m_sessao->GetDatabase(), m_sessao->GetTransaction(),
                                                    QStringLiteral("VENDA"), nota, pedido,
                                                    core::DateTime(46000.5), status);
    }

    // Stored and committed.
    int Gravada(const QString& status, const Variant& pedido, const Variant& nota, int postings = 2)
    {
        auto t = Nova(status, pedido, nota);
        // The amounts are 10, 11 and so on, so none is zero and each posting is kept. With the
        // default of two, an event stored as "M" reads back as "M;M".
        for (int i = 0; i < postings; ++i)
            t->AdicionarLancamento(kCaixa, kMercadorias, 10 + i, QString(), false);
        t->Gravar();
        // The commit covers everything pending in m_sessao, not just this event. A new transaction
        // is opened right after it because the events the test makes next need one.
        m_sessao->Commit();
        m_sessao->StartTransaction();
        return t->GetRowId();
    }

    // The committed statuses of the event's postings in the order written ("-" for null).
    QString Status(int transacaoId) const
    {
        return Linhas(QStringLiteral("select coalesce(status, '-') from contas_contabeis_lanc "
                                     "where transacao_id = %1 order by row_id")
                          .arg(transacaoId));
    }

    // The committed rows of the select, fields joined by "|", rows by ";" (null "-").
    QString Linhas(const QString& select) const { return CommittedRows(select, QStringLiteral("-")).join(u';'); }

    // Headers and postings are added up, so a zero proves that neither table was touched, and a
    // header left without postings would still be counted.
    int Escritas() const
    {
        return CommittedCount(QStringLiteral("contas_contabeis_trans")) +
               CommittedCount(QStringLiteral("contas_contabeis_lanc"));
    }

    data::IConnectionSessionPtr m_sessao;
};

PDV_DB_BACKENDS(TransacaoContabilTest);

TEST_P(TransacaoContabilTest, SemLancamentosOuSoComValoresZeroNadaEscrito)
{
    auto vazia = Nova("N", 10);
    vazia->Gravar();
    auto zeros = Nova("M", 10);
    zeros->AdicionarLancamento(kCaixa, kMercadorias, 0.0, QString(), false);
    // This amount is not zero as a double, but it is 0.0000 at four decimals. An event left with
    // only such postings has to be treated like an empty one: no header and no row id.
    zeros->AdicionarLancamento(kCaixa, kServicos, 0.00004, QString(), false);
    zeros->Gravar();
    // The commit makes the zero below meaningful, since rows written but still pending would not
    // be counted.
    m_sessao->Commit();
    EXPECT_EQ(Escritas(), 0);
    EXPECT_EQ(vazia->GetRowId(), 0);
    EXPECT_EQ(zeros->GetRowId(), 0);
}

TEST_P(TransacaoContabilTest, CabecalhoELancamentosNaTransacaoDoChamador)
{
    auto t = Nova("M", 10, 55);
    // The blank card operation type is expected back as null, and the flag as "T".
    t->AdicionarLancamento(kCaixa, kMercadorias, 12.3456, "   ", true);
    // A negative amount keeps its sign and its accounts: debit and credit are not swapped to make
    // it positive.
    t->AdicionarLancamento(kMercadorias, kCaixa, -3.5, "D", false);
    t->AdicionarLancamento(kCaixa, kServicos, 0.0, "C", false); // zero: left out
    t->Gravar();
    // The row id is known before the commit, so the caller can refer to the event inside the same
    // transaction. The expected rows below are built from it.
    ASSERT_GT(t->GetRowId(), 0);
    // Nothing is committed by the object.
    EXPECT_EQ(Escritas(), 0);
    m_sessao->Commit();

    // The current company "01" is company 1; no user logged in.
    EXPECT_EQ(S(Linhas("select descricao, iif(dt_ocorrencia = timestamp '2025-12-09 12:00:00', 'data', 'outra'), "
                       "usuario_id, nota_id, pedido_id, empresa_id, row_id from contas_contabeis_trans")),
              S(QStringLiteral("VENDA|data|-|55|10|1|%1").arg(t->GetRowId())));
    // The amount is cast to four decimals and then to text, so the comparison does not hang on how
    // a floating-point number is printed. The zero posting has no row: three were added and two
    // come back.
    EXPECT_EQ(S(Linhas("select transacao_id, conta_deb_id, conta_cred_id, "
                       "cast(cast(valor as numeric(15,4)) as varchar(20)), tipo_operacao_cartao, "
                       "lancado_por_baixa_titulo, status from contas_contabeis_lanc order by row_id")),
              S(QStringLiteral("%1|1|2|12.3456|-|T|M;%1|2|1|-3.5000|D|F|M").arg(t->GetRowId())));
}

// One event with two postings, both debiting kCaixa. The two credit accounts vary, and the
// expected text is what Status returns, with "-" for a null status.
struct CasoStatus
{
    const char* status;
    int creditoPrimeiro;
    int creditoSegundo;
    const char* esperado;
};

TEST_P(TransacaoContabilTest, StatusDeCadaLancamento)
{
    Conta(kSemStatus, "1.1.01.07");
    const CasoStatus casos[] = {
        {"N", kSemStatus, kMercadorias, "-;N"},
        {"N", kMercadorias, kSemStatus, "N;-"},
        {"M", kSemStatus, kMercadorias, "M;M"},
        {" ", kSemStatus, kMercadorias, "-;-"},
        {"X", kSemStatus, kMercadorias, "-;-"},
        {"C", kSemStatus, kMercadorias, "C;C"},
    };
    // Each case gets its own order number, 101 to 106. The last case cancels by order, so a shared
    // number would let it mark postings of the earlier cases too.
    int pedido = 100;
    for (const auto& caso : casos) {
        auto t = Nova(caso.status, ++pedido);
        t->AdicionarLancamento(kCaixa, caso.creditoPrimeiro, 5, QString(), false);
        t->AdicionarLancamento(kCaixa, caso.creditoSegundo, 6, QString(), false);
        t->Gravar();
        m_sessao->Commit();
        m_sessao->StartTransaction();
        EXPECT_EQ(S(Status(t->GetRowId())), caso.esperado) << "status \"" << caso.status << "\"";
    }
}

TEST_P(TransacaoContabilTest, NormalSemAContaDoCICCNaoEscreveNada)
{
    auto t = Nova("N", 10);
    t->AdicionarLancamento(kCaixa, kMercadorias, 5, QString(), false);
    EXPECT_EQ(S(MensagemDe<core::ERecNotFoundError>([&] { t->Gravar(); })),
              "Conta correspondente ao CICC 1.1.01.07 não foi localizada. Por favor atualize o plano de contas e tente "
              "novamente");
    // Committing after the refusal is deliberate. A header written before the account was looked
    // up would now be counted.
    m_sessao->Commit();
    EXPECT_EQ(Escritas(), 0);
    EXPECT_EQ(t->GetRowId(), 0);
}

TEST_P(TransacaoContabilTest, CancelamentoDoPedidoMarcaSoOsLancamentosDoPedido)
{
    // The four events separate the two keys: order 10 with note 1, order 10 with note 2, order 11
    // with note 1, and note 1 with no order.
    const int venda = Gravada("M", 10, 1);
    const int outraDoPedido = Gravada("M", 10, 2);
    const int outroPedido = Gravada("M", 11, 1); // same note, another order
    const int soNota = Gravada("M", Variant::null(), 1);

    // Both order and note are given, and the order alone decides. Order 10 with note 2 is
    // cancelled although its note differs, while the two other events of note 1 keep "M".
    auto cancelamento = Nova("C", 10, 1);
    cancelamento->AdicionarLancamento(kMercadorias, kCaixa, 10, QString(), false);
    cancelamento->Gravar();
    m_sessao->Commit();

    EXPECT_EQ(S(Status(venda)), "C;C");
    EXPECT_EQ(S(Status(outraDoPedido)), "C;C");
    // The cancelling event has a single posting, which is itself stored with "C".
    EXPECT_EQ(S(Status(cancelamento->GetRowId())), "C");
    EXPECT_EQ(S(Status(outroPedido)), "M;M");
    EXPECT_EQ(S(Status(soNota)), "M;M");
}

TEST_P(TransacaoContabilTest, CancelamentoSemPedidoUsaANota)
{
    const int daNota = Gravada("M", Variant::null(), 5);
    const int outraNota = Gravada("M", Variant::null(), 6);
    // This event also has an order of its own. Cancelling by note must still reach it, because the
    // cancellation names no order to narrow the search.
    const int pedidoDaNota = Gravada("M", 20, 5);

    // The order is an unassigned Variant here, not a null one, and it has to count as absent just
    // the same.
    auto cancelamento = Nova("C", Variant(), 5);
    cancelamento->AdicionarLancamento(kMercadorias, kCaixa, 10, QString(), false);
    cancelamento->Gravar();
    m_sessao->Commit();

    EXPECT_EQ(S(Status(daNota)), "C;C");
    EXPECT_EQ(S(Status(pedidoDaNota)), "C;C");
    EXPECT_EQ(S(Status(outraNota)), "M;M");
    EXPECT_EQ(S(Status(cancelamento->GetRowId())), "C");
}

TEST_P(TransacaoContabilTest, CancelamentoSemPedidoNemNotaRecusado)
{
    // An event with neither key is the one a cancellation without keys could hit by matching empty
    // with empty. It must keep "M;M".
    const int semNada = Gravada("M", Variant::null(), Variant::null());
    const int antes = Escritas();

    // Null and unassigned are different Variant states, so the refusal is checked for both.
    for (const Variant& nenhum : {Variant::null(), Variant()}) {
        auto cancelamento = Nova("C", nenhum, nenhum);
        cancelamento->AdicionarLancamento(kMercadorias, kCaixa, 10, QString(), false);
        EXPECT_EQ(S(MensagemDe<core::EValidationError>([&] { cancelamento->Gravar(); })),
                  "Uma transação contábil de cancelamento precisa do pedido ou da nota fiscal a cancelar");
        EXPECT_EQ(cancelamento->GetRowId(), 0);
    }
    m_sessao->Commit();
    // The count before was three, one header and two postings, and it has to be the same after
    // both refusals are committed.
    EXPECT_EQ(Escritas(), antes);
    EXPECT_EQ(S(Status(semNada)), "M;M");
}

TEST_P(TransacaoContabilTest, GravarDuasVezesRecusaASegunda)
{
    auto t = Nova("M", 10);
    t->AdicionarLancamento(kCaixa, kMercadorias, 5, QString(), false);
    t->Gravar();
    // Kept to show that the refused second call neither clears nor replaces the id of the stored
    // event.
    const int rowId = t->GetRowId();
    EXPECT_EQ(S(MensagemDe<core::EOperacaoInvalida>([&] { t->Gravar(); })), "Esta transação contábil já foi gravada");
    EXPECT_EQ(t->GetRowId(), rowId);
    m_sessao->Commit();
    EXPECT_EQ(CommittedCount("contas_contabeis_trans"), 1);
    EXPECT_EQ(CommittedCount("contas_contabeis_lanc"), 1);
}

TEST_P(TransacaoContabilTest, ExcluirSoDepoisDeGravarESoOProprio)
{
    // The other event has the same order 10, so a deletion by order instead of by event would
    // remove it and fail the counts below.
    const int outra = Gravada("M", 10, Variant::null());
    auto t = Nova("M", 10);
    t->AdicionarLancamento(kCaixa, kMercadorias, 5, QString(), false);
    t->Excluir(); // before storing: nothing
    // The early Excluir must not spoil the object: it can still be stored, then deleted, after
    // which its row id is 0 again.
    t->Gravar();
    t->Excluir();
    EXPECT_EQ(t->GetRowId(), 0);
    m_sessao->Commit();
    EXPECT_EQ(S(Linhas("select row_id from contas_contabeis_trans")), S(QString::number(outra)));
    EXPECT_EQ(CommittedCount(QStringLiteral("contas_contabeis_lanc where transacao_id = %1").arg(outra)), 2);
    EXPECT_EQ(CommittedCount("contas_contabeis_lanc"), 2);
}

TEST_P(TransacaoContabilTest, ContaInexistenteFalhaEODesfazerDoChamadorLimpaTudo)
{
    auto t = Nova("M", 10);
    t->AdicionarLancamento(kCaixa, kMercadorias, 5, QString(), false);
    // The first posting is valid and the second names an account that is not in the chart, so the
    // failure comes in an event that is partly good.
    t->AdicionarLancamento(kCaixa, 999, 5, QString(), false);
    EXPECT_THROW(t->Gravar(), std::exception);
    EXPECT_EQ(t->GetRowId(), 0);
    // Undoing is the caller's part. The test rolls back the whole transaction, and only then
    // checks that neither header nor posting remains.
    m_sessao->Rollback();
    EXPECT_EQ(Escritas(), 0);
}

TEST_P(TransacaoContabilTest, EmpresaGravadaEAEmpresaAtual)
{
    // Company "07" becomes the current one.
    m_sessao->Commit();
    // The loaded settings and companies are dropped before their rows are replaced. CreateEmpresas
    // then finds "07" as the only company, and the assertion below stops the test if it did not
    // become the current one.
    data::FreeConfig();
    data::FreeEmpresas();
    ExecCommitted("delete from TABPARAM");
    ExecCommitted("delete from CADEMP");
    ExecCommitted("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('07', 'FILIAL')");
    data::CreateEmpresas();
    ASSERT_EQ(S(data::EmpresaAtual()), "07");

    m_sessao->StartTransaction();
    auto t = Nova("M", 10);
    t->AdicionarLancamento(kCaixa, kMercadorias, 5, QString(), false);
    t->Gravar();
    m_sessao->Commit();
    // The company code is text, "07", but the event stores it as the number 7.
    EXPECT_EQ(S(Linhas("select empresa_id from contas_contabeis_trans")), "7");
}

} // namespace
