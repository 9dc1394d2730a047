/*
 * Maintains the chart of accounts in CONTAS_CONTABEIS and answers lookups by CICC code for the
 * whole process. The instance methods work on the data set's current row, and a delete is refused
 * while that row has child accounts or postings. The static lookups go through a mutex-guarded
 * cache that is filled on demand from the global connection. On top of them, the account of a
 * customer or supplier is found or created under its parent account, in the transaction the caller
 * passes. TPlanoContas only forwards to these static methods.
 */
#include "records/ContasContabeis.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "commerce/CodDescBizObj.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Variant.h"
#include "data/ComandoSql.h"
#include "data/Connection.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace records {

using core::Variant;

const QString TContasContabeis::kMsgCICCNaoLocalizado = QStringLiteral(
    "Conta correspondente ao CICC %s não foi localizada. Por favor atualize o plano de contas e tente novamente");

namespace {

const QString kTabela = QStringLiteral("CONTAS_CONTABEIS");
// The CICC codes of the parent accounts for customers and suppliers. ObterContaPessoa also
// compares its parent with the first one to decide which kind of account it creates.
const QString kCICCClientes = QStringLiteral("1.1.02");
const QString kCICCFornecedores = QStringLiteral("2.1.01");

struct TContaCICC
{
    int id = 0;
    QString codigo;
};

// One cache for all threads; `contas` may be touched only with `trava` held. Entries have no
// expiry, so a change to an account in the table is not seen here until LimparCache runs.
struct TCache
{
    QMutex trava;
    QHash<QString, TContaCICC> contas; // by the trimmed code: " 1.1.02" and "1.1.02" are one account
};

// A function-local static is built on first use, and the language guarantees that this happens
// once even when several threads arrive together.
TCache& Cache()
{
    static TCache cache;
    return cache;
}

// Copies the entry out while the lock is held. A pointer into the hash could be invalidated by
// another thread's insert or clear as soon as the lock is released.
bool BuscarNoCache(const QString& cicc, TContaCICC& conta)
{
    TCache& cache = Cache();
    QMutexLocker lock(&cache.trava);
    const auto it = cache.contas.constFind(cicc.trimmed());
    if (it == cache.contas.constEnd())
        return false;
    conta = *it;
    return true;
}

// Tries the cache, then the database, which also fills the cache. A code that is not found raises
// and is not remembered, so the next call asks the database again and finds an account registered
// in the meantime.
TContaCICC ContaPorCICC(const QString& cicc)
{
    TContaCICC conta;
    if (BuscarNoCache(cicc, conta))
        return conta;
    if (!TContasContabeis::CarregarContaPorCICC(cicc, conta.id, conta.codigo))
        throw core::ERecNotFoundError(core::Format(TContasContabeis::kMsgCICCNaoLocalizado, cicc));
    return conta;
}

} // namespace

// ---- the module ----------------------------------------------------------------------------

namespace {

// ROW_ID goes with the insert: the module must know the key of the row it wrote.
const QStringList kColunasGravadas = {"ROW_ID", "CLASSIFICACAO", "CODIGO", "CONTA_MAE_ID",
                                      "DT_ABERTURA", "NOME", "TIPO", "CODIGO_CICC"};

} // namespace

TContasContabeis::TContasContabeis() : TDataSetBizObj(Tabela())
{
    Init();
}

