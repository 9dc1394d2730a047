/*
 * Lets the core validators be called with a dataset field as well as with a label and a value. The
 * field overloads are static and the class adds no state, so the checking rules stay in the base
 * handlers.
 */
#pragma once
// The field validation handlers over dataset fields: the label is the field's name and the
// value its current one.
#include "core/Validadores.h"

namespace platform {
class TField;
}

namespace data {

// Declaring a handler here hides the base overloads of that name, so each needs its using line. A
// new handler takes a using line, a declaration and a PDV_FIELD_HANDLER line in the source file.
class TValidadorCampos : public core::TValidadorCampos
{
public:
    using core::TValidadorCampos::ValidarCEP;
    using core::TValidadorCampos::ValidarCodMunicipio;
    using core::TValidadorCampos::ValidarData;
    using core::TValidadorCampos::ValidarEmail;
    using core::TValidadorCampos::ValidarLocalizacao;
    using core::TValidadorCampos::ValidarNumerico;
    using core::TValidadorCampos::ValidarPercentual;
    using core::TValidadorCampos::ValidarQuantidade;
    using core::TValidadorCampos::ValidarReferencia;
    using core::TValidadorCampos::ValidarTelefone;
    using core::TValidadorCampos::ValidarURL;
    using core::TValidadorCampos::ValidarValor;

    // Nothing is caught on the way, so an exception from the base handler reaches the caller.
    static void ValidarValor(const platform::TField& field);
    static void ValidarQuantidade(const platform::TField& field);
    static void ValidarPercentual(const platform::TField& field);
    static void ValidarEmail(const platform::TField& field);
    static void ValidarURL(const platform::TField& field);
    static void ValidarTelefone(const platform::TField& field);
    static void ValidarNumerico(const platform::TField& field);
    static void ValidarData(const platform::TField& field);
    static void ValidarCodMunicipio(const platform::TField& field);
    static void ValidarReferencia(const platform::TField& field);
    static void ValidarLocalizacao(const platform::TField& field);
    static void ValidarCEP(const platform::TField& field);
};

} // namespace data
