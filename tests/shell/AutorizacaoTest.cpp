// Supervisor approval, the authorisation dialog and the user search on a real database,
// driven by real key events: who is approved without a dialog, the supervisor list and its
// check (inactive supervisors, wrong passwords, errors halfway, the attempt limit) with the
// current user never moved; the authorisation dialog's leave-code check, placeholder, user
// search, OK re-check and messages; the search's options, fields and bound text.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "Retrato.h"
#include "../data/DataLayerFixture.h"
#include "../ui/ControlsTestUtil.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/VarConst.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "shell/Autorizacao.h"
#include "shell/Login.h"
#include "tests/CapturaLog.h"
#include "data/Connection.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "ui/DlgMsgOperador.h"
#include "ui/PasswordDialog.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"
#include "ui/zvLabel.h"

namespace {

using core::Variant;
using shell::TfrmDlgAutorizacaoCaixa;
using shell::TfrmDlgCustomAutorizacao;
using shell::TfrmDlgPesquisaUsuario;
using testutil::S;

// Closes the dialog when the test's action leaves it open (a failed assertion returns
// early), so that a fault fails the test instead of hanging it.
struct FecharAoSair
{
    QDialog* dialogo;
    // The destructor also runs when an ASSERT in the callback returns early, because that return
    // leaves just the callback and the modal loop would go on waiting. The guard does not own the
    // dialog; it is declared first in the callback so that it acts after whatever the test did.
    ~FecharAoSair()
    {
        // A dialog the test has already closed keeps the result it ended with; calling done again
        // would turn an accepted dialog into a rejected one.
        if (dialogo->isVisible())
            dialogo->done(QDialog::Rejected);
    }
};

// The boxes of these dialogs: "Aviso" with the information or the warning icon, the operator
// box of an error raised out of a handler, and the operator box of a refused password.
enum class TCaixaAutorizacao { Informacao, Advertencia, Erro, Operador, Outro };

// The message type alone does not name the box: an Informacao message counts as Operador when its
// form is the operator's and as Informacao otherwise. The form is therefore looked at before the
// type, and a combination the tests do not expect becomes Outro, which makes a comparison fail
// instead of passing for a similar box.
TCaixaAutorizacao TipoDoAviso(const testutil::TMensagemOperador& m)
{
    // Questions are sorted out first, since one with a matching form and type would otherwise
    // count as a plain notice.
    if (m.pergunta)
        return TCaixaAutorizacao::Outro;
    if (m.forma == core::TFormaMensagem::Operador)
        return m.tipo == core::TTipoMensagem::Erro          ? TCaixaAutorizacao::Erro
               : m.tipo == core::TTipoMensagem::Informacao ? TCaixaAutorizacao::Operador
                                                           : TCaixaAutorizacao::Outro;
    return m.tipo == core::TTipoMensagem::Informacao ? TCaixaAutorizacao::Informacao
           : m.tipo == core::TTipoMensagem::Aviso    ? TCaixaAutorizacao::Advertencia
                                                     : TCaixaAutorizacao::Outro;
}

// Serves both as the record of a message that was shown and as the expected message in the
// leave-code table. Both sides fill it with braces, so the order of the fields matters.
struct TAviso
{
    TCaixaAutorizacao tipo;
    QString titulo;
    QString texto;
};

// Seeds two companies, nine users and a group, then makes user 2, the operator without access to
// ABRIRCAIXA, the current user. Tests compare the boxes gathered in m_avisos and the lines
// captured in m_log, and use EsperarUsuarioAtualOperador to see that an approval did not switch
// the user.
class AutorizacaoTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        m_log = InstalarCapturaLog();
        StartGlobal();
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('01', 'LOJA UM')");
        ExecCommitted("insert into cademp (acodemp, arazaosocial) values ('02', 'LOJA DOIS')");
        //      code  name             password   company sup  supcx inactive kind
        Usuario(0, "ADMINISTRADOR", "0000", "01", "F", "F", "F", "U");
        Usuario(1, "SUPERVISOR", "1234", "01", "T", "F", "F", "U");
        Usuario(2, "OPERADOR", "1111", "01", "F", "F", "F", "U");
        Usuario(3, "SUPERCX", "3333", "01", "F", "T", "F", "U");
        // Both supervisor flags are set, so nothing but the inactive flag can keep this user out
        // of the supervisor list and the supervisor check.
        Usuario(4, "SUPINATIVO", "4444", "01", "T", "T", "T", "U");
        Usuario(5, "COM PERMISSAO", "5555", "01", "F", "F", "F", "U");
        Usuario(6, "INATIVO", "6666", "01", "F", "F", "T", "U");
        // The quote in the name exercises the user search, and the mixed-case password the
        // comparison of passwords: zq7# has to be refused where Zq7# is accepted.
        Usuario(7, "D'AVILA", "Zq7#", "01", "F", "F", "F", "U");
        // The one user of company 02 while company 01 is current: the authorisation dialog reports
        // code 9 as not registered, although the user search lists it.
        Usuario(9, "OUTRA LOJA", "9999", "02", "F", "F", "F", "U");
        Usuario(20, "GRUPO CAIXA", "", "01", "F", "F", "F", "G");
        // 5 and the inactive 6 hold the permission themselves; 7 through its group.
        ExecCommitted("insert into tabperm (acodusuario, acodprograma, lacessar) values (5, 'ABRIRCAIXA', 'T')");
        // With the right granted, a refusal of user 6 can come from the inactive flag and not from
        // a missing permission.
        ExecCommitted("insert into tabperm (acodusuario, acodprograma, lacessar) values (6, 'ABRIRCAIXA', 'T')");
        ExecCommitted("insert into tabperm (acodusuario, acodprograma, lacessar) values (20, 'ABRIRCAIXA', 'T')");
        // User 7 has no permission row of its own, so it is authorised through this link to group
        // 20 or not at all.
        ExecCommitted("insert into usuarios_grupos (usuario_id, grupo_id) values (7, 20)");
        // A right other than access is no authorisation.
        ExecCommitted("insert into tabperm (acodusuario, acodprograma, lconsultar) values (2, 'ABRIRCAIXA', 'T')");

