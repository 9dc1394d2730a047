#pragma once
// The ANP fuel product codes (table anp): a fuel item of the fiscal document carries the
// code and its description.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace salecore {

class TANP : public data::TDataSetBizObj
{
public:
    // On the global connection's database and default transaction.
    TANP();
    TANP(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // The rows with the code (Null: the rows without one); true when found.
    bool Localizar(const core::Variant& codigo) override;
    // Every row, in the order given (column names with ASC or DESC; anything else raises
    // core::EArgumentoInvalido).
    bool AbrirTodos(const QString& orderBy, int flags = 0) override;
    // Whether a row has the code; Null has none.
    bool Existe(const core::Variant& codigo) override;

    QString Descricao();

private:
    static data::TTableDef Tabela();
};

} // namespace salecore
