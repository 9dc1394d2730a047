// The access-code dialogs on a real database, driven by real key events: the refusals and
// their messages, the non-numeric user code, the accepted codes and the attachment row,
// the expected user, the password prompt, the attempt limit, the program's login and its
// log lines, and a picture of each dialog.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

#include "Retrato.h"
#include "../data/DataLayerFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/VarConst.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "shell/Dm1.h"
#include "shell/Login.h"
#include "tests/CapturaLog.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/MensagensOperadorTela.h"
#include "ui/DlgMsgOperador.h"
#include "ui/zvButton.h"
#include "ui/zvLabel.h"

namespace {

using core::Variant;
using shell::TfrmLogin;
using shell::TfrmPedeSenhaOperador;
using shell::TfrmPedeUsuarioESenhaOperador;
using testutil::S;

// One id ties three things together: the row SetUp inserts, the id handed to
// shell::SetMonAttachmentId and the query in Attachment(). If they differed, Attachment() would
// look at a row the dialog never writes to.
constexpr int kAttachment = 41;

// The three boxes of these dialogs: the operator box of a refusal (information) or of an
// error, and the standard error box of the denied access.
enum class TCaixaLogin { Recusa, Erro, AcessoNegado, Outro };

// Folds three facts about a message (its form, its type, and whether it asks something) into one
// box kind, so that a test compares a single value. An information message in the operator form
// becomes Recusa, while the same type in the standard form falls through to Outro.
TCaixaLogin TipoDoAviso(const testutil::TMensagemOperador& m)
{
    // The question test comes first, so a question of type error counts as Outro and can't pass
    // for a refusal or an error.
    const bool operador = m.forma == core::TFormaMensagem::Operador;
    if (m.pergunta)
        return TCaixaLogin::Outro;
    if (operador && m.tipo == core::TTipoMensagem::Informacao)
        return TCaixaLogin::Recusa;
    if (operador && m.tipo == core::TTipoMensagem::Erro)
        return TCaixaLogin::Erro;
    if (!operador && m.tipo == core::TTipoMensagem::Erro)
        return TCaixaLogin::AcessoNegado;
    return TCaixaLogin::Outro;
}

// What a test keeps of one message. The kind is already reduced by TipoDoAviso, so comparing tipo
// also checks that the message was no question.
struct TAviso
{
    TCaixaLogin tipo;
    QString titulo;
    QString texto;
};

// Each test starts from the same committed companies, users and blank attachment row. Entrar()
// plays the operator, the observer set in SetUp turns what the dialog shows into m_avisos, and
// Attachment() and LinhasCom() read the effects on the database and the log. Neither m_avisos nor
// m_log is emptied between the cases of one test, so a loop has to clear what it is going to
// count.
class LoginTest : public DataLayerFixture
{
protected:
    // Companies and users are committed before CreateEmpresas and CreateUsuarios build the global
    // objects over them. A fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        m_log = InstalarCapturaLog();
        StartGlobal();
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('02', 'LOJA DOIS')");
        // The demo users as the back-office program stores them ("011234", "021111").
        Usuario(1, "SUPERVISOR", QString::fromUtf8("&dÌÐ"), "01");
        // Operator 2 is entered as 021111: two digits of user code, then the password.
        Usuario(2, "OPERADOR", QString::fromUtf8("&bLÄ"), "01");
        // The password mixes upper and lower case so that the refusal tables can tell a wrong
        // letter case from a right code.
        Usuario(7, "CAIXA SETE", data::SenhaParaArmazenar("Ab7x"), "01");
        // The apostrophe in the name checks that recording the operator on the attachment row
        // copes with a quote inside the text.
        Usuario(8, "D'AVILA", data::SenhaParaArmazenar("Zq8#kw"), "01");
        // Another company's user is not a user here.
        Usuario(9, "OUTRA LOJA", data::SenhaParaArmazenar("9999"), "02");
        // The right password of this user must still be refused, which shows that the inactive
        // flag decides and not the password.
        Usuario(6, "INATIVO", data::SenhaParaArmazenar("6666"), "01");
        // Usuario() inserts inativo as 'F' for whoever it adds, so the flag has to be turned on by
        // a second statement.
        ExecCommitted("update usuarios set inativo = 'T' where acodusuario = 6");
        // Only the id and the time are filled in. The three operator columns are read back as null
        // until a login writes them, which is how the tests recognise an untouched row.
        ExecCommitted(QStringLiteral("insert into mon_attachments (mon_attachment_id, mon_attachment_timestamp) "
                                     "values (%1, current_timestamp)")
                          .arg(kAttachment));
        data::CreateEmpresas();
        // User 9 counts as a stranger only while the current company is '01'. With another company
        // the refusal of 099999 would prove nothing, so the set-up stops here.
        ASSERT_EQ(data::EmpresaAtual(), "01");
        data::CreateUsuarios();
        shell::SetMonAttachmentId(kAttachment);
        // The message is reduced and stored at the moment it is shown, so the tests can check it
        // after the dialog has moved on or closed.
        m_operador->observar = [this](const testutil::TMensagemOperador& m) {
            m_avisos.push_back({TipoDoAviso(m), m.titulo, m.texto});
        };
    }

