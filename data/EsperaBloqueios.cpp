#include "data/EsperaBloqueios.h"

#include <ibase.h>

#include "platform/Database.h"

namespace data {

namespace {

// A line's name in lower case without the "isc_tpb_" prefix, and its value after "=".
void LerLinha(const QString& linha, QString& nome, QString& valor)
{
    const QString texto = linha.trimmed();
    const qsizetype igual = texto.indexOf(u'=');
    nome = (igual < 0 ? texto : texto.left(igual)).trimmed().toLower();
    valor = igual < 0 ? QString() : texto.mid(igual + 1).trimmed();
    if (nome.startsWith(QLatin1String("isc_tpb_")))
        nome = nome.mid(8);
}

} // namespace

bool EsperaBloqueios(platform::TIBTransaction& transaction)
{
    bool readCommitted = false;
    bool espera = true; // the engine's default
    QString nome, valor;
    for (const QString& linha : transaction.Params()) {
        LerLinha(linha, nome, valor);
        if (nome == QLatin1String("read_committed"))
            readCommitted = true;
        else if (nome == QLatin1String("concurrency") || nome == QLatin1String("consistency"))
            readCommitted = false;
        else if (nome == QLatin1String("nowait"))
            espera = false;
        else if (nome == QLatin1String("wait"))
            espera = true;
    }
    return readCommitted && espera;
}

int TempoLimiteBloqueio(platform::TIBTransaction& transaction)
{
    int segundos = 0;
    QString nome, valor;
    for (const QString& linha : transaction.Params()) {
        LerLinha(linha, nome, valor);
        if (nome == QLatin1String("lock_timeout"))
            segundos = qMax(0, valor.toInt());
    }
    return segundos;
}

TEsperaConflito::TEsperaConflito(platform::TIBTransaction* transaction) : m_transaction(transaction)
{
    m_inicio.start();
}

bool TEsperaConflito::Repetir(const platform::EDatabaseError& e)
{
    ++m_vez;
    // The version of the row the statement was reading vanished under it: a rolled-back
    // station's version being removed at that moment. The statement changed nothing; run
    // again it reads the row afresh, whatever the transaction's lock mode.
    if (m_transaction && e.HasGdsCode(isc_no_cur_rec))
        return m_vez < kEsperasMax;
    // A wait that ran out of time is not run again.
    if (!m_transaction || !e.HasGdsCode(isc_update_conflict) || e.HasGdsCode(isc_lock_timeout) ||
        !EsperaBloqueios(*m_transaction))
        return false;
    const int segundos = TempoLimiteBloqueio(*m_transaction);
    if (segundos > 0)
        return m_inicio.elapsed() < segundos * qint64(1000);
    return m_vez < kEsperasMax;
}

} // namespace data
