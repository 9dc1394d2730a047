/*
 * Decides whether a sale may be closed, and sets or requires its seller. VerificarFechamentoVenda
 * is the main path: it works through the sale, its payments and the TDadosVenda in the context,
 * and the first check that fails throws, which stops the rest. Printer test, seller choice,
 * deliverer choice and cash balance come in as optional callbacks, so the sequence also runs
 * without a screen behind it. TVerificacaoImpressora is the one type here that keeps state between
 * closings, remembering a successful printer test.
 */
#include "salecore/VerificacoesFechamento.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

#include "commerce/Vendedores.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/Config.h"
#include "data/DeviceConfig.h"
#include "data/LocalConfig.h"
#include "data/Instalacao.h"
#include "printing/PosPrinter.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/EstoqueVenda.h"
#include "salecore/ContasReceberVenda.h"
#include "salecore/CartoesVenda.h"
#include "salecore/AuxiliaresFechamento.h"
#include "records/Pedidos.h"
#include "records/Contas.h"
#include "platform/DataSet.h"
#include "data/SysEventLog.h"
#include "core/Rounding.h"
#include "core/Format.h"
#include "commerce/Entregadores.h"

namespace salecore {

TImpressoraFechamento ImpressoraFechamentoDaEstacao()
{
    TImpressoraFechamento i;
    auto local = data::LocalConfig();
    i.tipoComunicacao = local->ImpressoraCupomCaixa().GetTipoComunicacao();
    i.pastaUniDanfe = local->GetPastaUNIDANFE();
    i.programaUniDanfe = local->ReadString(QStringLiteral("NFe.ProgramaUNIDANFE"), QStringLiteral("unidanfe.exe"));
    i.dispositivo = local->ImpressoraCupomCaixa().GetConfiguracaoDispositivo();
    return i;
}

void TVerificacaoImpressora::VerificarImpressora(const TImpressoraFechamento& impressora)
{
    // This branch returns without reading or setting m_testada, so the folder and program are
    // looked up again on each call and a success here does not count as a printer test.
    if (impressora.tipoComunicacao == kComunicacaoUniDanfe) {
        const QString pasta = impressora.pastaUniDanfe.trimmed();
        if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
            throw core::EValidationError(kMsgPastaUniDanfe);
        if (!QFileInfo(QDir(pasta).filePath(impressora.programaUniDanfe)).isFile())
            throw core::EValidationError(kMsgProgramaUniDanfe);
        return;
    }
    if (m_testada)
        return;
    // Starts as false so that a test that throws ends as a failed one: the catch only logs the
    // cause, and the operator gets the single message below.
    bool ok = false;
    try {
        ok = testarImpressora ? testarImpressora(impressora.dispositivo) : printing::CheckPosPrinter(impressora.dispositivo);
    } catch (const std::exception& e) {
        core::Logger()->Warn(QStringLiteral("Teste da impressora de cupom: ") + QString::fromUtf8(e.what()));
    }
    if (!ok)
        throw core::EValidationError(kMsgErroImpressora);
    // Set only after a success, so a failed test is repeated at the next closing.
    m_testada = true;
}

bool ExigirVendedor(const TDadosVenda& dados, const std::function<void()>& escolherVendedor)
{
    if (dados.PedidoCarregado() || !data::Config().GetExigirVendedorCxStandAlone())
        return false;
    // The choice runs even when a seller is already set.
    if (escolherVendedor)
        escolherVendedor();
    // Bound to the field itself and checked after the callback, so a seller the callback stored in
    // this same TDadosVenda is the one validated.
    const core::Variant& vendedor = dados.vendedorId;
    commerce::TVendedores vendedores;
    if (vendedor.isNull() || vendedor.isEmpty() || !vendedores.Existe(vendedor))
        throw core::EOperacaoInvalida(kMsgVendedorNaoInformado);
    return true;
}

void SetVendedor(TDadosVenda& dados, const core::Variant& vendedor,
                 const std::function<void(const QString& nome)>& mostrarNome)
{
    if (vendedor.isNull() || vendedor.isEmpty()) {
        dados.vendedorId = core::Variant::null();
        return;
    }
    commerce::TVendedores vendedores;
    // Checked before the assignment, so an unknown code leaves the previous seller in place.
    if (!vendedores.Existe(vendedor))
        throw core::EValidationError(kMsgVendedorNaoCadastrado);
    dados.vendedorId = vendedor;
    QString nome;
    commerce::TVendedores::ObterNome(vendedor.toString(), nome);
    if (mostrarNome)
        mostrarNome(nome);
}

void VerificarEnderecoConsumidor(const TDadosVenda& d)
{
    // Without a street address nothing more is demanded. Once one is given, a district, city or
    // state made only of blanks counts as missing, and the first one missing names the error.
    if (!data::Config().GetInfEndEntgCupom() || d.enderecoConsumidor.trimmed().isEmpty())
        return;
    if (d.bairroConsumidor.trimmed().isEmpty())
        throw core::EValidationError(kMsgBairroConsumidor);
    if (d.cidadeConsumidor.trimmed().isEmpty())
        throw core::EValidationError(kMsgMunicipioConsumidor);
    if (d.ufConsumidor.trimmed().isEmpty())
        throw core::EValidationError(kMsgUFConsumidor);
}

namespace {

// The loaded order's type label and number ("" and 0 without one).
void RotuloPedido(const TDadosVenda& d, QString& sigla, int& numero)
{
    // Cleared first, so the caller gets an empty label and 0 also when an order is loaded but its
    // row is not found.
    sigla.clear();
    numero = 0;
    if (!d.PedidoCarregado())
        return;
    records::TPedidos pedidos;
    if (pedidos.Localizar(d.pedidoId)) {
        pedidos.GetSiglaTipo(sigla);
        numero = pedidos.GetNumero();
    }
}

void VerificarContaCliente(TContextoVenda& ctx)
{
    const TDadosVenda& d = ctx.dados;
    // The account matters only when a loaded order with a known customer has a payment on credit
    // terms; otherwise the closing goes on without looking at it.
    if (!d.PedidoCarregado() || core::VarIsNullOrEmpty(d.clienteId) || !TemPagamentoPrazo(ctx.venda.Pagamentos()))
        return;
    auto log = core::Logger();
    log->Debug(QStringLiteral("Verificando se o cliente pode gerar Contas a Receber"));
    if (!data::Config().GetControlarCredito())
        return;
    records::TContas contas;
    // With credit control on, a missing account is raised as EFalhaAssercao, whereas a blocked one
    // is an ordinary validation error naming the customer.
    if (!contas.LocalizarPorCliente(d.clienteId))
        throw EFalhaAssercao(kMsgContaClienteNaoEncontrada);
    log->Debug(QStringLiteral("Verificando conta do cliente"));
    if (contas.GetBloqueada())
        throw core::EValidationError(core::Format(kMsgContaClienteBloqueada, d.clienteId.toInt()));
}

void VerificarVendedorECorretor(const TDadosVenda& d)
{
    auto log = core::Logger();
    const bool registrar = data::Config().GetRegistrarComissoes();
    // A blank seller passes here; only a code that is filled in must exist, and only while
    // commissions are recorded.
    if (registrar && !core::VarIsNullOrEmpty(d.vendedorId)) {
        log->Debug(QStringLiteral("Verificando dados do vendedor para gerar suas comissões..."));
        commerce::TVendedores vendedores;
        if (!vendedores.Existe(d.vendedorId))
            throw core::ERecNotFoundError(kMsgVendedorComissao);
    }
    if (core::VarIsNullOrEmpty(d.corretorId))
        return;
    // With commissions turned off the broker does not stop the closing: the skipped commission is
    // entered in the event log under the order's label, and the function returns before the broker
    // is looked up.
    if (!registrar) {
        QString sigla;
        int numero = 0;
        RotuloPedido(d, sigla, numero);
        data::SysEventLogger()->RegistrarEventoUsuarioAtual(
            2, core::Format(QStringLiteral("Baixa no Caixa (%s%.10d): Comissão do corretor não gerada porque está o "
                                           "sistema não está configurado para registrar comissões"),
                            sigla, numero));
        log->Debug(QStringLiteral(
            "Comissão do corretor não gerada porque o sistema está configurado para não registrar comissões"));
        return;
    }
    log->Debug(QStringLiteral("Verificando dados do corretor para gerar suas comissões..."));
    commerce::TVendedores vendedores;
    if (!vendedores.Existe(d.corretorId))
        throw EFalhaAssercao(kMsgContaCorretor);
}

} // namespace

void VerificarFechamentoVenda(TContextoVenda& ctx, const TVerificacaoFechamentoVenda& v)
{
    commerce::TzvVenda& venda = ctx.venda;
    TDadosVenda& d = ctx.dados;
    // The message is shown through the controller before the throw, because EAbort ends the
    // closing without a text of its own. The unpaid case below works the same way.
    if (venda.Itens().Count() == 0) {
        ctx.controlador.MostrarMensagemTeclado(kMsgSemVendaEmAndamento);
        throw platform::EAbort();
    }
    if (!(venda.Estado() & commerce::TzvDocFiscal::EstadoPago)) {
        ctx.controlador.MostrarMensagemTeclado(kMsgPagamentoNaoRealizado);
        throw platform::EAbort();
    }

    // The change still owed to the customer is what exceeds the total.
    const double troco = -RestanteVenda(venda);
    // If 100.00 was paid on a total of 80.00, the remainder is -20.00 and troco is 20.00. Without
    // a saldoDinheiro callback the cash balance is taken as 0.0.
    VerificarSaldoTroco(venda.Pagamentos(), troco, [&v] { return v.saldoDinheiro ? v.saldoDinheiro() : 0.0; });
    if (v.verificarImpressora)
        v.verificarImpressora();
    // The return value is not needed: a missing seller arrives as an exception. This rule applies
    // only without a loaded order, the deliverer rule below only with one.
    ExigirVendedor(d, v.escolherVendedor);

    if (d.PedidoCarregado() && ctx.config.codigoInstalacao != data::ciSemExigirEntregador) {
        records::TPedidos pedidos;
        // An order that cannot be found, or whose delivery type is not "E", needs no deliverer.
        if (pedidos.Localizar(d.pedidoId) && pedidos.GetTipoEntrega() == QLatin1String("E")) {
            // The callback replaces the built-in test altogether, so it must itself throw when no
            // valid deliverer results.
            if (v.exigirEntregador) {
                v.exigirEntregador();
            } else if (core::VarIsBlank(d.codEntregador) || !commerce::TEntregadores().Existe(d.codEntregador)) {
                throw core::EOperacaoInvalida(kMsgExigirEntregador);
            }
        }
    }

    VerificarContaCliente(ctx);
    VerificarEnderecoConsumidor(d);
    if (data::Config().GetGerarCrAdmCartao())
        CRAdmCartaoVenda().ValidarAdmCartaoPagamentos(venda.Pagamentos());
    // Being last, it enters the skipped broker commission in the event log only for a sale that
    // has passed the earlier checks.
    VerificarVendedorECorretor(d);
}


} // namespace salecore
