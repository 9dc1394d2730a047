// The staged opening and closing of the till on real databases: the account movement, the
// session and the station's stages, the log lines, the rollback of a failed stage, and a
// process killed right after each stage's commit whose operation is then run again: every
// effect happens exactly once and a resumed opening keeps what its first stage recorded.
#include <QProcess>
#include <gtest/gtest.h>

#include "CaixaSessaoFixture.h"
#include "core/Exceptions.h"
#include "data/Config.h"
#include "data/Empresas.h"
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

// These tests drive the staged opening and closing of TCaixa against committed rows, reading back
// what the database holds after each call. A test opens the till with AbrirCaixaEmEstagios, may
// post entries, closes it with FecharCaixaEmEstagios, then compares the account, its history, the
// session and the station row. The interruption tests hand the operation to a child process
// through MatarApos and rerun it here. Tests that loop clean the shared tables themselves between
// passes, because the recorded stages decide what the next call does.
class CaixaEstagiosTest : public CaixaSessaoFixture
{
protected:
    // Joins station 3 into one text: opening stage, opening amount, opening date, account and
    // closing stage, separated by bars. An untouched row reads "0|0.00|null|null|0". With no
    // station row, value(0) gives an empty string instead of failing on the index.
    QString Estacao() const
    {
        return CommittedRows(QStringLiteral("select ESTAGIO_ABERT_CX, cast(cast(VR_SUPRIM_CX as numeric(15,2)) as varchar(20)),"
                                            " coalesce(cast(DATA_ABERT_CX as varchar(30)), 'null'),"
                                            " CONTA_ID_ABERTURA_CX, ESTAGIO_FECHAM_CX from ESTACOES where ID = 3"),
                             QStringLiteral("null"))
            .value(0);
    }
    // The inner cast fixes two decimals before the conversion to text, so a balance of 850
    // compares as "850.00".
    QString Saldo() const { return ValorGravado("select cast(cast(SALDO as numeric(15,2)) as varchar(20)) from CONTAS where ID = 1"); }
    // The committed history of the account: "VALOR|OPERACAO|DESCRICAO" in id order.
    QStringList Historico() const
    {
        return CommittedRows("select cast(cast(VALOR as numeric(15,2)) as varchar(20)), OPERACAO, DESCRICAO from HISTORICOCONTAS order by ID");
    }


    // Runs the operation in a child process that dies right after the commit of `estagio`;
    // false (with a failure) when it did not die there.
    void MatarApos(const QString& operacao, int estagio, double valor)
    {
        // This process lets go of the database before the child works on it, and Religar takes it
        // up again at the end.
        Desligar();
        QProcess filho;
        filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child reads its arguments by position: ini path, location, operation, stage,
        // account, amount. QString::number keeps six significant digits of a double, enough for
        // amounts such as 150 but not for 12345.67.
        filho.start(QStringLiteral(PDV_TEST_CAIXA_ESTAGIOS), {IniPath(), Location(), operacao,
                                                              QString::number(estagio), QString::number(kConta),
                                                              QString::number(valor)});
        // A failed ASSERT returns from this helper alone, not from the test that called it. That
        // is why the callers check HasFailure() before they go on.
        ASSERT_TRUE(filho.waitForStarted());
        ASSERT_TRUE(filho.waitForFinished(120000));
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
        // Exit code 3 is the sign that the child stopped at the requested stage; a run that ends
        // with another code did not stop there, and the checks after it would prove nothing.
        EXPECT_EQ(filho.exitCode(), 3) << "the child did not stop after stage " << estagio;
        Religar();
    }
};

PDV_DB_BACKENDS(CaixaEstagiosTest);

