#pragma once
// One-off statements of the register modules, run in the caller's transaction with their
// values bound, and the savepoint that makes a row and what goes with it one unit.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Variant.h"
#include "data/Consulta.h"
#include "data/DataSetBizObj.h"
#include "platform/Database.h"

namespace platform {
class TIBSQL;
}

namespace data {

class IConnectionSession;

// Starts the transaction unless it is active already.
void IniciarSeInativa(platform::TIBTransaction* transacao);
// A query of the session with the values bound, opened on its first row (the session's
// transaction started when inactive).
IConsultaPtr AbrirConsulta(IConnectionSession& sessao, const QString& sql, const TParamValues& valores = {});
// The rows a statement changed, asked of the server only when read as a number: through a
// server the question is a round trip of its own, and most commands never ask it. It keeps
// the statement until then; dropped unread, it asks nothing.
class TLinhasAlteradas
{
public:
    explicit TLinhasAlteradas(std::unique_ptr<platform::TIBSQL> comando);
    TLinhasAlteradas(TLinhasAlteradas&&) noexcept;
    TLinhasAlteradas& operator=(TLinhasAlteradas&&) noexcept;
    ~TLinhasAlteradas();
    operator int() const; // read as the count where it is read

private:
    std::unique_ptr<platform::TIBSQL> m_comando;
};

// Runs the statement with the values bound (the transaction started when inactive).
// Returns the rows the statement changed.
TLinhasAlteradas ExecutarComando(platform::TIBDatabase* database, platform::TIBTransaction* transacao,
                                 const QString& sql, const TParamValues& valores = {});
// The money bind: an amount of money brought to the cent (core::RoundCents) as the statement
// gets it, so the column holds whole cents and not the binary remainder of the sums before it.
core::Variant ValorCentavos(double valor);

// The first field of the statement's first row; Null when it returns none.
core::Variant ValorEscalar(platform::TIBDatabase* database, platform::TIBTransaction* transacao, const QString& sql,
                           const TParamValues& valores = {});

// The statement's first row, field by field; none when it returns no row.
std::optional<std::vector<core::Variant>> PrimeiraLinha(platform::TIBDatabase* database,
                                                        platform::TIBTransaction* transacao, const QString& sql,
                                                        const TParamValues& valores = {});

// Runs `trabalho` on a transaction of its own on `database`, started with `parametros` (comma
// separated; empty: the defaults) and committed at once; on an error it is rolled back and
// the error raised again. For what must stay whatever becomes of the caller's transaction.
void ExecutarEmTransacaoPropria(platform::TIBDatabase* database, const QString& parametros,
                                const std::function<void(platform::TIBTransaction&)>& trabalho);

// The next value of the generator (increment 1), drawn in the transaction; a value drawn is
// never given back. The name must be an identifier (core::EArgumentoInvalido otherwise).
core::Variant ProximoValorGerador(platform::TIBDatabase* database, platform::TIBTransaction* transacao,
                                  const QString& gerador);
// The last of `quantidade` consecutive values drawn from the generator at once (the first is
// that minus quantidade - 1): one statement for a batch of rows. Quantidade must be above 0.
int64_t ReservarValoresGerador(platform::TIBDatabase* database, platform::TIBTransaction* transacao,
                               const QString& gerador, int quantidade);
// A new row of the dataset posted without a value (Null or blank) in the key column takes
// the generator's next value first (the dataset's BeforePost handler).
void GerarChaveAoInserir(platform::TDataSet& dataSet, const QString& chave, platform::TIBDatabase* database,
                         platform::TIBTransaction* transacao, const QString& gerador);
// The whole-number key a variant holds: false for Null, an empty text or no whole number,
// so such a key finds no row instead of failing a conversion.
bool ChaveInteira(const core::Variant& valor, int& chave);

// Work written all or nothing inside the caller's transaction: a savepoint is taken at
// creation; leaving the scope without Liberar (an exception on the way) rolls back to it,
// so the caller's earlier work in the transaction stays. A failure of that rollback is
// logged as "Falha ao desfazer <descricao>: <message>", never raised from the destructor.
class TSavepoint
{
public:
    TSavepoint(platform::TIBDatabase* database, platform::TIBTransaction* transacao, const QString& nome,
               const QString& descricao);
    ~TSavepoint();
    TSavepoint(const TSavepoint&) = delete;
    TSavepoint& operator=(const TSavepoint&) = delete;

    // Keeps the work: the savepoint is released.
    void Liberar();

private:
    platform::TIBDatabase* m_database;
    platform::TIBTransaction* m_transacao;
    QString m_nome;
    QString m_descricao;
    bool m_ativo = false;
};

} // namespace data
