// The payment-form wizard by keys on a real database: the forms it offers by mode and by the
// company's TEF switch, the pages a debit card walks with and without TEF, a credit card in
// instalments through the POS page with the station's own terminal first, the brand refused
// when none is chosen, Esc, and a render of each page.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "payments/FluxoPagamento.h"
#include "sale/DlgPagamento.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/data/DataLayerFixture.h"
#include "tests/ui/ControlsTestUtil.h"
#include "ui/zvButton.h"
#include "ui/zvDBCtrls.h"

namespace {

using controls_test::WhenModal;
using sale::TfrmDlgPagamento;

// Saves a picture of the whole dialog as it stands, creating the folder first if needed. A failed
// save is an EXPECT, so the test is marked as failed but the key walk goes on and the dialog still
// gets closed.
void Render(QWidget* form, const QString& arquivo)
{
    QDir().mkpath(QStringLiteral(PDV_RENDER_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(PDV_RENDER_DIR "/") + arquivo));
}

// Reads the object name of the page on show. The tests call it after each Enter, so the recorded
// list is the path the wizard took.
QString Pagina(TfrmDlgPagamento* f)
{
    return f->pgcPagamento->currentWidget()->objectName();
}

// Each test gets a fresh object of this fixture, with its own seeded rows, global objects and
// station folder. The static helpers build the form rows, read the form list and press Enter.
class DlgPagamentoTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
        // The rows go in before the company and configuration objects are created further down.
        // Among the payment forms, the four with 16 in FLAGS ("02" to "05") are the ones the card
        // list is expected to show, and "07" is the only one with 2.
        ExecCommittedAll({
            "insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')",
            "insert into TABPARAM (ACODEMPRESA, TEF_HABILITADO, COD_CLIENTE) values ('01', 'T', 0)",
            // code, description, flags, cash, TEF
            Forma("00", "DINHEIRO", 1 | 4, "T", "F"),
            Forma("02", "CARTAO", 1 | 4 | 16, "F", "F"),
            Forma("03", "CREDITO TEF", 1 | 4 | 16, "F", "T"),
            Forma("04", "DEBITO TEF", 1 | 4 | 16 | 32, "F", "T"),
            Forma("05", "DEBITO POS", 1 | 4 | 16 | 32, "F", "F"),
            Forma("06", "VALE", 1 | 4, "F", "F"),
            Forma("07", "SISTEMA", 1 | 2 | 4, "F", "F"),
            Forma("08", "CHEQUE", 1 | 4, "F", "F"),
            Forma("09", "PIX TEF", 1 | 4, "F", "T"),
            "update CARTOES_BANDEIRAS set HABILITADO = 'F' where ID = 3",
            "insert into POS (ID, NOME, SERIAL, INATIVO) values (1, 'POS BALCAO', 'SN-1', 'F')",
            "insert into POS (ID, NOME, SERIAL, INATIVO) values (2, 'POS CAIXA 2', 'SN-2', 'F')",
            "insert into POS (ID, NOME, SERIAL, INATIVO) values (3, 'POS VELHO', 'SN-3', 'T')",
        });
        // A single arg() fills all three %1 marks, so brand 2 gets ID 2, CODIGO 2 and the name
        // "BANDEIRA 2". The tests rely on this to match a name with its id.
        for (int i = 1; i <= 4; ++i)
            ExecCommitted(QStringLiteral("insert into CARTOES_BANDEIRAS (ID, CODIGO, DESCRICAO) values (%1, %1, 'BANDEIRA %1')")
                              .arg(i));
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        // The station's settings in a folder of the test's own.
        m_arquivoAnterior = core::ArquivoConfigLocal();
        // The path must be switched before CreateLocalConfig, so that the settings object is
        // created with the test's own file in place. The old path was kept just above for TearDown
        // to put back.
        core::SetArquivoConfigLocal(m_estacao.filePath(QStringLiteral("vx_config.ini")));
        data::CreateLocalConfig();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the local settings are freed while the test's path is still
        // set, and the base fixture goes last.
        data::FreeLocalConfig();
        core::SetArquivoConfigLocal(m_arquivoAnterior);
        data::FreeConfig();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Belongs to the fixture object, so a setting written by one test, such as the default
    // terminal, does not reach the next. The folder is removed when the object is destroyed, after
    // TearDown.
    QTemporaryDir m_estacao;
    QString m_arquivoAnterior;

    static QString Forma(const char* codigo, const char* descricao, int flags, const char* cash, const char* tef)
    {
        // The arg() calls are split because the overload taking several values accepts strings
        // only and flags is an int. For "02", the first call fills %1 and %2, the second puts 1 |
        // 4 | 16 = 21 in %3, and the last fills %4 and %5.
        return QStringLiteral("insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, IS_CASH, PERMITE_TEF) "
                              "values ('%1', '%2', %3, '%4', '%5')")
            .arg(QString::fromLatin1(codigo), QString::fromLatin1(descricao))
            .arg(flags)
            .arg(QString::fromLatin1(cash), QString::fromLatin1(tef));
    }

