#pragma once
// The program's keyboard and mouse held while the card-payment client carries the dialogue:
// input events to any window of the program are swallowed until released, those still queued
// at the release included, so nothing typed meanwhile is played afterwards. Windows opened
// while it holds (a message the operator must acknowledge) are released by the caller first.
// A wait for the client keeps the screen alive under the same hold, Esc telling it to stop.
#include <QObject>

namespace ui {

class TBloqueioEntrada : public QObject
{
public:
    // Blocks (true) or releases (false) the input of the whole application.
    static void Definir(bool bloquear);
    static bool Bloqueada();

    // One poll of a wait: the screen's events handled for about `milissegundos` with the
    // input held (blocked for the wait when it was not), typed keys swallowed. True, at once,
    // when Esc was pressed since the wait began.
    static bool Aguardar(int milissegundos);
    // The wait is over: a block set for it is released; Esc is forgotten.
    static void TerminarEspera();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

} // namespace ui
