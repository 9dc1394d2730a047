#pragma once
// The sale in progress without its screen: the sale's controller, its document, its data, the
// products, the cheque and voucher lists, the closing, the cancellation and the recovery
// writer. The screen observes it through the view interfaces it hands over, and feeds it keys;
// a headless caller (a test, a robot) drives the same session through the same calls.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "commerce/DocFiscal.h"
#include "commerce/Produtos.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/PedidoVenda.h"
#include "salecore/RecuperacaoVenda.h"
#include "salecore/SegundaViaCupom.h"
#include "salecore/VerificacoesFechamento.h"

namespace platform {
class TDataSet;
}
namespace records {
class TBasePedidos;
}
namespace tef {
class ITefService;
}

namespace salecore {

// The cheque list's amount in the refusals of a negative one or one above core::kValorMaximo.
inline const QString kCampoValorCheque = QStringLiteral("Valor do cheque");
inline const QString kMsgRecuperacaoSeparada = QStringLiteral(
    "A venda em andamento não pôde ser recuperada: %1\r\nO arquivo de recuperação foi guardado em %2.");

class ICaixaMovimentosVenda;
class ITelaCancelamentosVenda;
class ITelaCupomUltimoDocumento;
class IVisaoCupom;
class ITelaCancelamento;
class ITelaFechamentoVenda;
class TCancelamentoDocumento;
class TCancelamentosVenda;
class TCarregamentoPedido;
class TCupomUltimoDocumento;
class TFechamentoVenda;
class TItensVenda;
class TPagamentosVenda;

// What the session shows and asks through: the controller's view and key routines (null:
// none), the operations' screen side, the closing's and the cancellation's, the running
// receipt, the cancellation keys' and the last picking list's receipt (null: a session nobody
// watches, whose lines and labels go nowhere).
struct TVisoesSessaoVenda
{
    IVisaoVenda* visao = nullptr;
    IExecutorVenda* executor = nullptr;
    ITelaOperacoesVenda& operacoes;
    ITelaFechamentoVenda& fechamento;
    ITelaCancelamento& cancelamento;
    IVisaoCupom* cupom = nullptr;
    ITelaCancelamentosVenda* cancelamentos = nullptr;
    ITelaCupomUltimoDocumento* cupomUltimo = nullptr;
};

// What a restart needs of whoever shows the session beyond its views; each may be empty.
struct TRetomadaVenda
{
    // A resumer outside the sale: the operation it knows under way, and its continuation of a
    // document cancellation the session holds nothing of.
    std::function<TOperacao()> operacaoPendente;
    std::function<void()> continuarCancelamento;
    // The card service, when TEF is available: the transactions of a sale that never reached
    // its closing are undone through it.
    std::function<std::shared_ptr<tef::ITefService>()> tef;
    // The emission mode the file kept; `fechando`: a closing under way resumes with it whatever
    // the switch's rules (empty: the controller's mode is set).
    std::function<void(bool normal, bool fechando)> modoEmissao;
    // The courier the file kept, his receipt line written again (empty: his code is kept).
    std::function<void(const core::Variant& codigo)> entregador;
    // The change-for amount and the customer's available credit the file kept.
    std::function<void(double trocoPara, double creditoDisponivel)> valores;
};

// What a cashier's step came to beyond done or refused: a protected step whose permission the
// operator lacks waits for a supervisor's access code (none given, or refused); a step whose
// choice the payment dialogs service left unanswered waits for that answer.
enum class TDesfechoVenda
{
    Feito,
    Recusado,
    PrecisaSupervisor,
    PrecisaResposta,
};

// What a cashier's step came to: done, or refused with what the operator reads (empty when
// the refusal was already told through the message sink, as a card the client refused).
struct TResultadoVenda
{
    bool feito = false;
    QString mensagem;
    TDesfechoVenda desfecho = feito ? TDesfechoVenda::Feito : TDesfechoVenda::Recusado;
};

class TSessaoVenda final : public IGravacaoVenda, public IExecutorVenda
{
public:
    // `caixa`: the open session's movements the closing and the cancellation book on (null:
    // no till).
    TSessaoVenda(const TConfiguracaoVenda& config, const TVisoesSessaoVenda& visoes, commerce::IProdutosPtr produtos,
                 ICaixaMovimentosVenda* caixa);
    // Waits for the last recovery write.
    ~TSessaoVenda() override;
    TSessaoVenda(const TSessaoVenda&) = delete;
    TSessaoVenda& operator=(const TSessaoVenda&) = delete;

