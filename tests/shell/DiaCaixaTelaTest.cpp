// What the demo till shows and prints, by keys through the program: the sale screen on the
// tills' displays (1366x768 and 1024x768) covers the display even where maximising is
// ignored, shows every label whole and its prompts with their accents; and the till's
// closing report names the NFC-e numbers still waiting for their settling with SEFAZ.
//
// A display's size is the offscreen platform's, fixed when the program starts: the day on
// one display runs in a child of this test program started on a display of that size.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include "DiaCaixaFixture.h"
#include "Retrato.h"
#include "nfe/AcertoEnvios.h"
#include "tests/RotulosInteiros.h"

namespace {

using namespace dia_caixa;

// Set in the child: the display's size, "1366x768".
constexpr const char* kVariavelTela = "PDV_DIA_TELA";

class DiaCaixaTelaTest : public DiaCaixaFixture
{
protected:
    static QString Rotulo(QWidget* tela, const char* nome)
    {
        return tela->findChild<QLabel*>(QLatin1String(nome))->text();
    }
};

// The child's day on its display: the operator opens the till and scans the rice; F2 asks for
// an access code (cancelling needs the supervisor). There the screen, told to leave its
// maximised state as a display without a window manager does, still covers the display,
// every label is whole and the prompt keeps its accent; a picture is taken. The supervisor's
// code cancels the sale.
TEST_P(DiaCaixaTelaTest, ADayOnOneDisplay)
{
    const QString tela = qEnvironmentVariable(kVariavelTela);
    if (tela.isEmpty())
        GTEST_SKIP() << "runs as the child of TheSaleScreenFillsTheTillsDisplaysWithEveryLabelWhole";
    const QSize tamanho(tela.section(u'x', 0, 0).toInt(), tela.section(u'x', 1, 1).toInt());
    ASSERT_TRUE(tamanho.isValid()) << tela.toStdString();

    Estacao();
    // The demo operator's code and password.
    Entrar(QStringLiteral("021111"));
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    m_etapas.push_back({QStringLiteral("arroz na venda, F2"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->DocumentoAberto() && Rotulo(t, "lblTotalAPagar") == QStringLiteral("24,90");
                        },
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            Depois([t] { QTest::keyClick(t, Qt::Key_F2); });
                        }});
    QRect geometria;
    QStringList cortados;
    QStringList status;
    m_etapas.push_back({QStringLiteral("código de acesso pedido"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && Rotulo(t, "lblLinha2").startsWith(QStringLiteral("Informe"));
                        },
                        [&] {
                            sale::TfrmVenda* t = TelaLivre();
                            t->setWindowState(Qt::WindowNoState);
                            QApplication::processEvents();
                            geometria = t->geometry();
                            cortados = testutil::RotulosCortados(*t);
                            for (const char* nome : {"lblOperador", "lblModoOperacao", "lblNumCaixa", "lblLinha2"})
                                status << Rotulo(t, nome).trimmed();
                            shelltest::Retratar(*t, QStringLiteral("frmVenda_dia_") + tela, tamanho);
                            QTest::keyClicks(t, QStringLiteral("011234"));
                            Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("venda cancelada e a tela livre"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && !t->DocumentoAberto() && !t->Timer2Ativo() &&
                                   Rotulo(t, "lblMainPanel") == QStringLiteral("Caixa Livre");
                        },
                        [] {}});
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    EXPECT_EQ(geometria, QRect(QPoint(0, 0), tamanho)) << relato;
    EXPECT_EQ(J(cortados), J({})) << relato;
    EXPECT_EQ(J(status), J({QStringLiteral("OPERADOR"), QStringLiteral("Off-Line"), QStringLiteral("0001"),
                            QStringLiteral("Informe seu código de acesso:")}))
        << relato;
}

// The day above on each display size the tills have, each in a child started on a display of
// that size; its picture is left in the renders folder.
TEST_P(DiaCaixaTelaTest, TheSaleScreenFillsTheTillsDisplaysWithEveryLabelWhole)
{
    const ::testing::TestInfo* teste = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filtro = QStringLiteral("--gtest_filter=%1.ADayOnOneDisplay/%2")
                               .arg(QLatin1String(teste->test_suite_name()),
                                    QString::fromLatin1(teste->name()).section(u'/', -1));
    for (const QSize tamanho : {QSize(1366, 768), QSize(1024, 768)}) {
        const QString tela = QStringLiteral("%1x%2").arg(tamanho.width()).arg(tamanho.height());
        SCOPED_TRACE(tela.toStdString());
        const QString config = m_dir.filePath(QStringLiteral("tela-%1.json").arg(tela));
        QFile arquivo(config);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(QStringLiteral(R"({"screens":[{"name":"tela","x":0,"y":0,"width":%1,"height":%2,)"
                                     R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                          .arg(tamanho.width())
                          .arg(tamanho.height())
                          .toUtf8());
        arquivo.close();
        // Written by the child, which checks its size as it takes it.
        const QString retrato = QStringLiteral(PDV_RENDER_DIR "/frmVenda_dia_%1.png").arg(tela);

        QProcess filho;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        ambiente.insert(QString::fromLatin1(kVariavelTela), tela);
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QCoreApplication::applicationFilePath(), {filtro});
        ASSERT_TRUE(filho.waitForStarted());
        ASSERT_TRUE(filho.waitForFinished(180000));
        const QString saida = QString::fromUtf8(filho.readAll());
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida.toStdString();
        EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
        // The child ran its day: not skipped, not filtered out.
        EXPECT_TRUE(saida.contains(QStringLiteral("[  PASSED  ] 1 test.")) && !saida.contains(QStringLiteral("SKIPPED")))
            << saida.toStdString();
        EXPECT_EQ(QImage(retrato).size(), tamanho) << retrato.toStdString();
    }
}

// Numbers earlier NFC-e sales left waiting for their settling with SEFAZ (their sales undone
// since): one SEFAZ never answered for, one whose cancellation SEFAZ refused for good, one
// settled. The operator opens and closes the till by keys: the closing tells the refusal, and
// the closing report printed to the till printer's file names both waiting numbers with their
// keys, the refusal with SEFAZ's words, and not the settled one.
TEST_P(DiaCaixaTelaTest, TheClosingReportNamesTheNFCeNumbersAwaitingTheirSettling)
{
    Estacao();
    // The test's own statements reach the database through the station's settings.
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    const QString cnpj = CommittedRows(QStringLiteral("select ACGC from CADEMP where ACODEMP = '01'")).value(0);
    ASSERT_EQ(cnpj.size(), 14);
    const auto chave = [&cnpj](int numero) {
        return QStringLiteral("352612") + cnpj + QStringLiteral("650010") + QStringLiteral("%1").arg(numero, 8, 10, QChar(u'0')) +
               QStringLiteral("1123456780");
    };
    const QString foraDoPrazo = QStringLiteral("501-Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao");
    const struct
    {
        int numero;
        QString acerto;
    } envios[] = {{987, QStringLiteral("null, null, null")},
                  {125, QStringLiteral("'F', 501, '%1'").arg(foraDoPrazo)},
                  {126, QStringLiteral("'C', null, 'Cancelada pela SEFAZ'")}};
    for (const auto& e : envios)
        ExecCommitted(QStringLiteral("insert into NOTAS_ENVIOS (ID, NOTA_ID, CHAVE_ACESSO, ASTATUS, AMBIENTE, ACERTO, "
                                     "ACERTO_CSTAT, ACERTO_MENSAGEM) values (next value for NOTAS_ENVIOS_IDGEN, 999999, "
                                     "'%1', 'A', 2, %2)")
                          .arg(chave(e.numero), e.acerto));
    Entrar();
    AbrirCaixa();
    FecharCaixa(QStringLiteral("100"));
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens),
              J({QStringLiteral("mensagem: ") + nfe::TextoAcertosRecusados({{chave(125), 125, 1, foraDoPrazo}})}))
        << relato;
    const QString impresso = QString::fromLatin1(Impresso());
    const qsizetype fechamento = impresso.indexOf(QLatin1String("FECHAMENTO DO CAIXA"));
    ASSERT_GE(fechamento, 0) << impresso.toStdString();
    const QString relatorio = impresso.mid(fechamento);
    qsizetype desde = relatorio.indexOf(QLatin1String("NFC-e AGUARDANDO ACERTO COM A SEFAZ"));
    EXPECT_GT(desde, relatorio.indexOf(QLatin1String("Diferenca:"))) << relatorio.toStdString();
    // In this order, each on a line of its own.
    for (const QString& linha : {QStringLiteral("NFC-e nº 000000987, série 001 - sem resposta"),
                                 QStringLiteral("Chave: ") + chave(987),
                                 QStringLiteral("NFC-e nº 000000125, série 001 - acerto recusado"),
                                 QStringLiteral("Chave: ") + chave(125),
                                 QStringLiteral("501-Rejeicao: Prazo de cancelamento superior ao"),
                                 QStringLiteral("previsto na Legislacao")}) {
        const qsizetype achado = relatorio.indexOf(QStringLiteral("\n") + linha + QStringLiteral("\r"), desde);
        EXPECT_GT(achado, desde) << linha.toStdString() << "\n" << relatorio.toStdString();
        desde = std::max(desde, achado);
    }
    EXPECT_FALSE(relatorio.contains(chave(126))) << "a settled number is not waiting";
}

INSTANTIATE_TEST_SUITE_P(Db, DiaCaixaTelaTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
