// The till's opening and closing on real databases, driven by real key events: the dialog in
// each mode (OK following the session state, the opening amount setting, the shop's own
// accounts, the closing account locked to the opening one and unlocked by a supervisor),
// the refusals that keep the dialog open and write nothing (balance, negative amount, a
// letter in the amount, an account that is not there), the facade's sale-in-progress
// refusal, the receipt policy through a file printer, a process killed between the last
// commit and the receipt, and a picture of each dialog.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <gtest/gtest.h>

#include "../ui/ControlsTestUtil.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "Retrato.h"
#include "TelaVendaDupla.h"
#include "core/Exceptions.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "printing/ImpressorComprovante.h"
#include "sale/TelaVenda.h"
#include "shell/Autorizacao.h"
#include "salecore/Caixa.h"
#include "shell/DlgAbreFechaCx.h"
#include "shell/SistemaPDV.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/PasswordDialog.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"

namespace {

using controls_test::WhenModal;
using core::Variant;
using shell::TfrmDlgAbreFechaCx;
using testutil::MessageOf;
using testutil::S;

// The dialog's boxes: the operator box of an information, and the operator box of an error
// (the authorisation's boxes are counted with the errors).
enum class TCaixaAbreFecha { Informacao, Erro };

// One message box the code under test raised, kept in the order it appeared. Questions are not
// stored here: their text goes to m_perguntas.
struct TAviso
{
    TCaixaAbreFecha tipo;
    QString titulo;
    QString texto;
};

using shelltest::TelaVendaDupla;

// Fixture for the dialog tests. SetUp replaces the message hooks, so no box waits for a person:
// notices pile up in m_avisos, and questions are logged in m_perguntas and answered from
// m_respostas. Tests reach the till in three ways: through the dialog, through the facade
// (ComTelaVenda), or straight through salecore (Abrir) when only the starting state matters.
class DlgAbreFechaCxTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        ImpressoraCaixaEmPasta();
        CaixaSessaoFixture::SetUp();
        QFile ini(IniPath());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        // Snapshot of the station's settings before any test adds to them. Ajustes builds on this
        // copy, so lines from one case never leak into the next.
        m_ini = ini.readAll();
        // User 5 is left with neither supervisor flag, and user 1 gets LSUPERVISOR. The unlocking
        // test depends on this and types user 1's password, 4321, into the password dialog; change
        // both together.
        ExecCommittedAll({
            "update USUARIOS set LSUPERVISOR = 'F', LSUPERVISORDECX = 'F', INATIVO = 'F' where ACODUSUARIO = 5",
            "insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ASENHA, ACODEMPRESA, LSUPERVISOR, LSUPERVISORDECX, "
            "INATIVO, TIPO) values (1, 'SUPERVISOR', '" + data::SenhaParaArmazenar(QStringLiteral("4321")) +
                "', '01', 'T', 'F', 'F', 'U')",
        });
        // The shop's own accounts are listed by name; a customer's, a supplier's and a
        // group are not.
        Conta(2, "RESERVA", "D", {{"SALDO", "50"}});
        // Each of these three accounts carries one trait that must keep it out of the dialog's
        // list: a customer, a supplier, or the type G instead of D. EachModeFollowsTheSessionState
        // checks that just CAIXA GERAL and RESERVA remain.
        Conta(4, "CONTA DO CLIENTE", "D", {{"CLIENTE_ID", "7"}});
        Conta(5, "CONTA DO FORNECEDOR", "D", {{"FORNECEDOR_ID", "8"}});
        Conta(6, "GRUPO", "G");
        salecore::CreateCaixa();
        // The dialog's and the authorisation's messages.
        m_mensagens->observar = [this](const testutil::TMensagemOperador& m) {
            // A question reaches this observer too, but the responder below records it. Storing it
            // here as well would upset the tests that count notices.
            if (m.pergunta)
                return;
            // Both conditions are needed: an information shown in another form, or an operator box
            // of another type, is filed as Erro.
            const bool informacao =
                m.forma == core::TFormaMensagem::Operador && m.tipo == core::TTipoMensagem::Informacao;
            m_avisos.push_back({informacao ? TCaixaAbreFecha::Informacao : TCaixaAbreFecha::Erro, m.titulo, m.texto});
        };
        // Answers come off the front of the queue, one per question, and an empty queue answers
        // No. With {true, false} the first question gets Yes, the second No, and so does a third.
        // The text is recorded before the answer is chosen, so m_perguntas counts questions nobody
        // prepared for.
        m_mensagens->responder = [this](const testutil::TMensagemOperador& m) {
            m_perguntas << m.texto;
            const bool resposta = m_respostas.empty() ? false : m_respostas.front();
            if (!m_respostas.empty())
                m_respostas.pop_front();
            return resposta;
        };
    }

    // The creator goes first because its lambda captures this fixture and must not outlive it. The
    // facade is freed before the sale screen it was given, and the base is torn down last.
    void TearDown() override
    {
        core::RemoverServico(sale::kCriadorTelaVenda);
        shell::FreeSistemaPDV();
        // The QPointer turns null if the screen has already been destroyed elsewhere, and deleting
        // null does nothing, so the screen is never deleted twice.
        delete m_tela.data();
        CaixaSessaoFixture::TearDown();
    }

    // The station's settings plus the given lines, read again.
    void Ajustes(const QByteArray& extra)
    {
        // Starts from the snapshot and not from the file as it is now, so each call replaces the
        // previous extra lines. An empty argument restores the original settings.
        WriteIni(m_ini + extra);
        data::CreateLocalConfig();
    }

    // Sets the company's default account. The configuration is freed and built again because the
    // update alone would not show in the one already loaded. The id is not checked here, and one
    // test uses that to point the default at 999, which has no account.
    void ContaPadrao(int id)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set BX_CONTA_ID = %1").arg(id));
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    // The balance as text with its two decimals, such as "50.00", so that comparisons are exact
    // and involve no floating point.
    static QString Saldo(int conta)
    {
        return Ler(QStringLiteral("select cast(SALDO as varchar(20)) from CONTAS where ID = %1").arg(conta));
    }

    // What the file printer has written so far. A file that cannot be opened gives an empty array,
    // so "nothing printed yet" and "no file" look the same to the tests.
    QByteArray Impresso() const
    {
        QFile f(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Clears the amount and types the text in it.
    static void Digitar(TfrmDlgAbreFechaCx* f, const QString& texto)
    {
        // Focus comes first because the keys are sent to this edit as a user would type them.
        // Backspace removes the whole selection, so the formatted initial amount, such as R$
        // 150,50, does not mix with the new text.
        f->edtValor->setFocus();
        f->edtValor->selectAll();
        QTest::keyClick(f->edtValor, Qt::Key_Backspace);
        QTest::keyClicks(f->edtValor, texto);
    }

    // Just the texts of the notices, in order of appearance, for comparing a whole sequence at
    // once.
    QStringList Textos() const
    {
        QStringList textos;
        for (const auto& aviso : m_avisos)
            textos << aviso.texto;
        return textos;
    }

    // Opens the till without the dialog or the facade, for tests that need an open session to
    // begin with. The amount leaves the account: Abrir(100) takes kConta from 1000.00 to 900.00. A
    // failed ASSERT here returns from this helper only; the calling test carries on.
    void Abrir(double valor, int conta = kConta)
    {
        salecore::Caixa().AbrirCaixaEmEstagios(conta, valor);
        ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
    }

    // The facade with a sale screen whose document is open or not.
    shell::TSistemaPDV& ComTelaVenda(bool documentoAberto)
    {
        // The creator has to be registered before CriarTelaVenda asks for a screen. The cast makes
        // the lambda return the interface pointer; without it the return type would be the
        // double's own class. m_tela keeps hold of the double so a test can change documentoAberto
        // later.
        core::RegistrarServico(sale::kCriadorTelaVenda, [this, documentoAberto] {
            m_tela = new TelaVendaDupla();
            m_tela->documentoAberto = documentoAberto;
            return static_cast<sale::ITelaVenda*>(m_tela.data());
        });
        shell::TSistemaPDV& sistema = shell::CreateSistemaPDV();
        sistema.CriarTelaVenda();
        return sistema;
    }

    // The station's INI as SetUp found it; the base for Ajustes.
    QByteArray m_ini;
    std::vector<TAviso> m_avisos;
    QStringList m_perguntas;
    // Prepared answers, used up from the front. Tests that loop over cases assign it afresh for
    // each case.
    std::deque<bool> m_respostas;
    testutil::TMensagensTemporarias m_mensagens;
    // Set when the facade creates its sale screen, and null in tests that never call ComTelaVenda.
    QPointer<TelaVendaDupla> m_tela;
};

PDV_DB_BACKENDS(DlgAbreFechaCxTest);

TEST_P(DlgAbreFechaCxTest, EachModeFollowsTheSessionState)
{
    // The setting has one decimal, 150,5, and the opening dialog must show it as R$ 150,50. The
    // closing ignores it and starts at R$ 0,00.
    Ajustes("[Miscelaneas]\r\nValorAberturaCx=150,5\r\n");
    ContaPadrao(2);
    // Builds the dialog without showing it, checks what holds in both modes, and returns the rest
    // as a tuple for comparison. Because the form is never shown, the padlock is tested with
    // isVisibleTo: isVisible would be false in either mode.
    const auto verificar = [&](int modo, bool okHabilitado) {
        TfrmDlgAbreFechaCx f(modo);
        EXPECT_EQ(f.objectName(), QStringLiteral("frmDlgAbreFechaCx"));
        EXPECT_EQ(f.btnOk->isEnabled(), okHabilitado);
        EXPECT_FALSE(f.edtData->isEnabled());
        QStringList contas;
        for (int i = 0; i < f.dlcbContas->count(); ++i)
            contas << f.dlcbContas->itemText(i);
        EXPECT_EQ(S(contas.join(u'|')), "CAIXA GERAL|RESERVA");
        return std::make_tuple(S(f.windowTitle()), f.HelpContext(), f.spdCadeado->isVisibleTo(&f),
                               f.actDesbloquearConta->isEnabled(), f.dlcbContas->isEnabled(),
                               S(f.ContaEscolhida().toString()), S(f.edtValor->text()));
    };
    // Closed till: the opening may run, the closing may not.
    EXPECT_EQ(verificar(0, true), std::make_tuple(std::string("Abertura do Caixa"), 1300, false, false, true,
                                                  std::string("2"), std::string("R$ 150,50")));
    EXPECT_EQ(std::get<0>(verificar(1, false)), "Fechamento do Caixa");

    // Opened from kConta although the company's default is now account 2. That is how the last
    // check tells that the closing takes the opening account (1) and not the default.
    Abrir(100);
    // Open till: the other way round; the closing is locked to the opening account.
    EXPECT_TRUE(std::get<0>(verificar(0, false)) == "Abertura do Caixa");
    EXPECT_EQ(verificar(1, true), std::make_tuple(std::string("Fechamento do Caixa"), 1400, true, true, false,
                                                  std::string("1"), std::string("R$ 0,00")));
}

// Account 2 holds 50.00. Asking for 100 is refused and changes nothing; 40 typed in the same
// dialog is accepted and leaves 10.00.
TEST_P(DlgAbreFechaCxTest, AnOpeningAboveTheAccountsBalanceIsRefusedAndNothingIsLost)
{
    ContaPadrao(2);
    // The steps are registered before the dialog is opened, because AbrirDialogoAberturaFechamento
    // returns only once the dialog has closed. The lambda runs while it is on screen.
    WhenModal<TfrmDlgAbreFechaCx> operador([&](TfrmDlgAbreFechaCx* f) {
        Digitar(f, QStringLiteral("100"));
        QTest::keyClick(f->edtValor, Qt::Key_Return);
        EXPECT_EQ(J(Textos()), J({TfrmDlgAbreFechaCx::kMsgSaldoInsuficiente}));
        EXPECT_TRUE(f->isVisible()) << "the dialog stays open";
        EXPECT_EQ(CommittedCount("CAIXA"), 0);
        EXPECT_EQ(S(Saldo(2)), "50.00");
        // What was typed is still there; a smaller amount opens the till.
        EXPECT_EQ(S(f->edtValor->text()), "100");
        Digitar(f, QStringLiteral("40"));
        QTest::keyClick(f->edtValor, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::AbrirDialogoAberturaFechamento(0));
    EXPECT_TRUE(operador.ran);
    EXPECT_FALSE(operador.timedOut);
    // Still the single notice from the refused 100; the accepted 40 raised none.
    EXPECT_EQ(m_avisos.size(), 1u);
    EXPECT_TRUE(salecore::Caixa().GetCaixaAberto());
    EXPECT_EQ(J(CommittedRows("select cast(cast(SALDO_INICIAL as numeric(15,2)) as varchar(20)), STATUS from CAIXA")), J({"40.00|1"}));
    EXPECT_EQ(S(Saldo(2)), "10.00");
}

TEST_P(DlgAbreFechaCxTest, AZeroOpeningNeverLooksAtTheBalance)
{
    // With the balance at -5, even an opening of 0 would exceed it if the two were compared. The
    // till must open anyway and leave the account at -5.00.
    ExecCommitted("update CONTAS set SALDO = -5 where ID = 2");
    ContaPadrao(2);
    WhenModal<TfrmDlgAbreFechaCx> operador([&](TfrmDlgAbreFechaCx* f) {
        Digitar(f, QStringLiteral("0"));
        QTest::keyClick(f->edtValor, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::AbrirDialogoAberturaFechamento(0));
    EXPECT_TRUE(m_avisos.empty()) << J(Textos());
    EXPECT_EQ(CommittedCount("CAIXA where STATUS = 1"), 1);
    EXPECT_EQ(S(Saldo(2)), "-5.00");
}

// Refused before any work: the dialog stays open with the text as typed and the database is
// untouched.
TEST_P(DlgAbreFechaCxTest, BadAmountsAreRefusedWithAClearMessage)
{
    // Each row is one refused amount. "-0" is refused for its sign although its value is zero.
    // 10000000000000 is one cent above the accepted maximum, 9.999.999.999.999,99. The last row
    // types nothing, so the bad text comes from the setting itself.
    const struct
    {
        const char* ajuste;  // ValorAberturaCx
        const char* digitado;  // typed; "colar:" puts the rest in as a paste from the edit's menu does
        const char* mensagem;
    } casos[] = {
        {"", "-10", "O valor não pode ser negativo"},
        {"", "-0", "O valor não pode ser negativo"},
        {"", "10000000000000", "Valor acima do máximo permitido neste campo: (Valor de abertura do caixa). O maior "
                               "valor aceito é 9.999.999.999.999,99"},
        {"", "R", "Valor inválido: 'R'. Informe o valor em reais, por exemplo 100,00"},
        {"", "colar:12a", "Valor inválido: '12a'. Informe o valor em reais, por exemplo 100,00"},
        {"abc", "", "Valor inválido: 'abc'. Informe o valor em reais, por exemplo 100,00"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado);
        // The key is written even when the value is empty, so the rows with no setting test an
        // empty ValorAberturaCx, not an absent one.
        Ajustes(QByteArray("[Miscelaneas]\r\nValorAberturaCx=") + caso.ajuste + "\r\n");
        m_avisos.clear();
        WhenModal<TfrmDlgAbreFechaCx> operador([&](TfrmDlgAbreFechaCx* f) {
            const QString digitado = QString::fromUtf8(caso.digitado);
            if (digitado.startsWith(QStringLiteral("colar:"))) {
                f->edtValor->setFocus();
                f->edtValor->selectAll();
                // "colar:" is six characters long, so mid(6) leaves "12a". insert replaces the
                // selection without any key events, which is how a letter after digits gets into
                // the field here.
                f->edtValor->insert(digitado.mid(6));
            } else if (!digitado.isEmpty()) {
                Digitar(f, digitado);
            }
            // With nothing typed or pasted, Return submits the text the dialog loaded from the
            // setting, "abc" in the last row.
            QTest::keyClick(f->edtValor, Qt::Key_Return);
            EXPECT_TRUE(f->isVisible());
            // The refusal left the dialog open. Escape closes it so that the modal call can
            // return, and makes it return false.
            QTest::keyClick(f->edtValor, Qt::Key_Escape);
        });
        EXPECT_FALSE(shell::AbrirDialogoAberturaFechamento(0));
        EXPECT_TRUE(operador.ran);
        EXPECT_EQ(J(Textos()), J({QString::fromUtf8(caso.mensagem)}));
        // An ASSERT, because the next line indexes the first element and must not run on an empty
        // vector.
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaAbreFecha::Erro);
        EXPECT_EQ(CommittedCount("CAIXA"), 0);
        EXPECT_EQ(S(Saldo(kConta)), "1000.00");
        // A stage of 0 shows that the opening never started its staged work, so there is nothing
        // for a later run to resume.
        EXPECT_EQ(S(Ler("select ESTAGIO_ABERT_CX from ESTACOES where ID = 3")), "0");
    }
}

TEST_P(DlgAbreFechaCxTest, AnAccountThatIsNotThereIsRefusedBeforeAnyWork)
{
    // Opening: the company's default account was removed.
    ContaPadrao(999);
    // The missing account stays as the chosen id, 999, even though the list has no such entry. The
    // refusal comes only when OK is pressed.
    WhenModal<TfrmDlgAbreFechaCx> abertura([&](TfrmDlgAbreFechaCx* f) {
        EXPECT_EQ(S(f->ContaEscolhida().toString()), "999");
        QTest::keyClick(f->edtValor, Qt::Key_Return);
        QTest::keyClick(f->edtValor, Qt::Key_Escape);
    });
    EXPECT_FALSE(shell::AbrirDialogoAberturaFechamento(0));
    EXPECT_EQ(J(Textos()), J({"Conta inválida"}));
    EXPECT_EQ(S(Ler("select ESTAGIO_ABERT_CX from ESTACOES where ID = 3")), "0") << "no stage was begun";
    // The log is checked as well as the stage: the refusal must come before the opening even
    // announces itself.
    EXPECT_FALSE(m_log->Contem(core::LogLevel::Debug, QStringLiteral("Iniciando a abertura de caixa")));

    // Closing: the opening account of the station is gone; the session stays open.
    Abrir(100);
    // Only the station's record of the opening account is changed; the session itself was opened
    // normally from kConta. The closing dialog reads its locked account from here.
    ExecCommitted("update ESTACOES set CONTA_ID_ABERTURA_CX = 999 where ID = 3");
    m_avisos.clear();
    WhenModal<TfrmDlgAbreFechaCx> fechamento([&](TfrmDlgAbreFechaCx* f) {
        QTest::keyClick(f->edtValor, Qt::Key_Return);
        QTest::keyClick(f->edtValor, Qt::Key_Escape);
    });
    EXPECT_FALSE(shell::AbrirDialogoAberturaFechamento(1));
    EXPECT_EQ(J(Textos()), J({"Conta inválida"}));
    EXPECT_TRUE(salecore::Caixa().GetCaixaAberto());
    EXPECT_EQ(CommittedCount("CAIXA where STATUS = 1"), 1);
    // A finished closing leaves one MOVCAIXA row with COD_OP 98, as other tests here check; a
    // refused one must leave none.
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '98'"), 0);
}

TEST_P(DlgAbreFechaCxTest, TheClosingAccountIsUnlockedOnlyByASupervisorAndOnlyOnce)
{
    Abrir(100);
    // Emptied from its initial 50 so that the final balance, 100.00, is exactly the cash returned
    // by the closing.
    ExecCommitted("update CONTAS set SALDO = 0 where ID = 2");
    int pedidos = 0;
    WhenModal<TfrmDlgAbreFechaCx> operador([&](TfrmDlgAbreFechaCx* f) {
        EXPECT_EQ(S(f->windowTitle()), "Fechamento do Caixa");
        EXPECT_EQ(S(f->btnOk->Caption()), "Fechar Cx.");
        EXPECT_EQ(f->edtData->GetAsDateTime(), salecore::Caixa().GetDataMovimento().datePart());
        EXPECT_FALSE(f->dlcbContas->isEnabled());
        EXPECT_EQ(S(f->dlcbContas->currentText()), "CAIXA GERAL");
        {
            // Refused: the supervisor gives up.
            WhenModal<ui::TfrmSenha> senha([&](ui::TfrmSenha* s) {
                // Counts how often a password is asked for. Two of the three Ctrl+D presses ask;
                // the last finds the account already unlocked.
                ++pedidos;
                QTest::keyClick(s->edtSenha, Qt::Key_Escape);
            });
            // The password dialog opens inside this key press, which returns only when that dialog
            // closes. That is why its steps are registered first, and why the result can be
            // checked right after.
            QTest::keyClick(f->edtValor, Qt::Key_D, Qt::ControlModifier);
            EXPECT_TRUE(senha.ran);
        }
        EXPECT_EQ(J(Textos()), J({TfrmDlgAbreFechaCx::kMsgDesbloqueioNegado}));
        EXPECT_FALSE(f->dlcbContas->isEnabled());
        // Drops the refusal so that the count below covers just the two information boxes.
        m_avisos.clear();
        {
            WhenModal<ui::TfrmSenha> senha([&](ui::TfrmSenha* s) {
                ++pedidos;
                QTest::keyClicks(s->edtSenha, "4321");
                QTest::mouseClick(s->btnOk, Qt::LeftButton);
            });
            QTest::keyClick(f->edtValor, Qt::Key_D, Qt::ControlModifier);
            EXPECT_TRUE(senha.ran);
        }
        EXPECT_TRUE(f->dlcbContas->isEnabled());
        // Once unlocked, Ctrl+D only says so.
        QTest::keyClick(f->edtValor, Qt::Key_D, Qt::ControlModifier);
        ASSERT_EQ(m_avisos.size(), 2u);
        for (const auto& aviso : m_avisos) {
            EXPECT_EQ(aviso.tipo, TCaixaAbreFecha::Informacao);
            EXPECT_EQ(S(aviso.titulo), "Configuração da conta");
        }
        EXPECT_EQ(J(Textos()), J({TfrmDlgAbreFechaCx::kMsgDesbloqueada, TfrmDlgAbreFechaCx::kMsgJaDesbloqueada}));
        // The cash goes into the account chosen now.
        f->dlcbContas->setCurrentIndex(f->dlcbContas->findText(QStringLiteral("RESERVA")));
        Digitar(f, QStringLiteral("100"));
        QTest::keyClick(f->edtValor, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::AbrirDialogoAberturaFechamento(1));
    EXPECT_EQ(pedidos, 2);
    EXPECT_FALSE(operador.timedOut);
    EXPECT_FALSE(salecore::Caixa().GetCaixaAberto());
    EXPECT_EQ(S(Saldo(2)), "100.00");
    // The opening took 100 from this account (1000 to 900), and the closing paid it into RESERVA
    // instead, so it stays at 900.00.
    EXPECT_EQ(S(Saldo(kConta)), "900.00");
    EXPECT_EQ(J(CommittedRows("select STATUS, cast(cast(VR_FECHAMENTO as numeric(15,2)) as varchar(20)) from CAIXA")), J({"0|100.00"}));
}

TEST_P(DlgAbreFechaCxTest, NoOpeningOrClosingWhileASaleIsInProgress)
{
    shell::TSistemaPDV& sistema = ComTelaVenda(true);
    // Registered for the whole test: it cancels whichever dialog appears first. While the sale is
    // open it must not run, and at the end its ran flag proves the dialog came.
    WhenModal<TfrmDlgAbreFechaCx> operador([](TfrmDlgAbreFechaCx* f) { f->done(ui::mrCancel); });
    // The opening and the closing refuse with the same text but different exception types:
    // EOperacaoInvalida here, EValidationError for the closing.
    EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { sistema.AbrirCaixa(); })),
              S(shell::kMsgVendaEmAndamentoCaixa));
    // Goes straight to salecore, since the facade would refuse while the sale is open, and the
    // closing check needs an open till.
    Abrir(10);
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { sistema.FecharCaixa(); })),
              S(shell::kMsgVendaEmAndamentoCaixa));
    EXPECT_FALSE(operador.ran) << "no dialog while a sale is open";
    EXPECT_TRUE(salecore::Caixa().GetCaixaAberto());

    // Without a sale in progress the dialog comes.
    m_tela->documentoAberto = false;
    sistema.FecharCaixa();
    EXPECT_TRUE(operador.ran);
}

