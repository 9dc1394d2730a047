/*
 * Works off a queue by timer. Each tick stops the timer, issues one entry through the callbacks in
 * m_fila, and starts the count again, whether the issue succeeded or failed. Atualizar starts and
 * stops the timer and notes the start time, from which MostrarContagem works out the seconds left.
 */
#include "sale/RoboRomaneio.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "core/Logger.h"

namespace sale {

TRoboRomaneio::TRoboRomaneio(QLineEdit* quantidade, QLineEdit* contagem, bool permitido, int intervaloSegundos,
                             TFila fila, QObject* pai)
    : QObject(pai)
    , m_permitido(permitido)
    , m_quantidade(quantidade)
    , m_contagem(contagem)
    , m_fila(std::move(fila))
    , m_timer(new QTimer(this))
{
    if (permitido) {
        // An interval of 0 or less becomes 1 second, because a zero interval would make the timer
        // fire on each pass of the event loop.
        m_timer->setInterval(std::max(1, intervaloSegundos) * 1000);
        connect(m_timer, &QTimer::timeout, this, [this] { Emitir(); });
    }
}

void TRoboRomaneio::Atualizar(bool rodar)
{
    // Restarting a running timer at every state change would never let it fire.
    if (rodar && !m_timer->isActive()) {
        m_timer->start();
        m_ultimaExecucao = m_fila.agora();
    } else if (!rodar) {
        m_timer->stop();
    }
    const QColor cor = rodar ? QColor(92, 203, 80) : QColor(Qt::green);
    for (QLineEdit* e : {m_quantidade, m_contagem}) {
        // Every state change lands here; a palette set again re-resolves and repaints.
        if (e->palette().color(QPalette::Base) == cor)
            continue;
        QPalette p = e->palette();
        p.setColor(QPalette::Base, cor);
        e->setPalette(p);
    }
}

bool TRoboRomaneio::Rodando() const
{
    return m_timer->isActive();
}

void TRoboRomaneio::Emitir()
{
    // Stopped first so that no tick can arrive while the issue runs, and so that the restart below
    // finds an idle timer and begins a full interval.
    Atualizar(false);
    m_contagem->setText(QStringLiteral("0s"));
    try {
        if (m_fila.emitir)
            m_fila.emitir();
    } catch (const std::exception& erro) {
        // A failed issue stays queued for the next tick.
        core::Logger()->LogException(erro);
    }
    m_ultimaExecucao = m_fila.agora();
    Atualizar(true);
}

void TRoboRomaneio::EmitirForcado()
{
    // Leaves the timer and its count as they are. Nothing is caught here: a failure goes to the
    // caller and the pending number is not refreshed.
    if (m_fila.emitirForcado)
        m_fila.emitirForcado();
    MostrarPendentes();
}

void TRoboRomaneio::MostrarContagem()
{
    if (!m_permitido)
        return;
    MostrarPendentes();
    if (m_timer->isActive()) {
        // Whole seconds only: with a 30 s interval and 12400 ms gone, 12 is subtracted and the
        // field shows 18s.
        const int64_t passados = (m_fila.agora() - m_ultimaExecucao) / 1000;
        m_contagem->setText(QStringLiteral("%1s").arg(m_timer->interval() / 1000 - passados));
    }
}

void TRoboRomaneio::MostrarPendentes()
{
    if (m_permitido && m_fila.pendentes)
        m_quantidade->setText(QString::number(m_fila.pendentes()));
}

} // namespace sale
