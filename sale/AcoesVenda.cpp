/*
 * Runs the sale screen's order, seller, picking-list and on-account actions against one shared
 * sale context, with the outside work reached through optional callbacks. The order actions share
 * a path: guards, card list emptied, order chosen, checks, then Faturar, which hands the order to
 * the loading callback. Closing and on-account payment work on the sale already in the context. A
 * refusal is either silent (an early return), a keyboard message, or an exception that ends the
 * action, so the order of the steps decides what has already changed when one stops. The last
 * function wires the cheque list that the on-account payment fills.
 */
#include "sale/AcoesVenda.h"

#include <QDateTime>

#include "commerce/Vendedores.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/Config.h"
#include "data/Consulta.h"
#include "data/Instalacao.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/Contas.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "records/Pedidos.h"
#include "sale/AutorizacaoVenda.h"
#include "salecore/AuxiliaresFechamento.h"
#include "salecore/CarregamentoPedido.h"
#include "salecore/CartoesVenda.h"
#include "salecore/ContasReceberVenda.h"
#include "sale/DialogosAcoesVenda.h"
#include "sale/DlgEscolheVendedor.h"
#include "sale/DlgListaMensagens.h"
#include "sale/DlgListaPedidosComErro.h"
#include "salecore/EstoqueVenda.h"
#include "salecore/PagamentosVenda.h"
#include "salecore/PedidoVenda.h"
#include "salecore/VerificacoesFechamento.h"

