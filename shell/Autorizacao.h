#pragma once
// Approval of protected till operations by somebody else than the current operator: the
// supervisor's password chosen from the list of supervisors, and the authorisation dialog
// that accepts an operator code and password only when that user holds the one permission
// the operation needs. The user search helps to pick the operator.
//
// Every lookup here runs on a users module of its own: the global one stays on the
// logged-in operator whatever happens, so an error halfway never leaves the program
// running as somebody else.
#include <QString>
#include <functional>
#include <memory>

#include "core/Bundle.h"
#include "data/RecusaAcesso.h"
#include "ui/DlgGeneric.h"
#include "ui/DlgPesquisa.h"

class QGroupBox;
class QLabel;
class QToolButton;

namespace data {
class TUsuarios;
}

namespace ui {
class TzvEdit;
class TzvLabel;
} // namespace ui

namespace shell {

// The messages of this unit, through core::MensagensOperador(): the box captioned "Aviso"
// with the information or the warning icon; an error raised out of a handler in the operator
// box of an error under the application title; a refused supervisor password in the operator
// box (information kind).

inline const QString& kMsgSenhaInvalidaCapsLock = data::kMsgSenhaInvalidaCapsLock;

// True when the current user is a supervisor (no dialog; nomeUsuario gets the current
// user's name); otherwise the password dialog over the active supervisors, true when one
// of them typed the password, with the chosen name. The station's attempt limit
// ("Seguranca.MaxTentativasAcesso") closes the dialog as cancelled.
bool SolicitarSenhaSupervisor(QString& nomeUsuario);

// The check of the password dialog: valid when the name is an active supervisor's (or till
// supervisor's) and the stored password equals the typed one exactly. A refusal is logged
// with the user code and shown ("Aviso", kMsgSenhaInvalidaCapsLock). Database errors are
// raised to the caller. The global users module is never touched.
void zvPwdDlgValidate(const QString& nomeUsuario, const QString& senha, bool& valido);

class TfrmDlgCustomAutorizacao : public ui::TfrmDlgOkCancelHelp
{
    Q_OBJECT
public:
    explicit TfrmDlgCustomAutorizacao(QWidget* parent = nullptr);
    ~TfrmDlgCustomAutorizacao() override;

    static constexpr int kHelpContext = 1120;

    QLabel* lblTituloJanela;
    QLabel* lblMsg;
    QLabel* lblPermissaoNecessaria;
    ui::TzvEdit* edtPermissaoNecessaria;
    QLabel* lblInfo;
    QGroupBox* grpCredenciais;
    QLabel* lblCodigo;
    ui::TzvEdit* edtCodigo;
    QToolButton* spdFindUsuario;
    QLabel* lblNomeUsuario;
    QLabel* lblSenha;
    ui::TzvEdit* edtSenha;

    // The permission the operation needs; shown as "code-description". A code the
    // catalogue does not know raises core::EArgumentoInvalido: nobody could ever hold it.
    void SetPermissaoNecessaria(const QString& codigo);
    QString PermissaoNecessaria() const { return m_permissao; }

    // The authorising user, once the dialog closed with OK.
    int CodigoUsuario() const { return m_codigoUsuario; }
    QString NomeUsuario() const { return m_nomeUsuario; }

    static inline const QString kMarcaSenha = QStringLiteral("Digite a senha aqui");
    static inline const QString& kMsgUsuarioNaoCadastrado = data::kMsgUsuarioNaoCadastrado;
    static inline const QString& kMsgAcessoNegado = data::kMsgAcessoNegado;
    static inline const QString& kMsgSemPermissao = data::kMsgSemPermissaoAutorizar;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;

    void edtCodigoExit();
    void spdFindUsuarioClick();
    void btnOkClick();
    // The grey hint in an empty password field, and the OK button's default state with it.
    void MostrarMarcaSenha();
    void EsconderMarcaSenha();

private:
    // Runs a handler; what it raises is logged and shown, as the last-resort handler would.
    void Protegido(const std::function<void()>& handler);
    // The user of the typed code on the private module: false (and the box) when unknown,
    // raises "Acesso negado" for an inactive one (the focus back on the code first).
    bool LocalizarDigitado(bool& inativo);

    std::unique_ptr<data::TUsuarios> m_usuarios;
    QString m_permissao;
    int m_codigoUsuario = -1;
    QString m_nomeUsuario;
};

// The borderless variant of the till: a title band with lblTitulo over the client area,
// dragged by its body.
class TfrmDlgAutorizacaoCaixa : public TfrmDlgCustomAutorizacao
{
    Q_OBJECT
public:
    explicit TfrmDlgAutorizacaoCaixa(QWidget* parent = nullptr);

    // The dialog for the permission; true on OK with the authorising user's code and name
    // (left alone otherwise).
    static bool Autorizar(const QString& codPermissao, int& codUsuario, QString& nomeUsuario);

    ui::TShape* shpTop;
    ui::TShape* shpClient;
    ui::TzvLabel* lblTitulo;
};

class TfrmDlgPesquisaUsuario : public ui::TfrmDlgPesquisa
{
    Q_OBJECT
public:
    explicit TfrmDlgPesquisaUsuario(QWidget* parent = nullptr);

    // Option bits.
    static constexpr int kIncluirInativos = 1;
    static constexpr int kSomenteUsuarios = 4; // TIPO "U"
    static constexpr int kSomenteGrupos = 8;   // TIPO "G"

    // The search; true on OK with a new bag holding "codigo" (integer) and "nome" of the
    // chosen row.
    static bool Selecionar(core::IBundlePtr& bag, int opcoes);

    int Opcoes = 0;

    static inline const QString kMsgCampoNaoImplementado = QStringLiteral("Campo de Pesquisa não implementado");

protected:
    void BuildSearchSQL() override;
    QString GetOrderFieldName(int column) override;
    void SearchFieldChanged() override;
};

} // namespace shell
