/*
 * Decides who may approve a restricted till operation, in two separate ways.
 * SolicitarSenhaSupervisor accepts the current user when a supervisor, or else asks for a
 * supervisor's name and password with a limit on attempts. TfrmDlgCustomAutorizacao, and its
 * borderless till version, asks for a user code and password and accepts whoever holds the
 * permission set beforehand; its search button opens TfrmDlgPesquisaUsuario, which returns a code
 * and a name in a bundle. Both ways look users up in a private users module, log refusals, and
 * catch errors before they reach the event loop.
 */
#include "shell/Autorizacao.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <limits>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Permissoes.h"
#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "shell/Login.h"
#include "ui/DlgMsgOperador.h"
#include "ui/MessageBoxes.h"
#include "ui/PasswordDialog.h"
#include "ui/zvButton.h"
#include "ui/zvEdit.h"
#include "ui/zvLabel.h"

namespace shell {

namespace {

using core::TFormaMensagem;
using core::TTipoMensagem;

// Takes the title before the text, the reverse of Mostrar's order; both are strings, so a swap
// would compile unnoticed.
void MostrarAviso(TTipoMensagem tipo, const QString& titulo, const QString& texto,
                  TFormaMensagem forma = TFormaMensagem::Caixa)
{
    core::MensagensOperador().Mostrar(tipo, texto, titulo, forma);
}

const QString kAviso = QStringLiteral("Aviso");

// What the last-resort handler does with an error raised out of a handler: logged, and
// shown under the application's title.
void RelatarErro(const std::exception& e)
{
    // Logged before it is shown, so the entry exists even if showing the message fails.
    const QString mensagem = core::ExceptionMessage(e);
    core::Logger()->Error(mensagem);
    MostrarAviso(TTipoMensagem::Erro, QGuiApplication::applicationDisplayName(), mensagem, TFormaMensagem::Operador);
}

// A users module of its own on the lookup session: it sees what is committed now, writes
// nothing and never moves the global module. Lists open through OpenWhere.
class TUsuariosPrivados : public data::TUsuarios
{
public:
    // carregarPermissoes chooses whether moving to a user also loads that user's permissions. The
    // supervisor lookups pass false, as they read only flags, name, code and password; the
    // authorization dialog passes true because btnOkClick asks GetPermissoes.
    explicit TUsuariosPrivados(bool carregarPermissoes)
        : data::TUsuarios(data::Connection().GetDatabase(), data::Connection().GetLookupTransaction())
    {
        SetCarregarPermissoesAoPosicionar(carregarPermissoes);
    }
    using data::TUsuarios::OpenWhere;

