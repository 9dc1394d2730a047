/*
 * Loads a stored order into the sale at the till and holds the checks made on an order's items.
 * CarregarPedidoNaVenda first tests the payment form and instalments, then has Carregar mark the
 * order, sell its items, apply discount and surcharge, open the payment and, if asked, enter it.
 * The database side shares one default transaction, while the sale lives in memory, so a failure
 * needs both a rollback and Descartar. The two checks at the end run on queries of the lookup
 * session, prepared once and kept for later calls.
 */
#include "salecore/CarregamentoPedido.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/MensagensOperador.h"
#include "core/Rounding.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/ServiceFactories.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "records/Pedidos.h"
#include "records/Pedidos_Cheques.h"
#include "records/Pedidos_Items.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/ItensVenda.h"
#include "salecore/PagamentosVenda.h"

namespace salecore {

using core::Variant;
using records::TCodigoPagamento;

namespace {

platform::TIBTransaction* Transacao()
{
    return data::Connection().GetDefaultTransaction();
}

// One order item as read before anything is sold (the module's rows come in no set order).
struct TItemPedido
{
    int itemId = 0;
    QString produtoId;
    double quantidade = 0;
    double valorUnit = 0;
    double desconto = 0;
    bool cancelado = false;
    Variant mecanicoId;
    QString descrServico;
};

// Copies the rows and sorts them by item id, so that items with ids 7, 3 and 5 are sold as 3, 5, 7
// and the sale's lines come out in the same order at each load.
std::vector<TItemPedido> LerItens(records::TBasePedidos& pedidos)
{
    std::vector<TItemPedido> itens;
    records::TPedidos_Items& lista = pedidos.Items();
    for (lista.First(); !lista.GetEof(); lista.Next()) {
        TItemPedido i;
        i.itemId = lista.GetItemID();
        i.produtoId = lista.GetProdutoID();
        i.quantidade = lista.GetQtde();
        i.valorUnit = lista.GetValorUnit();
        i.desconto = lista.GetVrDesconto();
        i.cancelado = lista.IsCancelado();
        i.mecanicoId = lista.GetMecanicoID();
        i.descrServico = lista.GetDescrServico();
        itens.push_back(i);
    }
    std::stable_sort(itens.begin(), itens.end(),
                     [](const TItemPedido& a, const TItemPedido& b) { return a.itemId < b.itemId; });
    return itens;
}

// The part of an order's cheque that the load needs; the id serves only to settle the order of
// cheques with equal dates.
struct TChequePedido
{
    int id = 0;
    core::DateTime data;
    double valor = 0;
};

// By due date, then by id: the letters "A", "B"... follow the instalments' order.
std::vector<TChequePedido> LerCheques(records::TBasePedidos& pedidos)
{
    std::vector<TChequePedido> cheques;
    records::TPedidos_Cheques& lista = pedidos.Cheques();
    for (lista.First(); !lista.GetEof(); lista.Next()) {
        TChequePedido c;
        c.id = lista.GetDataSet().FieldByName(QStringLiteral("ID")).AsInteger();
        c.data = lista.GetDataCheque();
        c.valor = lista.GetValor();
        cheques.push_back(c);
    }
    // Compares whole date-times, so two cheques of one day with different times sort by time, and
    // only equal moments fall back to the id.
    std::stable_sort(cheques.begin(), cheques.end(), [](const TChequePedido& a, const TChequePedido& b) {
        if (a.data.toQDateTime() != b.data.toQDateTime())
            return a.data.toQDateTime() < b.data.toQDateTime();
        return a.id < b.id;
    });
    return cheques;
}

} // namespace

TCarregamentoPedido::TCarregamentoPedido(TContextoVenda& contexto, TItensVenda& itens, TPagamentosVenda& pagamentos,
                                         platform::TDataSet& cheques, TServicosCarregamentoPedido servicos)
    : m_ctx(contexto), m_itens(itens), m_pagamentos(pagamentos), m_cheques(cheques), m_servicos(std::move(servicos))
{
}

bool TCarregamentoPedido::Perguntar(const QString& texto, const QString& titulo)
{
    return core::MensagensOperador().Perguntar(texto, titulo);
}

// Empties the sale after a refused or broken load, through the caller's own routine if one was
// given, otherwise by clearing the sale, the order's id and payment form, and the cheque list. It
// works on memory only: the database rollback is the caller's part and comes first.
void TCarregamentoPedido::Descartar()
{
    try {
        if (m_servicos.descartarVenda) {
            m_servicos.descartarVenda();
        } else {
            m_ctx.venda.Limpar();
            m_ctx.dados.pedidoId = Variant::null();
            m_ctx.dados.formaPgtoPedido.clear();
            // Closing and reopening the in-memory list is what empties it.
            m_cheques.Close();
            m_cheques.Open();
        }
    } catch (const std::exception& erro) {
        // The load's own error is the one the operator must see.
        core::Logger()->LogException(erro);
    }
}

void TCarregamentoPedido::CarregarPedidoNaVenda(records::TBasePedidos& pedidos, double totalParcelas,
                                                bool comPagamento)
{
    // Works in two stages with different undoing. A refusal in the first has changed nothing in
    // the database and needs only Descartar; a failure in the second also needs the rollback,
    // because the order's status has been altered by then.
    auto log = core::Logger();
    const QString forma = pedidos.GetFormaPgto();
    const double valorPedido = pedidos.GetValorPedido();
    const double entrada = pedidos.GetNValorEnt();

    // Plausibility, before the order or the sale changes.
    try {
        records::TFormasPgto formas;
        // Checked here as well as in LancarPagamento, so an unknown form is refused before an item
        // has been sold, and also when no payment is to be entered.
        if (!formas.Localizar(Variant(forma)))
            throw core::EValidationError(core::Format(kMsgFormaPedidoNaoLocalizada, forma));
        double somaCheques = 0;
        for (const TChequePedido& c : LerCheques(pedidos))
            somaCheques += c.valor;
        // Applies only to forms that don't count as cash: down payment plus cheques must give the
        // order's value. With 300.00 ordered, 100.00 down and two cheques of 100.00 the difference
        // is 0 and the order passes; if one cheque were 99.99, the 0.01 left over is refused. The
        // margin of 0.001 only absorbs rounding of doubles.
        if (formas.GetEquivDinheiro() == 0 && std::fabs(valorPedido - (entrada + somaCheques)) >= 0.001)
            throw core::EValidationError(kMsgParcelasPedido);
    } catch (...) {
        // What the billing copied into the screen's data goes with the refusal.
        Descartar();
        throw;
    }

    try {
        Carregar(pedidos, totalParcelas, comPagamento);
    } catch (const std::exception& erro) {
        log->LogException(erro);
        try {
            // Takes back the status "X" set at the start of Carregar, so the order can be loaded
            // again. If the rollback fails, that is logged and the partial sale is still
            // discarded.
            Transacao()->RollbackRetaining();
        } catch (const std::exception& e) {
            log->LogException(e);
        }
        // Items already sold would stay on screen and in the recovery file without the
        // order's status behind them: the partial sale goes.
        Descartar();
        throw;
    }
}

// The order of steps is fixed: subtotal discount and surcharge need the items already sold, and
// payment starts once the total is final. An exception from a step leaves the undoing to
// CarregarPedidoNaVenda.
void TCarregamentoPedido::Carregar(records::TBasePedidos& pedidos, double totalParcelas, bool comPagamento)
{
    auto log = core::Logger();
    TDadosVenda& d = m_ctx.dados;
    data::IniciarSeInativa(Transacao());
    // Marked first, inside the transaction, so the mark lasts only if the commit at the end is
    // reached.
    pedidos.AlterarStatus(QStringLiteral("X"));
    d.pedidoId = Variant(pedidos.GetID());
    d.formaPgtoPedido = pedidos.GetFormaPgto();

    VenderItens(pedidos);

    const double desconto = pedidos.GetNValorDesc();
    // Amounts within the tolerance count as zero, so a rounding remainder doesn't become a
    // discount.
    if (std::fabs(desconto) > core::AmountTolerance) {
        log->Debug(core::Format(QStringLiteral("Abrindo pedido: Aplicando desconto subtotal = %.2m"), desconto));
        m_itens.DarDescontoSubtotalValor(desconto);
    }
    const double frete = pedidos.GetVrFrete();
    const double ipi = pedidos.GetNValorIPI();
    if (std::fabs(pedidos.GetPercentualAcrescimo()) > 0 || std::fabs(frete) > core::AmountTolerance ||
        std::fabs(ipi) > core::AmountTolerance) {
        // Surcharge, freight and IPI go in as a single amount: 10.00 + 15.00 + 2.50 gives one
        // surcharge of 27.50. One of the three tests above is enough to enter here, and the full
        // sum is then applied.
        const double acrescimo = pedidos.GetNValorAcres() + frete + ipi;
        log->Debug(core::Format(QStringLiteral("Abrindo pedido: Aplicando acréscimo subtotal = %.2m"), acrescimo));
        m_itens.DarAcrescimoSubtotalValor(acrescimo);
    }

    log->Debug(QStringLiteral("Abrindo pedido: Fechando o cupom"));
    m_pagamentos.IniciarPagamento();
    log->Debug(QStringLiteral("Pagamento iniciado com sucesso"));

    // Without this the sale stops with its payment opened and nothing paid, and the operator
    // enters the payment by hand.
    if (comPagamento) {
        LancarPagamento(pedidos, totalParcelas);
        log->Debug(QStringLiteral("Pagamento concluído com sucesso"));
    }

    Transacao()->CommitRetaining();
    // Saved after the commit, so the stored sale contains the items, adjustments and payments of
    // an order whose status is already settled.
    m_ctx.gravacao.SalvarVenda();
}

// Sells the order's lines one by one. Only a product that is found and controls stock is sold; a
// service is logged and skipped, and an unknown product is shown with three beeps. Neither stops
// the load, so the sale may hold fewer lines than the order.
void TCarregamentoPedido::VenderItens(records::TBasePedidos& pedidos)
{
    auto log = core::Logger();
    commerce::IProdutos* produtos = m_ctx.produtos.get();
    for (const TItemPedido& i : LerItens(pedidos)) {
        log->Debug(core::Format(QStringLiteral("Faturando pedido: Localizando produto '%s'"), i.produtoId));
        // Without a product catalogue each line counts as not found, and the pointer is not used
        // further down.
        const bool achado = produtos && produtos->LocalizarPorCodigo(i.produtoId);
        bool vendido = false;
        if (achado && produtos->ControlaEstoque()) {
            log->Debug(core::Format(QStringLiteral("Faturando pedido: Vendendo item %s %f %.2m"),
                                    produtos->GetCodProduto(), i.quantidade, i.valorUnit));
            // Travels with the sold item as text. Item_Pedido_ID ties the line of the sale to the
            // order line it came from, while the mechanic is added only when the order names one.
            const core::IBundlePtr dados = core::TBundle::Create();
            if (!core::VarIsNullOrEmpty(i.mecanicoId))
                dados->SetInteger(QStringLiteral("Mecanico_ID"), i.mecanicoId.toInt());
            dados->SetInteger(QStringLiteral("Item_Pedido_ID"), i.itemId);
            m_itens.VenderItem(*produtos, dados->GetText(), i.valorUnit, i.quantidade);
            vendido = true;
        } else if (achado) {
            log->Debug(core::Format(QStringLiteral("Faturando pedido: Não é possível carregar serviço no caixa. %s-%s "),
                                    produtos->GetCodProduto(), i.descrServico));
        } else {
            const QString aviso = core::Format(QStringLiteral("Produto não cadastrado: %s"), i.produtoId);
            m_ctx.tela.LimparDisplay();
            m_ctx.tela.EscreverDisplay(aviso);
            m_ctx.tela.Bipes(3);
            log->Info(aviso);
        }
        // Done for skipped lines too, so nothing typed or left in the entry field carries over to
        // the next item.
        m_ctx.controlador.LimparEntrada();
        if (!vendido)
            continue;

        commerce::TDFItems& itens = m_ctx.venda.Itens();
        // The line just sold is taken to be the last of the sale, which relies on VenderItem
        // adding at the end. Discount and cancellation below both act on it.
        commerce::TDFItem* item = itens.GetItem(itens.Count() - 1);
        // The discount's result is read back from the item and compared with the order's. If 5.00
        // was agreed and the item still shows 0, the difference of 5.00 throws and the whole load
        // is undone.
        if (std::fabs(i.desconto) > 0) {
            log->Debug(core::Format(QStringLiteral("Faturando pedido: Aplicando desconto unitário = %.2m"), i.desconto));
            m_itens.DarDescontoUltimoItem(false, i.desconto);
            // The items unit only shows its refusal; an order loaded without its discount
            // would be sold dearer than agreed.
            if (std::fabs(static_cast<double>(item->GetValorDesconto()) - i.desconto) > core::AmountTolerance)
                throw core::EValidationError(kMsgDescontoItemPedido);
        }
        // A line cancelled in the order is sold first and then cancelled by its number, so it
        // shows in the sale as a cancelled item and is not simply missing.
        if (i.cancelado) {
            log->Debug(core::Format(QStringLiteral("Abrindo pedido: Cancelando item Id %d"), item->Numero()));
            m_itens.CancelarItemPorNumero(item->Numero());
        }
    }
}

// Enters the payment agreed in the order. Forms that don't count as cash get one entry for the
// instalments plus the cheque list and return early; cash-like forms may first use up the
// customer's credit and then pay the rest by the action that fits the form.
void TCarregamentoPedido::LancarPagamento(records::TBasePedidos& pedidos, double totalParcelas)
{
    auto log = core::Logger();
    TDadosVenda& d = m_ctx.dados;
    const QString forma = pedidos.GetFormaPgto();
    records::TFormasPgto formas;
    if (!formas.Localizar(Variant(forma)))
        throw core::EValidationError(core::Format(kMsgFormaPedidoNaoLocalizada2, forma));
    const QString descricao = formas.GetDescricao();
    const bool equivDinheiro = formas.GetEquivDinheiro() != 0;
    const bool cartao = formas.GetECartao() != 0;
    const bool debito = formas.GetECartaoDebito() == 1;
    const QString tipoDoc = formas.GetTipoDoc();
    m_ctx.tela.MostrarFormaPagamento(core::Format(QStringLiteral("%s-%s"), forma, descricao));
    // Needs both an order of delivery type "E" and an installation other than
    // ciSemExigirEntregador.
    d.delivery = pedidos.GetTipoEntrega() == QLatin1String("E") &&
                 m_ctx.config.codigoInstalacao != data::ciSemExigirEntregador;

    const double valorPedido = pedidos.GetValorPedido();
    if (!equivDinheiro) {
        // Skipped when the down payment already covers the order, as no amount is left to pay
        // later. The amount entered is totalParcelas, as handed in by the caller, not the
        // difference tested here.
        if (valorPedido - pedidos.GetNValorEnt() > core::AmountTolerance) {
            log->Debug(core::Format(QStringLiteral("Abrindo pedido: Lançando pagamento de FP a prazo: %s"), forma));
            m_pagamentos.EfetuarPagamento(forma, debito ? 0 : 2, QString(), 1, totalParcelas);
        }
        LancarCheques(pedidos, tipoDoc);
        return;
    }

    log->Debug(core::Format(QStringLiteral("Abrindo pedido: Lançando pagamento de FP à vista: %s"), forma));
    bool usouCredito = false;
    // Credit is looked up only for a known customer; otherwise the payment goes straight to the
    // remaining amount.
    if (!core::VarIsNullOrEmpty(d.clienteId)) {
        // Stays at zero if the ledger can't be reached, which makes the question below drop out.
        // Other errors are not caught here and undo the load.
        double saldo = 0;
        try {
            saldo = payments::NovosCreditos()->GetSaldoPorCodigo(d.clienteId.toInt());
        } catch (const data::EServicoIndisponivel& e) {
            // Without the credit ledger there is no credit to offer.
            log->Warn(e.message());
        }
        // A debt of the customer is no credit to spend.
        if (saldo > core::AmountTolerance &&
            Perguntar(core::Format(kMsgCreditoCliente, saldo), kTituloCreditoCliente)) {
            d.codigoDoPagamento = TCodigoPagamento::kCreditoCliente.Texto();
            // Uses no more credit than there is and no more than the order needs. For an order of
            // 100.00 with totalParcelas at 0, a balance of 30.00 pays 30.00 and leaves 70.00; a
            // balance of 150.00 pays just 100.00.
            m_pagamentos.EfetuarPagamento(TCodigoPagamento::kCreditoCliente, 0, QString(), 1,
                                          std::min(valorPedido - totalParcelas, saldo));
            usouCredito = true;
        }
    }
    // Asked again from the sale itself because the credit may have paid part of it or the whole.
    // With nothing left, no further payment is entered.
    const double restante = RestanteVenda(m_ctx.venda);
    if (std::fabs(restante) <= core::AmountTolerance)
        return;
    // An order's form that is no two-digit code is none of the named ones.
    const auto codigo = TCodigoPagamento::DeTexto(forma);
    // The order of the tests decides: the codes for cash and cheque win over the card flag of the
    // form, and the flag wins over payment on delivery. What matches none of them goes to
    // actPagarOutros.
    if (codigo == TCodigoPagamento::kDinheiro) {
        m_pagamentos.ExecutarAcao(TAcaoVenda::actDinheiro);
    } else if (codigo == TCodigoPagamento::kCheque) {
        m_pagamentos.ExecutarAcao(TAcaoVenda::actCheque);
    } else if (cartao) {
        m_pagamentos.ExecutarAcao(TAcaoVenda::actCartao);
    } else if (codigo == TCodigoPagamento::kPagamentoEntrega) {
        d.codigoDoPagamento = TCodigoPagamento::kPagamentoEntrega.Texto();
        // After credit was used, only the remainder is entered. Otherwise it is vrTrocoPara when
        // that is set, else the order's value: an order of 80.00 with vrTrocoPara at 100.00 is
        // entered as 100.00, while 30.00 of credit on it leaves 50.00 to enter.
        double valor = restante;
        if (!usouCredito)
            valor = d.vrTrocoPara > core::AmountTolerance ? d.vrTrocoPara : valorPedido;
        m_pagamentos.EfetuarPagamento(TCodigoPagamento::kPagamentoEntrega, 0, QString(), 1, valor);
    } else {
        m_pagamentos.ExecutarAcao(TAcaoVenda::actPagarOutros);
    }
}

// Rebuilds the in-memory cheque list from the order, replacing what an earlier load left there.
// Rows follow the sorting of LerCheques, so number and letter of each cheque depend on its due
// date.
void TCarregamentoPedido::LancarCheques(records::TBasePedidos& pedidos, const QString& tipoDoc)
{
    auto log = core::Logger();
    QString sigla;
    pedidos.GetSiglaTipo(sigla);
    const int numero = pedidos.GetNumero();
    const QString banco = pedidos.GetACodBanco();
    // Closing the in-memory list drops its rows and its change log together.
    m_cheques.Close();
    m_cheques.Open();
    // Counts from 1 and feeds both the letter of the document and the cheque number, so the two
    // keep in step.
    int n = 0;
    for (const TChequePedido& c : LerCheques(pedidos)) {
        ++n;
        log->Debug(core::Format(QStringLiteral("Abrindo pedido: Lançando cheque. Id = %d; DT=%s; VR=%.2n"), n,
                                c.data.toQDateTime().date().toString(QStringLiteral("dd/MM/yyyy")), c.valor));
        m_cheques.Append();
        // Joins the type's letters, the order number padded to ten digits and a letter per cheque:
        // with "XX" and order 123, the second cheque becomes "XX0000000123/B".
        m_cheques.FieldByName(QStringLiteral("documento"))
            .SetAsString(core::Format(QStringLiteral("%s%.10d/%s"), sigla, numero, QString(QChar(u'A' + (n - 1)))));
        m_cheques.FieldByName(QStringLiteral("tipo")).SetAsString(tipoDoc);
        m_cheques.FieldByName(QStringLiteral("banco")).SetAsString(banco);
        // Branch and account are fixed at "001" and the cheque number is just the running count,
        // "000002" for the second. Only bank, date and amount come from the order.
        m_cheques.FieldByName(QStringLiteral("agencia")).SetAsString(QStringLiteral("001"));
        m_cheques.FieldByName(QStringLiteral("cheque_no")).SetAsString(core::Format(QStringLiteral("%.6d"), n));
        m_cheques.FieldByName(QStringLiteral("conta_no")).SetAsString(QStringLiteral("001"));
        m_cheques.FieldByName(QStringLiteral("data")).SetAsDateTime(c.data);
        m_cheques.FieldByName(QStringLiteral("valor")).SetAsFloat(c.valor);
        m_cheques.Post();
    }
}

// ---- the order checks ---------------------------------------------------------------------------

bool TVerificacoesPedido::VerificarNcmItensPedido(int pedidoId, const TMostrarNcmInvalidos& mostrar)
{
    // Built on first use and kept, so later calls only change the parameters.
    if (!m_ncm) {
        m_ncm = data::Connection().GetLookupSession()->NewConsulta();
        // The right join keeps the order's products that found no partner in the company's current
        // tax table, which is what "ti.codigo is null" picks out. Only the first eight characters
        // are compared, so "2203000001" is looked up as "22030000". Products without class_fiscal
        // and those of type 2 or 3 are left out, a missing type counts as 1, and a product ordered
        // twice is listed once.
        m_ncm->SetSQL({
            QStringLiteral("select p1.acodproduto, p1.areferencia, p1.adescricao, p1.class_fiscal"),
            QStringLiteral("from tabela_ibptax_items ti"),
            QStringLiteral("inner join tabparam t on (ti.tabela_id = t.tabela_ibpt_id and t.acodempresa = :empresa_tab)"),
            QStringLiteral("right join (select distinct p.acodproduto, p.areferencia, p.adescricao, p.class_fiscal"),
            QStringLiteral("            from produtos p inner join itemspedido i on (i.produto_id = p.acodproduto)"),
            QStringLiteral("            where i.pedido_id = :pedido_id and p.acodempresa = :empresa"),
            QStringLiteral("              and p.class_fiscal is not null"),
            QStringLiteral("              and coalesce(p.tipoproduto, '1') not in ('2', '3')) p1"),
            QStringLiteral("  on (ti.codigo = substring(p1.class_fiscal from 1 for 8))"),
            QStringLiteral("where ti.codigo is null"),
            QStringLiteral("order by 1"),
        });
    }
    data::IConsulta& q = *m_ncm;
    // Closed before the new values are set, in case an earlier call left the query open.
    q.Close();
    const Variant empresa(data::EmpresaAtual());
    q.ParamByName(QStringLiteral("empresa_tab")).SetValue(empresa);
    q.ParamByName(QStringLiteral("empresa")).SetValue(empresa);
    q.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    q.Open();
    // With no product to report, the check passes and the callback isn't called.
    if (q.IsEmpty()) {
        q.Close();
        return true;
    }
    // The rows are copied to memory so that the query can be closed before the callback runs,
    // however long that takes.
    platform::TDataSet linhas;
    linhas.AddField(QStringLiteral("CODIGO"), platform::FieldType::VarChar, 14);
    linhas.AddField(QStringLiteral("REFERENCIA"), platform::FieldType::VarChar, 100);
    linhas.AddField(QStringLiteral("DESCRICAO"), platform::FieldType::VarChar, 45);
    linhas.AddField(QStringLiteral("NCM"), platform::FieldType::VarChar, 10);
    linhas.Open();
    for (q.First(); !q.GetEof(); q.Next()) {
        linhas.Append();
        // Copies by position: the four fields added above must stay in the order of the query's
        // select list.
        for (int c = 0; c < 4; ++c)
            linhas.Fields()[c].SetAsString(q.GetFields()[c].AsString());
        linhas.Post();
    }
    q.Close();
    linhas.First();
    // The callback's answer becomes the result, so it decides whether an order with listed
    // products still passes.
    return mostrar(linhas);
}

bool TVerificacoesPedido::PedidoTemItensFaturados(int pedidoId)
{
    // Kept between calls like the query of the check above, with only the order's id changing.
    if (!m_faturados) {
        m_faturados = data::Connection().GetLookupSession()->NewConsulta();
        m_faturados->SetSQL({QStringLiteral("select"), QStringLiteral(" i.pedido_id, cast(count(*) as integer) qtd_reg"),
                             QStringLiteral("from"), QStringLiteral(" itemspedido i"), QStringLiteral("where"),
                             QStringLiteral(" i.status = 'F'"), QStringLiteral(" and i.pedido_id = :pedido_id"),
                             QStringLiteral("group by 1")});
    }
    data::IConsulta& q = *m_faturados;
    q.Close();
    q.ParamByName(QStringLiteral("pedido_id")).SetAsInteger(pedidoId);
    q.Open();
    // Because of the grouping, an order without items of status 'F' gives no row at all instead of
    // a count of zero. The end-of-data test must therefore come before the field is read.
    const bool tem = !q.GetEof() && q.FieldByName(QStringLiteral("qtd_reg")).AsInteger() > 0;
    // Closed before returning, with the result already held in a variable, so the kept query
    // doesn't stay open until the next call.
    q.Close();
    return tem;
}

} // namespace salecore
