/*
 * Runs SQL with named values for the data modules: opening queries, executing commands, reading
 * single values or rows, drawing generator numbers, and guarding work with transactions and
 * savepoints. Most paths go through Executar, which starts an inactive transaction but leaves
 * ending it to the caller. ExecutarEmTransacaoPropria is the exception, since it commits or rolls
 * back a transaction of its own. TSavepoint undoes its work on destruction unless Liberar was
 * called.
 */
#include "data/ComandoSql.h"

#include <QRegularExpression>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/Rounding.h"
#include "data/Connection.h"
#include "platform/IBSQL.h"

namespace data {

core::Variant ValorCentavos(double valor)
{
    return core::Variant(core::RoundCents(valor));
}

void IniciarSeInativa(platform::TIBTransaction* transacao)
{
    // A transaction already under way is joined, not restarted. One started here stays open until
    // the caller ends it.
    if (!transacao->InTransaction())
        transacao->StartTransaction();
}

IConsultaPtr AbrirConsulta(IConnectionSession& sessao, const QString& sql, const TParamValues& valores)
{
    IniciarSeInativa(sessao.GetTransaction());
    IConsultaPtr q = sessao.NewConsulta();
    // The text comes first because the parameters looked up below are those named in it.
    q->GetSQL().SetText(sql);
    for (const auto& [nome, valor] : valores)
        q->ParamByName(nome).SetValue(valor);
    q->Open();
    return q;
}

namespace {

// Runs the statement with the values bound, the transaction started when inactive; a
// SELECT is left on its first row.
void Executar(platform::TIBSQL& comando, platform::TIBTransaction* transacao, const QString& sql,
              const TParamValues& valores)
{
    comando.SetSQL(sql);
    for (const auto& [nome, valor] : valores)
        comando.ParamByName(nome).SetValue(valor);
    IniciarSeInativa(transacao);
    comando.ExecQuery();
}

} // namespace

void ExecutarEmTransacaoPropria(platform::TIBDatabase* database, const QString& parametros,
                                const std::function<void(platform::TIBTransaction&)>& trabalho)
{
    platform::TIBTransaction propria(database);
    if (!parametros.isEmpty())
        propria.SetParams(SplitTransactionParams(parametros));
    // Started outside the try block: if starting fails, there is no work to roll back.
    propria.StartTransaction();
    try {
        trabalho(propria);
        propria.Commit();
    } catch (...) {
        // The work may already have ended the transaction itself, so its state is checked before
        // rolling back.
        if (propria.InTransaction()) {
            try {
                // A failed rollback is swallowed so that the rethrow below reports the original
                // error.
                propria.Rollback();
            } catch (...) {
            }
        }
        throw;
    }
}

TLinhasAlteradas::TLinhasAlteradas(std::unique_ptr<platform::TIBSQL> comando) : m_comando(std::move(comando)) {}
// Defined here, where TIBSQL is a complete type, as destroying the unique_ptr requires.
TLinhasAlteradas::TLinhasAlteradas(TLinhasAlteradas&&) noexcept = default;
TLinhasAlteradas& TLinhasAlteradas::operator=(TLinhasAlteradas&&) noexcept = default;
TLinhasAlteradas::~TLinhasAlteradas() = default;

TLinhasAlteradas::operator int() const
{
    // The count is requested only when a caller converts the result to int. A moved-from object
    // holds no statement and gives -1.
    return m_comando ? m_comando->RowsAffected() : -1;
}

TLinhasAlteradas ExecutarComando(platform::TIBDatabase* database, platform::TIBTransaction* transacao,
                                 const QString& sql, const TParamValues& valores)
{
    auto comando = std::make_unique<platform::TIBSQL>(database, transacao);
    Executar(*comando, transacao, sql, valores);
    // Closed but kept alive inside the result, which still needs the statement for RowsAffected.
    comando->Close();
    return TLinhasAlteradas(std::move(comando));
}

namespace {

// The generator's name goes into the text (a name cannot be bound): a plain identifier only.
void ValidarGerador(const QString& gerador)
{
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!identificador.match(gerador).hasMatch())
        throw core::EArgumentoInvalido(QStringLiteral("Gerador inválido: %s"), gerador);
}

} // namespace

core::Variant ProximoValorGerador(platform::TIBDatabase* database, platform::TIBTransaction* transacao,
                                  const QString& gerador)
{
    ValidarGerador(gerador);
    // gen_id advances the generator and returns the new value. Generators stand outside
    // transaction control, so a rollback does not give the number back and leaves a gap.
    return ValorEscalar(database, transacao, QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(gerador));
}

