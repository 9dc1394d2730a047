/*
 * Builds service objects through creators looked up by registry key, each lookup carrying the
 * message for a service that is unavailable. A creator that returns null is turned into
 * core::EOperationError, so callers of the creating functions need no null check. The image
 * services factory is also kept registered for sharing: one function replaces it, another hands
 * out the current one.
 */
#include "data/ServiceFactories.h"

#include <utility>

namespace data {

namespace {

const QString kNFCeIndisponivel =
    QStringLiteral("O controlador da NFC-e (comunicação com a SEFAZ) não está disponível nesta versão do programa");
const QString kImagensIndisponiveis =
    QStringLiteral("Os serviços de imagens de produtos não estão disponíveis nesta versão do programa");

const QString kWmsIndisponivel = QStringLiteral(
    "O cliente do servidor WMS (Fotos, Separação e Conferência) não está disponível nesta versão do programa");

} // namespace

nfe::INFeControladorPtr NovoControladorNFCe(const TNFCeControladorArgs& args)
{
    const auto creator = ServicoDisponivel(kCriadorControladorNFCe, kNFCeIndisponivel);
    nfe::INFeControladorPtr controlador = (*creator)(args);
    if (!controlador)
        throw core::EOperationError(QStringLiteral("O controlador da NFC-e não foi criado"));
    return controlador;
}

remote::IProductImagesServicesFactoryPtr NovaProductImagesServicesFactory(const QString& endPoint,
                                                                          const QString& apiKey)
{
    const auto creator = ServicoDisponivel(kCriadorServicosImagens, kImagensIndisponiveis);
    remote::IProductImagesServicesFactoryPtr factory = (*creator)(endPoint, apiKey);
    if (!factory)
        throw core::EOperationError(QStringLiteral("Os serviços de imagens de produtos não foram criados"));
    return factory;
}

// Builds nothing: a pointer obtained here before an update still refers to the earlier factory, so
// fetch it again after the settings change.
remote::IProductImagesServicesFactoryPtr ProductImagesServicesFactory()
{
    return *ServicoDisponivel(kServicosImagens, kImagensIndisponiveis);
}

bool AtualizarProductImagesServicesFactory(const QString& endPoint, const QString& apiKey)
{
    if (!core::ServicoRegistrado(kCriadorServicosImagens)) {
        // Registers an empty pointer so that a factory from an earlier call is not handed out once
        // its creator is gone.
        core::RegistrarServico(kServicosImagens, std::shared_ptr<remote::IProductImagesServicesFactoryPtr>());
        return false;
    }
    // The new factory is built before registration starts, so if creation throws, the previous one
    // stays registered.
    core::RegistrarServico(kServicosImagens, NovaProductImagesServicesFactory(endPoint, apiKey));
    return true;
}

remote::IWmsClientPtr NovoClienteWms(const core::IConfigurationPtr& settings)
{
    const auto creator = ServicoDisponivel(kCriadorClienteWms, kWmsIndisponivel);
    remote::IWmsClientPtr client = (*creator)(settings);
    if (!client)
        throw core::EOperationError(QStringLiteral("O cliente do servidor WMS não foi criado"));
    return client;
}

} // namespace data
