#pragma once
// Text fields of the dialogs whose values the database stores: their maximum length taken
// from the column, and the typed text refused where it was typed when the database could
// not store it (the check itself is data::MotivoTextoRecusado).
#include <QString>

class QLineEdit;

namespace ui {

// Raises core::EValidationError with the message of data::MotivoTextoRecusado for the
// field's trimmed text against its own maximum length, the focus put back on the field;
// `nome` names the field as the sentence starts ("O bairro"). Returns when the text fits.
void VerificarCampoParaBanco(QLineEdit* campo, const QString& nome);
// Lowers the field's maximum length to the column's (data::TamanhoColuna) when that is less.
void LimitarPelaColuna(QLineEdit* campo, const QString& tabela, const QString& coluna);

} // namespace ui
