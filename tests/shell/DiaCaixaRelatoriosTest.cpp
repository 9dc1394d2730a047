// The till's reports at the demo station, reached by keys through the program's options menu:
// "2. Status Caixa" lists the open session's movements and balance and prints through the report
// type; "91" proposes the open session and prints the chosen report of it. The report preview
// records the title and closes at once, or is the program's own preview window.
#include <QTest>
#include <gtest/gtest.h>

#include "DiaCaixaFixture.h"
#include "Retrato.h"
#include "shell/DlgListaMovimCx.h"
#include "shell/DlgParamRelFechamentoCaixa.h"
#include "shell/DlgParamTipoRelMovCaixa.h"
#include "shell/RelFechamentoCaixaSintetico.h"
#include "shell/RelMovimCxAnalit.h"
#include "ui/QRPreview.h"
#include "ui/ReportPages.h"
#include "ui/zvDBCtrls.h"

namespace {

using namespace dia_caixa;

class TPreviaAnotada : public ui::TQRPreviewInterface
{
public:
    explicit TPreviaAnotada(QStringList* titulos) : m_titulos(titulos) {}
    QWidget* Show(ui::TReportPages* relatorio) override { return ShowModal(relatorio); }
    QWidget* ShowModal(ui::TReportPages* relatorio) override
    {
        *m_titulos << relatorio->Title();
        return nullptr;
    }

private:
    QStringList* m_titulos;
};

class DiaCaixaRelatoriosTest : public DiaCaixaFixture
{
protected:
    void SetUp() override
    {
        DiaCaixaFixture::SetUp();
        m_janelasEsperadas << QStringLiteral("frmDlgListaMovimCx") << QStringLiteral("frmDlgParamTipoRelMovCaixa")
                           << QStringLiteral("frmDlgParamRelFechamentoCaixa") << QStringLiteral("frmQRPreview");
    }
    void TearDown() override
    {
        ui::RegisterPreviewInterface(nullptr);
        DiaCaixaFixture::TearDown();
    }

    // When the window shows: `agir` on it, then Esc from its focus.
    void NaJanela(const QString& janela, std::function<void(QWidget*)> agir)
    {
        m_etapas.push_back({janela, [janela] { return Modal(janela) != nullptr; }, [janela, agir] {
                                QWidget* w = Modal(janela);
                                agir(w);
                                QWidget* foco = QApplication::focusWidget();
                                Depois([foco, w] { QTest::keyClick(foco ? foco : w, Qt::Key_Escape); });
                            }});
    }

    QStringList m_titulos;
};

PDV_DB_BACKENDS(DiaCaixaRelatoriosTest);

TEST_P(DiaCaixaRelatoriosTest, StatusAndClosingReportFromTheMenuByKeys)
{
    ui::RegisterPreviewInterface(
        [this] { return std::unique_ptr<ui::TQRPreviewInterface>(std::make_unique<TPreviaAnotada>(&m_titulos)); });
    Estacao();
    Entrar();
    AbrirCaixa();
    QStringList visto;
    AbrirMenu();
    DigitarComando(2);
    // The list: its balance, then Alt+P for the report type.
    m_etapas.push_back({QStringLiteral("lista do movimento"),
                        [] { return Modal(QStringLiteral("frmDlgListaMovimCx")) != nullptr; }, [&visto] {
                            auto* lista = static_cast<shell::TfrmDlgListaMovimCx*>(
                                Modal(QStringLiteral("frmDlgListaMovimCx")));
                            visto << QStringLiteral("saldo %1").arg(lista->edtSaldo->GetAsFloat(), 0, 'f', 2);
                            visto << QStringLiteral("movimentos %1").arg(lista->cdsMovimentos.RecordCount() > 0);
                            shelltest::Retratar(*lista, QStringLiteral("menu_frmDlgListaMovimCx"));
                            QWidget* foco = QApplication::focusWidget();
                            Depois([foco, lista] { QTest::keyClick(foco ? foco : lista, Qt::Key_P, Qt::AltModifier); });
                        }});
    // The type: Analítico by the arrow, Enter prints, Esc back to the list.
    NaJanela(QStringLiteral("frmDlgParamTipoRelMovCaixa"), [](QWidget* w) {
        auto* tipo = static_cast<shell::TfrmDlgParamTipoRelMovCaixa*>(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(tipo->TipoRel(), shell::trcAnalitico);
    });
    NaJanela(QStringLiteral("frmDlgListaMovimCx"), [](QWidget*) {});
    m_etapas.push_back({QStringLiteral("volta ao menu depois da lista"),
                        [] { return Modal(QStringLiteral("frmMain")) != nullptr; }, [] {}});
    DigitarComando(91);
    // The closing report: the open session proposed, Ctrl+Enter prints it.
    NaJanela(QStringLiteral("frmDlgParamRelFechamentoCaixa"), [&visto](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgParamRelFechamentoCaixa*>(w);
        visto << QStringLiteral("sessão %1").arg(f->edtSessaoId->text());
        shelltest::Retratar(*f, QStringLiteral("menu_frmDlgParamRelFechamentoCaixa"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    });
    m_etapas.push_back({QStringLiteral("volta ao menu depois do fechamento"),
                        [] { return Modal(QStringLiteral("frmMain")) != nullptr; }, [] {}});
    FecharMenu();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const QStringList aberta = CommittedRows("select PK_ID from CAIXA where ID = 1 and STATUS = 1");
    ASSERT_EQ(aberta.size(), 1) << relato;
    EXPECT_EQ(J(visto), J({QStringLiteral("saldo 100.00"), QStringLiteral("movimentos 1"),
                           QStringLiteral("sessão ") + aberta[0]}))
        << relato;
    EXPECT_EQ(J(m_titulos), J({QString::fromUtf8(shell::TqrMovimCxAnalit::kTitulo),
                               QString::fromUtf8(shell::TqrFechamentoCaixaSintetico::kTitulo)}))
        << relato;
}

// The program's own preview, as the till registers none of its own: the closing report of 91
// shows in the preview window, whose Esc goes back to the dialog, which Esc leaves.
TEST_P(DiaCaixaRelatoriosTest, TheClosingReportShowsInTheProgramsPreview)
{
    Estacao();
    Entrar();
    AbrirCaixa();
    QStringList visto;
    AbrirMenu();
    DigitarComando(91);
    NaJanela(QStringLiteral("frmDlgParamRelFechamentoCaixa"), [](QWidget*) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    });
    m_etapas.push_back({QStringLiteral("prévia do relatório"),
                        [] { return QApplication::activeModalWidget() &&
                                    QApplication::activeModalWidget()->objectName() == QLatin1String("frmQRPreview"); },
                        [&visto] {
                            auto* previa = static_cast<ui::TfrmQRPreview*>(QApplication::activeModalWidget());
                            visto << previa->QRPrinter()->Title()
                                  << QStringLiteral("páginas %1").arg(previa->QRPrinter()->PageCount());
                            // Esc where the operator's keys land: the page in the window.
                            Depois([previa] { QTest::keyClick(previa->QRPreview, Qt::Key_Escape); });
                        }});
    m_etapas.push_back({QStringLiteral("volta ao menu"), [] { return Modal(QStringLiteral("frmMain")) != nullptr; },
                        [] {}});
    FecharMenu();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    EXPECT_EQ(J(visto), J({QString::fromUtf8(shell::TqrFechamentoCaixaSintetico::kTitulo), QStringLiteral("páginas 1")}))
        << relato;
}

} // namespace