    bool IsSupervisorDeCaixa() { return FieldByName(QStringLiteral("LSUPERVISORDECX")).AsString() == u"T"; }
};

int LerMaxTentativas()
{
    // The stored number is passed on as it is, zero and negatives included;
    // SolicitarSenhaSupervisor deals with those.
    try {
        return data::LocalConfig()->ReadInteger(kChaveMaxTentativasAcesso, kMaxTentativasAcessoPadrao);
    } catch (const std::exception&) {
        // No station settings: the default limit still applies.
        return kMaxTentativasAcessoPadrao;
    }
}

// The names of the supervisors and till supervisors who may still sign.
QStringList ListarSupervisoresAtivos()
{
    QStringList nomes;
    // The INATIVO IS NULL test is needed because in SQL NULL <> 'T' is not true: without it, users
    // whose flag was never filled in would drop out of the list.
    TUsuariosPrivados usuarios(false);
    usuarios.OpenWhere(QStringLiteral("(LSUPERVISOR = 'T' OR LSUPERVISORDECX = 'T') AND "
                                      "(INATIVO IS NULL OR INATIVO <> 'T')"),
                       {}, QStringLiteral("ACODUSUARIO"));
    for (usuarios.First(); !usuarios.GetEof(); usuarios.Next())
        nomes << usuarios.GetNome();
    return nomes;
}

enum class TResultadoSupervisor { Aceito, NaoEncontrado, NaoSupervisor, Inativo, SenhaInvalida };

// The tests run in the order of the enum's refusals and the first that fails decides: an inactive
// supervisor with a wrong password gives Inativo, not SenhaInvalida. The password must match
// exactly, case included.
TResultadoSupervisor ValidarSupervisor(const QString& nomeUsuario, const QString& senha, int& codUsuario)
{
    // Stays -1 only when the name is not found; every later refusal carries the user's real code,
    // which the caller writes to the log.
    codUsuario = -1;
    TUsuariosPrivados usuarios(false);
    if (!usuarios.LocalizarPorNome(nomeUsuario))
        return TResultadoSupervisor::NaoEncontrado;
    codUsuario = usuarios.GetCodigo().toInt();
    // The list holds supervisors only; the check must not rely on it.
    if (!usuarios.IsSupervisor() && !usuarios.IsSupervisorDeCaixa())
        return TResultadoSupervisor::NaoSupervisor;
    if (usuarios.IsInativo())
        return TResultadoSupervisor::Inativo;
    return usuarios.GetSenha() == senha ? TResultadoSupervisor::Aceito : TResultadoSupervisor::SenhaInvalida;
}

// The check with the refusal's log line and box; `sufixo` goes under the refusal's text.
void ValidarSenhaSupervisor(const QString& nomeUsuario, const QString& senha, bool& valido, const QString& sufixo)
{
    int codUsuario = -1;
    const TResultadoSupervisor resultado = ValidarSupervisor(nomeUsuario, senha, codUsuario);
    // Set only once the lookup has returned. If the lookup raises, valido keeps the value it came
    // in with, so a caller that catches the error must set it to false itself.
    valido = resultado == TResultadoSupervisor::Aceito;
    if (valido)
        return;
    // The precise reason goes to the log alone; the operator sees the same text for all four
    // refusals.
    QString motivo;
    switch (resultado) {
    case TResultadoSupervisor::NaoEncontrado:
        motivo = QStringLiteral("Usuário não encontrado");
        break;
    case TResultadoSupervisor::NaoSupervisor:
        motivo = QStringLiteral("Usuário não é supervisor");
        break;
    case TResultadoSupervisor::Inativo:
        motivo = QStringLiteral("Usuário inativo");
        break;
    // Only SenhaInvalida gets here, since Aceito has already returned.
    default:
        motivo = QStringLiteral("Senha inválida");
        break;
    }
    // The code only: never the typed password.
    core::Logger()->Info(core::Format(QStringLiteral("Falha na autorização do supervisor: %s. Código do Usuário = %d"),
                                      motivo, codUsuario));
    MostrarAviso(TTipoMensagem::Informacao, kAviso,
                 sufixo.isEmpty() ? kMsgSenhaInvalidaCapsLock : kMsgSenhaInvalidaCapsLock + u'\n' + sufixo,
                 TFormaMensagem::Operador);
}

} // namespace

// ---- supervisor approval --------------------------------------------------------------------------

void zvPwdDlgValidate(const QString& nomeUsuario, const QString& senha, bool& valido)
{
    // With no suffix a refusal shows just the base text. Errors from the lookup go on to the
    // caller, unlike in SolicitarSenhaSupervisor.
    ValidarSenhaSupervisor(nomeUsuario, senha, valido, QString());
}

bool SolicitarSenhaSupervisor(QString& nomeUsuario)
{
    // Needs both the users module and a current user; with either missing, the dialog asks. Only
    // IsSupervisor is tested here, so a till supervisor who is not also a supervisor still has to
    // sign.
    if (const std::shared_ptr<data::TUsuarios> atual = data::Usuarios();
        atual && data::CodigoUsuarioAtual() && atual->IsSupervisor()) {
        nomeUsuario = atual->GetNome();
        return true;
    }

    ui::TzvPasswordDialog dialogo;
    dialogo.SetUsuarios(ListarSupervisoresAtivos());
    const int maxTentativas = LerMaxTentativas();
    // A negative setting becomes 0 for the dialog; the suffix test below treats zero and negatives
    // alike, announcing no last attempt.
    dialogo.SetMaxTries(std::max(maxTentativas, 0));
    int falhas = 0;
    // The handler captures falhas, maxTentativas and the dialog's surroundings by reference, so it
    // must not outlive this function; Execute below runs within it.
    dialogo.OnValidate = [&](ui::TzvPasswordDialog*, const QString& nome, const QString& senha, bool& valido,
                             QString&) {
        // The dialog counts every refused validation, errors too; the last one says so.
        ++falhas;
        // With a limit of 3, refusals 1 and 2 show the plain text; on the third, falhas is 3, 3 >=
        // 3 holds, and the message adds that the 3 attempts are used up.
        const QString sufixo = maxTentativas > 0 && falhas >= maxTentativas
                                   ? TfrmLogin::kMsgTentativasEsgotadas.arg(maxTentativas)
                                   : QString();
        try {
            ValidarSenhaSupervisor(nome, senha, valido, sufixo);
        } catch (const std::exception& e) {
            // Nothing may cross the dialog's event loop.
            valido = false;
            RelatarErro(e);
        }
        // The count went up before the outcome was known, so an accepted password takes its own
        // step back and falhas holds refusals only.
        if (valido)
            --falhas;
    };
    return dialogo.Execute(nomeUsuario);
}

// ---- TfrmDlgCustomAutorizacao ---------------------------------------------------------------------

namespace {

// The parent widget owns the label and deletes it, so the returned pointer must not be deleted by
// hand.
QLabel* NovoLabel(QWidget* parent, const char* nome, const QString& texto, const QRect& geometria)
{
    auto* label = new QLabel(texto, parent);
    label->setObjectName(QString::fromLatin1(nome));
    label->setGeometry(geometria);
    return label;
}

// The controls sit at absolute positions within this size. TfrmDlgAutorizacaoCaixa starts from the
// same two numbers and adds its band, so a change here moves both windows.
constexpr int kLargura = 428;
constexpr int kAltura = 330;

} // namespace

TfrmDlgCustomAutorizacao::TfrmDlgCustomAutorizacao(QWidget* parent)
    : ui::TfrmDlgOkCancelHelp(parent), m_usuarios(std::make_unique<TUsuariosPrivados>(true))
{
    setObjectName(QStringLiteral("frmDlgCustomAutorizacao"));
    setWindowTitle(QStringLiteral("Autorizar operação"));
    setFixedSize(kLargura, kAltura);

    lblTituloJanela = NovoLabel(this, "lblTituloJanela", QStringLiteral("Executar como usuário diferente"),
                                QRect(12, 8, 404, 24));
    QFont fonteTitulo = lblTituloJanela->font();
    fonteTitulo.setPointSize(12);
    fonteTitulo.setBold(true);
    lblTituloJanela->setFont(fonteTitulo);

    lblMsg = NovoLabel(this, "lblMsg", QStringLiteral("Acesso Negado!"), QRect(12, 34, 404, 20));
    QFont fonteMsg = lblMsg->font();
    fonteMsg.setBold(true);
    lblMsg->setFont(fonteMsg);
    lblMsg->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));

    lblPermissaoNecessaria =
        NovoLabel(this, "lblPermissaoNecessaria", QStringLiteral("Permissão Necessaria:"), QRect(12, 62, 136, 18));
    edtPermissaoNecessaria = new ui::TzvEdit(this);
    edtPermissaoNecessaria->setObjectName(QStringLiteral("edtPermissaoNecessaria"));
    edtPermissaoNecessaria->setReadOnly(true);
    edtPermissaoNecessaria->setGeometry(150, 60, 266, 22);

    lblInfo = NovoLabel(this, "lblInfo",
                        QStringLiteral("É necessário que alguém com autoridade para autorizar esta operação o faça"),
                        QRect(12, 88, 404, 34));
    lblInfo->setWordWrap(true);

    grpCredenciais = new QGroupBox(QStringLiteral("Informe suas credenciais"), this);
    grpCredenciais->setObjectName(QStringLiteral("grpCredenciais"));
    grpCredenciais->setGeometry(12, 126, 404, 150);

    lblCodigo = NovoLabel(grpCredenciais, "lblCodigo", QStringLiteral("Operador:"), QRect(12, 32, 70, 18));
    edtCodigo = new ui::TzvEdit(grpCredenciais);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    edtCodigo->SetEditStyle(ui::esInteger);
    edtCodigo->setToolTip(QStringLiteral("Código do usuário"));
    edtCodigo->setGeometry(84, 30, 70, 22);
    edtCodigo->setText(QStringLiteral("1"));

    spdFindUsuario = new QToolButton(grpCredenciais);
    spdFindUsuario->setObjectName(QStringLiteral("spdFindUsuario"));
    spdFindUsuario->setToolTip(QStringLiteral("Clique aqui para pesquisar os Usuários."));
    spdFindUsuario->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // A speed button: clicking it never leaves the code field.
    spdFindUsuario->setFocusPolicy(Qt::NoFocus);
    spdFindUsuario->setGeometry(158, 30, 24, 22);

    lblNomeUsuario = NovoLabel(grpCredenciais, "lblNomeUsuario", QString(), QRect(190, 32, 206, 18));
    QFont fonteNome = lblNomeUsuario->font();
    fonteNome.setBold(true);
    lblNomeUsuario->setFont(fonteNome);

    lblSenha = NovoLabel(grpCredenciais, "lblSenha", QStringLiteral("Senha:"), QRect(12, 72, 70, 18));
    edtSenha = new ui::TzvEdit(grpCredenciais);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    // Borrowed from TfrmSenha so that the two password fields keep the same limit.
    edtSenha->setMaxLength(ui::TfrmSenha::MaxPasswordLength);
    edtSenha->setToolTip(QStringLiteral("Senha do usuário"));
    edtSenha->setGeometry(84, 70, 160, 22);

    setTabOrder(edtPermissaoNecessaria, edtCodigo);
    setTabOrder(edtCodigo, edtSenha);

    // Refusals keep the dialog open: OK closes it itself.
    btnOk->SetModalResult(ui::mrNone);
    // The form's handler and Protegido are both needed: one holds the checks, the other stops the
    // errors they raise, which Qt does not allow to leave a slot.
    connect(btnOk, &ui::TzvButton::OnClick, this, [this](ui::TzvButton*) { Protegido([this] { btnOkClick(); }); });
    connect(spdFindUsuario, &QToolButton::clicked, this, [this] { Protegido([this] { spdFindUsuarioClick(); }); });
    // The visibility and result tests cover focus leaving because the dialog is closing; without
    // them an unfinished code would bring up a message at that moment.
    edtCodigo->OnExit = [this](ui::TzvCustomEdit*) {
        // Leaving for Cancel leaves without a check.
        if (QApplication::focusWidget() == btnCancela || !isVisible() || result() != 0)
            return;
        Protegido([this] { edtCodigoExit(); });
    };
    connect(edtSenha, &ui::TzvCustomEdit::OnEnter, this, [this](ui::TzvCustomEdit*) { EsconderMarcaSenha(); });
    edtSenha->OnExit = [this](ui::TzvCustomEdit*) { MostrarMarcaSenha(); };
    edtPermissaoNecessaria->OnExit = [this](ui::TzvCustomEdit*) { MostrarMarcaSenha(); };

    lblNomeUsuario->clear();
    // The password field starts empty and without focus, so the hint has to be put up once by
    // hand; later the enter and exit handlers do it.
    MostrarMarcaSenha();
}

