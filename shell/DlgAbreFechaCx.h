#pragma once
// The till opening and closing dialog: the movement date, the cash amount and the account the
// cash comes from (opening) or goes to (closing). Its OK runs the staged opening or closing
// of the till before the dialog closes, so a failure leaves the dialog open with what was
// typed.
#include <QString>
#include <functional>

#include "core/Variant.h"
#include "ui/DlgGeneric.h"

class QAction;
class QComboBox;
class QLabel;
class QToolButton;

namespace ui {
class TzvEdit;
}

namespace shell {

// Fills a list with the shop's own money accounts (type "D", no customer or supplier), by
// name, the account id as each entry's data; none chosen.
void CarregarContasDoCaixa(QComboBox* contas);

enum TModoAbreFechaCx : int { mafAbertura = 0, mafFechamento = 1 };

// The dialog's messages go through core::MensagensOperador(): the operator box of an
// information under the given caption, and an error raised out of a handler in the operator
// box under the application title.

class TfrmDlgAbreFechaCx : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    // The mode is known before the controls are filled: 0 opening, 1 closing.
    explicit TfrmDlgAbreFechaCx(int modo, QWidget* parent = nullptr);
    ~TfrmDlgAbreFechaCx() override;

    int Modo() const { return m_modo; }
    int HelpContext() const { return m_helpContext; }

    // The account chosen (or preselected), Null when none.
    core::Variant ContaEscolhida() const;
    // Selects the account by id; an id not in the list is kept as the choice all the same,
    // so OK can refuse it.
    void SelecionarConta(const core::Variant& id);

    // Ctrl+D or the padlock: unlocks the account choice with a supervisor's approval.
    // Raises core::ESecurityError when the approval is refused.
    void DesbloquearConta();

    QLabel* lblData;
    ui::TzvEdit* edtData;
    QLabel* lblValor;
    ui::TzvEdit* edtValor;
    QLabel* lblConta;
    QComboBox* dlcbContas;
    QToolButton* spdCadeado;
    QAction* actDesbloquearConta;

    static constexpr int kHelpContextAbertura = 1300;
    static constexpr int kHelpContextFechamento = 1400;
    static inline const QString kCaptionAbertura = QStringLiteral("Abertura do Caixa");
    static inline const QString kCaptionFechamento = QStringLiteral("Fechamento do Caixa");
    static inline const QString kTituloConfiguracaoConta = QStringLiteral("Configuração da conta");
    static inline const QString kMsgJaDesbloqueada = QStringLiteral("Configuração da conta já está desbloqueada.");
    static inline const QString kMsgDesbloqueada = QStringLiteral("Configuração da conta desbloqueada com sucesso.");
    static inline const QString kMsgDesbloqueioNegado =
        QStringLiteral("Acesso Negado: Não foi possível desbloquear a configuração da conta.");
    static inline const QString kMsgSaldoInsuficiente =
        QStringLiteral("A conta escolhida não tem saldo suficiente para efetuar esse suprimento");
    static inline const QString kMsgContaInvalida = QStringLiteral("Conta inválida");
    static inline const QString kMsgValorInvalido =
        QStringLiteral("Valor inválido: '%s'. Informe o valor em reais, por exemplo 100,00");
    static inline const QString kMsgValorNegativo = QStringLiteral("O valor não pode ser negativo");

protected:
    // Runs the staged opening or closing; raises on any refusal or failure.
    virtual void btnOkClick();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void CarregarContas();
    double ValorDigitado() const;
    // What a handler raises ends here: logged and shown; the dialog stays open.
    void Executar(const std::function<void()>& acao);

    int m_modo;
    int m_helpContext = 0;
    // The account chosen when it is not one of the listed ones.
    core::Variant m_contaForaDaLista = core::Variant::null();
};

// Runs the dialog in the mode with its date field disabled; in the closing mode the
// caption "Fechamento do Caixa", OK captioned "Fechar Cx." and the date of the loaded
// session. True when it ended with OK.
bool AbrirDialogoAberturaFechamento(int modo);

} // namespace shell
