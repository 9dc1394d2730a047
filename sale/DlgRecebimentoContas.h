#pragma once
// "Recebimento de Contas": one customer title received at the till. The operator types or
// searches (F3) the title's document and split and opens it ("Abrir"); the dialog shows its
// days late, interest, fine and amount due, takes a discount, enters the payments (Enter in
// the value) and confirms with F9 or Ctrl+Enter. The dialog only shows: the title's work is
// salecore::TRecebimentoTitulo and the payments' the till's settlement pattern.
#include <QString>
#include <functional>
#include <memory>

#include "salecore/LiquidacaoCaixa.h"
#include "salecore/RecebimentoTitulo.h"
#include "ui/DlgGeneric.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QTableWidget;
class QToolButton;

namespace ui {
class TzvButton;
class TzvEdit;
} // namespace ui

namespace sale {

class TfrmDlgRecebimentoContas : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    explicit TfrmDlgRecebimentoContas(QWidget* parent = nullptr);
    ~TfrmDlgRecebimentoContas() override;

    // Creates the dialog, shows it modally and frees it.
    static void Executar();

    static inline const QString kCaption = QStringLiteral("Recebimento de Contas");

    salecore::TRecebimentoTitulo& Titulo() { return m_titulo; }
    salecore::TLiquidacaoCaixa& Liquidacao() { return *m_liquidacao; }

    // The operations behind the buttons and keys; each shows its own refusal.
    void CarregarDadosDoDocumento();
    void ProcurarTitulo();
    void LancarPagamento();
    void DeletarPgtos(); // asks first
    void btnOkClick();
    void btnCancelaClick();
    void LimparControles();

    QLabel* lblDocumento;
    ui::TzvEdit* edtDocumento;
    ui::TzvEdit* edtDesdobramento;
    QToolButton* spdFindTitulo;
    ui::TzvButton* btnCarregarDocumento;
    QLabel* lblIdTitulo;
    ui::TzvEdit* edtIdTitulo;
    QLabel* lblPagador;
    ui::TzvEdit* edtCodigoCliente;
    ui::TzvEdit* edtNomeCliente;
    QLabel* lblCpfCnpj;
    ui::TzvEdit* edtCpfCnpj;
    QLabel* lblDataEmissao;
    ui::TzvEdit* edtDataEmissao;
    QLabel* lblDataVencto;
    ui::TzvEdit* edtDataVencto;
    QLabel* lblVrNominal;
    ui::TzvEdit* edtVrNominal;
    QLabel* lblVrAbatimento;
    ui::TzvEdit* edtVrAbatimento;
    QLabel* lblVrTotalTitulo;
    ui::TzvEdit* edtVrTotalTitulo;
    QLabel* lblDiasAtraso;
    ui::TzvEdit* edtDiasAtraso;
    QLabel* lblVrMulta;
    ui::TzvEdit* edtVrMulta;
    QLabel* lblVrJuros;
    ui::TzvEdit* edtVrJuros;
    QLabel* lblVrDesconto;
    ui::TzvEdit* edtVrDesconto;
    QLabel* lblVrAPagar;
    ui::TzvEdit* edtVrAPagar;
    QLabel* lblObservacao;
    ui::TzvEdit* edtObservacao;

    QLabel* lblFormaPgto;
    QComboBox* dlcbFormaPgto;
    QLabel* lblValor;
    ui::TzvEdit* edtValor;
    ui::TzvButton* btnLancar;
    QTableWidget* dbgLancamentos;
    QLabel* lblTotalLancado;
    ui::TzvButton* btnLimpar;
    QAction* actDeletarPgtos;
    QMenu* popLancamentos;
    QLabel* lblVrRestante;
    ui::TzvEdit* edtRestante;
    QCheckBox* chkConverterValorExcedenteEmCredito;

protected:
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void showEvent(QShowEvent* event) override;
    void done(int resultado) override;

private:
    void CarregarFormas();
    // The title's fields from the unit of work.
    void MostrarTitulo();
    void AtualizarTotais();
    void BloquearLancamentos(bool bloquear);
    void SairDoDesconto();
    // What an operation raises ends here: logged and shown; the dialog stays as it is.
    void Executar(const std::function<void()>& acao);

    salecore::TRecebimentoTitulo m_titulo;
    std::unique_ptr<salecore::TLiquidacaoCaixa> m_liquidacao;
    bool m_podeDarDesconto = false;
};

} // namespace sale