        // The rows above are already committed here, and the steps below count on them: company 01
        // has to become the current one and user 2 has to be found.
        data::CreateEmpresas();
        ASSERT_EQ(data::EmpresaAtual(), "01");
        data::CreateUsuarios();
        // Localizar moves the current user of the global module. Starting from user 2 gives
        // EsperarUsuarioAtualOperador its fixed point; a test that needs another user calls
        // Localizar itself.
        ASSERT_TRUE(data::Usuarios()->Localizar(Variant(2)));
        ASSERT_EQ(data::CodigoUsuarioAtual(), 2);
        // Attached at the end of the set-up, so messages raised while the data is being prepared
        // are not counted. From here on each message adds one entry to m_avisos, which is why
        // tests with several cases clear the list between them.
        m_operador->observar = [this](const testutil::TMensagemOperador& m) {
            m_avisos.push_back({TipoDoAviso(m), m.titulo, m.texto});
        };
    }

    // Undoes the set-up roughly backwards: users before companies, then the log capture and the
    // constants, and the base fixture last because it was started first.
    void TearDown() override
    {
        data::FreeUsuarios();
        data::FreeEmpresas();
        RemoverCapturaLog(m_log);
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // Inserts one user through a connection and session of its own and commits, so the row does
    // not depend on a transaction of the connection under test. The values are bound as
    // parameters, which lets a name such as D'AVILA go in without escaping.
    void Usuario(int codigo, const QString& nome, const QString& senha, const QString& empresa, const char* sup,
                 const char* supcx, const char* inativo, const char* tipo) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText("insert into usuarios (acodusuario, anomeusuario, asenha, acodempresa, lsupervisor,"
                                " lsupervisordecx, inativo, tipo) values (:c, :n, :s, :e, :sup, :supcx, :i, :t)");
        query->ParamByName("c").SetValue(Variant(codigo));
        query->ParamByName("n").SetValue(Variant(nome));
        // The column receives the form SenhaParaArmazenar gives, while the tests type the plain
        // password; storing the plain text here would not match how the program keeps it.
        query->ParamByName("s").SetValue(Variant(data::SenhaParaArmazenar(senha)));
        query->ParamByName("e").SetValue(Variant(empresa));
        query->ParamByName("sup").SetValue(Variant(QString::fromLatin1(sup)));
        query->ParamByName("supcx").SetValue(Variant(QString::fromLatin1(supcx)));
        query->ParamByName("i").SetValue(Variant(QString::fromLatin1(inativo)));
        query->ParamByName("t").SetValue(Variant(QString::fromLatin1(tipo)));
        query->Execute();
        // The query is released while its session still exists and before that session commits.
        query.reset();
        session->Commit();
    }

    // The global module still on the operator who logged in, with that operator's rights.
    static void EsperarUsuarioAtualOperador()
    {
        // Code and name alone would miss a change of rights behind an unchanged user. Among the
        // seeded users, just number 2 may consult ABRIRCAIXA without having access to it, so the
        // last two checks notice rights loaded for somebody else.
        EXPECT_EQ(data::CodigoUsuarioAtual(), 2);
        EXPECT_EQ(S(data::Usuarios()->GetNome()), "OPERADOR");
        EXPECT_FALSE(data::Usuarios()->GetPermissoes().PodeAcessar("ABRIRCAIXA"));
        EXPECT_TRUE(data::Usuarios()->GetPermissoes().PodeConsultar("ABRIRCAIXA"));
    }

    // Looks through the captured lines of every level, with upper and lower case told apart. The
    // missing level filter matters to the tests that expect an empty list, such as those searching
    // for a typed password.
    QStringList LinhasCom(const QString& texto) const
    {
        QStringList linhas;
        for (const auto& [nivel, linha] : m_log->Linhas())
            if (linha.contains(texto))
                linhas << linha;
        return linhas;
    }

    // A dialog for ABRIRCAIXA, shown and active, the focus in the code.
    static std::unique_ptr<TfrmDlgAutorizacaoCaixa> Abrir()
    {
        // The permission is set before the dialog is shown. The caller receives the dialog already
        // open and drives it in plain sequence, without a WhenModal callback; it closes when the
        // returned pointer is destroyed, if the test has not closed it before.
        auto form = std::make_unique<TfrmDlgAutorizacaoCaixa>();
        form->SetPermissaoNecessaria("ABRIRCAIXA");
        EXPECT_TRUE(controls_test::ShowActive(*form));
        EXPECT_EQ(QApplication::focusWidget(), form->edtCodigo);
        return form;
    }

    // Types the code over the selected one and leaves the field with Tab.
    static void DigitarCodigo(TfrmDlgCustomAutorizacao& form, const QString& codigo)
    {
        // The field opens holding the code 1, so its content is selected and deleted first. Typing
        // over the selection would do for a real code, but an empty code has no keys to type and
        // the old one would stay.
        form.edtCodigo->selectAll();
        QTest::keyClick(form.edtCodigo, Qt::Key_Delete);
        QTest::keyClicks(form.edtCodigo, codigo);
        // Tab sets off the check made on leaving the code. With a good code the focus ends in the
        // password, with a refused one it is back in the code, so callers look at the focus to
        // learn which happened.
        QTest::keyClick(form.edtCodigo, Qt::Key_Tab);
    }

    // Code, Tab, password, Enter: the way an operator fills the dialog.
    static void Preencher(TfrmDlgCustomAutorizacao& form, const QString& codigo, const QString& senha)
    {
        DigitarCodigo(form, codigo);
        // Keeps the password from being typed into the code field when the code was refused. The
        // ASSERT leaves this helper and not the calling test, which goes on to its own checks.
        ASSERT_EQ(QApplication::focusWidget(), form.edtSenha);
        QTest::keyClicks(form.edtSenha, senha);
        QTest::keyClick(form.edtSenha, Qt::Key_Return);
    }

    std::shared_ptr<CapturaLog> m_log;
    std::vector<TAviso> m_avisos;
    // Its observer writes to m_avisos. Being declared after that vector, it is destroyed before
    // it.
    testutil::TMensagensTemporarias m_operador;
};

PDV_DB_BACKENDS(AutorizacaoTest);

// ---- supervisor approval --------------------------------------------------------------------------------

TEST_P(AutorizacaoTest, ASupervisorAsCurrentUserIsApprovedWithoutADialog)
{
    ASSERT_TRUE(data::Usuarios()->Localizar(Variant(1)));
    // No dialog is expected. Should one open all the same, the callback rejects it, and the test
    // fails on senha.ran instead of waiting for a user.
    controls_test::WhenModal<ui::TfrmSenha> senha([](ui::TfrmSenha* f) { f->done(QDialog::Rejected); });
    // A value no user has, so the comparison below proves that the approval wrote the name.
    QString nome = "antes";
    EXPECT_TRUE(shell::SolicitarSenhaSupervisor(nome));
    EXPECT_FALSE(senha.ran) << "no dialog";
    EXPECT_EQ(S(nome), "SUPERVISOR");
    EXPECT_EQ(data::CodigoUsuarioAtual(), 1);
}

