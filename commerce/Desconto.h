#pragma once
// Percentage discounts on a quantity at a unit price, by the company's rounding method
// (TABPARAM metodo_arred): "A" the ABNT rule, any other value the standard one.
//
// With P = quantity x unit price, in extended precision:
//  - standard: discount = TruncTo(P x percentage x 0.01, -2); net = TruncTo(P - discount, -2);
//  - ABNT: G = RoundABNT(P, 2); discount = RoundABNT(G x percentage x 0.01, 2); net = G - discount.
// 3 x 19.99 at 10 %: 5.99 / 53.98 standard, 6.00 / 53.97 ABNT. The percentage (0 to 100) is
// not checked here; the calculators never fail.
#include <memory>

#include "core/Rounding.h"

namespace commerce {

template <typename T>
class TInstanciaUnica;

using core::Extended;

class TDesconto
{
public:
    virtual ~TDesconto() = default;
    virtual Extended ValorLiquido(Extended quantidade, Extended precoUnitario, Extended percentual) = 0;
    virtual Extended ValorDesconto(Extended quantidade, Extended precoUnitario, Extended percentual) = 0;
};
using TDescontoPtr = std::unique_ptr<TDesconto>;

class TDescontoPadrao : public TDesconto
{
public:
    Extended ValorLiquido(Extended quantidade, Extended precoUnitario, Extended percentual) override;
    Extended ValorDesconto(Extended quantidade, Extended precoUnitario, Extended percentual) override;
};

class TDescontoABNT : public TDesconto
{
public:
    Extended ValorLiquido(Extended quantidade, Extended precoUnitario, Extended percentual) override;
    Extended ValorDesconto(Extended quantidade, Extended precoUnitario, Extended percentual) override;
};

// The process-wide factory, made on first use and released at program end.
class TDescontoFactory
{
public:
    // AccessInstance(1).
    static TDescontoFactory* Instance();
    // 0: the current instance (null when none); 1: the same, made when absent; 2: forgets
    // it (the instance's destructor asks this). Any other request raises core::Exception
    // "Illegal request %d in AccessInstance".
    static TDescontoFactory* AccessInstance(int request);
    // Frees the current instance, if any.
    static void ReleaseInstance();

    ~TDescontoFactory();
    TDescontoFactory(const TDescontoFactory&) = delete;
    TDescontoFactory& operator=(const TDescontoFactory&) = delete;

    // A new calculator owned by the caller, by the global company parameters'
    // metodo_arred as it is now (read at every call): "A" ABNT, anything else standard.
    // Raises what data::Config() raises when the parameters are not open.
    TDescontoPtr CriarDesconto() const;

private:
    friend class TInstanciaUnica<TDescontoFactory>;
    TDescontoFactory() = default;
};

} // namespace commerce
