// The till session module on real databases: which till and session it loads, the blocked
// flags, the movements with their running amounts per payment form, the balances, and the
// opening and closing of a session.
#include <gtest/gtest.h>

#include "CaixaSessaoFixture.h"
#include "core/Exceptions.h"
#include "data/LocalConfig.h"
#include "salecore/Caixa.h"
#include "tests/CodigoPagamentoTeste.h"
#include "tests/TestUtil.h"

namespace {

using core::DateTime;
using core::Variant;
using salecore::TCaixa;
using salecore::TVinculosMovimento;
using testutil::MessageOf;
using testutil::Pg;
using testutil::S;

// One fixed instant for the whole suite. The date 2026-03-09 and the time 14:05:06 appear as
// literals in the expected rows, and the extra session in AtualizarSituacaoPelaSessaoCarregada
// must share this date, so change them together.
DateTime Quando()
{
    return DateTime::encodeDateTime(2026, 3, 9, 14, 5, 6, 0);
}

// The fixture's SetUp leaves the till module uncreated, because several tests must first insert
// sessions or change the settings that it reads on creation. Each test therefore creates it once,
// directly or through Aberto, and TearDown frees it.
class CaixaTest : public CaixaSessaoFixture
{
protected:
    // A new open session of this till with an opening amount of 0, uncommitted.
    TCaixa& Aberto()
    {
        // CreateCaixa throws while an instance exists, so call this at most once in a test unless
        // FreeCaixa comes between.
        TCaixa& caixa = salecore::CreateCaixa();
        // An opening amount of 0 leaves the running amounts at 0, so a test can compare them with
        // its own movements alone.
        caixa.AbrirCaixa(QString(), 0, Quando());
        return caixa;
    }
};

PDV_DB_BACKENDS(CaixaTest);

// Each of the three rows misses one condition: 40 has another till, 41 another company, 42 is
// closed. Loading any of them would show which condition was dropped.
TEST_P(CaixaTest, CriacaoCarregaASessaoAbertaDaEstacao)
{
    // Open sessions of another till and of another company, and a closed one of this till.
    ExecCommittedAll({
        "insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'OUTRA')",
        "insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, STATUS) values (40, '01', 4, '2026-03-01', 1)",
        "insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, STATUS) values (41, '02', 3, '2026-03-02', 1)",
        "insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, STATUS) values (42, '01', 3, '2026-03-03', 0)",
    });
    {
        // The block limits the reference to the life of this instance, which FreeCaixa ends at its
        // foot.
        TCaixa& caixa = salecore::CreateCaixa();
        EXPECT_EQ(caixa.GetNumeroCaixa(), kEstacao);
        EXPECT_FALSE(caixa.GetCaixaAberto());
        EXPECT_TRUE(caixa.GetSessaoId().isNull());
        EXPECT_THROW(salecore::CreateCaixa(), core::EOperacaoInvalida);
        salecore::FreeCaixa();
    }
    EXPECT_FALSE(salecore::ExisteCaixa());
    EXPECT_THROW(salecore::Caixa(), core::EOperacaoInvalida);

    // The session is looked up when the module is created, so row 43 has to be committed before
    // the next CreateCaixa.
    ExecCommitted("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, STATUS) values (43, '01', 3, '2026-03-04', 1)");
    TCaixa& caixa = salecore::CreateCaixa();
    EXPECT_TRUE(salecore::ExisteCaixa());
    EXPECT_TRUE(caixa.GetCaixaAberto());
    EXPECT_EQ(caixa.GetSessaoId().toInt(), 43);
    EXPECT_EQ(caixa.GetDataMovimento(), DateTime::encodeDate(2026, 3, 4));
    // Changing the till number loads that till's session at once: till 4 finds row 40. Till 5 has
    // none, and must end closed with a null id instead of keeping 40.
    caixa.SetNumeroCaixa(4);
    EXPECT_EQ(caixa.GetSessaoId().toInt(), 40);
    caixa.SetNumeroCaixa(5);
    EXPECT_FALSE(caixa.GetCaixaAberto());
    EXPECT_TRUE(caixa.GetSessaoId().isNull());
}

TEST_P(CaixaTest, SemAEstacaoNaConfiguracaoOCaixaE1)
{
    // SetUp wrote ID=3 into the settings, so the key is removed before the module is created; the
    // 1 is then the default and not a configured value.
    data::LocalConfig()->DeleteKey(QStringLiteral("Estacao.ID"));
    EXPECT_EQ(salecore::CreateCaixa().GetNumeroCaixa(), 1);
}

TEST_P(CaixaTest, Bloqueios)
{
    struct Caso
    {
        bool bloqueado;
        bool porUsuario;
        // The text MessageOf gives back; "<no exception>" stands for a check that passed.
        QString erro;
    };
    // All four combinations of the two flags. The last one fixes the precedence: with both set,
    // the general message wins and the user's name is not mentioned.
    const QList<Caso> casos = {
        {false, false, "<no exception>"},
        {true, false,
         "Não é possível executar essa função neste momento. O caixa está bloqueado. Regularize a situação e tente "
         "novamente"},
        {false, true,
         "Não é possível executar essa função neste momento. O caixa está bloqueado pelo usuário: OPERADOR. "
         "Desbloqueie o caixa e tente novamente"},
        {true, true,
         "Não é possível executar essa função neste momento. O caixa está bloqueado. Regularize a situação e tente "
         "novamente"},
    };
    // No session is opened here: the check depends on the flags alone, and the first case passes
    // on a closed till.
    TCaixa& caixa = salecore::CreateCaixa();
    for (const Caso& c : casos) {
        // The same instance goes through all the cases, so the setters are also tried in the
        // direction of clearing: the third case must undo the general block left by the second.
        caixa.SetBloqueado(c.bloqueado);
        caixa.SetBloqueadoPorUsuario(c.porUsuario);
        EXPECT_EQ(caixa.GetBloqueado(), c.bloqueado);
        EXPECT_EQ(caixa.GetBloqueadoPorUsuario(), c.porUsuario);
        EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.VerificarBloqueio(); })), S(c.erro));
    }
}

