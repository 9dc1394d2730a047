// The demo customer's late title received at the demo till, by keys through the real program:
// Ctrl+F12, "/11", F3 finds the document in the search of titles, Enter on it, "Abrir" (Enter
// in the split), the amount due in cash (Enter in the value) and F9. Then what the shop's IT
// person looks at: the title settled, the receipt and its payment, the till's movement, the
// receipt in the till printer's file. The dialog is pictured as found, loaded and paid.
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "DiaCaixaFixture.h"
#include "Retrato.h"
#include "core/Rounding.h"
#include "tests/TestUtil.h"
#include "sale/DlgPesquisaContasReceber.h"
#include "sale/DlgRecebimentoContas.h"

namespace {

using namespace dia_caixa;
using sale::TfrmDlgPesquisaContasReceber;
using sale::TfrmDlgRecebimentoContas;
using testutil::S;

// The demo's late title: 100,00 of JOAO CARLOS PEREIRA, due ten days before the demo was made.
const QString kDocumento = QStringLiteral("900000501");

// Adds nothing to the fixture; it gives this suite its own name, which TEST_P and PDV_DB_BACKENDS
// both need.
class DiaCaixaRecebimentoTest : public DiaCaixaFixture
{
};

// The body first lines up the operator's steps, each a name, a condition to wait for and an
// action, then Rodar() plays them, and only afterwards are the screen texts and the committed rows
// compared. Steps must stay in the order in which the windows appear.
TEST_P(DiaCaixaRecebimentoTest, OTituloAtrasadoDoClienteDemoRecebidoPorTeclas)
{
    Estacao();
    m_janelasEsperadas << QStringLiteral("frmDlgRecebimentoContas") << QStringLiteral("frmDlgPesquisaContasReceber");
    Entrar();
    AbrirCaixa();

    // Filled by the step that sees the loaded title, through its [&] capture, so they have to
    // outlive Rodar() and mean nothing before it returns. If that step is not reached they stay
    // empty.
    QString devido;
    QString dias;
    QString juros;
    QString multa;
    AbrirMenu(QStringLiteral("menu para o recebimento"));
    DigitarComando(11);
    m_etapas.push_back({QStringLiteral("F3 no documento"),
                        [] { return Modal(QStringLiteral("frmDlgRecebimentoContas")) != nullptr; }, [] {
                            auto* d = static_cast<TfrmDlgRecebimentoContas*>(Modal(QStringLiteral("frmDlgRecebimentoContas")));
                            // F3 goes to whichever widget has the focus, as an operator's key
                            // would, so the check on edtDocumento also proves that the dialog
                            // opens ready for the document.
                            QWidget* foco = QApplication::focusWidget();
                            EXPECT_EQ(foco, d->edtDocumento);
                            Depois([foco] { QTest::keyClick(foco, Qt::Key_F3); });
                        }});
    m_etapas.push_back({QStringLiteral("o documento na pesquisa"),
                        [] { return Modal(QStringLiteral("frmDlgPesquisaContasReceber")) != nullptr; }, [] {
                            auto* f = static_cast<TfrmDlgPesquisaContasReceber*>(
                                Modal(QStringLiteral("frmDlgPesquisaContasReceber")));
                            QTest::keyClick(f->edtWhat, Qt::Key_F2);
                            Digitar(f->edtWhat, kDocumento);
                            QTest::keyClick(f->edtWhat, Qt::Key_Return);
                            // The second Enter is for the grid, to choose the title found by the
                            // first one in the search text.
                            QWidget* grade = f->DBGrid1;
                            Depois([grade] { QTest::keyClick(grade, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("Abrir com Enter no desdobramento"),
                        [] {
                            auto* d = static_cast<TfrmDlgRecebimentoContas*>(Modal(QStringLiteral("frmDlgRecebimentoContas")));
                            // The dialog alone is not enough, since it was already there before
                            // the search; the number in the field shows that the chosen title came
                            // back. The test of d covers the time when Modal() gives null.
                            return d && d->edtDocumento->text() == kDocumento;
                        },
                        [] {
                            auto* d = static_cast<TfrmDlgRecebimentoContas*>(Modal(QStringLiteral("frmDlgRecebimentoContas")));
                            EXPECT_EQ(S(d->edtDesdobramento->text()), "1");
                            shelltest::Retratar(*d, QStringLiteral("dia_recebimento_pesquisado"));
                            d->edtDesdobramento->setFocus();
                            Depois([d] { QTest::keyClick(d->edtDesdobramento, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("o valor devido em dinheiro"),
                        [] {
                            auto* d = static_cast<TfrmDlgRecebimentoContas*>(Modal(QStringLiteral("frmDlgRecebimentoContas")));
                            // The document's text is in the field before the title is loaded, so
                            // this step waits for the title itself.
                            return d && d->Titulo().DocumentoCarregado();
                        },
                        [&] {
                            auto* d = static_cast<TfrmDlgRecebimentoContas*>(Modal(QStringLiteral("frmDlgRecebimentoContas")));
                            shelltest::Retratar(*d, QStringLiteral("dia_recebimento_aberto"));
                            // Read now, while the title is loaded and not yet paid, to be compared
                            // after the run.
                            dias = d->edtDiasAtraso->text();
                            juros = d->edtVrJuros->text();
                            multa = d->edtVrMulta->text();
                            devido = d->edtVrAPagar->text();
                            // Typed from the title's number rather than from the screen text,
                            // which carries "R$ ". The decimal point becomes a comma, so 103.00 is
                            // typed as 103,00.
                            Digitar(d->edtValor, core::Format(QStringLiteral("%.2f"), d->Titulo().ValorAPagar())
                                                     .replace(u'.', u','));
                            Depois([d] { QTest::keyClick(d->edtValor, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("F9 com o título pago"),
                        [] {
                            auto* d = static_cast<TfrmDlgRecebimentoContas*>(Modal(QStringLiteral("frmDlgRecebimentoContas")));
                            // One row in the list of payments is the sign that the Enter in the
                            // value was taken; F9 waits for it.
                            return d && d->dbgLancamentos->rowCount() == 1;
                        },
                        [] {
                            auto* d = static_cast<TfrmDlgRecebimentoContas*>(Modal(QStringLiteral("frmDlgRecebimentoContas")));
                            shelltest::Retratar(*d, QStringLiteral("dia_recebimento_pago"));
                            QWidget* foco = QApplication::focusWidget();
                            Depois([foco, d] { QTest::keyClick(foco ? foco : d, Qt::Key_F9); });
                        }});
    // Has no action: it only holds back the closing of the menu until the main window is in front
    // again.
    m_etapas.push_back({QStringLiteral("volta ao menu depois do recebimento"),
                        [] { return Modal(QStringLiteral("frmMain")) != nullptr; }, [] {}});
    FecharMenu();
    Sair();
    const std::string relato = Rodar();

    // Ten days late when the demo was made today: 1,00 of interest and the 2,00 fine.
    const int d = dias.toInt();
    ASSERT_GT(d, 0) << relato;
    // Ten centavos a day: 10 days give 1,00 and a total of 103,00; 12 days give 1,20 and 103,20.
    const double j = core::RoundCents(d * 0.10);
    EXPECT_EQ(S(juros), S(core::Format(QStringLiteral("R$ %.2n"), j)));
    EXPECT_EQ(S(multa), "R$ 2,00");
    const double p = core::RoundCents(100 + j + 2);
    EXPECT_EQ(S(devido), S(core::Format(QStringLiteral("R$ %.2n"), p)));
    // Always with a decimal point, to match the database's text, unlike the amounts on screen.
    const QString pago = QString::number(p, 'f', 2);

    // The inner cast fixes two decimals, so the comparison doesn't depend on how the column stores
    // the value.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select STATUS || '|' || cast(cast(VALOR_PAGO as numeric(15,2)) as "
                                             "varchar(20)) from CONTASRECEBER where DOCUMENTO = '900000501'"))),
              S(QStringLiteral("B|") + pago))
        << relato;
    // With no filter, this also proves that there is a single receipt with a single payment: a
    // second one would add a row, and a receipt without payment would drop out of the join. Both
    // %1 take the same amount, as the cash covers the whole receipt.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select r.CLIENTE_ID || '|' || cast(cast(r.VR_PAGO as numeric(15,2)) as "
                                             "varchar(20)) || '|' || p.COD_FP || '|' || cast(cast(p.VALOR as "
                                             "numeric(15,2)) as varchar(20)) from CAIXA_SESSAO_REC r inner join "
                                             "CAIXA_SESSAO_REC_PGTOS p on p.RECEBIMENTO_ID = r.ID"))),
              S(QStringLiteral("4|%1|00|%1").arg(pago)));
    // The description joins the document and the "1" seen earlier in edtDesdobramento.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select COD_OP || '|' || PAGAMENTO || '|' || DESCRICAO || '|' || "
                                             "cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) from MOVCAIXA "
                                             "where COD_OP = '21'"))),
              S(QStringLiteral("21|00|RECB TITULO 900000501/1|%1").arg(pago)));
    const QString impresso = QString::fromLatin1(Impresso());
    EXPECT_TRUE(impresso.contains(QStringLiteral("COMPROVANTE DE RECEBIMENTO"))) << S(impresso);
    EXPECT_TRUE(impresso.contains(QStringLiteral("JOAO CARLOS PEREIRA"))) << S(impresso);
    // The spaces after the label are part of the match, so a change in the receipt's column layout
    // fails here too.
    EXPECT_TRUE(impresso.contains(QStringLiteral("Valor Total     (=):       ") + core::Format(QStringLiteral("%.2n"), p)))
        << S(impresso);
}

PDV_DB_BACKENDS(DiaCaixaRecebimentoTest);

} // namespace
