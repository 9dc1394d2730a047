/*
 * Asks the operator for an access code or password in a modal dialog, compares it with the stored
 * password and counts refusals until a limit closes the dialog. The three dialogs share one base:
 * its constructor builds the widgets and connects the OK button once, and the virtual btnOkClick
 * decides what is checked. ExecutarForm runs whichever dialog it is given and copies the typed
 * text out on OK. A program login is checked twice: in the dialog on a private users module, then
 * in ConcluirLogin on the global one, which has to end up positioned on that user.
 */
#include "shell/Login.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <memory>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "shell/Dm1.h"
#include "ui/DlgMsgOperador.h"
#include "ui/ForegroundWindow.h"
#include "ui/zvButton.h"
#include "ui/zvLabel.h"

namespace shell {

namespace {

// A refusal: the operator box of an information.
void MostrarRecusa(const QString& titulo, const QString& texto)
{
    // Mostrar takes the text before the title, the reverse of this function's own parameters.
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Informacao, texto, titulo, core::TFormaMensagem::Operador);
}

// The caption of the operator's error messages.
QString TituloAplicacao()
{
    return QGuiApplication::applicationDisplayName();
}

// A users module of its own, on the lookup session: it reads the password as committed
// now and writes nothing. The permissions are not needed for a password check.
std::unique_ptr<data::TUsuarios> NovoModuloUsuarios()
{
    // The caller owns the module and drops it after one check, so no row position carries over
    // from one attempt to the next.
    data::TConnection& conexao = data::Connection();
    auto usuarios = std::make_unique<data::TUsuarios>(conexao.GetDatabase(), conexao.GetLookupTransaction());
    usuarios->SetCarregarPermissoesAoPosicionar(false);
    return usuarios;
}

int LerMaxTentativas()
{
    // Runs inside the constructor that all the login dialogs go through, so an exception let out
    // here would keep the dialog from opening.
    try {
        return data::LocalConfig()->ReadInteger(kChaveMaxTentativasAcesso, kMaxTentativasAcessoPadrao);
    } catch (const std::exception&) {
        // No station settings (a tool without them): the default limit still applies.
        return kMaxTentativasAcessoPadrao;
    }
}

// The where clause confines the update to a single attachment id; without it each row of
// mon_attachments would receive this operator.
const QStringList kSqlRegistrarOperador = {
    QStringLiteral("update mon_attachments set"),  QStringLiteral(" mon_username = :mon_username,"),
    QStringLiteral(" cod_empresa = :cod_empresa,"), QStringLiteral(" cod_usuario = :cod_usuario"),
    QStringLiteral("where "),                      QStringLiteral(" mon_attachment_id = :mon_attachment_id"),
};

// Shows the dialog modally and hands back the typed text on OK.
bool ExecutarForm(TfrmLogin& form, QString& texto, const QString& titulo, const QString& info, int codUsuario)
{
    // The form is already fully constructed here, so a blank text keeps the default of the
    // concrete dialog, not that of the base. A text of spaces alone counts as blank.
    if (!titulo.trimmed().isEmpty())
        form.lblTitulo->SetCaption(titulo);
    if (!info.trimmed().isEmpty())
        form.lblInfo->setText(info);
    // Must be set before exec, because btnOkClick reads it while the dialog is running.
    form.CodigoUsuario = codUsuario;
    form.setWindowModality(Qt::ApplicationModal);
    // The attempt limit also ends the dialog with mrCancel, so the caller sees it exactly as a
    // Cancel and texto stays untouched.
    if (form.exec() != ui::mrOk)
        return false;
    texto = form.edtCodigo->text();
    return true;
}

} // namespace

// ---- the check of an access code ------------------------------------------------------------------