// The name is taken when the flag goes from false to true. User 5 blocks, then user 6 sets true
// again and the name stays; only after a false does the next true record user 6.
TEST_P(CaixaTest, BloqueioPorUsuarioNomeiaQuemBloqueou)
{
    ExecCommitted(QStringLiteral(
        "insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) values (6, 'SUPERVISORA', '01', 'U')"));
    TCaixa& caixa = salecore::CreateCaixa();
    caixa.SetBloqueadoPorUsuario(true);
    EXPECT_EQ(caixa.GetNomeUsuarioBloqueio(), "OPERADOR");
    // Another user logs in while the till stays blocked: the message still names the blocker,
    // and blocking again keeps it.
    data::FreeUsuarios();
    auto outro = data::CreateUsuarios();
    outro->SetCarregarPermissoesAoPosicionar(false);
    ASSERT_TRUE(outro->Localizar(core::Variant(6)));
    caixa.SetBloqueadoPorUsuario(true);
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.VerificarBloqueio(); })),
              S("Não é possível executar essa função neste momento. O caixa está bloqueado pelo usuário: OPERADOR. "
                "Desbloqueie o caixa e tente novamente"));
    // Unblocking also empties the name, which is what lets the next block take the user then
    // logged in.
    caixa.SetBloqueadoPorUsuario(false);
    EXPECT_EQ(caixa.GetNomeUsuarioBloqueio(), "");
    caixa.SetBloqueadoPorUsuario(true);
    EXPECT_EQ(caixa.GetNomeUsuarioBloqueio(), "SUPERVISORA");
}