TEST_P(AutorizacaoTest, AnyoneElseGetsTheActiveSupervisorsAndTheCurrentUserNeverMoves)
{
    // A till supervisor as current user is no supervisor of its own: the dialog comes.
    for (int atual : {2, 3}) {
        SCOPED_TRACE(atual);
        ASSERT_TRUE(data::Usuarios()->Localizar(Variant(atual)));
        // Filled inside the callback and compared once the dialog has closed. The expected order,
        // SUPERVISOR then SUPERCX, follows the codes 1 and 3; by name SUPERCX would come first.
        QStringList lista;
        controls_test::WhenModal<ui::TfrmSenha> modal([&](ui::TfrmSenha* f) {
            FecharAoSair fechar{f};
            ASSERT_TRUE(controls_test::ShowActive(*f));
            for (int i = 0; i < f->cboUsuarios->count(); ++i)
                lista << f->cboUsuarios->itemText(i);
            EXPECT_EQ(f->cboUsuarios->currentIndex(), 0);
            QTest::keyClick(f->edtSenha, Qt::Key_Escape);
        });
        QString nome;
        EXPECT_FALSE(shell::SolicitarSenhaSupervisor(nome));
        EXPECT_TRUE(modal.ran);
        // Neither the inactive supervisor nor anybody who is no supervisor.
        EXPECT_EQ(S(lista.join(u'|')), "SUPERVISOR|SUPERCX");
        EXPECT_EQ(data::CodigoUsuarioAtual(), atual);
    }

    ASSERT_TRUE(data::Usuarios()->Localizar(Variant(2)));
    // The lines counted at the end must come from this part alone, not from the dialogs cancelled
    // in the loop above.
    m_log->Limpar();
    controls_test::WhenModal<ui::TfrmSenha> modal([&](ui::TfrmSenha* f) {
        FecharAoSair fechar{f};
        // A modal dialog is not active at once on every platform: keys need it.
        ASSERT_TRUE(controls_test::ShowActive(*f));
        // Entry 1 is SUPERCX, as the list checked above shows. The dialog opens on entry 0, so
        // this also proves that the chosen user is the one checked.
        f->cboUsuarios->setCurrentIndex(1);
        // One digit away from the right password, and a text that no seeded user has as a
        // password, so finding it in the log could mean nothing but the typed one.
        QTest::keyClicks(f->edtSenha, "3334");
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        // Refused: the box, the dialog still open, the current user where it was.
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaAutorizacao::Operador);
        EXPECT_EQ(S(m_avisos[0].titulo), "Aviso");
        EXPECT_EQ(S(m_avisos[0].texto), S(shell::kMsgSenhaInvalidaCapsLock));
        EXPECT_TRUE(f->isVisible());
        EsperarUsuarioAtualOperador();
        // Emptied first so that whatever the refusal left in the field cannot mix with the second
        // password.
        f->edtSenha->clear();
        QTest::keyClicks(f->edtSenha, "3333");
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
    });
    QString nome;
    EXPECT_TRUE(shell::SolicitarSenhaSupervisor(nome));
    EXPECT_TRUE(modal.ran);
    EXPECT_FALSE(modal.timedOut);
    EXPECT_EQ(S(nome), "SUPERCX");
    // Still the one box from the wrong password: the accepted attempt shows nothing.
    EXPECT_EQ(m_avisos.size(), 1u);
    EsperarUsuarioAtualOperador();
    EXPECT_EQ(LinhasCom("Falha na autorização do supervisor: Senha inválida. Código do Usuário = 3").size(), 1);
    EXPECT_TRUE(LinhasCom("3334").isEmpty()) << "the typed password is never logged";
    EXPECT_TRUE(LinhasCom("SUPERCX").isEmpty()) << "the user by code only";
}

TEST_P(AutorizacaoTest, TheSupervisorCheckAcceptsOnlyAnActiveSupervisorWithTheExactPassword)
{
    struct Caso
    {
        QString nome;
        QString senha;
        bool valido;
        QString motivo; // of the log line, when refused
    };
    // Each refused row has one reason to fail. SUPINATIVO and OPERADOR come with their right
    // passwords, so the inactive flag and the missing supervisor flags decide; SUPERVISOR fails by
    // a single trailing space. A name that is not found is logged with the code -1, as there is no
    // user to tell.
    const std::vector<Caso> casos = {
        {"SUPERVISOR", "1234", true, {}},
        {"supervisor", "1234", true, {}}, // the name is upper-cased
        {"SUPERCX", "3333", true, {}},
        {"SUPERVISOR", "1234 ", false, "Senha inválida. Código do Usuário = 1"},
        {"SUPERVISOR", "", false, "Senha inválida. Código do Usuário = 1"},
        {"SUPINATIVO", "4444", false, "Usuário inativo. Código do Usuário = 4"},
        {"OPERADOR", "1111", false, "Usuário não é supervisor. Código do Usuário = 2"},
        {"NINGUEM", "1234", false, "Usuário não encontrado. Código do Usuário = -1"},
        {"", "", false, "Usuário não encontrado. Código do Usuário = -1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.nome + "/" + c.senha));
        m_avisos.clear();
        m_log->Limpar();
        // Starts as the opposite of the expected answer, so a check that returns without setting
        // it fails in both directions.
        bool valido = !c.valido;
        shell::zvPwdDlgValidate(c.nome, c.senha, valido);
        EXPECT_EQ(valido, c.valido);
        EsperarUsuarioAtualOperador();
        if (c.valido) {
            EXPECT_TRUE(m_avisos.empty());
            continue;
        }
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaAutorizacao::Operador);
        EXPECT_EQ(S(m_avisos[0].titulo), "Aviso");
        // The operator reads the same text whatever the cause, be it an unknown name, an inactive
        // user or a wrong password. The cause goes to the log line checked next.
        EXPECT_EQ(S(m_avisos[0].texto), S(shell::kMsgSenhaInvalidaCapsLock));
        EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, "Falha na autorização do supervisor: " + c.motivo));
    }
}

