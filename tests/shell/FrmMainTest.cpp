// The till's options menu on real databases, driven by real key events: the typed command
// ("/", the number, Enter, the keypad and ABNT2 slashes), the action states, the permission
// or the supervisor with their log lines, the checks before the till closing, the maker's
// service code, the coupon cancellation's undo steps, the exit that closes the sale screen,
// the Ctrl+F12 route through the till adapter and a picture of the menu.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "../ui/ControlsTestUtil.h"
#include "../salecore/CaixaSessaoFixture.h"
#include "Retrato.h"
#include "TelaVendaDupla.h"
#include "core/VXExceptions.h"
#include "data/Config.h"
#include "data/LocalConfig.h"
#include "nfe/ImpressaoNotas.h"
#include "printing/ExtratosVenda.h"
#include "sale/TelaVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "salecore/Caixa.h"
#include "shell/FrmMain.h"
#include "shell/PendenciasNFCe.h"
#include "shell/Login.h"
#include "shell/SistemaPDV.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/PasswordDialog.h"
#include "ui/zvButton.h"

// Tests the options menu in two layers. Free functions that decide the enabled actions, a
// cancellation's flags and a reprint's route are checked against tables; then a real menu window
// runs on each database back end. FrmMainTest registers actions that merely record their number,
// so a command can be followed from the key event through the state and permission checks to
// m_rodadas. Operator boxes are collected in m_avisos and log lines are read back from m_log. The
// fixture removes its registered services on teardown, because they refer to the fixture and to
// test locals.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

namespace {

using shell::TCondicoesMenuCaixa;
using shell::TfrmMain;
using testutil::S;

// ---- pure rules -----------------------------------------------------------------------------

std::vector<int> Habilitadas(const TCondicoesMenuCaixa& c)
{
    // Tries one number past 99, the highest a typed command can reach, and collects in ascending
    // order so that the result compares directly with a list.
    std::vector<int> v;
    for (int n = 0; n <= 100; ++n)
        if (shell::AcaoMenuHabilitada(n, c))
            v.push_back(n);
    return v;
}

// Each list is complete, so an action enabled by mistake fails as surely as a missing one. A sale
// in progress or the busy flag outweighs the other conditions. An expired open till loses 11 to
// 16, 93 and 98, while 93 needs both an open till and TEF.
TEST(FrmMainEstados, TheEnabledStatesFollowTheTillTheSaleTheBlockAndTheBusyFlag)
{
    struct Caso
    {
        const char* nome;
        TCondicoesMenuCaixa c;
        std::vector<int> habilitadas;
    };
    // What stays enabled while a sale is open or an action is running. Every other row of the
    // table contains these numbers too.
    const std::vector<int> sempre = {8, 9, 90, 91, 99};
    // aberto, venda, bloqueado, vencido, ocupado, tef
    const std::vector<Caso> casos = {
        {"fechado", {false, false, false, false, false, false}, {1, 8, 9, 90, 91, 92, 94, 95, 99}},
        {"fechado com TEF", {false, false, false, false, false, true}, {1, 8, 9, 90, 91, 92, 94, 95, 99}},
        {"fechado e bloqueado", {false, false, true, false, false, false}, {8, 9, 90, 91, 92, 94, 95, 99}},
        {"aberto",
         {true, false, false, false, false, false},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 90, 91, 92, 94, 95, 98, 99}},
        {"aberto com TEF",
         {true, false, false, false, false, true},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 90, 91, 92, 93, 94, 95, 98, 99}},
        {"aberto e vencido",
         {true, false, false, true, false, true},
         {2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 90, 91, 92, 94, 95, 99}},
        {"aberto e bloqueado", {true, false, true, false, false, true}, {7, 8, 9, 90, 91, 92, 93, 94, 95, 99}},
        {"venda em andamento", {true, true, false, false, false, true}, sempre},
        {"ocupado", {true, false, false, false, true, true}, sempre},
        {"fechado e ocupado", {false, false, false, false, true, false}, sempre},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(Habilitadas(c.c), c.habilitadas);
    }
    // Every number the table enables has a button.
    for (int n : Habilitadas({true, false, false, false, false, true}))
        EXPECT_NE(std::find(shell::NumerosAcoesMenu().begin(), shell::NumerosAcoesMenu().end(), n),
                  shell::NumerosAcoesMenu().end())
            << n;
}

// The two values differ in one bit, 0x400: 0x2D37 is 11575 and 0x2937 is 10551. The bit is dropped
// as soon as one delivery of the coupon has status A, D or E, even beside a finished one.
TEST(FrmMainEstados, TheCancellationKeepsTheTillMovementsOnlyWhileADeliveryIsOut)
{
    // status holds the deliveries of one coupon; an empty list means it has none. The comparison
    // minds the case, so "a" does not count, but ignores a trailing blank, so "E " does.
    struct Caso
    {
        QStringList status;
        int flags;
    };
    const std::vector<Caso> casos = {
        {{}, 11575},          {{"F"}, 11575},      {{"C"}, 11575},      {{"A"}, 10551}, {{"E"}, 10551},
        {{"D"}, 10551},       {{"F", "D"}, 10551}, {{"C", "F"}, 11575}, {{"a"}, 11575}, {{"E "}, 10551},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.status.join(u',')));
        EXPECT_EQ(shell::FlagsCancelamentoCupom(c.status), c.flags);
    }
    // Fixes the constants themselves, so that a change to their bits cannot pass unnoticed through
    // the table above.
    EXPECT_EQ(shell::kFlagsCancelamentoCupom, 0x2D37);
    EXPECT_EQ(shell::kFlagsCancelamentoCupomEntrega, 0x2937);
}

// With type 2 the model decides: 00 has a route and 55 has none. Type 3 goes to the DANFE for both
// models tried, and types outside 0 to 3, even -1, fall back to the PDF.
TEST(FrmMainEstados, TheReprintGoesByThePrinterTypeAndTheModel)
{
    using R = shell::TRotaReimpressao;
    struct Caso
    {
        int tipo;
        const char* modelo;
        R rota;
    };
    const std::vector<Caso> casos = {
        {0, "59", R::CupomCFe},   {1, "65", R::ExtratoNFCe}, {2, "00", R::ExtratoRomaneio}, {2, "55", R::Nenhuma},
        {3, "65", R::DANFE},      {3, "00", R::DANFE},       {4, "59", R::Pdf},             {7, "65", R::Pdf},
        {-1, "65", R::Pdf},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.tipo) + " " + c.modelo);
        EXPECT_EQ(shell::RotaReimpressao(c.tipo, QString::fromLatin1(c.modelo)), c.rota);
    }
}