// Each case is a series of movements on a new session; the running amounts of the forms
// "00", "02", "94" and "95" afterwards.
TEST_P(CaixaTest, ValoresEmCaixaDosMovimentos)
{
    using Lancamento = std::function<void(TCaixa&)>;
    // Movements without links to any document; only the amounts matter in this test.
    const TVinculosMovimento nada;
    // The builders run nothing: they return a movement that the loop below launches later. The
    // inner lambda captures by copy because the builder's parameters are gone by then.
    auto entrada = [&](QString op, QString pg, double v) {
        return Lancamento([=](TCaixa& c) { c.LancarEntrada(op, Pg(pg), nada, 5, Quando(), v, "E"); });
    };
    auto saida = [&](QString op, QString pg, double v) {
        return Lancamento([=](TCaixa& c) { c.LancarSaida(op, Pg(pg), nada, 5, Quando(), v, "S"); });
    };
    // The totalled calls take a second form, the totaliser, where the plain ones take a user id.
    // The totaliser decides which running amounts move.
    auto entradaTot = [&](QString op, QString pg, QString tot, double v) {
        return Lancamento([=](TCaixa& c) { c.LancarEntradaTotalizada(op, Pg(pg), nada, Pg(tot), Quando(), v, "ET"); });
    };
    auto saidaTot = [&](QString op, QString pg, QString tot, double v) {
        return Lancamento([=](TCaixa& c) { c.LancarSaidaTotalizada(op, Pg(pg), nada, Pg(tot), Quando(), v, "ST"); });
    };
    struct Caso
    {
        const char* nome;
        QList<Lancamento> lancamentos;
        // Expected amounts of "00", "02", "94" and "95", in this order.
        double dinheiro, cartao, sangrias, suprimentos;
    };
    // In the first case 50 in and 20 out leave 30 in "00", with 20 added to "94" and 50 to "95".
    // In the sale case 100.004 is kept as 100 in "02", and 30 - 5 leaves 25 in "00". Operation
    // "50" on "02" adds 20 to "94" when plain, but nothing there when its totaliser is "02".
    const QList<Caso> casos = {
        {"supply and withdrawal in cash", {entrada("49", "00", 50), saida("50", "00", 20)}, 30, 0, 20, 50},
        {"the same, totalled", {entradaTot("49", "00", "95", 50), saidaTot("50", "00", "94", 20)}, 30, 0, 20, 50},
        {"a withdrawal takes from its form", {saida("50", "02", 20)}, 0, -20, 20, 0},
        {"an opening movement is a supply in cash", {entrada("01", "92", 10)}, 10, 0, 0, 10},
        {"totaliser 92 is a supply in cash", {entradaTot("01", "92", "92", 10)}, 10, 0, 0, 10},
        {"a closing movement changes nothing", {entrada("49", "00", 50), saida("98", "93", 50)}, 50, 0, 0, 50},
        {"totaliser 93 changes nothing", {entrada("49", "00", 50), saidaTot("98", "93", "93", 50)}, 50, 0, 0, 50},
        {"sale in and payment out", {entrada("10", "02", 100.004), entrada("10", "00", 30), saida("80", "00", 5)},
         25, 100, 0, 0},
        {"a totalled movement follows its totaliser, not its operation", {saidaTot("50", "02", "02", 20)}, 0, -20, 0,
         0},
        {"an out movement of another operation subtracts", {saida("21", "00", 7.5)}, -7.5, 0, 0, 0},
    };
    TCaixa& caixa = salecore::CreateCaixa();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // AbrirCaixa refuses while a session is loaded, so every round relies on the previous one
        // having been undone at the end of the loop.
        caixa.AbrirCaixa(QString(), 0, Quando());
        for (const Lancamento& l : c.lancamentos)
            l(caixa);
        EXPECT_DOUBLE_EQ(ValorEmCaixa("00"), c.dinheiro);
        EXPECT_DOUBLE_EQ(ValorEmCaixa("02"), c.cartao);
        EXPECT_DOUBLE_EQ(ValorEmCaixa("94"), c.sangrias);
        EXPECT_DOUBLE_EQ(ValorEmCaixa("95"), c.suprimentos);
        // Forms "92" and "93" mark opening and closing movements; their own amounts stay 0 even in
        // the cases that launch on them.
        EXPECT_DOUBLE_EQ(ValorEmCaixa("92"), 0);
        EXPECT_DOUBLE_EQ(ValorEmCaixa("93"), 0);
        // The rollback removes the session from the database but not from the module's memory.
        // CarregarSessaoAberta reads again and finds none; without it the next AbrirCaixa would
        // meet a session that no longer exists.
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
        caixa.CarregarSessaoAberta();
        ASSERT_FALSE(caixa.GetCaixaAberto());
    }
}

