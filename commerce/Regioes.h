#pragma once
// The states (REGIOES, key AUF) with their IBGE codes and ICMS rates.
// Keys reach the statements as bound parameters cast to a wide text: a key longer than the
// column finds nothing instead of failing.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace commerce {

class TRegioes : public data::TDataSetBizObj
{
public:
    TRegioes();
    TRegioes(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TRegioes() override;

    bool Localizar(const core::Variant& key) override;
    // Every state in the database's order: the order asked for and the flags are not used.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;

    // ACODUF of the current row, as text.
    core::Variant GetCodUF();
    // The state's IBGE code, empty when the state is not registered. Moves this module.
    void ObterCodigoUFDaRegiao(const QString& uf, QString& codigo);
    // The same on a module of its own, on the global connection.
    static void ObterCodigoUF(const QString& uf, QString& codigo);

private:
    static data::TTableDef Tabela();
    void Init();
    void AposAbrir();
    void NovoRegistro();

    int m_openObserver = 0;
};

} // namespace commerce