namespace sale {

using namespace salecore;

using core::Variant;

namespace {

// Shared by the Alt+V action and the closing checks. The seller is written to the sale only when
// the dialog is confirmed; on cancel the current one stays.
bool EscolherVendedorVenda(salecore::TContextoVenda& ctx, const TServicosAcoesVenda& s)
{
    core::Logger()->Debug(QStringLiteral("Comando solicitado (Alt+V): Escolhe Vendedor."));
    int codigo = -1;
    const bool ok = s.dialogoVendedor ? s.dialogoVendedor(codigo) : TfrmDlgEscolheVendedor::Execute(codigo);
    if (!ok)
        return false;
    SetVendedor(ctx.dados, Variant(codigo), s.mostrarNomeVendedor);
    return true;
}

} // namespace

// Translates the services into the hooks that VerificarFechamentoVenda takes. The hooks hold ctx
// and s by reference, so they must not be kept after this call returns.
void ValidarFechamento(salecore::TContextoVenda& ctx, const TServicosAcoesVenda& s)
{
    TVerificacaoFechamentoVenda v;
    v.saldoDinheiro = s.saldoDinheiro;
    v.verificarImpressora = s.verificarImpressora;
    // The result is dropped: a cancelled dialog is not reported to the checks through this hook.
    v.escolherVendedor = [&ctx, &s] { EscolherVendedorVenda(ctx, s); };
    v.exigirEntregador = [&ctx, &s] {
        // Missing services are replaced here by the standard dialog and by a coupon line that does
        // nothing, so ExigirEntregador receives a callable for the coupon line even when none was
        // supplied.
        ExigirEntregador(ctx.dados, s.dialogoEntrega ? s.dialogoEntrega : DialogoEntregaPadrao(nullptr),
                         s.linhaCupom ? s.linhaCupom : TLinhaCupom([](const QString&) {}));
    };
    VerificarFechamentoVenda(ctx, v);
}

// ---- the unit ---------------------------------------------------------------------------------

TAcoesVenda::TAcoesVenda(salecore::TContextoVenda& contexto, TServicosAcoesVenda servicos)
    : m_ctx(contexto), m_servicos(std::move(servicos)), m_verificacoes(std::make_unique<TVerificacoesPedido>())
{
}

// Defined here because the header only forward-declares TVerificacoesPedido, and unique_ptr needs
// the complete type to destroy it.
TAcoesVenda::~TAcoesVenda() = default;

// True means the action belongs to this class, not that it succeeded: a refused or cancelled
// action still returns true, and exceptions pass through to the caller.
bool TAcoesVenda::ExecutarAcao(TAcaoVenda acao)
{
    switch (acao) {
    case TAcaoVenda::actAbrePedido: AbrirPedido(); return true;
    case TAcaoVenda::actAbreCupomPendente: AbrirPedidoPendente(); return true;
    case TAcaoVenda::actAbrePedidoComErro: AbrirPedidoComErro(); return true;
    case TAcaoVenda::actEscolherVendedor: EscolherVendedor(); return true;
    case TAcaoVenda::actFecharRomaneio: FecharRomaneio(); return true;
    case TAcaoVenda::actFiado: PagamentoFiado(); return true;
    default: return false;
    }
}

// Asks the callback again on each call, so values from two calls within one action may differ; the
// callers that test several facts keep one copy.
TSituacaoAcoesVenda TAcoesVenda::Situacao() const
{
    return m_servicos.situacao ? m_servicos.situacao() : TSituacaoAcoesVenda{};
}

void TAcoesVenda::ValidarFechamento()
{
    sale::ValidarFechamento(m_ctx, m_servicos);
}

bool TAcoesVenda::EscolherVendedor()
{
    // With an order loaded the seller cannot be changed by this action. The closing checks call
    // EscolherVendedorVenda directly and do not pass through this guard.
    if (m_ctx.dados.PedidoCarregado())
        return false;
    return EscolherVendedorVenda(m_ctx, m_servicos);
}

// Conditions under which the key simply does nothing are tested first and return false; a blocked
// till raises, so the operator is told why.
bool TAcoesVenda::PodeAbrirPedido()
{
    const TSituacaoAcoesVenda s = Situacao();
    data::TConfig& config = data::Config();
    // Either permission is enough, pre-sales or DAV; the action is dropped only when both are off.
    if (s.sessaoVencida || !(config.GetPermiteFzPreVendas() || config.GetPermiteFzDav()) || !s.visivel)
        return false;
    // Tested before the general block so that, when both flags are set, the message names the user
    // who blocked the till.
    if (s.bloqueadoPorUsuario)
        throw core::EOperacaoInvalida(core::Format(kMsgCaixaBloqueadoUsuarioNovasVendas, s.nomeUsuarioBloqueio));
    if (s.bloqueado)
        throw core::EOperacaoInvalida(kMsgCaixaBloqueadoNovasVendas);
    return true;
}

// The card list is emptied last, so a closed till, an open sale or a wrong date leaves it
// untouched.
bool TAcoesVenda::PrepararAberturaPedido()
{
    const TSituacaoAcoesVenda s = Situacao();
    if (!s.caixaAberto || s.sessaoVencida || m_ctx.controlador.ModoConsulta() || !s.visivel)
        return false;
    // Estado is a set of bits, so the open bit is tested with & and may be set along with others.
    if (m_ctx.venda.Estado() & commerce::TzvDocFiscal::EstadoAberto)
        throw core::EOperacaoInvalida(kMsgConcluaVendaAberta);
    // A session opened on the 10th and still open on the 11th is refused here until the till is
    // closed and reopened.
    if (s.dataMovimento != QDate::currentDate())
        throw core::EOperacaoInvalida(kMsgDataCaixaDifere);
    if (m_servicos.limparCartoes)
        m_servicos.limparCartoes();
    return true;
}

// The last step of the three order actions. The true asks the loader to carry out the order's
// payments as well.
void TAcoesVenda::Faturar(int pedidoId)
{
    if (!m_servicos.faturarPedido)
        throw core::EOperacaoInvalida(kMsgCarregarPedidoIndisponivel);
    m_servicos.faturarPedido(pedidoId, true);
}

void TAcoesVenda::MostrarPreValidacao(const QStringList& mensagens)
{
    if (m_servicos.mostrarMensagensPedido) {
        m_servicos.mostrarMensagensPedido(mensagens);
        return;
    }
    TfrmDlgListaMensagens dlg;
    dlg.setWindowTitle(kTituloPreValidacaoPedido);
    dlg.DefinirLegenda(kTextoPreValidacaoPedido);
    dlg.AdicionarMensagens(mensagens);
    dlg.exec();
}

// The caller may use pedidoId only when this returns true: a refusal after the selection leaves
// the refused order's id in it.
bool TAcoesVenda::EscolherPedidoValido(int& pedidoId)
{
    if (!PodeAbrirPedido() || !PrepararAberturaPedido())
        return false;
    pedidoId = 0;
    if (!SelecionarPedido(pedidoId, kModoListaPedidosVenda))
        return false;
    QStringList mensagens;
    // A single message is enough to refuse the order; the list is shown and nothing is loaded.
    records::TBasePedidos::ValidarPedidoParaCupom(pedidoId, mensagens);
    if (!mensagens.isEmpty()) {
        MostrarPreValidacao(mensagens);
        return false;
    }
    // Without an NCM callback the order passes; with one, its answer is final.
    return !m_servicos.verificarNcmItensPedido || m_servicos.verificarNcmItensPedido(pedidoId);
}

// Goes straight from the shared checks to the loading, without the WMS processing and the
// permission step that AbrirPedido adds.
void TAcoesVenda::AbrirPedidoPendente()
{
    int pedidoId = 0;
    if (EscolherPedidoValido(pedidoId))
        Faturar(pedidoId);
}

void TAcoesVenda::AbrirPedido()
{
    int pedidoId = 0;
    if (!EscolherPedidoValido(pedidoId))
        return;
    if (data::Config().GetUsaConferenciaMercadoriasWms())
        ProcessarConferenciasWms(pedidoId);
    // The permission is asked only for an order with billed items. This test does not depend on
    // the WMS setting above, so it also runs when that processing is switched off.
    const bool faturados = m_servicos.pedidoTemItensFaturados ? m_servicos.pedidoTemItensFaturados(pedidoId)
                                                              : m_verificacoes->PedidoTemItensFaturados(pedidoId);
    if (faturados && !LiberarConferenciasPendentes(pedidoId))
        return;
    Faturar(pedidoId);
}

// The two counters are required by the call but not used afterwards. A failure is logged and
// raised again with the WMS prefix, which stops AbrirPedido before the order is loaded.
void TAcoesVenda::ProcessarConferenciasWms(int pedidoId)
{
    try {
        int concluidas = 0;
        int pendentes = 0;
        records::TBasePedidos::ProcessarConferenciasEntradaWms(pedidoId, concluidas, pendentes);
    } catch (const std::exception& erro) {
        // Also the WMS client missing from this program: the operator reads why.
        core::Logger()->LogException(erro);
        throw core::EOperationError(kMsgErroConferenciaWms + core::ExceptionMessage(erro));
    }
}

// Two ways to go on: the current user holds the permission and confirms, or another user
// authorises. Both leave an event in the system log. Answering no to the question returns false,
// while a refused authorisation raises, so the caller sees the two differently.
bool TAcoesVenda::LiberarConferenciasPendentes(int)
{
    int codigo = 0;
    QString nome;
    bool temPermissao = false;
    if (m_servicos.usuarioTemPermissao) {
        temPermissao = m_servicos.usuarioTemPermissao(kPermissaoBaixaSemConferencia, codigo, nome);
    } else if (const auto usuarios = data::Usuarios(); usuarios && data::CodigoUsuarioAtual()) {
        temPermissao = usuarios->GetPermissoes().PodeAcessar(kPermissaoBaixaSemConferencia);
        codigo = *data::CodigoUsuarioAtual();
        nome = usuarios->GetNome();
    }
    if (temPermissao) {
        if (!core::MensagensOperador().Perguntar(kMsgConferenciasPendentes, kTituloConferenciasPendentes))
            return false;
        data::SysEventLogger()->RegistrarEventoUsuarioAtual(
            8, core::Format(QStringLiteral("Usuário com autorização para baixar pedido no caixa NFC-e sem conferência "
                                           "de entrada por %.3d-%s"),
                            codigo, nome));
        return true;
    }
    int autorizador = 0;
    QString nomeAutorizador;
    // AutorizarVenda raises its own error when no authorisation routine is registered, so a false
    // here is a refusal or a cancel.
    if (!AutorizarVenda(kPermissaoBaixaSemConferencia, autorizador, kMsgAutorizacaoConferencias, nomeAutorizador))
        throw core::EValidationError(kMsgAcessoNegado);
    data::SysEventLogger()->RegistrarEventoUsuarioAtual(
        8, core::Format(QStringLiteral("Autorizado baixa de pedido no caixa NFC-e sem conferência de entrada por %.3d-%s"),
                        autorizador, nomeAutorizador));
    return true;
}

// Uses the same guards as the other order actions but its own list, and skips the pre-validation,
// NCM and WMS steps.
void TAcoesVenda::AbrirPedidoComErro()
{
    if (!PodeAbrirPedido() || !PrepararAberturaPedido())
        return;
    int pedidoId = 0;
    const quint8 flags = TfrmDlgListaPedidosComErro::kTodosTipos;
    const bool ok = m_servicos.dialogoPedidosComErro ? m_servicos.dialogoPedidosComErro(pedidoId, flags)
                                                     : TfrmDlgListaPedidosComErro::Execute(pedidoId, flags);
    if (!ok)
        return;
    // The document module is positioned before the loading starts, so the loader already finds it
    // on this order.
    if (m_servicos.posicionarDocumentoPedido)
        m_servicos.posicionarDocumentoPedido(pedidoId);
    Faturar(pedidoId);
}

void TAcoesVenda::FecharRomaneio()
{
    const TSituacaoAcoesVenda s = Situacao();
    if (!data::Config().GetPermiteEmissaoRomaneio() || m_ctx.controlador.ModoConsulta() || !s.visivel ||
        !s.caixaAberto)
        return;
    const bool vendaAberta = m_ctx.venda.Estado() & commerce::TzvDocFiscal::EstadoAberto;
    if (!vendaAberta && m_ctx.controlador.Operacao() != TOperacao::opNenhuma) {
        m_ctx.controlador.MostrarMensagemTeclado(kMsgSemVendaEmAndamento);
        return;
    }
    // Set before the checks, because they read the same context.
    m_ctx.dados.modoOperacao = 0;
    // A failed check leaves by exception, so fecharVenda is reached only when all of them passed.
    ValidarFechamento();
    if (!m_servicos.fecharVenda)
        throw core::EOperacaoInvalida(kMsgFechamentoIndisponivel);
    m_servicos.fecharVenda();
}

// Settles the whole remaining amount on account: customer and due date come from the dialog, the
// customer's data is copied into the sale, one row is written to the cheque list, and the payment
// is recorded. The sale must be open and not yet paid.
void TAcoesVenda::PagamentoFiado()
{
    ControladorVenda& c = m_ctx.controlador;
    commerce::TzvVenda& venda = m_ctx.venda;
    TDadosVenda& d = m_ctx.dados;
    c.LimparEntrada();
    if (!(venda.Estado() & commerce::TzvDocFiscal::EstadoAberto)) {
        c.MostrarMensagemTeclado(kMsgVendaNaoAberta);
        return;
    }
    if (venda.Estado() & commerce::TzvDocFiscal::EstadoPago) {
        c.MostrarMensagemTeclado(kMsgPagamentoJaRealizado);
        return;
    }
    if (!m_servicos.pagamentos || !m_servicos.cheques)
        throw core::EOperacaoInvalida(kMsgPagamentoPrazoIndisponivel);
    TPagamentosVenda& pagamentos = *m_servicos.pagamentos;
    pagamentos.IniciarPagamento();

    // Read once and used for the dialog, the cheque row and the payment, so the three amounts
    // agree.
    const double valor = RestanteVenda(venda);
    TPagamentoPrazo prazo;
    // IniciarPagamento has already run, so a cancel leaves the screen in the payment state and
    // saves the sale instead of going back to item entry.
    if (!ExecutarDlgPagamentoPrazo(valor, Situacao().dataMovimento, prazo)) {
        c.SetState(TfrmVendaState::vsEmPagamento);
        m_ctx.tela.LimparDisplay();
        m_ctx.gravacao.SalvarVenda();
        return;
    }

    // Everything is read before the sale changes, so a refusal leaves it as it was.
    data::TConsulta cliente;
    cliente.SetSQL({QStringLiteral("select * from cliente where acodcliente = :id")});
    cliente.ParamByName(QStringLiteral("id")).SetAsInteger(prazo.clienteId);
    cliente.Open();
    if (cliente.GetEof())
        throw core::Exception(kMsgClienteNaoLocalizado);
    {
        records::TFormasPgto formas;
        // Only proves that the payment form is registered; the record found is not used further.
        if (!formas.Localizar(Variant(records::TCodigoPagamento::kAPrazo.Texto())))
            throw EFalhaAssercao(core::Format(kMsgFormaNaoLocalizada, records::TCodigoPagamento::kAPrazo.Texto()));
    }
    // The search starts one day early so that a due date that is itself a working day can be kept:
    // for the 10th it starts from the 9th.
    const QDate vencimento = payments::Feriados().ProximoDiaUtil(prazo.vencimento.addDays(-1));

    pagamentos.IniciarCodigoPagamento(records::TCodigoPagamento::kAPrazo.Texto());
    d.clienteId = Variant(prazo.clienteId);
    // Reads the customer row the query stands on, so it must not be used after cliente.Close().
    auto campo = [&cliente](const char* nome) {
        return core::VarToText(cliente.GetFieldValue(QString::fromLatin1(nome)));
    };
    d.nomeConsumidor = campo("anome");
    d.enderecoConsumidor = campo("aendereco");
    const Variant numero = cliente.GetFieldValue(QStringLiteral("nnumero"));
    // An empty or null street number becomes 0.
    d.numeroConsumidor = core::VarIsNullOrEmpty(numero) ? 0 : numero.toInt();
    d.bairroConsumidor = campo("abairro");
    d.cidadeConsumidor = campo("acidade");
    d.ufConsumidor = campo("auf");
    const QString cnpj = campo("acgc").trimmed();
    // The acgc column wins; acpf is used only when acgc is blank after trimming.
    d.cpfCnpjConsumidor = cnpj.isEmpty() ? campo("acpf").trimmed() : cnpj;
    d.codMunicipioConsumidor = campo("cod_municipio");
    d.cepConsumidor = campo("acep");
    d.pontoReferencia = campo("aponto_referencia");
    cliente.Close();

    platform::TDataSet& cheques = *m_servicos.cheques;
    // Closing the in-memory list drops its rows and its change log together.
    cheques.Close();
    cheques.Open();
    // On a list wired by LigarEventosCheques the new row first gets its category and situation
    // there, and Post then triggers the save callback.
    cheques.Append();
    cheques.FieldByName(QStringLiteral("cliente_id")).SetAsInteger(prazo.clienteId);
    cheques.FieldByName(QStringLiteral("documento")).Clear();
    cheques.FieldByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("O"));
    // Bank, branch, cheque and account numbers are the same for every on-account row; customer,
    // date, amount and note are what vary.
    cheques.FieldByName(QStringLiteral("banco")).SetAsString(QStringLiteral("001"));
    cheques.FieldByName(QStringLiteral("agencia")).SetAsString(QStringLiteral("001"));
    cheques.FieldByName(QStringLiteral("cheque_no")).SetAsString(QStringLiteral("000001"));
    cheques.FieldByName(QStringLiteral("conta_no")).SetAsString(QStringLiteral("001"));
    cheques.FieldByName(QStringLiteral("data")).SetAsDateTime(core::DateTime::fromQDate(vencimento));
    cheques.FieldByName(QStringLiteral("valor")).SetAsFloat(valor);
    cheques.FieldByName(QStringLiteral("observacoes")).SetAsString(prazo.observacao);
    cheques.Post();

