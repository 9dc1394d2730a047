/*
 * Maps the pos table onto the generic dataset object. Tabela supplies the SQL that both
 * constructors hand to the base, and Init installs the default for new rows. Localizar and
 * AbrirTodos open the dataset, after which the getters read its current row, so one of them has to
 * run first. SerialPorId stands apart: it is static, runs its own query and touches no open
 * dataset.
 */
#include "payments/POS.h"

#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "platform/DataSet.h"
#include "platform/IBSQL.h"

namespace payments {

using core::Variant;

TPOS::TPOS() : TDataSetBizObj(Tabela())
{
    Init();
}

TPOS::TPOS(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TPOS::~TPOS()
{
    // The handler captures this, and qryDados is inherited, so it outlives this part of the
    // object; detaching it prevents a call into a half-destroyed TPOS.
    qryDados.OnNewRecord = nullptr;
}

// The left join keeps terminals whose administrator is empty or absent from cliente. Key and
// conditions carry the alias p because two tables are joined. Updates and deletes find the row by
// OLD_ID, the key as it was before editing.
data::TTableDef TPOS::Tabela()
{
    // The insert leaves ID to the database; nome_adm is never written.
    return {.selectList = QStringLiteral("p.*, c.anome nome_adm"),
            .fromClause = QStringLiteral("pos p left join cliente c on (p.adm_cartao_id = c.acodcliente)"),
            .keyFields = {QStringLiteral("p.id")},
            .statements = data::TUpdateStatements{
                .refresh = QStringLiteral("Select * from pos where ID = :ID"),
                .modify = QStringLiteral("update pos set INATIVO = :INATIVO, NOME = :NOME, SERIAL = :SERIAL, "
                                         "ADM_CARTAO_ID = :ADM_CARTAO_ID where ID = :OLD_ID"),
                .insert = QStringLiteral("insert into pos (INATIVO, NOME, SERIAL, ADM_CARTAO_ID) "
                                         "values (:INATIVO, :NOME, :SERIAL, :ADM_CARTAO_ID)"),
                .remove = QStringLiteral("delete from pos where ID = :OLD_ID")}};
}

void TPOS::Init()
{
    qryDados.OnNewRecord = [this] { FieldByName(QStringLiteral("INATIVO")).SetAsString(QStringLiteral("F")); };
}

// An id that is no integer still opens the dataset, with a condition no row meets, so the getters
// cannot go on reading a row from an earlier search.
bool TPOS::Localizar(const Variant& id)
{
    if (id.isNull() || id.isEmpty())
        return OpenWhere(QStringLiteral("p.id is null"));
    int chave = 0;
    if (!data::ChaveInteira(id, chave))
        return OpenWhere(QStringLiteral("1 = 0"));
    return OpenWhere(QStringLiteral("p.id = :id"), {{QStringLiteral("id"), Variant(chave)}});
}

bool TPOS::AbrirTodos(const QString& orderBy, int)
{
    // The order becomes part of the SQL text and cannot be a bound parameter, so this check has to
    // come before OpenAll.
    data::VerificarOrdem(orderBy, true);
    return OpenAll(orderBy.trimmed());
}

bool TPOS::Existe(const Variant& id)
{
    int chave = 0;
    // An id that does not convert to an integer is answered without a query.
    if (!data::ChaveInteira(id, chave))
        return false;
    return ExistsWhere(QStringLiteral("p.id = :id"), {{QStringLiteral("id"), Variant(chave)}});
}

int TPOS::GetId()
{
    return FieldByName(QStringLiteral("ID")).AsInteger();
}

Variant TPOS::GetAdmCartaoId()
{
    const platform::TField& campo = FieldByName(QStringLiteral("ADM_CARTAO_ID"));
    // Null is kept apart from 0, so a caller can tell a terminal without an administrator.
    return campo.IsNull() ? Variant::null() : Variant(campo.AsInteger());
}

QString TPOS::GetNome()
{
    return FieldByName(QStringLiteral("NOME")).AsString();
}

QString TPOS::GetSerial()
{
    return FieldByName(QStringLiteral("SERIAL")).AsString();
}

bool TPOS::GetInativo()
{
    // Only "T" means inactive; any other value reads as active.
    return FieldByName(QStringLiteral("INATIVO")).AsString() == QLatin1String("T");
}

QString TPOS::SerialPorId(int id)
{
    data::TConnection& conexao = data::Connection();
    platform::TIBSQL consulta(conexao.GetDatabase(), conexao.GetLookupTransaction());
    consulta.SetSQL(QStringLiteral("select serial from pos where id = :id"));
    consulta.ParamByName(QStringLiteral("id")).SetValue(Variant(id));
    // The query needs an active transaction, so this must precede ExecQuery. The transaction is
    // the shared lookup one and is left open here.
    data::IniciarSeInativa(conexao.GetLookupTransaction());
    consulta.ExecQuery();
    if (consulta.Eof())
        throw core::ERecNotFoundError(kMsgSemPOS);
    // The value is copied out before Close, while the row is still current. Inactive terminals are
    // found too, as the statement does not filter on INATIVO.
    const QString serial = consulta.Field(0).toString();
    consulta.Close();
    return serial;
}

} // namespace payments
