#pragma once
// The main of a benchmark that drives widgets (one application object, offscreen unless the
// environment names another platform) and the key and paint helpers such benchmarks share.
#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include "ui/PinturaTela.h"

namespace bench {

// What the event loop does after the keys: posted layout requests and the pending repaint of
// the regions the form marked dirty (never a forced repaint of the whole window, which would
// hide whether the form repaints only what changed). Counts the paints of what it watches.
class ContaPinturas : public QObject
{
public:
    int pinturas = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++pinturas;
        return false;
    }
};

inline void PintarPendente()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// A key pressed and released on the widget.
inline void Tecla(QWidget& form, int tecla, const QString& texto)
{
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(&form, &press);
    QKeyEvent release(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
    QCoreApplication::sendEvent(&form, &release);
}

inline int RunWidgetBenchmarks(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ui::AjustarPinturaTela(); // as the program paints
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