TfrmDlgCustomAutorizacao::~TfrmDlgCustomAutorizacao() = default;

void TfrmDlgCustomAutorizacao::SetPermissaoNecessaria(const QString& codigo)
{
    // Call this before running the dialog, as btnOkClick tests the stored code. No catalogue and
    // an unknown code both end in the same exception.
    const std::shared_ptr<const core::TPermissoes> catalogo = core::CatalogoPermissoes();
    const core::IPermissaoPtr permissao = catalogo ? catalogo->Localizar(codigo) : nullptr;
    if (!permissao)
        throw core::EArgumentoInvalido(QStringLiteral("Permissão desconhecida: \"%1\"").arg(codigo));
    // Stored only once the catalogue knows the code, so a failed call leaves the earlier
    // permission and its text in place.
    m_permissao = codigo;
    edtPermissaoNecessaria->setText(core::Format(QStringLiteral("%s-%s"), permissao->GetCodigo(),
                                                 permissao->GetDescricao()));
}

void TfrmDlgCustomAutorizacao::showEvent(QShowEvent* event)
{
    ui::TfrmDlgOkCancelHelp::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored.
    // Skipping them keeps the focus where the operator left it.
    if (!event->spontaneous()) {
        edtCodigo->setFocus(Qt::OtherFocusReason);
        // Selects the prefilled "1", so that the first digit typed replaces it.
        edtCodigo->selectAll();
    }
}

