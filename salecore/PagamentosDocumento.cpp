/*
 * Books the payments of a sale being closed, first as document rows, then as till movements, order
 * rows and ledger postings. Totais is the common source: payments count at their cents-rounded
 * value, and cash or delivery is booked net of the change. GravarPagamentos comes first, because
 * it sets dados.vrDelivery, which picks the branch in RegistrarPagamentosCaixa, and stores the
 * credit entry ids that the later till and order rows name. RegistrarEntrega goes between the two,
 * so that the till movements can carry the delivery id it sets.
 */
#include "salecore/PagamentosDocumento.h"

#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "core/CodeTables.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/Instalacao.h"
#include "data/Usuarios.h"
#include "nfe/Notas.h"
#include "payments/ServicosPagamento.h"
#include "platform/DataSet.h"
#include "records/CodigoPagamento.h"
#include "records/FormasPgto.h"
#include "records/Notas_Pgtos.h"
#include "records/Pedidos.h"
#include "records/Pedidos_Pgtos.h"
#include "salecore/ControladorVenda.h"
#include "salecore/EntregasVenda.h"
#include "salecore/OperacaoCaixa.h"
#include "salecore/PagamentoCartao.h"

namespace salecore {

using records::TCodigoPagamento;

namespace {

// Bits ORed into dados.flagsCancelamento as the steps succeed: the delivery bit in
// RegistrarEntrega, the ledger bit in RegistrarPagamentosCaixa.
constexpr int kFlagEntrega = 0x100;
constexpr int kFlagContabil = 0x1000;

// The payment's form; a number that makes no two-digit code is refused.
TCodigoPagamento Forma(const commerce::TItemPgto& p)
{
    if (const auto codigo = TCodigoPagamento::DeNumero(p.Codigo()))
        return *codigo;
    throw core::EValidationError(
        core::Format(QStringLiteral("Código de forma de pagamento inválido: %d"), p.Codigo()));
}

// Rounding happens per payment, before anything is summed or stored, so the totals and the
// individual rows start from the same cents.
double Valor(const commerce::TItemPgto& p)
{
    return core::RoundCents(static_cast<double>(p.Valor()));
}

// The card data of the payment data and the TEF transaction, the same for the document's and
// the order's rows.
template <typename Modulo>
void PreencherPagamento(Modulo& m, const commerce::TItemPgto& p, const QString& idPagamento, bool dadosCartao)
{
    // Works for both row classes because it relies only on their equally named setters. The caller
    // inserts the row, sets its document or order id and saves it.
    m.SetPgtoID(Forma(p).Texto());
    m.SetValor(Valor(p));
    // For a customer credit the id is the number of the credit entry, stored as an integer:
    // "0000000123" becomes 123. Other forms keep the id as text in the NSU_VFPE column, and an
    // empty id leaves that column untouched.
    if (Forma(p) == TCodigoPagamento::kCreditoCliente) {
        m.SetCreditoLancID(idPagamento.isEmpty() ? core::Variant::null() : core::Variant(idPagamento.toInt()));
    } else if (!idPagamento.isEmpty()) {
        m.SetNsuVfpe(idPagamento);
    }
    if (!dadosCartao)
        return;
    const TColunasCartao c = ColunasCartao(p);
    // A column the payment has no data for stays Null.
    const auto gravar = [](const QString& v, auto setter) {
        if (!v.isEmpty())
            setter(v);
    };
    if (!c.posId.isNull())
        m.SetPosID(c.posId.toInt());
    gravar(c.numAut, [&m](const QString& v) { m.SetNumAut(v); });
    gravar(c.digIniCartao, [&m](const QString& v) { m.SetDigIniCartao(v); });
    gravar(c.donoCartao, [&m](const QString& v) { m.SetDonoCartao(v); });
    gravar(c.dataExpiracao, [&m](const QString& v) { m.SetDataExpiracao(v); });
    gravar(c.redeAdq, [&m](const QString& v) { m.SetRedeAdq(v); });
    gravar(c.nomeCartao, [&m](const QString& v) { m.SetNomeCartao(v); });
    if (!c.qtdParc.isNull())
        m.SetQtdParc(c.qtdParc.toInt());
    gravar(c.digFinCartao, [&m](const QString& v) { m.SetDigFinCartao(v); });
    gravar(c.nsu, [&m](const QString& v) { m.SetNsu(v); });
    // The voucher's own amount replaces the payment's value set above, so this has to stay after
    // the first SetValor.
    if (!c.valor.isNull())
        m.SetValor(c.valor.toDouble());
}

// The ids are copied, not referenced: an entregaId set after this call does not reach the
// movements. That is why the delivery must be registered before the till.
TVinculosMovimento Vinculos(const TDadosVenda& d, int notaId)
{
    TVinculosMovimento v;
    v.notaId = core::Variant(notaId);
    v.pedidoId = d.PedidoCarregado() ? d.pedidoId : core::Variant::null();
    v.entregaId = d.entregaId;
    return v;
}

// Yields 0 when no user is known, so a movement can still be written.
int UsuarioAtual()
{
    return data::CodigoUsuarioAtual().value_or(0);
}

} // namespace

// Figures of one sale, in cents-rounded reais. dinheiro and delivery are parts of pagos, not
// additions to it.
struct TPagamentosDocumento::TTotais
{
    double total = 0;     // the sale's total
    double pagos = 0;     // every payment
    double dinheiro = 0;  // TCodigoPagamento::kDinheiro
    double delivery = 0;  // TCodigoPagamento::kPagamentoEntrega
};

QString TextoDocumentoVenda(const QString& modelo, const QString& documento)
{
    const QString sigla = modelo.isEmpty() ? QString() : core::TModelosDocFiscal::GetSigla(modelo);
    return core::Format(QStringLiteral("%s %s"), sigla, documento);
}

TPagamentosDocumento::TPagamentosDocumento(TContextoVenda& contexto, nfe::TNotas& documentos,
                                           ICaixaMovimentosVenda& caixa)
    : m_ctx(contexto), m_documentos(documentos), m_caixa(caixa)
{
}

TPagamentosDocumento::~TPagamentosDocumento() = default;

// Recomputed from the sale at each call, nothing is cached. A payment whose number makes no valid
// code raises here, so callers that take the totals first fail before they write rows.
TPagamentosDocumento::TTotais TPagamentosDocumento::Totais() const
{
    TTotais t;
    t.total = core::RoundCents(static_cast<double>(m_ctx.venda.GetTotal()));
    const commerce::TItemsPgto& pgtos = m_ctx.venda.Pagamentos();
    for (int i = 0; i < pgtos.Count(); ++i) {
        const commerce::TItemPgto& p = *pgtos.GetItem(i);
        const double v = Valor(p);
        t.pagos += v;
        if (Forma(p) == TCodigoPagamento::kDinheiro)
            t.dinheiro += v;
        else if (Forma(p) == TCodigoPagamento::kPagamentoEntrega)
            t.delivery += v;
    }
    // Adding doubles leaves binary noise even when each term is rounded, so the sums are rounded
    // again before they are compared or subtracted.
    t.pagos = core::RoundCents(t.pagos);
    t.dinheiro = core::RoundCents(t.dinheiro);
    t.delivery = core::RoundCents(t.delivery);
    return t;
}

double TPagamentosDocumento::Troco() const
{
    const TTotais t = Totais();
    const double troco = core::RoundCents(t.pagos - t.total);
    // Anything up to a tenth of a cent counts as no change, and an underpaid sale gives 0, not a
    // negative figure. Total 87.50 with 100.00 paid gives 12.50.
    return troco > 0.001 ? troco : 0;
}

int TPagamentosDocumento::NotaId() const
{
    // The document row on hand wins; without one the id kept in the sale's data is used.
    if (!m_documentos.IsEmpty())
        return m_documentos.GetID();
    return static_cast<int>(m_ctx.dados.notaId);
}

QString TPagamentosDocumento::IdPagamento(const commerce::TItemPgto& p) const
{
    // The entry number made by BaixarCredito takes precedence over the payment's own id. The
    // lookup is by the payment's address, so the sale's payment list must not be rebuilt between
    // GravarPagamentos and RegistrarPagamentosCaixa.
    const auto it = m_idsPagamento.find(&p);
    return it != m_idsPagamento.end() ? it->second : p.IdPagamento();
}

// The returned services are dropped on purpose, since asking for them is the check. It also fills
// m_creditos, which BaixarCredito uses without testing it.
void TPagamentosDocumento::VerificarServicos()
{
    const commerce::TItemsPgto& pgtos = m_ctx.venda.Pagamentos();
    for (int i = 0; i < pgtos.Count(); ++i)
        if (Forma(*pgtos.GetItem(i)) == TCodigoPagamento::kCreditoCliente && !m_creditos)
            m_creditos = payments::NovosCreditos();
    if (m_ctx.dados.delivery)
        EntregasVenda();
    if (m_ctx.config.codigoInstalacao == data::ciContabil)
        ContabilidadeVenda();
}

// Draws the payment's amount from the customer's credit, found by the consumer's CPF/CNPJ, and
// ties the entry to the document and to the loaded order if there is one. Needs VerificarServicos
// to have run.
void TPagamentosDocumento::BaixarCredito(const commerce::TItemPgto& p)
{
    const TDadosVenda& d = m_ctx.dados;
    const int id = m_creditos->BaixarCredito(d.cpfCnpjConsumidor, TCodigoPagamento::kDinheiro.Texto(), Valor(p),
                                             core::DateTime::now(), UsuarioAtual(), core::Variant(NotaId()), core::Variant::null(),
                                             d.PedidoCarregado() ? d.pedidoId : core::Variant::null(),
                                             core::Variant::null());
    // Padded to ten digits, entry 123 is kept as "0000000123". Both the texts of the movements and
    // the toInt() conversions read it from here.
    m_idsPagamento[&p] = core::Format(QStringLiteral("%.10d"), id);
}

void TPagamentosDocumento::GravarLinha(const commerce::TItemPgto& p, bool dadosCartao, bool creditoComoNsu)
{
    records::TNotas_Pgtos linha;
    linha.Insert();
    linha.SetNotaID(NotaId());
    PreencherPagamento(linha, p, IdPagamento(p), dadosCartao);
    // PreencherPagamento has just stored the id as a credit entry number. In this mode no credit
    // was debited, so the column goes back to Null and the payment's own id moves to NSU_VFPE.
    if (creditoComoNsu && Forma(p) == TCodigoPagamento::kCreditoCliente) {
        linha.SetCreditoLancID(core::Variant::null());
        if (!p.IdPagamento().isEmpty())
            linha.SetNsuVfpe(p.IdPagamento());
    }
    linha.Save();
}

// A row with only form and amount, for figures that belong to no single payment: the change, the
// net cash and the net delivery amount.
void TPagamentosDocumento::GravarLinhaSimples(const TCodigoPagamento& pgtoId, double valor)
{
    records::TNotas_Pgtos linha;
    linha.Insert();
    linha.SetNotaID(NotaId());
    linha.SetPgtoID(pgtoId.Texto());
    linha.SetValor(core::RoundCents(valor));
    linha.Save();
}

void TPagamentosDocumento::GravarPagamentos()
{
    GravarPagamentos(false);
}

void TPagamentosDocumento::GravarPagamentosAlternativo()
{
    GravarPagamentos(true);
}

// Both modes share the branch without delivery. The alternate one never enters the delivery
// branch, skips the service check and leaves the customer's credit alone.
void TPagamentosDocumento::GravarPagamentos(bool alternativo)
{
    auto log = core::Logger();
    TDadosVenda& d = m_ctx.dados;
    // Has to precede the first Save, so that a missing service stops the closing with no row
    // written.
    if (!alternativo)
        VerificarServicos();
    const TTotais t = Totais();
    const double troco = Troco();
    const int notaId = NotaId();
    // Also steers RegistrarPagamentosCaixa later: a zero here sends the till down its normal
    // branch.
    d.vrDelivery = alternativo ? 0.0 : t.delivery;
    const commerce::TItemsPgto& pgtos = m_ctx.venda.Pagamentos();
    const QString prefixo = alternativo ? QString() : core::Format(QStringLiteral("[E=%d] "), d.estagio);

    if (core::IsZero(d.vrDelivery)) {
        for (int i = 0; i < pgtos.Count(); ++i) {
            const commerce::TItemPgto& p = *pgtos.GetItem(i);
            const TCodigoPagamento forma = Forma(p);
            // Cash is left for the end, where it is written as one net row however many cash
            // payments there are. In the alternate mode a delivery payment is written like any
            // other form.
            if (forma == TCodigoPagamento::kDinheiro || (forma == TCodigoPagamento::kPagamentoEntrega && !alternativo))
                continue;
            log->Debug(prefixo + core::Format(QStringLiteral("Registrando pagamento do CF_ID %d. FP = %.2d-%s, VL = %.2m"),
                                              notaId, p.Codigo(), p.Descricao(), Valor(p)));
            // The debit must come before the row, because GravarLinha asks IdPagamento for the
            // entry number the debit creates.
            if (forma == TCodigoPagamento::kCreditoCliente && !alternativo)
                BaixarCredito(p);
            GravarLinha(p, true, alternativo);
        }
        if (!core::IsZero(t.dinheiro)) {
            // The alternate mode writes the change row whenever there is cash, even with a change
            // of zero.
            if (troco > 0.001 || alternativo)
                GravarLinhaSimples(TCodigoPagamento::kTroco, troco);
            // Cash that stays in the till, after the other forms are taken off the total. Total
            // 100.00 with 30.00 on card and 100.00 in cash: 100 - (130 - 100) = 70.00 net, and the
            // change row holds 30.00.
            const double liquido = core::RoundCents(t.total - (t.pagos - t.dinheiro));
            log->Debug(prefixo + core::Format(QStringLiteral("Registrando pagamento do CF_ID %d. FP = %s-%s, VL = %.2m"),
                                              notaId, TCodigoPagamento::kDinheiro.Texto(), QStringLiteral("DINHEIRO"),
                                              liquido));
            GravarLinhaSimples(TCodigoPagamento::kDinheiro, liquido);
        }
        return;
    }

    if (troco > 0.001)
        GravarLinhaSimples(TCodigoPagamento::kTroco, troco);
    // Delivery absorbs the change the way cash does above. Total 100.00 with 40.00 on card and
    // 80.00 on delivery: 100 - (120 - 80) = 60.00. RegistrarEntrega and the till read this net
    // figure from dados.
    d.vrDelivery = core::RoundCents(t.total - (t.pagos - d.vrDelivery));
    log->Debug(core::Format(QStringLiteral("Registrando pagamento do CF_ID %d. FP = %s-%s, VL = %.2m"), notaId,
                            TCodigoPagamento::kPagamentoEntrega.Texto(), QStringLiteral("DELIVERY"), d.vrDelivery));
    GravarLinhaSimples(TCodigoPagamento::kPagamentoEntrega, d.vrDelivery);
    for (int i = 0; i < pgtos.Count(); ++i) {
        const commerce::TItemPgto& p = *pgtos.GetItem(i);
        if (Forma(p) == TCodigoPagamento::kDinheiro || Forma(p) == TCodigoPagamento::kPagamentoEntrega)
            continue;
        if (Forma(p) == TCodigoPagamento::kCreditoCliente)
            BaixarCredito(p);
        // The card data are kept here too: the delivery's card payment is as real as any other.
        GravarLinha(p, true);
    }
}

void TPagamentosDocumento::RegistrarEntrega()
{
    TDadosVenda& d = m_ctx.dados;
    if (!d.delivery)
        return;
    // Takes the net vrDelivery left by GravarPagamentos, so it must run after it; the change goes
    // as a separate argument.
    const int id = EntregasVenda().RegistrarEntrega(d.codEntregador, NotaId(),
                                                    d.PedidoCarregado() ? d.pedidoId : core::Variant::null(),
                                                    d.vrDelivery, Troco(), d.observacaoEntrega);
    d.entregaId = core::Variant(id);
    d.flagsCancelamento |= kFlagEntrega;
}

void TPagamentosDocumento::CarregarPedido()
{
    if (m_pedidoLido)
        return;
    // Later calls return at once, and a sale without an order leaves the type and short name empty
    // and the number 0.
    m_pedidoLido = true;
    if (!m_ctx.dados.PedidoCarregado())
        return;
    records::TPedidos pedidos;
    if (!pedidos.Localizar(m_ctx.dados.pedidoId))
        throw core::ERecNotFoundError(
            core::Format(QStringLiteral("Pedido/OS (Id: %d) não encontrado"), m_ctx.dados.pedidoId.toInt()));
    m_tipoPedido = pedidos.GetTipo();
    m_numeroPedido = pedidos.GetNumero();
    pedidos.GetSiglaTipo(m_siglaPedido);
}

// With a payment, the row is filled from it, card data included. With a null payment, pgtoId and
// valor are used instead, which is how the net cash gets its row.
void TPagamentosDocumento::GravarPagamentoPedido(const commerce::TItemPgto* p, const TCodigoPagamento& pgtoId,
                                                 double valor)
{
    records::TPedidos_Pgtos linha;
    linha.Insert();
    linha.SetPedidoID(m_ctx.dados.pedidoId.toInt());
    if (p) {
        PreencherPagamento(linha, *p, IdPagamento(*p), true);
    } else {
        linha.SetPgtoID(pgtoId.Texto());
        linha.SetValor(core::RoundCents(valor));
    }
    linha.Save();
}

// Posts one non-cash payment to the ledger. Does nothing unless RegistrarPagamentosCaixa created a
// transaction, and needs m_contaReceita set before it.
void TPagamentosDocumento::Contabilizar(const commerce::TItemPgto& p)
{
    if (!m_transacao)
        return;
    auto log = core::Logger();
    log->Debug(core::Format(QStringLiteral("[E=%d] Efetuando os lançamentos contábeis..."), m_ctx.dados.estagio));
    if (Forma(p) == TCodigoPagamento::kCreditoCliente) {
        // The voucher's new balance; a sale without a voucher list has nothing to post.
        if (m_vales && !m_vales->IsEmpty()) {
            const double saldoNovo = core::RoundCents(m_vales->FieldByName(QStringLiteral("SaldoNovo")).AsFloat());
            m_transacao->Lancar(QStringLiteral("1.1.01.06"), m_contaReceita, saldoNovo);
        }
        return;
    }
    records::TFormasPgto formas;
    // Apart from customer credit, only forms marked as account deposits are posted here; an
    // unknown form is passed over without an error.
    if (!formas.Localizar(core::Variant(Forma(p).Texto())) || !formas.GetEDepositoEmConta())
        return;
    // Asks the operator for the bank account, once for each deposit payment. No valid choice
    // raises, and the closing's stage has to roll back what was written so far.
    const int contaBanco = m_ctx.tela.EscolherContaDeposito();
    if (contaBanco <= 0)
        throw core::EValidationError(QStringLiteral("Banco para o depósito em conta inválido"));
    m_transacao->Lancar(QStringLiteral("1.1.01.07"), m_contaReceita, Valor(p));
    m_transacao->LancarDaConta(contaBanco, QStringLiteral("1.1.01.07"), Valor(p));
}

// Runs after GravarPagamentos and RegistrarEntrega, as it reads vrDelivery, entregaId and the
// credit entry ids they leave behind. The text for TextoDocumento() is set before the branches
// split, so both provide it.
double TPagamentosDocumento::RegistrarPagamentosCaixa()
{
    auto log = core::Logger();
    TDadosVenda& d = m_ctx.dados;
    const TTotais t = Totais();
    const double troco = Troco();
    const int notaId = NotaId();
    const bool semLinha = m_documentos.IsEmpty();
    const QString documento = semLinha ? QString() : m_documentos.GetDocumento();
    const QString modelo = semLinha ? d.modelo : m_documentos.GetModelo();
    m_textoDocumento = TextoDocumentoVenda(modelo, documento);
    const int usuario = UsuarioAtual();
    const commerce::TItemsPgto& pgtos = m_ctx.venda.Pagamentos();
    TVinculosMovimento vinculos = Vinculos(d, notaId);

    // Delivery sales record the net amount and the change sent with the courier, then one entry
    // for each payment that is neither cash nor delivery.
    if (!core::IsZero(d.vrDelivery)) {
        m_caixa.AtualizarValorEmCaixa(TCodigoPagamento::kPagamentoEntrega, d.vrDelivery);
        // A movement is written even without change, with amount 0, so the delivery still leaves
        // its trace in the till. With change, the money leaves as cash.
        if (troco <= 0.001)
            m_caixa.LancarSaida(TOperacaoCaixa::kEntregaSemTroco, TCodigoPagamento::kPagamentoEntrega, vinculos, usuario,
                                d.dataHoraVenda, 0, QStringLiteral("ENTREGA SEM TROCO DELIVERY"));
        else
            m_caixa.LancarSaida(TOperacaoCaixa::kTrocoEntrega, TCodigoPagamento::kDinheiro, vinculos, usuario,
                                d.dataHoraVenda, troco, QStringLiteral("SAÍDA P/ TROCO DELIVERY"));
        m_caixa.AtualizarValorEmCaixa(TCodigoPagamento::kTrocoEntrega, troco);
        for (int i = 0; i < pgtos.Count(); ++i) {
            const commerce::TItemPgto& p = *pgtos.GetItem(i);
            if (Forma(p) == TCodigoPagamento::kDinheiro || Forma(p) == TCodigoPagamento::kPagamentoEntrega)
                continue;
            log->Debug(core::Format(QStringLiteral("[E=%d] Registrando entrada no caixa. FP = %.2d-%s, VR = %.2m "),
                                    d.estagio, p.Codigo(), p.Descricao(), Valor(p)));
            m_caixa.LancarEntrada(TOperacaoCaixa::kEntradaVenda, Forma(p), vinculos, usuario, d.dataHoraVenda, Valor(p),
                                  core::Format(QStringLiteral("CF %s"), documento));
        }
        // The delivery branch ends here: no ledger transaction is created, no order rows are
        // written and the net cash reported is 0.
        return 0;
    }

    log->Debug(QStringLiteral("Gerando lançamentos contabéis"));
    // Must come before the account choice and the description below, which use the order's type,
    // short name and number.
    CarregarPedido();
    if (m_ctx.config.codigoInstalacao == data::ciContabil) {
        m_transacao = ContabilidadeVenda().GerarTransacaoContabil(m_ctx, m_documentos, m_textoDocumento);
        d.flagsCancelamento |= kFlagContabil;
    }
    log->Debug(core::Format(QStringLiteral("[E=%d] Registrando pagamentos..."), d.estagio));
    // Orders of type "S" use 4.1.03. Any other type, and a sale without an order, uses 4.1.02.
    m_contaReceita = m_tipoPedido == QLatin1String("S") ? QStringLiteral("4.1.03") : QStringLiteral("4.1.02");

    // Without the document row the movement names the order instead.
    const QString descricao = semLinha ? core::Format(QStringLiteral("%s %.10d"), m_siglaPedido, m_numeroPedido)
                                       : core::Format(QStringLiteral("CF %s"), documento);
    // Cash is only summed in this loop; its single entry is written at the end, once the change is
    // taken off.
    double somaDinheiro = 0;
    double somaOutros = 0;
    for (int i = 0; i < pgtos.Count(); ++i) {
        const commerce::TItemPgto& p = *pgtos.GetItem(i);
        if (Forma(p) == TCodigoPagamento::kDinheiro) {
            somaDinheiro += Valor(p);
            continue;
        }
        somaOutros += Valor(p);
        if (Forma(p) == TCodigoPagamento::kCreditoCliente) {
            // A copy, so that the credit entry id stays on this movement and does not leak into
            // those of the following payments.
            TVinculosMovimento v = vinculos;
            v.creditoLancId = core::Variant(IdPagamento(p).toInt());
            const QString texto =
                semLinha ? core::Format(QStringLiteral("%s %.10d CRED NSU %s"), m_siglaPedido, m_numeroPedido,
                                        IdPagamento(p))
                         : core::Format(QStringLiteral("CF %s CRED NSU %s"), documento, IdPagamento(p));
            m_caixa.LancarEntrada(TOperacaoCaixa::kEntradaVenda, TCodigoPagamento::kCreditoCliente, v, usuario,
                                  d.dataHoraVenda, Valor(p), texto);
        } else {
            log->Debug(core::Format(QStringLiteral("[E=%d] Registrando entrada no caixa. FP = %.2d-%s, VR = %.2m "),
                                    d.estagio, p.Codigo(), p.Descricao(), Valor(p)));
            m_caixa.LancarEntrada(TOperacaoCaixa::kEntradaVenda, Forma(p), vinculos, usuario, d.dataHoraVenda,
                                  Valor(p), descricao);
        }
    }
    // A second pass, so the till entries of the non-cash payments come before the order rows and
    // ledger postings.
    for (int i = 0; i < pgtos.Count(); ++i) {
        const commerce::TItemPgto& p = *pgtos.GetItem(i);
        if (Forma(p) == TCodigoPagamento::kDinheiro)
            continue;
        if (d.PedidoCarregado()) {
            log->Debug(core::Format(QStringLiteral("[E=%d] Registrando pagamento do pedido ID %d. FP = %.2d-%s, VL = %.2m"),
                                    d.estagio, d.pedidoId.toInt(), p.Codigo(), p.Descricao(), Valor(p)));
            GravarPagamentoPedido(&p, TCodigoPagamento(), 0);
        }
        Contabilizar(p);
    }
    somaDinheiro = core::RoundCents(somaDinheiro);
    somaOutros = core::RoundCents(somaOutros);
    // Without cash there is nothing to give change from. An excess of a cent or more is only
    // logged, and the registration goes on.
    if (core::IsZero(somaDinheiro) && core::CompareValue(somaOutros - t.total, 0.01) >= 0)
        log->Warn(core::Format(QStringLiteral("[E=%d] Troco não é permitido para esta forma de pgto"), d.estagio));
    if (core::IsZero(somaDinheiro))
        return 0;
    // Same net figure as the document's cash row: total 100.00, card 30.00 and cash 100.00 enter
    // the till as 70.00.
    const double liquido = core::RoundCents(t.total - (t.pagos - somaDinheiro));
    log->Debug(core::Format(QStringLiteral("[E=%d] Registrando entrada de %.2m em dinheiro no caixa"), d.estagio, liquido));
    m_caixa.LancarEntrada(TOperacaoCaixa::kEntradaVenda, TCodigoPagamento::kDinheiro, vinculos, usuario,
                          d.dataHoraVenda, liquido, descricao);
    if (d.PedidoCarregado()) {
        log->Debug(core::Format(QStringLiteral("[E=%d] Registrando pagamento do pedido ID %d. FP = %s-%s, VL = %.2m"),
                                d.estagio, d.pedidoId.toInt(), TCodigoPagamento::kDinheiro.Texto(),
                                QStringLiteral("DINHEIRO"), liquido));
        GravarPagamentoPedido(nullptr, TCodigoPagamento::kDinheiro, liquido);
    }
    return liquido;
}

} // namespace salecore
