#pragma once
// A name field kept in upper case as the operator types it, the cursor where it was.
class QLineEdit;

namespace ui {

void ManterMaiusculas(QLineEdit* campo);

} // namespace ui
