#pragma once
// A statement that changes a row another station holds. In a read-committed transaction
// that waits for locks ("wait"), the engine lets the statement wait until the other
// station's transaction ends; when that station commits, the wait ends with an update
// conflict, although the row is free by then. Run again, the statement sees the committed
// value (a guard in its WHERE sees the other station's change). Esperando runs it again
// in that case only, within the transaction's lock time-out ("lock_timeout=N": the rounds
// stop once N seconds have passed since the first; without a time-out after
// kEsperasMax rounds). A snapshot transaction would meet the same conflict again and a
// "nowait" one reports it to its caller, so for them, as for every other error, the
// error goes through unchanged. One more case runs again in any transaction: the engine's
// "no current record for fetch operation", when the row version being read was removed
// by the clean-up of a rolled-back station's change (the statement changed nothing).
#include <QElapsedTimer>

#include "platform/DbTypes.h"

namespace platform {
class TIBTransaction;
} // namespace platform

namespace data {

// Each further round means another station changed the row and committed first; without a
// time-out the bound only keeps a misbehaving server from looping here.
constexpr int kEsperasMax = 100;

// Whether the transaction's lines make it read-committed and waiting (the engine's default
// when neither "wait" nor "nowait" is given).
bool EsperaBloqueios(platform::TIBTransaction& transaction);

// The seconds of the transaction's "lock_timeout=N" line; 0 when it has none.
int TempoLimiteBloqueio(platform::TIBTransaction& transaction);

// The rounds of one statement.
class TEsperaConflito
{
public:
    explicit TEsperaConflito(platform::TIBTransaction* transaction);
    // After the statement failed with `e`: whether to run it again.
    bool Repetir(const platform::EDatabaseError& e);

private:
    platform::TIBTransaction* m_transaction;
    QElapsedTimer m_inicio;
    int m_vez = 0;
};

// Runs `comando` (the statement, in `transaction`) and again after each update conflict
// that a waiting read-committed transaction reports; its result.
template <typename F>
auto Esperando(platform::TIBTransaction* transaction, F&& comando) -> decltype(comando())
{
    TEsperaConflito espera(transaction);
    for (;;) {
        try {
            return comando();
        } catch (const platform::EDatabaseError& e) {
            if (!espera.Repetir(e))
                throw;
        }
    }
}

} // namespace data
