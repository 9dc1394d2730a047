#pragma once
// The cheques received for a fiscal record (table NOTAS_CHEQUES): read only here.
#include "core/DateTime.h"
#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TNotas_Cheques : public data::TDataSetBizObj
{
public:
    TNotas_Cheques();
    TNotas_Cheques(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    bool Localizar(const core::Variant& key) override; // not offered: raises core::EOperacaoInvalida
    bool AbrirTodos(const QString& orderBy, int flags) override; // false
    bool Existe(const core::Variant& key) override;               // false

    // The record's cheques; with an ID that one only.
    bool LocalizarPorNota(int notaId, const core::Variant& id);

    core::DateTime GetDataVencimento();
    double GetValorNominal();

private:
    void Init();
};

} // namespace records
