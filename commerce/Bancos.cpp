/*
 * Ties the BANCOS table to the generic data set object: the table definition supplies the select
 * and the write statements, and the lookups add a condition on the key. New records receive the
 * current company, yet no lookup filters by it, so a bank is found by its code alone.
 */
#include "commerce/Bancos.h"

#include "commerce/CodDescBizObj.h"
#include "data/Empresas.h"
#include "platform/DataSet.h"

namespace commerce {

using core::Variant;

const QStringList& TBancos::Colunas()
{
    static const QStringList colunas = {
        "ACODBANCO", "ADESCRICAO", "ACODEMPRESA", "ADIGITOBANCO", "AESPDOCUMENTO", "AGENCIA_CEDENTE",
        "AGENCIA_DIGITO_CEDENTE", "AINSTBLOQ1", "AINSTBLOQ2", "ALOCALPAGTOBLOQ", "AMSGPROTESTO", "AOUTRAMSG1",
        "AOUTRAMSG2", "AOUTRAMSG3", "BANCO_CEDENTE", "CARTEIRA", "CODIGO_CEDENTE", "CODIGO_DIGITO_CEDENTE",
        "CONTA_CEDENTE", "CONTA_DIGITO_CEDENTE", "CONVENIO_CEDENTE", "ESPECIE", "NOSSO_NUMERO",
        "QTDE_DIGITOS_NOSSO_NUMERO", "SEU_NUMERO", "USO_BANCO", "SCOLACEITEBLOQ", "SCOLANOCHEQ", "SCOLCIDADECHEQ",
        "SCOLDATADOCBLOQ", "SCOLDIACHEQ", "SCOLDOCBLOQ", "SCOLESPDOCBLOQ", "SCOLEXTENSOCHEQ", "SCOLLOCALBLOQ",
        "SCOLMESCHEQ", "SCOLNOMINALCHEQ", "SCOLOBSERVACOES", "SCOLSACADO", "SCOLVALORBLOQ", "SCOLVALORCHEQ",
        "SCOLVENCBLOQ", "SCOMPVERTBLOQ", "SCOMPVERTCHEQ", "SFORMATOANOCHEQ", "SLINACEITEBLOQ", "SLINDATACHEQ",
        "SLINDATADOCBLOQ", "SLINDOCBLOQ", "SLINESPDOCBLOQ", "SLINEXTENSOCHEQ", "SLINLOCALBLOQ", "SLINNOMINALCHEQ",
        "SLINOBSERVACOES", "SLINSACADO", "SLINVALORBLOQ", "SLINVALORCHEQ", "SLINVENCBLOQ"};
    return colunas;
}

TBancos::TBancos() : TDataSetBizObj(Tabela())
{
    // Runs for each new record, so the company is the one current at that moment, not the one
    // current when the object was made.
    qryDados.OnNewRecord = [this] { FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(data::EmpresaAtual()); };
}

TBancos::TBancos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    qryDados.OnNewRecord = [this] { FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(data::EmpresaAtual()); };
}

TBancos::~TBancos()
{
    // The handler captures this object, so it is dropped before the base class is torn down.
    qryDados.OnNewRecord = nullptr;
}

data::TTableDef TBancos::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("BANCOS"),
            .keyFields = {QStringLiteral("ACODBANCO")},
            .statements = InstrucoesDeGravacao(QStringLiteral("BANCOS"), QStringLiteral("ACODBANCO"), Colunas())};
}

bool TBancos::Localizar(const Variant& key)
{
    // A null key is bound as null, which equals no row: the data set opens empty and the result is
    // false.
    return OpenWhere(QStringLiteral("acodbanco = cast(:acodbanco as varchar(100))"),
                     {{QStringLiteral("acodbanco"), key.isNull() ? Variant::null() : Variant(key.toString())}});
}

bool TBancos::AbrirTodos(const QString&, int)
{
    return OpenAll();
}

bool TBancos::Existe(const Variant& key)
{
    // Null matches nothing in SQL, so the answer is given without a query.
    if (key.isNull())
        return false;
    return ExistsWhere(QStringLiteral("acodbanco = cast(:acodbanco as varchar(100))"), {{QStringLiteral("acodbanco"), Variant(key.toString())}});
}

} // namespace commerce