// ---- the menu on a database -----------------------------------------------------------------

class TelaMenuDupla : public shell::IMenuTelaVenda
{
public:
    bool DocumentoAberto() const override { return documentoAberto; }
    // Records the note and the flags in call order and cancels nothing, so a test can compare the
    // whole sequence at once.
    void EfetuarCancelamento(int notaId, int flags) override { cancelamentos.push_back({notaId, flags}); }
    void SetUsuarioResponsavel(int codUsuario) override { responsavel = codUsuario; }
    void AtualizarStatus() override { ++status; }

    bool documentoAberto = false;
    std::vector<std::pair<int, int>> cancelamentos;
    // -1 stands for never set, as no user in these tests has that code.
    int responsavel = -1;
    int status = 0;
};

using shelltest::TelaVendaDupla;

// The menu's boxes: an information box, the Sim/Não question (Não by default) and the
// operator box of an error.
enum class TCaixaMenu { Informacao, Pergunta, Erro, Outro };

// Sorts a message by the traits that matter to the operator. Whatever fits none of the three
// expected kinds becomes Outro, so a box of the wrong form fails the comparison.
TCaixaMenu TipoDoAviso(const testutil::TMensagemOperador& m)
{
    // A question counts as Pergunta only when No is the default answer, so a test that expects
    // Pergunta checks the default as well.
    if (m.pergunta)
        return m.naoPadrao && m.tipo == core::TTipoMensagem::Pergunta ? TCaixaMenu::Pergunta : TCaixaMenu::Outro;
    // The operator form is expected for errors alone.
    if (m.forma == core::TFormaMensagem::Operador)
        return m.tipo == core::TTipoMensagem::Erro ? TCaixaMenu::Erro : TCaixaMenu::Outro;
    return m.tipo == core::TTipoMensagem::Informacao ? TCaixaMenu::Informacao : TCaixaMenu::Outro;
}

// What is kept of each operator message, in the order shown.
struct TAviso
{
    TCaixaMenu tipo;
    QString titulo;
    QString texto;
};

class FrmMainTest : public CaixaSessaoFixture
{
protected:
    void SetUp() override
    {
        CaixaSessaoFixture::SetUp();
        // User 1 is a supervisor. The password is stored in the form SenhaParaArmazenar gives it,
        // so that typing the plain one in the password dialog matches.
        ExecCommittedAll({
            "insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ASENHA, ACODEMPRESA, LSUPERVISOR, LSUPERVISORDECX, "
            "INATIVO, TIPO) values (1, 'SUPERVISOR', '" +
                data::SenhaParaArmazenar(QStringLiteral("4321")) + "', '01', 'T', 'F', 'F', 'U')",
        });
        salecore::CreateCaixa();
        // The answer is read when the question comes, so a test can change m_resposta between two
        // commands on the same menu.
        m_operador->responder = [this](const testutil::TMensagemOperador&) { return m_resposta; };
        m_operador->observar = [this](const testutil::TMensagemOperador& m) {
            m_avisos.push_back({TipoDoAviso(m), m.titulo, m.texto});
        };
        shell::TAcoesMenuCaixa acoes;
        for (int n : shell::NumerosAcoesMenu())
            if (n != 8 && n != 9 && n != 90 && n != 98)
                acoes[n] = [this, n] {
                    // Notes the number and whether the menu is busy at that very moment, which
                    // could not be seen once the command has returned.
                    m_rodadas.push_back(n);
                    if (m_menu)
                        m_ocupadoDurante = m_menu->Ocupado();
                };
        core::RegistrarServico(shell::kAcoesMenuCaixa, std::move(acoes));
    }

    // The registered actions capture this fixture, and some document choosers capture locals of a
    // test, so they must be gone before the fixture is. The base class is torn down last, the
    // reverse of SetUp.
    void TearDown() override
    {
        core::RemoverServico(shell::kAcoesMenuCaixa);
        core::RemoverServico(shell::kSelecaoDocumentoMenu);
        shell::FreeSistemaPDV();
        CaixaSessaoFixture::TearDown();
    }

    // A failed assertion leaves this helper alone, not the test that called it, so the test would
    // go on with a closed till.
    void Abrir() { salecore::Caixa().AbrirCaixaEmEstagios(kConta, 0); ASSERT_TRUE(salecore::Caixa().GetCaixaAberto()); }

    // Grants the logged-in operator (5) the permissions.
    void Permitir(const QStringList& codigos)
    {
        // LACESSAR alone is granted; the other rights stay 'F', so the tests show that access is
        // enough to run an action.
        for (const QString& c : codigos)
            ExecCommitted(QStringLiteral("insert into TABPERM (ACODUSUARIO, ACODPROGRAMA, LACESSAR, LINCLUIR, LGRAVAR, "
                                         "LEXCLUIR, LCONSULTAR, LIMPRIMIR) values (5, '%1', 'T', 'F', 'F', 'F', 'F', "
                                         "'F')")
                              .arg(c));
        // The rows are written while the operator is already logged in, so his permissions have to
        // be loaded again.
        data::Usuarios()->CarregarPermissoes();
    }

