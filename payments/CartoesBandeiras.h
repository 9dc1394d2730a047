#pragma once
// The card-brand register (table CARTOES_BANDEIRAS). CODIGO is the brand number the operator
// sees, drawn from the company counter ult_cartoes_bandeiras when a brand is inserted;
// CODIGO_BANDEIRA its code in the fiscal documents (kCodigoBandeiraOutros for a new brand); HABILITADO "T"
// when the payment wizard offers it. The key ID comes from GEN_CARTOES_BANDEIRAS_ID.
#include <QString>

#include "core/Variant.h"
#include "data/DataSetBizObj.h"

namespace payments {

class TCartoesBandeiras : public data::TDataSetBizObj
{
public:
    TCartoesBandeiras();
    TCartoesBandeiras(platform::TIBDatabase* database, platform::TIBTransaction* transaction);
    ~TCartoesBandeiras() override;

    // By brand number (CODIGO); a Null code finds the brands without one (none).
    bool Localizar(const core::Variant& codigo) override;
    // Every brand in the order given (checked by data::VerificarOrdem); the flags are unused.
    bool AbrirTodos(const QString& orderBy, int flags = 0) override;
    // Whether a brand has this number.
    bool Existe(const core::Variant& codigo) override;

    // Whether a brand has this id, read on the global connection; a value that is no whole
    // number is no id.
    static bool ExisteId(const core::Variant& id);

    static inline const QString kMsgNomeInvalido = QStringLiteral("Informe o nome da bandeira de cartão corretamente");

private:
    static data::TTableDef Tabela();
    void Init();
    void AntesDeGravar();
};

} // namespace payments
