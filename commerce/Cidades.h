#pragma once
// The cities (CIDADE, key ID drawn from CIDADES_GEN when a new row is posted) with their
// IBGE codes and their state's IBGE code.
// Keys reach the statements as bound parameters: an ID that is no whole number finds nothing,
// an IBGE code is cast to a wide text, so one longer than the column finds nothing either.
#include <QString>

#include "commerce/CodDescBizObj.h"
#include "core/Variant.h"

namespace commerce {

class TCidades : public TCodDescBizObj
{
public:
    TCidades();
    TCidades(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TCidades() override;

    // A key that is Null, empty or no whole number finds nothing.
    bool Localizar(const core::Variant& key) override;
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;

    bool LocalizarPorCodigoIBGE(const QString& codigo);
    int GetUFCodIBGE();

    // Whether the municipality (IBGE code) is registered and lies in the state (IBGE
    // code): raises core::EValidationError kMsgMunicipioNaoEncontrado or kMsgUFDiferente.
    // An empty code, and the pair "9999999" with state 99 (abroad), pass unchecked.
    static void ValidarMunicipio(const QString& codigo, int codigoUF);

    static inline const QString kMsgMunicipioNaoEncontrado = QStringLiteral("Município não encontrado");
    static inline const QString kMsgUFDiferente = QStringLiteral("O município não corresponde a UF informada");

private:
    static data::TTableDef Tabela();
    void Init();
};

} // namespace commerce
