// "Recebimento de Contas" on a real database, driven by key events: the title typed and opened
// with Enter, its fields as the operator sees them (the rebate and the subtotal never typed, the
// discount only with the permission), a cash payment by Enter in the value, "Limpar (Del)",
// clearing, and OK with F9 writing the receipt and closing the dialog. Pictured loaded.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "../salecore/RecebimentoTituloFixture.h"
#include "../shell/Retrato.h"
#include "sale/DlgRecebimentoContas.h"
#include "tests/TestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace {

using sale::TfrmDlgRecebimentoContas;
using testutil::S;

class DlgRecebimentoContasTest : public RecebimentoTituloFixture
{
protected:
    void SetUp() override
    {
        RecebimentoTituloFixture::SetUp();
        if (HasFatalFailure())
            return;
        // An open session of this till, as the day has it.
        AbrirSessao();
        Titulo(9, QStringLiteral("123"), QStringLiteral("1"), QStringLiteral("2026-03-10"), 100);
    }

    // The operator's permissions read again, with DARDESCRECTIT or without it.
    void Permissao(bool dar)
    {
        if (dar)
            ExecCommitted(QStringLiteral(
                "insert into TABPERM (ACODUSUARIO, ACODPROGRAMA, LACESSAR) values (5, 'DARDESCRECTIT', 'T')"));
        data::Usuarios()->CarregarPermissoes();
    }

    // Shown and active, as the till shows it: keys reach its focus.
    static void Mostrar(TfrmDlgRecebimentoContas& d)
    {
        d.show();
        QApplication::setActiveWindow(&d);
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    }

    static void Tipo(QWidget* campo, const QString& texto)
    {
        campo->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(campo))
            edit->selectAll();
        QTest::keyClicks(campo, texto);
    }

    // The title typed as the operator does: the document, Enter, the split, Enter ("Abrir").
    static void Abrir(TfrmDlgRecebimentoContas& d, const QString& documento, const QString& desdobramento)
    {
        d.edtDocumento->setFocus();
        d.edtDocumento->selectAll();
        QTest::keyClicks(d.edtDocumento, documento);
        QTest::keyClick(d.edtDocumento, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.edtDesdobramento);
        d.edtDesdobramento->selectAll();
        QTest::keyClicks(d.edtDesdobramento, desdobramento);
        QTest::keyClick(d.edtDesdobramento, Qt::Key_Return);
    }

    static std::string Campos(TfrmDlgRecebimentoContas& d)
    {
        QStringList l;
        for (ui::TzvEdit* e : {d.edtIdTitulo, d.edtCodigoCliente, d.edtNomeCliente, d.edtCpfCnpj, d.edtDataEmissao,
                               d.edtDataVencto, d.edtVrNominal, d.edtVrAbatimento, d.edtVrTotalTitulo, d.edtDiasAtraso,
                               d.edtVrMulta, d.edtVrJuros, d.edtVrDesconto, d.edtVrAPagar})
            l << e->text();
        return l.join(u'|').toStdString();
    }
};

PDV_DB_BACKENDS(DlgRecebimentoContasTest);

