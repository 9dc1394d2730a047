#include "nfe_xml/Currency.h"

#include <cmath>

#include "core/Exceptions.h"
#include "core/Rounding.h"

namespace nfe_xml {

namespace {

// The largest count a 64-bit integer holds, in ten-thousandths, as the double just below it.
constexpr long double kLimite = 9.2233720368547e14L;

} // namespace

Currency::Currency(double valor)
{
    if (!std::isfinite(valor) || std::fabs(static_cast<long double>(valor)) >= kLimite)
        throw core::EConvertError(QStringLiteral("Valor fora da faixa de um valor monetário: %g"), valor);
    const long double arredondado = core::RoundABNT(valor, 4);
    m_unidades = static_cast<int64_t>(std::llround(arredondado * 10000.0L));
}

} // namespace nfe_xml