// Refusals raised as ESecurityError end here as a logged message, with the dialog still open. A
// handler that can raise must be connected through this method.
void TfrmDlgCustomAutorizacao::Protegido(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        RelatarErro(e);
    }
}

// Pairs with EsconderMarcaSenha. Once something is typed, leaving the field changes nothing: no
// hint is set and OK stays the default button. Left empty, the field gets the hint back and OK
// stops being the default until the field is entered again.
void TfrmDlgCustomAutorizacao::MostrarMarcaSenha()
{
    if (!edtSenha->text().isEmpty())
        return;
    // Qt draws the hint unmasked in the palette's grey; the text stays empty, so the hint
    // can never be taken for a password.
    edtSenha->setPlaceholderText(kMarcaSenha);
    btnOk->SetDefault(false);
}

void TfrmDlgCustomAutorizacao::EsconderMarcaSenha()
{
    edtSenha->setPlaceholderText(QString());
    btnOk->SetDefault(true);
}

void TfrmDlgCustomAutorizacao::FormKeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F3 && (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                       Qt::MetaModifier)) == 0 && focusWidget() == edtCodigo) {
        // Zeroing the key, which is passed by reference, marks it as used, and the early return
        // keeps the base class from handling F3 too.
        key = 0;
        Protegido([this] { spdFindUsuarioClick(); });
        return;
    }
    ui::TfrmDlgOkCancelHelp::FormKeyDown(key, shift);
}

