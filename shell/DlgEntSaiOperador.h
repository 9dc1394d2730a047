#pragma once
// The operator entry and exit dialog: the operator's code, the amounts the operator declares
// in the till per payment form, and the operator's own password to confirm. Confirming keeps
// the declaration in the system log (nothing is booked in the till: the money is already
// there, and supplies and withdrawals are operations of their own).
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ui/DlgGeneric.h"

class QAction;
class QComboBox;
class QLabel;
class QTableWidget;

namespace ui {
class TzvButton;
class TzvEdit;
} // namespace ui

namespace shell {

// The till's operator operations tell the operator through core::MensagensOperador(): the
// operator box of an information, a warning box, a failure in the operator box under the
// application title, and the Sim/Não question.

// Modes of the dialog.
constexpr int kModoSaidaOperador = 0;
constexpr int kModoEntradaOperador = 1;

// One declared amount.
struct TLancamentoOperador
{
    QString codigo;    // payment form
    QString descricao;
    double valor = 0;
};

class TfrmDlgEntSaiOperador : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    // `formasEcf`: the payment-form names of an attached fiscal printer; without one
    // (nullopt) every payment form of the register may be used.
    explicit TfrmDlgEntSaiOperador(int modo, std::optional<QStringList> formasEcf = std::nullopt,
                                   QWidget* parent = nullptr);
    ~TfrmDlgEntSaiOperador() override;

    // Shows the dialog modally; true when the operator confirmed with the password.
    static bool Executar(int modo, std::optional<QStringList> formasEcf = std::nullopt);

    QLabel* lblCodOperador;
    ui::TzvEdit* edtCodOperador;
    ui::TzvEdit* edtNomeOperador;
    QLabel* lblFormaPgto;
    QComboBox* dlcbFormaPgto;
    QLabel* lblValor;
    ui::TzvEdit* edtValor;
    ui::TzvButton* btnLancar;
    QTableWidget* dbgLancamentos;
    QLabel* lblTotal; // the footer of the value column
    QAction* actDeletarPgtos;
    QLabel* lblInfo;

    int Modo() const { return m_modo; }
    const std::vector<TLancamentoOperador>& Lancamentos() const { return m_lancamentos; }
    double Total() const;

    // Adds the line of the chosen form and typed value; raises on a refusal.
    void Lancar();
    // Empties the lines.
    void DeletarPgtos();
    // The operator of the typed code fills the name; an unknown code says so and keeps the
    // focus on the code. True when the operator exists.
    bool LocalizarOperador();

    static inline const QString kCaption = QStringLiteral("Entrada/Saída de Operador");
    static inline const QString kTituloEntrada = QStringLiteral("Entrada de Operador");
    static inline const QString kTituloSaida = QStringLiteral("Saída de Operador");
    static inline const QString kOperadorNaoCadastrado = QStringLiteral("(OPERADOR NÃO CADASTRADO)");
    static inline const QString kMsgFormaNaoEcf = QStringLiteral(
        "Atenção, a forma de pagamento selecionada não corresponde a nenhuma das existentes no ECF. Deve ser "
        "levado em consideração as letras maiúsculas e minúsculas.");
    static inline const QString kMsgFormaInvalida = QStringLiteral("Forma de pgto inválida");
    static inline const QString kMsgValorInvalido = QStringLiteral("Valor inválido");
    static inline const QString kInfoEcf = QStringLiteral(
        "Informe todos os valores existentes no caixa antes de iniciar as vendas, os valores informados só serão "
        "registrados no ECF ao confirmar operação clicando no botão OK, no caso de entrada de operador será feito "
        "SUPRIMENTO e saída de operador será feito SANGRIA.");
    static inline const QString kInfo = QStringLiteral(
        "Informe todos os valores existentes no caixa. Ao confirmar clicando no botão OK, com a sua senha, os "
        "valores informados ficam registrados no log do sistema; nenhum suprimento ou sangria é lançado no caixa.");
    static inline const QString kTituloSenha = QStringLiteral("Informe sua senha de acesso");
    static inline const QString kInfoSenhaEcf = QStringLiteral(
        "Informe sua senha de acesso, %s, para prosseguir com sua entrada no caixa e registrar os valores no ECF");
    static inline const QString kInfoSenhaEntrada =
        QStringLiteral("Informe sua senha de acesso, %s, para prosseguir com sua entrada no caixa");
    static inline const QString kInfoSenhaSaida =
        QStringLiteral("Informe sua senha de acesso, %s, para prosseguir com sua saída do caixa");
    static inline const QString kLogEntradaAutorizada =
        QStringLiteral("Entrada de operador no caixa autorizada: Usuário %.3d-%s");
    static inline const QString kLogSaidaAutorizada =
        QStringLiteral("Saída de operador do caixa autorizada: Usuário %.3d-%s");
    static inline const QString kLogTentativa = QStringLiteral(
        "Tentativa de entrada de operador no caixa: Código do usuário e/ou senha inválido(s)");
    static inline const QString kAcessoNegado = QStringLiteral("Acesso Negado");
    static inline const QString kTituloAcessoNegado = QStringLiteral("Entrada/Saída operador");
    // The system log row of a confirmed declaration (its lines go in the row's XML).
    static inline const QString kEventoEntrada =
        QStringLiteral("Entrada de operador no caixa %.3d: %.3d-%s. Valores informados: R$ %s");
    static inline const QString kEventoSaida =
        QStringLiteral("Saída de operador do caixa %.3d: %.3d-%s. Valores informados: R$ %s");

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void AfterConstruction() override;
    void showEvent(QShowEvent* event) override;

private:
    // OK: the operator's password; accepted, the declaration is recorded and the dialog closes.
    void Confirmar();
    void Protegido(const std::function<void()>& acao);
    void AtualizarGrade();
    void CarregarFormas();
    void RegistrarDeclaracao();

    int m_modo;
    std::optional<QStringList> m_formasEcf;
    std::vector<TLancamentoOperador> m_lancamentos;
    int m_codOperador = -1; // -1: no operator found
    QString m_nomeOperador;
};

} // namespace shell
