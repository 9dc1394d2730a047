#pragma once
// "Escolha a Forma de Pagamento": the wizard through which the operator chooses the payment
// form, the financing, the instalments, the card brand and, for a card typed from a
// standalone terminal, the POS. It writes nothing; its walk is payments::TFluxoPagamento.
#include <QString>

#include "data/Consulta.h"
#include "payments/DialogosPagamento.h"
#include "payments/FluxoPagamento.h"
#include "ui/DlgGeneric.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace ui {
class TzvDBGrid;
class TzvEdit;
} // namespace ui

namespace sale {

class TfrmDlgPagamento : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    explicit TfrmDlgPagamento(QWidget* parent = nullptr);
    ~TfrmDlgPagamento() override;

    QStackedWidget* pgcPagamento;
    QWidget* tbsFormaPgto;
    QWidget* tbsTipoFinanciamento;
    QWidget* tbsBandeiras;
    QWidget* tbsParcelamento;
    QWidget* tbsPOS;
    ui::TzvDBGrid* dbgFormasPgto;
    QRadioButton* radAVista;
    QRadioButton* radParceladoPelaAdm;
    QRadioButton* radParceladoPeloEstab;
    ui::TzvDBGrid* dbgBandeirasCartao;
    QComboBox* cboBandeiras;
    QSpinBox* edtQtdeParcelas;
    ui::TzvDBGrid* dbgPOS;
    QLabel* lblFormaPgtoPedido;
    ui::TzvEdit* edtFormaPgtoPedido;

    // The card choice: form, financing, instalments, brand, POS (the sale screen proposes
    // the card form). True on OK.
    static bool Selecionar(payments::TEscolhaPagamento& escolha, const QString& formaPgtoPedido);
    // The choice of a form alone, in the mode given (the sale screen: mofOutras).
    static bool SelecionarFormaPgto(payments::TEscolhaPagamento& escolha, payments::TModoOfertaFormas modo,
                                    const QString& formaPgtoPedido);

    static inline const QString kTitulo = QStringLiteral("Escolha a Forma de Pagamento");

    // Before the dialog shows: the mode, the codes and the lists.
    void Preparar(payments::TModoOfertaFormas modo, const QString& formaProposta, const QString& formaPgtoPedido);
    const payments::TFluxoPagamento& Fluxo() const { return m_fluxo; }

protected:
    void showEvent(QShowEvent* event) override;
    void FormKeyDown(int& key, Qt::KeyboardModifiers shift) override;

private:
    void MostrarPagina(payments::TPaginaPagamento pagina);
    void AtualizarForma();
    void AtualizarBotao();
    void btnOkClick();
    // Installation code 4 offers its card forms by acquirer and brand in a grid.
    bool GradeAdm() const { return m_modo == payments::mofCartoes && m_codigoCliente4; }
    bool BandeiraEscolhida() const;
    void ValidarDados();
    bool PosicionarForma(const QString& codigo);
    void Resultado(payments::TEscolhaPagamento& escolha, bool comCartao) const;

    data::IConsultaPtr m_formas;
    data::IConsultaPtr m_bandeiras;
    data::IConsultaPtr m_cartoesAdm;
    data::IConsultaPtr m_pos;
    payments::TFluxoPagamento m_fluxo;
    payments::TModoOfertaFormas m_modo = payments::mofTodas;
    QString m_formaProposta;
    QString m_formaPgtoPedido;
    bool m_codigoCliente4 = false;
};

} // namespace sale
