#include "records/ContasContabeis.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/Variant.h"
#include "data/Connection.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace records {

using core::Variant;

const QString TContasContabeis::kMsgCICCNaoLocalizado = QStringLiteral(
    "Conta correspondente ao CICC %s não foi localizada. Por favor atualize o plano de contas e tente novamente");

namespace {

const QString kTabela = QStringLiteral("CONTAS_CONTABEIS");
const QString kCICCClientes = QStringLiteral("1.1.02");
const QString kCICCFornecedores = QStringLiteral("2.1.01");

struct TContaCICC
{
    int id = 0;
    QString codigo;
};

struct TCache
{
    QMutex trava;
    QHash<QString, TContaCICC> contas; // by the code as the caller gave it
};

TCache& Cache()
{
    static TCache cache;
    return cache;
}

bool BuscarNoCache(const QString& cicc, TContaCICC& conta)
{
    TCache& cache = Cache();
    QMutexLocker lock(&cache.trava);
    const auto it = cache.contas.constFind(cicc);
    if (it == cache.contas.constEnd())
        return false;
    conta = *it;
    return true;
}

TContaCICC ContaPorCICC(const QString& cicc)
{
    TContaCICC conta;
    if (BuscarNoCache(cicc, conta))
        return conta;
    if (!TContasContabeis::CarregarContaPorCICC(cicc, conta.id, conta.codigo))
        throw core::ERecNotFoundError(core::Format(TContasContabeis::kMsgCICCNaoLocalizado, cicc));
    return conta;
}

void Iniciar(platform::TIBTransaction* transaction)
{
    if (!transaction->InTransaction())
        transaction->StartTransaction();
}

} // namespace

bool TContasContabeis::CarregarContaPorCICC(const QString& cicc, int& id, QString& codigo)
{
    data::TConnection& conexao = data::Connection();
    platform::TIBTransaction* leitura = conexao.GetLookupTransaction();
    Iniciar(leitura);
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

    TCache& cache = Cache();
    QMutexLocker lock(&cache.trava);
    // Another thread may have loaded it meanwhile: the first entry stays.
    if (!cache.contas.contains(cicc))
        cache.contas.insert(cicc, conta);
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

int TContasContabeis::ObterContaPessoa(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                       int pessoaId, const QString& contaMaeCICC)
{
    const int contaMaeId = LocalizarIDPorCICC(contaMaeCICC);
    QString codigoMae;
    LocalizarCodigoPorCICC(contaMaeCICC, codigoMae);
    const QString codigo = core::Format(QStringLiteral("%s.%.7d"), codigoMae, pessoaId);

    Iniciar(transaction);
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

    const bool cliente = contaMaeCICC == kCICCClientes;
    platform::TIBSQL insercao(database, transaction);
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