TEST_P(CaixaTest, OMovimentoGravaTodasAsColunas)
{
    TCaixa& caixa = Aberto();
    TVinculosMovimento v;
    // A different number for each link, so that two swapped columns show in the row read back.
    v.notaId = 11;
    v.recebimentoId = 12;
    v.entregaId = 13;
    v.pagamentoId = 14;
    v.despesaId = 15;
    v.pedidoId = 16;
    v.creditoLancId = 17;
    v.adiantamentoId = 18;
    v.ressarcimentoId = 19;
    // An hour after midnight, on the day after the session's date. The row must keep both:
    // DATACAIXA 2026-03-09 from the session and HORA 2026-03-10 from this argument.
    const DateTime hora = DateTime::encodeDateTime(2026, 3, 10, 1, 2, 3, 0);
    // User 9 is not the one logged in, which proves that the plain call stores the id it is given.
    // The amount 12.346 reads back as 12.35.
    const int id = caixa.LancarSaida("80", Pg("00"), v, 9, hora, 12.346, "PAGAMENTO");
    const int totalizado =
        caixa.LancarEntradaTotalizada("49", Pg("00"), TVinculosMovimento{}, Pg("95"), hora, 1, QString(120, u'X'));
    EXPECT_GT(totalizado, id);
    Confirmar();
    const QString sessao = caixa.GetSessaoId().toString();
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select ACODEMPRESA, CXID, cast(DATACAIXA as varchar(10)), cast(HORA as varchar(30)), COD_OP, PAGAMENTO, DESCRICAO, NOTA_ID, RECEBIMENTO_ID,"
                  " ENTREGA_ID, PAGAMENTO_ID, DESPESA_ID, PEDIDO_ID, CREDITO_LANC_ID, ADIANTAMENTO_ID,"
                  " RESSARCIMENTO_ID, ICODUSUARIO, cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)), OPERACAO, SESSAO_ID"
                  " from MOVCAIXA where ID = %1")
                                  .arg(id))),
              J(QStringList{"01|3|2026-03-09|2026-03-10 01:02:03.0000|80|00|PAGAMENTO|11|12|13|14|15|16|17|18|19|9|"
                          "12.35|S|" + sessao}));
    // The totalled forms take the current user; a long description is cut to the column.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select ICODUSUARIO, char_length(DESCRICAO), NOTA_ID, OPERACAO from "
                                           "MOVCAIXA where ID = %1")
                                .arg(totalizado))),
              J(QStringList{"5|100|<null>|E"}));
}

TEST_P(CaixaTest, SemSessaoNenhumMovimentoEGravado)
{
    TCaixa& caixa = salecore::CreateCaixa();
    EXPECT_THROW(caixa.LancarEntrada("49", Pg("00"), TVinculosMovimento{}, 5, Quando(), 10, "X"), core::EValidationError);
    // Ler reads in the default transaction, so a movement written but not committed before the
    // exception would be counted too.
    EXPECT_EQ(S(Ler("select count(*) from MOVCAIXA")), "0");
}

// A form without a running-amount row in the session never loses its amount silently.
TEST_P(CaixaTest, FormaSemValorEmCaixaFalha)
{
    TCaixa& caixa = Aberto();
    // No session row holds "77".
    EXPECT_THROW(caixa.AtualizarValorEmCaixa(Pg("77"), 10), core::EOperationError);
    // A movement also updates the running amount of its form, so the missing row makes the whole
    // launch fail with the same error.
    EXPECT_THROW(caixa.LancarEntrada("10", Pg("77"), TVinculosMovimento{}, 5, Quando(), 10, "X"), core::EOperationError);
    // The amount is added to the form's 0 and kept to the cent: -3.333 becomes -3.33.
    caixa.AtualizarValorEmCaixa(Pg("02"), -3.333);
    EXPECT_DOUBLE_EQ(ValorEmCaixa("02"), -3.33);
}

