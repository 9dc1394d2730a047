#pragma once
// The expense dialog: value, description, observations, document number, category and cost
// centre of an expense paid in cash from the till. Its OK checks the entry and runs the
// confirm handler before it closes, so a refusal or a failure keeps what was typed; Enter on
// an OK disabled by the value (negative, "-0" too, or zero) says why.
#include <QString>
#include <functional>

#include "shell/LancamentoDespesa.h"
#include "ui/DlgGeneric.h"

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

namespace ui {
class TzvEdit;
}

namespace shell {

class TfrmDlgLanDespesas : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    using TConfirmaDespesa = std::function<void(const TDadosDespesa& dados)>;

    explicit TfrmDlgLanDespesas(QWidget* parent = nullptr);
    ~TfrmDlgLanDespesas() override;

    // Creates the dialog with the handler, shows it modally; true when it closed with OK.
    static bool Executar(TConfirmaDespesa confirmar);

    void SetConfirmar(TConfirmaDespesa confirmar) { m_confirmar = std::move(confirmar); }
    // What the fields hold now.
    TDadosDespesa Dados() const;

    // Leaving the cost-centre code: its description, or the refusal of an unknown code.
    void ValidarCentroCustos();
    // F3 on the code, or the find button.
    void PesquisarCentroCustos();

    QLabel* lblValor;
    ui::TzvEdit* edtValor;
    QLabel* lblDescricao;
    ui::TzvEdit* edtDescricao;
    QLabel* lblObservacoes;
    QPlainTextEdit* memObservacoes;
    QLabel* lblNumDoc;
    ui::TzvEdit* edtNumDoc;
    QLabel* lblCategoria;
    QComboBox* dlcbCategoria;
    QLabel* lblCentroCustos;
    ui::TzvEdit* edtCodCentroCustos;
    ui::TzvEdit* edtDescrCentroCustos;
    QToolButton* spdFindCentroCustos;
    QAction* actOk;

    static inline const QString kCaption = QStringLiteral("Lançamento de Despesas");
    static inline const QString kDica = QStringLiteral("Informe a descrição da despesa");
    static inline const QString kMsgValorDespesaZero = QStringLiteral("Informe um valor maior que zero para a despesa");

protected:
    // Runs the checks in their order, then the handler; raises on a refusal.
    virtual void actOkExecute();
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;

private:
    void CarregarCategorias();
    void AtualizarOk();
    // Why the value keeps OK disabled (negative, or not above zero); empty when it does not.
    QString RecusaValor() const;
    int CodigoCentroCustos() const;
    // What a handler raises ends here: logged and shown; the dialog stays open.
    void Executar(const std::function<void()>& acao);

    TConfirmaDespesa m_confirmar;
};

} // namespace shell