    // Undoes SetUp in reverse: attachment id, users, companies, log capture, VarConst, and the
    // base fixture last. These are global to the process, so whatever stayed behind would reach
    // the next test. One test has already freed the users when this runs.
    void TearDown() override
    {
        shell::SetMonAttachmentId(0);
        data::FreeUsuarios();
        data::FreeEmpresas();
        RemoverCapturaLog(m_log);
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Adds a user through a connection of its own and commits it, so the row doesn't depend on the
    // transaction of the program's global connection. The third argument is the password in its
    // stored form, as data::SenhaParaArmazenar returns it, not as it is typed. No supervisor right
    // is ever granted here.
    void Usuario(int codigo, const QString& nome, const QString& armazenada, const QString& empresa) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText("insert into usuarios (acodusuario, anomeusuario, asenha, acodempresa, lsupervisor,"
                                " lsupervisordecx, inativo, tipo) values (:c, :n, :s, :e, 'F', 'F', 'F', 'U')");
        // Bound parameters take names such as D'AVILA and passwords with symbols as they are,
        // without quoting.
        query->ParamByName("c").SetValue(Variant(codigo));
        query->ParamByName("n").SetValue(Variant(nome));
        query->ParamByName("s").SetValue(Variant(armazenada));
        query->ParamByName("e").SetValue(Variant(empresa));
        query->Execute();
        // The query goes before its session commits, so no statement is still open on the
        // transaction being ended.
        query.reset();
        session->Commit();
    }

    // mon_username|cod_empresa|cod_usuario of this run's attachment row, as committed.
    QString Attachment() const
    {
        // A row that has gone missing gives the text "<no row>" instead of an index error, so a
        // failed comparison says what happened.
        const QStringList rows = CommittedRows(
            QStringLiteral("select mon_username, cod_empresa, cod_usuario from mon_attachments where "
                           "mon_attachment_id = %1")
                .arg(kAttachment));
        return rows.value(0, QStringLiteral("<no row>"));
    }

    // Types the text over what the field holds (or its selection) and presses Enter.
    static void Entrar(TfrmLogin& form, const QString& texto)
    {
        // After a refusal the dialog leaves its text selected, and typing replaces a selection.
        // The field is cleared only when nothing is selected, so repeated calls on one form behave
        // like an operator who simply types again.
        if (!form.edtCodigo->hasSelectedText())
            form.edtCodigo->clear();
        controls_test::Type(form.edtCodigo, texto);
        QTest::keyClick(form.edtCodigo, Qt::Key_Return);
    }

    // The log lines that hold the text.
    QStringList LinhasCom(const QString& texto) const
    {
        // Collects matches of any level, with letter case respected. Several tests use an empty
        // result as proof that a text was not logged; lines from before the last Limpar() count
        // too.
        QStringList linhas;
        for (const auto& [nivel, linha] : m_log->Linhas())
            if (linha.contains(texto))
                linhas << linha;
        return linhas;
    }

    // The same capture object that InstalarCapturaLog returned has to go back to RemoverCapturaLog
    // in TearDown.
    std::shared_ptr<CapturaLog> m_log;
    // Messages in the order they were shown, so the index is the order of the refusals within a
    // test.
    std::vector<TAviso> m_avisos;
    // Declared after m_avisos and therefore destroyed before it: the holder of the observer goes
    // before the vector that the observer's lambda writes to.
    testutil::TMensagensTemporarias m_operador;
};

PDV_DB_BACKENDS(LoginTest);

// ---- the forms -------------------------------------------------------------------------------------------

