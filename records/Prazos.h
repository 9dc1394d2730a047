#pragma once
// The payment terms (table PRAZOS, key ACODPRAZO drawn from PRAZOSIDGEN when a new row is
// posted): the days of up to six instalments, the smallest amount the term applies to and
// its discount percentage.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace records {

class TPrazos : public data::TDataSetBizObj
{
public:
    TPrazos();
    TPrazos(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TPrazos() override;

    // A key that is Null, empty or no whole number finds nothing.
    bool Localizar(const core::Variant& codigo) override;
    // Every term in the order given (checked by data::VerificarOrdem); the flags are unused.
    bool AbrirTodos(const QString& orderBy, int flags = 0) override;
    bool Existe(const core::Variant& codigo) override;

private:
    static data::TTableDef Tabela();
    void Init();
};

} // namespace records
