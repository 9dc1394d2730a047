#pragma once
// Payment entry of the sale: the payment keys (F5 cash, F6 cheque, F7 card, F8 other
// forms, Ctrl+F8 credit voucher), the amount prompt, recording a payment in the sale document,
// the payment figures and F9. Card dialogs, POS terminals, customer credit and TEF belong to
// later subsystems: while they are not registered those payments are refused with their
// message and nothing is recorded.
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "commerce/DocFiscal.h"
#include "core/Bundle.h"
#include "records/CodigoPagamento.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"

namespace records {
class TFormasPgto;
}
namespace tef {
class ITefService;
class ITransacao;
} // namespace tef

namespace salecore {

inline const QString kMsgVendaNaoAberta = QStringLiteral("A venda ainda não foi aberta");
inline const QString kMsgPagamentoJaRealizado = QStringLiteral("Pagamento já foi realizado");
inline const QString kMsgFechamentoIndisponivel = QStringLiteral("Operação ainda não disponível nesta versão.");
inline const QString kTituloPagamentoInvalido = QStringLiteral("Pagamento Inválido");
// Under the card client's words when it refused the card: what the cashier does next.
inline const QString kMsgCartaoNaoAprovado = QStringLiteral(
    "Pagamento com cartão não aprovado. A venda continua aberta: receba de outra forma ou tente de novo.");
// The payment prompt's name in the refusals of a negative amount or one above the ceiling.
using commerce::kCampoValorPagamento;

// A card payment of installation code 4 (the cdsCartoes rows).
struct TCartaoVenda
{
    QString codPgto;
    QString codCartao;
    int tipoFinan = 0;
};

class TPagamentosVenda
{
public:
    explicit TPagamentosVenda(TContextoVenda& contexto);
    ~TPagamentosVenda();
    TPagamentosVenda(const TPagamentosVenda&) = delete;
    TPagamentosVenda& operator=(const TPagamentosVenda&) = delete;

    // The form's executor: false for anything that is not a payment key or the amount prompt.
    bool ExecutarAcao(TAcaoVenda acao);
    bool ExecutarEnter(TRotinaEnter rotina, const QString& entrada);

    void IniciarPagamento();
    void ProcessarValorPagamento(const QString& entrada);
    void EfetuarPagamento(const records::TCodigoPagamento& forma, int tipoFinanciamento, const QString& codigoCartao,
                          int qtdeParcelas, double valor);
    // As above with the code's two digits; a malformed code is refused.
    void EfetuarPagamento(const QString& codigo, int tipoFinanciamento, const QString& codigoCartao,
                          int qtdeParcelas, double valor);
    // The sale document's payment change: the figures, the paid state and the receipt lines.
    void VendaPgtoChange();
    // The sale document's closing event: closing is always allowed.
    bool VendaFechar() const { return true; }
    bool FormaPgtoDoPedidoPermitida(const QString& codigo) const;
    void IniciarCodigoPagamento(const records::TCodigoPagamento& forma);
    // As above with the code's two digits (empty: no form); a malformed code is refused.
    void IniciarCodigoPagamento(const QString& codigo);
    // The form exists and is active; read once per form code (the key guards ask at every key).
    bool FormaAtiva(const QString& codigo);
    // The rebuild of a recovered sale: false when the form does not exist; permiteTef tells
    // whether it allows TEF.
    bool LocalizarForma(const QString& codigo, bool& permiteTef);

    // Hooks the other sale units fill; each is optional.
    // Wholesale repricing of the items, run as payment starts.
    std::function<void()> aplicarPrecosAtacado;
    // F9's closing checks and closing; until set F9 is refused with kMsgFechamentoIndisponivel.
    std::function<void()> fecharVenda;
    // F9 with no sale open and no operation under way; until set: "Não há venda em andamento".
    std::function<void()> fecharSemVenda;
    // The loaded order's items whose product controls stock (checked against the sale's items).
    std::function<int()> qtdeItensPedidoComEstoque;
    // The loaded order's number (0 when none), sent with a TEF request.
    std::function<int()> numeroPedido;
    // The TEF service of the screen (null while TEF is not set up).
    std::function<std::shared_ptr<tef::ITefService>()> servicoTef;
    // The station allows typing product codes (wholesale repricing only runs then).
    std::function<bool()> permiteDigitarItem;
    // A subtotal discount by value (the TEF answer's discount).
    std::function<void(double)> darDescontoSubtotalValor;
    // lblAvisos (the TEF answer's operator message).
    std::function<void(const QString&)> mostrarAvisos;

    const std::vector<TCartaoVenda>& Cartoes() const { return m_cartoes; }
    void EsvaziarCartoes() { m_cartoes.clear(); }

private:
    ControladorVenda& Controlador() { return m_ctx.controlador; }
    void TeclaPagamento(TAcaoVenda acao);
    void EscolherCartao();
    void EscolherOutraForma();
    void MostrarRestante(const QString& descricao);
    // After an amount that recorded no payment: the display back on the payment's prompt, so
    // the refused amount does not stay on it.
    void VoltarAoPrompt();
    records::TFormasPgto& Formas();
    double Restante() const;
    bool ECartao();
    void LinhasPagamentos();

    TContextoVenda& m_ctx;
    std::unique_ptr<records::TFormasPgto> m_formas;
    std::vector<TCartaoVenda> m_cartoes;
    QString m_descricaoCartao; // the card form's description (installation code 4)
    std::map<QString, bool> m_formasAtivas;
};

} // namespace salecore
