#pragma once
// The import declarations of the imported lines of a fiscal record (table NOTAS_ITEMS_DI),
// each with its additions (Adicoes). A line (NOTA_ID + NOTA_ITEM_ID) may carry several
// declarations: each is written by its own ID.
#include <memory>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TNotas_Itens_DI_Adicoes;

class TNotas_Itens_DI : public data::TDataSetBizObj
{
public:
    TNotas_Itens_DI();
    TNotas_Itens_DI(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TNotas_Itens_DI() override;

    bool Localizar(const core::Variant& key) override; // not offered: raises core::EOperacaoInvalida
    bool AbrirTodos(const QString& orderBy, int flags) override; // false
    bool Existe(const core::Variant& key) override;               // false

    // The declarations of the record; of its line NotaItemID and with the ID, each when not
    // Null.
    bool LocalizarPorItemNota(const core::Variant& notaId, const core::Variant& notaItemId, const core::Variant& id);

    TNotas_Itens_DI_Adicoes& Adicoes() const { return *m_adicoes; }

private:
    void Init();
    std::unique_ptr<TNotas_Itens_DI_Adicoes> m_adicoes;
};

} // namespace records