TEST_P(DlgRecebimentoContasTest, ControlesELegendas)
{
    Permissao(false);
    TfrmDlgRecebimentoContas d;
    Mostrar(d);
    EXPECT_EQ(S(d.windowTitle()), "Recebimento de Contas");
    const std::pair<const char*, const char*> legendas[] = {
        {"lblDocumento", "Documento / Desdobramento"}, {"lblIdTitulo", "Id"},
        {"lblPagador", "Pagador"},                     {"lblCpfCnpj", "CPF/CNPJ"},
        {"lblDataEmissao", "Data de Emissão"},         {"lblDataVencto", "Data de Vencimento"},
        {"lblVrNominal", "Valor Nominal"},             {"lblVrAbatimento", "Valor Abatim."},
        {"lblVrTotalTitulo", "Subtotal"},              {"lblDiasAtraso", "Atraso"},
        {"lblVrMulta", "Valor Multa"},                 {"lblVrJuros", "Valor Juros"},
        {"lblVrDesconto", "Valor Desconto"},           {"lblVrAPagar", "Valor à Pagar"},
        {"lblObservacao", "Observação"},               {"lblFormaPgto", "Forma de Pgto"},
        {"lblValor", "Valor"},                         {"lblVrRestante", "Restante"},
    };
    for (const auto& [nome, texto] : legendas)
        EXPECT_EQ(S(d.findChild<QLabel*>(QLatin1String(nome))->text()), texto) << nome;
    EXPECT_EQ(S(d.btnCarregarDocumento->Caption()), "Abrir");
    EXPECT_EQ(S(d.btnLancar->Caption()), "Lançar");
    EXPECT_EQ(S(d.btnLimpar->Caption()), "Limpar (Del)");
    EXPECT_EQ(S(d.btnOk->Caption()), "Ok (F9)");
    EXPECT_EQ(S(d.btnCancela->Caption()), "Cancelar");
    EXPECT_EQ(S(d.btnAjuda->Caption()), "Fechar");
    EXPECT_EQ(S(d.chkConverterValorExcedenteEmCredito->text()), "Converter o valor excedente em crédito (F10)");
    EXPECT_FALSE(d.chkConverterValorExcedenteEmCredito->isVisibleTo(&d)); // the company does not allow it
    EXPECT_EQ(S(d.dlcbFormaPgto->currentText()), "DINHEIRO");
    EXPECT_FALSE(d.btnOk->isEnabled());
    EXPECT_FALSE(d.btnLancar->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), d.edtDocumento);

    Abrir(d, QStringLiteral("123"), QStringLiteral("1"));
    EXPECT_EQ(Campos(d), "0000000009|00007|MARIA|12345678909|10/02/2026|10/03/2026|R$ 100,00|R$ 0,00|R$ 100,00|10|R$ 2,00|"
                         "R$ 1,00|R$ 0,00|R$ 103,00");
    EXPECT_TRUE(d.btnOk->isEnabled());
    EXPECT_TRUE(d.btnLancar->isEnabled());
    shelltest::Retratar(d, QStringLiteral("recebimento_contas"));
    // Shown, never typed: the rebate and the subtotal always; the discount without the permission.
    for (ui::TzvEdit* e : {d.edtVrAbatimento, d.edtVrTotalTitulo, d.edtVrDesconto, d.edtVrAPagar, d.edtVrNominal}) {
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_EQ(e->focusPolicy(), Qt::NoFocus) << e->objectName().toStdString();
    }
}

// The discount is typed with the permission; clearing ("Cancelar") drops the title and the
// discount and turns OK off, F9 included; loading another title drops the discount too.
TEST_P(DlgRecebimentoContasTest, DescontoELimpeza)
{
    Permissao(true);
    Titulo(10, QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("2026-03-25"), 200);
    TfrmDlgRecebimentoContas d;
    Mostrar(d);
    Abrir(d, QStringLiteral("200"), QStringLiteral("1"));
    EXPECT_FALSE(d.edtVrDesconto->isReadOnly());
    Tipo(d.edtVrDesconto, QStringLiteral("10"));
    QTest::keyClick(d.edtVrDesconto, Qt::Key_Tab);
    EXPECT_EQ(S(d.edtVrAPagar->text()), "R$ 190,00");
    shelltest::Retratar(d, QStringLiteral("recebimento_contas_desconto"));

    d.btnCancela->Click();
    EXPECT_FALSE(d.Titulo().DocumentoCarregado());
    EXPECT_EQ(d.Titulo().Desconto(), 0);
    EXPECT_EQ(S(d.edtDocumento->text()), "");
    EXPECT_EQ(S(d.edtVrAPagar->text()), "R$ 0,00");
    EXPECT_FALSE(d.btnOk->isEnabled());
    EXPECT_TRUE(d.isVisible());
    testutil::MensagensTeste().Limpar();
    // F9 is OK's key: with OK off it confirms nothing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_EQ(S(testutil::MensagensTeste().Textos().join(u'|')), "");
    EXPECT_EQ(CommittedCount(QStringLiteral("CAIXA_SESSAO_REC")), 0);

    Abrir(d, QStringLiteral("200"), QStringLiteral("1"));
    Tipo(d.edtVrDesconto, QStringLiteral("10"));
    QTest::keyClick(d.edtVrDesconto, Qt::Key_Tab);
    Abrir(d, QStringLiteral("123"), QStringLiteral("1"));
    // The focus waits in the discount, which the new title starts at 0.
    EXPECT_EQ(QApplication::focusWidget(), d.edtVrDesconto);
    EXPECT_EQ(d.edtVrDesconto->GetAsFloat(), 0);
    EXPECT_EQ(S(d.edtVrAPagar->text()), "R$ 103,00");
}

