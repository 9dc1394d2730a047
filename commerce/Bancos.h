#pragma once
// The banks (BANCOS, key ACODBANCO) with their settings for printing cheques and bank
// slips, which the till keeps but does not use itself.
// Keys reach the statements as bound parameters cast to a wide text: a key longer than the
// column finds nothing instead of failing.
#include <QString>
#include <QStringList>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace commerce {

class TBancos : public data::TDataSetBizObj
{
public:
    TBancos();
    TBancos(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TBancos() override;

    bool Localizar(const core::Variant& key) override;
    // Every bank in the database's order: the order asked for and the flags are not used.
    bool AbrirTodos(const QString& orderBy, int flags) override;
    bool Existe(const core::Variant& key) override;

    // Every column written.
    static const QStringList& Colunas();

private:
    static data::TTableDef Tabela();
};

} // namespace commerce