    // The codes the form list offers.
    static QStringList Codigos(TfrmDlgPagamento* f)
    {
        // Column 0 of the grid's model holds the code. Rows are read in the order shown, so the
        // comparisons check the sorting as well as the filter.
        QStringList codigos;
        auto* grade = f->dbgFormasPgto;
        for (int i = 0; i < grade->model()->rowCount(); ++i)
            codigos << grade->model()->index(i, 0).data().toString();
        return codigos;
    }

    static void Enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
};

PDV_DB_BACKENDS(DlgPagamentoTest);

TEST_P(DlgPagamentoTest, TheFormsOfferedByModeAndByTheTefSwitch)
{
    QStringList cartoes, outras, semTef;
    // The action is set up before the call because Selecionar blocks until the dialog closes; the
    // lambda runs while it is open and must close it, or the test would hang.
    WhenModal<TfrmDlgPagamento> a([&](TfrmDlgPagamento* f) {
        cartoes = Codigos(f);
        f->done(ui::mrCancel);
    });
    payments::TEscolhaPagamento escolha;
    EXPECT_FALSE(TfrmDlgPagamento::Selecionar(escolha, QString()));
    EXPECT_EQ(cartoes, QStringList({"02", "03", "04", "05"}));
    EXPECT_EQ(escolha.posId, -1);

    WhenModal<TfrmDlgPagamento> b([&](TfrmDlgPagamento* f) {
        outras = Codigos(f);
        f->done(ui::mrCancel);
    });
    EXPECT_FALSE(TfrmDlgPagamento::SelecionarFormaPgto(escolha, payments::mofOutras, QString()));
    // Neither cash, "02", "08", "82", card forms, system nor cash-like forms.
    EXPECT_EQ(outras, QStringList({"06", "09"}));

    ExecCommitted("update TABPARAM set TEF_HABILITADO = 'F'");
    // The configuration was created while the switch was still 'T', so it is built again for the
    // next dialog to work from the new value.
    data::FreeConfig();
    data::CreateConfig(QStringLiteral("01"));
    WhenModal<TfrmDlgPagamento> c([&](TfrmDlgPagamento* f) {
        semTef = Codigos(f);
        f->done(ui::mrCancel);
    });
    EXPECT_FALSE(TfrmDlgPagamento::SelecionarFormaPgto(escolha, payments::mofOutras, QString()));
    // Against the earlier list only "09" drops out, the one form there with PERMITE_TEF 'T'.
    EXPECT_EQ(semTef, QStringList({"06"}));
}

TEST_P(DlgPagamentoTest, ADebitCardWithTefEndsOnTheBrandWithoutATerminal)
{
    QStringList passos;
    WhenModal<TfrmDlgPagamento> acao([&](TfrmDlgPagamento* f) {
        // Qt gives keyboard focus only to widgets of the active window, so the dialog is made
        // active before keys are sent.
        QApplication::setActiveWindow(f);
        // Proposed "04": the list opens on it and the debit card goes straight to the brand.
        passos << Pagina(f) + u'|' + f->btnOk->Caption();
        // OK without a brand is refused and stays on the page.
        Enter(f->cboBandeiras);
        passos << Pagina(f);
        // No brand is selected yet, so one Down lands on the first item, "BANDEIRA 1".
        QTest::keyClick(f->cboBandeiras, Qt::Key_Down);
        passos << f->cboBandeiras->currentText();
        Render(f, QStringLiteral("dlg_pagamento_bandeiras.png"));
        Enter(f->cboBandeiras);
    });
    payments::TEscolhaPagamento escolha;
    escolha.formaPgto = QStringLiteral("04");
    ASSERT_TRUE(TfrmDlgPagamento::Selecionar(escolha, QString()));
    EXPECT_EQ(passos, QStringList({"tbsBandeiras|&Ok >", "tbsBandeiras", "BANDEIRA 1"}));
    EXPECT_TRUE(testutil::MensagensTeste().Textos().contains(payments::kMsgInformeBandeira));
    EXPECT_EQ(escolha.formaPgto, QStringLiteral("04"));
    EXPECT_EQ(escolha.bandeiraId, 1);
    EXPECT_EQ(escolha.nomeBandeira, QStringLiteral("BANDEIRA 1"));
    // The TEF card ends on the brand page, so no terminal is picked and posId stays at -1.
    EXPECT_EQ(escolha.posId, -1);
    EXPECT_EQ(escolha.parcelas, 1);
}