TResultadoAcesso VerificarCodigoAcesso(const QString& codigoAcesso, int& codUsuario, data::TUsuarios& usuarios)
{
    // Too short to hold a password: nothing to look up.
    if (codigoAcesso.size() < 3)
        return TResultadoAcesso::Recusado;
    QString senha;
    // With the two-character user code, "07abc" gives codUsuario 7 and senha "abc". The caller's
    // codUsuario can be filled even when the check later refuses, which lets the refusal be logged
    // with the code.
    if (!data::SepararCodigoAcesso(codigoAcesso, codUsuario, senha))
        return TResultadoAcesso::CodigoInvalido;
    // An inactive user no longer signs in, whatever the password.
    if (!usuarios.Localizar(core::Variant(codUsuario)) || usuarios.IsInativo())
        return TResultadoAcesso::Recusado;
    // GetSenha reads the row that Localizar has just positioned, so the lookup has to come first.
    // The comparison is case-sensitive.
    return usuarios.GetSenha() == senha ? TResultadoAcesso::Aceito : TResultadoAcesso::Recusado;
}

TResultadoAcesso VerificarCodigoAcesso(const QString& codigoAcesso, int& codUsuario)
{
    // Repeats the length test of the other overload so that a short text returns before a users
    // module is created.
    if (codigoAcesso.size() < 3)
        return TResultadoAcesso::Recusado;
    // The module dies on return, so the caller learns the user code but can't ask for the name;
    // TfrmLogin::btnOkClick keeps a module of its own for that.
    auto usuarios = NovoModuloUsuarios();
    return VerificarCodigoAcesso(codigoAcesso, codUsuario, *usuarios);
}

// ---- the program's login ------------------------------------------------------------------------

bool EfetuarLogin()
{
    QString codigoAcesso;
    if (!TfrmLogin::Executar(codigoAcesso))
        return false;
    // The accepted text is judged again from scratch, so a user made inactive between the two
    // checks is still turned away here.
    return ConcluirLogin(codigoAcesso);
}

bool ConcluirLogin(const QString& codigoAcesso)
{
    std::shared_ptr<data::TUsuarios> usuarios = data::Usuarios();
    // A missing global module raises instead of returning false, so a setup error isn't shown to
    // the operator as a wrong password.
    if (!usuarios)
        throw core::EOperacaoInvalida(QStringLiteral("O cadastro de usuários global não foi criado"));
    int codUsuario = 0;
    // Anything but Aceito ends here: a malformed code and a wrong password get the same log line
    // and the same box.
    if (VerificarCodigoAcesso(codigoAcesso, codUsuario, *usuarios) != TResultadoAcesso::Aceito) {
        core::Logger()->Info(QStringLiteral("Falha de Logon: Código do usuário e/ou senha inválido(s)"));
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, QStringLiteral("Acesso Negado"),
                                          QStringLiteral("Erro"));
        return false;
    }
    // The code is padded to three digits: user 7 named Ana is logged as "007-Ana". Both values
    // come from the row the check left positioned.
    core::Logger()->Info(core::Format(QStringLiteral("Sucesso de Logon: Usuario %.3d-%s"),
                                      usuarios->GetCodigo().toInt(), usuarios->GetNome()));
    return true;
}

void RegistrarOperadorNaConexao(const QString& nomeUsuario, int codUsuario)
{
    // The lambda holds the name and code by reference, so it has to run before this function
    // returns.
    data::ExecutarMelhorEsforco([&](data::IConnectionSession& sessao) {
        data::IConsultaPtr consulta = sessao.NewConsulta();
        consulta->SetSQL(kSqlRegistrarOperador);
        consulta->ParamByName(QStringLiteral("mon_username")).SetAsString(nomeUsuario);
        consulta->ParamByName(QStringLiteral("cod_empresa")).SetAsString(data::EmpresaAtual());
        consulta->ParamByName(QStringLiteral("cod_usuario")).SetAsInteger(codUsuario);
        consulta->ParamByName(QStringLiteral("mon_attachment_id")).SetAsInteger(MonAttachmentId());
        consulta->Execute();
    });
}

// ---- TfrmLogin ---------------------------------------------------------------------------------

