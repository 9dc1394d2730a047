#pragma once
// The sale screen's order, seller, picking-list and on-account actions (Ctrl+F10, Alt+F10,
// Alt+V, Ctrl+F9, Shift+F8, the pending-order key), the checks run before any closing, and the events of the sale's
// cheque list. Built on the operations' context; what belongs to the form or to other
// subsystems (the closing itself, the order loading, the dialogs) comes in as callbacks.
// The controller logs the keys, marks the screen busy and drops the keys queued during a
// closing; the routines here do the rest.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/Exceptions.h"
#include "sale/AcoesEntrega.h"
#include "salecore/ContextoVenda.h"
#include "salecore/ControladorVenda.h"
#include "salecore/VerificacoesFechamento.h"

namespace platform {
class TDataSet;
}
namespace salecore {
class TPagamentosVenda;
class TVerificacoesPedido;
} // namespace salecore

namespace sale {

inline const QString kMsgConcluaVendaAberta =
    QStringLiteral("Conclua a venda que está aberta no momento, antes de tentar novamente");
inline const QString kMsgCaixaBloqueadoNovasVendas = QStringLiteral(
    "O Caixa está bloqueado. Não é possível iniciar novas vendas. Regularize a situação e tente novamente");
inline const QString kMsgCaixaBloqueadoUsuarioNovasVendas = QStringLiteral(
    "O Caixa está bloqueado pelo usuário (%s). Não é possível iniciar novas vendas. desbloqueie o caixa e tente "
    "novamente");
inline const QString kMsgDataCaixaDifere =
    QStringLiteral("A data do caixa difere da data atual. Feche o caixa e reabra para poder continuar");
inline const QString kMsgClienteNaoLocalizado =
    QStringLiteral("Erro: O cliente não foi localizado no banco de dados. Verifique e tente novamente");
inline const QString kMsgFormaNaoLocalizada = QStringLiteral("Forma de Pagamento não localizada: '%s'");
using salecore::kMsgContaClienteBloqueada;
using salecore::kMsgContaClienteNaoEncontrada;
using salecore::kMsgContaCorretor;
using salecore::kMsgVendedorComissao;
inline const QString kMsgBancoInvalido =
    QStringLiteral("O banco informado não foi localizado ou é inválido, verifique e tente novamente.");
inline const QString kTituloPreValidacaoPedido = QStringLiteral("Pré-validação do pedido");
inline const QString kTextoPreValidacaoPedido = QStringLiteral(
    "Informação obrigatória em virtude do Ajuste SINIEF 7, de 5 de abril de 2013, que obriga as empresas a informarem "
    "o total de tributos nos documentos fiscais, se faz necessário especificar o código NCM dos produtos para que o "
    "valor dos tributos seja calculado.");
inline const QString kMsgErroConferenciaWms =
    QStringLiteral("Ocorreu um erro tentando processar as conferencia de entrada no servidor WMS. Erro: ");
inline const QString kPermissaoBaixaSemConferencia = QStringLiteral("BX_CFE_SEM_CONF");
inline const QString kMsgConferenciasPendentes = QStringLiteral(
    "Atenção! Existem conferências de entrada pendentes para este pedido. Deseja continuar mesmo assim?");
inline const QString kTituloConferenciasPendentes = QStringLiteral("Conferência de Mercadorias WMS");
inline const QString kMsgAutorizacaoConferencias = QStringLiteral(
    "Atenção! Existem conferências de entrada pendentes para este pedido. Deseja pedir autorização a quem tenha para "
    "continuar a operação?");
inline const QString kMsgAcessoNegado = QStringLiteral("Acesso negado!");

// The financing kind the on-account payment form (records::TCodigoPagamento::kAPrazo) is recorded with.
inline constexpr int kFinanciamentoPrazo = 1;

// The till facts the actions read, asked for at each action.
struct TSituacaoAcoesVenda : salecore::TSituacaoCaixa
{
    QDate dataMovimento; // the open session's movement date
};

// What the actions and the checks need beyond the context. Members left empty fall back to
// the defaults named.
struct TServicosAcoesVenda
{
    std::function<TSituacaoAcoesVenda()> situacao; // empty: a closed till
    // The closing checks: the till's cash for the change of a delivery sale (empty: 0), the
    // receipt printer check (empty: none), the delivery dialog (empty: the standard one)
    // and the coupon line of the courier (empty: none).
    std::function<double()> saldoDinheiro;
    std::function<void()> verificarImpressora;
    TDialogoEntrega dialogoEntrega;
    TLinhaCupom linhaCupom;
    // Alt+V: the seller dialog (empty: TfrmDlgEscolheVendedor::Execute) and the seller label.
    std::function<bool(int& vendedor)> dialogoVendedor;
    std::function<void(const QString& nome)> mostrarNomeVendedor;
    // Alt+F10: the list of orders pending finalisation (empty: TfrmDlgListaPedidosComErro::Execute)
    // and the document module positioned on the order's document (empty: nothing).
    std::function<bool(int& pedidoId, quint8 flags)> dialogoPedidosComErro;
    std::function<void(int pedidoId)> posicionarDocumentoPedido;
    // Ctrl+F10: the order's NCM check (empty: passed) and the pre-validation messages
    // (empty: TfrmDlgListaMensagens).
    std::function<bool(int pedidoId)> verificarNcmItensPedido;
    std::function<void(const QStringList& mensagens)> mostrarMensagensPedido;
    // Ctrl+F10, an order with goods checks pending: the logged-in user's permission with the
    // user's code and name (empty: the global users module); the question goes to the operator.
    // The authorisation of another user goes through AutorizarVenda.
    std::function<bool(const QString& permissao, int& codigo, QString& nome)> usuarioTemPermissao;
    // Ctrl+F10: the order's items already billed (status "F"; empty: the stored order).
    std::function<bool(int pedidoId)> pedidoTemItensFaturados;
    // Both: the card list emptied, and the order loaded into the sale (FaturarPedido with
    // EfetuarPgtos). Empty loader: refused with kMsgCarregarPedidoIndisponivel.
    std::function<void()> limparCartoes;
    std::function<void(int pedidoId, bool efetuarPgtos)> faturarPedido;
    // Ctrl+F9: the form's closing (FecharVenda in the emission mode, else FecharVenda1).
    std::function<void()> fecharVenda;
    // Shift+F8: the sale's cheque list and the payments unit. Required for the action.
    platform::TDataSet* cheques = nullptr;
    salecore::TPagamentosVenda* pagamentos = nullptr;
};

// The checks before a closing. No items: "Não há venda em andamento", not paid: "Pagamento
// não realizado", both through the controller's refusal and then platform::EAbort. The
// others raise with their messages; nothing is written but the broker's system-log line.
void ValidarFechamento(salecore::TContextoVenda& contexto, const TServicosAcoesVenda& servicos);

class TAcoesVenda
{
public:
    TAcoesVenda(salecore::TContextoVenda& contexto, TServicosAcoesVenda servicos);
    ~TAcoesVenda();
    TAcoesVenda(const TAcoesVenda&) = delete;
    TAcoesVenda& operator=(const TAcoesVenda&) = delete;

