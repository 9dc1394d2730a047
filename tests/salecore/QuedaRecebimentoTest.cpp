// The demo customer's late title paid by a TEF card at the demo station with no screen, the
// process killed (SIGKILL) once the card is approved: before the settlement's commit and after
// it, before the card's confirmation. The next start (the TEF service up again, then the
// settlements' recovery, as the sale screen starts) leaves the title settled once with its card
// confirmed, or not settled at all with its card undone; the client's journal counts each by its
// NSU, and a second start changes nothing.
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

#include "DemoSemTelaFixture.h"
#include "core/Bundle.h"
#include "salecore/LiquidacaoCaixa.h"
#include "tef/TefService.h"
#include "tests/tef/simulador/ConfiguracaoSimulador.h"
#include "tests/tef/simulador/SimuladorTef.h"

namespace {

class QuedaRecebimentoTest : public DemoSemTelaFixture
{
protected:
    void SetUp() override
    {
        DemoSemTelaFixture::SetUp();
        // TEF switched on as a shop's IT person does, the acquirer named as the client's network.
        ExecCommittedAll({
            "update TABPARAM set TEF_HABILITADO = 'T' where ACODEMPRESA = '01'",
            "update FORMAS_PGTO set PERMITE_TEF = 'T' where CODIGO = '02'",
            "update CLIENTE set AAPELIDO = 'REDE TESTE' where ACODCLIENTE = 3",
        });
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("tef")));
        ASSERT_TRUE(m_sim.Iniciar());
        // The till opened, then everything let go: the embedded engine keeps the file to one
        // process at a time.
        semtela::Estacao estacao;
        salecore::Caixa().AbrirCaixaEmEstagios(core::Variant(semtela::kContaCaixa), 100);
    }

    void TearDown() override
    {
        m_sim.Parar();
        DemoSemTelaFixture::TearDown();
    }

    // The child to its end; its output lines.
    QStringList Filho(const QString& momento)
    {
        QProcess processo;
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(QStringLiteral(PDV_TEST_RECEBIMENTO_FILHO), {momento, m_sim.Pasta()});
        EXPECT_TRUE(processo.waitForStarted());
        EXPECT_TRUE(processo.waitForFinished(180000));
        const QStringList linhas = QString::fromUtf8(processo.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        EXPECT_EQ(processo.exitStatus(), QProcess::CrashExit) << J(linhas);
        return linhas;
    }

    // The program starts again: the station, the TEF service over the same state, the
    // settlements' recovery; then it stops.
    void Reiniciar()
    {
        semtela::Estacao estacao;
        const core::IConfigurationPtr c = ConfiguracaoTefSimulador(m_sim.Pasta(), 10);
        const tef::ITefServicePtr tef = tef::CriarTefService(c);
        tef->Inicializar();
        salecore::RecuperarLiquidacaoTef();
        EXPECT_FALSE(tef->ExisteTransacaoPendente());
        tef->Finalizar();
        core::RemoverServico(tef::kTefService);
    }

    // How many journal lines of the event name the NSU.
    int Contar(const QString& evento, const QString& nsu) const
    {
        int n = 0;
        for (const QString& l : m_sim.Eventos(evento))
            n += simulador_tef::Campo(l, QStringLiteral("nsu")) == nsu ? 1 : 0;
        return n;
    }

    QString Nsu() const
    {
        const QStringList respostas = m_sim.Eventos(QStringLiteral("RESPOSTA"));
        return respostas.isEmpty() ? QString() : simulador_tef::Campo(respostas.last(), QStringLiteral("nsu"));
    }

    // The title, its receipts and the receipts' payments with their NSU, as committed.
    std::string Rastro() const
    {
        QStringList r = CommittedRows(QStringLiteral("select STATUS from CONTASRECEBER where DOCUMENTO = '900000501'"));
        r << CommittedRows(QStringLiteral("select count(*) from CAIXA_SESSAO_REC"));
        r << CommittedRows(QStringLiteral("select COD_FP || '|' || coalesce(NSU, '-') from CAIXA_SESSAO_REC_PGTOS"));
        r << CommittedRows(QStringLiteral("select count(*) from MOVCAIXA where RECEBIMENTO_ID is not null"));
        return J(r);
    }

    simulador_tef::SimuladorTef m_sim{QStringLiteral("acoes=aprovar\n")};
};

PDV_DB_BACKENDS(QuedaRecebimentoTest);

TEST_P(QuedaRecebimentoTest, MortoAntesDoCommitOTituloFicaAbertoEOCartaoDesfeito)
{
    const QStringList linhas = Filho(QStringLiteral("antes"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("aprovada"))) << J(linhas);
    const QString nsu = Nsu();
    ASSERT_FALSE(nsu.isEmpty());
    EXPECT_EQ(Rastro(), "A / 0 / 0");

    Reiniciar();
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("DESFEITA")));
    EXPECT_EQ(Contar(QStringLiteral("DESFEITA"), nsu), 1);
    EXPECT_EQ(Contar(QStringLiteral("CONFIRMADA"), nsu), 0);
    EXPECT_EQ(Rastro(), "A / 0 / 0");

    Reiniciar();
    EXPECT_EQ(Contar(QStringLiteral("DESFEITA"), nsu), 1);
    EXPECT_EQ(Contar(QStringLiteral("CONFIRMADA"), nsu), 0);
    EXPECT_EQ(Rastro(), "A / 0 / 0");
}

TEST_P(QuedaRecebimentoTest, MortoDepoisDoCommitOTituloFicaPagoUmaVezEOCartaoConfirmado)
{
    const QStringList linhas = Filho(QStringLiteral("depois"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("aprovada"))) << J(linhas);
    const QString nsu = Nsu();
    ASSERT_FALSE(nsu.isEmpty());
    const std::string pago = "B / 1 / 02|" + nsu.toStdString() + " / 1";
    EXPECT_EQ(Rastro(), pago);
    EXPECT_EQ(Contar(QStringLiteral("CONFIRMADA"), nsu), 0);

    Reiniciar();
    ASSERT_TRUE(m_sim.EsperarEvento(QStringLiteral("CONFIRMADA")));
    EXPECT_EQ(Contar(QStringLiteral("CONFIRMADA"), nsu), 1);
    EXPECT_EQ(Contar(QStringLiteral("DESFEITA"), nsu), 0);
    EXPECT_EQ(Rastro(), pago);

    Reiniciar();
    EXPECT_EQ(Contar(QStringLiteral("CONFIRMADA"), nsu), 1);
    EXPECT_EQ(Contar(QStringLiteral("DESFEITA"), nsu), 0);
    EXPECT_EQ(Rastro(), pago);
}

} // namespace
