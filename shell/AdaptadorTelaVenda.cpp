/*
 * Gives the sale screen a view of the till, gathered at each call from the till module, the system
 * facade, the settings and the users module. The till module, the facade or the settings may be
 * absent, so the methods that use them test first and fall back to a default or do nothing; only
 * queueing a picking list raises. The queue belongs to the facade, so adding, removing and
 * counting act on one list.
 */
#include "shell/AdaptadorTelaVenda.h"

#include <memory>

#include "core/Exceptions.h"
#include "data/Config.h"
#include "data/DeviceConfig.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "payments/CadastroFeriados.h"
#include "salecore/ContabilidadeVendaPadrao.h"
#include "sale/DlgPagamentoPrazo.h"
#include "salecore/EntregasVendaPadrao.h"
#include "salecore/ExtratosDocumento.h"
#include "sale/OutrasAcoesVenda.h"
#include "salecore/RecuperacaoVenda.h"
#include "shell/Autorizacao.h"
#include "salecore/Caixa.h"
#include "shell/DlgConfigInicialCaixa.h"
#include "shell/DlgSelecionaRomaneio.h"
#include "shell/DlgSelecionarCFe.h"
#include "shell/Dm1.h"
#include "shell/FrmMain.h"
#include "shell/SistemaPDV.h"

namespace shell {

sale::TSituacaoCaixaVenda TAdaptadorTelaVenda::Situacao()
{
    sale::TSituacaoCaixaVenda s;
    // Without a till module the screen reads a closed till.
    if (salecore::ExisteCaixa()) {
        salecore::TCaixa& caixa = salecore::Caixa();
        s.caixaAberto = caixa.GetCaixaAberto();
        s.bloqueado = caixa.GetBloqueado();
        s.bloqueadoPorUsuario = caixa.GetBloqueadoPorUsuario();
        s.nomeUsuarioBloqueio = caixa.GetNomeUsuarioBloqueio();
        // With the till closed this date is not filled in, so test caixaAberto before using it.
        if (s.caixaAberto)
            s.dataMovimento = caixa.GetDataMovimento().toQDateTime();
        s.numeroCaixa = caixa.GetNumeroCaixa();
    }
    // Must come after caixaAberto is read: a closed till or a missing facade ends the test early
    // and counts as not expired.
    s.sessaoVencida = s.caixaAberto && ExisteSistemaPDV() && SistemaPDV().SessaoCaixaVencida();
    s.numeroLoja = data::EmpresaAtual().toInt();
    s.modoOperacao = ModoOperacao();
    if (const auto local = data::LocalConfig())
        s.permiteDigitarItem = local->GetModoStandAlone();
    if (data::ConfigCreated())
        s.permiteEmissaoRomaneio = data::Config().GetPermiteEmissaoRomaneio();
    return s;
}

int TAdaptadorTelaVenda::TemaCaixa()
{
    const auto local = data::LocalConfig();
    return local ? local->GetTemaCaixa() : 0;
}

QString TAdaptadorTelaVenda::NomeOperador()
{
    QString nome;
    // With no current user the lookup is skipped and the name stays empty.
    if (const std::optional<int> codigo = data::CodigoUsuarioAtual())
        data::TUsuarios::ObterNomeUsuario(*codigo, nome);
    return nome;
}

salecore::TConfiguracaoVenda TAdaptadorTelaVenda::Configuracao()
{
    return salecore::ConfiguracaoVendaEstacao();
}

void TAdaptadorTelaVenda::AdicionarRomaneioPendente(int notaId, const core::DateTime& dataVenda)
{
    if (!ExisteSistemaPDV())
        throw core::EOperacaoInvalida(
            QStringLiteral("A fila de romaneios aguardando cupom fiscal não está disponível nesta instalação."));
    // Add takes no id, so a note queued twice gets two entries; the reference fills the entry in
    // place.
    TListaRomaneiosItem& item = SistemaPDV().Romaneios().Add();
    item.Id = notaId;
    item.DataEmissao = dataVenda;
}

void TAdaptadorTelaVenda::RemoverRomaneioPendente(int notaId)
{
    if (!ExisteSistemaPDV())
        return;
    TListaRomaneios& romaneios = SistemaPDV().Romaneios();
    for (int i = 0; i < romaneios.Count(); ++i)
        if (romaneios.Items(i).Id == notaId) {
            // Returning at once matters: deleting shifts the later entries down, so the loop must
            // not go on with the same index.
            romaneios.Delete(i);
            return;
        }
}

int TAdaptadorTelaVenda::QtdeRomaneiosPendentes()
{
    return ExisteSistemaPDV() ? SistemaPDV().Romaneios().Count() : 0;
}

bool TAdaptadorTelaVenda::AbrirMenuCaixa(sale::ITelaVenda& tela)
{
    TfrmMain::Executar(&tela);
    // True is returned whatever the operator does in the menu.
    return true;
}

void TAdaptadorTelaVenda::EmitirCupomRomaneioPendente()
{
    if (ExisteSistemaPDV())
        SistemaPDV().EmitirCupomRomaneioPendente(false);
}

void TAdaptadorTelaVenda::EmitirCupomRomaneioPendenteForcado()
{
    if (ExisteSistemaPDV())
        SistemaPDV().EmitirCupomRomaneioPendente(true);
}

commerce::IProdutosPtr TAdaptadorTelaVenda::CriarProdutos()
{
    return std::make_shared<commerce::TProdutosHack>();
}

void TAdaptadorTelaVenda::AnexarEventosTef(tef::ITefService& service)
{
    if (ExisteSistemaPDV())
        SistemaPDV().AnexarEventosTef(service);
}

void TAdaptadorTelaVenda::DesanexarEventosTef(tef::ITefService& service)
{
    // Called on the class and not on the instance, so detaching works without a facade, unlike
    // attaching.
    TSistemaPDV::DesanexarEventosTef(service);
}

} // namespace shell
