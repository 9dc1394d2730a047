// A day at the demo till by keys with the amounts the issue met: the rice paid with -10,00 and
// with one cent above the ceiling, each refused with its message, then with the ceiling itself,
// whose change is stored to the cent; a supply and an expense typed with a minus sign and above
// the ceiling, refused where they are typed and never written.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "DiaCaixaFixture.h"
#include "core/LimiteValor.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/ControladorVenda.h"

namespace {

using namespace dia_caixa;

class DiaCaixaLimitesTest : public DiaCaixaFixture
{
protected:
    // Once the messages so far number `n`: the amount typed at the open payment prompt, Enter.
    void ValorNoPagamento(const QString& nome, int n, const QString& valor)
    {
        m_etapas.push_back({nome,
                            [this, n] {
                                sale::TfrmVenda* t = TelaLivre();
                                return t && m_mensagens.size() == n &&
                                       t->Controlador().State() == salecore::TfrmVendaState::vsEmPagamento;
                            },
                            [valor] {
                                sale::TfrmVenda* t = TelaLivre();
                                QTest::keyClicks(t, valor);
                                Depois([t] { QTest::keyClick(t, Qt::Key_Return); });
                            }});
    }
};

PDV_DB_BACKENDS(DiaCaixaLimitesTest);

TEST_P(DiaCaixaLimitesTest, NegativeAndTooLargeAmountsAreRefusedWhereTyped)
{
    Estacao();
    Entrar();
    AbrirCaixa();

    // The rice: -10,00 and 10.000.000.000.000,00 refused, 9.999.999.999.999,99 pays it.
    RegistrarCodigo(QStringLiteral("arroz"), kCodigoArroz);
    PagarEmDinheiro(QStringLiteral("dinheiro negativo"), QStringLiteral("24,90"), true, QStringLiteral("-10,00"));
    ValorNoPagamento(QStringLiteral("dinheiro acima do teto"), 1, QStringLiteral("10000000000000,00"));
    ValorNoPagamento(QStringLiteral("dinheiro no teto"), 2, QStringLiteral("9999999999999,99"));
    FecharVendaComF9();

    // A supply typed -10,00, then one cent above the ceiling: Enter says why each time; Esc.
    AcaoDoMenu(3, QStringLiteral("frmDlgMovimentCx"), [](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgMovimentCx*>(w);
        Escolher(f->dlcbContas, QStringLiteral("CAIXA"));
        Digitar(f->edtMotivo, QStringLiteral("TROCO"));
        Digitar(f->edtValorMov, QStringLiteral("-10,00"));
        QTest::keyClick(f->edtValorMov, Qt::Key_Return, Qt::ControlModifier);
        Digitar(f->edtValorMov, QStringLiteral("10000000000000,00"));
        QTest::keyClick(f->edtValorMov, Qt::Key_Return, Qt::ControlModifier);
        Depois([f] { QTest::keyClick(f->edtValorMov, Qt::Key_Escape); });
    });
    // An expense typed -0, then one cent above the ceiling; Esc.
    ComandoNoMenu(13, QStringLiteral("frmDlgLanDespesas"), [](QWidget* w) {
        auto* f = static_cast<shell::TfrmDlgLanDespesas*>(w);
        Digitar(f->edtDescricao, QStringLiteral("CAFE DA EQUIPE"));
        Digitar(f->edtNumDoc, QStringLiteral("NF-77"));
        f->dlcbCategoria->setFocus();
        QTest::keyClicks(f->dlcbCategoria, QStringLiteral("DESP"));
        Digitar(f->edtCodCentroCustos, QStringLiteral("1"));
        Digitar(f->edtValor, QStringLiteral("-0"));
        QTest::keyClick(f->edtValor, Qt::Key_Return, Qt::ControlModifier);
        Digitar(f->edtValor, QStringLiteral("10000000000000,00"));
        QTest::keyClick(f->edtValor, Qt::Key_Return, Qt::ControlModifier);
        Depois([f] { QTest::keyClick(f->edtValor, Qt::Key_Escape); });
    });
    FecharMenu();
    Sair();

    const std::string relato = Rodar();
    const QString negativo = QStringLiteral("mensagem: ") + core::Format(core::kMsgNumeroNegativo, QStringLiteral("%1"));
    const QString acima = QStringLiteral("mensagem: ") + core::MensagemValorAcimaDoMaximo(QStringLiteral("%1"));
    EXPECT_EQ(J(m_mensagens), J({negativo.arg(salecore::kCampoValorPagamento), acima.arg(salecore::kCampoValorPagamento),
                                 QStringLiteral("mensagem: ") + shell::TfrmDlgMovimentCx::kMsgValorNegativo,
                                 acima.arg(salecore::kCampoValorMovimentoCaixa), negativo.arg(shell::kCampoValorDespesa),
                                 acima.arg(shell::kCampoValorDespesa)}))
        << relato;

    // The sale paid with the ceiling: its cash and its change to the cent, the till's cash
    // movement the sale's total; no supply, no expense.
    const QString nota = CommittedRows(QStringLiteral("select ID from NOTAS")).value(0);
    ASSERT_FALSE(nota.isEmpty()) << relato;
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select PGTO_ID, cast(cast(VALOR as numeric(15,2)) as varchar(20)) from "
                                             "NOTAS_PGTOS where NOTA_ID = %1 order by PGTO_ID")
                                  .arg(nota))),
              J({QStringLiteral("00|24.90"), QStringLiteral("80|9999999999975.09")}));
    EXPECT_EQ(J(CommittedRows(QStringLiteral("select COD_OP, cast(cast(NVALORRECEBIDO as numeric(15,2)) as varchar(20)) "
                                             "from MOVCAIXA where NOTA_ID is not null or COD_OP in ('49', '82')"))),
              J({QStringLiteral("10|24.90")}));
    EXPECT_EQ(CommittedCount(QStringLiteral("DESPESAS")), 0);
    // The picking list prints them as stored, the change whole.
    const QString romaneio = Romaneios().value(0);
    for (const char* linha : {"DINHEIRO +24,90", "TROCO +9\\.999\\.999\\.999\\.975,09"})
        EXPECT_TRUE(romaneio.contains(QRegularExpression(QString::fromLatin1(linha)))) << linha << "\n"
                                                                                       << romaneio.toStdString();
}

} // namespace