// A supervisor's name or password no column holds is refused with the prompt's own
// message: the name is simply not found.
TEST_P(AutorizacaoTest, OverLongAndOddNamesAreNotFound)
{
    for (const auto& [nome, texto] : testutil::TextosQueNaoCabem()) {
        // Each odd text is tried twice: as the name with a real password, then as the password of
        // a real supervisor. Both must end as an ordinary refusal with one box; an exception from
        // the lookup would fail the test.
        for (const auto& [usuario, senha] : {std::pair{texto, QStringLiteral("1234")}, std::pair{QStringLiteral("SUPERVISOR"), texto}}) {
            SCOPED_TRACE(std::string(nome) + ": " + S(usuario.left(12)));
            m_avisos.clear();
            bool valido = true;
            shell::zvPwdDlgValidate(usuario, senha, valido);
            EXPECT_FALSE(valido);
            ASSERT_EQ(m_avisos.size(), 1u);
            EXPECT_EQ(S(m_avisos[0].texto), S(shell::kMsgSenhaInvalidaCapsLock));
        }
    }
}

TEST_P(AutorizacaoTest, AValidationThatFailsHalfwayLeavesTheCurrentUserAlone)
{
    // The database gone under the prompt: the lookup itself fails.
    data::Connection().Close();
    // The call is expected to throw, so the value left here is not looked at.
    bool valido = true;
    EXPECT_THROW(shell::zvPwdDlgValidate(QStringLiteral("SUPERVISOR"), "1234", valido), std::exception);
    // Opened again before going on, because the dialog below has to load its list of supervisors.
    data::Connection().Open();
    EsperarUsuarioAtualOperador();

    // In the dialog: the error is shown, the dialog stays, the operator stays the current user.
    controls_test::WhenModal<ui::TfrmSenha> modal([&](ui::TfrmSenha* f) {
        FecharAoSair fechar{f};
        // A modal dialog is not active at once on every platform: keys need it.
        ASSERT_TRUE(controls_test::ShowActive(*f));
        // Adding the name and choosing the last entry makes the selection independent of what the
        // list has loaded.
        f->cboUsuarios->addItem(QStringLiteral("SUPERVISOR"));
        f->cboUsuarios->setCurrentIndex(f->cboUsuarios->count() - 1);
        QTest::keyClicks(f->edtSenha, "1234");
        // The connection is down just for the click. The list has been loaded by then, and the
        // click runs its handler before returning, so the lookup fails while the checks that
        // follow have a database again.
        data::Connection().Close();
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        data::Connection().Open();
        ASSERT_EQ(m_avisos.size(), 1u);
        // An error box, not the operator box of a refused password: a lookup that could not run
        // must not be told to the operator as a wrong password.
        EXPECT_EQ(m_avisos[0].tipo, TCaixaAutorizacao::Erro);
        EXPECT_TRUE(f->isVisible());
        EsperarUsuarioAtualOperador();
        QTest::keyClick(f->edtSenha, Qt::Key_Escape);
    });
    QString nome;
    EXPECT_FALSE(shell::SolicitarSenhaSupervisor(nome));
    EXPECT_TRUE(modal.ran);
    EsperarUsuarioAtualOperador();
}

TEST_P(AutorizacaoTest, TheSupervisorDialogClosesAsCancelledAtTheAttemptLimit)
{
    struct Caso
    {
        int limite; // 0: the setting is absent
        int tentativas;
    };
    // The order of the cases counts. The first needs the setting absent and expects the limit of
    // five; the second writes a limit of 2, and nothing in the loop removes it afterwards.
    for (const Caso c : {Caso{0, 5}, Caso{2, 2}}) {
        SCOPED_TRACE(c.limite);
        if (c.limite > 0)
            data::LocalConfig()->WriteInteger(shell::kChaveMaxTentativasAcesso, c.limite);
        m_avisos.clear();
        int abertas = 0;
        controls_test::WhenModal<ui::TfrmSenha> modal([&](ui::TfrmSenha* f) {
            FecharAoSair fechar{f};
            ASSERT_TRUE(controls_test::ShowActive(*f));
            for (int i = 0; i < c.tentativas; ++i) {
                // A dialog that closes too soon ends the loop early, so abertas stays below the
                // expected number: closing after the first refusal with a limit of 2 would give 1.
                if (!f->isVisible())
                    break;
                ++abertas;
                f->edtSenha->clear();
                QTest::keyClicks(f->edtSenha, "0000");
                QTest::mouseClick(f->btnOk, Qt::LeftButton);
            }
        });
        QString nome;
        EXPECT_FALSE(shell::SolicitarSenhaSupervisor(nome));
        EXPECT_FALSE(modal.timedOut);
        EXPECT_EQ(abertas, c.tentativas);
        ASSERT_EQ(m_avisos.size(), static_cast<size_t>(c.tentativas));
        // Reaching the limit adds no box of its own. The last refusal carries both texts, the
        // usual message and, after a line break, the one with the number of attempts; with a limit
        // of 2 there are two boxes and the second has both lines.
        EXPECT_EQ(S(m_avisos.back().texto),
                  S(shell::kMsgSenhaInvalidaCapsLock + "\n" +
                    shell::TfrmLogin::kMsgTentativasEsgotadas.arg(c.tentativas)));
        EsperarUsuarioAtualOperador();
    }
}

// ---- the authorisation dialog ---------------------------------------------------------------------------

