#pragma once
// The stations (table ESTACOES) and the binding of a station row to this program.
#include <QString>

#include "core/Variant.h"

namespace shell {

class TEstacoes
{
public:
    // Binds the station row to the program: a row without identifier (Null or empty) gets
    // this one, committed at once; a row bound to another program raises
    // core::EValidationError "Não é possível continuar. Só é permitido um executável de
    // CAIXA por estação."; a station without a row changes nothing.
    static void VincularEstacao(const QString& identificador, const core::Variant& estacaoId);
};

} // namespace shell
