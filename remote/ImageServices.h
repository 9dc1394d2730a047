#pragma once
// The product-image services of the remote services subsystem, as far as the
// company parameters create them: the services factory and the image cache and image
// server client it makes, with the records they exchange.
//
// Interface only. The implementations (TProductImagesServicesFactory, TImageCacheProvider,
// TVxImagesServerClient) come with the remote services subsystem, which registers its
// factory creator under data::kCriadorServicosImagens (data/ServiceFactories.h);
// until then no factory is created and asking for one raises data::EServicoIndisponivel.
// The providers that the product search uses (IProductImagesProvider and its factory)
// belong to that subsystem's own headers.
//
// A photo object is the JSON object the image server sends: {"data": the JPEG bytes in
// Base64, "index": the image number, ...}.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/Exceptions.h"

namespace remote {

// Raised by the image-server client when a product lookup finds no product
// ("Produto não encontrado").
class ENotFoundException : public core::Exception
{
public:
    using Exception::Exception;
};

struct TCreateProductRequest
{
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

struct TUpdateProductRequest
{
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

struct TGetProductResponse
{
    QString id;
    QString sku;
    QString name;
    QString partNumber;
    QString gtin14;
};

// Product lookups and photo operations on the image server (each forwards to the WMS
// client). Images are numbered 1 to 7.
class IImagesServerClient
{
public:
    virtual ~IImagesServerClient() = default;

    // The full image, or the thumbnail of the given width.
    virtual QJsonObject ObterImagem(const QString& productId, int numero, bool miniatura, const QString& formato,
                                    int largura) = 0;
    // The three lookups raise ENotFoundException when no product matches.
    virtual TGetProductResponse ObterProdutoPorSku(const QString& sku) = 0;
    virtual TGetProductResponse ObterProdutoPorPartNumber(const QString& partNumber) = 0;
    virtual TGetProductResponse ObterProdutoPorGtin14(const QString& gtin14) = 0;
    // The id of the created product.
    virtual QString CriarProduto(const TCreateProductRequest& produto) = 0;
    // Sends all four fields, empty texts included.
    virtual void AtualizarProduto(const QString& id, const TUpdateProductRequest& produto) = 0;
    virtual void ExcluirProduto(const QString& id) = 0;
    virtual void EnviarArquivoImagem(const QString& productId, const QString& fileName, int numero) = 0;
    virtual void EnviarImagens(const QString& productId, const QStringList& fileNames) = 0;
    virtual void ExcluirImagem(const QString& productId, int numero) = 0;
    virtual void ExcluirImagens(const QString& productId) = 0;
    virtual void RenomearImagem(const QString& productId, int de, int para) = 0;
};
using IImagesServerClientPtr = std::shared_ptr<IImagesServerClient>;

// The disk cache of photo objects.
class IImageCacheProvider
{
public:
    virtual ~IImageCacheProvider() = default;

    // Nothing happens when the object is absent.
    virtual void Gravar(const QString& productId, int numero, bool miniatura, const std::optional<QJsonObject>& foto) = 0;
    // Nothing when the product's file is missing or does not parse.
    virtual std::optional<QJsonObject> Carregar(const QString& productId, int numero, bool miniatura) = 0;
    // Deletes every file of the product's folder.
    virtual void Limpar(const QString& productId) = 0;
};
using IImageCacheProviderPtr = std::shared_ptr<IImageCacheProvider>;

// Makes image caches and clients for the configured server (end point and API key of the
// company parameters). Replaced, not changed, when the company parameters are re-read.
class IProductImagesServicesFactory
{
public:
    virtual ~IProductImagesServicesFactory() = default;

    virtual IImageCacheProviderPtr CriarCacheImagens() = 0;
    // A new client, with its own connection, on the factory's end point and API key.
    virtual IImagesServerClientPtr CriarClienteImagens() = 0;
};
using IProductImagesServicesFactoryPtr = std::shared_ptr<IProductImagesServicesFactory>;

} // namespace remote
