#pragma once
// The stations (table ESTACOES) and the binding of a station row to this program.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace shell {

class TEstacoes : public data::TDataSetBizObj
{
public:
    // On the global connection's database and default transaction, closed.
    TEstacoes();
    // On the given database and transaction (a session's).
    TEstacoes(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TEstacoes() override;

    // The station with the id; Null, an empty text or no whole number finds nothing.
    bool Localizar(const core::Variant& estacaoId) override;
    // Every station in the order given (column names only); the flags are not used.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    // Whether a station row with the id exists (the id bound, never pasted into the text).
    bool Existe(const core::Variant& estacaoId) override;

    // Binds the station row to the program: a row without identifier (Null or empty) gets
    // this one, committed at once; a row bound to another program raises
    // core::EValidationError "Não é possível continuar. Só é permitido um executável de
    // CAIXA por estação."; a station without a row changes nothing.
    static void VincularEstacao(const QString& identificador, const core::Variant& estacaoId);

private:
    static data::TTableDef Tabela();
};

} // namespace shell
