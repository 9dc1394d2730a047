#include "data/ServiceFactories.h"

#include <QMutex>
#include <QMutexLocker>

namespace data {

namespace {

struct Registry
{
    QMutex lock;
    TNFCeControladorCreator nfceCreator;
    TProductImagesServicesFactoryCreator imagesCreator;
    remote::IProductImagesServicesFactoryPtr imagesFactory;
};

Registry& Global()
{
    static Registry registry;
    return registry;
}

const QString kNFCeIndisponivel =
    QStringLiteral("O controlador da NFC-e (comunicação com a SEFAZ) não está disponível nesta versão do programa");
const QString kImagensIndisponiveis =
    QStringLiteral("Os serviços de imagens de produtos não estão disponíveis nesta versão do programa");

} // namespace

void RegistrarCriadorControladorNFCe(TNFCeControladorCreator creator)
{
    Registry& r = Global();
    QMutexLocker locker(&r.lock);
    r.nfceCreator = std::move(creator);
}

bool CriadorControladorNFCeRegistrado()
{
    Registry& r = Global();
    QMutexLocker locker(&r.lock);
    return static_cast<bool>(r.nfceCreator);
}

nfe::INFeControladorPtr NovoControladorNFCe(const TNFCeControladorArgs& args)
{
    TNFCeControladorCreator creator;
    {
        Registry& r = Global();
        QMutexLocker locker(&r.lock);
        creator = r.nfceCreator;
    }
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
    Registry& r = Global();
    QMutexLocker locker(&r.lock);
    r.imagesCreator = std::move(creator);
}

bool CriadorServicosImagensRegistrado()
{
    Registry& r = Global();
    QMutexLocker locker(&r.lock);
    return static_cast<bool>(r.imagesCreator);
}

remote::IProductImagesServicesFactoryPtr NovaProductImagesServicesFactory(const QString& endPoint,
                                                                          const QString& apiKey)
{
    TProductImagesServicesFactoryCreator creator;
    {
        Registry& r = Global();
        QMutexLocker locker(&r.lock);
        creator = r.imagesCreator;
    }
    if (!creator)
        throw EServicoIndisponivel(kImagensIndisponiveis);
    remote::IProductImagesServicesFactoryPtr factory = creator(endPoint, apiKey);
    if (!factory)
        throw core::EOperationError(QStringLiteral("Os serviços de imagens de produtos não foram criados"));
    return factory;
}

remote::IProductImagesServicesFactoryPtr ProductImagesServicesFactory()
{
    remote::IProductImagesServicesFactoryPtr factory;
    {
        Registry& r = Global();
        QMutexLocker locker(&r.lock);
        factory = r.imagesFactory;
    }
    if (!factory)
        throw EServicoIndisponivel(kImagensIndisponiveis);
    return factory;
}

bool ProductImagesServicesFactoryAtribuida()
{
    Registry& r = Global();
    QMutexLocker locker(&r.lock);
    return static_cast<bool>(r.imagesFactory);
}

void SetProductImagesServicesFactory(remote::IProductImagesServicesFactoryPtr factory)
{
    remote::IProductImagesServicesFactoryPtr released;
    {
        Registry& r = Global();
        QMutexLocker locker(&r.lock);
        released = std::exchange(r.imagesFactory, std::move(factory));
    }
    // The old factory is released here, outside the lock.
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

} // namespace data