// "Miscelaneas.ImprimirRelAbertFechCaixa": 0 asks, 1 prints, anything else does nothing;
// the receipt comes after the work is committed, and one that fails leaves it done.
TEST_P(DlgAbreFechaCxTest, TheReceiptFollowsThePolicyAfterTheCommit)
{
    // Two answers are given where the policy asks, one for the opening and one for the closing. An
    // empty policy must behave like "0".
    const struct
    {
        const char* politica;
        std::deque<bool> respostas;
        bool imprime;
        int perguntas;
    } casos[] = {
        {"", {true, true}, true, 2},
        {"0", {false, false}, false, 2},
        {"1", {}, true, 0},
        {"2", {}, false, 0},
    };
    shell::TSistemaPDV& sistema = ComTelaVenda(false);
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.politica);
        // An empty policy adds no line at all, so that case covers the absent key.
        Ajustes(*caso.politica ? QByteArray("[Miscelaneas]\r\nImprimirRelAbertFechCaixa=") + caso.politica + "\r\n"
                               : QByteArray());
        // Removes the previous case's output; otherwise an old receipt would satisfy the checks
        // below.
        QFile::remove(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
        m_respostas = caso.respostas;
        m_perguntas.clear();
        m_log->Limpar();
        int sessao = 0;
        {
            WhenModal<TfrmDlgAbreFechaCx> abre([&](TfrmDlgAbreFechaCx* f) {
                f->SelecionarConta(kConta);
                Digitar(f, QStringLiteral("20"));
                QTest::keyClick(f->edtValor, Qt::Key_Return);
                // The receipt is not there before the dialog closed on a committed opening.
                EXPECT_TRUE(Impresso().isEmpty());
            });
            sistema.AbrirCaixa();
            ASSERT_TRUE(abre.ran);
            ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
            // Read while the session is still open. The log lines of both receipts, closing
            // included, must carry this number.
            sessao = salecore::Caixa().GetSessaoId().toInt();
        }
        EXPECT_EQ(Impresso().contains("ABERTURA DO CAIXA"), caso.imprime);
        {
            WhenModal<TfrmDlgAbreFechaCx> fecha([&](TfrmDlgAbreFechaCx* f) {
                Digitar(f, QStringLiteral("20"));
                QTest::keyClick(f->edtValor, Qt::Key_Return);
            });
            sistema.FecharCaixa();
            ASSERT_TRUE(fecha.ran);
        }
        EXPECT_FALSE(salecore::Caixa().GetCaixaAberto());
        EXPECT_EQ(Impresso().contains("FECHAMENTO DO CAIXA"), caso.imprime);
        EXPECT_EQ(m_perguntas.size(), caso.perguntas);
        const QString sufixo = QStringLiteral(" do caixa. (No. Caixa: 3, No. Sessão: %1)").arg(sessao);
        for (const char* relatorio : {"abertura", "fechamento"}) {
            const QString linha = (caso.imprime ? QStringLiteral("Imprimindo relatório de ")
                                                : QStringLiteral("Operador decidiu não imprimir o relatório de ")) +
                                  QLatin1String(relatorio) + sufixo;
            // Printing and declining each leave their own line. Under policy "2" nothing is asked
            // or printed, so the "decidiu não imprimir" line must be missing: 0 > 0 or false gives
            // false.
            EXPECT_EQ(m_log->Contem(core::LogLevel::Debug, linha), caso.perguntas > 0 || caso.imprime) << S(linha);
        }
        EXPECT_TRUE(m_avisos.empty()) << J(Textos());
    }

    // A printer that cannot print: the question to try again is answered No, and the till is
    // open all the same.
    Ajustes("[Miscelaneas]\r\nImprimirRelAbertFechCaixa=1\r\n");
    QFile::remove(m_saida + QStringLiteral("/ImpressoraCaixa.prn"));
    // A directory now sits where the printer writes its file, so the file cannot be opened for
    // writing. The old file had to be removed first, since mkpath cannot create a directory over
    // it.
    ASSERT_TRUE(QDir().mkpath(m_saida + QStringLiteral("/ImpressoraCaixa.prn")));
    // Policy "1" prints without asking, so this No answers the question about trying again.
    m_respostas = {false};
    WhenModal<TfrmDlgAbreFechaCx> abre([&](TfrmDlgAbreFechaCx* f) {
        f->SelecionarConta(kConta);
        Digitar(f, QStringLiteral("20"));
        QTest::keyClick(f->edtValor, Qt::Key_Return);
    });
    sistema.AbrirCaixa();
    EXPECT_TRUE(abre.ran);
    EXPECT_FALSE(abre.timedOut);
    ASSERT_TRUE(salecore::Caixa().GetCaixaAberto());
    EXPECT_EQ(CommittedCount("CAIXA where STATUS = 1"), 1);
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Warn,
                              QStringLiteral("O relatório de abertura do caixa não foi impresso. (No. Caixa: 3, "
                                             "No. Sessão: %1)")
                                  .arg(salecore::Caixa().GetSessaoId().toInt())));
}