TEST_P(CaixaEstagiosTest, AberturaDebitaAContaEAbreASessao)
{
    TCaixa& caixa = salecore::CreateCaixa();
    const DateTime antes = DateTime::now();
    // The amount carries a fraction below one cent; at two decimals the debit, the movement and
    // the initial balance must all read 150.00.
    caixa.AbrirCaixaEmEstagios(kConta, 150.004);
    EXPECT_TRUE(caixa.GetCaixaAberto());
    const QString hoje = core::DateToStr(DateTime::today());
    EXPECT_EQ(S(Saldo()), "850.00") << "committed by the operation";
    EXPECT_EQ(J(Historico()), J(QStringList{"-150.00|D|Abertura do CX " + hoje}));
    EXPECT_EQ(J(CommittedRows("select COD_OP, PAGAMENTO, DESCRICAO, cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) from MOVCAIXA")),
              J(QStringList{"01|92|Abertura do Caixa (CAIXA GERAL)|150.00"}));
    EXPECT_EQ(J(CommittedRows("select cast(cast(SALDO_INICIAL as numeric(15,2)) as varchar(20)), STATUS, COD_OPERADOR from CAIXA")),
              J(QStringList{"150.00|1|5"}));
    // The date, at index 2, depends on the clock and is left out of the comparisons below.
    const QStringList estacao = Estacao().split(u'|');
    ASSERT_EQ(estacao.size(), 5);
    EXPECT_EQ(S(estacao[0]), "2");
    EXPECT_EQ(S(estacao[1]), "150.00");
    EXPECT_EQ(S(estacao[3]), "1");
    EXPECT_EQ(S(estacao[4]), "0");
    EXPECT_GE(caixa.GetDataMovimento(), antes.datePart());

    // The station line contains accented letters, so the texts are decoded as UTF-8 before the log
    // is searched.
    for (const char* linha : {"Iniciando a abertura de caixa", "Estagio de abertura inicial = 0, Estação = 3",
                              "Entrando no estagio 1 da abertura de caixa", "Entrando no estagio 2 da abertura de caixa",
                              "Abrindo o caixa", "Caixa aberto com sucesso"})
        EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug, QString::fromUtf8(linha))) << linha;

    // Opening again: stage 2 is recorded, nothing happens.
    caixa.AbrirCaixaEmEstagios(kConta, 70);
    // The second amount is ignored: another debit of 70 would have left 780.00.
    EXPECT_EQ(S(Saldo()), "850.00");
    EXPECT_EQ(CommittedCount("CAIXA"), 1);
}

// An opening amount of 0,01 or less moves no account but still opens the session.
TEST_P(CaixaEstagiosTest, AberturaComUmCentavoNaoDebita)
{
    // 0.01 is the boundary itself and still counts as too small to debit; zero covers an opening
    // with no money at all.
    for (double valor : {0.01, 0.0}) {
        SCOPED_TRACE(valor);
        TCaixa& caixa = salecore::CreateCaixa();
        caixa.AbrirCaixaEmEstagios(kConta, valor);
        EXPECT_TRUE(caixa.GetCaixaAberto());
        EXPECT_EQ(S(Saldo()), "1000.00");
        EXPECT_TRUE(Historico().isEmpty());
        EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '01'"), 1);
        // The cent is missing from the account history but still counted in the session's cash, so
        // the debit threshold does not alter the till.
        EXPECT_DOUBLE_EQ(ValorEmCaixa("00"), valor);
        // The stage must return to 0 along with the deleted session. Left at 2, it would make the
        // second pass's opening do nothing.
        ExecCommittedAll({"delete from MOVCAIXA", "delete from CAIXA_FP", "delete from CAIXA",
                          "update ESTACOES set ESTAGIO_ABERT_CX = 0"});
        salecore::FreeCaixa();
    }
}