TEST_P(LoginTest, TheThreeFormsCarryTheirNamesTextsAndButtons)
{
    struct Caso
    {
        // Owned through the base type, because both password prompts derive from TfrmLogin and are
        // checked through its members.
        std::unique_ptr<TfrmLogin> form;
        const char* nome;
        const char* caption;
        const char* titulo;
        const char* info;
        const char* label;
        const char* ok;
    };
    // A row holds a unique_ptr and can't be copied, so the rows are moved in one by one; an
    // initializer list would have to copy them.
    std::vector<Caso> casos;
    casos.push_back({std::make_unique<TfrmLogin>(), "frmLogin", "Informe seu código de segurança", "Seja Bem-Vindo",
                     "Informe o código de acesso para entrar no sistema.", "Código de acesso:", "Entrar"});
    casos.push_back({std::make_unique<TfrmPedeSenhaOperador>(), "frmPedeSenhaOperador", "Informe a senha de acesso",
                     "Informe sua senha de acesso", "Informe sua senha de acesso para concluir o processo.",
                     "Senha de acesso:", "OK"});
    casos.push_back({std::make_unique<TfrmPedeUsuarioESenhaOperador>(), "frmPedeUsuarioESenhaOperador",
                     "Usuário e senha", "Informe sua senha de acesso",
                     "Informe sua senha de acesso para concluir o processo.", "Senha de acesso:", "OK"});
    // The forms are never shown here, so what is checked is what construction alone gives them.
    for (const Caso& c : casos) {
        TfrmLogin& f = *c.form;
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(S(f.objectName()), c.nome);
        EXPECT_EQ(S(f.windowTitle()), c.caption);
        EXPECT_EQ(f.size(), QSize(390, 229));
        EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(S(f.lblTitulo->Caption()), c.titulo);
        EXPECT_EQ(S(f.lblInfo->text()), c.info);
        EXPECT_EQ(S(f.Label1->text()), c.label);
        EXPECT_EQ(S(f.lblNFCe->text()), "CF-e/NFC-e");
        EXPECT_EQ(S(f.btnOk->Caption()), c.ok);
        EXPECT_EQ(S(f.btnCancela->Caption()), "Cancela");
        // Default and Cancel are the properties that tie the two buttons to Enter and Esc, the
        // keys the other tests press in the code field.
        EXPECT_TRUE(f.btnOk->Default());
        EXPECT_TRUE(f.btnCancela->Cancel());
        EXPECT_EQ(f.edtCodigo->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(f.edtCodigo->text().isEmpty());
        // The lookup goes by object name, so it fails when a control exists as a member but was
        // not given its name.
        for (const char* filho : {"lblTitulo", "lblInfo", "lblNFCe", "Label1", "edtCodigo", "btnOk", "btnCancela"})
            EXPECT_NE(f.findChild<QWidget*>(QString::fromLatin1(filho)), nullptr) << filho;
    }
}

// A picture needs an active window and some text in the field; the echo mode keeps that text
// masked in the result.
TEST_P(LoginTest, EachDialogIsRenderedToAPicture)
{
    std::vector<std::unique_ptr<TfrmLogin>> forms;
    forms.push_back(std::make_unique<TfrmLogin>());
    forms.push_back(std::make_unique<TfrmPedeSenhaOperador>());
    forms.push_back(std::make_unique<TfrmPedeUsuarioESenhaOperador>());
    for (auto& form : forms) {
        ASSERT_TRUE(controls_test::ShowActive(*form));
        QTest::keyClicks(form->edtCodigo, "021111");
        // Each form passes its own object name as the name of the picture, which keeps the three
        // apart. The size is the one the first test demands of the forms.
        shelltest::Retratar(*form, form->objectName(), QSize(390, 229));
        // Hidden before the next form is shown, so that only one dialog competes for activation.
        form->hide();
    }
}

// Builds the three mouse events by hand, because the press has to land on a child while the move
// and the release go to the form. The dialog must follow the distance in global coordinates, here
// 30 across and 20 down.
TEST_P(LoginTest, APressOnTheBodyDragsTheDialog)
{
    TfrmLogin form;
    ASSERT_TRUE(controls_test::ShowActive(form));
    const QPoint antes = form.pos();
    // On a label: the press goes on to the form's body.
    const QPointF local(10, 10);
    // The form moves under the pointer, so local positions shift during a drag. The distance is
    // therefore measured from this fixed global point.
    const QPointF global = form.lblInfo->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.lblInfo, &press);
    // A move names no button as its cause but reports the left one as held, which is the
    // difference between a drag and a plain pass of the mouse.
    QMouseEvent move(QEvent::MouseMove, form.mapFromGlobal(global + QPointF(30, 20)), global + QPointF(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &move);
    // For a release it is the other way round: the left button is the cause and none is held any
    // more.
    QMouseEvent release(QEvent::MouseButtonRelease, form.mapFromGlobal(global + QPointF(30, 20)),
                        global + QPointF(30, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &release);
    EXPECT_EQ(form.pos(), antes + QPoint(30, 20));
}

// ---- the login dialog ------------------------------------------------------------------------------------

TEST_P(LoginTest, RefusedCodesShowTheirMessageSelectTheTextAndKeepTheDialogOpen)
{
    const QString bloqueado = TfrmLogin::kMsgBloqueadoOutroUsuario;
    const QString invalida = TfrmLogin::kMsgSenhaInvalida;
    struct Caso
    {
        // 0 lets any user in. Any other value reserves the dialog for that user.
        int esperado; // TfrmLogin::CodigoUsuario
        QString digitado;
        QString mensagem;
    };
    // The first two digits are the user code and the rest is the password, letter case and blanks
    // included. With user 7 expected, the three last rows get the blocked message: it replaces the
    // plain one for another user's right code, and also for a missing or wrong password of user 7.
    const std::vector<Caso> casos = {
        {0, "07", invalida},          // a user code without password
        {0, "", invalida},            //
        {0, "011235", invalida},      // wrong password
        {0, "07ab7x", invalida},      // right password in the wrong letter case
        {0, "07Ab7x ", invalida},     // nothing is trimmed
        {0, "991234", invalida},      // no such user
        {0, "099999", invalida},      // another company's user
        {7, "011234", bloqueado},     // a right code of another user
        {7, "07", bloqueado},         //
        {7, "07Ab7y", bloqueado},     //
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(QStringLiteral("%1 '%2'").arg(c.esperado).arg(c.digitado)));
        // The observer adds to one list for the whole test, and each case expects exactly one
        // message.
        m_avisos.clear();
        TfrmLogin form;
        form.CodigoUsuario = c.esperado;
        ASSERT_TRUE(controls_test::ShowActive(form));
        Entrar(form, c.digitado);
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaLogin::Recusa);
        EXPECT_EQ(S(m_avisos[0].titulo), "AVISO IMPORTANTE");
        EXPECT_EQ(S(m_avisos[0].texto), S(c.mensagem));
        EXPECT_TRUE(form.isVisible());
        // 0 is the result of a dialog that has not been closed by OK or by Cancel.
        EXPECT_EQ(form.result(), 0);
        // The whole text has to be selected, trailing blank included, so that the next key
        // replaces it. For the empty code both sides are empty.
        EXPECT_EQ(S(form.edtCodigo->selectedText()), S(c.digitado));
        // In this dialog even an empty code counts as an attempt, unlike in the password prompt.
        EXPECT_EQ(form.Tentativas(), 1);
    }
    // Checked once after all the cases: none of the refusals may have written an operator.
    EXPECT_EQ(S(Attachment()), "<null>|<null>|<null>");
}

