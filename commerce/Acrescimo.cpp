#include "commerce/Acrescimo.h"

#include <mutex>

#include "core/Exceptions.h"

namespace commerce {

namespace {

constexpr Extended kCentesimo = 0.01L;

std::mutex g_lock;
TAcrescimoFactory* g_instancia = nullptr;

// Releases the factory at program end.
struct TLiberarNoFim
{
    ~TLiberarNoFim() { TAcrescimoFactory::ReleaseInstance(); }
} g_liberarNoFim;

} // namespace

Extended TAcrescimoPadrao::ValorAcrescimo(Extended quantidade, Extended precoUnitario, Extended percentual)
{
    const Extended bruto = quantidade * precoUnitario;
    return core::TruncTo(bruto * percentual * kCentesimo, -2);
}

Extended TAcrescimoPadrao::ValorLiquido(Extended quantidade, Extended precoUnitario, Extended percentual)
{
    const Extended bruto = quantidade * precoUnitario;
    return core::TruncTo(bruto + core::TruncTo(bruto * percentual * kCentesimo, -2), -2);
}

TAcrescimoFactory* TAcrescimoFactory::Instance()
{
    return AccessInstance(1);
}

TAcrescimoFactory* TAcrescimoFactory::AccessInstance(int request)
{
    std::lock_guard lock(g_lock);
    switch (request) {
    case 0:
        break;
    case 1:
        if (!g_instancia)
            g_instancia = new TAcrescimoFactory();
        break;
    case 2:
        g_instancia = nullptr;
        break;
    default:
        throw core::Exception(QStringLiteral("Illegal request %d in AccessInstance"), request);
    }
    return g_instancia;
}

void TAcrescimoFactory::ReleaseInstance()
{
    delete AccessInstance(0);
}

TAcrescimoFactory::~TAcrescimoFactory()
{
    AccessInstance(2);
}

TAcrescimoPtr TAcrescimoFactory::CriarAcrescimo() const
{
    return std::make_unique<TAcrescimoPadrao>();
}

} // namespace commerce