TContasContabeis::TContasContabeis(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TDataSetBizObj(Tabela(), database, transaction)
{
    Init();
}

TContasContabeis::~TContasContabeis()
{
    qryDados.BeforePost = nullptr;
}

// UID, SISTEMA and INVISIVEL are read back with the row but are not among the written columns, so
// saving an account leaves them alone.
data::TTableDef TContasContabeis::Tabela()
{
    return {.selectList = QStringLiteral("*"),
            .fromClause = kTabela,
            .keyFields = {QStringLiteral("ROW_ID")},
            .statements = commerce::InstrucoesDeGravacao(
                kTabela, QStringLiteral("ROW_ID"), kColunasGravadas,
                QStringLiteral("select ROW_ID, CODIGO, NOME, DT_ABERTURA, TIPO, CLASSIFICACAO, CONTA_MAE_ID, UID, "
                               "CODIGO_CICC, SISTEMA, INVISIVEL from CONTAS_CONTABEIS where ROW_ID = :ROW_ID"))};
}

// Only sets up the key for new rows. Unlike TContas::Init it runs no search, so a caller has to
// open an account before using the current row.
void TContasContabeis::Init()
{
    data::GerarChaveAoInserir(qryDados, QStringLiteral("ROW_ID"), GetDatabase(), GetTransaction(),
                              QStringLiteral("GEN_CONTAS_CTB_ID"));
}

// Searches by CODIGO, the visible account code, while Existe takes a ROW_ID. The two keys are not
// interchangeable.
bool TContasContabeis::Localizar(const Variant& codigo)
{
    return OpenWhere(QStringLiteral("codigo = :CODIGO"), {{QStringLiteral("CODIGO"), codigo}});
}

// The flags have no effect here, and the list has no filter: it holds the whole chart.
bool TContasContabeis::AbrirTodos(const QString& orderBy, int /*flags*/)
{
    data::VerificarOrdem(orderBy);
    return OpenList(QString(), {}, orderBy.trimmed());
}

bool TContasContabeis::Existe(const Variant& rowId)
{
    if (rowId.isNull() || rowId.isEmpty())
        return false;
    return KeyExists(rowId);
}

int TContasContabeis::GetRowID()
{
    return FieldByName(QStringLiteral("ROW_ID")).AsInteger();
}

// Without a current row there is no ROW_ID to look for, so the answer is false without a query.
bool TContasContabeis::TemContasFilhas()
{
    if (IsEmpty())
        return false;
    return ExistsWhere(QStringLiteral("conta_mae_id = :CONTA_MAE_ID"), {{QStringLiteral("CONTA_MAE_ID"), GetRowID()}});
}

// A posting names one account on the debit side and one on the credit side, so the same ROW_ID is
// bound twice and a match on either side counts.
bool TContasContabeis::PossuiLancamentos()
{
    if (IsEmpty())
        return false;
    data::IniciarSeInativa(GetTransaction());
    platform::TIBSQL sql(GetDatabase(), GetTransaction());
    sql.SetSQL(QStringLiteral("select count(*) from contas_contabeis_lanc where conta_deb_id = :deb or conta_cred_id = :cred"));
    sql.ParamByName(QStringLiteral("deb")).SetValue(Variant(GetRowID()));
    sql.ParamByName(QStringLiteral("cred")).SetValue(Variant(GetRowID()));
    sql.ExecQuery();
    const bool possui = sql.Field(0).toInt() > 0;
    sql.Close();
    return possui;
}

// Both checks come before the delete, so a refusal leaves the row untouched and says which
// condition stopped it. When both hold, the child accounts are the ones reported.
void TContasContabeis::Delete()
{
    if (TemContasFilhas())
        throw core::EOperacaoInvalida(QStringLiteral("Não será possível exluir. Há contas filhas desta conta"));
    if (PossuiLancamentos())
        throw core::EOperacaoInvalida(QStringLiteral("Não é possível exluir. Há lançamentos feitos para esta conta"));
    TDataSetBizObj::Delete();
}

// Always queries the database, in the lookup transaction of the global connection and not in a
// caller's. An account that another transaction has not yet committed is therefore not found. On a
// miss it returns false and leaves `id` and `codigo` as they were.
bool TContasContabeis::CarregarContaPorCICC(const QString& cicc, int& id, QString& codigo)
{
    data::TConnection& conexao = data::Connection();
    platform::TIBTransaction* leitura = conexao.GetLookupTransaction();
    data::IniciarSeInativa(leitura);
    platform::TIBSQL sql(conexao.GetDatabase(), leitura);
    sql.SetSQL(QStringLiteral("select row_id, codigo from contas_contabeis where codigo_cicc = :codigo_cicc"));
    sql.ParamByName(QStringLiteral("codigo_cicc")).SetValue(Variant(cicc.trimmed()));
    sql.ExecQuery();
    if (sql.Eof()) {
        sql.Close();
        return false;
    }
    TContaCICC conta{sql.Field(0).toInt(), sql.Field(1).toString()};
    sql.Close();

    // The lock is taken only after the query has finished, so a slow read does not hold up threads
    // that find their code in the cache.
    TCache& cache = Cache();
    QMutexLocker lock(&cache.trava);
    // Another thread may have loaded it meanwhile: the first entry stays.
    if (!cache.contas.contains(cicc.trimmed()))
        cache.contas.insert(cicc.trimmed(), conta);
    id = conta.id;
    codigo = conta.codigo;
    return true;
}

int TContasContabeis::LocalizarIDPorCICC(const QString& cicc)
{
    return ContaPorCICC(cicc).id;
}

void TContasContabeis::LocalizarCodigoPorCICC(const QString& cicc, QString& codigo)
{
    codigo = ContaPorCICC(cicc).codigo;
}

// Finds or creates the account of one person. Its code is the parent's code plus the person's id
// padded to seven digits: parent code "1.2" and id 42 give "1.2.0000042". Because this code is
// derived, repeated calls arrive at the same row. The search and the insert run in the caller's
// transaction, so a new account is kept or undone with the caller's other work.
int TContasContabeis::ObterContaPessoa(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                       int pessoaId, const QString& contaMaeCICC)
{
    // Raises when the parent code is unknown, before the caller's transaction is touched. The
    // second lookup normally finds the entry this one cached.
    const int contaMaeId = LocalizarIDPorCICC(contaMaeCICC);
    QString codigoMae;
    LocalizarCodigoPorCICC(contaMaeCICC, codigoMae);
    const QString codigo = core::Format(QStringLiteral("%s.%.7d"), codigoMae, pessoaId);

    data::IniciarSeInativa(transaction);
    platform::TIBSQL busca(database, transaction);
    busca.SetSQL(core::Format(QStringLiteral("select row_id from %s where codigo = :codigo"), kTabela));
    busca.ParamByName(QStringLiteral("codigo")).SetValue(Variant(codigo));
    busca.ExecQuery();
    if (!busca.Eof()) {
        const int rowId = busca.Field(0).toInt();
        busca.Close();
        return rowId;
    }
    busca.Close();

    // Any parent other than the customers' one is treated as the suppliers'. Person 42 becomes
    // "C-0000042" of type "D" as a customer and "F-0000042" of type "C" as a supplier.
    const bool cliente = contaMaeCICC == kCICCClientes;
    platform::TIBSQL insercao(database, transaction);
    // ROW_ID is not in the column list, so the database supplies it and "returning" hands it back.
    insercao.SetSQL(core::Format(QStringLiteral("insert into %s"), kTabela) +
                    QStringLiteral("(codigo, nome, dt_abertura, tipo, classificacao, conta_mae_id, sistema, invisivel)"
                                   "values"
                                   "(:codigo, :nome, current_date, :tipo, 'A', :conta_mae_id, 'T', 'T') returning row_id"));
    insercao.ParamByName(QStringLiteral("codigo")).SetValue(Variant(codigo));
    insercao.ParamByName(QStringLiteral("nome"))
        .SetValue(Variant(core::Format(cliente ? QStringLiteral("C-%.7d") : QStringLiteral("F-%.7d"), pessoaId)));
    insercao.ParamByName(QStringLiteral("tipo")).SetValue(Variant(cliente ? QStringLiteral("D") : QStringLiteral("C")));
    insercao.ParamByName(QStringLiteral("conta_mae_id")).SetValue(Variant(contaMaeId));
    insercao.ExecQuery();
    const int rowId = insercao.Field(0).toInt();
    insercao.Close();
    return rowId;
}

int TContasContabeis::ObterContaCliente(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                        int clienteId)
{
    return ObterContaPessoa(database, transaction, clienteId, kCICCClientes);
}

int TContasContabeis::ObterContaFornecedor(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                           int fornecedorId)
{
    return ObterContaPessoa(database, transaction, fornecedorId, kCICCFornecedores);
}

// Needed after the chart of accounts changes; the next lookup of each code then reads the database
// again.
void TContasContabeis::LimparCache()
{
    TCache& cache = Cache();
    QMutexLocker lock(&cache.trava);
    cache.contas.clear();
}

int TContasContabeis::ContasEmCache()
{
    TCache& cache = Cache();
    QMutexLocker lock(&cache.trava);
    return static_cast<int>(cache.contas.size());
}

// ---- TPlanoContas -------------------------------------------------------------------------

int TPlanoContas::LocalizarIDPorCICC(const QString& cicc)
{
    // Adds no logic of its own: the cache, and the exception for an unknown code, are those of
    // TContasContabeis.
    return TContasContabeis::LocalizarIDPorCICC(cicc);
}

int TPlanoContas::ObterContaCliente(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                    int clienteId)
{
    return TContasContabeis::ObterContaCliente(database, transaction, clienteId);
}

int TPlanoContas::ObterContaFornecedor(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                       int fornecedorId)
{
    return TContasContabeis::ObterContaFornecedor(database, transaction, fornecedorId);
}

} // namespace records