TEST_P(AutorizacaoTest, TheDialogsCarryTheirNamesAndTexts)
{
    TfrmDlgCustomAutorizacao custom;
    EXPECT_EQ(S(custom.objectName()), "frmDlgCustomAutorizacao");
    EXPECT_EQ(S(custom.windowTitle()), "Autorizar operação");
    // The general dialog keeps the window frame; the till's version checked below has none, draws
    // its own title and is moved by dragging its body.
    EXPECT_FALSE(custom.windowFlags().testFlag(Qt::FramelessWindowHint));

    TfrmDlgAutorizacaoCaixa f;
    f.SetPermissaoNecessaria("ABRIRCAIXA");
    EXPECT_EQ(S(f.objectName()), "frmDlgAutorizacaoCaixa");
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(S(f.lblTitulo->Caption()), "Autorizar operação");
    EXPECT_EQ(S(f.lblTituloJanela->text()), "Executar como usuário diferente");
    EXPECT_EQ(S(f.lblMsg->text()), "Acesso Negado!");
    EXPECT_EQ(S(f.lblPermissaoNecessaria->text()), "Permissão Necessaria:");
    // Built from the bare code given above: the code, a hyphen and the description of the
    // permission.
    EXPECT_EQ(S(f.edtPermissaoNecessaria->text()), "ABRIRCAIXA-Abrir Caixa");
    EXPECT_TRUE(f.edtPermissaoNecessaria->isReadOnly());
    EXPECT_EQ(S(f.lblInfo->text()), "É necessário que alguém com autoridade para autorizar esta operação o faça");
    EXPECT_EQ(S(f.grpCredenciais->title()), "Informe suas credenciais");
    EXPECT_EQ(S(f.lblCodigo->text()), "Operador:");
    EXPECT_EQ(S(f.edtCodigo->text()), "1");
    EXPECT_EQ(S(f.edtCodigo->toolTip()), "Código do usuário");
    EXPECT_EQ(S(f.spdFindUsuario->toolTip()), "Clique aqui para pesquisar os Usuários.");
    EXPECT_TRUE(f.lblNomeUsuario->text().isEmpty());
    EXPECT_EQ(S(f.lblSenha->text()), "Senha:");
    EXPECT_EQ(S(f.edtSenha->toolTip()), "Senha do usuário");
    EXPECT_EQ(S(f.btnOk->Caption()), "Ok");
    EXPECT_TRUE(f.btnCancela->Cancel());
    // Searching by object name, besides the member pointers used above, makes a control that lost
    // its name or its parent fail with that name in the output.
    for (const char* filho : {"lblTitulo", "lblTituloJanela", "lblMsg", "lblPermissaoNecessaria",
                              "edtPermissaoNecessaria", "lblInfo", "grpCredenciais", "lblCodigo", "edtCodigo",
                              "spdFindUsuario", "lblNomeUsuario", "lblSenha", "edtSenha", "btnOk", "btnCancela"})
        EXPECT_NE(f.findChild<QWidget*>(QString::fromLatin1(filho)), nullptr) << filho;

    // A permission nobody could hold is a fault of the caller.
    EXPECT_THROW(f.SetPermissaoNecessaria("NAO_EXISTE"), core::EArgumentoInvalido);
}

TEST_P(AutorizacaoTest, ThePasswordShowsItsHintWhileEmptyAndOkIsDefaultOnlyInside)
{
    auto form = Abrir();
    TfrmDlgAutorizacaoCaixa& f = *form;
    EXPECT_EQ(S(f.edtSenha->placeholderText()), "Digite a senha aqui");
    EXPECT_TRUE(f.edtSenha->text().isEmpty());
    // The focus is in the code here. Were OK the default button already, Enter in the code would
    // confirm before a password is typed.
    EXPECT_FALSE(f.btnOk->Default());

    Preencher(f, "5", "");
    // Enter in the empty password with OK default: OK runs, and the empty password is wrong.
    ASSERT_EQ(QApplication::focusWidget(), f.edtSenha);
    // The field is still empty, so it is the focus, not a text, that hides the hint.
    EXPECT_TRUE(f.edtSenha->placeholderText().isEmpty());
    EXPECT_TRUE(f.btnOk->Default());
    EXPECT_EQ(f.edtSenha->echoMode(), QLineEdit::Password);

    // Left empty: the hint is back and OK no longer answers Enter.
    QTest::keyClick(f.edtSenha, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), f.edtCodigo);
    EXPECT_EQ(S(f.edtSenha->placeholderText()), "Digite a senha aqui");
    EXPECT_FALSE(f.btnOk->Default());

    // Left with a password: no hint.
    QTest::keyClick(f.edtCodigo, Qt::Key_Tab);
    // An incomplete password will do: leaving the field checks nothing, it just decides whether
    // the hint returns.
    QTest::keyClicks(f.edtSenha, "55");
    QTest::keyClick(f.edtSenha, Qt::Key_Backtab);
    EXPECT_TRUE(f.edtSenha->placeholderText().isEmpty());
    EXPECT_EQ(S(f.edtSenha->text()), "55");
}

TEST_P(AutorizacaoTest, LeavingTheCodeShowsTheNameOrRefusesTheCode)
{
    struct Caso
    {
        QString codigo;
        QString nome;                  // shown after leaving
        bool senha;                    // the focus went on to the password
        std::vector<TAviso> avisos;    // the boxes
    };
    // The error box has the application's display name as its title, while the notices have
    // "Aviso".
    const QString app = QGuiApplication::applicationDisplayName();
    // An inactive user is recognised, so the name appears although the focus stays in the code.
    // Codes 99, 9 and 20 and the empty code clear the name, and all four get the same notice.
    const std::vector<Caso> casos = {
        {"5", "COM PERMISSAO", true, {}},
        {"0", "ADMINISTRADOR", true, {}},
        {"6", "INATIVO", false, {{TCaixaAutorizacao::Erro, app, "Acesso negado"}}},
        {"99", "", false, {{TCaixaAutorizacao::Informacao, "Aviso", "Usuario não cadastrado"}}},
        {"9", "", false, {{TCaixaAutorizacao::Informacao, "Aviso", "Usuario não cadastrado"}}}, // other company
        {"20", "", false, {{TCaixaAutorizacao::Informacao, "Aviso", "Usuario não cadastrado"}}}, // a group
        {"", "", false, {{TCaixaAutorizacao::Informacao, "Aviso", "Usuario não cadastrado"}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.codigo));
        m_avisos.clear();
        auto form = Abrir();
        // A leftover name from an earlier code. Without it, an empty label after a refused code
        // would not show that the check had cleared it.
        form->lblNomeUsuario->setText("ANTERIOR");
        DigitarCodigo(*form, c.codigo);
        EXPECT_EQ(S(form->lblNomeUsuario->text()), S(c.nome));
        EXPECT_EQ(QApplication::focusWidget(), c.senha ? static_cast<QWidget*>(form->edtSenha)
                                                       : static_cast<QWidget*>(form->edtCodigo));
        ASSERT_EQ(m_avisos.size(), c.avisos.size());
        for (size_t i = 0; i < c.avisos.size(); ++i) {
            EXPECT_EQ(m_avisos[i].tipo, c.avisos[i].tipo);
            EXPECT_EQ(S(m_avisos[i].titulo), S(c.avisos[i].titulo));
            EXPECT_EQ(S(m_avisos[i].texto), S(c.avisos[i].texto));
        }
        EXPECT_TRUE(form->isVisible());
    }

    // Leaving for Cancel checks nothing.
    m_avisos.clear();
    auto form = Abrir();
    form->edtCodigo->selectAll();
    QTest::keyClicks(form->edtCodigo, "99");
    // Cancel has to work with a bad code in the field; a check on the way would put the focus back
    // and show a box to somebody who is giving up.
    QTest::mouseClick(form->btnCancela, Qt::LeftButton);
    EXPECT_TRUE(m_avisos.empty());
    EXPECT_EQ(form->result(), ui::mrCancel);
}

