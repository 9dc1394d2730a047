#pragma once
// The access-code dialogs: the program login (and the till unblock), the password prompt of
// a known user and the user-and-password prompt. Each validates what was typed against the
// users table with a private users module and returns it; the caller decides what to do.
#include <QString>
#include <functional>

#include "ui/DlgGeneric.h"

class QLabel;
class QLineEdit;

namespace data {
class TUsuarios;
}

namespace ui {
class TzvButton;
class TzvLabel;
} // namespace ui

namespace shell {

// The one check of a typed access code (two-character user code followed by the
// password): the user of the current company with that code exists and its stored password
// equals the rest exactly. Used by the login dialog and by the program's login step.
// A text shorter than three characters is refused without reading the database; a user
// code that is not two digits gives CodigoInvalido. codUsuario receives the typed user code
// whenever it is a number.
enum class TResultadoAcesso { Aceito, Recusado, CodigoInvalido };
// On a private users module over the connection's lookup session.
TResultadoAcesso VerificarCodigoAcesso(const QString& codigoAcesso, int& codUsuario);
// On the given module, which is left positioned on the user when it exists.
TResultadoAcesso VerificarCodigoAcesso(const QString& codigoAcesso, int& codUsuario, data::TUsuarios& usuarios);

// The program's login: the login dialog with its default texts for any user, then the code
// checked again on the global users module, which stays positioned on the user (the current
// user of the whole run). False when the operator cancelled or the code was refused
// ("Acesso Negado"); the caller then ends the program without showing the main form.
bool EfetuarLogin();
// The second half of EfetuarLogin: the check of the typed code on the global users module,
// its log line and, on a refusal, the "Acesso Negado" box.
bool ConcluirLogin(const QString& codigoAcesso);

// Records the logged-in operator on this run's attachment row (MonAttachmentId), in a
// short transaction of its own. Best effort: a failure is logged and nothing is shown.
void RegistrarOperadorNaConexao(const QString& nomeUsuario, int codUsuario);

// The messages these dialogs show, through core::MensagensOperador(). A refusal: the operator
// box of an information titled "AVISO IMPORTANTE". A failure: the operator box of an error,
// under the application title. The denied access: the error box captioned "Erro".

// The station setting with the number of refused attempts one dialog allows before it closes
// as cancelled; 0 or less allows any number.
inline const QString kChaveMaxTentativasAcesso = QStringLiteral("Seguranca.MaxTentativasAcesso");
constexpr int kMaxTentativasAcessoPadrao = 5;

class TfrmLogin : public ui::TfrmDlgGeneric
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);

    // Shows the login; true on OK with the typed text in codigoAcesso (left alone on
    // Cancel). A blank title or info keeps the default text. codUsuario above 0 accepts only
    // that user.
    static bool Executar(QString& codigoAcesso, const QString& titulo = QString(), const QString& info = QString(),
                         int codUsuario = 0);

    // The user whose code must be typed; 0 or less means any user.
    int CodigoUsuario = 0;

    ui::TShape* shpTop;
    ui::TShape* shpClient;
    ui::TzvLabel* lblTitulo;
    QLabel* lblInfo;
    QLabel* lblNFCe;
    QLabel* Label1;
    QLineEdit* edtCodigo;
    ui::TzvButton* btnOk;
    ui::TzvButton* btnCancela;

    // Refused attempts so far, and the limit from the station settings.
    int Tentativas() const { return m_tentativas; }
    int MaxTentativas() const { return m_maxTentativas; }

    static inline const QString kTituloAviso = QStringLiteral("AVISO IMPORTANTE");
    static inline const QString kMsgSenhaInvalida = QStringLiteral("Senha inválida");
    static inline const QString kMsgBloqueadoOutroUsuario =
        QStringLiteral("O caixa foi bloqueado por outro usuário ou a senha é inválida.");
    static inline const QString kMsgCodigoInvalido = QStringLiteral("Código inválido");
    static inline const QString kMsgTentativasEsgotadas =
        QStringLiteral("Número máximo de tentativas de acesso atingido (%1). A operação foi cancelada.");

protected:
    virtual void btnOkClick();
    void showEvent(QShowEvent* event) override;

    // One refused attempt: the message (or, at the limit, the closing message and Cancel);
    // the typed text is selected for the next try.
    void Recusar(const QString& titulo, const QString& mensagem);
    // Logs a refusal with the user code only.
    void RegistrarRecusa(const QString& motivo, int codUsuario);

private:
    int m_tentativas = 0;
    int m_maxTentativas = kMaxTentativasAcessoPadrao;
};

class TfrmPedeSenhaOperador : public TfrmLogin
{
    Q_OBJECT
public:
    explicit TfrmPedeSenhaOperador(QWidget* parent = nullptr);

    // Asks the password of the user; true on OK with the typed password. A user code of -1
    // raises core::EValidationError.
    static bool Executar(QString& senha, int codUsuario, const QString& titulo = QString(),
                         const QString& info = QString());

    static inline const QString kMsgSenhaSemCodigo =
        QStringLiteral("Senha inválida. Tente novamente informando apenas a senha sem o código do usuario.");
    static inline const QString kMsgUsuarioNaoInformado =
        QStringLiteral("O código do usuário não foi informado, impossível continuar");

protected:
    void btnOkClick() override;
};

class TfrmPedeUsuarioESenhaOperador : public TfrmLogin
{
    Q_OBJECT
public:
    explicit TfrmPedeUsuarioESenhaOperador(QWidget* parent = nullptr);

    // Asks a user code and password; true on OK with the typed access code.
    static bool Executar(QString& codigoAcesso, const QString& titulo = QString(), const QString& info = QString());

protected:
    void btnOkClick() override;
};

} // namespace shell
