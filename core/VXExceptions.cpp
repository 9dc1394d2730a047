/*
 * Supplies the ready-made text for refusing an operation the operator has no permission for.
 */
#include "core/VXExceptions.h"

namespace core {

ESecurityPolicyError::ESecurityPolicyError()
    : Exception(QStringLiteral("Você não tem permissão para efetuar esta operação. Contate o Administrador do Sistema"))
{
}

} // namespace core