TEST_P(AutorizacaoTest, OkChecksThePasswordThenThePermission)
{
    struct Caso
    {
        QString codigo;
        QString senha;
        bool aceito;
        QString mensagem; // of the warning box
        QString log;
    };
    const QString senhaInvalida = shell::kMsgSenhaInvalidaCapsLock;
    const QString semPermissao = TfrmDlgCustomAutorizacao::kMsgSemPermissao;
    // The password is judged before the right, which the two rows of user 2 show: 1112 gets the
    // password message, 1111 the permission message. The last row shows that being a supervisor is
    // not enough, since user 1 has no right to ABRIRCAIXA.
    const std::vector<Caso> casos = {
        {"5", "5555", true, {}, {}},
        {"7", "Zq7#", true, {}, {}}, // through the group
        {"0", "0000", true, {}, {}}, // the administrator holds every permission
        {"5", "555", false, senhaInvalida, "Falha na autorização: Senha inválida. Código do Usuário = 5"},
        {"5", "5555 ", false, senhaInvalida, "Falha na autorização: Senha inválida. Código do Usuário = 5"},
        {"7", "zq7#", false, senhaInvalida, "Falha na autorização: Senha inválida. Código do Usuário = 7"},
        // A wrong password is the password's message even without the permission.
        {"2", "1112", false, senhaInvalida, "Falha na autorização: Senha inválida. Código do Usuário = 2"},
        // The right password without the right: the permission's message, not the password's.
        {"2", "1111", false, semPermissao,
         "Falha na autorização: Usuário não tem a permissão necessária. Código do Usuário = 2"},
        {"1", "1234", false, semPermissao,
         "Falha na autorização: Usuário não tem a permissão necessária. Código do Usuário = 1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.codigo + "/" + c.senha));
        m_avisos.clear();
        m_log->Limpar();
        auto form = Abrir();
        Preencher(*form, c.codigo, c.senha);
        if (c.aceito) {
            EXPECT_TRUE(m_avisos.empty());
            EXPECT_EQ(form->result(), ui::mrOk);
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(form->CodigoUsuario(), c.codigo.toInt());
            continue;
        }
        // Visibility is needed beside the result: a QDialog reports 0 before it ends, and 0 is
        // also the value of QDialog::Rejected.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->result(), 0);
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, TCaixaAutorizacao::Advertencia);
        EXPECT_EQ(S(m_avisos[0].titulo), "Aviso");
        EXPECT_EQ(S(m_avisos[0].texto), S(c.mensagem));
        EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, c.log));
        // Passwords of four characters or more are searched for as typed. The three digits of 555
        // are exempt, since so short a text could turn up in a line by chance.
        EXPECT_TRUE(LinhasCom(c.senha).isEmpty() || c.senha.size() < 4) << "the password is never logged";
        if (c.mensagem == senhaInvalida) {
            EXPECT_EQ(QApplication::focusWidget(), form->edtSenha);
            // The refused password stays selected, so the next key replaces it.
            EXPECT_EQ(S(form->edtSenha->selectedText()), S(c.senha));
        }
    }
    EsperarUsuarioAtualOperador();
}

