#pragma once
// Loading an order (PV, DAV...) into the open sale: its items sold at the order's prices with
// their discounts and cancellations, its subtotal discount and surcharge, the payment started
// and, when asked, the order's payment and cheques entered, so that the operator only has to
// close. Also the two checks the open-order commands run first: the order's NCM codes and
// its items already billed.
//
// The order's status goes to "X" in the global connection's default transaction, committed
// (retaining) only when everything loaded. A failed load rolls that back and clears the
// partial sale from the screen: a sale holding half an order must not reach a closing.
#include <QString>
#include <functional>
#include <memory>

#include "salecore/ContextoVenda.h"

namespace data {
class IConsulta;
}
namespace platform {
class TDataSet;
}
namespace records {
class TBasePedidos;
}

namespace salecore {

class TItensVenda;
class TPagamentosVenda;

inline const QString kMsgFormaPedidoNaoLocalizada = QStringLiteral("Forma de pagamento do pedido não localizada: '%s'");
inline const QString kMsgFormaPedidoNaoLocalizada2 = QStringLiteral("Forma de Pagamento do Pedido não localizada: '%s'");
inline const QString kMsgParcelasPedido = QStringLiteral(
    "Ocorreu um erro ao carregar o pagamento do pedido.\r\nAs parcelas não foram geradas corretamente. Contate o "
    "vendedor");
inline const QString kMsgCreditoCliente =
    QStringLiteral("O cliente possui %.2m em créditos. Deseja utilizar o valor disponível para pagamento?");
inline const QString kTituloCreditoCliente = QStringLiteral("Venda");
inline const QString kMsgDescontoItemPedido =
    QStringLiteral("Desconto de item inválido! O desconto não pode ser maior que o valor do item");

// What the loading needs beyond the sale's units.
struct TServicosCarregamentoPedido
{
    // Clears the sale and the screen's sale data after a failed load (empty: the sale
    // document emptied and the order unlinked).
    std::function<void()> descartarVenda;
};

class TCarregamentoPedido
{
public:
    TCarregamentoPedido(TContextoVenda& contexto, TItensVenda& itens, TPagamentosVenda& pagamentos,
                        platform::TDataSet& cheques, TServicosCarregamentoPedido servicos = {});

    // Loads the order `pedidos` is positioned on. `totalParcelas` is the order's instalment
    // total the billing worked out. Without comPagamento it stops once the payment started.
    // Errors reach the caller after the rollback and the partial sale cleared.
    void CarregarPedidoNaVenda(records::TBasePedidos& pedidos, double totalParcelas, bool comPagamento);
    void SetServicos(TServicosCarregamentoPedido servicos) { m_servicos = std::move(servicos); }

private:
    void Carregar(records::TBasePedidos& pedidos, double totalParcelas, bool comPagamento);
    void VenderItens(records::TBasePedidos& pedidos);
    void LancarPagamento(records::TBasePedidos& pedidos, double totalParcelas);
    void LancarCheques(records::TBasePedidos& pedidos, const QString& tipoDoc);
    bool Perguntar(const QString& texto, const QString& titulo);
    void Descartar();

    TContextoVenda& m_ctx;
    TItensVenda& m_itens;
    TPagamentosVenda& m_pagamentos;
    platform::TDataSet& m_cheques;
    TServicosCarregamentoPedido m_servicos;
};

// The order checks, their statements prepared once per screen on the read-only lookup
// session.
class TVerificacoesPedido
{
public:
    // The rows (CODIGO, REFERENCIA, DESCRICAO, NCM) shown to the operator; true on OK.
    using TMostrarNcmInvalidos = std::function<bool(platform::TDataSet& linhas)>;

    // True when every product of the order (services aside) has an NCM found in the company's
    // IBPT table, or when the operator accepts the list of those that have not (the screen's
    // `mostrar`: the modal list "Produtos com classificação fiscal inválida").
    bool VerificarNcmItensPedido(int pedidoId, const TMostrarNcmInvalidos& mostrar);
    // True when some item of the order has status "F".
    bool PedidoTemItensFaturados(int pedidoId);

private:
    std::shared_ptr<data::IConsulta> m_ncm;
    std::shared_ptr<data::IConsulta> m_faturados;
};

} // namespace salecore