    // actAbrePedido, actAbreCupomPendente, actAbrePedidoComErro, actEscolherVendedor,
    // actFecharRomaneio and actFiado; false for any other action.
    bool ExecutarAcao(salecore::TAcaoVenda acao);

    // Ctrl+F10: an order chosen from the list, checked (pre-validation, NCM, WMS goods checks)
    // and loaded into the sale.
    void AbrirPedido();
    void AbrirPedidoPendente();
    void AbrirPedidoComErro();
    // Alt+V: true when a seller was chosen.
    bool EscolherVendedor();
    void FecharRomaneio();
    void PagamentoFiado();
    // The checks before a closing over this unit's services (Alt+V is the seller choice).
    void ValidarFechamento();

    TServicosAcoesVenda& Servicos() { return m_servicos; }

private:
    TSituacaoAcoesVenda Situacao() const;
    // Steps 1 and 2 of the two order actions: false when nothing is to happen.
    bool PodeAbrirPedido();
    // The screen's open-order routine up to the card list: false when it does not run.
    bool PrepararAberturaPedido();
    void Faturar(int pedidoId);
    // Both order keys up to the billing: the guards, the order list, the pre-validation and
    // the NCM check; false when nothing more is to happen.
    bool EscolherPedidoValido(int& pedidoId);
    void MostrarPreValidacao(const QStringList& mensagens);
    // The order's goods checks on the WMS, and the permission to go on with checks pending:
    // false when the operator stops.
    void ProcessarConferenciasWms(int pedidoId);
    bool LiberarConferenciasPendentes(int pedidoId);

    salecore::TContextoVenda& m_ctx;
    TServicosAcoesVenda m_servicos;
    std::unique_ptr<salecore::TVerificacoesPedido> m_verificacoes;
};

// The sale's cheque list events: a new row gets the sales category (TABPARAM
// categoria_id_vendas) and situation "O"; a non-blank bank must be registered
// (core::EValidationError kMsgBancoInvalido); after a post or a delete `salvar` rewrites the
// recovery file. Replaces the handlers the list had.
void LigarEventosCheques(platform::TDataSet& cheques, std::function<void()> salvar);

} // namespace sale