// A closing that died after its first commit: the next opening finishes it and opens.
TEST_P(DlgAbreFechaCxTest, AnOpeningAfterAnInterruptedClosingOpens)
{
    Abrir(100);
    // The service is called after each stage's commit. Throwing after stage 1 of the closing stops
    // it there, with that stage already saved, as a crash would.
    core::RegistrarServico(salecore::kAposEstagioCaixa, [](const QString& operacao, int estagio) {
        if (operacao == QLatin1String("fechamento") && estagio == 1)
            throw core::EOperacaoInvalida(QStringLiteral("queda simulada"));
    });
    EXPECT_THROW(salecore::Caixa().FecharCaixaEmEstagios(kConta, 100), core::EOperacaoInvalida);
    // Removed before the next opening, which finishes the interrupted closing and must not be
    // stopped by the simulated failure.
    core::RemoverServico(salecore::kAposEstagioCaixa);
    ASSERT_FALSE(salecore::Caixa().GetCaixaAberto());
    // The till already counts as closed, yet the stages read 2 for the opening and 1 for the
    // closing: the trace of a closing that did not reach its end.
    ASSERT_EQ(S(Ler("select ESTAGIO_ABERT_CX || '|' || ESTAGIO_FECHAM_CX from ESTACOES where ID = 3")), "2|1");

    WhenModal<TfrmDlgAbreFechaCx> operador([&](TfrmDlgAbreFechaCx* f) {
        f->SelecionarConta(kConta);
        Digitar(f, QStringLiteral("30"));
        QTest::keyClick(f->edtValor, Qt::Key_Return);
    });
    EXPECT_TRUE(shell::AbrirDialogoAberturaFechamento(0));
    EXPECT_TRUE(m_avisos.empty()) << J(Textos());
    EXPECT_TRUE(salecore::Caixa().GetCaixaAberto());
    EXPECT_EQ(J(CommittedRows("select STATUS, cast(cast(SALDO_INICIAL as numeric(15,2)) as varchar(20)) from CAIXA order by PK_ID")),
              J({"0|100.00", "1|30.00"}));
    // 1000 - 100 opened + 100 back at the closing - 30 opened again.
    EXPECT_EQ(S(Saldo(kConta)), "970.00");
    // One closing movement in all: finishing the interrupted closing did not write a second one.
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '98'"), 1);
}

