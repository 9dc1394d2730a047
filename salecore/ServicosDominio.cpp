#include "salecore/ServicosDominio.h"

#include "data/Servicos.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/GerenciadorNFe.h"
#include "nfe/ImpressaoNotas.h"
#include "nfe/NFCeControlador400.h"
#include "payments/ServicosPagamento.h"
#include "printing/ExtratosVenda.h"
#include "records/Servicos.h"
#include "salecore/CRAdmCartaoVendaCaixa.h"
#include "salecore/Caixa.h"
#include "salecore/ContabilidadeVendaPadrao.h"
#include "salecore/EntregasVendaPadrao.h"
#include "tef/TefDiscadoService.h"

namespace salecore {

void RegistrarServicosDominio()
{
    // core, platform, commerce, printing and sat register nothing of their own: their
    // readers fall back to the system's clock, printer and dialogs, or say the service is not
    // available.
    data::RegistrarServicosData();
    // Card payments go through the payment client's folders.
    tef::RegistrarCriadorTefService();
    // The registers reach the finance records through these.
    records::RegistrarServicos();
    payments::RegistrarServicosPagamento();
    // The company parameters' factory hands out NFC-e controllers on our NF-e library.
    nfe::RegistrarControladorNFCe();
    // A stored sale is issued as NFC-e at SEFAZ.
    nfe::RegistrarEmissorNFCe();
    // The DANFE is printed by the external DANFE program.
    nfe::RegistrarImpressorDANFE();
    // A stored document's receipt data, for the picking-list extract.
    nfe::RegistrarExportadorJsonNota();
    // The SEFAZ service monitor.
    nfe::RegistrarGerenciadorNFe();
    // The closing's defaults; the deliveries are numbered by this till.
    RegistrarContabilidadeVendaPadrao();
    RegistrarEntregasVendaPadrao([] { return Caixa().GetNumeroCaixa(); });
    // The card administrators' receivables of the card payments.
    RegistrarCRAdmCartaoVendaCaixa();
    RegistrarExtratosVenda();
}

void RegistrarExtratosVenda()
{
    printing::RegistrarCriadorExtratoNFCeVenda();
    printing::RegistrarCriadorExtratoRomaneioVenda();
    printing::RegistrarCriadorImpressorExtratoRomaneio();
    printing::RegistrarCriadorComprovanteCancelamentoCupom();
    printing::RegistrarCriadorComprovanteCancelamentoRomaneio();
    printing::RegistrarCriadorComprovanteFiado();
    RegistrarComprovanteEntrega();
}

} // namespace salecore