// Cash by Enter in the value, "Limpar (Del)" after the question, cash again, F9: the title is
// paid, the receipt printed, the dialog closed with OK.
TEST_P(DlgRecebimentoContasTest, PagamentoEOkPorTeclas)
{
    Permissao(false);
    TfrmDlgRecebimentoContas d;
    Mostrar(d);
    Abrir(d, QStringLiteral("123"), QStringLiteral("1"));
    Tipo(d.edtValor, QStringLiteral("50"));
    QTest::keyClick(d.edtValor, Qt::Key_Return);
    ASSERT_EQ(d.dbgLancamentos->rowCount(), 1);
    EXPECT_EQ(S(d.dbgLancamentos->item(0, 0)->text() + u'|' + d.dbgLancamentos->item(0, 1)->text()), "DINHEIRO|50,00");
    EXPECT_EQ(S(d.lblVrRestante->text() + u'|' + d.edtRestante->text()), "Restante|R$ 53,00");
    // A payment taken: the title cannot change until the payments go.
    EXPECT_FALSE(d.edtDocumento->isEnabled());
    EXPECT_FALSE(d.btnCarregarDocumento->isEnabled());

    testutil::MensagensTeste().respostas = {true};
    d.dbgLancamentos->setFocus();
    QTest::keyClick(d.dbgLancamentos, Qt::Key_Delete);
    EXPECT_EQ(d.dbgLancamentos->rowCount(), 0);
    EXPECT_TRUE(d.edtDocumento->isEnabled());
    EXPECT_EQ(S(testutil::MensagensTeste().Textos().join(u'|')), "Deseja realmente desfazer todos os pagamentos?");

    Tipo(d.edtValor, QStringLiteral("110"));
    QTest::keyClick(d.edtValor, Qt::Key_Return);
    EXPECT_EQ(S(d.lblVrRestante->text() + u'|' + d.edtRestante->text()), "Troco|R$ 7,00");
    EXPECT_FALSE(d.btnLancar->isEnabled());
    shelltest::Retratar(d, QStringLiteral("recebimento_contas_pago"));
    testutil::MensagensTeste().Limpar();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    EXPECT_EQ(S(testutil::MensagensTeste().Textos().join(u'|')), "");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), ui::mrOk);
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select STATUS from CONTASRECEBER where ID = 9"))), "B");
    EXPECT_EQ(CommittedCount(QStringLiteral("CAIXA_SESSAO_REC_PGTOS")), 2); // the cash and the change
    EXPECT_TRUE(Impresso().contains(QStringLiteral("COMPROVANTE DE RECEBIMENTO")));

    // Opened again, the paid title offers its receipt: Sim prints it once more and loads nothing.
    testutil::MensagensTeste().Limpar();
    testutil::MensagensTeste().respostas = {true};
    TfrmDlgRecebimentoContas outro;
    Mostrar(outro);
    Abrir(outro, QStringLiteral("123"), QStringLiteral("1"));
    EXPECT_FALSE(outro.Titulo().DocumentoCarregado());
    EXPECT_EQ(S(testutil::MensagensTeste().Textos().join(u'|')), "O documento já foi baixado. Deseja re-imprimir?");
    const QString segundaVia = Impresso();
    EXPECT_TRUE(segundaVia.contains(QStringLiteral("COMPROVANTE DE RECEBIMENTO"))) << S(segundaVia);
    EXPECT_TRUE(segundaVia.contains(QRegularExpression(QStringLiteral("Troco +7,00\r\n")))) << S(segundaVia);
}

} // namespace
