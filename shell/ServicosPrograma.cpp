#include "shell/ServicosPrograma.h"

#include <memory>

#include "core/Servicos.h"
#include "data/Servicos.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/GerenciadorNFe.h"
#include "nfe/ImpressaoNotas.h"
#include "nfe/NFCeControlador400.h"
#include "payments/ServicosPagamento.h"
#include "printing/ExtratosVenda.h"
#include "records/Servicos.h"
#include "sale/AutorizacaoVenda.h"
#include "salecore/CartoesVenda.h"
#include "salecore/ContabilidadeVendaPadrao.h"
#include "salecore/EntregasVendaPadrao.h"
#include "salecore/ExtratosDocumento.h"
#include "salecore/ServicosDominio.h"
#include "sale/FrmVenda.h"
#include "sale/ServicosVenda.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/Autorizacao.h"
#include "shell/CuponsRomaneio.h"
#include "salecore/Caixa.h"
#include "shell/DlgAutorizacao.h"
#include "shell/DlgConfigInicialCaixa.h"
#include "shell/DlgListaMovimCx.h"
#include "shell/DlgParamRelFechamentoCaixa.h"
#include "shell/DlgSelecionaRomaneio.h"
#include "shell/DlgSelecionarCFe.h"
#include "shell/FrmMain.h"
#include "shell/LancamentoDespesa.h"
#include "tef/TefDiscadoService.h"
#include "shell/SistemaPDV.h"
#include "ui/MensagensOperadorTela.h"

namespace shell {

void RegistrarServicosPrograma()
{
    // The domain libraries' defaults and the sale's closing defaults, as a station without a
    // screen registers them.
    salecore::RegistrarServicosDominio();
    // The libraries below the screens reach the operator through the screens' message sink.
    ui::RegistrarServicosUi();
    // The sale screen's own services.
    sale::RegistrarServicosVenda();
    // The coupons of picking lists are made by the NF-e subsystem's coupon store.
    RegistrarGeradorCupomRomaneio();
    RegistrarServicosShell();
}

void RegistrarServicosShell()
{
    // What the sale screen needs of the till: the till itself, and the till's authorisation
    // and supervisor password dialogs (the supervisor also approves the term payment).
    core::RegistrarServico<sale::ICaixaTelaVenda>(sale::kCaixaTelaVenda, std::make_shared<TAdaptadorTelaVenda>());
    core::RegistrarServico(sale::kAutorizacaoVenda, &TfrmDlgAutorizacao::Autorizar);
    core::RegistrarServico(sale::kSenhaSupervisorVenda, &SolicitarSenhaSupervisor);
    core::RegistrarServico<salecore::ICRAdmCartaoVenda>(salecore::kCRAdmCartaoVenda, CriarCRAdmCartaoVendaCaixa());
    // A CF-e printed to PDF (printer type 4) goes through the till facade's reprint.
    core::RegistrarServico(salecore::kImpressaoCFePdf, [](const QString& chave) { TSistemaPDV::ReimprimirCupomPdf(chave); });
    // The options menu's actions that the till facade runs.
    core::RegistrarServico(kAcoesMenuCaixa, TAcoesMenuCaixa{
                                                {amStatusCaixa, [] { TfrmDlgListaMovimCx::Executar(); }},
                                                {amSuprimento, [] { SistemaPDV().LancarSuprimento(); }},
                                                {amSangria, [] { SistemaPDV().LancarSangria(); }},
                                                {amRecebimentoConta, [] { payments::DialogosPagamento().RecebimentoContas(); }},
                                                {amLancamentoDespesa, [] { SistemaPDV().LancarDespesa(); }},
                                                {amEmitirCupomRomaneio, [] { TfrmDlgSelecionaRomaneio::Executar(); }},
                                                {amReimprimirFechamento, [] { TfrmDlgParamRelFechamentoCaixa::Executar(); }},
                                                {amBloquearCaixa, [] { SistemaPDV().BloquearDesbloquearCaixa(); }},
                                                {amTefAdmin, [] { SistemaPDV().AdministracaoTef(); }},
                                                {amEntradaOperador, [] { SistemaPDV().EntradaOperador(); }},
                                                {amSaidaOperador, [] { SistemaPDV().SaidaOperador(); }},
                                                {amConfiguracoes, [] { ExecutarConfiguracaoEstacao(false); }},
                                            });
    // Actions 90 and 98 pick the document in the list of this till's issued documents.
    core::RegistrarServico(kSelecaoDocumentoMenu, [](TDocumentoSelecionado& d) {
        return TfrmDlgSelecionarCFe::Executar(d.chave, d.modelo, d.status, d.finCupom, d.email, d.id);
    });
    // The facade's first-use set-up is the station set-up dialog.
    core::RegistrarServico(kConfiguracaoEstacao,
                           [](bool primeiroUso) { return ExecutarConfiguracaoEstacao(primeiroUso); });
    // The makers of the sale's extracts and vouchers (also for a test that registers the
    // till's implementations alone).
    salecore::RegistrarExtratosVenda();
    // The expense receipt of the options menu.
    RegistrarGeradorComprovanteDespesa();
}

} // namespace shell
