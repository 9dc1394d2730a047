// A sale rung through the sale session with no screen, in a process of its own that kills
// itself (SIGKILL): once with its items and part of its payment, once right after the commit
// of a middle stage of its closing. Then the program itself starts at the same station, the
// operator logs in, and its start-up resumes the sale: the rest paid by keys and F9, or the
// closing ended by itself; the next customer's cola rung and closed by keys. One stored sale
// each, its payments, till movements and stock rows once, worked out by hand.
#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "../FilhoSemTela.h"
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
        const FilhoSemTela s = FilhoSemTela::Rodar(argumentos);
        EXPECT_EQ(s.fim, QProcess::CrashExit) << J(s.linhas);
    }

    // The next customer's cola by keys, 9,99 in cash, F9.
    void ProximaVenda()
    {
        RegistrarCodigo(QStringLiteral("refrigerante"), semtela::kRefri);
        PagarEmDinheiro(QStringLiteral("refrigerante pago"), QStringLiteral("9,99"), true, QStringLiteral("9,99"));
        FecharVendaComF9(QStringLiteral("próxima: "));
    }

    // The next customer's sale, then the program's run to its end: no message, two stored
    // sales, the resumed one's 58,29 and the cola's 9,99, whose IDs `nota` and `proxima` take.
    void DuasVendasGravadas(QString& nota, QString& proxima)
    {
        ProximaVenda();
        Sair();
        const std::string relato = Rodar();
        EXPECT_EQ(J(m_mensagens), J({})) << relato;
        const QStringList notas = NotasComTotal(Linhas());
        ASSERT_EQ(notas.size(), 2) << J(notas);
        nota = notas[0].section(u'|', 0, 0);
        proxima = notas[1].section(u'|', 0, 0);
        EXPECT_EQ(J(notas), J({nota + QStringLiteral("|58.29"), proxima + QStringLiteral("|9.99")}));
    }

    QStringList Rastro(const QString& nota) const { return RastroDaVenda(nota, Linhas()); }

    std::function<QStringList(const QString&)> Linhas() const
    {
        return [this](const QString& select) { return CommittedRows(select); };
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
    QString nota, proxima;
    ASSERT_NO_FATAL_FAILURE(DuasVendasGravadas(nota, proxima));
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
    QString nota, proxima;
    ASSERT_NO_FATAL_FAILURE(DuasVendasGravadas(nota, proxima));
    EXPECT_EQ(J(Rastro(nota)), J({QStringLiteral("pgto|80|41.71"), QStringLiteral("pgto|00|58.29"),
                                  QStringLiteral("caixa|10|00|E|58.29"), QStringLiteral("caixa|10|00|E|9.99"),
                                  QStringLiteral("estoque|000001|-2.000|") + nota,
                                  QStringLiteral("estoque|000002|-1.000|") + nota,
                                  QStringLiteral("estoque|000004|-1.000|") + proxima}));
}

} // namespace
