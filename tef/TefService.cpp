#include "tef/TefService.h"

#include <QMutex>
#include <utility>

namespace tef {

namespace {
QMutex g_lock;
ITefServicePtr g_service;
TCriadorTefService g_criador;
} // namespace

void RegistrarCriadorTefService(TCriadorTefService criador)
{
    QMutexLocker lock(&g_lock);
    g_criador = std::move(criador);
}

ITefServicePtr CriarTefService(const core::IBundlePtr& configuracao)
{
    TCriadorTefService criador;
    {
        QMutexLocker lock(&g_lock);
        criador = g_criador;
    }
    if (!criador)
        throw core::EOperacaoInvalida(kMsgTefIndisponivel);
    ITefServicePtr service = criador(configuracao);
    if (!service)
        throw core::EOperacaoInvalida(kMsgTefIndisponivel);
    RegistrarTefService(service);
    return service;
}

void RegistrarTefService(ITefServicePtr service)
{
    ITefServicePtr anterior;
    {
        QMutexLocker lock(&g_lock);
        anterior = std::exchange(g_service, std::move(service));
    }
    // The old service goes outside the lock: its destruction may call back.
    anterior.reset();
}

ITefServicePtr TefService()
{
    QMutexLocker lock(&g_lock);
    if (!g_service)
        throw core::EOperacaoInvalida(kMsgTefNaoInicializado);
    return g_service;
}

bool ExisteTefService()
{
    QMutexLocker lock(&g_lock);
    return static_cast<bool>(g_service);
}

} // namespace tef