    const TConfiguracaoVenda& Config() const { return m_config; }
    ControladorVenda& Controlador() { return m_controlador; }
    commerce::TzvVenda& Venda() { return m_venda; }
    const commerce::TzvVenda& Venda() const { return m_venda; }
    TDadosVenda& Dados() { return m_dados; }
    const commerce::IProdutosPtr& Produtos() const { return m_produtos; }
    // The sale's cheque (or instalment) list and its credit-voucher list.
    platform::TDataSet& Cheques() { return *m_cheques; }
    platform::TDataSet& Vales() { return *m_vales; }
    TContextoVenda& Contexto() { return *m_contexto; }
    TFechamentoVenda& Fechamento() { return *m_fechamento; }
    TCancelamentoDocumento& Cancelamento() { return *m_cancelamento; }
    // What a cashier does before the closing: items and discounts, payments, the cancellation
    // keys, the last picking list's receipt and loading an order.
    TItensVenda& Itens() { return *m_itens; }
    TPagamentosVenda& Pagamentos() { return *m_pagamentos; }
    TCancelamentosVenda& Cancelamentos() { return *m_cancelamentos; }
    TCupomUltimoDocumento& CupomUltimo() { return *m_cupomUltimo; }
    TCarregamentoPedido& Carregamento() { return *m_carregamento; }
    // The recovery file's fields the sale does not use itself (closing, delivery, orders): kept
    // as read so the next save writes them back.
    TDadosRecuperacaoVenda& Recuperados() { return m_recuperados; }

    // ---- what a cashier does ----
    // Sells what is typed at the item prompt: a code, "quantity*code" or a scale label, at the
    // price of the sale's table, with the checks of the item key (stock, fiscal data, the
    // amounts' ceilings); the first item opens the sale.
    TResultadoVenda VenderItem(const QString& entrada);
    // Pays `valor` by the form the payment key `forma` chooses (actDinheiro, actCheque,
    // actCartao, actPagarOutros, actValeCredito): the card's and the other forms' choices are
    // answered through the payment dialogs service, a card through TEF or a POS as its form says.
    TResultadoVenda Pagar(TAcaoVenda forma, double valor);
    // The unit (Ctrl+D, Ctrl+V) or subtotal (Ctrl+Alt+D, Ctrl+Alt+V) discount, by percentage or
    // value, within the company's limits.
    TResultadoVenda DescontoItem(bool porPercentual, double valor);
    TResultadoVenda DescontoVenda(bool porPercentual, double valor);
    // A surcharge on the subtotal, as an order's or a rebuilt sale's.
    TResultadoVenda AcrescimoVenda(bool porPercentual, double valor);
    // The cancellation keys answered: F4 with the item's number, Ctrl+F4, F2 and Alt+F2
    // confirmed. Without the operator's permission they need `codigoAcesso`, a supervisor's.
    // F2 and Alt+F2 done leave the session ready for the next sale (NovaVenda).
    TResultadoVenda CancelarItem(int numero, const QString& codigoAcesso = {});
    TResultadoVenda CancelarPagamentos(const QString& codigoAcesso = {});
    TResultadoVenda CancelarVenda(const QString& codigoAcesso = {});
    TResultadoVenda CancelarUltimoDocumento(const QString& codigoAcesso = {});
    // The order the billing positioned in `pedidos` sold, with its payment when asked.
    TResultadoVenda CarregarPedido(records::TBasePedidos& pedidos, double totalParcelas, bool comPagamento);

    // ---- the keys' routines (the controller's executor) ----
    // The session's units first, then the executor of whoever shows the session.
    bool ExecutarAcao(TAcaoVenda acao) override;
    bool ExecutarEnter(TRotinaEnter rotina, const QString& entrada) override;

    // ---- a restart ----
    void SetRetomada(TRetomadaVenda retomada) { m_retomada = std::move(retomada); }
    // Rebuilds, once, the sale the recovery file kept: its data, items, discounts, payments and
    // cheques, and the states it stood in. A file that cannot be read or rebuilt is put aside
    // and the operator told (kMsgRecuperacaoSeparada); what was rebuilt stays.
    void RecuperarVenda();
    // Resumes a restart, whatever shows the session: the kept sale rebuilt (when not yet), then
    // what was under way goes on: a closing, in the station's operation mode
    // `modoOperacaoEstacao`; a document cancellation; or, for a sale that never reached its
    // closing, the card transactions undone.
    void Retomar(int modoOperacaoEstacao);
    // The till's facts the session's decisions read, as whoever shows it knows them.
    using TSituacaoTurno = TSituacaoCaixa;
    // The document cancellation a stop left in its file, taken up with the till's state as
    // `situacao` tells it (asked only where there is a till and a database): its notice and its
    // failure go to the message sink; after a failure the file stays for the next start.
    void RecuperarCancelamento(const std::function<TSituacaoTurno()>& situacao);