// An access code longer than any password, or with characters no column holds, is a
// refused code: the dialog's own message, nothing else.
TEST_P(LoginTest, OverLongAndOddCodesAreRefusedWithTheDialogsMessage)
{
    for (const auto& [nome, texto] : testutil::TextosQueNaoCabem()) {
        // Prefix 01 names an existing user, so the odd text goes in as that user's password.
        // Prefix 99 names nobody, which covers the path without a user.
        for (const QString& digitado : {QStringLiteral("01") + texto, QStringLiteral("99") + texto}) {
            // Only the first 12 characters go into the trace, because these texts can be very
            // long.
            SCOPED_TRACE(std::string(nome) + ": " + S(digitado.left(12)));
            m_avisos.clear();
            TfrmLogin form;
            ASSERT_TRUE(controls_test::ShowActive(form));
            Entrar(form, digitado);
            ASSERT_EQ(m_avisos.size(), 1u);
            // The kind matters as much as the text: a database complaint about the value would
            // arrive as Erro, not as Recusa.
            EXPECT_EQ(m_avisos[0].tipo, TCaixaLogin::Recusa);
            EXPECT_EQ(S(m_avisos[0].texto), S(TfrmLogin::kMsgSenhaInvalida));
            EXPECT_EQ(form.result(), 0);
        }
    }
}

TEST_P(LoginTest, AShortCodeIsRefusedWithoutReadingTheDatabase)
{
    TfrmLogin form;
    ASSERT_TRUE(controls_test::ShowActive(form));
    // The users and the connection are taken away while the dialog is open. From here on a read of
    // the database ends in an error box, so a plain refusal shows that none was tried.
    data::FreeUsuarios();
    data::Connection().Close();

    Entrar(form, "07");
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(m_avisos[0].tipo, TCaixaLogin::Recusa);
    EXPECT_EQ(S(m_avisos[0].texto), "Senha inválida");

    // A full code does read it: the closed connection's error is shown and logged.
    Entrar(form, "071234");
    // The list is not cleared in between, so the second message is at index 1.
    ASSERT_EQ(m_avisos.size(), 2u);
    EXPECT_EQ(m_avisos[1].tipo, TCaixaLogin::Erro);
    EXPECT_TRUE(form.isVisible());
}

TEST_P(LoginTest, ANonNumericUserCodeIsAnErrorThatLeavesTheDialogWaiting)
{
    // A letter in either of the first two places is enough to make the user code invalid.
    for (const QString& digitado : {QStringLiteral("ab123"), QStringLiteral("1a999"), QStringLiteral("x71234")}) {
        SCOPED_TRACE(S(digitado));
        m_avisos.clear();
        m_log->Limpar();
        TfrmLogin form;
        ASSERT_TRUE(controls_test::ShowActive(form));
        Entrar(form, digitado);
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaLogin::Erro);
        EXPECT_EQ(S(m_avisos[0].texto), "Código inválido");
        // An error carries the application's name as its title, while a refusal carries AVISO
        // IMPORTANTE.
        EXPECT_EQ(m_avisos[0].titulo, QGuiApplication::applicationDisplayName());
        EXPECT_TRUE(m_log->Contem(core::LogLevel::Error, "Código inválido"));
        EXPECT_TRUE(form.isVisible());
        // A malformed code is not counted, so typing errors of this kind don't bring the operator
        // closer to the attempt limit.
        EXPECT_EQ(form.Tentativas(), 0);
        // Looks for what follows the two characters of the user code, such as 123 out of ab123.
        EXPECT_TRUE(LinhasCom(digitado.mid(2)).isEmpty()) << "the typed text is never logged";
    }
}

