#include "salecore/SessaoVenda.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "platform/DataSet.h"
#include "salecore/CancelamentoDocumento.h"
#include "salecore/FechamentoAlternativo.h"
#include "salecore/FechamentoVenda.h"

namespace salecore {

namespace {

// The consumer's text fields: the sale keeps them as text, the recovery file as variants
// (Null when empty).
const std::pair<QString TDadosVenda::*, core::Variant TDadosRecuperacaoVenda::*> kCamposConsumidor[] = {
    {&TDadosVenda::nomeConsumidor, &TDadosRecuperacaoVenda::nomeConsumidor},
    {&TDadosVenda::enderecoConsumidor, &TDadosRecuperacaoVenda::enderecoConsumidor},
    {&TDadosVenda::bairroConsumidor, &TDadosRecuperacaoVenda::bairroConsumidor},
    {&TDadosVenda::cidadeConsumidor, &TDadosRecuperacaoVenda::cidadeConsumidor},
    {&TDadosVenda::codMunicipioConsumidor, &TDadosRecuperacaoVenda::codMunicipioConsumidor},
    {&TDadosVenda::ufConsumidor, &TDadosRecuperacaoVenda::ufConsumidor},
    {&TDadosVenda::pontoReferencia, &TDadosRecuperacaoVenda::pontoReferencia},
    {&TDadosVenda::cpfCnpjConsumidor, &TDadosRecuperacaoVenda::cpfCnpjConsumidor},
    {&TDadosVenda::cepConsumidor, &TDadosRecuperacaoVenda::cepConsumidor},
    {&TDadosVenda::foneConsumidor, &TDadosRecuperacaoVenda::foneConsumidor},
    {&TDadosVenda::cgfConsumidor, &TDadosRecuperacaoVenda::cgfConsumidor},
    {&TDadosVenda::observacoes, &TDadosRecuperacaoVenda::observacoes},
    {&TDadosVenda::observacaoEntrega, &TDadosRecuperacaoVenda::observacaoEntrega},
};

// The sale's links to other records, kept as they are.
const std::pair<core::Variant TDadosVenda::*, core::Variant TDadosRecuperacaoVenda::*> kVinculosVenda[] = {
    {&TDadosVenda::corretorId, &TDadosRecuperacaoVenda::corretorId},
    {&TDadosVenda::transportadoraId, &TDadosRecuperacaoVenda::transportadoraId},
    {&TDadosVenda::enderecoEntregaId, &TDadosRecuperacaoVenda::enderecoEntregaId},
    {&TDadosVenda::numeroNotaManual, &TDadosRecuperacaoVenda::numeroNotaManual},
    {&TDadosVenda::codEntregador, &TDadosRecuperacaoVenda::codEntregador},
    {&TDadosVenda::entregaId, &TDadosRecuperacaoVenda::entregaId},
};

} // namespace

TSessaoVenda::TSessaoVenda(const TConfiguracaoVenda& config, const TVisoesSessaoVenda& visoes,
                           commerce::IProdutosPtr produtos, ICaixaMovimentosVenda* caixa,
                           const TCriadorContexto& criarContexto)
    : m_config(config)
    , m_controlador(m_config, visoes.visao, visoes.executor)
    , m_produtos(std::move(produtos))
    , m_cheques(std::make_unique<platform::TDataSet>())
    , m_vales(std::make_unique<platform::TDataSet>())
    , m_gravador(std::make_unique<TGravadorRecuperacao>())
{
    m_venda.SetAcumularPgtos(false);
    m_venda.SetTruncar(m_config.truncar);
    DefinirCamposCheques(*m_cheques);
    // A cheque's amount typed in the cheque editor is kept as every amount typed at the till.
    m_cheques->FieldByName(QStringLiteral("Valor")).OnValidate = [](platform::TField& valor) {
        core::VerificarValor(valor.AsFloat(), kCampoValorCheque);
    };
    m_cheques->Open();
    DefinirCamposVales(*m_vales);
    m_vales->Open();
    const TContextoVenda partes{m_controlador, visoes.operacoes, m_venda, m_dados, m_config, *this, m_produtos};
    m_contexto = criarContexto ? criarContexto(partes) : std::make_unique<TContextoVenda>(partes);
    m_fechamento = std::make_unique<TFechamentoVenda>(*m_contexto, visoes.fechamento, caixa);
    m_fechamento->SetListas(m_cheques.get(), m_vales.get());
    m_cancelamento = std::make_unique<TCancelamentoDocumento>(*m_contexto, visoes.cancelamento, caixa);
    if (!m_config.arquivoRecuperacao.isEmpty())
        m_cancelamento->SetArquivo(
            QFileInfo(m_config.arquivoRecuperacao).dir().filePath(QStringLiteral("cancelamento_bck.dat")));
    m_fechamento->SetCancelamento(m_cancelamento.get());
}

// The writer, destroyed first, waits for the last write.
TSessaoVenda::~TSessaoVenda() = default;

void TSessaoVenda::SalvarVenda()
{
    // While the sale is rebuilt from the file, the file is what it is being rebuilt from.
    if (m_dados.recuperando || m_config.arquivoRecuperacao.isEmpty())
        return;
    TDadosRecuperacaoVenda d = m_recuperados;
    d.tipoTabelaPrecos = m_dados.tipoTabelaPrecos;
    d.operacao = m_controlador.Operacao();
    d.modoEmissaoNormal = m_controlador.ModoEmissao();
    d.codigoDoPagamento = m_dados.codigoDoPagamento;
    d.codigoDoPagamentoCartao = m_dados.codigoDoPagamentoCartao;
    d.modoOperacao = m_dados.modoOperacao;
    d.produtoConsultado = m_dados.produtoConsultado;
    d.qtdeParcelas = m_dados.qtdeParcelas;
    d.idBandeira = m_dados.idBandeira;
    d.codBandeira = m_dados.codBandeira;
    d.nomeBandeira = m_dados.nomeBandeira;
    d.usuarioResponsavel = m_controlador.UsuarioResponsavel();
    d.clienteId = m_dados.clienteId;
    for (const auto& [venda, arquivo] : kCamposConsumidor)
        d.*arquivo = (m_dados.*venda).isEmpty() ? core::Variant::null() : core::Variant(m_dados.*venda);
    for (const auto& [venda, arquivo] : kVinculosVenda)
        d.*arquivo = m_dados.*venda;
    d.notaManual = m_dados.notaManual;
    d.delivery = m_dados.delivery;
    d.vrDelivery = m_dados.vrDelivery;
    d.notaId = m_dados.notaId;
    d.modelo = m_dados.modelo;
    d.chaveAcesso = m_dados.chaveAcesso;
    d.numeroConsumidor = m_dados.numeroConsumidor;
    d.vendedorId = m_dados.vendedorId;
    d.vrTrocoPara = m_dados.vrTrocoPara;
    d.creditoDisponivel = m_dados.creditoDisponivel;
    d.pedidoId = m_dados.pedidoId;
    d.stateAnterior = m_controlador.StateAnterior();
    d.state = m_controlador.State();
    d.waitState = m_controlador.WaitState();
    d.estagio = m_dados.estagio;
    d.flagsCancelamento = m_dados.flagsCancelamento;
    d.venda = &m_venda;
    d.cheques = m_cheques.get();
    d.vales = m_vales.get();
    // The content is taken now; the disk write and its sync run off the keyboard's thread.
    m_gravador->Gravar(m_config.arquivoRecuperacao, MontarObjetoRecuperacao(d, m_config.codigoInstalacao, {}, false),
                       ItensRecuperacao(m_venda));
}

void TSessaoVenda::SalvarVendaAgora()
{
    SalvarVenda();
    AguardarGravacao();
}

void TSessaoVenda::AguardarGravacao()
{
    m_gravador->Aguardar();
}

void TSessaoVenda::ApagarArquivoRecuperacao()
{
    // The last rewrite may still be on its way: it must not bring the file back.
    AguardarGravacao();
    const QString arquivo = m_config.arquivoRecuperacao;
    if (arquivo.isEmpty())
        return;
    ApagarArquivoDeRecuperacao(arquivo, QFileInfo(arquivo).dir().filePath(QStringLiteral("venda_bck_temp.dat")));
}

void TSessaoVenda::RestaurarDados(const TDadosRecuperacaoVenda& r)
{
    m_recuperados = r;
    m_dados.produtoConsultado = r.produtoConsultado;
    m_dados.qtdeParcelas = r.qtdeParcelas;
    m_dados.idBandeira = r.idBandeira;
    m_dados.codBandeira = r.codBandeira;
    m_dados.nomeBandeira = r.nomeBandeira;
    m_dados.codigoDoPagamentoCartao = r.codigoDoPagamentoCartao;
    m_dados.modoOperacao = r.modoOperacao;
    m_dados.clienteId = r.clienteId;
    for (const auto& [venda, arquivo] : kCamposConsumidor)
        m_dados.*venda = (r.*arquivo).isNull() || (r.*arquivo).isEmpty() ? QString() : (r.*arquivo).toString();
    for (const auto& [venda, arquivo] : kVinculosVenda)
        m_dados.*venda = r.*arquivo;
    m_dados.notaManual = r.notaManual;
    m_dados.delivery = r.delivery;
    m_dados.vrDelivery = r.vrDelivery;
    m_dados.notaId = r.notaId;
    m_dados.modelo = r.modelo;
    m_dados.chaveAcesso = r.chaveAcesso;
    m_dados.numeroConsumidor = r.numeroConsumidor;
    m_dados.vendedorId = r.vendedorId;
    m_dados.vrTrocoPara = r.vrTrocoPara;
    m_dados.creditoDisponivel = r.creditoDisponivel;
    m_dados.pedidoId = r.pedidoId;
    m_dados.tipoTabelaPrecos = r.tipoTabelaPrecos;
}

void TSessaoVenda::ReiniciarDados(int modoOperacao)
{
    TDadosVenda novo;
    novo.recuperando = m_dados.recuperando;
    if (data::EmpresasCreated())
        novo.ufConsumidor = data::Empresas().GetAUF();
    novo.modoOperacao = modoOperacao;
    m_dados = novo;
    m_recuperados = TDadosRecuperacaoVenda{};
    m_cheques->Close();
    m_cheques->Open();
}

void TSessaoVenda::FecharVenda(int modoOperacaoEstacao)
{
    auto log = core::Logger();
    m_dados.modoOperacao = modoOperacaoEstacao;
    const bool trocadas = m_config.codigoInstalacao == data::ciEmissaoDireta && m_config.permiteRomaneio;
    log->Debug(trocadas ? QStringLiteral("KeyDown: Ctrl+F9") : QStringLiteral("KeyDown: F9"));
    log->Debug(trocadas ? QStringLiteral("Processando tecla Ctrl+F9") : QStringLiteral("Processando tecla F9"));
    ServicosFechamentoVenda().VerificarFechamento(*m_contexto);
    FecharVendaModoEmissao(modoOperacaoEstacao);
}

void TSessaoVenda::FecharVendaModoEmissao(int modoOperacaoEstacao)
{
    m_fechamento->SetModoOperacaoEstacao(modoOperacaoEstacao);
    if (!m_controlador.ModoEmissao())
        TFechamentoAlternativo(*m_fechamento).FecharVenda1();
    else
        m_fechamento->FecharVenda();
}

} // namespace salecore
