/*
 * Links a stored order with the sale in both directions. FaturarPedido checks the order, copies
 * its customer, carrier, address and notes into the sale data, and ends by handing over to a hook
 * that loads the order into the sale. BaixarPedido and AtualizarPagamentosPedido go the other way,
 * writing the outcome of the sale back to the order: status, billed mark, attended quantities and
 * payments. Both do nothing for a closing in progress that has no order loaded. Refusals and
 * cancellations leave as exceptions, so a caller that gets control back normally can take the work
 * as done.
 */
#include "salecore/PedidoVenda.h"

#include <cmath>
#include <vector>

#include "commerce/DocFiscal.h"
#include "commerce/Vendedores.h"
#include "core/Rounding.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/Consulta.h"
#include "data/ServiceFactories.h"
#include "payments/Creditos.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "records/Pedidos.h"
#include "records/Pedidos_Items.h"
#include "salecore/ContextoVenda.h"
#include "salecore/FechamentoVenda.h"

namespace salecore {

using core::Variant;

namespace {

// Ends the billing by exception, so no later step of FaturarPedido runs and the order is not
// loaded into the sale.
void AbortarSilencioso()
{
    core::Logger()->Debug(QStringLiteral("Faturando pedido: Operação cancelada pelo usuário"));
    throw platform::EAbort();
}

// A hook that is not set counts the same as an operator who gave up: both abort the billing.
void EditarConsumidor(const TFaturamentoPedido& s, bool obrigatorio)
{
    if (!s.editarDadosConsumidor || !s.editarDadosConsumidor(obrigatorio))
        AbortarSilencioso();
}

// The consumer's address from a row of CLIENTE (the customer's own) or ENDERECOS.
void EnderecoDe(data::IConsulta& q, TDadosVenda& d)
{
    // Both queries that feed this must return these exact column names; a column renamed in one of
    // them breaks only that address source.
    d.enderecoConsumidor = core::VarToText(q.GetFieldValue(QStringLiteral("aendereco")));
    d.bairroConsumidor = core::VarToText(q.GetFieldValue(QStringLiteral("abairro")));
    d.cidadeConsumidor = core::VarToText(q.GetFieldValue(QStringLiteral("acidade")));
    d.codMunicipioConsumidor = core::VarToText(q.GetFieldValue(QStringLiteral("cod_municipio")));
    d.ufConsumidor = core::VarToText(q.GetFieldValue(QStringLiteral("auf")));
    d.cepConsumidor = core::VarToText(q.GetFieldValue(QStringLiteral("acep")));
    // A null or empty house number becomes 0, the same value FaturarPedido stores when it clears
    // the address.
    const Variant numero = q.GetFieldValue(QStringLiteral("nnumero"));
    d.numeroConsumidor = core::VarIsNullOrEmpty(numero) ? 0 : numero.toInt();
    d.pontoReferencia = core::VarToText(q.GetFieldValue(QStringLiteral("aponto_referencia")));
}

} // namespace

// Works on the order by id and needs no sale in memory. An unknown order throws before anything is
// written.
void BaixarPedido(int pedidoId, int notaId, bool temServicos, int estagio)
{
    core::TEntradaMetodo metodo(QStringLiteral("TfrmVenda.BaixarPedido"));
    auto log = core::Logger();
    log->Debug(core::Format(QStringLiteral("[E=%d] Baixando pedido..."), estagio));
    records::TPedidos pedidos;
    if (!pedidos.Localizar(Variant(pedidoId)))
        throw core::ERecNotFoundError(records::TBasePedidos::kMsgPedidoNaoEncontrado);
    // With services the order is not settled yet: it moves to status Y and gets a history entry in
    // place of Baixar(). The billed mark and the attended quantities below apply in both cases.
    if (temServicos) {
        log->Debug(core::Format(QStringLiteral("[E=%d] Alterando o status do pedido p/ AG PAG SERVICOS"), estagio));
        pedidos.AlterarStatus(QStringLiteral("Y"));
        records::TBasePedidos::InserirHistorico(true, pedidos.GetTipo(), pedidoId, kHistoricoAgPagamentoServicos,
                                                QString(), -1, data::Connection().GetDefaultTransaction());
    } else {
        log->Debug(core::Format(QStringLiteral("[E=%d] Alterando o status do pedido p/ BAIXADO"), estagio));
        pedidos.Baixar();
    }
    log->Debug(core::Format(QStringLiteral("[E=%d] Alterando o status de faturamento do pedido p/ FATURADO"), estagio));
    pedidos.MarcarFaturado(notaId);

    log->Debug(core::Format(QStringLiteral("[E=%d] Baixando pedido: Registrando quantidade atendida..."), estagio));
    // The ids are collected first and the query is closed before the items are edited, so no
    // cursor is open on itemspedido while its rows change.
    std::vector<int> itens;
    {
        data::TConsulta q;
        // The left join with coalesce keeps items whose product is missing or has no type; an
        // inner join or a bare "not in" would drop them, since a null type never passes the test.
        // Only types 2 and 3 are left out.
        q.SetSQL({QStringLiteral("select i.item_id from itemspedido i"),
                  QStringLiteral("left join produtos p on p.acodproduto = i.produto_id and p.acodempresa = i.acodempresa"),
                  QStringLiteral("where i.pedido_id = :id and coalesce(p.tipoproduto, '') not in ('2', '3')"),
                  QStringLiteral("order by i.item_id")});
        q.ParamByName(QStringLiteral("id")).SetAsInteger(pedidoId);
        for (q.Open(); !q.GetEof(); q.Next())
            itens.push_back(q.FieldByName(QStringLiteral("item_id")).AsInteger());
        q.Close();
    }
    records::TPedidos_Items items;
    for (const int itemId : itens) {
        // An item that can't be located is skipped and does not stop the others.
        if (!items.LocalizarPorPedido(pedidoId, Variant(itemId)))
            continue;
        items.Edit();
        // The whole ordered quantity counts as attended: an item of 5 gets 5, whatever value was
        // there before.
        items.SetQuantAtend(items.GetQtde());
        items.Save();
    }
    log->Debug(core::Format(QStringLiteral("[E=%d] Pedido baixado com sucesso"), estagio));
}

void BaixarPedido(TFechamentoEmCurso& f, bool temServicos)
{
    if (!f.contexto.dados.PedidoCarregado())
        return;
    BaixarPedido(f.contexto.dados.pedidoId.toInt(), f.notaId, temServicos, f.estagio);
}

// Passes each payment of the sale to the order, in the sale's sequence. Without a loaded order it
// returns at once; a loaded order that can't be found is an error.
void AtualizarPagamentosPedido(TFechamentoEmCurso& f)
{
    const TDadosVenda& d = f.contexto.dados;
    if (!d.PedidoCarregado())
        return;
    records::TPedidos pedidos;
    if (!pedidos.Localizar(d.pedidoId))
        throw core::ERecNotFoundError(records::TBasePedidos::kMsgPedidoNaoEncontrado);
    const commerce::TItemsPgto& pgtos = f.contexto.venda.Pagamentos();
    for (int i = 0; i < pgtos.Count(); ++i) {
        const commerce::TItemPgto& p = *pgtos.GetItem(i);
        core::IBundlePtr dados;
        // A payment with blank data goes on with a null bundle, not an empty one.
        if (!p.DadosPgto().trimmed().isEmpty()) {
            dados = core::TBundle::Create();
            dados->SetText(p.DadosPgto());
        }
        pedidos.ObterTextoPagamento(records::TCodigoPagamento::TextoDoNumero(p.Codigo()), dados);
    }
}

// Null has two meanings here: the document does not exist, or it exists without an order.
Variant PedidoIdDocumento(int notaId)
{
    data::TConsulta q;
    q.SetSQL({QStringLiteral("select n.pedido_id from notas n where n.id = :id")});
    q.ParamByName(QStringLiteral("id")).SetAsInteger(notaId);
    q.Open();
    const Variant id = q.GetEof() ? Variant::null() : q.FieldByName(QStringLiteral("pedido_id")).Value();
    q.Close();
    return id;
}

// Sums only the items whose product type contains the digit 1; items without a product row fall
// out through the inner join. The discount is taken once per item, not per unit: 3 at 10.00 with a
// discount of 2.00 adds 28.00.
double TotalMercadoriasPedido(int pedidoId)
{
    data::TConsulta q;
    q.SetSQL({QStringLiteral("select i.valorunit, i.qtde, i.vr_desconto from itemspedido i"),
              QStringLiteral("join produtos p on p.acodproduto = i.produto_id and p.acodempresa = i.acodempresa"),
              QStringLiteral("where i.pedido_id = :id and p.tipoproduto containing '1'")});
    q.ParamByName(QStringLiteral("id")).SetAsInteger(pedidoId);
    double total = 0;
    for (q.Open(); !q.GetEof(); q.Next())
        total += q.FieldByName(QStringLiteral("valorunit")).AsFloat() * q.FieldByName(QStringLiteral("qtde")).AsFloat() -
                 q.FieldByName(QStringLiteral("vr_desconto")).AsFloat();
    q.Close();
    return total;
}

// The order is validated first, then the sale data is filled, and the loading hook runs last. The
// caller owns pedidos, which stays positioned on the order; copias receives the order values that
// have no field in the sale data.
void FaturarPedido(TDadosVenda& d, records::TBasePedidos& pedidos, int pedidoId, bool efetuarPgtos,
                   const TFaturamentoPedido& s, TCopiasPedido& copias)
{
    core::TEntradaMetodo metodo(QStringLiteral("TfrmVenda.FaturarPedido"));
    auto log = core::Logger();
    log->Debug(core::Format(QStringLiteral("Iniciando faturamento do Pedido Id %d. EfetuarPgtos = %s"), pedidoId,
                            efetuarPgtos ? QStringLiteral("True") : QStringLiteral("False")));
    if (!pedidos.Localizar(Variant(pedidoId)))
        throw core::EValidationError(kMsgPedidoNaoEncontrado);
    if (pedidos.GetLFaturado())
        throw core::EValidationError(kMsgPedidoJaFaturado);
    // Nothing of the sale changes before the order passed its checks.
    double totalParcelas = 0;
    const double valorPedido = pedidos.GetValorPedido();
    if (efetuarPgtos) {
        log->Debug(QStringLiteral("Faturando pedido: Verificando se as parcelas foram geradas corretamente"));
        const QString forma = pedidos.GetFormaPgto();
        bool equivDinheiro = false;
        {
            records::TFormasPgto formas;
            // A payment form that can't be found counts as not equivalent to cash, so the
            // instalment check still applies to it.
            equivDinheiro = formas.Localizar(Variant(forma)) && formas.GetEquivDinheiro() != 0;
        }
        // Only a balance left after the down payment needs instalments. An order of 100.00 with
        // 30.00 down leaves 70.00 and is checked; with 100.00 down nothing is left, the check is
        // skipped and totalParcelas stays 0.
        if (!equivDinheiro && valorPedido - pedidos.GetNValorEnt() > core::AmountTolerance) {
            if (records::TCodigoPagamento::DeTexto(forma) != records::TCodigoPagamento::kCreditoCliente) {
                data::TConsulta q;
                // Without rows the sum is null; coalesce turns it into 0, so an order with no
                // instalments is caught by the same test as one whose instalments add up to
                // nothing.
                q.SetSQL({QStringLiteral("select coalesce(sum(valor), 0) from pedidos_cheques where pedido_id = :id")});
                q.ParamByName(QStringLiteral("id")).SetAsInteger(pedidoId);
                q.Open();
                totalParcelas = q.GetFields().Field(0).AsFloat();
                q.Close();
            }
            if (std::fabs(totalParcelas) < core::AmountTolerance)
                throw core::EValidationError(kMsgSemParcelamento);
        }
    }
    // Must be emptied here because the notes are built further down by appending; text from before
    // would otherwise stay in front.
    d.observacoes.clear();
    d.codigoDoPagamento = records::TCodigoPagamento::kDinheiro.Texto();
    // With services, only the goods' share of the instalments is kept. For an order of 200.00 with
    // 150.00 in goods and 100.00 in instalments: 150 * (100 / 200) = 75.00. The test on the order
    // value prevents a division by zero.
    if (s.temServicos && std::fabs(valorPedido) > core::AmountTolerance)
        totalParcelas = TotalMercadoriasPedido(pedidoId) * (totalParcelas / valorPedido);
    copias.totalParcelas = totalParcelas;

    const Variant vendedor = pedidos.GetVendedorID();
    if (!core::VarIsNullOrEmpty(vendedor) && s.setVendedor)
        s.setVendedor(vendedor);
    if (!core::VarIsNullOrEmpty(pedidos.GetCorretorID()))
        d.corretorId = pedidos.GetCorretorID();
    // Without a customer the field must be reset to null, since the choice of branch below depends
    // on it and an earlier customer would otherwise be loaded.
    d.clienteId = core::VarIsNullOrEmpty(pedidos.GetClienteID()) ? Variant::null() : pedidos.GetClienteID();
    copias.tipoFrete = pedidos.GetTipoFrete();
    copias.vrFrete = pedidos.GetVrFrete();
    copias.tipoPedido = pedidos.GetTipo();
    d.transportadoraId = core::VarIsNullOrEmpty(pedidos.GetTranspID()) ? Variant::null() : pedidos.GetTranspID();
    d.enderecoEntregaId =
        core::VarIsNullOrEmpty(pedidos.GetEndEntregaID()) ? Variant::null() : pedidos.GetEndEntregaID();
    d.vrTrocoPara = pedidos.GetVrTrocoPara();
    const QString nome = pedidos.GetNomeCliente();
    // The placeholder name CONSUMIDOR becomes an empty name. The match ignores surrounding spaces
    // but not case; any other name is kept as stored.
    d.nomeConsumidor = nome.trimmed() == QLatin1String("CONSUMIDOR") ? QString() : nome;

    data::TConfig& config = data::Config();
    if (core::VarIsNullOrEmpty(d.clienteId)) {
        if (config.GetExigirCpfCnpjNoCf()) {
            // Below the limit identification is the operator's choice, from the limit on it is
            // mandatory. With a limit of 200.00, an order of 150.00 asks and one of 200.00 goes
            // straight to the form; the tolerance keeps rounding from putting an exact 200.00 on
            // the wrong side.
            if (valorPedido < config.GetLimiteMinCpfCnpjNoCf() - core::AmountTolerance) {
                if (core::MensagensOperador().Perguntar(QStringLiteral("Deseja identificar o cliente?"),
                                                        QStringLiteral("Dados do cliente"))) {
                    log->Debug(QStringLiteral(
                        "Faturando pedido: Editando dados do cliente de acordo com solicitação do operador"));
                    // Answering yes and then leaving the form unfinished aborts the whole billing;
                    // answering no simply goes on.
                    EditarConsumidor(s, config.GetExigirCpfCnpjNoCf());
                }
            } else {
                log->Debug(QStringLiteral("Faturando pedido: Operação ultrapassa o limite exigido p/ solicitar o CPF do cliente"));
                EditarConsumidor(s, true);
            }
        } else {
            // The sale data may still hold another consumer's details, so each field is cleared.
            // The name set above from the order is kept.
            d.enderecoConsumidor.clear();
            d.cepConsumidor.clear();
            d.foneConsumidor.clear();
            d.cpfCnpjConsumidor.clear();
            d.cgfConsumidor.clear();
            d.pontoReferencia.clear();
            d.bairroConsumidor.clear();
            d.cidadeConsumidor.clear();
            d.codMunicipioConsumidor.clear();
            d.numeroConsumidor = 0;
            // With no address to take the state from, the company's own state is used.
            d.ufConsumidor = data::Empresas().GetAUF();
        }
    } else {
        data::TConsulta c;
        c.SetSQL({QStringLiteral("select * from cliente where acodcliente = :id")});
        c.ParamByName(QStringLiteral("id")).SetValue(d.clienteId);
        c.Open();
        if (c.GetEof())
            throw core::Exception(QStringLiteral("Cliente '%s' não encontrado"), d.clienteId.toString());
        // The delivery address wins when the order names one and its row exists; otherwise the
        // customer's own address is used, also when the id leads to no row.
        bool enderecoEntrega = false;
        if (!core::VarIsNullOrEmpty(d.enderecoEntregaId)) {
            data::TConsulta e;
            e.SetSQL({QStringLiteral("select e.id end_entrega_id, e.cod_pais, e.aendereco, e.acidade, "),
                      QStringLiteral(" e.aponto_referencia, e.acep, e.cod_municipio, e.abairro, e.nnumero, e.auf "),
                      QStringLiteral("from enderecos e"), QStringLiteral("where e.id = :id")});
            e.ParamByName(QStringLiteral("id")).SetValue(d.enderecoEntregaId);
            e.Open();
            if (!e.GetEof()) {
                EnderecoDe(e, d);
                enderecoEntrega = true;
            }
            e.Close();
        }
        if (!enderecoEntrega)
            EnderecoDe(c, d);
        d.foneConsumidor = core::VarToText(c.GetFieldValue(QStringLiteral("afone")));
        const QString cnpj = core::VarToText(c.GetFieldValue(QStringLiteral("acgc"))).trimmed();
        const QString cpf = core::VarToText(c.GetFieldValue(QStringLiteral("acpf"))).trimmed();
        // The company number takes precedence; the personal one is used only when the former is
        // blank.
        d.cpfCnpjConsumidor = cnpj.isEmpty() ? cpf : cnpj;
        try {
            // Only an unavailable service is tolerated here; any other error from the balance
            // lookup stops the billing.
            d.creditoDisponivel = payments::NovosCreditos()->GetSaldoPorCodigo(d.clienteId.toInt());
        } catch (const data::EServicoIndisponivel& e) {
            // The credit ledger is optional: the sale goes on without the balance shown.
            log->Warn(e.message());
            d.creditoDisponivel = 0;
        }
        const QString tipo = core::VarToText(c.GetFieldValue(QStringLiteral("atipo")));
        const QString cgf = core::VarToText(c.GetFieldValue(QStringLiteral("acgf")));
        c.Close();
        // The cgf is taken for customers of a type other than F, or for type F with a CPF on
        // record. A type F customer without a CPF must be identified once the order reaches the
        // limit, even when the setting tested in the branch above is off.
        if (tipo != QLatin1String("F") || !cpf.isEmpty()) {
            d.cgfConsumidor = cgf;
        } else if (valorPedido >= config.GetLimiteMinCpfCnpjNoCf() - core::AmountTolerance) {
            log->Debug(QStringLiteral("Faturando pedido: Operação ultrapassa o limite exigido p/ solicitar o CPF do cliente"));
            EditarConsumidor(s, true);
        }
        log->Debug(QStringLiteral("Faturando pedido: Dados do cliente carregados com sucesso"));
    }

    const Variant observacao = pedidos.GetObservacao();
    if (!core::VarIsNullOrEmpty(observacao))
        d.observacoes += observacao.toString() + QStringLiteral("\r\n");
    QString sigla;
    pedidos.GetSiglaTipo(sigla);
    // The number is padded with zeros to ten digits: a prefix X and number 123 give X0000000123,
    // followed by two spaces that separate it from the seller.
    d.observacoes += core::Format(QStringLiteral("%s%.10d  "), sigla, pedidos.GetNumero());
    QString nomeVendedor;
    // A seller whose name can't be found is left out of the notes without an error.
    if (!core::VarIsNullOrEmpty(vendedor) && commerce::TVendedores::ObterNome(vendedor.toString(), nomeVendedor))
        d.observacoes += core::Format(QStringLiteral("Vendedor: %s  "), nomeVendedor);

    // Unlike setVendedor, which is skipped when unset, this hook is required, because without it
    // the order's items would never reach the sale.
    if (!s.carregarPedidoNaVenda)
        throw core::EOperacaoInvalida(kMsgCarregarPedidoIndisponivel);
    s.carregarPedidoNaVenda(pedidoId, efetuarPgtos);
}

} // namespace salecore
