/*
 * Takes the payments of an open sale at the till. A payment key checks the sale, stores the chosen
 * form in the shared dados and prompts for an amount; Enter then brings that amount to
 * EfetuarPagamento, which runs the card or credit steps and adds the payment to the sale.
 * VendaPgtoChange recomputes what is left after each one and moves the controller to the paid
 * state once the sale is covered. The chosen form lives in dados between the key and Enter, so the
 * key has to come first, and a payment that is taken clears it. Progress is saved along the way
 * for recovery.
 */
#include "salecore/PagamentosVenda.h"

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/LimiteValor.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/Instalacao.h"
#include "payments/ServicosPagamento.h"
#include "records/FormasPgto.h"
#include "salecore/PagamentoCartao.h"
#include "salecore/VisaoCupom.h"

namespace salecore {

using records::TCodigoPagamento;

namespace {

using S = TfrmVendaState;

// Unassigned (a fresh sale's data) or Null: no order, customer or POS.
bool SemValor(const core::Variant& v)
{
    return v.isNull() || v.isEmpty();
}

// Tests one bit of the state. Open and paid are separate bits, which is why TeclaPagamento checks
// each of them.
bool Aberta(const commerce::TzvVenda& venda)
{
    return venda.Estado() & commerce::TzvDocFiscal::EstadoAberto;
}

bool Paga(const commerce::TzvVenda& venda)
{
    return venda.Estado() & commerce::TzvDocFiscal::EstadoPago;
}

double Cents(core::Extended v)
{
    return core::RoundCents(static_cast<double>(v));
}

} // namespace

TPagamentosVenda::TPagamentosVenda(TContextoVenda& contexto)
    : m_ctx(contexto)
{
}

TPagamentosVenda::~TPagamentosVenda() = default;

// Created on first use and then shared: each Localizar moves this one cursor. Code that holds the
// reference must not call anything that positions it on another form while it still reads the
// fields.
records::TFormasPgto& TPagamentosVenda::Formas()
{
    if (!m_formas)
        m_formas = std::make_unique<records::TFormasPgto>();
    return *m_formas;
}

double TPagamentosVenda::Restante() const
{
    return Cents(m_ctx.venda.GetTotal() - m_ctx.venda.Pagamentos().GetTotal());
}

// Returns true when the action belongs to payments, even if it was refused with a message; false
// lets the caller look elsewhere.
bool TPagamentosVenda::ExecutarAcao(TAcaoVenda acao)
{
    switch (acao) {
    case TAcaoVenda::actDinheiro:
    case TAcaoVenda::actCheque:
    case TAcaoVenda::actCartao:
    case TAcaoVenda::actPagarOutros:
    case TAcaoVenda::actValeCredito: TeclaPagamento(acao); return true;
    case TAcaoVenda::actFechaCupom:
        // The controller logged the key and holds the busy flag.
        if (Controlador().ModoConsulta())
            return true;
        // With no open sale and no operation running there is nothing to close, so the key either
        // serves the optional handler or shows a message.
        if (!Aberta(m_ctx.venda) && Controlador().Operacao() == TOperacao::opNenhuma) {
            // The receipt of the last picking list, where the screen offers it.
            if (fecharSemVenda)
                fecharSemVenda();
            else
                Controlador().MostrarMensagemTeclado(kMsgSemVendaEmAndamento);
            return true;
        }
        // The closing checks and the closing come with their own unit.
        if (!fecharVenda) {
            Controlador().MostrarMensagemTeclado(kMsgFechamentoIndisponivel);
            return true;
        }
        fecharVenda();
        return true;
    default: return false;
    }
}

// Only the amount entry is handled here; false leaves the text for another routine.
bool TPagamentosVenda::ExecutarEnter(TRotinaEnter rotina, const QString& entrada)
{
    if (rotina != TRotinaEnter::ValorPagamento)
        return false;
    ProcessarValorPagamento(entrada);
    return true;
}

void TPagamentosVenda::IniciarCodigoPagamento(const QString& codigo)
{
    IniciarCodigoPagamento(TCodigoPagamento::DeTextoOuVazio(codigo));
}

// Starts a choice from zero, so that instalments, financing and brand of an earlier card payment
// do not carry over. An empty form means that nothing is chosen, which TeclaPagamento and
// VoltarAoPrompt both test.
void TPagamentosVenda::IniciarCodigoPagamento(const TCodigoPagamento& forma)
{
    TDadosVenda& d = m_ctx.dados;
    d.codigoDoPagamento = forma.Texto();
    d.codigoDoPagamentoCartao.clear();
    d.tipoFinanciamento = 0;
    d.qtdeParcelas = 1;
    d.idBandeira = -1;
    d.codBandeira = QStringLiteral("-1");
    d.nomeBandeira.clear();
}

bool TPagamentosVenda::FormaPgtoDoPedidoPermitida(const QString& codigo) const
{
    // The restriction needs both the setting and a loaded order. Otherwise any form may be used.
    if (!m_ctx.config.proibirMudancaDeFPNoCaixa || !m_ctx.dados.PedidoCarregado())
        return true;
    return codigo == m_ctx.dados.formaPgtoPedido;
}

// Moves the shared cursor to the form. When the form is not found, permiteTef keeps the value the
// caller gave it.
bool TPagamentosVenda::LocalizarForma(const QString& codigo, bool& permiteTef)
{
    records::TFormasPgto& formas = Formas();
    if (!formas.Localizar(core::Variant(codigo)))
        return false;
    permiteTef = formas.GetPermiteTef();
    return true;
}

// Whether the form exists and is not inactive. The answer is kept by code, and so is the false of
// a failed lookup, so later calls do not go back to the database.
bool TPagamentosVenda::FormaAtiva(const QString& codigo)
{
    const auto it = m_formasAtivas.find(codigo);
    if (it != m_formasAtivas.end())
        return it->second;
    bool ativa = false;
    try {
        // A table object of its own, because asking about a key must not move the cursor that
        // Formas() shares with a payment in progress.
        records::TFormasPgto formas;
        ativa = formas.Localizar(core::Variant(codigo)) && !formas.GetLInativo();
    } catch (const std::exception& erro) {
        // Without a database the form counts as absent; the key stays off.
        core::Logger()->LogException(erro);
    }
    m_formasAtivas[codigo] = ativa;
    return ativa;
}

// Refusals for a sale that is not open or already paid come first and change nothing but the typed
// entry. After them the checks of IniciarPagamento run, the form is chosen and the amount prompt
// is shown.
void TPagamentosVenda::TeclaPagamento(TAcaoVenda acao)
{
    // The controller logged the key ("KeyDown: ", "Processando tecla ") and holds the busy flag.
    Controlador().LimparEntrada();
    if (!Aberta(m_ctx.venda)) {
        Controlador().MostrarMensagemTeclado(kMsgVendaNaoAberta);
        return;
    }
    if (Paga(m_ctx.venda)) {
        Controlador().MostrarMensagemTeclado(kMsgPagamentoJaRealizado);
        return;
    }
    // The card and other-form choices live in the payments subsystem: without it the key is
    // refused before anything changes.
    if (acao == TAcaoVenda::actCartao || acao == TAcaoVenda::actPagarOutros)
        payments::DialogosPagamento();
    // Saves the sale on each way out from here on, whether by a return or by an exception. The
    // customer-credit key is the exception and does not save.
    struct Salvar
    {
        TPagamentosVenda& p;
        bool salvar;
        ~Salvar()
        {
            if (salvar)
                p.m_ctx.gravacao.SalvarVenda();
        }
    } salvar{*this, acao != TAcaoVenda::actValeCredito};

    IniciarPagamento();
    // Drops the brand text of an earlier card choice, which MostrarRestante would otherwise show
    // beside the new form.
    m_descricaoCartao.clear();
    switch (acao) {
    case TAcaoVenda::actDinheiro: IniciarCodigoPagamento(TCodigoPagamento::kDinheiro); break;
    case TAcaoVenda::actCheque: IniciarCodigoPagamento(TCodigoPagamento::kCheque); break;
    case TAcaoVenda::actValeCredito: IniciarCodigoPagamento(TCodigoPagamento::kCreditoCliente); break;
    case TAcaoVenda::actCartao: EscolherCartao(); break;
    case TAcaoVenda::actPagarOutros: EscolherOutraForma(); break;
    default: break;
    }
    // The choice was cancelled or refused, and the dialog steps have already dealt with the
    // display.
    if (m_ctx.dados.codigoDoPagamento.isEmpty())
        return;
    if (!Formas().Localizar(core::Variant(m_ctx.dados.codigoDoPagamento)))
        throw core::ERecNotFoundError(QStringLiteral("Forma de pagamento"), m_ctx.dados.codigoDoPagamento);
    MostrarRestante(Formas().GetDescricao());
}

void TPagamentosVenda::MostrarRestante(const QString& descricao)
{
    m_ctx.tela.MostrarLinha(1, core::Format(QStringLiteral("Restante: %.2n"), Restante()));
    if (!m_descricaoCartao.isEmpty()) {
        core::Logger()->Info(core::Format(QStringLiteral("Mostrando no tecladinho a forma de pagamento (bandeira): %s - %s"),
                                          descricao, m_descricaoCartao));
        m_ctx.tela.MostrarLinha(0, core::Format(QStringLiteral("Valor (%s - %s): "), descricao, m_descricaoCartao));
    } else {
        m_ctx.tela.MostrarLinha(0, core::Format(QStringLiteral("Valor (%s): "), descricao));
    }
    if (!m_ctx.dados.PedidoCarregado())
        m_ctx.tela.MostrarFormaPagamento(descricao);
}

// Runs the card wizard and copies its answer to dados, from where EfetuarPagamento builds the card
// step. Cancelling, or choosing a form the order does not allow, leaves the form empty.
void TPagamentosVenda::EscolherCartao()
{
    auto log = core::Logger();
    TDadosVenda& d = m_ctx.dados;
    payments::TEscolhaPagamento escolha;
    escolha.formaPgto = TCodigoPagamento::kCartao.Texto();
    escolha.parcelas = 1;
    log->Info(QStringLiteral("Iniciando a opção de escolha do pagamento com cartão"));
    const QString formaPedido = !d.PedidoCarregado() ? QString() : d.formaPgtoPedido;
    if (!payments::DialogosPagamento().SelecionarCartao(escolha, formaPedido)) {
        // With an order or earlier payments the state stays as it is and is only logged; a plain
        // sale without payments is put in the payment state.
        if (d.PedidoCarregado() || m_ctx.venda.Pagamentos().Count() > 0) {
            log->Info(core::Format(QStringLiteral("Pagamento cancelado. State = %s"), NomeState(Controlador().State())));
        } else {
            Controlador().SetState(S::vsEmPagamento);
            log->Info(QStringLiteral("Pagamento cancelado. State = vsEmPagamento"));
        }
        m_ctx.tela.LimparLinhas();
        IniciarCodigoPagamento(QString());
        return;
    }
    if (!FormaPgtoDoPedidoPermitida(escolha.formaPgto)) {
        AvisoVenda(
            QStringLiteral("Operação não permitida. O sistema está configurado para não permitir efetuar o pagamento "
                           "com uma forma de pagamento diferente da forma de pagamento escolhida no pedido"),
            QStringLiteral("Pagamento em cartão"));
        IniciarCodigoPagamento(QString());
        return;
    }
    // Must come before the assignments below, because it resets these same fields to their
    // defaults.
    IniciarCodigoPagamento(escolha.formaPgto);
    d.tipoFinanciamento = escolha.tipoFinanciamento;
    d.qtdeParcelas = escolha.parcelas;
    d.idBandeira = escolha.bandeiraId;
    d.codBandeira = escolha.codigoBandeira;
    d.nomeBandeira = escolha.nomeBandeira;
    // A negative id means no POS was chosen and leaves the variant unassigned, which SemValor
    // recognises.
    d.idPos = escolha.posId >= 0 ? core::Variant(escolha.posId) : core::Variant();
    // This installation also needs the form code of the card's brand: EfetuarPagamento refuses a
    // card payment there when codigoDoPagamentoCartao is empty.
    if (m_ctx.config.codigoInstalacao == data::ciContabil && escolha.dados) {
        const QString cartao = escolha.dados->GetStringDef(QStringLiteral("FormaPgto.Cartao"), QString());
        if (!cartao.isEmpty()) {
            log->Info(core::Format(QStringLiteral("Forma de Pagamento do Cartão (Bandeira): %s"), cartao));
            d.codigoDoPagamentoCartao = cartao;
            QString descricao;
            if (records::TFormasPgto::ObterDescricaoPorCodigo(cartao, descricao))
                m_descricaoCartao = descricao;
        }
    }
}

// The counterpart of EscolherCartao for the remaining forms. A form that the order's restriction
// forbids raises here instead of showing a notice.
void TPagamentosVenda::EscolherOutraForma()
{
    TDadosVenda& d = m_ctx.dados;
    d.idBandeira = -1;
    d.codBandeira = QStringLiteral("-1");
    d.nomeBandeira.clear();
    payments::TEscolhaPagamento escolha;
    escolha.parcelas = 1;
    const QString formaPedido = !d.PedidoCarregado() ? QString() : d.formaPgtoPedido;
    if (!payments::DialogosPagamento().SelecionarOutraForma(escolha, formaPedido, false)) {
        core::Logger()->Info(
            core::Format(QStringLiteral("Pagamento cancelado. State = %s"), NomeState(Controlador().State())));
        m_ctx.tela.LimparLinhas();
        IniciarCodigoPagamento(QString());
        return;
    }
    if (!FormaPgtoDoPedidoPermitida(escolha.formaPgto))
        throw core::EOperacaoInvalida(QStringLiteral("Forma de pagamento não autorizada"));
    const int parcelas = escolha.parcelas;
    const int financiamento = escolha.tipoFinanciamento;
    IniciarCodigoPagamento(escolha.formaPgto);
    d.tipoFinanciamento = financiamento;
    // Zero or negative instalments become one, since the amount is later divided by this number.
    d.qtdeParcelas = parcelas > 0 ? parcelas : 1;
}

// Brings the sale into the payment phase, or raises before changing anything when it has no items,
// no product, nothing active or an order loaded in part. It runs at each payment key, so the steps
// for the first entry are tied to the state.
void TPagamentosVenda::IniciarPagamento()
{
    commerce::TzvVenda& venda = m_ctx.venda;
    // Compares the order's item count with the sale's; a difference means items are still to be
    // loaded. Without the handler the check is skipped.
    if (m_ctx.dados.PedidoCarregado() && qtdeItensPedidoComEstoque &&
        qtdeItensPedidoComEstoque() != venda.Itens().Count())
        throw core::EOperacaoInvalida(
            QStringLiteral("Não é possível iniciar o pgto. O pedido não foi totalmente carregado"));
    const commerce::TDFItems& itens = venda.Itens();
    if (itens.Count() == 0)
        throw core::EOperacaoInvalida(QStringLiteral("Não é possível iniciar o pgto. Não há itens na venda"));
    bool produto = false;
    bool algumAtivo = false;
    for (int i = 0; i < itens.Count(); ++i) {
        const commerce::TDFItem* item = itens.GetItem(i);
        // Items with legend "S" do not count as products, so a sale made up only of them cannot be
        // paid.
        if (item->GetLegenda() != QLatin1String("S"))
            produto = true;
        if (!item->GetCancelado())
            algumAtivo = true;
    }
    if (!produto)
        throw core::EOperacaoInvalida(
            QStringLiteral("Não é possível continuar. Não foi encontrado nenhum produto na venda"));
    if (!algumAtivo)
        throw core::EOperacaoInvalida(
            QStringLiteral("Não é possível iniciar o pgto. Todos os itens da venda estão cancelados"));

    const TTipoTabelaPrecos tabela = m_ctx.dados.tipoTabelaPrecos;
    const bool varejo = tabela == TTipoTabelaPrecos::ttpVarejoAV || tabela == TTipoTabelaPrecos::ttpVarejoAP;
    // Wholesale prices are applied only on the way into the payment phase, for a retail price
    // table, and not while recovering. This must precede the totals below, which would otherwise
    // show the old prices.
    if (aplicarPrecosAtacado && permiteDigitarItem && permiteDigitarItem() && varejo && Controlador().State() != S::vsEmPagamento &&
        !m_ctx.dados.recuperando)
        aplicarPrecosAtacado();

    // The state test keeps a second payment key from writing the receipt's totals again.
    if (Controlador().State() != S::vsEmPagamento) {
        const double bruto = Cents(venda.GetTotalBruto());
        const double desconto = Cents(venda.GetTotalDescontosItens());
        // Percentage of the item discounts over the gross total, to two decimals: 15.00 off 200.00
        // gives 7.50. Without a positive gross total it stays 0, which also avoids dividing by
        // zero.
        const double perc = bruto > 0 && desconto > 0 ? static_cast<double>(core::RoundABNT(desconto / bruto * 100, 2)) : 0;
        m_ctx.cupom.Totalizar(venda.GetTotal(), desconto, perc, bruto);
    }
    VendaPgtoChange();
    Controlador().SetState(S::vsEmPagamento);
}

// Turns the typed text into an amount and pays with the form in dados. Whether a payment was taken
// is told by the number of payments before and after, as EfetuarPagamento returns nothing.
void TPagamentosVenda::ProcessarValorPagamento(const QString& entrada)
{
    // A refused amount must not stay in front of the next one typed (the entry may be the
    // controller's own line, so it is copied first).
    QString texto = entrada.trimmed();
    Controlador().LimparEntrada();
    // Enter on an empty line pays exactly what is left.
    if (texto.isEmpty())
        texto = core::FloatToStrFixed(Restante(), 2, false);
    // An order's change-for amount is what the customer pays with in cash; other forms take
    // the amount typed.
    double valor = 0;
    // For cash on an order that states it, the change-for amount replaces whatever was typed: an
    // order of 45.00 with 50.00 here is paid with 50.00 and gives 5.00 back.
    if (TCodigoPagamento::DeTexto(m_ctx.dados.codigoDoPagamento) == TCodigoPagamento::kDinheiro &&
        m_ctx.dados.PedidoCarregado() && m_ctx.dados.vrTrocoPara > 0.001) {
        valor = m_ctx.dados.vrTrocoPara;
    } else if (!core::LerValorDigitado(texto, kCampoValorPagamento, valor)) {
        throw core::EArgumentoInvalido(core::Format(QStringLiteral("Valor inválido: %s"), texto));
    }
    const TDadosVenda& d = m_ctx.dados;
    const int pagamentos = m_ctx.venda.Pagamentos().Count();
    try {
        EfetuarPagamento(d.codigoDoPagamento, d.tipoFinanciamento, d.codigoDoPagamentoCartao, d.qtdeParcelas, valor);
    } catch (...) {
        // Restores the prompt only if no payment was added. If the error came after the payment
        // entered the sale, asking for the same amount again would invite a second one.
        if (m_ctx.venda.Pagamentos().Count() == pagamentos)
            VoltarAoPrompt();
        throw;
    }
    // A card refused by TEF or by the POS dialog, or a credit without balance.
    if (m_ctx.venda.Pagamentos().Count() == pagamentos)
        VoltarAoPrompt();
}

// Redraws the prompt of the form still chosen after a refusal, so the operator can type another
// amount. Outside the payment state, or with no form chosen, there is no prompt to restore.
void TPagamentosVenda::VoltarAoPrompt()
{
    if (Controlador().State() != S::vsEmPagamento)
        return;
    m_ctx.tela.LimparDisplay();
    m_ctx.tela.LimparLinhas();
    const QString codigo = m_ctx.dados.codigoDoPagamento;
    if (codigo.isEmpty())
        return;
    try {
        if (Formas().Localizar(core::Variant(codigo)))
            MostrarRestante(Formas().GetDescricao());
    } catch (const std::exception& erro) {
        // The refusal itself is what the operator must read; the prompt stays blank.
        core::Logger()->LogException(erro);
    }
}

// Reads the row the shared cursor is on, so the form must have been located just before. A form is
// a card by its code or by its flag.
bool TPagamentosVenda::ECartao()
{
    return TCodigoPagamento::DeTexto(Formas().GetCodigo()) == TCodigoPagamento::kCartao || Formas().GetECartao() == 1;
}

void TPagamentosVenda::EfetuarPagamento(const QString& codigo, int tipoFinanciamento, const QString& codigoCartao,
                                        int qtdeParcelas, double valor)
{
    EfetuarPagamento(TCodigoPagamento::DeTextoOuVazio(codigo), tipoFinanciamento, codigoCartao, qtdeParcelas, valor);
}

// The checks on form, amount, brand and instalments come before any card or credit step, so a
// refused payment never reaches the card service. Errors raise; a refusal by the card step or for
// lack of credit returns without adding a payment, which the caller sees by the unchanged count.
void TPagamentosVenda::EfetuarPagamento(const TCodigoPagamento& forma, int tipoFinanciamento,
                                        const QString& codigoCartao, int qtdeParcelas, double valor)
{
    auto log = core::Logger();
    TDadosVenda& d = m_ctx.dados;
    // The digits the form's table, the messages and the card rows use.
    const QString codigo = forma.Texto();
    if (forma.Vazio())
        throw core::EOperacaoInvalida(QStringLiteral("Escolha a forma e digite valor do pagamento"));
    if (core::IsZero(valor))
        throw core::EOperacaoInvalida(QStringLiteral("Valor do pagamento inválido. Não pode ser zero"));
    // Whatever fed the amount (the keys, an order's change-for amount), the till keeps it.
    core::VerificarValor(valor, kCampoValorPagamento);
    records::TFormasPgto& f = Formas();
    if (!f.Localizar(core::Variant(codigo)))
        throw core::EOperacaoInvalida(
            core::Format(QStringLiteral("Forma de pagamento não encontrada. (Código da forma de pagamento: %s)"), codigo));
    const QString descricao = f.GetDescricao();
    const bool cartao = ECartao();
    if (m_ctx.config.codigoInstalacao == data::ciContabil && (forma == TCodigoPagamento::kCartao || cartao) &&
        codigoCartao.isEmpty())
        throw core::EOperacaoInvalida(core::Format(QStringLiteral("Escolha a bandeira do cartão... %s-%s"), codigo, descricao));
    const int parcelas = qtdeParcelas > 0 ? qtdeParcelas : 1;
    // Each instalment must be worth at least one cent: 0.05 in 10 parts truncates to 0.00 and is
    // refused, while 1.00 in 3 parts gives 0.33 and passes.
    if (static_cast<double>(core::TruncTo(valor / parcelas, -2)) < 0.01)
        throw core::EArgumentoInvalido(QStringLiteral("Parcelamento inválido"));
    if (f.GetLInativo())
        throw core::EOperacaoInvalida(
            core::Format(QStringLiteral("Forma de pagamento inativa. (Forma de pagamento: %s-%s)"), codigo, descricao));
    // Only cash and delivery may exceed what is left. Other forms get one cent of tolerance, and
    // the 1e-9 absorbs binary noise: with 30.00 left, 30.01 passes and 30.02 is refused. A sale
    // being recovered is not tested.
    if (!d.recuperando && forma != TCodigoPagamento::kDinheiro && forma != TCodigoPagamento::kPagamentoEntrega &&
        valor - Restante() > 0.01 + 1e-9)
        throw core::EOperacaoInvalida(core::Format(
            QStringLiteral("A forma de pagamento selecionada não permite troco. (Forma de pagamento: %s-%s)"), codigo,
            descricao));

    double valorPgto = valor;
    QString dadosPgto;
    int transacaoId = -1;
    int admId = -1;
    double taxaAdm = 0;
    const bool debito = f.GetECartaoDebito() == 1;
    // Needs both the station's setting and the form's permission. Below it decides whether the
    // payment carries a TEF transaction or a POS id.
    const bool tef = m_ctx.config.tefHabilitado && f.GetPermiteTef();
    // Recovery skips the card step, so replaying a saved payment does not ask for the card again.
    if (cartao && !d.recuperando) {
        TEscolhaCartao escolha{d.qtdeParcelas, d.tipoFinanciamento, d.idBandeira, d.codBandeira, d.nomeBandeira,
                               d.idPos};
        const TConfigCartao config{m_ctx.config.tefHabilitado, m_ctx.config.gerarCrAdmCartao,
                                   m_ctx.config.redePreferencialTef};
        TPagamentoCartao pagamento(f, escolha, config);
        pagamento.servicoTef = servicoTef;
        // The order number padded to ten digits, 1234 giving "0000001234"; with no number it is
        // ten zeros.
        pagamento.documentoTef = [this] {
            const int pedido = numeroPedido ? numeroPedido() : 0;
            return QStringLiteral("%1").arg(pedido, 10, 10, QChar(u'0'));
        };
        // The sale takes a discount of the card client as a subtotal discount.
        pagamento.descontoTef = [this](double desconto) {
            if (darDescontoSubtotalValor)
                darDescontoSubtotalValor(desconto);
        };
        pagamento.mostrarAvisos = mostrarAvisos;
        pagamento.avisoNaoAprovado = kMsgCartaoNaoAprovado;
        pagamento.pagamentos = &m_ctx.venda.Pagamentos();
        TCartaoTomado tomado;
        const bool tomou = pagamento.Efetuar(valor, tomado);
        // The card step may have changed the instalments, and the log and the payment bundle below
        // read them from dados. Copied back whether or not the card was taken.
        d.qtdeParcelas = escolha.qtdeParcelas;
        if (!tomou)
            return;
        // The amount actually approved or on the voucher counts from here on, and it may differ
        // from the one typed.
        valorPgto = tomado.valor;
        transacaoId = tomado.transacaoId;
        admId = tomado.admId;
        taxaAdm = tomado.taxaAdm;
        dadosPgto = tomado.dadosPgto;
        if (m_ctx.config.codigoInstalacao == data::ciContabil && !codigoCartao.isEmpty()) {
            log->Info(core::Format(QStringLiteral("Incluindo os pagamentos do cartão no cdsCartoes: CP=%s CPC=%s TP=%d"),
                                   codigo, codigoCartao, tipoFinanciamento));
            m_cartoes.push_back({codigo, codigoCartao, tipoFinanciamento});
        }
    } else if (forma == TCodigoPagamento::kCreditoCliente) {
        // Credit belongs to a registered customer. The return without a payment makes
        // ProcessarValorPagamento show the prompt again.
        if (SemValor(d.clienteId)) {
            MensagemOperadorVenda(
                QStringLiteral("O pagamento em Crédito só está disponível para clientes cadastrados"),
                kTituloPagamentoInvalido);
            return;
        }
        // Earlier credit payments of this sale draw on the same balance.
        const double usado = static_cast<double>(
            m_ctx.venda.Pagamentos().GetTotalForma(TCodigoPagamento::kCreditoCliente.Numero()));
        const double saldo = payments::NovosCreditos()->GetSaldo(d.cpfCnpjConsumidor);
        // The credit is debited only when the sale is closed, so the balance read here does not
        // yet reflect this sale. Balance 100.00 with 60.00 already used leaves 40.00, and 50.00
        // more is refused. The 0.0001 keeps rounding noise from refusing an exact match.
        if (saldo - usado + 0.0001 < valor) {
            MensagemOperadorVenda(QStringLiteral("Saldo insuficiente"), kTituloPagamentoInvalido);
            return;
        }
    }

    valorPgto = Cents(valorPgto);
    log->Info(core::Format(QStringLiteral("Efetuando pagamento... FP = %s, VR = %.2m, QP = %d"), codigo, valorPgto,
                           d.qtdeParcelas));
    const core::IBundlePtr pgto = core::TBundle::Create();
    pgto->SetInteger(QStringLiteral("Codigo"), forma.Numero());
    pgto->SetString(QStringLiteral("Descricao"), descricao);
    pgto->SetFloat(QStringLiteral("Valor"), valorPgto);
    pgto->SetInteger(QStringLiteral("QtdeParcelas"), d.qtdeParcelas);
    // Left empty because no credit entry exists yet; TPagamentosDocumento keeps the number in its
    // own map when it debits the credit.
    pgto->SetString(QStringLiteral("IdPagamento"), QString());
    pgto->SetInteger(QStringLiteral("CodAdmCartao"), admId);
    pgto->SetString(QStringLiteral("CodBandeiraCartao"), d.codBandeira);
    pgto->SetInteger(QStringLiteral("TipoCartao"), debito ? 2 : 1);
    pgto->SetFloat(QStringLiteral("PercTaxaADMCartao"), taxaAdm);
    pgto->SetString(QStringLiteral("DadosPgto"), dadosPgto);
    // -1 stands for no TEF transaction, and LinhasPagamentos separates the two kinds of payment by
    // this sign.
    pgto->SetInteger(QStringLiteral("TransacaoId"), tef ? transacaoId : -1);
    if (!tef)
        pgto->SetInteger(QStringLiteral("PosId"), SemValor(d.idPos) ? -1 : d.idPos.toInt());
    pgto->SetInteger(QStringLiteral("TipoFinanciamento"), tipoFinanciamento);
    m_ctx.venda.AdicionarPagamento(pgto);
    // The choice may be cleared only now, as the bundle above took brand, instalments and POS from
    // dados. An empty form forces a new payment key before the next amount.
    IniciarCodigoPagamento(QString());
    log->Info(QStringLiteral("Gravando arquivo de segurança para recuperação"));
    // Saved as soon as the payment is in the sale, so an interruption during the display steps
    // below does not lose it.
    m_ctx.gravacao.SalvarVenda();

    m_ctx.tela.LimparLinhas();
    if (m_ctx.config.codigoInstalacao == data::ciContabil && !codigoCartao.isEmpty()) {
        records::TFormasPgto cartaoForma;
        if (cartaoForma.Localizar(core::Variant(codigoCartao)))
            m_ctx.tela.MostrarLinha(0, core::Format(QStringLiteral("Pago em (%s - %s): %.2n"), descricao,
                                                    cartaoForma.GetDescricao(), valorPgto));
        else
            m_ctx.tela.MostrarLinha(0, core::Format(QStringLiteral("Pago em (%s): %.2n"), descricao, valorPgto));
    } else {
        m_ctx.tela.MostrarLinha(0, core::Format(QStringLiteral("Pago em (%s): %.2n"), descricao, valorPgto));
    }
    // Built before VendaPgtoChange because it is shown twice. For a paid sale the remainder is
    // zero or negative, so its sign is turned to give the change.
    const QString linha2 = Paga(m_ctx.venda)
                               ? core::Format(QStringLiteral("Troco: %.2n"), -Restante())
                               : core::Format(QStringLiteral("Restante: %.2n"), Restante());
    m_ctx.tela.MostrarLinha(1, linha2);
    if (!d.recuperando)
        log->Info(QStringLiteral("Pagamento efetuado com sucesso"));
    VendaPgtoChange();
    // The paid state writes its own prompt on the display; the change to hand out stays on line 2.
    if (Paga(m_ctx.venda))
        m_ctx.tela.MostrarLinha(1, linha2);
}

// Refreshes the amounts on the screen from the sale's payments and, once it is paid, completes the
// payment phase. Called when payment starts and after each payment.
void TPagamentosVenda::VendaPgtoChange()
{
    auto log = core::Logger();
    commerce::TzvVenda& venda = m_ctx.venda;
    log->Info(QStringLiteral("Calculando restante a pagar"));
    const double recebido = Cents(venda.Pagamentos().GetTotal());
    double restante = Restante();
    log->Info(core::Format(QStringLiteral("Restante = %g"), restante));
    // Every credit payment of the sale draws on the credit shown, not only the last one.
    const double creditoUsado =
        static_cast<double>(venda.Pagamentos().GetTotalForma(TCodigoPagamento::kCreditoCliente.Numero()));
    // Credit left to show: 100.00 available with 60.00 used in this sale appears as 40.00.
    const double credito = Cents(m_ctx.dados.creditoDisponivel - creditoUsado);
    const double trocoPara = !m_ctx.dados.PedidoCarregado() ? 0 : m_ctx.dados.vrTrocoPara;
    const bool pago = Paga(venda);
    if (pago) {
        log->Info(QStringLiteral("Calculando o troco"));
        // From here the figure is the change: total 50.00 with 60.00 received turns -10.00 into
        // 10.00.
        restante = -restante;
    }
    m_ctx.tela.MostrarValoresPagamento(recebido, restante, pago, trocoPara, credito);
    // The receipt lines wait until the sale is fully paid, so partial payments write none. The
    // save after them records the finished state.
    if (pago) {
        Controlador().SetState(S::vsPagamentoRealizado);
        log->Info(QStringLiteral("Pagamento realizado"));
        LinhasPagamentos();
        m_ctx.gravacao.SalvarVenda();
    }
}

void TPagamentosVenda::LinhasPagamentos()
{
    auto log = core::Logger();
    log->Debug(QStringLiteral("Efetuando pagamentos..."));
    const commerce::TItemsPgto& pgtos = m_ctx.venda.Pagamentos();
    // Two passes over the same list: payments without a TEF transaction get their receipt lines
    // first, then those with one.
    for (const bool comTef : {false, true}) {
        for (int i = 0; i < pgtos.Count(); ++i) {
            commerce::TItemPgto* p = pgtos.GetItem(i);
            // Efetuado marks a payment whose line is already written, so calling this again does
            // not repeat it.
            if (p->Efetuado() || (p->TransacaoId() >= 0) != comTef)
                continue;
            m_ctx.cupom.LinhaValor(p->Descricao(), p->Valor());
            m_ctx.gravacao.SalvarVenda();
            p->SetEfetuado(true);
        }
    }
    log->Debug(QStringLiteral("Pagamentos efetuados com sucesso"));
}

} // namespace salecore
