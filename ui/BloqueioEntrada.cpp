/*
 * Holds back keyboard, mouse and touch input for the whole application through one event filter on
 * the QCoreApplication, and runs timed polls under that hold. The filter's existence is the
 * blocked state: Definir creates or destroys it and Bloqueada only tests for it. Aguardar opens a
 * wait on its first call and pumps a local event loop on each poll; eventFilter, called from
 * inside that loop, records Esc and ends the poll early. The wait's state is one static record, so
 * a series of Aguardar calls has to be closed with TerminarEspera.
 */
#include "ui/BloqueioEntrada.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <memory>

namespace ui {

namespace {

std::unique_ptr<TBloqueioEntrada>& Filtro()
{
    static std::unique_ptr<TBloqueioEntrada> filtro;
    return filtro;
}

// The wait in course: whether it set the block itself, Esc seen, the loop of its poll.
struct TEspera
{
    bool emCurso = false;
    bool bloqueouPropria = false;
    bool esc = false;
    QEventLoop* laco = nullptr;
};

TEspera& Espera()
{
    static TEspera espera;
    return espera;
}

bool EventoDeEntrada(QEvent::Type tipo)
{
    switch (tipo) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

} // namespace

// Holds are not counted: blocking twice keeps the same filter, and a single release ends it.
void TBloqueioEntrada::Definir(bool bloquear)
{
    auto& filtro = Filtro();
    if (bloquear && !filtro && QCoreApplication::instance()) {
        filtro = std::make_unique<TBloqueioEntrada>();
        QCoreApplication::instance()->installEventFilter(filtro.get());
    } else if (!bloquear && filtro) {
        if (QCoreApplication* aplicacao = QCoreApplication::instance()) {
            // What was typed while held and still waits in the queue goes to the filter now:
            // swallowed, never played as commands once the screen is free.
            static bool descartando = false;
            // Delivering the queued events can run code that calls Definir(false) again. That
            // nested call stops here, so the filter is not destroyed while the outer call still
            // needs it.
            if (descartando)
                return;
            descartando = true;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            descartando = false;
            aplicacao->removeEventFilter(filtro.get());
        }
        filtro.reset();
    }
}

bool TBloqueioEntrada::Bloqueada()
{
    return static_cast<bool>(Filtro());
}

bool TBloqueioEntrada::Aguardar(int milissegundos)
{
    TEspera& espera = Espera();
    if (!QCoreApplication::instance()) {
        if (milissegundos > 0)
            QThread::msleep(static_cast<unsigned long>(milissegundos));
        return false;
    }
    if (!espera.emCurso) {
        espera.emCurso = true;
        // Esc swallowed under a block outside any wait also sets this flag, so a new wait has to
        // clear it.
        espera.esc = false;
        // Read before Definir(true), after which Bloqueada() would be true whoever set the block.
        espera.bloqueouPropria = !Bloqueada();
        if (espera.bloqueouPropria)
            Definir(true);
    }
    if (espera.esc || milissegundos <= 0)
        return espera.esc;
    QElapsedTimer relogio;
    relogio.start();
    {
        QEventLoop laco;
        // The loop is the timer's context object, so a timer still pending when Esc ends the poll
        // goes away with the loop.
        QTimer::singleShot(milissegundos, &laco, &QEventLoop::quit);
        espera.laco = &laco;
        laco.exec();
        // Cleared while the loop still exists, because eventFilter calls quit through this
        // pointer.
        espera.laco = nullptr;
    }
    // A loop ended early by the program's exit: the rest is slept, never spun.
    const qint64 resto = milissegundos - relogio.elapsed();
    if (!espera.esc && resto > 0)
        QThread::msleep(static_cast<unsigned long>(resto));
    return espera.esc;
}

void TBloqueioEntrada::TerminarEspera()
{
    TEspera& espera = Espera();
    if (!espera.emCurso)
        return;
    // Closed before Definir(false), which processes events: a nested TerminarEspera then finds no
    // wait and returns.
    espera.emCurso = false;
    espera.esc = false;
    if (espera.bloqueouPropria)
        Definir(false);
    espera.bloqueouPropria = false;
}

bool TBloqueioEntrada::eventFilter(QObject* objeto, QEvent* evento)
{
    const QEvent::Type tipo = evento->type();
    if (EventoDeEntrada(tipo)) {
        if (tipo == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
            TEspera& espera = Espera();
            espera.esc = true;
            if (espera.laco)
                espera.laco->quit();
        }
        return true;
    }
    return QObject::eventFilter(objeto, evento);
}

} // namespace ui
