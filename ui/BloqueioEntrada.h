#pragma once
// The program's keyboard and mouse held while the card-payment client carries the dialogue:
// input events to any window of the program are swallowed until released. Windows opened
// while it holds (a message the operator must acknowledge) are released by the caller first.
#include <QObject>

namespace ui {

class TBloqueioEntrada : public QObject
{
public:
    // Blocks (true) or releases (false) the input of the whole application.
    static void Definir(bool bloquear);
    static bool Bloqueada();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
};

} // namespace ui
