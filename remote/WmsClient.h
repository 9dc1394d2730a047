#pragma once
// The WMS REST client of the remote services subsystem, as far as the goods-check service
// uses it: the product, order and goods-check operations with the records they exchange.
//
// Interface only. The implementation (TWmsClient, over libcurl) comes with the remote
// services subsystem, which registers its creator under data::kCriadorClienteWms
// (data/ServiceFactories.h); until then no client is created and asking for one raises
// data::EServicoIndisponivel.
//
// Answers outside 200..299 raise with the answer's "message" text: 404 core::ERecNotFoundError
// (a product looked up by SKU that the WMS does not know: "Produto não encontrado"),
// 400 core::EArgumentoInvalido, 401/403 core::ESecurityError, 422 core::EOperacaoInvalida,
// any other core::Exception. An unreachable server raises core::Exception "O servidor WMS
// (Fotos, Separação e Conferência) está fora do ar".
//
// The client keeps the API key it was given; it never writes it to a log, its own
// "wms.log" included.
#include <QString>
#include <memory>
#include <vector>

#include "core/DateTime.h"
#include "core/Variant.h"

namespace remote {

struct TWmsProduct
{
    QString id;
    core::DateTime createdAt;
    core::DateTime updatedAt;
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

struct TWmsCreateProductRequest
{
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

// The fields of a created product, as TWmsProduct.
using TWmsCreateProductResponse = TWmsProduct;

// An unassigned field leaves the value on the WMS unchanged.
struct TWmsUpdateProductRequest
{
    core::Variant sku;
    core::Variant name;
    core::Variant partNumber;
    core::Variant gtin14;
};

struct TWmsOrder
{
    QString id;
    QString orderNumber;
    core::DateTime orderDate;
    core::DateTime createdAt;
    core::DateTime updatedAt;
    QString customerExternalId;
    QString customerName;
    QString sellerName;
    QString deliveryType;
};

struct TWmsCreateOrderItem
{
    int itemNumber = 0;
    QString productSku;
    double quantity = 0;
    QString stockUnit;
};

// "orderDate" is a local date-time.
struct TWmsCreateOrderRequest
{
    QString orderNumber;
    core::DateTime orderDate;
    QString customerExternalId;
    QString customerName;
    QString sellerName;
    QString deliveryType;
    std::vector<TWmsCreateOrderItem> items;
};

// "operation": "add", "update" or "delete".
struct TWmsUpdateOrderItem
{
    QString operation;
    int itemNumber = 0;
    QString productSku;
    double quantity = 0;
    QString stockUnit;
};

struct TWmsUpdateOrderRequest
{
    QString customerExternalId;
    QString customerName;
    QString sellerName;
    QString deliveryType;
    std::vector<TWmsUpdateOrderItem> itemsChanges;
};

struct TWmsOrderCheckingItem
{
    QString id;
    double quantity = 0;
    QString stockUnit;
    double checkedQuantity = 0;
    QString notes;
    TWmsProduct product;
};

// "status" "FINISHED" marks a finished check. The optional dates and texts are Null when
// the answer has none.
struct TWmsOrderChecking
{
    QString id;
    core::DateTime createdAt;
    core::DateTime updatedAt;
    QString orderCheckingType;
    QString status;
    core::Variant startedAt;
    core::Variant startedBy;
    core::Variant canceledAt;
    core::Variant canceledBy;
    core::Variant cancelationReason;
    core::Variant finishedAt;
    std::vector<TWmsOrderCheckingItem> items;
    TWmsOrder order;
};

struct TWmsOrderCheckingItem_
{
    int orderItemNumber = 0;
    QString productSku;
    double quantity = 0;
    QString stockUnit;
    QString notes;
};

// "orderCheckingType": "INBOUND" for a goods entry check.
struct TWmsCreateOrderCheckingRequest
{
    QString orderNumber;
    QString orderCheckingType;
    std::vector<TWmsOrderCheckingItem_> items;
};

struct TWmsCreateOrderCheckingResponse
{
    QString id;
};

class IWmsClient
{
public:
    virtual ~IWmsClient() = default;

    // POST "api/v1/products"; the answer's "data" object.
    virtual void CriarProduto(const TWmsCreateProductRequest& request, TWmsCreateProductResponse& response) = 0;
    // PATCH "api/v1/products/<id>" with the assigned fields.
    virtual void AtualizarProduto(const QString& id, const TWmsUpdateProductRequest& request) = 0;
    // GET "api/v1/products?sku=<sku>"; the first element of "data" (none: ERecNotFoundError).
    virtual void ObterProdutoPorSku(const QString& sku, TWmsProduct& product) = 0;

    // Orders are addressed by the reference the program gave them ("number": the type
    // label and the ten-digit order number, "DAV0000000123").
    // POST "api/v1/orders"; the answer's "data"."id".
    virtual void CriarPedido(const TWmsCreateOrderRequest& request, QString& id) = 0;
    // PATCH "api/v1/orders/by-number/<number>".
    virtual bool AtualizarPedidoPorNumero(const QString& number, const TWmsUpdateOrderRequest& request) = 0;
    // POST "api/v1/orders/by-number/<number>/lock", "/unlock", "/cancel", empty bodies.
    virtual void BloquearPedidoPorNumero(const QString& number) = 0;
    virtual void DesbloquearPedidoPorNumero(const QString& number) = 0;
    virtual void CancelarPedidoPorNumero(const QString& number) = 0;
    // POST "api/v1/order-checkings"; the answer's "data"."id".
    virtual void CriarConferencia(const TWmsCreateOrderCheckingRequest& request,
                                  TWmsCreateOrderCheckingResponse& response) = 0;
    // GET "api/v1/order-checkings/<id>".
    virtual void ObterConferencia(const QString& id, TWmsOrderChecking& checking) = 0;
};
using IWmsClientPtr = std::shared_ptr<IWmsClient>;

} // namespace remote