TEST_P(LoginTest, AnAcceptedCodeClosesWithOkAndRecordsTheOperatorOnTheAttachmentRow)
{
    struct Caso
    {
        int esperado;
        QString digitado;
        QString linha;
    };
    // The third row has user 7 both expected and typed, the counterpart of the blocked rows in the
    // refusal table.
    const std::vector<Caso> casos = {
        {0, "011234", "SUPERVISOR|01|1"},
        {0, "021111", "OPERADOR|01|2"},
        {7, "07Ab7x", "CAIXA SETE|01|7"},
        {0, "08Zq8#kw", "D'AVILA|01|8"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.digitado));
        // Blanks the row again, so that a login that writes nothing can't pass on what the
        // previous case left there.
        ExecCommitted("update mon_attachments set mon_username = null, cod_empresa = null, cod_usuario = null");
        m_avisos.clear();
        TfrmLogin form;
        form.CodigoUsuario = c.esperado;
        ASSERT_TRUE(controls_test::ShowActive(form));
        Entrar(form, c.digitado);
        EXPECT_TRUE(m_avisos.empty());
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), ui::mrOk);
        EXPECT_EQ(S(Attachment()), S(c.linha));
    }
}

// Recording the operator is secondary to the login: a failure there goes to the log and neither
// stops the operator nor shows a message.
TEST_P(LoginTest, ALockedAttachmentRowIsLoggedAndTheLoginStillSucceeds)
{
    auto other = OpenOther();
    auto session = other->NewSession();
    session->StartTransaction();
    auto query = session->NewConsulta();
    query->GetSQL().SetText(QStringLiteral("update mon_attachments set mon_username = 'OUTRO' where mon_attachment_id = %1")
                                .arg(kAttachment));
    // Executed but not committed, so this second session holds the row while the dialog tries to
    // update it.
    query->Execute();

    m_log->Limpar();
    TfrmLogin form;
    ASSERT_TRUE(controls_test::ShowActive(form));
    Entrar(form, "021111");
    EXPECT_EQ(form.result(), ui::mrOk);
    EXPECT_TRUE(m_avisos.empty()) << "nothing is shown";
    // One line of level Error is enough; its text depends on the database and is not compared.
    bool erro = false;
    for (const auto& [nivel, linha] : m_log->Linhas())
        erro = erro || nivel == core::LogLevel::Error;
    EXPECT_TRUE(erro);

    // The query is released before the rollback. Afterwards the row is all null, which shows that
    // neither OUTRO nor the operator's name was kept.
    query.reset();
    session->Rollback();
    EXPECT_EQ(S(Attachment()), "<null>|<null>|<null>");
}

TEST_P(LoginTest, ExecutarReplacesTheTextsAndReturnsTheTypedCodeOnlyOnOk)
{
    // Starts with a text of its own, so that both a replaced and an untouched argument can be
    // recognised.
    QString codigo = "antes";
    {
        // Executar doesn't return until the dialog closes, so the typing must be arranged before
        // the call.
        controls_test::WhenModal<TfrmLogin> modal([](TfrmLogin* f) {
            EXPECT_EQ(S(f->lblTitulo->Caption()), "Caixa Bloqueado");
            EXPECT_EQ(S(f->lblInfo->text()), "Informe seu código de acesso para desbloquear o sistema.");
            EXPECT_EQ(f->CodigoUsuario, 2);
            Entrar(*f, "021111");
        });
        EXPECT_TRUE(TfrmLogin::Executar(codigo, "Caixa Bloqueado",
                                        "Informe seu código de acesso para desbloquear o sistema.", 2));
        EXPECT_TRUE(modal.ran);
        EXPECT_FALSE(modal.timedOut);
    }
    EXPECT_EQ(S(codigo), "021111");

    // Blank texts keep the defaults; Esc cancels after a refusal and leaves the text alone.
    {
        // A second helper in its own scope, for a second dialog. It makes one refused try first,
        // so the Esc comes from a dialog that already has text and an attempt behind it.
        controls_test::WhenModal<TfrmLogin> modal([](TfrmLogin* f) {
            EXPECT_EQ(S(f->lblTitulo->Caption()), "Seja Bem-Vindo");
            EXPECT_EQ(S(f->lblInfo->text()), "Informe o código de acesso para entrar no sistema.");
            Entrar(*f, "029999");
            QTest::keyClick(f->edtCodigo, Qt::Key_Escape);
        });
        EXPECT_FALSE(TfrmLogin::Executar(codigo, "  ", " "));
        EXPECT_TRUE(modal.ran);
        EXPECT_FALSE(modal.timedOut);
    }
    // Still the code of the first run: the refused 029999 has not leaked into the caller's
    // variable.
    EXPECT_EQ(S(codigo), "021111");
}