TEST_P(CaixaEstagiosTest, ContaInvalida)
{
    TCaixa& caixa = salecore::CreateCaixa();
    // A null variant and a default-constructed one must both be refused before stage 1 writes,
    // which the untouched station row confirms after the loop.
    for (const Variant& conta : {Variant::null(), Variant()}) {
        EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { caixa.AbrirCaixaEmEstagios(conta, 10); })),
                  "Conta inválida");
        EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { caixa.FecharCaixaEmEstagios(conta, 10); })),
                  "Conta inválida");
    }
    EXPECT_EQ(S(Estacao()), "0|0.00|null|null|0");
    // An account that does not exist fails in stage 2: stage 1 stays, nothing else.
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { caixa.AbrirCaixaEmEstagios(4242, 10); })),
              "Conta inválida");
    EXPECT_FALSE(caixa.GetCaixaAberto());
    EXPECT_TRUE(caixa.GetSessaoId().isNull());
    // The account's existence is not checked before stage 1 commits, so the amount of 10 stays
    // recorded although no session was created.
    EXPECT_TRUE(Estacao().startsWith("1|10.00|"));
    EXPECT_EQ(CommittedCount("CAIXA"), 0);
}

// A failure in stage 2 (the till is open already) rolls back the account movement and leaves
// the module as committed; stage 1 stays.
TEST_P(CaixaEstagiosTest, FalhaNoEstagio2DesfazODebito)
{
    // The open session is inserted directly while the station stays at stage 0. The opening
    // therefore passes stage 1 and meets the open till in stage 2. The row has to exist before
    // CreateCaixa, which picks it up as session 77.
    ExecCommitted("insert into CAIXA (PK_ID, ACODEMPRESA, ID, DATA, STATUS) values (77, '01', 3, '2026-03-01', 1)");
    TCaixa& caixa = salecore::CreateCaixa();
    ASSERT_EQ(caixa.GetSessaoId().toInt(), 77);
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.AbrirCaixaEmEstagios(kConta, 40); })),
              "O caixa já está aberto");
    // A debit that survived the failure would show 960.00 here.
    EXPECT_EQ(S(Saldo()), "1000.00");
    EXPECT_TRUE(Historico().isEmpty());
    EXPECT_TRUE(caixa.GetCaixaAberto());
    EXPECT_EQ(caixa.GetSessaoId().toInt(), 77);
    EXPECT_TRUE(Estacao().startsWith("1|40.00|"));
}

// Follows three different totals through one closing. Cash is 150 + 50 = 200 and returns to the
// account, giving 1000 - 150 + 200 = 1050. The closing movement takes in the 30 of form 02 as
// well, so it is 230. The 180 passed by the caller is stored as VR_FECHAMENTO and changes neither
// of them.
TEST_P(CaixaEstagiosTest, FechamentoCreditaODinheiroEZeraOsEstagios)
{
    TCaixa& caixa = salecore::CreateCaixa();
    caixa.AbrirCaixaEmEstagios(kConta, 150);
    const QString sessao = caixa.GetSessaoId().toString();
    const QString dataCaixa = core::DateToStr(caixa.GetDataMovimento());
    caixa.LancarEntrada("49", Pg("00"), TVinculosMovimento{}, 5, DateTime::now(), 50, "SUPRIMENTO");
    caixa.LancarEntrada("10", Pg("02"), TVinculosMovimento{}, 5, DateTime::now(), 30, "VENDA");
    Confirmar();
    // Clearing the log here ensures that the lines checked below come from the closing and not
    // from the opening.
    m_log->Limpar();

    caixa.FecharCaixaEmEstagios(kConta, 180);
    EXPECT_FALSE(caixa.GetCaixaAberto());
    EXPECT_EQ(S(Saldo()), "1050.00");
    EXPECT_EQ(J(Historico()), (J(QStringList{"-150.00|D|Abertura do CX " + dataCaixa, "200.00|R|Fech. do CX " + dataCaixa})));
    EXPECT_EQ(J(CommittedRows("select DESCRICAO, cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) from MOVCAIXA where COD_OP = '98'")),
              J(QStringList{"Fechamento do Caixa|230.00"}));
    EXPECT_EQ(J(CommittedRows("select STATUS, cast(VR_FECHAMENTO as integer) from CAIXA where PK_ID = " + sessao)), J(QStringList{"0|180"}));
    // Closing resets the opening stage, amount and date, but keeps the account and leaves the
    // closing stage at 1.
    EXPECT_EQ(S(Estacao()), "0|0.00|null|1|1");
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug, "Fechamento de caixa: estagio_fecham_cx = 0"));
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Debug, "Fechamento do caixa: Registrando saída de valores do caixa"));
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, "Caixa Fechado com sucesso"));

    // The next opening clears the closing stage.
    caixa.AbrirCaixaEmEstagios(kConta, 0);
    EXPECT_TRUE(Estacao().startsWith("2|0.00|"));
    EXPECT_TRUE(Estacao().endsWith("|0"));
}

