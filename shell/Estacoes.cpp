/*
 * Gives access to the ESTACOES rows and ties one row to one program through its HASH column. The
 * searches turn the id they receive into a whole number first and then open the inherited data set
 * by criteria. The binding does not use the object's data set: it is static and works in a session
 * of its own. It ends that session's transaction on each normal path, and before it refuses a
 * foreign program.
 */
#include "shell/Estacoes.h"

#include "commerce/CodDescBizObj.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Criteria.h"
#include "platform/Database.h"

namespace shell {

using core::Variant;

namespace {

// These names feed the write statements while the select uses "*", so a column missing here is
// still read but gets no place in the generated writes.
const QStringList kColunas = {
    "ID",           "ACODEMPRESA",   "NOME_DESC",   "SETOR_ID",     "HASH",         "ESTAGIO_ABERT_CX",
    "VR_SUPRIM_CX", "DATA_ABERT_CX", "CONTA_ID_ABERTURA_CX",        "ESTAGIO_FECHAM_CX", "RZ_ID",
    "NOTA_ID",      "NOTA_ID_CANC",  "COMPUTER_NAME", "FULL_PATH",  "OBSERVACOES",  "PERFIL_ID",
    "STATUS",       "TIPO",          "ECF_ID",      "TIPO_ECF",     "NUMERO_SERIE", "ULT_CUPOM_NF",
    "DTEMPO_ENV",   "DTEMPO_REC",    "DULT_ENV",    "DULT_REC",     "NREG_ENV",     "NREG_REC"};

const QString kMensagemOutroPrograma =
    QStringLiteral("Não é possível continuar. Só é permitido um executável de CAIXA por estação.");

} // namespace

TEstacoes::TEstacoes() : TDataSetBizObj(Tabela())
{
}

TEstacoes::TEstacoes(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
}

TEstacoes::~TEstacoes() = default;

data::TTableDef TEstacoes::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("ESTACOES"),
            .keyFields = {QStringLiteral("ID")},
            .statements = commerce::InstrucoesDeGravacao(QStringLiteral("ESTACOES"), QStringLiteral("ID"), kColunas)};
}

bool TEstacoes::Localizar(const Variant& estacaoId)
{
    int id = 0;
    // Without a whole number there is no id to compare, so the search goes through a Null key.
    if (!data::ChaveInteira(estacaoId, id))
        return OpenByKey(Variant::null());
    const data::ICriteriaPtr criteria = GetCriteria();
    // Conditions left by an earlier search would otherwise be combined with the id.
    criteria->Clear();
    criteria->Add(data::Restricoes()->Igual(QStringLiteral("id"), Variant(id), data::ft::Integer));
    return OpenByCriteria();
}

bool TEstacoes::AbrirTodos(const QString& orderBy, int)
{
    // Comes before the criteria are cleared, so an order text rejected by an exception leaves them
    // as they were.
    data::VerificarOrdem(orderBy);
    GetCriteria()->Clear();
    return OpenAll(orderBy.trimmed());
}

bool TEstacoes::Existe(const Variant& estacaoId)
{
    int id = 0;
    if (!data::ChaveInteira(estacaoId, id))
        return false;
    return ContagemPositiva(QStringLiteral("select count(*) from estacoes where id = :id"),
                            {{QStringLiteral("id"), Variant(id)}});
}

void TEstacoes::VincularEstacao(const QString& identificador, const Variant& estacaoId)
{
    int id = 0;
    if (!data::ChaveInteira(estacaoId, id))
        return;

    // A short transaction of its own: the binding is committed at once, whatever the default
    // transaction holds.
    data::IConnectionSessionPtr sessao = data::Connection().NewSession();
    sessao->StartTransaction();
    // The coalesce turns a Null HASH into an empty text, so a Null result can only mean that the
    // row does not exist.
    const auto hashGravado = [&]() {
        return data::ValorEscalar(sessao->GetDatabase(), sessao->GetTransaction(),
                                  QStringLiteral("select coalesce(hash, '') from estacoes where id = :id"),
                                  {{QStringLiteral("id"), Variant(id)}});
    };

    Variant hash = hashGravado();
    if (hash.isNull()) { // no row: nothing to bind
        sessao->Commit();
        return;
    }
    if (hash.toString().trimmed().isEmpty()) {
        // Guarded, so a program that bound the row meanwhile keeps it and this one is refused.
        const int gravadas = data::ExecutarComando(
            sessao->GetDatabase(), sessao->GetTransaction(),
            QStringLiteral("update estacoes set hash = :hash where id = :id and coalesce(trim(hash), '') = ''"),
            {{QStringLiteral("hash"), Variant(identificador)}, {QStringLiteral("id"), Variant(id)}});
        if (gravadas > 0) {
            sessao->Commit();
            return;
        }
        // The guarded update matched nothing, so the empty value read before is out of date and
        // the comparison needs a new read.
        hash = hashGravado();
    }
    // Nothing was written on this path; the transaction ends before the exception can leave the
    // method. A row already holding this identifier passes, and surrounding blanks do not count as
    // a difference.
    sessao->Rollback();
    if (hash.toString().trimmed() != identificador.trimmed())
        throw core::EValidationError(kMensagemOutroPrograma);
}

} // namespace shell
