/*
 * Opens, lists and tests cities by id or by cidade_cod_ibge, and numbers the new ones. Init hooks
 * BeforePost on qryDados, so a new row gets its ID at the moment it is posted. ValidarMunicipio
 * works apart from any open module: it creates a TCidades of its own, finds the code and compares
 * the state.
 */
#include "commerce/Cidades.h"

#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "platform/DataSet.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;


TCidades::TCidades() : TCodDescBizObj(Tabela(), QStringLiteral("id"), QStringLiteral("CIDADE_DESCRICAO"))
{
    Init();
}

TCidades::TCidades(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TCodDescBizObj(Tabela(), QStringLiteral("id"), QStringLiteral("CIDADE_DESCRICAO"), database, transaction)
{
    Init();
}

TCidades::~TCidades()
{
    // The handler captures this object and must not outlive it.
    qryDados.BeforePost = nullptr;
}

data::TTableDef TCidades::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("cidade"),
            .keyFields = {QStringLiteral("ID")},
            .statements = InstrucoesDeGravacao(QStringLiteral("CIDADE"), QStringLiteral("ID"),
                                               {"ID", "CIDADE_COD_IBGE", "CIDADE_DESCRICAO", "UF_COD_IBGE"})};
}

void TCidades::Init()
{
    // The key is drawn when a new row is posted, in the module's transaction.
    qryDados.BeforePost = [this] {
        // An edited row, or a new one that already carries an ID, keeps the ID it has.
        if (qryDados.State() != core::DataSetState::Insert || !FieldByName(QStringLiteral("ID")).IsNull())
            return;
        // The generator is read inside a transaction; one started here stays open for the write of
        // the row.
        if (!GetTransaction()->InTransaction())
            GetTransaction()->StartTransaction();
        platform::TIBSQL gerador(GetDatabase(), GetTransaction());
        // rdb$database has a single row, so the generator advances once. A rollback does not take
        // the number back, so gaps in the IDs are normal.
        gerador.SetSQL(QStringLiteral("select gen_id(CIDADES_GEN, 1) from rdb$database"));
        gerador.ExecQuery();
        FieldByName(QStringLiteral("ID")).SetValue(gerador.Field(0));
        gerador.Close();
    };
}

bool TCidades::Localizar(const Variant& key)
{
    int id = 0;
    // The ID is the key and is not null in stored rows, so this opens the module with no row.
    if (!data::ChaveInteira(key, id))
        return OpenWhere(QStringLiteral("id is null"));
    return OpenWhere(QStringLiteral("id = :id"), {{QStringLiteral("id"), Variant(id)}});
}

bool TCidades::AbrirTodos(const QString& orderBy, int)
{
    data::VerificarOrdem(orderBy);
    return OpenAll(orderBy.trimmed());
}

bool TCidades::Existe(const Variant& key)
{
    int id = 0;
    if (!data::ChaveInteira(key, id))
        return false;
    return ExistsWhere(QStringLiteral("id = :id"), {{QStringLiteral("id"), Variant(id)}});
}

bool TCidades::LocalizarPorCodigoIBGE(const QString& codigo)
{
    return OpenWhere(QStringLiteral("cidade_cod_ibge = cast(:cidade_cod_ibge as varchar(100))"),
                     {{QStringLiteral("cidade_cod_ibge"), Variant(codigo)}});
}

int TCidades::GetUFCodIBGE()
{
    return FieldByName(QStringLiteral("UF_COD_IBGE")).AsInteger();
}

void TCidades::ValidarMunicipio(const QString& codigo, int codigoUF)
{
    // Both halves must match: "9999999" with another state is looked up like any other code.
    if (codigoUF == 99 && codigo == QStringLiteral("9999999"))
        return;
    if (codigo.trimmed().isEmpty())
        return;
    TCidades cidades;
    if (!cidades.LocalizarPorCodigoIBGE(codigo.toUpper()))
        throw core::EValidationError(kMsgMunicipioNaoEncontrado);
    // Reached only with a registered city, so the two messages tell an unknown code from a wrong
    // state.
    if (cidades.GetUFCodIBGE() != codigoUF)
        throw core::EValidationError(kMsgUFDiferente);
}

} // namespace commerce