TfrmLogin::TfrmLogin(QWidget* parent) : ui::TfrmDlgGeneric(parent)
{
    // The refusal log lines print this object name, which is how they tell the three dialogs
    // apart.
    setObjectName(QStringLiteral("frmLogin"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The geometry below is absolute within this 390 x 229 area; a change of size means moving the
    // children by hand.
    setFixedSize(390, 229);
    setWindowTitle(QStringLiteral("Informe seu código de segurança"));

    shpTop = ui::MakeTitleBand(this);
    shpTop->setGeometry(0, 0, 390, 62);
    shpClient = ui::MakeClientArea(this);
    // Starts at 54 while the band ends at 62, so the two overlap by 8 pixels; the stacking order
    // set further down decides which one shows.
    shpClient->setGeometry(0, 54, 390, 175);

    // The whole band is the title's: the longest default ("Informe sua senha de acesso")
    // must fit beside nothing.
    lblTitulo = ui::MakeTitleLabel(this, 14);
    lblTitulo->setGeometry(12, 2, 366, 38);
    lblTitulo->SetCaption(QStringLiteral("Seja Bem-Vindo"));

    lblNFCe = new QLabel(QStringLiteral("CF-e/NFC-e"), this);
    lblNFCe->setObjectName(QStringLiteral("lblNFCe"));
    // Ends at 38 + 16 = 54, just where the client area begins, so the label stays on the visible
    // part of the band.
    lblNFCe->setGeometry(234, 38, 146, 16);
    lblNFCe->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblNFCe->setStyleSheet(QStringLiteral("color: rgb(244, 244, 244); font-weight: bold; font-size: 8pt;"));

    lblInfo = new QLabel(QStringLiteral("Informe o código de acesso para entrar no sistema."), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(20, 66, 350, 38);
    lblInfo->setWordWrap(true);

    Label1 = new QLabel(QStringLiteral("Código de acesso:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(20, 108, 350, 18);

    edtCodigo = new QLineEdit(this);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->setGeometry(20, 128, 350, 28);
    edtCodigo->setEchoMode(QLineEdit::Password);
    // The property takes a character code: 42 is the asterisk, which replaces the style's own mask
    // character.
    edtCodigo->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    edtCodigo->clear();

    btnOk = new ui::TzvButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetCaption(QStringLiteral("Entrar"));
    btnOk->SetDefault(true);
    btnOk->setGeometry(214, 184, 75, 30);
    // btnOkClick is virtual and resolved at the click, so this one connection serves the derived
    // dialogs too; they must not connect the button again. With this as the context object, the
    // connection ends with the dialog.
    connect(btnOk, &ui::TzvButton::OnClick, this, [this] {
        // What the handler raises ends here, as the program's last-resort handler would
        // treat it: logged and shown, and the dialog stays open. No exception may cross
        // the event loop.
        try {
            btnOkClick();
        } catch (const std::exception& e) {
            // An invalid code raised by btnOkClick arrives here and never reaches Recusar, so it
            // doesn't use up an attempt.
            const QString mensagem = core::ExceptionMessage(e);
            core::Logger()->Error(mensagem);
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, TituloAplicacao(),
                                              core::TFormaMensagem::Operador);
        }
    });

    btnCancela = new ui::TzvButton(this);
    btnCancela->setObjectName(QStringLiteral("btnCancela"));
    btnCancela->SetCaption(QStringLiteral("Cancela"));
    btnCancela->SetCancel(true);
    // No handler is connected to this button; its modal result alone makes ExecutarForm return
    // false.
    btnCancela->SetModalResult(ui::mrCancel);
    btnCancela->setGeometry(295, 184, 75, 30);

    // The order of these two calls matters: the last one lowered goes to the very bottom. The band
    // ends up under the client area, which covers the 8 shared pixels, and both stay behind the
    // labels, field and buttons.
    shpClient->lower();
    shpTop->lower();
    setTabOrder(edtCodigo, btnOk);
    setTabOrder(btnOk, btnCancela);

    // The body answers like a caption bar.
    new ui::TWindowDragger(this);
    m_maxTentativas = LerMaxTentativas();
}

bool TfrmLogin::Executar(QString& codigoAcesso, const QString& titulo, const QString& info, int codUsuario)
{
    // A new form for each call, so the count of refused attempts starts at 0 whenever the dialog
    // is opened.
    TfrmLogin form;
    return ExecutarForm(form, codigoAcesso, titulo, info, codUsuario);
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    ui::TfrmDlgGeneric::showEvent(event);
    ui::ForceForegroundWindow(this);
    // Comes after the window has been brought forward, so that typing lands in the field straight
    // away.
    edtCodigo->setFocus();
}

// Callers pass -1 when no user code could be read, and the user part is then left out. For code 7
// the password prompt logs "Acesso recusado em frmPedeSenhaOperador (usuário 007): senha
// inválida".
void TfrmLogin::RegistrarRecusa(const QString& motivo, int codUsuario)
{
    // The user code only: the typed text may hold the password.
    const QString usuario = codUsuario >= 0 ? core::Format(QStringLiteral(" (usuário %.3d)"), codUsuario) : QString();
    // The three texts go in through a single arg call, which replaces them in one pass; a "%1"
    // inside one of them would not be expanded again.
    core::Logger()->Warn(QStringLiteral("Acesso recusado em %1%2: %3").arg(objectName(), usuario, motivo));
}

void TfrmLogin::Recusar(const QString& titulo, const QString& mensagem)
{
    // Counted before the test, so with a limit of 5 the fifth refusal closes the dialog and there
    // is no sixth try.
    ++m_tentativas;
    if (m_maxTentativas > 0 && m_tentativas >= m_maxTentativas) {
        core::Logger()->Warn(QStringLiteral("Acesso cancelado em %1: %2 tentativas recusadas")
                                 .arg(objectName())
                                 .arg(m_tentativas));
        MostrarRecusa(titulo, mensagem + u'\n' + kMsgTentativasEsgotadas.arg(m_maxTentativas));
        done(ui::mrCancel);
        // done doesn't leave this method; without the return the refusal would be shown a second
        // time.
        return;
    }
    MostrarRecusa(titulo, mensagem);
    edtCodigo->setFocus();
    edtCodigo->selectAll();
}

void TfrmLogin::btnOkClick()
{
    const QString texto = edtCodigo->text();
    // Stays -1 when the text is too short to be split, which tells RegistrarRecusa to leave the
    // user out.
    int codUsuario = -1;
    QString nome;
    TResultadoAcesso resultado = TResultadoAcesso::Recusado;
    if (texto.size() >= 3) {
        // Kept in this scope because the name is read after the check, from the row the check
        // positioned.
        auto usuarios = NovoModuloUsuarios();
        resultado = VerificarCodigoAcesso(texto, codUsuario, *usuarios);
        if (resultado == TResultadoAcesso::Aceito)
            nome = usuarios->GetNome();
    }
    // An error of the typed text, not a refused attempt.
    if (resultado == TResultadoAcesso::CodigoInvalido)
        throw core::EValidationError(kMsgCodigoInvalido);
    // A correct password of the wrong user becomes a refusal. With user 7 expected and a valid
    // code of user 12 typed, the log names 12. The else keeps the second log line from being
    // written for the same attempt.
    if (resultado == TResultadoAcesso::Aceito && CodigoUsuario > 0 && codUsuario != CodigoUsuario) {
        RegistrarRecusa(QStringLiteral("usuário diferente do esperado"), codUsuario);
        resultado = TResultadoAcesso::Recusado;
    } else if (resultado == TResultadoAcesso::Recusado) {
        RegistrarRecusa(texto.size() < 3 ? QStringLiteral("código de acesso incompleto")
                                         : QStringLiteral("usuário inexistente ou senha inválida"),
                        codUsuario);
    }
    if (resultado != TResultadoAcesso::Aceito) {
        // When one user is expected, a wrong password and a wrong user give the same message; only
        // the log tells them apart.
        Recusar(kTituloAviso, CodigoUsuario > 0 ? kMsgBloqueadoOutroUsuario : kMsgSenhaInvalida);
        return;
    }
    // Reached only by an accepted code. Being best effort, a failed update doesn't stop the dialog
    // from closing with OK.
    RegistrarOperadorNaConexao(nome, codUsuario);
    done(ui::mrOk);
}

// ---- TfrmPedeSenhaOperador ----------------------------------------------------------------------

TfrmPedeSenhaOperador::TfrmPedeSenhaOperador(QWidget* parent) : TfrmLogin(parent)
{
    // The base constructor has already built and placed the widgets; only the name and the texts
    // are replaced here.
    setObjectName(QStringLiteral("frmPedeSenhaOperador"));
    setWindowTitle(QStringLiteral("Informe a senha de acesso"));
    Label1->setText(QStringLiteral("Senha de acesso:"));
    lblTitulo->SetCaption(QStringLiteral("Informe sua senha de acesso"));
    lblInfo->setText(QStringLiteral("Informe sua senha de acesso para concluir o processo."));
    btnOk->SetCaption(QStringLiteral("OK"));
}

bool TfrmPedeSenhaOperador::Executar(QString& senha, int codUsuario, const QString& titulo, const QString& info)
{
    // Tested before the form exists, so the exception goes to the caller of Executar and no window
    // appears.
    if (codUsuario == -1)
        throw core::EValidationError(kMsgUsuarioNaoInformado);
    TfrmPedeSenhaOperador form;
    return ExecutarForm(form, senha, titulo, info, codUsuario);
}

void TfrmPedeSenhaOperador::btnOkClick()
{
    const QString senha = edtCodigo->text();
    // OK on an empty field does nothing: no log line, no message and no attempt counted.
    if (senha.isEmpty())
        return;
    auto usuarios = NovoModuloUsuarios();
    // The whole text is the password, with no user code split off; typing "07abc" for the password
    // "abc" is refused, which is what kMsgSenhaSemCodigo explains to the operator.
    if (usuarios->Localizar(core::Variant(CodigoUsuario)) && usuarios->GetSenha() == senha) {
        done(ui::mrOk);
        return;
    }
    RegistrarRecusa(QStringLiteral("senha inválida"), CodigoUsuario);
    Recusar(kTituloAviso, CodigoUsuario > 0 ? kMsgSenhaSemCodigo : kMsgSenhaInvalida);
}

// ---- TfrmPedeUsuarioESenhaOperador --------------------------------------------------------------

TfrmPedeUsuarioESenhaOperador::TfrmPedeUsuarioESenhaOperador(QWidget* parent) : TfrmLogin(parent)
{
    setObjectName(QStringLiteral("frmPedeUsuarioESenhaOperador"));
    setWindowTitle(QStringLiteral("Usuário e senha"));
    Label1->setText(QStringLiteral("Senha de acesso:"));
    lblTitulo->SetCaption(QStringLiteral("Informe sua senha de acesso"));
    lblInfo->setText(QStringLiteral("Informe sua senha de acesso para concluir o processo."));
    btnOk->SetCaption(QStringLiteral("OK"));
}

bool TfrmPedeUsuarioESenhaOperador::Executar(QString& codigoAcesso, const QString& titulo, const QString& info)
{
    TfrmPedeUsuarioESenhaOperador form;
    // The 0 means any user; this dialog's btnOkClick doesn't look at CodigoUsuario.
    return ExecutarForm(form, codigoAcesso, titulo, info, 0);
}

void TfrmPedeUsuarioESenhaOperador::btnOkClick()
{
    const QString texto = edtCodigo->text();
    int codUsuario = -1;
    TResultadoAcesso resultado = TResultadoAcesso::Recusado;
    // The overload without a module is enough, as only the verdict and the user code are needed
    // here.
    if (texto.size() >= 3)
        resultado = VerificarCodigoAcesso(texto, codUsuario);
    // An error of the typed text, not a refused attempt.
    if (resultado == TResultadoAcesso::CodigoInvalido)
        throw core::EValidationError(kMsgCodigoInvalido);
    // Unlike the login, an accepted code here leaves the operator recorded on the attachment row
    // as it was.
    if (resultado == TResultadoAcesso::Aceito) {
        done(ui::mrOk);
        return;
    }
    RegistrarRecusa(texto.size() < 3 ? QStringLiteral("código de acesso incompleto")
                                     : QStringLiteral("usuário inexistente ou senha inválida"),
                    codUsuario);
    Recusar(kTituloAviso, kMsgSenhaInvalida);
}

} // namespace shell