int64_t ReservarValoresGerador(platform::TIBDatabase* database, platform::TIBTransaction* transacao,
                               const QString& gerador, int quantidade)
{
    ValidarGerador(gerador);
    if (quantidade < 1)
        throw core::EArgumentoInvalido(QStringLiteral("Quantidade inválida: %d"), quantidade);
    // The result is the last number of the reserved block: with the generator at 100 and a
    // quantity of 5 it returns 105, and the caller owns 101 to 105. The cast gives the parameter a
    // definite type.
    return ValorEscalar(database, transacao,
                        QStringLiteral("select gen_id(%1, cast(:quantidade as bigint)) from rdb$database").arg(gerador),
                        {{QStringLiteral("quantidade"), core::Variant(quantidade)}})
        .toInt64();
}

void GerarChaveAoInserir(platform::TDataSet& dataSet, const QString& chave, platform::TIBDatabase* database,
                         platform::TIBTransaction* transacao, const QString& gerador)
{
    // The handler keeps a reference to the data set and the raw database and transaction pointers,
    // so these must still exist whenever a record is posted.
    dataSet.BeforePost = [&dataSet, chave, database, transacao, gerador] {
        platform::TField& campo = dataSet.FieldByName(chave);
        // Only a new record with a blank key draws a number; a key already filled in is kept, and
        // editing never changes one.
        if (dataSet.State() == core::DataSetState::Insert && (campo.IsNull() || campo.AsString().trimmed().isEmpty()))
            campo.SetValue(ProximoValorGerador(database, transacao, gerador));
    };
}

bool ChaveInteira(const core::Variant& valor, int& chave)
{
    if (valor.isNull() || valor.isEmpty())
        return false;
    bool ok = false;
    // "12 " gives 12, while "12.5" or "abc" returns false and leaves chave at 0. For a null value
    // chave is not touched at all.
    chave = valor.toString().trimmed().toInt(&ok);
    return ok;
}

core::Variant ValorEscalar(platform::TIBDatabase* database, platform::TIBTransaction* transacao, const QString& sql,
                           const TParamValues& valores)
{
    platform::TIBSQL comando(database, transacao);
    Executar(comando, transacao, sql, valores);
    // No row and a null first column both come back as null; PrimeiraLinha tells them apart.
    // Further rows are ignored.
    const core::Variant valor = comando.Eof() ? core::Variant::null() : comando.Field(0);
    comando.Close();
    return valor;
}

std::optional<std::vector<core::Variant>> PrimeiraLinha(platform::TIBDatabase* database,
                                                        platform::TIBTransaction* transacao, const QString& sql,
                                                        const TParamValues& valores)
{
    platform::TIBSQL comando(database, transacao);
    Executar(comando, transacao, sql, valores);
    // Stays without a value when the statement returns no row.
    std::optional<std::vector<core::Variant>> linha;
    if (!comando.Eof())
        linha = comando.Row();
    comando.Close();
    return linha;
}

TSavepoint::TSavepoint(platform::TIBDatabase* database, platform::TIBTransaction* transacao, const QString& nome,
                       const QString& descricao)
    : m_database(database), m_transacao(transacao), m_nome(nome), m_descricao(descricao)
{
    ExecutarComando(m_database, m_transacao, QStringLiteral("SAVEPOINT ") + m_nome);
    // Set only after the savepoint exists, so the destructor never rolls back to one that was not
    // created.
    m_ativo = true;
}

TSavepoint::~TSavepoint()
{
    if (!m_ativo)
        return;
    // An exception must not escape a destructor, as it would end the program, so failures are
    // logged instead.
    try {
        ExecutarComando(m_database, m_transacao, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_nome);
        // Rolling back to a savepoint undoes the later work but keeps the savepoint itself, so it
        // is released separately. ONLY leaves savepoints created after it alone.
        ExecutarComando(m_database, m_transacao, QStringLiteral("RELEASE SAVEPOINT ") + m_nome + QStringLiteral(" ONLY"));
    } catch (const core::Exception& e) {
        core::Logger()->Error(QStringLiteral("Falha ao desfazer ") + m_descricao + QStringLiteral(": ") + e.message());
    } catch (const std::exception& e) {
        core::Logger()->Error(QStringLiteral("Falha ao desfazer ") + m_descricao + QStringLiteral(": ") +
                              QString::fromUtf8(e.what()));
    }
}

void TSavepoint::Liberar()
{
    ExecutarComando(m_database, m_transacao, QStringLiteral("RELEASE SAVEPOINT ") + m_nome + QStringLiteral(" ONLY"));
    // Reached only when the release succeeds; if it raises, the destructor still attempts the
    // rollback.
    m_ativo = false;
}

} // namespace data
