/*
 * Computes percentage surcharges in extended precision and hands out the calculator through a
 * process-wide factory. The factory is reached by numbered requests to one access point, and its
 * destructor uses that same point to clear the stored instance.
 */
#include "commerce/Acrescimo.h"

#include "commerce/InstanciaUnica.h"
#include "core/Exceptions.h"

namespace commerce {

namespace {

constexpr Extended kCentesimo = 0.01L;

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
    // The surcharge is cut to cents before it is added. 0.503 x 2.00 at 90 % gives 1.006 + 0.90 =
    // 1.906, so 1.90; a single cut of 1.9114 would give 1.91.
    return core::TruncTo(bruto + core::TruncTo(bruto * percentual * kCentesimo, -2), -2);
}

TAcrescimoFactory* TAcrescimoFactory::Instance()
{
    return AccessInstance(1);
}

TAcrescimoFactory* TAcrescimoFactory::AccessInstance(int request)
{
    return TInstanciaUnica<TAcrescimoFactory>::Access(request);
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