    pagamentos.EfetuarPagamento(records::TCodigoPagamento::kAPrazo.Texto(), kFinanciamentoPrazo, QString(), 1, valor);
    // Saved again after the payment, since the save triggered by the cheque row comes before
    // EfetuarPagamento.
    m_ctx.gravacao.SalvarVenda();
}

// ---- the cheque list --------------------------------------------------------------------------

void LigarEventosCheques(platform::TDataSet& cheques, std::function<void()> salvar)
{
    platform::TDataSet* lista = &cheques;
    // The handler keeps a plain pointer to the list it is stored in, so the list must stay at the
    // same address while wired.
    cheques.OnNewRecord = [lista] {
        const Variant categoria = data::Config().GetCategoriaIdVendas();
        if (!core::VarIsNullOrEmpty(categoria))
            lista->FieldByName(QStringLiteral("categoria_id")).SetValue(categoria);
        lista->FieldByName(QStringLiteral("situacao1")).SetAsString(QStringLiteral("O"));
    };
    cheques.AfterPost = salvar;
    cheques.AfterDelete = salvar;
    cheques.FieldByName(QStringLiteral("banco")).OnValidate = [](platform::TField& campo) {
        const QString banco = campo.AsString().trimmed();
        // A blank bank is accepted; only a filled one is looked up.
        if (banco.isEmpty())
            return;
        data::TConsulta q;
        q.SetSQL({QStringLiteral("select acodbanco from bancos where acodbanco = :acodbanco")});
        q.ParamByName(QStringLiteral("acodbanco")).SetAsString(banco);
        q.Open();
        const bool existe = !q.GetEof();
        q.Close();
        if (!existe)
            throw core::EValidationError(kMsgBancoInvalido);
    };
}

} // namespace sale
