/*
 * Finds, lists and saves rows of MECANICOS on top of the generic person object. Both constructors
 * pass the same table definition to the base, then attach two query events: one fills in a new
 * row, the other settles its code just before the post. Lookups filter by the current company, so
 * a code that exists in another company is not found.
 */
#include "commerce/Mecanicos.h"

#include <QRegularExpression>

#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Empresas.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace commerce {

using core::Variant;

namespace {

const QString kChave = QStringLiteral("ACODMECANICO");

} // namespace

TMecanicos::TMecanicos() : TPessoas(Tabela())
{
    Init();
}

TMecanicos::TMecanicos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TPessoas(Tabela(), database, transaction)
{
    Init();
}

TMecanicos::~TMecanicos()
{
    // Both handlers hold this object, so they are detached before the base, which owns the query,
    // is torn down.
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

data::TTableDef TMecanicos::Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = QStringLiteral("MECANICOS"), .keyFields = {kChave}};
}

void TMecanicos::Init()
{
    qryDados.OnNewRecord = [this] {
        FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(data::EmpresaAtual());
        FieldByName(QStringLiteral("ATIPO")).SetAsString(QStringLiteral("M"));
        FieldByName(QStringLiteral("NCOMISSAO")).SetValue(Variant(0.0));
        FieldByName(QStringLiteral("INATIVO")).SetAsString(QStringLiteral("F"));
    };
    qryDados.BeforePost = [this] { AntesDeGravar(); };
}

void TMecanicos::AntesDeGravar()
{
    // A code set by the caller is kept; only an insert without one draws from the generator.
    // Generators stand outside transactions, so a post rolled back later leaves a gap in the
    // codes.
    if (qryDados.State() == core::DataSetState::Insert && core::VarIsBlank(GetCodigo())) {
        if (!GetTransaction()->InTransaction())
            GetTransaction()->StartTransaction();
        platform::TIBSQL gerador(GetDatabase(), GetTransaction());
        gerador.SetSQL(QStringLiteral("select gen_id(MECANICOS_IDGEN, 1) from rdb$database"));
        gerador.ExecQuery();
        SetCodigo(gerador.Field(0));
        gerador.Close();
    }
    if (core::VarIsBlank(GetCodigo()))
        throw core::EValidationError(kMsgMecanicoInvalido);
}

bool TMecanicos::Localizar(const Variant& key)
{
    int codigo = 0;
    // A blank or non-integer key still reopens the query, so the previous mechanic does not stay
    // loaded.
    if (core::VarIsBlank(key) || !data::ChaveInteira(key, codigo))
        return OpenWhere(QStringLiteral("ACODEMPRESA = :ACODEMPRESA AND ACODMECANICO is null"),
                         {{QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}});
    return OpenWhere(QStringLiteral("ACODEMPRESA = :ACODEMPRESA AND ACODMECANICO = :ACODMECANICO"),
                     {{QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}, {kChave, Variant(codigo)}});
}

bool TMecanicos::AbrirTodos(const QString& orderBy, int flags)
{
    data::VerificarOrdem(orderBy);
    QString condicao = QStringLiteral("ACODEMPRESA = :ACODEMPRESA");
    // Flag 1 gives ATIPO IN ('M') and 2 gives ATIPO IN ('A'). A value with neither bit, such as 0
    // or 4, leaves the list empty and so filters nothing.
    if (flags != -1 && flags != 3) {
        QStringList tipos;
        if (flags & 1)
            tipos << QStringLiteral("'M'");
        if (flags & 2)
            tipos << QStringLiteral("'A'");
        if (!tipos.isEmpty())
            condicao += QStringLiteral(" AND ATIPO IN (") + tipos.join(u',') + u')';
    }
    return OpenList(condicao, {{QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}}, orderBy.trimmed());
}

bool TMecanicos::Existe(const Variant& key)
{
    int codigo = 0;
    if (core::VarIsBlank(key) || !data::ChaveInteira(key, codigo))
        return false;
    return ExistsWhere(QStringLiteral("ACODMECANICO = :ACODMECANICO AND ACODEMPRESA = :ACODEMPRESA"),
                       {{kChave, Variant(codigo)}, {QStringLiteral("ACODEMPRESA"), data::EmpresaAtual()}});
}

Variant TMecanicos::GetCodigo()
{
    return FieldByName(kChave).Value();
}

QString TMecanicos::GetNome()
{
    return FieldByName(QStringLiteral("ANOME")).AsString();
}

void TMecanicos::SetCodigo(const Variant& value)
{
    FieldByName(kChave).SetValue(value);
}

void TMecanicos::SetNome(const QString& value)
{
    FieldByName(QStringLiteral("ANOME")).SetAsString(value);
}

} // namespace commerce
