#pragma once
// The cash supply and withdrawal dialog: the amount, the reason, the payment form with what
// the session holds in it, the shop's own account the money comes from or goes to, and on
// the ledger installation (code 4) the ledger account or the plain treasury transfer. OK is
// enabled only while the input makes a valid movement; the label under the controls says
// what is missing, and Enter on a disabled OK shows it.
#include <QString>
#include <functional>

#include "core/Variant.h"
#include "records/CodigoPagamento.h"
#include "ui/DlgGeneric.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {
class TzvEdit;
}

namespace shell {

enum TModoMovimentoCx : int { mmcSuprimento = 0, mmcSangria = 1 };

// The dialog's warnings go through core::MensagensOperador(), in the operator box under the
// application title.

class TfrmDlgMovimentCx : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    // 0 supply, 1 withdrawal. The lists are filled here, from the loaded till session.
    explicit TfrmDlgMovimentCx(int modo, QWidget* parent = nullptr);
    ~TfrmDlgMovimentCx() override;

    // Creates, prepares and shows the dialog modally. `codPagamento` in: a code locks the
    // payment form on it (the supply passes cash); out: the form. `contaFinanceira`: the
    // ledger account's ROW_ID, -1 for none. True on OK.
    static bool Executar(int modo, records::TCodigoPagamento& codPagamento, core::Variant& contaFinanceira,
                         core::Variant& conta, QString& motivo, double& valor);

    // What Executar does before showing: caption, the locked form, the ledger list.
    void Preparar(const QString& codPagamento);

    int Modo() const { return m_modo; }
    bool Instalacao4() const { return m_instalacao4; }
    // Empty while OK may run; otherwise the first thing missing, as the operator reads it.
    QString Pendencia() const;
    // The outputs as OK gives them.
    QString CodPagamentoEscolhido() const;
    core::Variant ContaFinanceiraEscolhida() const;
    core::Variant ContaEscolhida() const;
    double ValorDigitado() const;

    QLabel* lblFormasPgto;
    QComboBox* dlcbFormasPgto;
    QLabel* lblValorFormPgto;
    ui::TzvEdit* edtValorFormPgto;
    QLabel* lblValorMov;
    ui::TzvEdit* edtValorMov;
    QLabel* lblContas;
    QComboBox* dlcbContas;
    QLabel* lblMotivo;
    QLineEdit* edtMotivo;
    QLabel* lblContasFinanceiras;
    QComboBox* dlcbContasFinanceiras;
    QCheckBox* chkTransfDinheiro;
    QLabel* lblTransfDinheiro;
    QAction* actOk;
    QLabel* lblDica;

    static inline const QString kCaptionSuprimento = QStringLiteral("Suprimento");
    static inline const QString kCaptionSangria = QStringLiteral("Sangria");
    static inline const QString kDica = QStringLiteral("Informe um Motivo para efetuar a operação");
    static inline const QString kTransfSuprimento =
        QStringLiteral("Transferência de Dinheiro da Tesouraria para o Caixa?");
    static inline const QString kTransfSangria = QStringLiteral("Transferência de Dinheiro do Caixa para Tesouraria?");
    static inline const QString kMsgValorInvalido =
        QStringLiteral("Valor inválido: '%s'. Informe o valor em reais, por exemplo 100,00");
    static inline const QString kMsgValorNegativo = QStringLiteral("O valor não pode ser negativo");
    static inline const QString kMsgSuprimentoZero = QStringLiteral("Informe um valor maior que zero para o suprimento");
    static inline const QString kMsgSemForma = QStringLiteral("Escolha a forma de pagamento");
    static inline const QString kMsgAcimaDoCaixa =
        QStringLiteral("O valor da sangria (R$ %.2n) é maior que o valor em caixa da forma de pagamento (R$ %.2n)");
    static inline const QString kMsgSemConta = QStringLiteral("Escolha a conta");
    static inline const QString kMsgSemContaFinanceira =
        QStringLiteral("Escolha a conta financeira ou marque a transferência de dinheiro");

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;

private:
    void Dispor();
    void CarregarFormasPgto();
    void CarregarContas();
    void CarregarContasFinanceiras();
    void AtualizarOk();
    void MostrarValorEmCaixa();
    void TransfDinheiroAlterado();
    void Confirmar();

    int m_modo;
    bool m_instalacao4 = false;
    bool m_transferencia = false;
    // The code the caller locked the form on; empty when the operator picks it.
    QString m_codigoFixo;
};

} // namespace shell
