/*
 * Tracks whether the database connection is lost and brings it back. Falhou recognises the loss,
 * sets m_perdida and starts the timer; the ticks and Liberar both retry through TentarReconectar,
 * which clears the flag and stops the timer on success.
 */
#include "sale/ConexaoVenda.h"

#include <QTime>
#include <QTimer>
#include <algorithm>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "data/Connection.h"
#include "platform/DbTypes.h"

namespace sale {

TConexaoVenda::TConexaoVenda(QObject* dono, TTela tela) : m_tela(std::move(tela)), m_timer(new QTimer(dono))
{
    m_timer->setInterval(5000);
    QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { Tick(); });
}

void TConexaoVenda::SetIntervalo(int milissegundos)
{
    // A zero interval would make QTimer fire on every pass of the event loop, so 1 ms is the
    // minimum.
    m_timer->setInterval(std::max(1, milissegundos));
}

int TConexaoVenda::Intervalo() const
{
    return m_timer->interval();
}

QString TConexaoVenda::ComEntrada(const QString& texto, const QString& entrada)
{
    return entrada.isEmpty() ? texto : texto + kMsgDigitadoNaoRegistrado.arg(entrada);
}

bool TConexaoVenda::Falhou(const std::exception& erro, const QString& entrada)
{
    // Already known as lost: the error counts as handled, without a second message.
    if (m_perdida)
        return true;
    if (!data::ConnectionCreated())
        return false;
    // The error may reach here wrapped or already told (a failed closing): the connection knows.
    const auto* banco = dynamic_cast<const platform::EDatabaseError*>(&erro);
    bool perdida = banco && banco->IsConnectionLost();
    // Asking the connection can itself fail; that is logged, and the verdict from the exception
    // type stands.
    try {
        perdida = perdida || data::Connection().ConnectionLost();
    } catch (const std::exception& outro) {
        core::Logger()->LogException(outro);
    }
    if (!perdida)
        return false;
    m_perdida = true;
    core::Logger()->Error(QStringLiteral("Conexão com o servidor do banco de dados perdida: ") +
                          core::ExceptionMessage(erro));
    m_tela.aviso(kAvisoSemConexao);
    m_timer->start();
    m_tela.mensagem(ComEntrada(kMsgConexaoPerdida, entrada));
    return true;
}

bool TConexaoVenda::Liberar(const QString& entrada)
{
    // Without a loss no reconnection is tried; during one, the operator's action itself triggers
    // an attempt.
    if (!m_perdida || TentarReconectar())
        return true;
    m_tela.mensagem(ComEntrada(kMsgSemConexao, entrada));
    return false;
}

bool TConexaoVenda::TentarReconectar()
{
    if (!m_perdida)
        return true;
    try {
        data::Connection().Reattach();
    } catch (const std::exception& erro) {
        core::Logger()->Warn(QStringLiteral("O servidor do banco de dados ainda não responde: ") +
                             core::ExceptionMessage(erro));
        m_tela.aviso(kAvisoSemConexao);
        // The flag and the timer stay as they are, so the next tick tries again.
        return false;
    }
    m_perdida = false;
    m_timer->stop();
    m_tela.aviso(kAvisoConexaoRestabelecida.arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
    return true;
}

void TConexaoVenda::Tick()
{
    // A busy screen skips this tick only; the timer keeps running.
    if (m_tela.livre && !m_tela.livre())
        return;
    TentarReconectar();
}

} // namespace sale
