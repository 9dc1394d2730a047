#pragma once
// The document types (table TIPOS_NOTA, key ID drawn from TIPOS_NOTA_IDGEN when a new row
// is posted). This program reads only ID and ATIPO ("01" sale, "02" purchase...); the
// other columns are written back as read, for the programs that share the table.
#include <QString>

#include "commerce/CodDescBizObj.h"
#include "core/Variant.h"

namespace records {

class TTiposNota : public commerce::TCodDescBizObj
{
public:
    TTiposNota();
    TTiposNota(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TTiposNota() override;

    // A key that is Null, empty or no whole number finds nothing.
    bool Localizar(const core::Variant& id) override;
    // Every type in the order given (checked by data::VerificarOrdem); the flags are unused.
    bool AbrirTodos(const QString& orderBy, int flags = 0) override;
    bool Existe(const core::Variant& id) override;

    // The smallest ID of the sale types (ATIPO "01"), on the global connection; Null when
    // there is none, so a sale never records a type that does not exist.
    static core::Variant ObterTipoNotaVenda();

private:
    static data::TTableDef Tabela();
    void Init();
};

} // namespace records
