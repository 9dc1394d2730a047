/*
 * Finds fiscal operation codes in OPERACOES, lists them whole or by entries and exits, and gives
 * their descriptions. Localizar and Existe share Codigo and one bound condition, so both treat a
 * code alike. DescricaoCFOP works through Localizar on an object of its own.
 */
#include "records/CFOPs.h"

#include "commerce/CodDescBizObj.h"
#include "platform/DataSet.h"

namespace records {

using core::Variant;

namespace {

const QString kCondicaoCodigo = QStringLiteral("acodnatope = cast(:acodnatope as varchar(120))");

// The code as the lookups bind it; false for Null or an empty code, which find nothing.
bool Codigo(const Variant& valor, QString& codigo)
{
    if (valor.isNull() || valor.isEmpty())
        return false;
    codigo = valor.toString();
    return !codigo.isEmpty();
}

} // namespace

TCFOPs::TCFOPs() : TDataSetBizObj(Tabela()) {}

TCFOPs::TCFOPs(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
}

data::TTableDef TCFOPs::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("OPERACOES"),
            .keyFields = {QStringLiteral("ACODNATOPE")},
            .statements = commerce::InstrucoesDeGravacao(
                QStringLiteral("OPERACOES"), QStringLiteral("ACODNATOPE"),
                {"ACODNATOPE", "ADESCNATOPE", "APLICACAO", "CALC_ICMS_INTER"})};
}

bool TCFOPs::Localizar(const Variant& codigo)
{
    QString texto;
    if (!Codigo(codigo, texto))
        return OpenWhere(QStringLiteral("acodnatope is null"));
    return OpenWhere(kCondicaoCodigo, {{QStringLiteral("acodnatope"), Variant(texto)}});
}

bool TCFOPs::AbrirTodos(const QString& orderBy, int flags)
{
    data::VerificarOrdem(orderBy);
    QStringList condicoes;
    // Both bits together must skip the filters: joined with "and", below '4' and above '4' would
    // match no row. -1 has every bit set and would end the same way. Codes compare as text, so
    // "5102" is above '4' by its first character.
    if (flags != kTodos && flags != (kEntradas | kSaidas)) {
        if (flags & kEntradas)
            condicoes << QStringLiteral("acodnatope < '4'");
        if (flags & kSaidas)
            condicoes << QStringLiteral("acodnatope > '4'");
    }
    return OpenList(condicoes.join(QStringLiteral(" and ")), {}, orderBy.trimmed());
}

bool TCFOPs::Existe(const Variant& codigo)
{
    QString texto;
    if (!Codigo(codigo, texto))
        return false;
    return ExistsWhere(kCondicaoCodigo, {{QStringLiteral("acodnatope"), Variant(texto)}});
}

QString TCFOPs::GetADescNatope()
{
    return FieldByName(QStringLiteral("ADESCNATOPE")).AsString();
}

void TCFOPs::DescricaoCFOP(const QString& codigo, bool comCodigo, QString& texto)
{
    texto.clear();
    if (codigo.isEmpty())
        return;
    TCFOPs cfops;
    const QString descricao = cfops.Localizar(Variant(codigo)) ? cfops.GetADescNatope() : QString();
    // The cut applies to the joined text: with comCodigo, "5102-" takes 5 of the 60 characters and
    // leaves 55 for the description.
    texto = (comCodigo ? codigo + u'-' + descricao : descricao).left(60);
}

} // namespace records
