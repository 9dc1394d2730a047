#pragma once
// A payment code written in a test as its two digits.
#include <QString>
#include <stdexcept>

#include "records/CodigoPagamento.h"

namespace testutil {

inline records::TCodigoPagamento Pg(const QString& digitos)
{
    const auto codigo = records::TCodigoPagamento::DeTexto(digitos);
    if (!codigo)
        throw std::invalid_argument("not a payment code: " + digitos.toStdString());
    return *codigo;
}

} // namespace testutil
