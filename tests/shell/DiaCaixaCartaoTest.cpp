// A card sale at the demo till by keys, through the program: the rice scanned, F7 opens the
// payment-form wizard on the credit card, paid at once, a brand chosen and the till's POS
// terminal, the amount confirmed, the POS voucher typed, F9 closes. The payment row keeps the
// voucher's NSU and authorisation and the demo acquirer's rate.
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <QSpinBox>
#include <QStackedWidget>

#include "sale/DlgObterDadosPagamentoPOS.h"
#include "sale/DlgPagamento.h"
#include "DiaCaixaFixture.h"
#include "ui/zvEdit.h"

namespace {

using namespace dia_caixa;

class DiaCaixaCartaoTest : public DiaCaixaFixture
{
};

PDV_DB_BACKENDS(DiaCaixaCartaoTest);

TEST_P(DiaCaixaCartaoTest, APosCardSaleByKeysAtTheDemoTill)
{
    Estacao();
    Entrar();
    AbrirCaixa();
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    m_etapas.push_back({QStringLiteral("F7 com o total"),
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            return t && t->DocumentoAberto() &&
                                   t->findChild<QLabel*>(QStringLiteral("lblTotalAPagar"))->text() == QStringLiteral("24,90");
                        },
                        [] {
                            sale::TfrmVenda* t = TelaLivre();
                            Depois([t] { QTest::keyClick(t, Qt::Key_F7); });
                        }});
    // The wizard opens on the proposed credit card's financing page: at once, the first
    // brand, the till's terminal.
    m_etapas.push_back({QStringLiteral("assistente: à vista"),
                        [] {
                            auto* f = qobject_cast<sale::TfrmDlgPagamento*>(Modal(QStringLiteral("frmDlgPagamento")));
                            return f && f->pgcPagamento->currentWidget() == f->tbsTipoFinanciamento;
                        },
                        [] {
                            auto* f = static_cast<sale::TfrmDlgPagamento*>(Modal(QStringLiteral("frmDlgPagamento")));
                            Depois([f] { QTest::keyClick(f->radAVista, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("assistente: bandeira"),
                        [] {
                            auto* f = qobject_cast<sale::TfrmDlgPagamento*>(Modal(QStringLiteral("frmDlgPagamento")));
                            return f && f->pgcPagamento->currentWidget() == f->tbsBandeiras;
                        },
                        [] {
                            auto* f = static_cast<sale::TfrmDlgPagamento*>(Modal(QStringLiteral("frmDlgPagamento")));
                            f->cboBandeiras->setFocus();
                            QTest::keyClick(f->cboBandeiras, Qt::Key_Down);
                            Depois([f] { QTest::keyClick(f->cboBandeiras, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("assistente: POS"),
                        [] {
                            auto* f = qobject_cast<sale::TfrmDlgPagamento*>(Modal(QStringLiteral("frmDlgPagamento")));
                            return f && f->pgcPagamento->currentWidget() == f->tbsPOS;
                        },
                        [] {
                            auto* f = static_cast<sale::TfrmDlgPagamento*>(Modal(QStringLiteral("frmDlgPagamento")));
                            Depois([f] { QTest::keyClick(f->dbgPOS, Qt::Key_Return); });
                        }});
    // The amount of the card payment: the whole.
    m_etapas.push_back({QStringLiteral("valor do cartão"), [] { return TelaLivre() != nullptr; }, [] {
                            sale::TfrmVenda* t = TelaLivre();
                            QTest::keyClicks(t, QStringLiteral("24,90"));
                            Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                        }});
    m_etapas.push_back({QStringLiteral("comprovante do POS"),
                        [] { return Modal(QStringLiteral("frmObterDadosPagamentoPOS")) != nullptr; },
                        [] {
                            auto* f = static_cast<sale::TfrmObterDadosPagamentoPOS*>(
                                Modal(QStringLiteral("frmObterDadosPagamentoPOS")));
                            Digitar(f->edtNSU, QStringLiteral("778899"));
                            Digitar(f->edtNumAut, QStringLiteral("AUT123"));
                            Digitar(f->edtNomeProprietario, QStringLiteral("MARIA"));
                            Depois([f] { QTest::keyClick(f->edtNomeProprietario, Qt::Key_Return); });
                        }});
    FecharVendaComF9();
    Sair();

    const std::string relato = Rodar();
    EXPECT_EQ(J(m_mensagens), J({})) << relato;
    const QStringList notas = CommittedRows(QStringLiteral("select ID, ASTATUS from NOTAS"));
    ASSERT_EQ(notas.size(), 1) << relato;
    // The acquirer's name is longer than the network column: its first 30 characters.
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)), NSU, "
                                             "NUM_AUT, POS_ID, REDE_ADQ, DONO_CARTAO from NOTAS_PGTOS"))),
              J({QStringLiteral("02|24.90|778899|AUT123|1|ADMINISTRADORA DE CARTOES EXEM|MARIA")}))
        << relato;
}

} // namespace
