#pragma once
// The data of a card payment made on a standalone POS terminal, copied by the operator from
// the terminal's voucher: NSU, authorisation, last digits, holder and the amount paid. The
// checks and the card-data bundle are payments' (payments/DadosPagamentoPOS.h).
#include <QString>

#include "core/Bundle.h"
#include "payments/DadosPagamentoPOS.h"
#include "ui/DlgGeneric.h"

namespace commerce {
class TItemsPgto;
}
namespace ui {
class TzvEdit;
class TNumEdit;
} // namespace ui

namespace sale {

class TfrmObterDadosPagamentoPOS : public ui::TfrmDlgOkCancelHelpCaixa
{
    Q_OBJECT
public:
    explicit TfrmObterDadosPagamentoPOS(QWidget* parent = nullptr);

    ui::TzvEdit* edtNSU;
    ui::TzvEdit* edtNumAut;
    ui::TzvEdit* edtUltDigitos;
    ui::TzvEdit* edtNomeProprietario;
    ui::TNumEdit* edtValor;
    ui::TzvEdit* edtSerialPos;

    // Shows the dialog for the terminal `serial` and the amount asked; fills `dados` (made
    // when null) on OK and on cancel. `pagamentos` are the payments already taken, whose
    // NSU and authorisation cannot be given again. True on OK.
    static bool ObterDados(const QString& serial, int qtdeParcelas, double valor, core::IBundlePtr& dados,
                           const commerce::TItemsPgto* pagamentos);

    static inline const QString kTitulo = QStringLiteral("Informe os dados do comprovante de pagamento ");

private:
    void btnOkClick();
    payments::TDadosDigitadosPOS Digitados() const;

    double m_valorSolicitado = 0;
    const commerce::TItemsPgto* m_pagamentos = nullptr;
};

} // namespace sale