TEST_P(CaixaEstagiosTest, FechamentoRecusadoMantemASessao)
{
    TCaixa& caixa = salecore::CreateCaixa();
    caixa.AbrirCaixaEmEstagios(kConta, 150);
    // Takes 1 out of form 02, which received nothing, while cash still holds 150. One form below
    // zero is enough to refuse the whole closing.
    caixa.LancarSaida("80", Pg("02"), TVinculosMovimento{}, 5, DateTime::now(), 1, "PAGAMENTO");
    Confirmar();
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.FecharCaixaEmEstagios(kConta, 0); })),
              "Há registros acumulados com valores inválidos p/ o fechamento");
    EXPECT_TRUE(caixa.GetCaixaAberto());
    EXPECT_FALSE(caixa.GetSessaoId().isNull());
    EXPECT_EQ(S(Saldo()), "850.00") << "the credit of the cash was rolled back";
    // The one remaining history row is the opening debit; the credit's row went away with its
    // rollback.
    EXPECT_EQ(CommittedCount("HISTORICOCONTAS"), 1);
    EXPECT_TRUE(Estacao().endsWith("|0"));
}

// Without a station row there is nowhere to record a stage, so the opening must stop before it
// touches the session or the account.
TEST_P(CaixaEstagiosTest, EstacaoSemRegistroNaoAbre)
{
    ExecCommitted("delete from ESTACOES");
    TCaixa& caixa = salecore::CreateCaixa();
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { caixa.AbrirCaixaEmEstagios(kConta, 10); })),
              "A estação 3 não está cadastrada. Verifique a configuração da estação e tente novamente");
    EXPECT_EQ(CommittedCount("CAIXA"), 0);
    EXPECT_EQ(S(Saldo()), "1000.00");
}

