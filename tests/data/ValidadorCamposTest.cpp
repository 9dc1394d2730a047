/*
 * Drives two field validators through a small data set and compares the message each one raises.
 * ErroDe turns a call into that message, or nullopt when nothing is raised, so a single EXPECT_EQ
 * covers both outcomes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "core/Exceptions.h"
#include "data/ValidadorCampos.h"
#include "platform/DataSet.h"

namespace {

using data::TValidadorCampos;

// Catches only EValidationError; another exception type leaves the helper and fails the test.
std::optional<QString> ErroDe(const std::function<void()>& call)
{
    try {
        call();
    } catch (const core::EValidationError& e) {
        return e.message();
    }
    return std::nullopt;
}

TEST(ValidadorCamposDadosTest, PlatformFieldAdapters)
{
    platform::TDataSet ds;
    ds.AddField(QStringLiteral("VALOR"), platform::FieldType::Double);
    ds.AddField(QStringLiteral("CEP"), platform::FieldType::VarChar, 8);
    ds.Open();
    ds.Append();
    platform::TField& valor = ds.FieldByName(QStringLiteral("VALOR"));
    platform::TField& cep = ds.FieldByName(QStringLiteral("CEP"));

    // VALOR has had no value since Append, which counts as missing, while the equally unset CEP
    // further down passes.
    EXPECT_EQ(ErroDe([&] { TValidadorCampos::ValidarValor(valor); }), QStringLiteral("Campo requerido: (VALOR)"));
    valor.SetAsFloat(-2);
    EXPECT_EQ(ErroDe([&] { TValidadorCampos::ValidarValor(valor); }),
              QStringLiteral("Não são permitidos números negativos neste campo: (VALOR)"));
    valor.SetAsFloat(2);
    EXPECT_EQ(ErroDe([&] { TValidadorCampos::ValidarValor(valor); }), std::nullopt);

    EXPECT_EQ(ErroDe([&] { TValidadorCampos::ValidarCEP(cep); }), std::nullopt);
    // Seven digits, one short of the field's eight.
    cep.SetAsString(QStringLiteral("8001000"));
    EXPECT_EQ(ErroDe([&] { TValidadorCampos::ValidarCEP(cep); }), QStringLiteral("CEP inválido"));
}

} // namespace