TEST_P(DlgPagamentoTest, ACreditCardInInstalmentsWalksEveryPageAndTakesTheStationsTerminal)
{
    // Written before the dialog opens. Terminal 2 is chosen because id order would put it after
    // terminal 1, so finding it first shows the setting at work.
    data::LocalConfig()->WriteInteger(QStringLiteral("Dispositivos.pos_padrao"), 2);
    QStringList passos;
    QStringList terminais;
    WhenModal<TfrmDlgPagamento> acao([&](TfrmDlgPagamento* f) {
        QApplication::setActiveWindow(f);
        passos << Pagina(f);
        Render(f, QStringLiteral("dlg_pagamento_formas.png"));
        Enter(f->dbgFormasPgto); // "02", the first row
        passos << Pagina(f);
        f->radParceladoPelaAdm->setFocus();
        // Space checks the radio button; the Enter further down is what moves to the next page.
        QTest::keyClick(f->radParceladoPelaAdm, Qt::Key_Space);
        Render(f, QStringLiteral("dlg_pagamento_financiamento.png"));
        Enter(f->radParceladoPelaAdm);
        passos << Pagina(f);
        // Index 1 is the second item, which gives the brand id 2 expected at the end.
        f->cboBandeiras->setCurrentIndex(1);
        Enter(f->cboBandeiras);
        passos << Pagina(f) + u'|' + f->btnOk->Caption();
        // Selecting the text makes the typed 5 replace the number shown; otherwise it would join
        // it, a 2 becoming 25 or 52.
        f->edtQtdeParcelas->selectAll();
        QTest::keyClicks(f->edtQtdeParcelas, QStringLiteral("5"));
        Render(f, QStringLiteral("dlg_pagamento_parcelas.png"));
        Enter(f->edtQtdeParcelas);
        passos << Pagina(f) + u'|' + f->btnOk->Caption();
        for (int i = 0; i < f->dbgPOS->model()->rowCount(); ++i)
            terminais << f->dbgPOS->model()->index(i, 0).data().toString();
        Render(f, QStringLiteral("dlg_pagamento_pos.png"));
        // Enter with no movement takes the first row, the station's terminal, hence posId 2.
        Enter(f->dbgPOS);
    });
    payments::TEscolhaPagamento escolha;
    ASSERT_TRUE(TfrmDlgPagamento::Selecionar(escolha, QString()));
    EXPECT_EQ(passos, QStringList({"tbsFormaPgto", "tbsTipoFinanciamento", "tbsBandeiras", "tbsParcelamento|Avançar >",
                                   "tbsPOS|&Ok"}));
    // The station's terminal first, the inactive one left out.
    EXPECT_EQ(terminais, QStringList({"POS CAIXA 2", "POS BALCAO"}));
    EXPECT_EQ(escolha.formaPgto, QStringLiteral("02"));
    EXPECT_EQ(escolha.tipoFinanciamento, 1);
    EXPECT_EQ(escolha.parcelas, 5);
    EXPECT_EQ(escolha.bandeiraId, 2);
    EXPECT_EQ(escolha.posId, 2);
}

TEST_P(DlgPagamentoTest, AnotherFormPaidAtOnceIsOneInstalmentAndEscCancels)
{
    WhenModal<TfrmDlgPagamento> acao([&](TfrmDlgPagamento* f) {
        QApplication::setActiveWindow(f);
        EXPECT_EQ(Pagina(f), QStringLiteral("tbsTipoFinanciamento")); // the order's form, found
        EXPECT_EQ(f->btnOk->Caption(), QStringLiteral("&Ok >"));
        // No Space is sent here: Enter alone on this button must give financing type 0 and close
        // the dialog.
        Enter(f->radAVista);
    });
    payments::TEscolhaPagamento escolha;
    // A leftover count, as from an earlier choice; paying at once must bring it back to 1.
    escolha.parcelas = 5;
    ASSERT_TRUE(TfrmDlgPagamento::SelecionarFormaPgto(escolha, payments::mofOutras, QStringLiteral("06")));
    EXPECT_EQ(escolha.formaPgto, QStringLiteral("06"));
    EXPECT_EQ(escolha.parcelas, 1);
    EXPECT_EQ(escolha.tipoFinanciamento, 0);

    WhenModal<TfrmDlgPagamento> esc([&](TfrmDlgPagamento* f) {
        QApplication::setActiveWindow(f);
        QTest::keyClick(f->dbgFormasPgto, Qt::Key_Escape);
    });
    payments::TEscolhaPagamento outra;
    outra.formaPgto = QStringLiteral("06");
    // "ZZ" matches no seeded form, so there is nothing to skip ahead with, and Esc is sent to the
    // form list.
    EXPECT_FALSE(TfrmDlgPagamento::SelecionarFormaPgto(outra, payments::mofOutras, QStringLiteral("ZZ")));
    // Shows that the dialog did open and the key was sent, so the false result does not come from
    // a dialog that never appeared.
    EXPECT_TRUE(esc.ran);
}

} // namespace
