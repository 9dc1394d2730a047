#include "sale/TelaVenda.h"

#include <QMutex>

namespace sale {

namespace {
QMutex g_lock;
TCriadorTelaVenda g_criador;

TCriadorTelaVenda Criador()
{
    QMutexLocker lock(&g_lock);
    return g_criador;
}
} // namespace

void RegistrarCriadorTelaVenda(TCriadorTelaVenda criador)
{
    QMutexLocker lock(&g_lock);
    g_criador = std::move(criador);
}

bool CriadorTelaVendaRegistrado()
{
    return static_cast<bool>(Criador());
}

ITelaVenda* NovaTelaVenda()
{
    // Called outside the lock: the sale screen's construction may reach the registry.
    const TCriadorTelaVenda criador = Criador();
    return criador ? criador() : nullptr;
}

} // namespace sale
