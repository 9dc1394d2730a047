/*
 * Opens, filters and writes the payment rows of a fiscal record. The constructors give the base
 * the table, its key and the sealed columns; Init then installs the write handler and leaves the
 * dataset open on no rows. Both lookups join a list of conditions with "and" and order by form
 * code. They differ on a missing record: LocalizarPorNota opens empty for a negative id, while
 * LocalizarTodosPorNota searches for rows whose nota_id is Null.
 */
#include "records/Notas_Pgtos.h"

#include "core/Exceptions.h"

namespace records {

using core::Variant;

namespace {

data::TTableDef Tabela()
{
    return {.selectList = QStringLiteral("*"), .fromClause = QStringLiteral("NOTAS_PGTOS"),
            .keyFields = {QStringLiteral("ID")}};
}

// The change handed back: listed only when the caller asks for it.
const QString kSemTroco = QStringLiteral("pgto_id <> '80'");
const QString kOrdem = QStringLiteral("pgto_id");

} // namespace

TNotas_Pgtos::TNotas_Pgtos()
    : TRegistroSelado(Tabela(), QStringLiteral("NOTAS_PGTOS"), QStringLiteral("ID"), ColunasSeloPgtos())
{
    Init();
}

TNotas_Pgtos::TNotas_Pgtos(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TRegistroSelado(Tabela(), QStringLiteral("NOTAS_PGTOS"), QStringLiteral("ID"), ColunasSeloPgtos(), database,
                      transaction)
{
    Init();
}

void TNotas_Pgtos::Init()
{
    // The database gives ID on insert (identity); the row takes it back.
    qryDados.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
        GravarLinha(kind, action, QStringLiteral("ID"), QStringLiteral("ID"));
    };
    // Open and empty, so a row can be inserted before any record is searched.
    LocalizarPorNota(-1, Variant::null(), false);
}

const QStringList& TNotas_Pgtos::ColunasSeloPgtos()
{
    // Built on the first call and kept from then on, so the reference stays valid. The
    // constructors and CalcularMD5Registro both take this list, which keeps their columns and
    // order the same.
    static const QStringList colunas{QStringLiteral("NOTA_ID"), QStringLiteral("PGTO_ID"), QStringLiteral("VALOR")};
    return colunas;
}

QString TNotas_Pgtos::CalcularMD5Registro(const platform::TDataSet& dataSet)
{
    return TRegistroSelado::CalcularMD5Registro(dataSet, ColunasSeloPgtos());
}

bool TNotas_Pgtos::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(QStringLiteral("Os pagamentos são localizados pela nota a que pertencem"));
}

bool TNotas_Pgtos::AbrirTodos(const QString&, int)
{
    return false;
}

bool TNotas_Pgtos::Existe(const Variant&)
{
    return false;
}

bool TNotas_Pgtos::LocalizarPorNota(int notaId, const Variant& pgtoId, bool incluirPgto80)
{
    QStringList condicoes{QStringLiteral("nota_id = :nota_id")};
    data::TParamValues valores{{QStringLiteral("nota_id"), Variant(notaId)}};
    if (!pgtoId.isNull()) {
        condicoes << QStringLiteral("pgto_id = :pgto_id");
        valores.emplace_back(QStringLiteral("pgto_id"), pgtoId);
    }
    // In SQL a Null pgto_id fails the <> test as well, so rows without a form code are left out
    // along with the change. Asking for form "80" with incluirPgto80 false gives two conditions
    // that exclude each other, hence no rows.
    if (!incluirPgto80)
        condicoes << kSemTroco;
    if (notaId < 0) {
        OpenWithoutRows(condicoes.join(QStringLiteral(" and ")), valores, kOrdem);
        return false;
    }
    return OpenWhere(condicoes.join(QStringLiteral(" and ")), valores, kOrdem);
}

bool TNotas_Pgtos::LocalizarTodosPorNota(const Variant& notaId, bool incluirPgto80)
{
    QStringList condicoes;
    data::TParamValues valores;
    if (!incluirPgto80)
        condicoes << kSemTroco;
    // A comparison with Null by "=" is never true in SQL, so this case needs "is null" and binds
    // no value.
    if (notaId.isNull()) {
        condicoes << QStringLiteral("nota_id is null");
    } else {
        condicoes << QStringLiteral("nota_id = :nota_id");
        valores.emplace_back(QStringLiteral("nota_id"), notaId);
    }
    return OpenWhere(condicoes.join(QStringLiteral(" and ")), valores, kOrdem);
}

} // namespace records