    // ---- what the screen shows of it ----
    // The status for the sale's state and the till's: the notices' text and the main panel's
    // (empty: each stays as it is); `semVenda`: no sale open, the display and its lines blank.
    struct TStatusVenda
    {
        QString avisos;
        QString painel;
        bool semVenda = false;
    };
    TStatusVenda Status(const TSituacaoTurno& turno) const;
    // What the keys' guards read of the sale and the till.
    TCondicoesVenda Condicoes(const TSituacaoTurno& turno) const;
    // The consumer's address on the receipt's header: street and number, district, city, state.
    QString EnderecoConsumidor() const;
    // The coupon's copy on disk, when the station keeps one and the sale has its document:
    // `linhas` as the receipt stands; `caixa` fills in the till's date, number and operator.
    void GuardarSegundaVia(const QStringList& linhas, const std::function<void(TOrigemSegundaViaCupom&)>& caixa);
    // Bills the order `pedidoId` into the sale (its data, items and, with `efetuarPgtos`, its
    // payment); the consumer dialog and the seller's label are the caller's `servicos`.
    void FaturarPedido(int pedidoId, bool efetuarPgtos, TFaturamentoPedido servicos);

    // ---- the recovery file ----
    void SalvarVenda() override;
    void SalvarVendaAgora() override;
    void ApagarArquivoRecuperacao() override;
    // Returns once the last save is on disk; raises a write that failed.
    void AguardarGravacao();
    // The sale's data as the file kept it (the items, the screen's labels and the controller's
    // states are the caller's).
    void RestaurarDados(const TDadosRecuperacaoVenda& r);
    // A new sale's data: nothing of the last one (consumer, order, delivery, stage,
    // cancellation flags), the company's state for the consumer, an empty cheque list.
    void ReiniciarDados(int modoOperacao);
    // Readies the session for the next sale once the last one was closed: its data renewed
    // (ReiniciarDados, in the operation mode the last closing ran in), no operation under
    // way, the states of an empty sale. A screen does it itself when its thanks go away;
    // without one, the next item does it (a caller that names the next sale's consumer
    // before its first item calls it first).
    void NovaVenda();

    // ---- the closing ----
    // F9: the closing's checks, then the closing of the emission mode in use, in the station's
    // operation mode; done once the sale is stored and gone.
    TResultadoVenda FecharVenda(int modoOperacaoEstacao);
    // The same for the key, whose failure is raised to the screen.
    void FecharVendaTecla(int modoOperacaoEstacao);
    // The closing of the emission mode in use, without the checks (a resumed closing, the
    // picking list's).
    void FecharVendaModoEmissao(int modoOperacaoEstacao);

private:
    void CriarOperacoes(const TVisoesSessaoVenda& visoes);
    // The key `tecla` and its prompts answered as typed: a supervisor's access code where one is
    // asked, "S" at a confirmation, then `respostas` in turn; `feito` tells whether it did.
    // A step not done leaves the controller's states as they were.
    TResultadoVenda Teclar(TAcaoVenda tecla, const QStringList& respostas, const QString& codigoAcesso,
                           const std::function<bool()>& feito);
    void RecuperarVenda(const TVendaRecuperada& lida);

    TConfiguracaoVenda m_config;
    ControladorVenda m_controlador;
    commerce::TzvVenda m_venda;
    TDadosVenda m_dados;
    commerce::IProdutosPtr m_produtos;
    TDadosRecuperacaoVenda m_recuperados;
    TRetomadaVenda m_retomada;
    IExecutorVenda* m_executorExterno = nullptr;
    ICaixaMovimentosVenda* m_caixaMovimentos = nullptr;
    bool m_recuperada = false;
    // The last sale was closed and nothing renewed the data since (NovaVenda pending).
    bool UltimaVendaFechada() const;
    // The receipt printer's check of F9 without a screen (opened until it answers once).
    TVerificacaoImpressora m_impressora;
    // The views of a session nobody watches.
    std::unique_ptr<IVisaoCupom> m_cupomNulo;
    std::unique_ptr<ITelaCancelamentosVenda> m_cancelamentosNulo;
    std::unique_ptr<ITelaCupomUltimoDocumento> m_cupomUltimoNulo;
    std::unique_ptr<platform::TDataSet> m_cheques;
    std::unique_ptr<platform::TDataSet> m_vales;
    std::unique_ptr<TContextoVenda> m_contexto;
    std::unique_ptr<TFechamentoVenda> m_fechamento;
    std::unique_ptr<TCancelamentoDocumento> m_cancelamento;
    std::unique_ptr<TItensVenda> m_itens;
    std::unique_ptr<TPagamentosVenda> m_pagamentos;
    std::unique_ptr<TCancelamentosVenda> m_cancelamentos;
    std::unique_ptr<TCupomUltimoDocumento> m_cupomUltimo;
    std::unique_ptr<TCarregamentoPedido> m_carregamento;
    // Declared last, so destroyed first: the last write is on disk before the sale goes.
    std::unique_ptr<TGravadorRecuperacao> m_gravador;
};

} // namespace salecore