TEST_P(CaixaTest, SaldosDinheiroEEmCaixa)
{
    TCaixa& caixa = Aberto();
    EXPECT_DOUBLE_EQ(caixa.GetSaldoDinheiro(), 0);
    EXPECT_DOUBLE_EQ(caixa.GetSaldoEmCaixa(), 0);
    caixa.AtualizarValorEmCaixa(Pg("00"), 10);
    caixa.AtualizarValorEmCaixa(Pg("02"), 20);
    caixa.AtualizarValorEmCaixa(Pg("80"), 400); // hidden
    caixa.AtualizarValorEmCaixa(Pg("81"), 80);  // hidden, counts
    caixa.AtualizarValorEmCaixa(Pg("97"), 1.5);
    caixa.AtualizarValorEmCaixa(Pg("94"), 1000); // totalisers are no payment forms
    caixa.AtualizarValorEmCaixa(Pg("95"), 2000);
    // Only "00" counts as cash.
    EXPECT_DOUBLE_EQ(caixa.GetSaldoDinheiro(), 10);
    // 10 + 20 + 80 + 1.5 = 111.5. The 400 of "80" stays out although "81" has the same FLAGS value
    // and counts, so the flag alone does not decide.
    EXPECT_DOUBLE_EQ(caixa.GetSaldoEmCaixa(), 111.5);
}

TEST_P(CaixaTest, AbrirCaixa)
{
    TCaixa& caixa = salecore::CreateCaixa();
    // The half cent must give 150.00 in the session row, in the opening movement and in the
    // running amounts alike, or the three would disagree from the start. The value returned is the
    // id of the opening movement.
    const int movimento = caixa.AbrirCaixa(QStringLiteral("CAIXA GERAL"), 150.005, Quando());
    EXPECT_TRUE(caixa.GetCaixaAberto());
    // The session keeps only the date of the opening; the time goes to the movement's HORA.
    EXPECT_EQ(caixa.GetDataMovimento(), DateTime::encodeDate(2026, 3, 9));
    const QString sessao = caixa.GetSessaoId().toString();
    Confirmar();
    // In SQL one null would make the whole sum null, so the 0 at the end also shows that each
    // total was filled on opening.
    EXPECT_EQ(J(CommittedRows(QStringLiteral(
                  "select ACODEMPRESA, ID, cast(DATA as varchar(10)), cast(DATAHORA_FECHAMENTO as varchar(30)), COD_OPERADOR, cast(cast(SALDO_INICIAL as numeric(15,2)) as varchar(20)),"
                  " SUPERVISOR, STATUS, VR_VENDA_BRUTA + VR_CANCELAMENTOS + VR_SUPRIMENTOS + VR_SANGRIAS +"
                  " VR_ADIANTAMENTOS + VR_RECEBIMENTOS + VR_PAGAMENTOS + VR_RESSARCIMENTOS + VR_FECHAMENTO"
                  " from CAIXA where PK_ID = %1")
                                  .arg(sessao))),
              J(QStringList{"01|3|2026-03-09|<null>|5|150.00|1|1|0"}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select COD_OP, PAGAMENTO, DESCRICAO, cast(HORA as varchar(30)), ICODUSUARIO, OPERACAO,"
                                           " cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) from MOVCAIXA where ID = %1")
                                .arg(movimento))),
              J(QStringList{"01|92|Abertura do Caixa (CAIXA GERAL)|2026-03-09 14:05:06.0000|5|E|150.00"}));
    // The opening amount goes to cash and to the supplies, as for any supply, and not to the form
    // "92" of its movement.
    EXPECT_DOUBLE_EQ(ValorEmCaixa("00"), 150.0);
    EXPECT_DOUBLE_EQ(ValorEmCaixa("95"), 150.0);

    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.AbrirCaixa(QString(), 1, Quando()); })),
              "O caixa já está aberto");
    // Another module instance of the same till sees the committed session too.
    salecore::FreeCaixa();
    // The new instance finds the session in the database on creation, and a blank name does not
    // get past the check.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { salecore::CreateCaixa().AbrirCaixa("  ", 1, Quando()); })),
              "O caixa já está aberto");
    EXPECT_EQ(CommittedCount(QStringLiteral("CAIXA")), 1);
}

TEST_P(CaixaTest, DescricaoDaAberturaEmBranco)
{
    TCaixa& caixa = salecore::CreateCaixa();
    // A name made only of spaces counts as none, so the description has no brackets.
    const int movimento = caixa.AbrirCaixa(QStringLiteral("   "), 0, Quando());
    EXPECT_EQ(S(Ler(QStringLiteral("select DESCRICAO from MOVCAIXA where ID = %1").arg(movimento))),
              "Abertura do Caixa");
}

