#pragma once
// The documents a fiscal record refers to (table NOTAS_REF, key NOTA_ID + REF_ID), written
// through the module's fixed statements; other modules read the columns through the dataset.
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TNotas_Ref : public data::TDataSetBizObj
{
public:
    TNotas_Ref();
    TNotas_Ref(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    bool Localizar(const core::Variant& key) override; // not offered: raises core::EOperacaoInvalida
    bool AbrirTodos(const QString& orderBy, int flags) override; // false
    bool Existe(const core::Variant& key) override;               // false

    // The record's references; with a RefID that one only.
    bool LocalizarPorNota(int notaId, const core::Variant& refId);
};

} // namespace records