// Repeats the work in a separate process, so that death loses everything held in memory and only
// committed data remains. The tests read three exit codes: 3 for dying at the requested stage, 4
// for a dialog whose OK is disabled, 0 for a complete run.
class DlgAbreFechaCxProcessoTest : public DlgAbreFechaCxTest
{
protected:
    // The facade's opening or closing in a process of its own that dies after the commit of
    // `estagio` (0: runs to the end). Returns its exit code.
    int Processo(const QString& operacao, int estagio, double valor)
    {
        // Desligar and Religar bracket the child's whole life; callers query the database as soon
        // as this method returns, so Religar has to come before that.
        Desligar();
        QProcess filho;
        filho.setProcessChannelMode(QProcess::ForwardedChannels);
        // setProcessEnvironment replaces the child's entire environment, so the current one is
        // copied and just the Qt platform is changed. With offscreen the child needs no display.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        filho.setProcessEnvironment(ambiente);
        // The argument order is fixed: settings file, database location, operation, stage,
        // account, amount. The amount goes with a decimal comma, so 100 becomes "100,00".
        filho.start(QStringLiteral(PDV_TEST_ABREFECHA_CAIXA),
                    {IniPath(), Location(), operacao, QString::number(estagio), QString::number(kConta),
                     QString::number(valor, 'f', 2).replace(u'.', u',')});
        EXPECT_TRUE(filho.waitForStarted());
        // Allows two minutes; the default of QProcess is 30 seconds.
        EXPECT_TRUE(filho.waitForFinished(120000));
        // The simulated death is a normal exit with its own code. A real crash of the child fails
        // here and is not mistaken for it.
        EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
        Religar();
        return filho.exitCode();
    }

};

