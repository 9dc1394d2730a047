/*
 * Keeps the import declarations of a fiscal record's lines, writing them with fixed SQL statements
 * built from one column list. A new declaration receives today's dates, the company's state and a
 * generated ID before it is posted. LocalizarPorItemNota selects declarations by whichever of
 * record, line and ID are given. Each object also owns the module of the additions, created on the
 * same database and transaction and opened empty.
 */
#include "records/Notas_Itens_DI.h"

#include "core/DBUtils.h"
#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Empresas.h"
#include "records/Notas_Itens_DI_Adicoes.h"

namespace records {

using core::Variant;

namespace {

// The insert's names and markers and the update's assignments are all made from this list, so they
// stay matched, and a column added here reaches all of them.
const QStringList kColunas{QStringLiteral("ID"),
                           QStringLiteral("NOTA_ID"),
                           QStringLiteral("NOTA_ITEM_ID"),
                           QStringLiteral("DOCUMENTO"),
                           QStringLiteral("DATA_REGISTRO"),
                           QStringLiteral("LOCAL_DESEMBARACO"),
                           QStringLiteral("UF_DESEMBARACO"),
                           QStringLiteral("DATA_DESEMBARACO"),
                           QStringLiteral("CODIGO_EXPORTADOR")};

// A line may carry several declarations: each is written by its own ID, never by the line
// alone, or editing one would overwrite the others.
const QString kCondicaoGravada =
    QStringLiteral(" where NOTA_ID = :OLD_NOTA_ID and NOTA_ITEM_ID = :OLD_NOTA_ITEM_ID and ID = :OLD_ID");

data::TTableDef Tabela()
{
    QStringList marcadores;
    QStringList atribuicoes;
    // UF_DESEMBARACO, for example, gives the marker :UF_DESEMBARACO and the assignment
    // UF_DESEMBARACO = :UF_DESEMBARACO. The OLD_ parameters in the condition stand for the values
    // before the edit, so the stored row is still found when a key column changes.
    for (const QString& coluna : kColunas) {
        marcadores << u':' + coluna;
        atribuicoes << coluna + QStringLiteral(" = :") + coluna;
    }
    const QString colunas = kColunas.join(QStringLiteral(", "));
    return {.selectList = QStringLiteral("*"),
            .fromClause = QStringLiteral("NOTAS_ITEMS_DI"),
            .keyFields = {QStringLiteral("ID")},
            .statements = data::TUpdateStatements{
                .refresh = QStringLiteral("select * from NOTAS_ITEMS_DI where ID = :ID"),
                .modify = QStringLiteral("update NOTAS_ITEMS_DI set ") + atribuicoes.join(QStringLiteral(", ")) +
                          kCondicaoGravada,
                .insert = QStringLiteral("insert into NOTAS_ITEMS_DI (") + colunas + QStringLiteral(") values (") +
                          marcadores.join(QStringLiteral(", ")) + u')',
                .remove = QStringLiteral("delete from NOTAS_ITEMS_DI") + kCondicaoGravada}};
}

} // namespace

TNotas_Itens_DI::TNotas_Itens_DI() : TDataSetBizObj(Tabela())
{
    Init();
}

TNotas_Itens_DI::TNotas_Itens_DI(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TNotas_Itens_DI::~TNotas_Itens_DI()
{
    // OnNewRecord captures this, and qryDados outlives the members of this class.
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

void TNotas_Itens_DI::Init()
{
    qryDados.OnNewRecord = [this] {
        // The date is read once, so both columns agree even if midnight passes in between.
        const Variant hoje(core::DateTime::today());
        FieldByName(QStringLiteral("DATA_DESEMBARACO")).SetValue(hoje);
        FieldByName(QStringLiteral("DATA_REGISTRO")).SetValue(hoje);
        FieldByName(QStringLiteral("LOCAL_DESEMBARACO")).SetAsString(data::Empresas().GetAUF());
    };
    // The fixed insert names ID: a new declaration takes one before it is posted.
    data::GerarChaveAoInserir(qryDados, QStringLiteral("ID"), GetDatabase(), GetTransaction(),
                              QStringLiteral("GEN_NOTAS_ITEMS_DI_ID"));

    // Declaration -1 leaves the additions open and empty until a real one is located.
    m_adicoes = std::make_unique<TNotas_Itens_DI_Adicoes>(GetDatabase(), GetTransaction());
    m_adicoes->LocalizarPorDI(Variant(-1), Variant::null());
}

bool TNotas_Itens_DI::Localizar(const Variant&)
{
    throw core::EOperacaoInvalida(
        QStringLiteral("As declarações de importação são abertas pelo item do documento (LocalizarPorItemNota)"));
}

bool TNotas_Itens_DI::AbrirTodos(const QString&, int)
{
    return false;
}

bool TNotas_Itens_DI::Existe(const Variant&)
{
    return false;
}

bool TNotas_Itens_DI::LocalizarPorItemNota(const Variant& notaId, const Variant& notaItemId, const Variant& id)
{
    QStringList condicoes;
    data::TParamValues valores;
    auto acrescentar = [&](const QString& coluna, const Variant& valor) {
        if (valor.isNull())
            return;
        condicoes << coluna + QStringLiteral(" = :") + coluna;
        valores.emplace_back(coluna, valor);
    };
    acrescentar(QStringLiteral("NOTA_ID"), notaId);
    acrescentar(QStringLiteral("NOTA_ITEM_ID"), notaItemId);
    acrescentar(QStringLiteral("ID"), id);
    // The items of no document (-1) have no declarations.
    if (!notaId.isNull() && notaId.toInt() < 0) {
        // Only a record that is given and negative comes here. A null one goes on to the query
        // below, which then filters by the line or the ID alone.
        OpenWithoutRows(condicoes.join(QStringLiteral(" and ")), valores, QStringLiteral("NOTA_ITEM_ID, ID"));
        return false;
    }
    return OpenWhere(condicoes.join(QStringLiteral(" and ")), valores, QStringLiteral("NOTA_ITEM_ID, ID"));
}

} // namespace records
