/*
 * Maps the TIPOS_NOTA table onto the generic code-and-description object. One table definition
 * supplies the select and write statements, and the lookups by key turn a loosely typed value into
 * a checked integer before it is bound. Both constructors run the same set-up, which hooks the
 * dataset so that new rows get their flags and key. The search for the sale type stands apart: it
 * is static and reads through the global connection, not the object's own.
 */
#include "records/TiposNota.h"

#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "platform/DataSet.h"

namespace records {

using core::Variant;

namespace {

const QString kTipoVenda = QStringLiteral("01");

} // namespace

TTiposNota::TTiposNota() : TCodDescBizObj(Tabela(), QStringLiteral("ID"))
{
    Init();
}

TTiposNota::TTiposNota(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TCodDescBizObj(Tabela(), QStringLiteral("ID"), QStringLiteral("ADESCRICAO"), database, transaction)
{
    Init();
}

TTiposNota::~TTiposNota()
{
    // The OnNewRecord handler captures this. The dataset belongs to the base class and outlives
    // this destructor, so the handlers are detached before it could call into an object already
    // partly destroyed.
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

data::TTableDef TTiposNota::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("TIPOS_NOTA"),
            .keyFields = {QStringLiteral("ID")},
            .statements = commerce::InstrucoesDeGravacao(
                QStringLiteral("TIPOS_NOTA"), QStringLiteral("ID"),
                {"ID",
                 "ADESCRICAO",
                 "ATIPO",
                 "ATUALIZAR",
                 "LATLZ_FRETE",
                 "LATLZ_ICMS",
                 "LATLZ_IPI",
                 "LATLZ_PRECOCOMPRA",
                 "LBAIXA_ESTOQUE",
                 "LIMPRIME_NOBS",
                 "CST_IPI",
                 "CST_PIS",
                 "CST_COFINS",
                 "CST_IBS_CBS",
                 "CLASS_TRIB_IBS_CBS",
                 "COD_CRED_PRES",
                 "DESC_MOD_OPERACAO",
                 "EMERGENCIA_NACIONAL",
                 "EMITIR_DEV_PROPRIO_NOME",
                 "EXCLUIR_ICMS_PIS_COFINS",
                 "OBS_EXCLUIR_ICMS_PIS_COFINS_ID",
                 "PRIORIDADE",
                 "SERIE_DEFAULT_NFE"})};
}

void TTiposNota::Init()
{
    // The statements name every column, so the table's flag defaults would never apply: a
    // new type starts with them unset, as the back office that shares the table expects.
    qryDados.OnNewRecord = [this] {
        for (const char* flag : {"ATUALIZAR", "LATLZ_FRETE", "LATLZ_ICMS", "LATLZ_IPI", "LATLZ_PRECOCOMPRA",
                                 "LBAIXA_ESTOQUE", "LIMPRIME_NOBS", "EMERGENCIA_NACIONAL", "EMITIR_DEV_PROPRIO_NOME",
                                 "EXCLUIR_ICMS_PIS_COFINS"})
            FieldByName(QLatin1String(flag)).SetAsString(QStringLiteral("F"));
    };
    // The key is drawn when a new row is posted, in the module's transaction.
    data::GerarChaveAoInserir(qryDados, QStringLiteral("ID"), GetDatabase(), GetTransaction(),
                              QStringLiteral("TIPOS_NOTA_IDGEN"));
}

bool TTiposNota::Localizar(const Variant& id)
{
    int valor = 0;
    // An unusable key still goes through OpenWhere, with a condition no keyed row meets, so the
    // caller gets an empty result and not the record opened before.
    if (!data::ChaveInteira(id, valor))
        return OpenWhere(QStringLiteral("id is null"));
    return OpenWhere(QStringLiteral("id = :id"), {{QStringLiteral("id"), Variant(valor)}});
}

bool TTiposNota::AbrirTodos(const QString& orderBy, int)
{
    // Checked before use because an order clause is SQL text and cannot be bound as a parameter.
    data::VerificarOrdem(orderBy);
    return OpenAll(orderBy.trimmed());
}

bool TTiposNota::Existe(const Variant& id)
{
    int valor = 0;
    if (!data::ChaveInteira(id, valor))
        return false;
    return ExistsWhere(QStringLiteral("id = :id"), {{QStringLiteral("id"), Variant(valor)}});
}

Variant TTiposNota::ObterTipoNotaVenda()
{
    data::TConnection& conexao = data::Connection();
    // An aggregate over no rows still yields one row holding null, which is how absence reaches
    // the caller. With sale types 7 and 3 the answer is 3.
    return data::ValorEscalar(conexao.GetDatabase(), conexao.GetDefaultTransaction(),
                              QStringLiteral("select min(id) from tipos_nota where atipo = :atipo"),
                              {{QStringLiteral("atipo"), Variant(kTipoVenda)}});
}

} // namespace records