// Returns true for an inactive user as well, with inativo set, because each caller handles that
// case its own way. On true, m_usuarios stands on the user found, and the callers read the code,
// password and permissions from there.
bool TfrmDlgCustomAutorizacao::LocalizarDigitado(bool& inativo)
{
    inativo = false;
    // An empty edit reads 0, which is a user code (the administrator's): empty is nobody.
    bool numero = !edtCodigo->text().trimmed().isEmpty() && edtCodigo->IsValid();
    int codigo = 0;
    if (numero) {
        const int64_t valor = edtCodigo->GetAsInteger();
        // The range is tested on the 64-bit value, before narrowing. 40000 is above 32767, so
        // numero turns false and the code counts as unknown without a search; the converted value
        // is then not used.
        numero = valor >= std::numeric_limits<short>::min() && valor <= std::numeric_limits<short>::max();
        codigo = static_cast<int>(valor);
    }
    if (!numero || !m_usuarios->Localizar(core::Variant(codigo))) {
        // Clears the name left by an earlier lookup, which would otherwise stand beside a code it
        // does not belong to.
        lblNomeUsuario->clear();
        edtCodigo->setFocus(Qt::OtherFocusReason);
        MostrarAviso(TTipoMensagem::Informacao, kAviso, kMsgUsuarioNaoCadastrado);
        return false;
    }
    lblNomeUsuario->setText(m_usuarios->GetNome());
    inativo = m_usuarios->IsInativo();
    return true;
}

