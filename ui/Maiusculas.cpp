/*
 * Rewrites a line edit's text in upper case after each user edit; setText does not emit
 * textEdited, so the handler never triggers itself.
 */
#include "ui/Maiusculas.h"

#include <QLineEdit>

namespace ui {

void ManterMaiusculas(QLineEdit* campo)
{
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString& texto) {
        if (texto != texto.toUpper()) {
            const int cursor = campo->cursorPosition();
            campo->setText(texto.toUpper());
            campo->setCursorPosition(cursor);
        }
    });
}

} // namespace ui
