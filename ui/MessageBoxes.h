#pragma once
// The one-line message boxes: modal application boxes that block until answered.
#include <QString>

class QMessageBox;

namespace ui {

// Caption "Erro", the error icon, an OK button.
void ShowError(const QString& text);
// The same under the given caption.
void ShowError(const QString& text, const QString& caption);
// The information icon and an OK button under the given caption.
void ShowInformation(const QString& text, const QString& caption);
// Caption "Aviso", the warning icon, an OK button.
void ShowWarning(const QString& text);
// The same under the given caption.
void ShowWarning(const QString& text, const QString& caption);
// The question icon, Sim and Não; true when Sim is chosen (Esc answers Não).
bool AskYesNo(const QString& text, const QString& caption);
// The question icon, OK and Cancelar; true when OK is chosen (Esc answers Cancelar).
bool AskOkCancel(const QString& text, const QString& caption);
// The standard input box (one line, OK and Cancelar) starting with `value`; true on OK, with
// the typed text in `value`.
bool InputBox(const QString& caption, const QString& prompt, QString& value);
// The error icon, Sim and Não: a failure that may be tried again.
bool AskYesNoError(const QString& text, const QString& caption);

// Names the box's standard buttons in Portuguese ("OK", "Cancelar", "&Sim", "&Não", ...).
void NomearBotoes(QMessageBox& box);

} // namespace ui