TEST_P(CaixaTest, FecharCaixa)
{
    TCaixa& caixa = Aberto();
    // Taken now because closing clears the loaded session, and the id is needed to read its row
    // afterwards.
    const QString sessao = caixa.GetSessaoId().toString();
    caixa.LancarEntrada("49", Pg("00"), TVinculosMovimento{}, 5, Quando(), 80, "SUPRIMENTO");
    caixa.LancarSaida("50", Pg("00"), TVinculosMovimento{}, 5, Quando(), 30, "SANGRIA");
    caixa.LancarEntrada("10", Pg("02"), TVinculosMovimento{}, 5, Quando(), 25, "VENDA");
    const DateTime fim = DateTime::encodeDateTime(2026, 3, 9, 22, 0, 0, 0);
    // Two amounts are kept apart. The closing movement carries what the till computed, 80 - 30 +
    // 25 = 75.00, while the 71.5 given here goes to VR_FECHAMENTO.
    const int movimento = caixa.FecharCaixa(QStringLiteral("TURNO"), 71.5, fim);
    EXPECT_FALSE(caixa.GetCaixaAberto());
    EXPECT_TRUE(caixa.GetSessaoId().isNull());
    Confirmar();
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select COD_OP, PAGAMENTO, DESCRICAO, cast(HORA as varchar(30)), OPERACAO,"
                                           " cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) from MOVCAIXA where ID = %1")
                                .arg(movimento))),
              J(QStringList{"98|93|Fechamento do Caixa (TURNO)|2026-03-09 22:00:00.0000|S|75.00"}));
    // The closing amount is multiplied by 10 so that the cast to integer keeps its decimal: 71.5
    // reads as 715.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select STATUS, cast(DATAHORA_FECHAMENTO as varchar(30)), cast(VR_SUPRIMENTOS as integer), cast(VR_SANGRIAS as integer),"
                                           " cast(VR_FECHAMENTO * 10 as integer) from CAIXA where PK_ID = %1")
                                .arg(sessao))),
              J(QStringList{"0|2026-03-09 22:00:00.0000|80|30|715"}));
    // Closing again finds no session.
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.FecharCaixa(QString(), 0, fim); })),
              "O caixa ainda não foi aberto nesta data");
}

TEST_P(CaixaTest, FecharComValorNegativoERecusado)
{
    TCaixa& caixa = Aberto();
    // With an opening of 0 this leaves -0.01 in "02": a single form one cent below zero is enough
    // to refuse the closing.
    caixa.LancarSaida("80", Pg("02"), TVinculosMovimento{}, 5, Quando(), 0.01, "PAGAMENTO");
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.FecharCaixa(QString(), 0, Quando()); })),
              "Há registros acumulados com valores inválidos p/ o fechamento");
    // A refused closing must leave nothing half done: the session stays loaded, no movement "98"
    // exists and STATUS is still 1, all read in the same transaction.
    EXPECT_TRUE(caixa.GetCaixaAberto());
    EXPECT_EQ(S(Ler("select count(*) from MOVCAIXA where COD_OP = '98'")), "0");
    EXPECT_EQ(S(Ler(QStringLiteral("select STATUS from CAIXA where PK_ID = %1").arg(caixa.GetSessaoId().toInt()))),
              "1");
}

TEST_P(CaixaTest, AtualizarSituacaoPelaSessaoCarregada)
{
    TCaixa& caixa = Aberto();
    // The session row is committed first because the update further down changes it through
    // ExecCommitted, outside the module.
    Confirmar();
    // Another session of the same till and date, closed, must not decide the state.
    ExecCommitted("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, STATUS) values (900, '01', 3, '2026-03-09', 0)");
    // The state is read again by the id of the loaded session. A search by till and date would
    // also match row 900 and could take its closed status.
    caixa.AtualizarSituacao();
    EXPECT_TRUE(caixa.GetCaixaAberto());
    // The session is closed behind the module's back; the module learns of it through the next
    // AtualizarSituacao.
    ExecCommitted(QStringLiteral("update CAIXA set STATUS = 0 where PK_ID = %1").arg(caixa.GetSessaoId().toInt()));
    caixa.AtualizarSituacao();
    EXPECT_FALSE(caixa.GetCaixaAberto());
}

} // namespace