TEST_P(LoginTest, TheRealMessageBoxIsTitledAvisoImportante)
{
    // Puts the real message screen in place of the recording one for the length of this test. The
    // refusal is therefore read from the box itself, not from m_avisos.
    core::TServicoTemporario<core::IMensagensOperador> tela(core::kMensagensOperador,
                                                            std::make_shared<ui::TMensagensOperadorTela>());
    TfrmLogin form;
    ASSERT_TRUE(controls_test::ShowActive(form));
    QString titulo;
    QString mensagem;
    // The texts are copied out while the box is open. Its done() then ends the modal wait, without
    // which the Enter sent by Entrar would not return.
    controls_test::WhenModal<ui::TfrmDlgMsgOperador> box([&](ui::TfrmDlgMsgOperador* b) {
        titulo = b->lblTitulo->Caption();
        mensagem = b->lblMensagem->text();
        b->done(ui::mrOk);
    });
    Entrar(form, "011111");
    EXPECT_TRUE(box.ran);
    EXPECT_EQ(S(titulo), "AVISO IMPORTANTE");
    EXPECT_EQ(S(mensagem), "Senha inválida");
    EXPECT_TRUE(form.isVisible());
}

// ---- the attempt limit -----------------------------------------------------------------------------------

TEST_P(LoginTest, TheDialogClosesAsCancelledAtTheAttemptLimit)
{
    struct Caso
    {
        int limite; // 0: the setting is absent
        int tentativasAteFechar;
    };
    // The case with the setting absent has to run first, because the later ones write the setting
    // and it stays written. That first case shows a limit of 5.
    for (const Caso c : {Caso{0, 5}, Caso{3, 3}, Caso{1, 1}}) {
        SCOPED_TRACE(c.limite);
        if (c.limite > 0)
            data::LocalConfig()->WriteInteger(shell::kChaveMaxTentativasAcesso, c.limite);
        m_avisos.clear();
        m_log->Limpar();
        TfrmLogin form;
        ASSERT_TRUE(controls_test::ShowActive(form));
        // Covers the tries before the last one, each of which must leave the dialog open: four for
        // a limit of 5, none for a limit of 1.
        for (int i = 1; i < c.tentativasAteFechar; ++i) {
            Entrar(form, "01Zq8#kw");
            ASSERT_TRUE(form.isVisible()) << i;
        }
        Entrar(form, "01Zq8#kw");
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), ui::mrCancel);
        // The closing try shows one message, not two: the refusal and the notice of the limit
        // share a text, so a limit of 3 gives 3 messages.
        ASSERT_EQ(m_avisos.size(), static_cast<size_t>(c.tentativasAteFechar));
        EXPECT_EQ(S(m_avisos.back().texto),
                  S("Senha inválida\n" + TfrmLogin::kMsgTentativasEsgotadas.arg(c.tentativasAteFechar)));
        // Each refusal is logged with the user code and never with the password.
        EXPECT_EQ(LinhasCom("(usuário 001)").size(), c.tentativasAteFechar);
        // The typed code joins user 1 with the password of user 8, so this fragment could reach
        // the log only from the typed password.
        EXPECT_TRUE(LinhasCom("Zq8").isEmpty());
    }
    // A limit of 0 allows any number of tries.
    data::LocalConfig()->WriteInteger(shell::kChaveMaxTentativasAcesso, 0);
    TfrmLogin form;
    ASSERT_TRUE(controls_test::ShowActive(form));
    // Eight tries go past the limit of 5 that an absent setting gives, which shows that a stored 0
    // is not treated as absent.
    for (int i = 0; i < 8; ++i)
        Entrar(form, "0100");
    EXPECT_TRUE(form.isVisible());
}

TEST_P(LoginTest, ExecutarAtTheLimitReturnsFalseAndKeepsTheText)
{
    data::LocalConfig()->WriteInteger(shell::kChaveMaxTentativasAcesso, 2);
    QString codigo = "antes";
    // The second refusal reaches the limit of 2 and closes the dialog, so the callback has nothing
    // left to press.
    controls_test::WhenModal<TfrmLogin> modal([](TfrmLogin* f) {
        Entrar(*f, "0211");
        Entrar(*f, "0211");
    });
    EXPECT_FALSE(TfrmLogin::Executar(codigo));
    EXPECT_TRUE(modal.ran);
    EXPECT_FALSE(modal.timedOut);
    EXPECT_EQ(S(codigo), "antes");
}

