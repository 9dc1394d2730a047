#pragma once
// Percentage surcharges on a quantity at a unit price. One rule: with P = quantity x unit
// price in extended precision, surcharge = TruncTo(P x percentage x 0.01, -2) and
// net = TruncTo(P + surcharge, -2). 3 x 19.99 at 10 %: 5.99 / 65.96. The percentage is not
// checked here; the calculator never fails.
#include <memory>

#include "core/Rounding.h"

namespace commerce {

template <typename T>
class TInstanciaUnica;

using core::Extended;

class TAcrescimo
{
public:
    virtual ~TAcrescimo() = default;
    virtual Extended ValorLiquido(Extended quantidade, Extended precoUnitario, Extended percentual) = 0;
    virtual Extended ValorAcrescimo(Extended quantidade, Extended precoUnitario, Extended percentual) = 0;
};
using TAcrescimoPtr = std::unique_ptr<TAcrescimo>;

class TAcrescimoPadrao : public TAcrescimo
{
public:
    Extended ValorLiquido(Extended quantidade, Extended precoUnitario, Extended percentual) override;
    Extended ValorAcrescimo(Extended quantidade, Extended precoUnitario, Extended percentual) override;
};

// The process-wide factory, made on first use and released at program end.
class TAcrescimoFactory
{
public:
    // AccessInstance(1).
    static TAcrescimoFactory* Instance();
    // 0: the current instance (null when none); 1: the same, made when absent; 2: forgets
    // it (the instance's destructor asks this). Any other request raises core::Exception
    // "Illegal request %d in AccessInstance".
    static TAcrescimoFactory* AccessInstance(int request);
    // Frees the current instance, if any.
    static void ReleaseInstance();

    ~TAcrescimoFactory();
    TAcrescimoFactory(const TAcrescimoFactory&) = delete;
    TAcrescimoFactory& operator=(const TAcrescimoFactory&) = delete;

    // A new standard surcharge calculator owned by the caller.
    TAcrescimoPtr CriarAcrescimo() const;

private:
    friend class TInstanciaUnica<TAcrescimoFactory>;
    TAcrescimoFactory() = default;
};

} // namespace commerce
