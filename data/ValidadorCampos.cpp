/*
 * Defines the twelve dataset-field overloads through one macro, each passing the field's name and
 * current value to the core handler of the same name.
 */
#include "data/ValidadorCampos.h"

#include "platform/DataSet.h"

namespace data {

// The core:: qualifier selects the base class, since the plain class name here means the derived
// one.
#define PDV_FIELD_HANDLER(Name)                                \
    void TValidadorCampos::Name(const platform::TField& field) \
    {                                                          \
        core::TValidadorCampos::Name(field.FieldName(), field.Value()); \
    }

PDV_FIELD_HANDLER(ValidarValor)
PDV_FIELD_HANDLER(ValidarQuantidade)
PDV_FIELD_HANDLER(ValidarPercentual)
PDV_FIELD_HANDLER(ValidarEmail)
PDV_FIELD_HANDLER(ValidarURL)
PDV_FIELD_HANDLER(ValidarTelefone)
PDV_FIELD_HANDLER(ValidarNumerico)
PDV_FIELD_HANDLER(ValidarData)
PDV_FIELD_HANDLER(ValidarCodMunicipio)
PDV_FIELD_HANDLER(ValidarReferencia)
PDV_FIELD_HANDLER(ValidarLocalizacao)
PDV_FIELD_HANDLER(ValidarCEP)

#undef PDV_FIELD_HANDLER

} // namespace data
