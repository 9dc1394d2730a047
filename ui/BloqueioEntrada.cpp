#include "ui/BloqueioEntrada.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>

namespace ui {

namespace {

std::unique_ptr<TBloqueioEntrada>& Filtro()
{
    static std::unique_ptr<TBloqueioEntrada> filtro;
    return filtro;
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

void TBloqueioEntrada::Definir(bool bloquear)
{
    auto& filtro = Filtro();
    if (bloquear && !filtro && QCoreApplication::instance()) {
        filtro = std::make_unique<TBloqueioEntrada>();
        QCoreApplication::instance()->installEventFilter(filtro.get());
    } else if (!bloquear && filtro) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(filtro.get());
        filtro.reset();
    }
}

bool TBloqueioEntrada::Bloqueada()
{
    return static_cast<bool>(Filtro());
}

bool TBloqueioEntrada::eventFilter(QObject* objeto, QEvent* evento)
{
    if (EventoDeEntrada(evento->type()))
        return true;
    return QObject::eventFilter(objeto, evento);
}

} // namespace ui
