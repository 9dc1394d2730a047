// The registrations of the closing's delivery, ledger and card sides (user-interface thread only).
#include "data/ServiceFactories.h"
#include "salecore/CartoesVenda.h"
#include "salecore/ContabilidadeVenda.h"
#include "salecore/EntregasVenda.h"

namespace salecore {

namespace {
std::shared_ptr<IContabilidadeVenda>& Contabilidade()
{
    static std::shared_ptr<IContabilidadeVenda> registrada;
    return registrada;
}
std::shared_ptr<IEntregasVenda>& Entregas()
{
    static std::shared_ptr<IEntregasVenda> registrada;
    return registrada;
}
std::shared_ptr<ICRAdmCartaoVenda>& Cartoes()
{
    static std::shared_ptr<ICRAdmCartaoVenda> registrada;
    return registrada;
}
} // namespace

void RegistrarContabilidadeVenda(std::shared_ptr<IContabilidadeVenda> contabilidade)
{
    Contabilidade() = std::move(contabilidade);
}

bool ExisteContabilidadeVenda()
{
    return Contabilidade() != nullptr;
}

IContabilidadeVenda& ContabilidadeVenda()
{
    if (!Contabilidade())
        throw data::EServicoIndisponivel(kMsgContabilidadeIndisponivel);
    return *Contabilidade();
}

void RegistrarEntregasVenda(std::shared_ptr<IEntregasVenda> entregas)
{
    Entregas() = std::move(entregas);
}

bool ExisteEntregasVenda()
{
    return Entregas() != nullptr;
}

IEntregasVenda& EntregasVenda()
{
    if (!Entregas())
        throw data::EServicoIndisponivel(kMsgEntregasIndisponivel);
    return *Entregas();
}

void RegistrarCRAdmCartaoVenda(std::shared_ptr<ICRAdmCartaoVenda> cartoes)
{
    Cartoes() = std::move(cartoes);
}

bool ExisteCRAdmCartaoVenda()
{
    return Cartoes() != nullptr;
}

ICRAdmCartaoVenda& CRAdmCartaoVenda()
{
    if (!Cartoes())
        throw data::EServicoIndisponivel(kMsgCRAdmCartaoIndisponivel);
    return *Cartoes();
}

} // namespace salecore