// ---- the password prompts --------------------------------------------------------------------------------

TEST_P(LoginTest, ThePasswordPromptWantsThePasswordAlone)
{
    // Here the user is known beforehand and set through CodigoUsuario; the field takes the
    // password alone.
    TfrmPedeSenhaOperador form;
    form.CodigoUsuario = 2;
    ASSERT_TRUE(controls_test::ShowActive(form));

    // An empty Enter is ignored and not counted, whereas the login dialog treats it as a refused
    // attempt.
    Entrar(form, ""); // nothing typed: nothing happens
    EXPECT_TRUE(m_avisos.empty());
    EXPECT_EQ(form.Tentativas(), 0);

    // The right password with the user code in front is refused, and the message tells the
    // operator to leave the code out.
    Entrar(form, "021111");
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(S(m_avisos[0].titulo), "AVISO IMPORTANTE");
    EXPECT_EQ(S(m_avisos[0].texto),
              "Senha inválida. Tente novamente informando apenas a senha sem o código do usuario.");
    EXPECT_EQ(S(form.edtCodigo->selectedText()), "021111");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(LinhasCom("1111").isEmpty());

    Entrar(form, "1111");
    EXPECT_EQ(form.result(), ui::mrOk);
    EXPECT_EQ(S(Attachment()), "<null>|<null>|<null>") << "no attachment update";
}

TEST_P(LoginTest, ThePasswordPromptReturnsThePasswordAndRefusesAMissingUser)
{
    // A user of -1 is rejected by an exception. No typing is arranged for this call, since no
    // dialog is expected to open.
    EXPECT_EQ(S(testutil::MessageOf<core::EValidationError>([] {
                  QString senha;
                  TfrmPedeSenhaOperador::Executar(senha, -1);
              })),
              "O código do usuário não foi informado, impossível continuar");

    QString senha = "antes";
    // One refused try and then the right one, which explains the single message counted below.
    controls_test::WhenModal<TfrmPedeSenhaOperador> modal([](TfrmPedeSenhaOperador* f) {
        EXPECT_EQ(f->CodigoUsuario, 7);
        EXPECT_EQ(S(f->lblTitulo->Caption()), "Entrada de operador");
        Entrar(*f, "07ab7x");
        Entrar(*f, "Ab7x");
    });
    EXPECT_TRUE(TfrmPedeSenhaOperador::Executar(senha, 7, "Entrada de operador"));
    EXPECT_TRUE(modal.ran);
    EXPECT_EQ(S(senha), "Ab7x");
    ASSERT_EQ(m_avisos.size(), 1u);

    // Without a user above 0 the refusal is the plain one.
    m_avisos.clear();
    // The form is used directly, because a missing user is something Executar checks. With user 0
    // the hint about leaving out the code is dropped.
    TfrmPedeSenhaOperador semUsuario;
    semUsuario.CodigoUsuario = 0;
    ASSERT_TRUE(controls_test::ShowActive(semUsuario));
    Entrar(semUsuario, "1234");
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(S(m_avisos[0].texto), "Senha inválida");
}

TEST_P(LoginTest, TheUserAndPasswordPromptAcceptsAnyUserWithoutTouchingTheAttachmentRow)
{
    struct Caso
    {
        QString digitado;
        bool aceito;
        // Of no meaning in accepted rows: there the empty braces give the first enumerator,
        // Recusa, so tipo is compared only for refused codes.
        TCaixaLogin tipo;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"021111", true, {}, {}},
        {"011234", true, {}, {}},
        {"021112", false, TCaixaLogin::Recusa, "Senha inválida"},
        {"02", false, TCaixaLogin::Recusa, "Senha inválida"},
        {"ab123", false, TCaixaLogin::Erro, "Código inválido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.digitado));
        m_avisos.clear();
        TfrmPedeUsuarioESenhaOperador form;
        ASSERT_TRUE(controls_test::ShowActive(form));
        Entrar(form, c.digitado);
        // Result and visibility must both follow aceito: an accepted code closes with OK, a
        // refused one leaves the dialog open.
        EXPECT_EQ(form.result() == ui::mrOk, c.aceito);
        EXPECT_EQ(form.isVisible(), !c.aceito);
        if (c.aceito) {
            EXPECT_TRUE(m_avisos.empty());
        } else {
            ASSERT_EQ(m_avisos.size(), 1u);
            EXPECT_EQ(m_avisos[0].tipo, c.tipo);
            EXPECT_EQ(S(m_avisos[0].texto), S(c.mensagem));
        }
    }
    EXPECT_EQ(S(Attachment()), "<null>|<null>|<null>");

    QString codigo;
    controls_test::WhenModal<TfrmPedeUsuarioESenhaOperador> modal(
        [](TfrmPedeUsuarioESenhaOperador* f) { Entrar(*f, "011234"); });
    EXPECT_TRUE(TfrmPedeUsuarioESenhaOperador::Executar(codigo, "Cancelar cupom"));
    EXPECT_EQ(S(codigo), "011234");
}

