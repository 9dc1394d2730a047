#include "sale/ServicosVenda.h"

#include "core/Servicos.h"
#include "payments/ServicosPagamento.h"
#include "sale/DialogosPagamentoVenda.h"
#include "sale/DlgPagamentoPrazo.h"
#include "sale/FrmVenda.h"

namespace sale {

void RegistrarServicosVenda()
{
    core::RegistrarServico(kCriadorTelaVenda, []() -> ITelaVenda* {
        return new TfrmVenda(core::ServicoOpcional(kCaixaTelaVenda), core::ServicoOpcional(kRetomadaVenda));
    });
    core::RegistrarServico(kDlgPagamentoPrazo, &TfrmDlgPagamentoPrazo::Execute);
    // The payment dialogs built so far; the others say they are not available yet.
    core::RegistrarServico<payments::IDialogosPagamento>(payments::kDialogosPagamento,
                                                         std::make_shared<TDialogosPagamentoVenda>());
}

} // namespace sale
