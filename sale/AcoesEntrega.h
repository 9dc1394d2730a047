#pragma once
// The delivery data of the open sale: the Alt+E action, the courier (with its coupon line),
// the courier check of the closing and the change-for amount shown on the screen. The
// screen passes its sale data and two callbacks: the coupon line and the dialog.
#include <QString>
#include <functional>

#include "core/Variant.h"
#include "salecore/VerificacoesFechamento.h"

class QWidget;

namespace salecore {
struct TDadosVenda;
} // namespace salecore

namespace sale {


// Adds a line to the coupon list.
using TLinhaCupom = std::function<void(const QString& linha)>;
// The delivery dialog: courier, address id and remark in/out, the change-for amount in; true on OK.
using TDialogoEntrega =
    std::function<bool(core::Variant& codEntregador, core::Variant& enderecoId, double vrTrocoPara, core::Variant& observacao)>;
// TfrmDlgDadosDaEntrega::Execute over the screen.
TDialogoEntrega DialogoEntregaPadrao(QWidget* parent);

// Null clears the courier; an unregistered code raises core::EValidationError
// kMsgEntregadorNaoCadastrado; a registered one is kept and, with its names found, the line
// "Entregador: %.3d-%s-%s" goes to the coupon.
void SetEntregador(salecore::TDadosVenda& dados, const core::Variant& codigo, const TLinhaCupom& linhaCupom);

// Alt+E: the dialog over copies of the sale's delivery data; on OK the sale is a delivery
// with the chosen courier, address and remark. Cancel changes nothing. True on OK.
bool DadosDaEntrega(salecore::TDadosVenda& dados, const TDialogoEntrega& dialogo, const TLinhaCupom& linhaCupom);
// Alt+E is enabled with the till open, the screen visible and not busy.
bool DadosDaEntregaHabilitado(bool caixaAberto, bool telaVisivel, bool ocupado);

// Runs Alt+E, then requires a registered courier (core::EOperacaoInvalida kMsgExigirEntregador).
bool ExigirEntregador(salecore::TDadosVenda& dados, const TDialogoEntrega& dialogo, const TLinhaCupom& linhaCupom);

// The change-for label: its text reduced to digits and the decimal separator, as a number.
double GetTrocoPara(const QString& textoLabel);
// The label's text for a value: rounded to 4 decimals, shown with 2 and thousand separators.
QString TextoTrocoPara(double valor);

inline const QString kMsgEntregadorNaoCadastrado = QStringLiteral("Entregador não cadastrado");
using salecore::kMsgExigirEntregador;

} // namespace sale