// The opening killed after each stage's commit, then run again with another amount.
TEST_P(CaixaEstagiosTest, AberturaInterrompidaERetomada)
{
    // After stage 1 the rerun still has the debit and the session to do; after stage 2 everything
    // is committed and the rerun must change nothing.
    for (int estagio : {1, 2}) {
        SCOPED_TRACE(estagio);
        MatarApos("abrir", estagio, 150);
        if (HasFailure())
            return;
        const DateTime dia = DateTime::encodeDateTime(2026, 1, 15, 10, 20, 30, 0);
        if (estagio == 1) {
            EXPECT_EQ(CommittedCount("CAIXA"), 0);
            EXPECT_EQ(S(Saldo()), "1000.00");
            // The crash was on another day: the resumed opening keeps that day.
            ExecCommitted("update ESTACOES set DATA_ABERT_CX = '2026-01-15 10:20:30'");
            salecore::Caixa().CarregarSessaoAberta();
        }
        TCaixa& caixa = salecore::Caixa();
        // 999 differs from the recorded 150 on purpose. If the resumed opening used the new
        // amount, the balance would be 1.00 instead of 850.00.
        caixa.AbrirCaixaEmEstagios(kConta, 999);
        EXPECT_TRUE(caixa.GetCaixaAberto());
        EXPECT_EQ(S(Saldo()), "850.00");
        // The size is asserted first because the next line indexes the list.
        ASSERT_EQ(Historico().size(), 1);
        EXPECT_TRUE(Historico()[0].startsWith("-150.00|D|Abertura do CX "));
        EXPECT_EQ(J(CommittedRows("select cast(cast(SALDO_INICIAL as numeric(15,2)) as varchar(20)), STATUS from CAIXA")),
                  J(QStringList{"150.00|1"}));
        EXPECT_EQ(J(CommittedRows("select cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) from MOVCAIXA where COD_OP = '01'")),
                  J(QStringList{"150.00"}));
        EXPECT_TRUE(Estacao().startsWith("2|150.00|"));
        if (estagio == 1) {
            EXPECT_EQ(Historico()[0], "-150.00|D|Abertura do CX 15/01/2026");
            EXPECT_EQ(caixa.GetDataMovimento(), dia.datePart());
            EXPECT_EQ(J(CommittedRows("select cast(DATA as varchar(10)) from CAIXA")), J(QStringList{"2026-01-15"}));
            // The movement carries the full recorded time, not just the day, so the resumed stage
            // does not take the current clock.
            EXPECT_EQ(J(CommittedRows("select cast(HORA as varchar(30)) from MOVCAIXA")), J(QStringList{"2026-01-15 10:20:30.0000"}));
        }
        ExecCommittedAll({"delete from MOVCAIXA", "delete from CAIXA_FP", "delete from CAIXA",
                          "delete from HISTORICOCONTAS", "update CONTAS set SALDO = 1000",
                          "update ESTACOES set ESTAGIO_ABERT_CX = 0, VR_SUPRIM_CX = 0, DATA_ABERT_CX = null"});
        // The tables were changed behind the module's back, so it reloads its session before the
        // next pass.
        salecore::Caixa().CarregarSessaoAberta();
    }
}

// The closing killed after each stage's commit, then run again: the cash is credited once
// and the session closed once.
TEST_P(CaixaEstagiosTest, FechamentoInterrompidoERetomado)
{
    for (int estagio : {1, 2}) {
        SCOPED_TRACE(estagio);
        {
            // The inner scope ends this reference before MatarApos disconnects; the module is
            // fetched again afterwards.
            TCaixa& caixa = salecore::CreateCaixa();
            caixa.AbrirCaixaEmEstagios(kConta, 150);
            caixa.LancarEntrada("49", Pg("00"), TVinculosMovimento{}, 5, DateTime::now(), 50, "SUPRIMENTO");
            Confirmar();
        }
        MatarApos("fechar", estagio, 120);
        if (HasFailure())
            return;
        // The session is already closed after stage 1, so for both kill points the rerun must not
        // repeat any money movement.
        EXPECT_EQ(J(CommittedRows("select STATUS from CAIXA")), J(QStringList{"0"}));
        TCaixa& caixa = salecore::Caixa();
        EXPECT_FALSE(caixa.GetCaixaAberto());
        caixa.FecharCaixaEmEstagios(kConta, 999);
        // 1000 - 150 + 200; a second credit would give 1250.00.
        EXPECT_EQ(S(Saldo()), "1050.00");
        EXPECT_EQ(CommittedCount("HISTORICOCONTAS where OPERACAO = 'R'"), 1);
        EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '98'"), 1);
        // The closing amount stays at the 120 given to the child, not the 999 of the rerun.
        EXPECT_EQ(J(CommittedRows("select STATUS, cast(VR_FECHAMENTO as integer) from CAIXA")), J(QStringList{"0|120"}));
        EXPECT_EQ(S(Estacao()), "0|0.00|null|1|1");
        // The station row needs no reset here: closing left the opening stage at 0, and the next
        // opening clears the closing stage.
        ExecCommittedAll({"delete from MOVCAIXA", "delete from CAIXA_FP", "delete from CAIXA",
                          "delete from HISTORICOCONTAS", "update CONTAS set SALDO = 1000"});
        salecore::FreeCaixa();
    }
}

} // namespace
