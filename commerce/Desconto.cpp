/*
 * Computes a line's discount and net value under one of two rounding rules, and holds the single
 * factory that picks the rule from the configuration. Both rules start from quantity times price
 * and take the percentage as whole points, so 10 means 10%.
 */
#include "commerce/Desconto.h"

#include "commerce/InstanciaUnica.h"
#include "core/Exceptions.h"
#include "data/Config.h"

namespace commerce {

namespace {

constexpr Extended kCentesimo = 0.01L;

// Releases the factory at program end.
struct TLiberarNoFim
{
    ~TLiberarNoFim() { TDescontoFactory::ReleaseInstance(); }
} g_liberarNoFim;

} // namespace

// ---- the standard rule: cut to the cent --------------------------------------------------

Extended TDescontoPadrao::ValorDesconto(Extended quantidade, Extended precoUnitario, Extended percentual)
{
    const Extended bruto = quantidade * precoUnitario;
    // 1.5 x 2.25 is 3.375; 10% of it, 0.3375, is cut to 0.33, and the net 3.045 to 3.04.
    return core::TruncTo(bruto * percentual * kCentesimo, -2);
}

Extended TDescontoPadrao::ValorLiquido(Extended quantidade, Extended precoUnitario, Extended percentual)
{
    const Extended bruto = quantidade * precoUnitario;
    return core::TruncTo(bruto - ValorDesconto(quantidade, precoUnitario, percentual), -2);
}

// ---- the ABNT rule: half to even at each step ---------------------------------------------

Extended TDescontoABNT::ValorDesconto(Extended quantidade, Extended precoUnitario, Extended percentual)
{
    const Extended bruto = core::RoundABNT(quantidade * precoUnitario, 2);
    // The gross is rounded first: 3.375 becomes 3.38, and 10% of it, 0.338, becomes 0.34.
    return core::RoundABNT(bruto * percentual * kCentesimo, 2);
}

Extended TDescontoABNT::ValorLiquido(Extended quantidade, Extended precoUnitario, Extended percentual)
{
    // A difference of two values already in cents: not rounded again.
    const Extended bruto = core::RoundABNT(quantidade * precoUnitario, 2);
    return bruto - core::RoundABNT(bruto * percentual * kCentesimo, 2);
}

// ---- the factory -----------------------------------------------------------------------------

TDescontoFactory* TDescontoFactory::Instance()
{
    return AccessInstance(1);
}

TDescontoFactory* TDescontoFactory::AccessInstance(int request)
{
    return TInstanciaUnica<TDescontoFactory>::Access(request);
}

void TDescontoFactory::ReleaseInstance()
{
    // The delete runs the destructor, which calls AccessInstance again with 2.
    delete AccessInstance(0);
}

TDescontoFactory::~TDescontoFactory()
{
    AccessInstance(2);
}

TDescontoPtr TDescontoFactory::CriarDesconto() const
{
    // Read at each call, so a changed setting affects only objects created afterwards. Any value
    // but "A" gives the truncating rule.
    if (data::Config().GetMetodoArred() == QLatin1String("A"))
        return std::make_unique<TDescontoABNT>();
    return std::make_unique<TDescontoPadrao>();
}

} // namespace commerce
