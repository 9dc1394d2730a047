#pragma once
// The order a sale came from: its final status and billed mark when the sale closes, the
// order id of a stored document, the goods total of an order, and the billing that loads an
// order into an empty sale. All on the global connection's default transaction; nothing here
// commits.
#include <QString>
#include <functional>

#include "core/Variant.h"

namespace records {
class TBasePedidos;
}

namespace salecore {

struct TContextoVenda;
struct TDadosVenda;
struct TFechamentoEmCurso;

inline const QString kMsgPedidoNaoEncontrado = QStringLiteral("Pedido não encontrado");
inline const QString kMsgPedidoJaFaturado = QStringLiteral("Os itens desse pedido já foram faturados.");
inline const QString kMsgSemParcelamento = QStringLiteral(
    "Não foi detectado parcelamento neste pedido. Provavelmente as parcelas não foram geradas. Por favor, gere as "
    "parcelas e tente novamente");
inline const QString kMsgCarregarPedidoIndisponivel =
    QStringLiteral("O carregamento dos itens do pedido na venda não está disponível nesta versão do programa");
inline const QString kHistoricoAgPagamentoServicos = QStringLiteral("PEDIDO/OS AG. PAGAMENTO DE SERVIÇOS");

// Stage 4: the order goes to "Y" (awaiting the payment of its services, with a history row)
// when the sale has service items, else to its closed status; it is marked billed with the
// document, and every item that is not a service gets QUANT_ATEND := QTDE.
void BaixarPedido(int pedidoId, int notaId, bool temServicos, int estagio);
// The same for the closing under way (the order loaded into the sale).
void BaixarPedido(TFechamentoEmCurso& f, bool temServicos);
// Stage 4: one payment text in the loaded order's history for every payment of the sale
// (its form code and description, with the card answer's NSU and authorisation for a card
// form whose payment carries data); nothing without an order.
void AtualizarPagamentosPedido(TFechamentoEmCurso& f);

// PEDIDO_ID of the document; Null when the document is not found or has none.
core::Variant PedidoIdDocumento(int notaId);

// Sum over the order's items whose product is merchandise for resale (type containing "1")
// of unit price × quantity − discount value.
double TotalMercadoriasPedido(int pedidoId);

// What the billing reads of the screen and asks of the operator.
struct TFaturamentoPedido
{
    // The consumer dialog over the sale's data; true on OK.
    std::function<bool(bool obrigatorio)> editarDadosConsumidor;
    // The seller routine (checks the code and shows the name).
    std::function<void(const core::Variant& vendedor)> setVendedor;
    // Loads the order's items into the sale. Unset: refused with kMsgCarregarPedidoIndisponivel.
    std::function<void(int pedidoId, bool efetuarPgtos)> carregarPedidoNaVenda;
    bool temServicos = false;
};

// The order's copies the document and the recovery file keep beyond the sale's data.
struct TCopiasPedido
{
    QString tipoFrete;
    double vrFrete = 0;
    QString tipoPedido;
    double totalParcelas = 0;
};

// Loads the order into the sale: refused with core::EValidationError when not found, already
// billed, or (with efetuarPgtos) paid by a term form without instalments; a consumer dialog
// cancelled ends in platform::EAbort. `pedidos` is positioned on the order.
void FaturarPedido(TDadosVenda& d, records::TBasePedidos& pedidos, int pedidoId, bool efetuarPgtos,
                   const TFaturamentoPedido& servicos, TCopiasPedido& copias);

} // namespace salecore
