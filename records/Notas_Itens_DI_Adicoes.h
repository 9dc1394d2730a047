#pragma once
// The additions of an import declaration (table NOTAS_ITEMS_DI_ADICOES, DI_ID the
// declaration).
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TNotas_Itens_DI_Adicoes : public data::TDataSetBizObj
{
public:
    TNotas_Itens_DI_Adicoes();
    TNotas_Itens_DI_Adicoes(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    bool Localizar(const core::Variant& key) override; // not offered: raises core::EOperacaoInvalida
    bool AbrirTodos(const QString& orderBy, int flags) override; // false
    bool Existe(const core::Variant& key) override;               // false

    // The additions of the declaration; with an ID that one only.
    bool LocalizarPorDI(const core::Variant& diId, const core::Variant& id);

private:
    void Init();
};

} // namespace records
