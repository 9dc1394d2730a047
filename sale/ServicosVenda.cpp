#include "sale/ServicosVenda.h"

#include "core/Servicos.h"
#include "sale/DlgPagamentoPrazo.h"
#include "sale/FrmVenda.h"

namespace sale {

void RegistrarServicosVenda()
{
    core::RegistrarServico(kCriadorTelaVenda, []() -> ITelaVenda* {
        return new TfrmVenda(core::ServicoOpcional(kCaixaTelaVenda), core::ServicoOpcional(kRetomadaVenda));
    });
    core::RegistrarServico(kDlgPagamentoPrazo, &TfrmDlgPagamentoPrazo::Execute);
}

} // namespace sale