// The derived suite needs its own instantiation: googletest ties parameters to a suite, and
// inheriting the fixture brings neither the parameters nor the base's tests.
PDV_DB_BACKENDS(DlgAbreFechaCxProcessoTest);

// Killed after the last commit, before the receipt: done once; the operator's next try finds
// the till as the work left it and changes nothing.
TEST_P(DlgAbreFechaCxProcessoTest, KilledBeforeTheReceiptTheWorkIsDoneOnce)
{
    // Policy "1" prints without a question, so an empty printer file can only mean the process
    // died before the receipt.
    Ajustes("[Miscelaneas]\r\nImprimirRelAbertFechCaixa=1\r\n");
    EXPECT_EQ(Processo(QStringLiteral("abrir"), 2, 100), 3) << "did not die after the opening's commit";
    EXPECT_TRUE(Impresso().isEmpty()) << "died before the receipt";
    EXPECT_TRUE(salecore::Caixa().GetCaixaAberto());
    EXPECT_EQ(Processo(QStringLiteral("abrir"), 0, 100), 4) << "the opening dialog of an open till cannot OK";
    EXPECT_EQ(J(CommittedRows("select STATUS, cast(cast(SALDO_INICIAL as numeric(15,2)) as varchar(20)) from CAIXA")), J({"1|100.00"}));
    // 1000 - 100, taken once: the second attempt left the balance alone.
    EXPECT_EQ(S(Saldo(kConta)), "900.00");
    EXPECT_EQ(CommittedCount("HISTORICOCONTAS"), 1);
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '01'"), 1);

    EXPECT_EQ(Processo(QStringLiteral("fechar"), 2, 100), 3) << "did not die after the closing's last commit";
    EXPECT_TRUE(Impresso().isEmpty());
    EXPECT_FALSE(salecore::Caixa().GetCaixaAberto());
    EXPECT_EQ(Processo(QStringLiteral("fechar"), 0, 100), 4) << "the closing dialog of a closed till cannot OK";
    EXPECT_EQ(J(CommittedRows("select STATUS, cast(cast(VR_FECHAMENTO as numeric(15,2)) as varchar(20)) from CAIXA")), J({"0|100.00"}));
    // 900 + 100 returned by the closing, again just once after two attempts.
    EXPECT_EQ(S(Saldo(kConta)), "1000.00");
    EXPECT_EQ(CommittedCount("HISTORICOCONTAS"), 2);
    EXPECT_EQ(CommittedCount("MOVCAIXA where COD_OP = '98'"), 1);
    // The opening stage is back at 0, unlike the "2|1" left by a closing that stopped after its
    // first stage.
    EXPECT_EQ(S(Ler("select ESTAGIO_ABERT_CX || '|' || ESTAGIO_FECHAM_CX from ESTACOES where ID = 3")), "0|1");

    // Run to the end, the receipt prints.
    EXPECT_EQ(Processo(QStringLiteral("abrir"), 0, 50), 0);
    EXPECT_TRUE(Impresso().contains("ABERTURA DO CAIXA"));
    EXPECT_EQ(S(Saldo(kConta)), "950.00");
}

TEST_P(DlgAbreFechaCxTest, EachDialogIsRenderedToAPicture)
{
    ContaPadrao(kConta);
    // The order matters: the opening is drawn while the till is closed, and Abrir then gives the
    // closing the session it needs.
    for (int modo : {0, 1}) {
        if (modo == 1)
            Abrir(100);
        TfrmDlgAbreFechaCx f(modo);
        // The form is built directly here, so the caption that the closing shows when opened
        // through AbrirDialogoAberturaFechamento is set by hand.
        if (modo == 1)
            f.btnOk->SetCaption(QStringLiteral("Fechar Cx."));
        // The window must be shown and active before Digitar, which relies on keyboard focus.
        ASSERT_TRUE(controls_test::ShowActive(f));
        Digitar(&f, QStringLiteral("100"));
        // The mode is part of the picture's name, for example frmDlgAbreFechaCx-fechamento, so the
        // second picture does not replace the first.
        shelltest::Retratar(f, f.objectName() + (modo ? QStringLiteral("-fechamento") : QStringLiteral("-abertura")),
                            QSize(428, 255));
        f.hide();
    }
}

} // namespace