    // Takes the assignment part of an update, such as a column set to 'T'. The configuration
    // object is rebuilt afterwards so that it picks up the new value.
    void Parametro(const QString& atribuicao)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set ") + atribuicao);
        data::FreeConfig();
        data::CreateConfig(QStringLiteral("01"));
    }

    // The caller owns the window and m_menu merely points at it for the recording actions, so no
    // action may run after the test has let go of the menu.
    std::unique_ptr<TfrmMain> Menu()
    {
        auto menu = std::make_unique<TfrmMain>(m_tela);
        m_menu = menu.get();
        // An expectation, because an assertion cannot return from a function that has a result.
        // The window must be active for the focus checks to mean anything.
        EXPECT_TRUE(controls_test::ShowActive(*menu));
        return menu;
    }

    // A key as the keyboard sends it: to the control with the focus.
    static void Tecla(TfrmMain& menu, int key, const QString& texto = {}, Qt::KeyboardModifiers mods = {},
                      quint32 vk = 0)
    {
        // Chosen once for both events, so the release reaches the same control even when the press
        // moved the focus. With nothing focused, the window itself takes the key.
        QWidget* alvo = menu.focusWidget() ? menu.focusWidget() : &menu;
        // vk fills the native virtual key, which lets a test send a key that Qt itself does not
        // name.
        QKeyEvent press(QEvent::KeyPress, key, mods, 0, vk, 0, texto);
        QApplication::sendEvent(alvo, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, 0, vk, 0, texto);
        QApplication::sendEvent(alvo, &release);
    }
    static void Digitar(TfrmMain& menu, const QString& texto)
    {
        for (const QChar c : texto) {
            // Qt names a letter key by its upper-case code, so k and K share one key; the case
            // travels in the text and in the Shift modifier.
            int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
            if (c == u'/')
                key = Qt::Key_Slash;
            Tecla(menu, key, QString(c), c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
    static void Enter(TfrmMain& menu) { Tecla(menu, Qt::Key_Return, QStringLiteral("\r")); }

    // Gives the whole lines that contain the text, at any log level, so a test can count them or
    // show that something was never written.
    QStringList LinhasCom(const QString& texto) const
    {
        QStringList l;
        for (const auto& [nivel, linha] : m_log->Linhas())
            if (linha.contains(texto))
                l << linha;
        return l;
    }

    // A picking list of station 3 still waiting for its coupon, its item covered by sector 1.
    void RomaneioPendente(int id)
    {
        // One arg call fills both places of the second statement, so the item takes the note's id.
        // Each item asks for 2 units of P1; a test decides through the stock row whether that is
        // covered.
        ExecCommittedAll({
            QStringLiteral("insert into NOTAS (ID, SESTACAO, TIPO, MODELO, SERIE, FIN_CUPOM, ASTATUS, ACODEMPRESA) "
                           "values (%1, 3, 'S', '00', 'F', '1', 'E', '01')")
                .arg(id),
            QStringLiteral("insert into NOTAS_ITEMS (ID, NOTA_ID, ACODPRODUTO, NQTDE) values (%1, %1, 'P1', 2)")
                .arg(id),
        });
    }

    // A member of the fixture, so it outlives the menu that a test body creates on it.
    TelaMenuDupla m_tela;
    TfrmMain* m_menu = nullptr;
    std::vector<TAviso> m_avisos;
    // Takes the place of the operator's message boxes. Declared after m_avisos, so it is destroyed
    // first and its observer cannot reach a vector that is gone.
    testutil::TMensagensTemporarias m_operador;
    // The answer to a question: false is No.
    bool m_resposta = false;
    std::vector<int> m_rodadas;
    bool m_ocupadoDurante = false;
};

// Follows one command from the slash to the log. Digits build the number, so 1 and 0 give 10, and
// another 0 would give 100 and is ignored.
TEST_P(FrmMainTest, SlashOneZeroZeroKeepsTenAndEnterRunsActionTen)
{
    Abrir();
    Permitir({"FIN_ENTREGAS"});
    auto menu = Menu();
    EXPECT_EQ(menu->ModoEntrada(), 0);
    Digitar(*menu, "/");
    EXPECT_EQ(menu->ModoEntrada(), 1);
    EXPECT_EQ(S(menu->memInfo->toPlainText()), S(shell::kAguardandoComando));
    EXPECT_EQ(menu->focusWidget(), menu->memInfo);
    Digitar(*menu, "1");
    EXPECT_EQ(S(menu->memInfo->toPlainText()), "1");
    Digitar(*menu, "00");
    EXPECT_EQ(S(menu->memInfo->toPlainText()), "10") << "a third digit would leave 0..99";
    // Nothing runs before Enter, even though 1 and 10 are already complete numbers.
    EXPECT_TRUE(m_rodadas.empty());
    Enter(*menu);
    EXPECT_EQ(m_rodadas, std::vector<int>{10});
    EXPECT_TRUE(m_ocupadoDurante) << "action 10 runs busy";
    EXPECT_FALSE(menu->Ocupado());
    EXPECT_EQ(menu->ModoEntrada(), 0);
    EXPECT_TRUE(menu->memInfo->toPlainText().isEmpty());
    // The open till disables action 1, so the focus goes to button 2.
    EXPECT_EQ(menu->focusWidget(), menu->Botao(2)) << "the first enabled button";
    EXPECT_EQ(LinhasCom("Função actFinalizarEntregaExecute requisitada pelo usuário OPERADOR com permissão "
                        "concedida a função")
                  .size(),
              1);
    EXPECT_TRUE(menu->isVisible());
}

TEST_P(FrmMainTest, TheKeypadAndTheAbnt2SlashesEnterCommandsAndBackspaceAndEscEditThem)
{
    Abrir();
    // Withdrawal is action 4 and supply is action 3; both are granted so that no password dialog
    // interrupts the keys.
    Permitir({"FZ_SANGRIA", "FZ_SUPRIMENTO"});
    auto menu = Menu();
    // The keypad's slash and Enter.
    Tecla(*menu, Qt::Key_Slash, "/", Qt::KeypadModifier);
    ASSERT_EQ(menu->ModoEntrada(), 1);
    Tecla(*menu, Qt::Key_4, "4", Qt::KeypadModifier);
    Tecla(*menu, Qt::Key_Enter, "\r", Qt::KeypadModifier);
    EXPECT_EQ(m_rodadas, std::vector<int>{4});
    // The ABNT2 keyboard's own slash key.
    Tecla(*menu, Qt::Key_unknown, "", {}, 193);
    ASSERT_EQ(menu->ModoEntrada(), 1);
    // 34 less its last digit leaves 3, which is the action Enter then runs.
    Digitar(*menu, "34");
    Tecla(*menu, Qt::Key_Backspace, "\b");
    EXPECT_EQ(S(menu->memInfo->toPlainText()), "3");
    Enter(*menu);
    EXPECT_EQ(m_rodadas, (std::vector<int>{4, 3}));
    // Esc leaves the command and keeps the menu; a second Esc closes it.
    Digitar(*menu, "/5");
    Tecla(*menu, Qt::Key_Escape);
    EXPECT_EQ(menu->ModoEntrada(), 0);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(m_rodadas, (std::vector<int>{4, 3})) << "the abandoned 5 never runs";
    Tecla(*menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    // Closing with Esc ends the dialog as rejected, not accepted.
    EXPECT_EQ(menu->result(), QDialog::Rejected);
}

TEST_P(FrmMainTest, DisabledAndUnknownCommandsRunNothing)
{
    Abrir();
    // The right to open the till is granted so that /1 is stopped by the action's state and not by
    // a missing permission.
    Permitir({"ABRIRCAIXA", "CON_CRD_CLI_CX"});
    auto menu = Menu();
    // 1 is disabled because the till is open; the other four numbers are enabled in no state. Each
    // Enter must still end the command, or the next slash would not start a fresh one.
    for (const char* comando : {"/1", "/0", "/18", "/96", "/97"}) {
        SCOPED_TRACE(comando);
        Digitar(*menu, comando);
        Enter(*menu);
        EXPECT_EQ(menu->ModoEntrada(), 0);
    }
    EXPECT_TRUE(m_rodadas.empty()) << "action 1 is disabled while the till is open";
    EXPECT_TRUE(m_avisos.empty());
    // The command 7 opens the customer search, as its button and its hint say.
    Digitar(*menu, "/7");
    Enter(*menu);
    EXPECT_EQ(m_rodadas, std::vector<int>{7});
    EXPECT_TRUE(menu->Botao(7)->toolTip().contains("ACESSO VIA COMANDO:"));
    // The button runs its action as the command does.
    QTest::mouseClick(menu->Botao(6), Qt::LeftButton);
    EXPECT_EQ(m_rodadas, (std::vector<int>{7, 6}));
}

// Goes through both outcomes on one menu, so the second half also shows that a refusal leaves it
// able to run the action later.
TEST_P(FrmMainTest, WithoutThePermissionASupervisorApprovesOrTheRequestIsRefused)
{
    Abrir();
    auto menu = Menu();
    // Refused: the security message, nothing run, the menu free again.
    {
        controls_test::WhenModal<ui::TfrmSenha> senha([](ui::TfrmSenha* f) { f->done(QDialog::Rejected); });
        QTest::mouseClick(menu->Botao(3), Qt::LeftButton);
        // Without this check, a password dialog that never opened could pass for a refusal.
        EXPECT_TRUE(senha.ran);
    }
    EXPECT_TRUE(m_rodadas.empty());
    // Asserted because the next lines read the first message.
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(m_avisos[0].tipo, TCaixaMenu::Erro);
    EXPECT_EQ(S(m_avisos[0].texto),
              "Você não tem permissão para efetuar esta operação. Contate o Administrador do Sistema");
    EXPECT_FALSE(menu->Ocupado());
    EXPECT_TRUE(menu->Botao(3)->isEnabled());

    // Approved: the action runs and the log names both users.
    {
        controls_test::WhenModal<ui::TfrmSenha> senha([](ui::TfrmSenha* f) {
            ASSERT_TRUE(controls_test::ShowActive(*f));
            // The user is found by name, so the test does not depend on the order of the list.
            f->cboUsuarios->setCurrentIndex(f->cboUsuarios->findText(QStringLiteral("SUPERVISOR")));
            QTest::keyClicks(f->edtSenha, "4321");
            QTest::mouseClick(f->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(menu->Botao(3), Qt::LeftButton);
        EXPECT_TRUE(senha.ran);
    }
    EXPECT_EQ(m_rodadas, std::vector<int>{3});
    // One line must hold both names: the user who asked and the one whose password approved it.
    EXPECT_EQ(LinhasCom("Função actSuprimentoExecute requisitada pelo usuário OPERADOR aprovada por senha do "
                        "usuário SUPERVISOR")
                  .size(),
              1);
    EXPECT_TRUE(LinhasCom("4321").isEmpty()) << "the password is never logged";
}

TEST_P(FrmMainTest, SupplyAndWithdrawalByCommandTakeTheSupervisorsPasswordTypedStraightAway)
{
    Abrir();
    auto menu = Menu();
    for (const int acao : {3, 4}) {
        SCOPED_TRACE(acao);
        // The same fixture serves both passes, so the record of the first is cleared before the
        // second.
        m_rodadas.clear();
        // Filled inside the dialog and checked after it has closed. Capturing them by reference is
        // fine, because the dialog runs and ends within Enter below.
        QString foco, senhaDigitada, usuario;
        controls_test::WhenModal<ui::TfrmSenha> senha([&](ui::TfrmSenha* f) {
            ASSERT_TRUE(controls_test::ShowActive(*f));
            foco = f->focusWidget() ? f->focusWidget()->objectName() : QString();
            // The keys go where the keyboard sends them: to the control with the focus.
            QTest::keyClicks(f->focusWidget(), QStringLiteral("4321"));
            senhaDigitada = f->edtSenha->text();
            usuario = f->cboUsuarios->currentText();
            QTest::keyClick(f->focusWidget(), Qt::Key_Return); // one Enter checks the password
        });
        Digitar(*menu, QStringLiteral("/%1").arg(acao));
        Enter(*menu);
        EXPECT_TRUE(senha.ran);
        // Tells a dialog closed by its own Enter from one ended by the time limit.
        EXPECT_FALSE(senha.timedOut);
        EXPECT_EQ(S(foco), "edtSenha");
        EXPECT_EQ(S(senhaDigitada), "4321");
        EXPECT_EQ(S(usuario), "SUPERVISOR") << "the preselected supervisor stays chosen";
        EXPECT_EQ(m_rodadas, std::vector<int>{acao});
    }
    EXPECT_TRUE(m_avisos.empty());
}

TEST_P(FrmMainTest, AnActionNotYetWiredSaysSoAndTheMenuStaysUsable)
{
    Abrir();
    Permitir({"LAN_DESPESAS"});
    auto acoes = *core::Servico(shell::kAcoesMenuCaixa);
    acoes.erase(13);
    core::RegistrarServico(shell::kAcoesMenuCaixa, std::move(acoes));
    auto menu = Menu();
    Digitar(*menu, "/13");
    Enter(*menu);
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(S(m_avisos[0].texto), "A função \"13. Lançamento de Despesas\" ainda não está disponível nesta versão.");
    // The failed action must undo what it set up: the busy flag, the hourglass and the disabled
    // state of its button.
    EXPECT_FALSE(menu->Ocupado());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
    EXPECT_TRUE(menu->Botao(13)->isEnabled());
}

// Till 3 is the one under test. Its deliveries with status F and C are settled and the one with
// status E belongs to till 4, so the first closing goes through; a delivery of till 3 with status
// A stops the second.
TEST_P(FrmMainTest, APendingDeliveryBlocksTheClosingEvenWithPendingCouponsAllowed)
{
    Abrir();
    Permitir({"FECHARCAIXA"});
    ExecCommittedAll({
        "insert into ENTREGAS (ID, CAIXA_ID, STATUS) values (1, 3, 'F')",
        "insert into ENTREGAS (ID, CAIXA_ID, STATUS) values (2, 3, 'C')",
        "insert into ENTREGAS (ID, CAIXA_ID, STATUS) values (3, 4, 'E')",
    });
    auto menu = Menu();
    // Finished, cancelled and other tills' deliveries do not count.
    Digitar(*menu, "/5");
    Enter(*menu);
    EXPECT_EQ(m_rodadas, std::vector<int>{5});
    EXPECT_TRUE(m_avisos.empty());

    ExecCommitted("insert into ENTREGAS (ID, CAIXA_ID, STATUS) values (4, 3, 'A')");
    // The digit typed above counts among the letters until Esc clears them.
    Digitar(*menu, "mlrkZA");
    EXPECT_FALSE(menu->CuponsPendentesPermitidos());
    Digitar(*menu, "/");
    Tecla(*menu, Qt::Key_Escape);
    Digitar(*menu, "mlrkZA");
    ASSERT_TRUE(menu->CuponsPendentesPermitidos());
    m_avisos.clear();
    // The click meets the same check as the typed command. The allowance just given covers pending
    // coupons and does not lift the check on deliveries.
    QTest::mouseClick(menu->Botao(5), Qt::LeftButton);
    EXPECT_EQ(m_rodadas, std::vector<int>{5});
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(m_avisos[0].tipo, TCaixaMenu::Informacao);
    EXPECT_EQ(S(m_avisos[0].texto), "Há 1 entrega(s) pendente(s) e/ou aguardando devolução. Antes de fechar o caixa "
                                    "é preciso concluir o processo de devolução das mercadorias");
    // The single line belongs to the first closing; the refused one stopped before a permission
    // was asked for or logged.
    EXPECT_TRUE(LinhasCom("actFecharCaixaExecute").size() == 1) << "the check comes before the permission";
}

TEST_P(FrmMainTest, PendingCouponsStopTheClosingOrAskByTheCompanyParameter)
{
    Abrir();
    Permitir({"FECHARCAIXA"});
    // Each picking list asks for 2 units in sector 1: the 5 of P1 cover it, the single P2 does
    // not.
    ExecCommittedAll({
        "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P1', '01', 1, 5)",
        "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P2', '01', 1, 1)",
    });
    RomaneioPendente(10);
    // Not pending: another station's, already couponed, cancelled, uncovered stock.
    RomaneioPendente(11);
    ExecCommitted("update NOTAS set SESTACAO = 4 where ID = 11");
    RomaneioPendente(12);
    // Note 13 names 12 as its CUPOM_ID, and that link is what takes 12 off the pending list.
    ExecCommitted("insert into NOTAS (ID, CUPOM_ID) values (13, 12)");
    RomaneioPendente(14);
    ExecCommitted("update NOTAS set ASTATUS = 'C' where ID = 14");
    RomaneioPendente(15);
    ExecCommitted("update NOTAS_ITEMS set ACODPRODUTO = 'P2' where ID = 15");
    // Five lists were stored and 10 alone meets every condition, so a count above 1 means that one
    // of the exclusions failed.
    EXPECT_EQ(shell::QtdeCuponsPendentes(3), 1);

    auto menu = Menu();
    Digitar(*menu, "/5");
    Enter(*menu);
    EXPECT_TRUE(m_rodadas.empty());
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(m_avisos[0].tipo, TCaixaMenu::Informacao);
    EXPECT_EQ(S(m_avisos[0].texto),
              "Há 1 cupom(ns) pendente(s) de emissão. Antes de fechar o caixa é preciso concluir o processo de "
              "faturamento");

    // The menu is already open when the parameter changes, so the closing has to read it at the
    // time of the command.
    Parametro("PERM_FECHAR_CX_COM_CFE_PEND = 'T'");
    // No comes first: m_rodadas is not cleared between the passes, so it must hold nothing after
    // No and one entry after Yes.
    for (bool sim : {false, true}) {
        SCOPED_TRACE(sim);
        m_avisos.clear();
        m_resposta = sim;
        Digitar(*menu, "/5");
        Enter(*menu);
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaMenu::Pergunta);
        EXPECT_EQ(S(m_avisos[0].texto), "Há 1 cupom(ns) pendente(s) de emissão. Deseja fechar o caixa mesmo assim?");
        EXPECT_EQ(m_rodadas.size(), sim ? 1u : 0u);
    }
}

// The NFC-e issued off-line still owe SEFAZ their sending, which the program does not make
// by itself: the closing tells how many and since when, and goes on (refusing it would only
// keep the till open); a pending picking list is still refused or asked as before.
TEST_P(FrmMainTest, NotesIssuedOffLineAreToldWithTheOldestAndDoNotHoldTheClosing)
{
    Abrir();
    Permitir({"FECHARCAIXA"});
    // Builds a 44-digit access key whose 35th digit is the emission type, the place the NFC-e
    // layout gives it. The id is padded to three digits to keep that position, so it must stay
    // below 1000. A null protocol is stored as SQL null, not as text.
    const auto nfce = [this](int id, int estacao, QChar tpEmis, const char* status, const char* protocolo,
                             const char* dvenda) {
        const QString chave = QStringLiteral("3526121122233300018165001000000") +
                              QStringLiteral("%1").arg(id, 3, 10, QLatin1Char('0')) + tpEmis +
                              QStringLiteral("123456780");
        ExecCommitted(QStringLiteral("insert into NOTAS (ID, SESTACAO, TIPO, MODELO, SERIE, ASTATUS, ACODEMPRESA, "
                                     "CHAVE_ACESSO, NUM_PROTOCOLO, DVENDA) values (%1, %2, 'S', '65', '001', '%3', "
                                     "'01', '%4', %5, '%6')")
                          .arg(id)
                          .arg(estacao)
                          .arg(QLatin1String(status), chave,
                               protocolo ? QStringLiteral("'%1'").arg(QLatin1String(protocolo)) : QStringLiteral("null"),
                               QLatin1String(dvenda)));
    };
    // The newer note goes in first, so the oldest date cannot come out right merely by insertion
    // order.
    nfce(20, 3, u'9', "A", nullptr, "2026-03-11 18:40:00");
    nfce(21, 3, u'9', "A", nullptr, "2026-03-10 09:05:00");
    // Not owed: authorised after being sent, normal emission, cancelled, another station's.
    nfce(22, 3, u'9', "E", "135260000000001", "2026-03-01 08:00:00");
    // The four notes that do not count are dated 1 March, earlier than the two that do. Counting
    // one by mistake would therefore spoil the oldest date as well as the quantity.
    nfce(23, 3, u'1', "E", "135260000000002", "2026-03-01 08:00:00");
    nfce(24, 3, u'9', "C", nullptr, "2026-03-01 08:00:00");
    nfce(25, 4, u'9', "A", nullptr, "2026-03-01 08:00:00");
    const shell::TNFCeContingencia contingencia = shell::NFCeContingencia(3);
    EXPECT_EQ(contingencia.quantidade, 2);
    EXPECT_EQ(contingencia.maisAntiga, core::DateTime::encodeDateTime(2026, 3, 10, 9, 5, 0, 0));
    EXPECT_EQ(shell::NFCeContingencia(5).quantidade, 0);
    // The off-line notes are counted apart: they do not appear among the pending coupons, which
    // would hold the closing.
    EXPECT_EQ(shell::QtdeCuponsPendentes(3), 0);
    const QString aviso = QStringLiteral(
        "Há 2 NFC-e emitida(s) em contingência off-line aguardando a transmissão à SEFAZ, a mais antiga emitida em "
        "10/03/2026 09:05. O caixa não as transmite sozinho: avise o responsável fiscal da loja para transmiti-las "
        "dentro do prazo da SEFAZ.");

    auto menu = Menu();
    Digitar(*menu, "/5");
    Enter(*menu);
    // The closing ran although no question was answered, so the notice merely informs.
    EXPECT_EQ(m_rodadas, std::vector<int>{5});
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(S(m_avisos[0].titulo), "NFC-e em contingência off-line");
    EXPECT_EQ(m_avisos[0].texto, aviso);
    EXPECT_EQ(LinhasCom("a mais antiga emitida em 10/03/2026 09:05").size(), 1u);

    // Gives list 10 the stock it needs, so that it becomes a pending coupon beside the two
    // off-line notes.
    ExecCommitted("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P1', '01', 1, 5)");
    RomaneioPendente(10);
    Parametro("PERM_FECHAR_CX_COM_CFE_PEND = 'T'");
    m_avisos.clear();
    m_resposta = true;
    Digitar(*menu, "/5");
    Enter(*menu);
    // Both boxes come in one closing, the notice first and the question after it.
    ASSERT_EQ(m_avisos.size(), 2u);
    EXPECT_EQ(m_avisos[0].texto, aviso);
    EXPECT_EQ(m_avisos[1].tipo, TCaixaMenu::Pergunta);
    EXPECT_EQ(S(m_avisos[1].texto), "Há 1 cupom(ns) pendente(s) de emissão. Deseja fechar o caixa mesmo assim?");
    EXPECT_EQ(m_rodadas, (std::vector<int>{5, 5}));
}

TEST_P(FrmMainTest, TheMakersCodeAllowsPendingCouponsOnlyWhenTypedAloneAndIsNeverLogged)
{
    Abrir();
    Permitir({"FECHARCAIXA"});
    ExecCommitted("insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values "
                  "('P1', '01', 1, 5)");
    // Without a pending list the closing at the end would go through with or without the
    // allowance.
    RomaneioPendente(10);
    auto menu = Menu();
    // After another letter the code does not match, nor in another case.
    Digitar(*menu, "xmlrkZA");
    EXPECT_FALSE(menu->CuponsPendentesPermitidos());
    Digitar(*menu, "/");
    Tecla(*menu, Qt::Key_Escape); // clears the letters
    Digitar(*menu, "MLRKZA");
    EXPECT_FALSE(menu->CuponsPendentesPermitidos());
    Digitar(*menu, "/");
    Tecla(*menu, Qt::Key_Escape);
    // A failed try shows the operator nothing.
    EXPECT_TRUE(m_avisos.empty());
    Digitar(*menu, "mlrkZA");
    EXPECT_TRUE(menu->CuponsPendentesPermitidos());
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(m_avisos[0].tipo, TCaixaMenu::Informacao);
    EXPECT_EQ(S(m_avisos[0].titulo), "Faturamento pendente");
    EXPECT_EQ(S(m_avisos[0].texto), "Fechamento com cupons pendentes autorizado pela Brivantec");
    // The log records that the allowance was given, at which till and by which user, but not what
    // was typed.
    EXPECT_EQ(LinhasCom("Fechamento do caixa 003 com cupons pendentes autorizado pela Brivantec").size(), 1);
    EXPECT_EQ(LinhasCom("Código de serviço do fabricante usado no caixa 003 pelo usuário OPERADOR").size(), 1);
    // Looks for the right code, for the wrong case and for the start of the spoiled try, so
    // neither good nor bad attempts leave their letters in the log.
    for (const char* segredo : {"mlrkZA", "MLRKZA", "xmlrk"})
        EXPECT_TRUE(LinhasCom(segredo).isEmpty()) << segredo;

    m_avisos.clear();
    Digitar(*menu, "/5");
    Enter(*menu);
    EXPECT_EQ(m_rodadas, std::vector<int>{5}) << "no pending-coupon box";
    EXPECT_TRUE(m_avisos.empty());
}

TEST_P(FrmMainTest, TheMakersCodeIsAStationSetting)
{
    QFile arquivo(IniPath());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // The fixture's settings are kept and a section is appended to them, so the station differs in
    // this one value.
    const QByteArray ini = arquivo.readAll();
    arquivo.close();
    WriteIni(ini + "[Seguranca]\r\nCodigoServicoFabricante=Qw9\r\n");
    // The settings are read when this object is created, so it is made again after the file
    // changes.
    data::CreateLocalConfig();
    {
        auto menu = Menu();
        // Once the station sets its own code, the default one no longer works.
        Digitar(*menu, "mlrkZA");
        EXPECT_FALSE(menu->CuponsPendentesPermitidos());
        Digitar(*menu, "/");
        Tecla(*menu, Qt::Key_Escape);
        Digitar(*menu, "Qw9");
        EXPECT_TRUE(menu->CuponsPendentesPermitidos());
    }
    // Blank: switched off.
    WriteIni(ini + "[Seguranca]\r\nCodigoServicoFabricante=\r\n");
    data::CreateLocalConfig();
    // A new menu, since the allowance given to the previous one must not carry over.
    auto menu = Menu();
    Digitar(*menu, "mlrkZA");
    EXPECT_FALSE(menu->CuponsPendentesPermitidos());
}

TEST_P(FrmMainTest, CouponCancellationKeepsTheTillMovementsWhileTheDeliveryIsOut)
{
    Abrir();
    Permitir({"CANCELARCUPOM"});
    ExecCommittedAll({
        "insert into NOTAS (ID, MODELO, ASTATUS) values (50, '65', 'E')",
        "insert into NOTAS (ID, MODELO, ASTATUS) values (51, '65', 'E')",
        "insert into NOTAS (ID, MODELO, ASTATUS) values (52, '65', 'E')",
        "insert into ENTREGAS (ID, NOTA_ID, STATUS) values (1, 50, 'A')",
        "insert into ENTREGAS (ID, NOTA_ID, STATUS) values (2, 51, 'F')",
    });
    // Note 50 has a delivery still out, 51 a finished one and 52 none; 0 stands for an operator
    // who leaves the list without choosing.
    int escolhido = 0;
    // The chooser reads escolhido through a reference, so one registration serves the four
    // commands of the loop.
    core::RegistrarServico(shell::kSelecaoDocumentoMenu, [&escolhido](shell::TDocumentoSelecionado& d) {
        d.id = escolhido;
        return escolhido != 0;
    });
    auto menu = Menu();
    for (int id : {50, 51, 52, 0}) {
        escolhido = id;
        Digitar(*menu, "/98");
        Enter(*menu);
    }
    // Three cancellations for four commands. Note 50 gets the value without the 0x400 bit, the
    // other two the full one.
    EXPECT_EQ(m_tela.cancelamentos, (std::vector<std::pair<int, int>>{{50, 10551}, {51, 11575}, {52, 11575}}));
    EXPECT_TRUE(m_avisos.empty());
    // Leaving the list without a choice is not logged as a request, hence three lines and not
    // four.
    EXPECT_EQ(LinhasCom("Função actCancelarCupomExecute requisitada pelo usuário OPERADOR com permissão concedida "
                        "a função")
                  .size(),
              3);
}

// Without the permission the coupon cancellation asks a user and password; a user who lacks
// it too is refused with the security message, and the log says why (his code, never the
// password).
TEST_P(FrmMainTest, CouponCancellationByAUserWithoutTheRightIsRefusedAndLogged)
{
    Abrir();
    // Note 50 is not stored in this test, and need not be: the request is refused before a
    // cancellation is made.
    core::RegistrarServico(shell::kSelecaoDocumentoMenu, [](shell::TDocumentoSelecionado& d) {
        d.id = 50;
        return true;
    });
    auto menu = Menu();
    {
        controls_test::WhenModal<shell::TfrmPedeUsuarioESenhaOperador> senha(
            [](shell::TfrmPedeUsuarioESenhaOperador* f) {
                // One field takes the user code and the password joined: 01 comes first, and the
                // log below names user 1. He is a supervisor but was not granted this permission,
                // and that rank does not replace it here.
                f->edtCodigo->setText(QStringLiteral("014321"));
                // The button's own click: a mouse event needs the window active, which a loaded
                // machine may not grant before the watchdog.
                f->btnOk->Click();
            });
        Digitar(*menu, "/98");
        Enter(*menu);
        EXPECT_TRUE(senha.ran);
    }
    EXPECT_TRUE(m_tela.cancelamentos.empty());
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(S(m_avisos[0].texto),
              "Você não tem permissão para efetuar esta operação. Contate o Administrador do Sistema");
    EXPECT_EQ(LinhasCom("Falha na autorização: Usuário não tem a permissão necessária. Código do Usuário = 1").size(),
              1);
    EXPECT_TRUE(LinhasCom("4321").isEmpty()) << "the password is never logged";
}

TEST_P(FrmMainTest, CouponCancellationIsRefusedOnABlockedTill)
{
    Abrir();
    // The permission is granted so that the blocked till is the one reason left for the refusal.
    Permitir({"CANCELARCUPOM"});
    core::RegistrarServico(shell::kSelecaoDocumentoMenu, [](shell::TDocumentoSelecionado& d) {
        d.id = 50;
        return true;
    });
    salecore::Caixa().SetBloqueado(true);
    auto menu = Menu();
    Digitar(*menu, "/98");
    Enter(*menu);
    EXPECT_TRUE(m_tela.cancelamentos.empty());
    // The blocked till answers this command with a message, unlike the disabled commands tested
    // above, which end in silence.
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(S(m_avisos[0].texto), S(shell::kMsgCaixaBloqueadoMenu));
    salecore::Caixa().SetBloqueado(false);
}

// The till is never opened here, so opening it is offered and action 2 is not.
TEST_P(FrmMainTest, ABlockedTillOffersItsReleaseAndTheStatesFollowTheTill)
{
    auto menu = Menu();
    EXPECT_TRUE(menu->Botao(1)->isEnabled());
    EXPECT_FALSE(menu->Botao(2)->isEnabled());
    EXPECT_EQ(S(menu->Botao(92)->text()), "92. Bloquear Caixa");
    EXPECT_GE(m_tela.status, 1) << "the sale screen's status panel is refreshed";
    salecore::Caixa().SetBloqueadoPorUsuario(true);
    // The till was changed behind the menu's back, so the menu is told to read the states again.
    menu->AtualizarAcoes();
    EXPECT_EQ(S(menu->Botao(92)->text()), "92. Liberar Caixa");
    EXPECT_FALSE(menu->Botao(1)->isEnabled());
    // The block is lifted first, so the states below come from the open document alone.
    salecore::Caixa().SetBloqueadoPorUsuario(false);
    m_tela.documentoAberto = true;
    menu->AtualizarAcoes();
    for (int n : shell::NumerosAcoesMenu())
        EXPECT_EQ(menu->Botao(n)->isEnabled(), n == 8 || n == 9 || n == 90 || n == 91 || n == 99) << n;
}

TEST_P(FrmMainTest, LeavingTheSystemClosesTheSaleScreenThroughTheTillAdapter)
{
    // Owned by this test and deleted at its end: the service hands out the pointer without giving
    // it away.
    auto* tela = new TelaVendaDupla();
    core::RegistrarServico(sale::kCriadorTelaVenda, [tela] { return static_cast<sale::ITelaVenda*>(tela); });
    ASSERT_EQ(shell::SistemaPDV().CriarTelaVenda(), tela);
    // Ctrl+F12 of the sale screen reaches the adapter, which shows the menu.
    {
        // Armed before the adapter is called, because AbrirMenuCaixa returns once the menu has
        // closed. Esc then ends it without leaving the program.
        controls_test::WhenModal<TfrmMain> menu([](TfrmMain* m) {
            EXPECT_EQ(S(m->objectName()), "frmMain");
            EXPECT_EQ(S(m->windowTitle()), "Vendalux - [Vendas]");
            QTest::keyClick(m->focusWidget() ? m->focusWidget() : m, Qt::Key_Escape);
        });
        shell::TAdaptadorTelaVenda adaptador;
        EXPECT_TRUE(adaptador.AbrirMenuCaixa(*tela));
        EXPECT_TRUE(menu.ran);
    }
    EXPECT_EQ(tela->fechada, 0) << "closing the menu leaves the program running";
    {
        controls_test::WhenModal<TfrmMain> menu([](TfrmMain* m) { QTest::mouseClick(m->Botao(9), Qt::LeftButton); });
        // Shows the menu modally on the sale screen; button 9 closes the menu, and the sale screen
        // must have been closed exactly once when this returns.
        TfrmMain::Executar(tela);
        EXPECT_TRUE(menu.ran);
    }
    EXPECT_EQ(tela->fechada, 1);
    EXPECT_EQ(LinhasCom("Função actSairExecute requisitada pelo usuário OPERADOR").size(), 1);
    core::RemoverServico(sale::kCriadorTelaVenda);
    // The system object was given the screen above, so it is freed before the screen is deleted.
    // The creator goes first, since it still hands out that pointer.
    shell::FreeSistemaPDV();
    delete tela;
}

TEST_P(FrmMainTest, TheReprintOfADanfePrinterGoesToTheDanfeWithTheStationsSettings)
{
    QFile arquivo(IniPath());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray ini = arquivo.readAll();
    arquivo.close();
    // Printer type 3 sends the reprint to the DANFE and the second section asks for two copies;
    // both values have to reach the print request below.
    WriteIni(ini + "[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=3\r\n[Miscelaneas]\r\nQtdeCopias_DANFE=2\r\n");
    data::CreateLocalConfig();
    auto menu = Menu();
    // Without the document list the operator is told so.
    Digitar(*menu, "/90");
    Enter(*menu);
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(S(m_avisos[0].texto), S(shell::kMsgSelecaoDocumentoIndisponivel));

    std::vector<nfe::TImpressaoDANFE> impressos;
    // Records the print request in place of a printer, so its fields can be checked one by one.
    core::RegistrarServico(nfe::kImpressorDANFE, [&impressos](const nfe::TImpressaoDANFE& i) { impressos.push_back(i); });
    core::RegistrarServico(shell::kSelecaoDocumentoMenu, [](shell::TDocumentoSelecionado& d) {
        d.id = 60;
        d.modelo = QStringLiteral("65");
        d.status = QStringLiteral("E");
        d.email = QStringLiteral("cliente@exemplo.com.br");
        return true;
    });
    m_avisos.clear();
    Digitar(*menu, "/90");
    Enter(*menu);
    // Removed here because it refers to a local of this test and TearDown does not remove this
    // service.
    core::RemoverServico(nfe::kImpressorDANFE);
    EXPECT_TRUE(m_avisos.empty());
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].notaId, 60);
    EXPECT_FALSE(impressos[0].enviarEmail) << "e-mail sending is off unless the station turns it on";
    EXPECT_EQ(impressos[0].copias, 2);
    EXPECT_TRUE(impressos[0].visualizar);
    EXPECT_EQ(S(impressos[0].email), "cliente@exemplo.com.br");
    EXPECT_EQ(S(impressos[0].impressora), "selecionar");
    // Both requests are logged, including the first, which had no document list to choose from.
    EXPECT_EQ(LinhasCom("Função actReimprimirCupomExecute requisitada pelo usuário OPERADOR").size(), 2);
}

// The reprint of an NFC-e on a receipt printer reaches the extract the program registers:
// the stored note and its protocol, laid out and printed on the till printer.
TEST_P(FrmMainTest, TheReprintOfAnNFCeOnTheReceiptPrinterPrintsItsExtract)
{
    // The receipt is built from the two stored texts: the note's own XML gives the key, the items
    // and the QR code, and the second one the protocol.
    ExecCommitted(QStringLiteral(
        "insert into NOTAS (ID, MODELO, ASTATUS, NFE_XML, AUT_XML) values (61, '65', 'E', "
        "'<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35261211222333000181650010000000771000000774\" "
        "versao=\"4.00\"><ide><serie>1</serie><nNF>77</nNF><dhEmi>2026-12-15T10:20:30-03:00</dhEmi><tpEmis>1</tpEmis>"
        "</ide><emit><CNPJ>11222333000181</CNPJ><xNome>LOJA EXEMPLO</xNome></emit><det nItem=\"1\"><prod><cProd>P1</cProd>"
        "<xProd>ARROZ</xProd><uCom>UN</uCom><qCom>1</qCom><vUnCom>24.90</vUnCom><vProd>24.90</vProd></prod></det>"
        "<total><ICMSTot><vProd>24.90</vProd><vNF>24.90</vNF></ICMSTot></total><pag><detPag><tPag>01</tPag>"
        "<vPag>24.90</vPag></detPag></pag></infNFe><infNFeSupl><qrCode>https://q.example/qr?p=77</qrCode>"
        "</infNFeSupl></NFe>', '<protNFe versao=\"4.00\"><infProt><dhRecbto>2026-12-15T10:20:31-03:00</dhRecbto>"
        "<nProt>135260000000077</nProt></infProt></protNFe>')"));
    // A till printer that writes to a file: the recorded printer stands in for it.
    data::LocalConfig()->WriteInteger(QStringLiteral("ImpressoraCaixa.Tipo_Comunicacao"), 2);
    QStringList impressos;
    printing::RegistrarCriadorExtratoNFCeVenda();
    // Takes the text that would go to the till printer, so the layout can be compared without a
    // device.
    core::RegistrarServico(printing::kImpressoraCaixa,
                           [&impressos](const core::IBundlePtr&, const QString& texto) { impressos << texto; });
    core::RegistrarServico(shell::kSelecaoDocumentoMenu, [](shell::TDocumentoSelecionado& d) {
        d.id = 61;
        d.modelo = QStringLiteral("65");
        d.status = QStringLiteral("E");
        return true;
    });
    auto menu = Menu();
    Digitar(*menu, "/90");
    Enter(*menu);
    core::RemoverServico(printing::kImpressoraCaixa);
    core::RemoverServico(printing::kCriadorExtratoNFCeVenda);
    // On failure the text of the unexpected box is printed, guarded so that an empty list is not
    // read.
    EXPECT_TRUE(m_avisos.empty()) << (m_avisos.empty() ? std::string() : S(m_avisos[0].texto));
    ASSERT_EQ(impressos.size(), 1);
    // The key comes from the note's Id without its NFe prefix, its 44 digits split into eleven
    // groups of four.
    EXPECT_TRUE(impressos[0].contains(
        QStringLiteral("\r\n<fb><c><ac>3526 1211 2223 3300 0181 6500 1000 0000 7710 0000 0774\r\n")))
        << S(impressos[0]);
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("<fb><c><ac><n>Protocolo de Autorizacao: 135260000000077</n>\r\n")));
    EXPECT_TRUE(impressos[0].contains(QStringLiteral("<ac><qrcode>https://q.example/qr?p=77</qrcode>\r\n")));
}

TEST_P(FrmMainTest, TheMenuIsRenderedToAPicture)
{
    // Both back ends would write the same file at once.
    if (!GetParam().server.isEmpty())
        GTEST_SKIP() << "one picture is enough";
    Abrir();
    auto menu = Menu();
    // No Enter follows, so the picture shows the menu in the middle of a command, with its number
    // typed.
    Digitar(*menu, "/1");
    shelltest::Retratar(*menu, QStringLiteral("frmMain"));
}

// Runs every test of the fixture once for each back end that Backends returns, with the back end
// in the test's name.
INSTANTIATE_TEST_SUITE_P(Db, FrmMainTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
