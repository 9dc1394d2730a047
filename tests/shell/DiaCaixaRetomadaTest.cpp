// A sale rung through the sale session with no screen, in a process of its own that kills
// itself (SIGKILL): once with its items and part of its payment, once right after the commit
// of a middle stage of its closing. Then the program itself starts at the same station, the
// operator logs in, and its start-up resumes the sale: the rest paid by keys and F9, or the
// closing ended by itself; the next customer's cola rung and closed by keys. One stored sale
// each, its payments, till movements and stock rows once, worked out by hand.
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "../salecore/EstacaoSemTela.h"
#include "DiaCaixaFixture.h"

namespace {

using namespace dia_caixa;

class DiaCaixaRetomadaTest : public DiaCaixaFixture
{
protected:
    // The demo station without fiscal transmission, as the headless sale runs it; its till
    // opened with 100,00, then everything let go for the child.
    void EstacaoComCaixa()
    {
        m_emulador = false;
        m_path = m_dir.filePath(QStringLiteral("pdv.fdb"));
        WriteIni(semtela::Ajustes(ServerPrefix().chopped(1), m_path, m_impressora));
        ASSERT_TRUE(shelltest::CopyDemo(m_path));
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        salecore::RegistrarServicosDominio();
        semtela::Estacao estacao;
        salecore::Caixa().AbrirCaixaEmEstagios(core::Variant(semtela::kContaCaixa), 100);
        ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
    }

    // The headless child, which kills itself where it is told to.
    static void Matar(const QStringList& argumentos)
    {
        QProcess processo;
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(QStringLiteral(PDV_TEST_SESSAO_FILHO), argumentos);
        ASSERT_TRUE(processo.waitForStarted());
        ASSERT_TRUE(processo.waitForFinished(180000));
        EXPECT_EQ(processo.exitStatus(), QProcess::CrashExit) << processo.readAllStandardOutput().toStdString();
    }

    // The next customer's cola by keys, 9,99 in cash, F9.
    void ProximaVenda()
    {
        RegistrarCodigo(QStringLiteral("refrigerante"), semtela::kRefri);
        PagarEmDinheiro(QStringLiteral("refrigerante pago"), QStringLiteral("9,99"), true, QStringLiteral("9,99"));
        FecharVendaComF9(QStringLiteral("próxima: "));
    }

    QStringList Notas() const
    {
        return CommittedRows(QStringLiteral("select ID, cast(cast(NTOTAL as numeric(15,2)) as varchar(20)) from NOTAS "
                                            "order by ID"));
    }

    // The payments of the stored sale `nota`, then every till movement of a sale and every
    // stock row.
    QStringList Rastro(const QString& nota) const
    {
        QStringList r = CommittedRows(QStringLiteral("select 'pgto', PGTO_ID, cast(cast(VALOR as numeric(15,2)) as "
                                                     "varchar(20)) from NOTAS_PGTOS where NOTA_ID = %1 order by ID")
                                          .arg(nota));
        r << CommittedRows(QStringLiteral("select 'caixa', COD_OP, PAGAMENTO, OPERACAO, cast(cast(NVALORRECEBIDO as "
                                          "numeric(15,2)) as varchar(20)) from MOVCAIXA where NOTA_ID is not null "
                                          "order by ID"));
        r << CommittedRows(QStringLiteral("select 'estoque', ACODPRODUTO, cast(cast(NQTDEMOV as numeric(15,3)) as "
                                          "varchar(20)), ANUMNOTA from MOVESTOQ where ATIPOMOV <> 'I' order by "
                                          "ICONTADOR"));
        return r;
    }
};

PDV_DB_BACKENDS(DiaCaixaRetomadaTest);

// Killed with the rice and the beans (58,29) and 30,00 in cash: the program shows the sale
// waiting for the 28,29 left, which F5 pays; one row per form, 58,29 in cash.
TEST_P(DiaCaixaRetomadaTest, TheProgramResumesAtStartUpASaleKilledWithItemsAndPartOfItsPayment)
{
    EstacaoComCaixa();
    Matar({QStringLiteral("vender-parcial")});
    Entrar();
    PagarEmDinheiro(QStringLiteral("o resto da venda retomada"), QStringLiteral("58,29"), true, QStringLiteral("28,29"));
    FecharVendaComF9(QStringLiteral("retomada: "));
    ProximaVenda();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const QStringList notas = Notas();
    ASSERT_EQ(notas.size(), 2) << J(notas);
    const QString nota = notas[0].section(u'|', 0, 0);
    const QString proxima = notas[1].section(u'|', 0, 0);
    EXPECT_EQ(J(notas), J({nota + QStringLiteral("|58.29"), proxima + QStringLiteral("|9.99")}));
    EXPECT_EQ(J(Rastro(nota)), J({QStringLiteral("pgto|00|58.29"), QStringLiteral("caixa|10|00|E|58.29"),
                                  QStringLiteral("caixa|10|00|E|9.99"), QStringLiteral("estoque|000001|-2.000|") + nota,
                                  QStringLiteral("estoque|000002|-1.000|") + nota,
                                  QStringLiteral("estoque|000004|-1.000|") + proxima}));
}

// Killed right after the commit of stage 5 of the closing, 100,00 handed for the 58,29: the
// program's start-up ends the closing by itself, 41,71 of change, and the screen is free for
// the next customer.
TEST_P(DiaCaixaRetomadaTest, TheProgramResumesAtStartUpASaleKilledInTheMiddleOfItsClosing)
{
    EstacaoComCaixa();
    Matar({QStringLiteral("vender-fechar"), QStringLiteral("5")});
    Entrar();
    ProximaVenda();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const QStringList notas = Notas();
    ASSERT_EQ(notas.size(), 2) << J(notas);
    const QString nota = notas[0].section(u'|', 0, 0);
    const QString proxima = notas[1].section(u'|', 0, 0);
    EXPECT_EQ(J(notas), J({nota + QStringLiteral("|58.29"), proxima + QStringLiteral("|9.99")}));
    EXPECT_EQ(J(Rastro(nota)), J({QStringLiteral("pgto|80|41.71"), QStringLiteral("pgto|00|58.29"),
                                  QStringLiteral("caixa|10|00|E|58.29"), QStringLiteral("caixa|10|00|E|9.99"),
                                  QStringLiteral("estoque|000001|-2.000|") + nota,
                                  QStringLiteral("estoque|000002|-1.000|") + nota,
                                  QStringLiteral("estoque|000004|-1.000|") + proxima}));
}

} // namespace