void TfrmDlgCustomAutorizacao::edtCodigoExit()
{
    bool inativo = false;
    if (!LocalizarDigitado(inativo))
        return;
    if (inativo) {
        // Focus has to move before the throw, since nothing after it runs; Protegido then shows
        // the message.
        edtCodigo->setFocus(Qt::OtherFocusReason);
        throw core::ESecurityError(kMsgAcessoNegado);
    }
    // Goes to the password wherever the focus was heading, once the code is accepted.
    edtSenha->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgCustomAutorizacao::spdFindUsuarioClick()
{
    core::IBundlePtr bag;
    // A cancelled search returns here with the code and name untouched. Only kSomenteUsuarios is
    // passed, so groups and inactive users are left out of the list.
    if (!TfrmDlgPesquisaUsuario::Selecionar(bag, TfrmDlgPesquisaUsuario::kSomenteUsuarios))
        return;
    // Only the text changes; m_usuarios is not moved. The chosen user is looked up when the field
    // is left or OK is pressed.
    edtCodigo->setText(QString::number(bag->GetInteger(QStringLiteral("codigo"))));
    lblNomeUsuario->setText(bag->GetString(QStringLiteral("nome")));
}

void TfrmDlgCustomAutorizacao::btnOkClick()
{
    // The code may have changed since it was left (Ctrl+Enter and a click skip the leave
    // check): the user is looked up again, whatever the name shown says.
    bool inativo = false;
    // The checks run in the order known code, active user, password, permission. The first failure
    // logs its reason and ends the method without closing the dialog.
    if (!LocalizarDigitado(inativo)) {
        core::Logger()->Info(data::LinhaLogRecusaAcesso({data::TMotivoRecusaAcesso::UsuarioNaoCadastrado}));
        return;
    }
    const int codUsuario = m_usuarios->GetCodigo().toInt();
    if (inativo) {
        // Logged before the throw, so the log names the inactive user; Protegido itself logs only
        // the general message.
        core::Logger()->Info(data::LinhaLogRecusaAcesso({data::TMotivoRecusaAcesso::UsuarioInativo, codUsuario}));
        edtCodigo->setFocus(Qt::OtherFocusReason);
        throw core::ESecurityError(kMsgAcessoNegado);
    }
    // This test comes before the permission test, so a refusal for lack of permission is shown
    // only to someone who gave the right password.
    if (edtSenha->text() != m_usuarios->GetSenha()) {
        MostrarAviso(TTipoMensagem::Aviso, kAviso, kMsgSenhaInvalidaCapsLock);
        edtSenha->setFocus(Qt::OtherFocusReason);
        edtSenha->selectAll();
        core::Logger()->Info(data::LinhaLogRecusaAcesso({data::TMotivoRecusaAcesso::SenhaInvalida, codUsuario}));
        return;
    }
    // Reads the permissions of the user LocalizarDigitado has just found, not those of the
    // operator logged in.
    if (!m_usuarios->GetPermissoes().PodeAcessar(m_permissao)) {
        MostrarAviso(TTipoMensagem::Aviso, kAviso, kMsgSemPermissao);
        core::Logger()->Info(data::LinhaLogRecusaAcesso({data::TMotivoRecusaAcesso::SemPermissao, codUsuario}));
        return;
    }
    // Filled in only after all the checks, so CodigoUsuario and NomeUsuario are to be read only
    // when the dialog ends with mrOk.
    m_codigoUsuario = codUsuario;
    m_nomeUsuario = m_usuarios->GetNome();
    done(ui::mrOk);
}

// ---- TfrmDlgAutorizacaoCaixa ----------------------------------------------------------------------

namespace {
constexpr int kAlturaBanda = 50;
}

TfrmDlgAutorizacaoCaixa::TfrmDlgAutorizacaoCaixa(QWidget* parent) : TfrmDlgCustomAutorizacao(parent)
{
    setObjectName(QStringLiteral("frmDlgAutorizacaoCaixa"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Only the shapes show.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);

    // Everything but the buttons (which keep to the bottom corner) goes under the band.
    for (QWidget* filho : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only direct children are visited: the group box carries its own fields along, and moving
        // those too would shift them twice. The permission field, for example, goes from y 60 to
        // 110.
        if (filho != btnOk && filho != btnCancela && filho != btnAjuda)
            filho->move(filho->x(), filho->y() + kAlturaBanda);
    }
    // Grows by the same 50 the controls moved: 330 + 50 = 380.
    setFixedSize(kLargura, kAltura + kAlturaBanda);

    // The band, the client area and the title are made after the loop above, which would otherwise
    // push them down too.
    shpTop = ui::MakeTitleBand(this);
    shpTop->setGeometry(0, 0, width(), 58);
    shpClient = ui::MakeClientArea(this);
    shpClient->setGeometry(0, kAlturaBanda, width(), height() - kAlturaBanda);
    // The order of the two calls sets the stacking: the last one lowered ends at the bottom, so
    // the band lies under the client area and both lie under the controls. The band is 58 high and
    // the client area starts at 50, so the band's last 8 pixels run behind it.
    shpClient->lower();
    shpTop->lower();
    lblTitulo = ui::MakeTitleLabel(this, 12);
    lblTitulo->setGeometry(12, 0, width() - 24, kAlturaBanda);
    lblTitulo->SetCaption(QStringLiteral("Autorizar operação"));

    // A frameless window has no system title bar to move it by.
    new ui::TWindowDragger(this);
}

bool TfrmDlgAutorizacaoCaixa::Autorizar(const QString& codPermissao, int& codUsuario, QString& nomeUsuario)
{
    TfrmDlgAutorizacaoCaixa form;
    form.SetPermissaoNecessaria(codPermissao);
    form.setWindowModality(Qt::ApplicationModal);
    // On cancel both output arguments keep the values the caller gave them.
    if (form.exec() != ui::mrOk)
        return false;
    codUsuario = form.CodigoUsuario();
    nomeUsuario = form.NomeUsuario();
    return true;
}

// ---- TfrmDlgPesquisaUsuario -----------------------------------------------------------------------

namespace {
// These texts are both what the combo box shows and what the methods below compare with, so both
// uses must go on sharing the constants.
const QString kCampoCodigo = QStringLiteral("Codigo");
const QString kCampoNome = QStringLiteral("Nome");
} // namespace

TfrmDlgPesquisaUsuario::TfrmDlgPesquisaUsuario(QWidget* parent) : ui::TfrmDlgPesquisa(parent)
{
    setObjectName(QStringLiteral("frmDlgPesquisaUsuario"));
    setWindowTitle(QStringLiteral("Pesquisa Usuario"));
    cboCampo->addItems({kCampoCodigo, kCampoNome});
}

void TfrmDlgPesquisaUsuario::SearchFieldChanged()
{
    if (cboCampo->currentText() == kCampoCodigo) {
        edtWhat->SetOptions(ui::foNumeric);
        // Ten digits still allow codes far beyond the column's range; BuildSearchSQL tests for
        // that.
        edtWhat->setMaxLength(10);
    } else if (cboCampo->currentText() == kCampoNome) {
        edtWhat->SetOptions(ui::foAlpha | ui::foNumeric | ui::foChar);
        edtWhat->setMaxLength(30);
    }
}

void TfrmDlgPesquisaUsuario::BuildSearchSQL()
{
    Query1.SelectList = QStringLiteral("o.acodusuario, o.anomeusuario");
    Query1.FromClause = QStringLiteral("usuarios o");
    // Query1 lives as long as the form and serves search after search; without clearing, the
    // filters of earlier searches would pile up.
    Query1.Conditions.clear();
    // coalesce makes an empty flag count as active, in line with the list of supervisors.
    if (!(Opcoes & kIncluirInativos))
        Query1.Conditions << QStringLiteral("coalesce(o.inativo, 'F') = 'F'");
    if (Opcoes & kSomenteGrupos)
        Query1.Conditions << QStringLiteral("o.tipo = 'G'");
    if (Opcoes & kSomenteUsuarios)
        Query1.Conditions << QStringLiteral("o.tipo = 'U'");

    const QString campo = cboCampo->currentText();
    const QString texto = edtWhat->text();
    if (campo == kCampoCodigo) {
        Query1.OrderByClause = QStringLiteral("o.acodusuario");
        // An empty text adds no condition, so the search lists every user the options allow.
        if (!texto.isEmpty()) {
            bool numero = false;
            const qlonglong codigo = texto.toLongLong(&numero);
            if (!numero)
                throw core::EValidationError(QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
            // The column is a SMALLINT: a code beyond it names nobody (and would not bind).
            if (codigo < std::numeric_limits<short>::min() || codigo > std::numeric_limits<short>::max()) {
                // Code 40000, for instance, gives an empty result instead of an error.
                Query1.Conditions << QStringLiteral("1 = 0");
            } else {
                Query1.Conditions << QStringLiteral("o.acodusuario = :CODIGO");
                // Set only in the branch that also adds :CODIGO to the query, so the parameter and
                // its placeholder go together.
                SetSearchParam(QStringLiteral("CODIGO"), core::Variant(static_cast<int>(codigo)));
            }
        }
    } else if (campo == kCampoNome) {
        Query1.OrderByClause = QStringLiteral("o.anomeusuario");
        if (!texto.isEmpty()) {
            // Finds names by their beginning: typing "mar" searches for "MAR%". As the text
            // travels as a parameter, a quote in it cannot break the query.
            Query1.Conditions << QStringLiteral("o.anomeusuario like :NOME");
            SetSearchParam(QStringLiteral("NOME"), core::Variant(texto.toUpper() + u'%'));
        }
    } else {
        throw core::EOperacaoInvalida(kMsgCampoNaoImplementado);
    }
}

// The argument is ignored: the order follows the chosen search field, in step with the
// OrderByClause set by BuildSearchSQL.
QString TfrmDlgPesquisaUsuario::GetOrderFieldName(int)
{
    return cboCampo->currentText() == kCampoCodigo ? QStringLiteral("o.acodusuario")
                                                   : QStringLiteral("o.anomeusuario");
}

bool TfrmDlgPesquisaUsuario::Selecionar(core::IBundlePtr& bag, int opcoes)
{
    TfrmDlgPesquisaUsuario form;
    // Must be set before exec, because BuildSearchSQL reads the options when a search runs.
    form.Opcoes = opcoes;
    form.setWindowModality(Qt::ApplicationModal);
    if (form.exec() != ui::mrOk)
        return false;
    // Filled completely before it is assigned to bag, so an error while reading the row leaves the
    // caller's bundle as it was. spdFindUsuarioClick reads the same keys, "codigo" and "nome".
    auto novo = core::TBundle::Create();
    // The chosen user is the row Query1 stands on when the dialog closes, so it is read here while
    // the form still exists.
    novo->SetInteger(QStringLiteral("codigo"), form.Query1.FieldByName(QStringLiteral("ACODUSUARIO")).AsInteger());
    novo->SetString(QStringLiteral("nome"), form.Query1.FieldByName(QStringLiteral("ANOMEUSUARIO")).AsString());
    bag = novo;
    return true;
}

} // namespace shell
