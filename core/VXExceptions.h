#pragma once
// The product family's second exception units. Their classes are distinct from the
// core's EValidationError and ERecNotFoundError: each family lives in its own
// namespace, so a handler written for one class never catches its namesakes.
#include "core/Exceptions.h"

namespace core {

namespace myapp {
PDV_DECLARE_EXCEPTION(EMyApplicationError, Exception)
PDV_DECLARE_EXCEPTION(EValidationError, EMyApplicationError)
} // namespace myapp

namespace vx {
PDV_DECLARE_EXCEPTION(EVXApplicationError, Exception)
PDV_DECLARE_EXCEPTION(EValidationError, EVXApplicationError)
PDV_DECLARE_EXCEPTION(EVXDatabaseError, EVXApplicationError)
PDV_DECLARE_EXCEPTION(ERecNotFoundError, EVXDatabaseError)
PDV_DECLARE_EXCEPTION(EVXPrintError, EVXApplicationError)
} // namespace vx

// An action the operator has no permission for.
class ESecurityPolicyError : public Exception
{
public:
    using Exception::Exception;
    // "Você não tem permissão para efetuar esta operação. Contate o Administrador do Sistema"
    ESecurityPolicyError();
};

} // namespace core
