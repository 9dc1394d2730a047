#include "tef/TefService.h"

#include <QMutex>
#include <utility>

namespace tef {

namespace {
QMutex g_lock;
ITefServicePtr g_service;
} // namespace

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