TEST_P(AutorizacaoTest, CtrlEnterWithAnInactiveOrUnknownUserIsRefused)
{
    struct Caso
    {
        QString codigo;
        QString senha;
        TCaixaAutorizacao tipo;
        QString mensagem;
    };
    // User 6 comes with its right password, so being inactive decides. The other two rows type
    // 5555, the password of user 5, whose code passed the leave check first: if OK relied on that
    // earlier user instead of reading the code again, they would be accepted.
    const std::vector<Caso> casos = {
        {"6", "6666", TCaixaAutorizacao::Erro, "Acesso negado"},
        {"99", "5555", TCaixaAutorizacao::Informacao, "Usuario não cadastrado"},
        {"", "5555", TCaixaAutorizacao::Informacao, "Usuario não cadastrado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(c.codigo));
        m_avisos.clear();
        auto form = Abrir();
        // A code that passed the leave check, and its password typed...
        DigitarCodigo(*form, "5");
        ASSERT_EQ(QApplication::focusWidget(), form->edtSenha);
        QTest::keyClicks(form->edtSenha, c.senha);
        // ... then the code changed and OK pressed without leaving the field.
        QTest::keyClick(form->edtSenha, Qt::Key_Backtab);
        ASSERT_EQ(QApplication::focusWidget(), form->edtCodigo);
        form->edtCodigo->selectAll();
        QTest::keyClick(form->edtCodigo, Qt::Key_Delete);
        QTest::keyClicks(form->edtCodigo, c.codigo);
        // The shortcut confirms with the focus still in the code, so the leave check has not run
        // for the new code and OK must do it.
        QTest::keyClick(form->edtCodigo, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->result(), 0);
        // User 5, found by the earlier leave check, must not remain as the one who authorises.
        EXPECT_EQ(form->CodigoUsuario(), -1);
        ASSERT_EQ(m_avisos.size(), 1u);
        EXPECT_EQ(m_avisos[0].tipo, c.tipo);
        EXPECT_EQ(S(m_avisos[0].texto), S(c.mensagem));
        EXPECT_EQ(QApplication::focusWidget(), form->edtCodigo);
    }

    // A click on OK is the same.
    m_avisos.clear();
    auto form = Abrir();
    DigitarCodigo(*form, "5");
    QTest::keyClicks(form->edtSenha, "6666");
    // Setting the text directly leaves the focus in the password, so once more no leave check sees
    // the code 6 before the click.
    form->edtCodigo->setText("6");
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    EXPECT_EQ(form->result(), 0);
    ASSERT_EQ(m_avisos.size(), 1u);
    EXPECT_EQ(S(m_avisos[0].texto), "Acesso negado");
}

TEST_P(AutorizacaoTest, AutorizarReturnsTheAuthorisingUserOnlyOnOk)
{
    // Values no answer would give, so the comparisons after the first call prove that both were
    // written.
    int codigo = -5;
    QString nome = "antes";
    {
        controls_test::WhenModal<TfrmDlgAutorizacaoCaixa> modal([](TfrmDlgAutorizacaoCaixa* f) {
            FecharAoSair fechar{f};
            // A modal dialog is not active at once on every platform: keys need it.
            ASSERT_TRUE(controls_test::ShowActive(*f));
            EXPECT_EQ(S(f->edtPermissaoNecessaria->text()), "ABRIRCAIXA-Abrir Caixa");
            Preencher(*f, "5", "5555");
        });
        EXPECT_TRUE(TfrmDlgAutorizacaoCaixa::Autorizar("ABRIRCAIXA", codigo, nome));
        EXPECT_TRUE(modal.ran);
        EXPECT_FALSE(modal.timedOut);
    }
    EXPECT_EQ(codigo, 5);
    EXPECT_EQ(S(nome), "COM PERMISSAO");
    EsperarUsuarioAtualOperador();

    // Esc after a refusal: False, the outs untouched.
    {
        controls_test::WhenModal<TfrmDlgAutorizacaoCaixa> modal([](TfrmDlgAutorizacaoCaixa* f) {
            FecharAoSair fechar{f};
            // A modal dialog is not active at once on every platform: keys need it.
            ASSERT_TRUE(controls_test::ShowActive(*f));
            Preencher(*f, "2", "1111");
            // User 2 has the right password but not the right, so the dialog is still open and Esc
            // ends it. The code 5 and the name from the first authorisation must then still stand.
            QTest::keyClick(f->edtSenha, Qt::Key_Escape);
        });
        EXPECT_FALSE(TfrmDlgAutorizacaoCaixa::Autorizar("ABRIRCAIXA", codigo, nome));
        EXPECT_TRUE(modal.ran);
        EXPECT_FALSE(modal.timedOut);
    }
    EXPECT_EQ(codigo, 5);
    EXPECT_EQ(S(nome), "COM PERMISSAO");
}

TEST_P(AutorizacaoTest, F3InTheCodeSearchesTheUsers)
{
    auto form = Abrir();
    bool abriu = false;
    controls_test::WhenModal<TfrmDlgPesquisaUsuario> pesquisa([&](TfrmDlgPesquisaUsuario* p) {
        FecharAoSair fechar{p};
        // A modal dialog is not active at once on every platform: keys need it.
        ASSERT_TRUE(controls_test::ShowActive(*p));
        abriu = true;
        EXPECT_EQ(p->Opcoes, TfrmDlgPesquisaUsuario::kSomenteUsuarios);
        // Inside the search F3 chooses the name field, while in the code field of the dialog
        // behind it the same key opens the search.
        QTest::keyClick(p->edtWhat, Qt::Key_F3); // the "Nome" field
        EXPECT_EQ(S(p->cboCampo->currentText()), "Nome");
        p->edtWhat->clear();
        QTest::keyClicks(p->edtWhat, "d'a");
        QTest::keyClick(p->edtWhat, Qt::Key_Return); // search
        ASSERT_TRUE(p->Query1.Active());
        EXPECT_EQ(p->Query1.RecordCount(), 1);
        QTest::keyClick(p->edtWhat, Qt::Key_Return); // OK
    });
    // The callback above runs within this key press, which returns once the search has closed; the
    // chosen user is therefore already in the fields on the next lines. The first Enter in the
    // search looked for the text and the second accepted the row found.
    QTest::keyClick(form->edtCodigo, Qt::Key_F3);
    EXPECT_TRUE(abriu);
    EXPECT_FALSE(pesquisa.timedOut);
    EXPECT_EQ(S(form->edtCodigo->text()), "7");
    EXPECT_EQ(S(form->lblNomeUsuario->text()), "D'AVILA");
    EXPECT_TRUE(m_avisos.empty());
    // The search had taken the activation, and the keys below need this dialog active again.
    ASSERT_TRUE(controls_test::ShowActive(*form));

    // F3 elsewhere, or with a modifier, opens nothing; the button does.
    controls_test::WhenModal<TfrmDlgPesquisaUsuario> nada([](TfrmDlgPesquisaUsuario* p) { p->done(ui::mrCancel); });
    QTest::keyClick(form->edtCodigo, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(form->edtCodigo, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), form->edtSenha);
    QTest::keyClick(form->edtSenha, Qt::Key_F3);
    EXPECT_FALSE(nada.ran);
    QTest::mouseClick(form->spdFindUsuario, Qt::LeftButton);
    EXPECT_TRUE(nada.ran);
    EXPECT_EQ(S(form->edtCodigo->text()), "7") << "a cancelled search changes nothing";
}

TEST_P(AutorizacaoTest, APressOnTheBodyDragsTheDialogAndItIsRendered)
{
    auto form = Abrir();
    const QPoint antes = form->pos();
    const QPointF local(10, 10);
    const QPointF global = form->lblInfo->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The press goes to a label inside the dialog, the move and the release to the dialog itself,
    // so the drag has to start from a child as well.
    QApplication::sendEvent(form->lblInfo, &press);
    const QPointF destino = global + QPointF(30, 20);
    // A move event names no button of its own; the left one appears among those held down, which
    // is how Qt reports a drag.
    QMouseEvent move(QEvent::MouseMove, form->mapFromGlobal(destino), destino, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.get(), &move);
    // The local point is worked out again because the dialog has moved since the last event.
    QMouseEvent release(QEvent::MouseButtonRelease, form->mapFromGlobal(destino), destino, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &release);
    EXPECT_EQ(form->pos(), antes + QPoint(30, 20));

    // Puts the user's name in the dialog before its picture is taken.
    DigitarCodigo(*form, "5");
    shelltest::Retratar(*form, form->objectName());
}

// ---- the user search ------------------------------------------------------------------------------------

TEST_P(AutorizacaoTest, TheUserSearchFollowsItsOptionsAndFieldsWithTheTextBound)
{
    struct Caso
    {
        // Flags that can be combined, as the results show: 1 adds the inactive users 4 and 6, 4
        // leaves out the group 20 and 8 leaves nothing but the group. So 1 | 4 gives the inactive
        // users without the group.
        int opcoes;
        int campo; // 0 Codigo, 1 Nome
        QString texto;
        QString codigos;
    };
    // The rows come sorted by the chosen field: codes as numbers, with 9 before 20, and names
    // alphabetically, which puts SUPERCX (3) before SUPERVISOR (1). User 9 is listed although it
    // belongs to the other company.
    const std::vector<Caso> casos = {
        {0, 0, "", "0|1|2|3|5|7|9|20"},
        {1, 1, "", "0|5|7|20|6|2|9|3|1|4"}, // by name: ADMINISTRADOR, COM PERMISSAO, D'AVILA...
        {4, 0, "", "0|1|2|3|5|7|9"},
        {8, 0, "", "20"},
        {1 | 4, 0, "", "0|1|2|3|4|5|6|7|9"},
        {0, 1, "SU", "3|1"},        // SUPERCX, SUPERVISOR; not the inactive one
        {0, 1, "su", "3|1"},        // upper-cased
        {1, 1, "SU", "3|1|4"},
        {0, 1, "D'A", "7"},         // a quote is just a character
        {0, 1, "%VILA", "7"},       // the wildcard of the search
        {0, 1, "' OR 1=1 --", ""},  // never SQL
        {0, 0, "7", "7"},
        {0, 0, "6", ""},            // inactive
        {1, 0, "6", "6"},
        {0, 0, "99999", ""},        // beyond any code
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(S(QStringLiteral("%1 %2 '%3'").arg(c.opcoes).arg(c.campo).arg(c.texto)));
        TfrmDlgPesquisaUsuario dlg;
        dlg.Opcoes = c.opcoes;
        ASSERT_TRUE(controls_test::ShowActive(dlg));
        dlg.cboCampo->setCurrentIndex(c.campo);
        dlg.edtWhat->setText(c.texto);
        QString erro;
        {
            controls_test::WhenModal<ui::TfrmDlgMsgOperador> box([&](ui::TfrmDlgMsgOperador* b) {
                // Keeping the text of an unexpected box lets the failure say what went wrong, and
                // closing the box lets the click return.
                erro = b->lblMensagem->text();
                b->done(ui::mrOk);
            });
            dlg.btnPesquisar->Click();
        }
        EXPECT_TRUE(erro.isEmpty()) << S(erro);
        ASSERT_TRUE(dlg.Query1.Active());
        QStringList codigos;
        for (dlg.Query1.First(); !dlg.Query1.Eof(); dlg.Query1.Next())
            codigos << dlg.Query1.FieldByName("ACODUSUARIO").AsString();
        EXPECT_EQ(S(codigos.join(u'|')), S(c.codigos));
        if (!c.texto.isEmpty()) {
            // The typed text, upper-cased as the search uses it, must be absent from the
            // statement, down to a single digit such as 7. An empty text is skipped because every
            // string contains it.
            EXPECT_FALSE(dlg.Query1.SQL().Text().contains(c.texto.toUpper())) << S(dlg.Query1.SQL().Text());
        }
        dlg.done(ui::mrCancel);
    }
}

TEST_P(AutorizacaoTest, TheSearchFieldsLimitWhatIsTypedAndAnUnknownFieldIsRefused)
{
    TfrmDlgPesquisaUsuario dlg;
    ASSERT_TRUE(controls_test::ShowActive(dlg));
    EXPECT_EQ(S(dlg.windowTitle()), "Pesquisa Usuario");
    EXPECT_EQ(S(dlg.objectName()), "frmDlgPesquisaUsuario");
    ASSERT_EQ(dlg.cboCampo->count(), 2);
    EXPECT_EQ(S(dlg.cboCampo->itemText(0)), "Codigo");
    EXPECT_EQ(S(dlg.cboCampo->itemText(1)), "Nome");

    QTest::keyClick(dlg.edtWhat, Qt::Key_F2); // Codigo
    dlg.edtWhat->clear();
    // The letters, the hyphen and the quote are dropped. Of the fourteen digits that remain, the
    // first ten are kept.
    controls_test::Type(dlg.edtWhat, "a1-b2'c345678901234");
    EXPECT_EQ(S(dlg.edtWhat->text()), "1234567890");

    QTest::keyClick(dlg.edtWhat, Qt::Key_F3); // Nome
    dlg.edtWhat->clear();
    // Thirty-two characters are typed; the name field turns them to capitals and keeps thirty,
    // which cuts the last word to COMERC.
    controls_test::Type(dlg.edtWhat, "d'avila-1 & filhos ltda comercio");
    EXPECT_EQ(S(dlg.edtWhat->text()), "D'AVILA-1 & FILHOS LTDA COMERC");

    // A code text that is no number (left from the name field) is an error, not a search.
    dlg.cboCampo->setCurrentIndex(0);
    QString erro;
    {
        controls_test::WhenModal<ui::TfrmDlgMsgOperador> box([&](ui::TfrmDlgMsgOperador* b) {
            erro = b->lblMensagem->text();
            b->done(ui::mrOk);
        });
        dlg.btnPesquisar->Click();
        EXPECT_TRUE(box.ran);
    }
    EXPECT_FALSE(erro.isEmpty());
    // The text was refused before a query was opened, so no rows of an earlier or empty search are
    // on show.
    EXPECT_FALSE(dlg.Query1.Active());

    // A third entry the search has no rule for, chosen by its index 2. It must be refused by name
    // rather than fall back on the code or the name.
    dlg.cboCampo->addItem("Cidade");
    dlg.cboCampo->setCurrentIndex(2);
    dlg.edtWhat->setText("X");
    {
        controls_test::WhenModal<ui::TfrmDlgMsgOperador> box([&](ui::TfrmDlgMsgOperador* b) {
            erro = b->lblMensagem->text();
            b->done(ui::mrOk);
        });
        dlg.btnPesquisar->Click();
        EXPECT_TRUE(box.ran);
    }
    EXPECT_EQ(S(erro), "Campo de Pesquisa não implementado");
}

TEST_P(AutorizacaoTest, SelecionarGivesANewBagWithTheChosenUser)
{
    core::IBundlePtr bag;
    {
        controls_test::WhenModal<TfrmDlgPesquisaUsuario> modal([](TfrmDlgPesquisaUsuario* p) {
            FecharAoSair fechar{p};
            // A modal dialog is not active at once on every platform: keys need it.
            ASSERT_TRUE(controls_test::ShowActive(*p));
            EXPECT_EQ(p->Opcoes, 1);
            p->cboCampo->setCurrentIndex(0);
            p->edtWhat->setText("6");
            p->btnPesquisar->Click();
            // With the row of user 6 already found, Enter accepts it instead of searching again.
            QTest::keyClick(p->edtWhat, Qt::Key_Return);
        });
        EXPECT_TRUE(TfrmDlgPesquisaUsuario::Selecionar(bag, TfrmDlgPesquisaUsuario::kIncluirInativos));
        EXPECT_TRUE(modal.ran);
    }
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->GetInteger("codigo"), 6);
    EXPECT_EQ(S(bag->GetString("nome")), "INATIVO");

    // Keeps the same object, not a copy, so the last comparison shows that a cancelled search left
    // the caller's bag itself in place.
    const core::IBundlePtr anterior = bag;
    controls_test::WhenModal<TfrmDlgPesquisaUsuario> modal(
        [](TfrmDlgPesquisaUsuario* p) { QTest::keyClick(p->edtWhat, Qt::Key_Escape); });
    EXPECT_FALSE(TfrmDlgPesquisaUsuario::Selecionar(bag, 0));
    EXPECT_TRUE(modal.ran);
    EXPECT_EQ(bag, anterior);
}

} // namespace
