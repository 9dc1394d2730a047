/*
 * Reads and saves card brands through the dataset inherited from TDataSetBizObj. Init hooks two
 * events of that dataset: a new row gets its default values, and a post first passes through
 * AntesDeGravar, which checks the name and, on insert, assigns the numbers. The lookups turn the
 * caller's value into a whole number before it reaches the SQL, except that an empty code makes
 * Localizar select rows whose number is null.
 */
#include "payments/CartoesBandeiras.h"

#include "commerce/CodDescBizObj.h"
#include "core/DBUtils.h"
#include "core/Exceptions.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "data/Sequencias.h"
#include "payments/CodigosBandeira.h"
#include "platform/DataSet.h"

namespace payments {

using core::Variant;

namespace {

const QString kTabela = QStringLiteral("CARTOES_BANDEIRAS");

} // namespace

TCartoesBandeiras::TCartoesBandeiras() : TDataSetBizObj(Tabela())
{
    Init();
}

TCartoesBandeiras::TCartoesBandeiras(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TCartoesBandeiras::~TCartoesBandeiras()
{
    // Both handlers capture this, and qryDados belongs to the base class, which is destroyed
    // later; clearing them keeps an event from calling into a part already gone.
    qryDados.OnNewRecord = nullptr;
    qryDados.BeforePost = nullptr;
}

data::TTableDef TCartoesBandeiras::Tabela()
{
    // Written by the brand number, which the register's rows are known by.
    return {.selectList = QStringLiteral("*"),
            .fromClause = kTabela,
            .keyFields = {QStringLiteral("CODIGO")},
            .statements = commerce::InstrucoesDeGravacao(
                kTabela, QStringLiteral("CODIGO"),
                {"CODIGO", "CODIGO_BANDEIRA", "DESCRICAO", "HABILITADO", "ID", "ID_EQUALS"})};
}

void TCartoesBandeiras::Init()
{
    qryDados.OnNewRecord = [this] {
        FieldByName(QStringLiteral("CODIGO_BANDEIRA")).SetAsString(kCodigoBandeiraOutros);
        FieldByName(QStringLiteral("HABILITADO")).SetAsString(QStringLiteral("T"));
    };
    qryDados.BeforePost = [this] { AntesDeGravar(); };
}

void TCartoesBandeiras::AntesDeGravar()
{
    // Checked before anything is drawn or written, so a refused brand costs no number.
    if (FieldByName(QStringLiteral("DESCRICAO")).AsString().trimmed().size() < 3)
        throw core::EValidationError(kMsgNomeInvalido);
    // An edited brand keeps its ID and CODIGO.
    if (qryDados.State() != core::DataSetState::Insert)
        return;
    platform::TField& id = FieldByName(QStringLiteral("ID"));
    // An ID set beforehand is kept, while CODIGO is drawn anew on insert, replacing a value typed
    // in.
    if (id.IsNull() || id.AsString().trimmed().isEmpty())
        id.SetValue(data::ProximoValorGerador(GetDatabase(), GetTransaction(), QStringLiteral("GEN_CARTOES_BANDEIRAS_ID")));
    FieldByName(QStringLiteral("CODIGO"))
        .SetAsInteger(data::TSequencias::CreateWith(GetDatabase(), GetTransaction())
                          ->ProximoUltimoNumero(data::kUltCartoesBandeiras, 1));
}

bool TCartoesBandeiras::Localizar(const Variant& codigo)
{
    int chave = 0;
    if (codigo.isNull() || codigo.isEmpty())
        return OpenWhere(QStringLiteral("codigo is null"));
    // The condition 1 = 0 opens the dataset with no rows, so a code such as "abc" leaves no
    // earlier brand loaded.
    if (!data::ChaveInteira(codigo, chave))
        return OpenWhere(QStringLiteral("1 = 0"));
    return OpenWhere(QStringLiteral("codigo = :codigo"), {{QStringLiteral("codigo"), Variant(chave)}});
}

bool TCartoesBandeiras::AbrirTodos(const QString& orderBy, int)
{
    // The order is text placed in the SQL, not a parameter, so it must pass the check before
    // OpenAll sees it.
    data::VerificarOrdem(orderBy);
    return OpenAll(orderBy.trimmed());
}

bool TCartoesBandeiras::Existe(const Variant& codigo)
{
    int chave = 0;
    if (!data::ChaveInteira(codigo, chave))
        return false;
    return ExistsWhere(QStringLiteral("codigo = :codigo"), {{QStringLiteral("codigo"), Variant(chave)}});
}

bool TCartoesBandeiras::ExisteId(const Variant& id)
{
    int chave = 0;
    if (!data::ChaveInteira(id, chave))
        return false;
    // A static method has no object transaction: the count runs on the global lookup transaction
    // and does not see a brand still uncommitted in another one.
    data::TConnection& conexao = data::Connection();
    const Variant contagem = data::ValorEscalar(conexao.GetDatabase(), conexao.GetLookupTransaction(),
                                                QStringLiteral("select count(*) from cartoes_bandeiras where id = :id"),
                                                {{QStringLiteral("id"), Variant(chave)}});
    return !contagem.isNull() && contagem.toInt() > 0;
}

} // namespace payments
