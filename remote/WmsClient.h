#pragma once
// The WMS REST client of the remote services subsystem, as far as the goods-check service
// uses it now: the product operations with the records they exchange.
//
// Interface only. The implementation (TWmsClient, over libcurl) comes with the remote
// services subsystem, which registers its creator with data::RegistrarCriadorClienteWms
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
};
using IWmsClientPtr = std::shared_ptr<IWmsClient>;

} // namespace remote