// ---- the program's login ---------------------------------------------------------------------------------

TEST_P(LoginTest, TheProgramsLoginChecksTheCodeOnTheGlobalUsersAndLogsTheOutcome)
{
    // One wording for whatever goes wrong, so the log doesn't tell an unknown user from a wrong
    // password.
    const QString falha = "Falha de Logon: Código do usuário e/ou senha inválido(s)";
    struct Caso
    {
        QString codigo;
        bool aceito;
        QString sucesso;
    };
    const std::vector<Caso> casos = {
        {"011234", true, "Sucesso de Logon: Usuario 001-SUPERVISOR"},
        {"021111", true, "Sucesso de Logon: Usuario 002-OPERADOR"},
        {"07Ab7x", true, "Sucesso de Logon: Usuario 007-CAIXA SETE"},
        {"07AB7X", false, {}},
        {"021112", false, {}},
        {"02", false, {}},
        {"991234", false, {}},
        {"ab1234", false, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.codigo));
        m_avisos.clear();
        m_log->Limpar();
        // Takes the complete code with no dialog to type it in, checks it once more and, when it
        // is right, moves the global users to that operator.
        EXPECT_EQ(shell::ConcluirLogin(c.codigo), c.aceito);
        if (c.aceito) {
            EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, c.sucesso));
            EXPECT_FALSE(m_log->Contem(core::LogLevel::Info, falha));
            EXPECT_TRUE(m_avisos.empty());
            // The first two digits give the expected user: 07 becomes 7.
            EXPECT_EQ(data::CodigoUsuarioAtual(), c.codigo.left(2).toInt());
        } else {
            EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, falha));
            ASSERT_EQ(m_avisos.size(), 1u);
            // Here even the non-numeric ab1234 ends in the denied access box. The split between
            // refusal and error belongs to the dialogs.
            EXPECT_EQ(m_avisos[0].tipo, TCaixaLogin::AcessoNegado);
            EXPECT_EQ(S(m_avisos[0].titulo), "Erro");
            EXPECT_EQ(S(m_avisos[0].texto), "Acesso Negado");
        }
    }
}

// The whole chain: the dialog accepts the code and writes the attachment row, then the login sets
// the global user and logs the success.
TEST_P(LoginTest, EfetuarLoginRunsTheDialogAndLeavesTheGlobalUsersOnTheOperator)
{
    {
        controls_test::WhenModal<TfrmLogin> modal([](TfrmLogin* f) {
            EXPECT_EQ(f->CodigoUsuario, 0);
            Entrar(*f, "021111");
        });
        EXPECT_TRUE(shell::EfetuarLogin());
        EXPECT_TRUE(modal.ran);
    }
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, "Sucesso de Logon: Usuario 002-OPERADOR"));
    EXPECT_EQ(data::CodigoUsuarioAtual(), 2);
    EXPECT_EQ(S(Attachment()), "OPERADOR|01|2");

    // Cancelled: no login, no log line of a failure.
    m_log->Limpar();
    {
        controls_test::WhenModal<TfrmLogin> modal([](TfrmLogin* f) { f->btnCancela->Click(); });
        EXPECT_FALSE(shell::EfetuarLogin());
        EXPECT_TRUE(modal.ran);
    }
    // Both the success line and the failure line contain this word, so neither may appear after a
    // cancel.
    EXPECT_TRUE(LinhasCom("Logon").isEmpty());
}

TEST_P(LoginTest, TheVerifierSeparatesRefusalsFromMalformedCodes)
{
    struct Caso
    {
        QString codigo;
        shell::TResultadoAcesso resultado;
        int codUsuario; // -1: left alone
    };
    using R = shell::TResultadoAcesso;
    // The user code is reported as soon as two digits and a password are there, whether or not
    // that user exists: 991234 gives 99 with a refusal. With 01 alone there is no password and the
    // variable is left alone. A result of 99 therefore says what was typed, not who was found.
    const std::vector<Caso> casos = {
        {"011234", R::Aceito, 1},   {"0112345", R::Recusado, 1}, {"01123", R::Recusado, 1},
        {"07ab7x", R::Recusado, 7}, {"01", R::Recusado, -1},     {"", R::Recusado, -1},
        {"ab123", R::CodigoInvalido, -1}, {"991234", R::Recusado, 99},
        // The right password of an inactive user.
        {"066666", R::Recusado, 6},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.codigo));
        // Starts at -1, a value no typed code can give, so an untouched variable shows.
        int cod = -1;
        EXPECT_EQ(shell::VerificarCodigoAcesso(c.codigo, cod), c.resultado);
        EXPECT_EQ(cod, c.codUsuario);
    }
}

} // namespace
