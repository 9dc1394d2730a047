#include "data/ServiceFactories.h"

#include <QMutex>
#include <QMutexLocker>
#include <utility>

namespace data {

namespace {

struct Registry
{
    QMutex lock;
    TNFCeControladorCreator nfceCreator;
    TProductImagesServicesFactoryCreator imagesCreator;
    remote::IProductImagesServicesFactoryPtr imagesFactory;
    TWmsClientCreator wmsCreator;
};

Registry& Global()
{
    static Registry registry;
    return registry;
}

// A copy of one entry, taken under the lock.
template <typename T>
T Lido(T Registry::*entrada)
{
    Registry& r = Global();
    QMutexLocker locker(&r.lock);
    return r.*entrada;
}

// Replaces one entry under the lock; the old value is returned, to be released outside it.
template <typename T>
T Trocado(T Registry::*entrada, T valor)
{
    Registry& r = Global();
    QMutexLocker locker(&r.lock);
    return std::exchange(r.*entrada, std::move(valor));
}

const QString kNFCeIndisponivel =
    QStringLiteral("O controlador da NFC-e (comunicação com a SEFAZ) não está disponível nesta versão do programa");
const QString kImagensIndisponiveis =
    QStringLiteral("Os serviços de imagens de produtos não estão disponíveis nesta versão do programa");

const QString kWmsIndisponivel = QStringLiteral(
    "O cliente do servidor WMS (Fotos, Separação e Conferência) não está disponível nesta versão do programa");

} // namespace

void RegistrarCriadorControladorNFCe(TNFCeControladorCreator creator)
{
    Trocado(&Registry::nfceCreator, std::move(creator));
}

bool CriadorControladorNFCeRegistrado()
{
    return static_cast<bool>(Lido(&Registry::nfceCreator));
}

nfe::INFeControladorPtr NovoControladorNFCe(const TNFCeControladorArgs& args)
{
    const TNFCeControladorCreator creator = Lido(&Registry::nfceCreator);
    if (!creator)
        throw EServicoIndisponivel(kNFCeIndisponivel);
    // The creator runs outside the lock: it may take long (library checks) or register.
    nfe::INFeControladorPtr controlador = creator(args);
    if (!controlador)
        throw core::EOperationError(QStringLiteral("O controlador da NFC-e não foi criado"));
    return controlador;
}

void RegistrarCriadorServicosImagens(TProductImagesServicesFactoryCreator creator)
{
    Trocado(&Registry::imagesCreator, std::move(creator));
}

bool CriadorServicosImagensRegistrado()
{
    return static_cast<bool>(Lido(&Registry::imagesCreator));
}

remote::IProductImagesServicesFactoryPtr NovaProductImagesServicesFactory(const QString& endPoint,
                                                                          const QString& apiKey)
{
    const TProductImagesServicesFactoryCreator creator = Lido(&Registry::imagesCreator);
    if (!creator)
        throw EServicoIndisponivel(kImagensIndisponiveis);
    remote::IProductImagesServicesFactoryPtr factory = creator(endPoint, apiKey);
    if (!factory)
        throw core::EOperationError(QStringLiteral("Os serviços de imagens de produtos não foram criados"));
    return factory;
}

remote::IProductImagesServicesFactoryPtr ProductImagesServicesFactory()
{
    const remote::IProductImagesServicesFactoryPtr factory = Lido(&Registry::imagesFactory);
    if (!factory)
        throw EServicoIndisponivel(kImagensIndisponiveis);
    return factory;
}

bool ProductImagesServicesFactoryAtribuida()
{
    return static_cast<bool>(Lido(&Registry::imagesFactory));
}

void SetProductImagesServicesFactory(remote::IProductImagesServicesFactoryPtr factory)
{
    // The old factory is released here, outside the lock.
    Trocado(&Registry::imagesFactory, std::move(factory));
}

bool AtualizarProductImagesServicesFactory(const QString& endPoint, const QString& apiKey)
{
    if (!CriadorServicosImagensRegistrado()) {
        SetProductImagesServicesFactory(nullptr);
        return false;
    }
    SetProductImagesServicesFactory(NovaProductImagesServicesFactory(endPoint, apiKey));
    return true;
}

void RegistrarCriadorClienteWms(TWmsClientCreator creator)
{
    Trocado(&Registry::wmsCreator, std::move(creator));
}

bool CriadorClienteWmsRegistrado()
{
    return static_cast<bool>(Lido(&Registry::wmsCreator));
}

remote::IWmsClientPtr NovoClienteWms(const core::IConfigurationPtr& settings)
{
    const TWmsClientCreator creator = Lido(&Registry::wmsCreator);
    if (!creator)
        throw EServicoIndisponivel(kWmsIndisponivel);
    remote::IWmsClientPtr client = creator(settings);
    if (!client)
        throw core::EOperationError(QStringLiteral("O cliente do servidor WMS não foi criado"));
    return client;
}

} // namespace data
