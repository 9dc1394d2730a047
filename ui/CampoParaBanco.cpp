/*
 * Keeps line edits within what the database can store: LimitarPelaColuna lowers a field's maximum
 * length to its column's, and VerificarCampoParaBanco tests the typed text against the maximum
 * then in force.
 */
#include "ui/CampoParaBanco.h"

#include <QLineEdit>

#include "core/Exceptions.h"
#include "data/TextoParaBanco.h"

namespace ui {

void VerificarCampoParaBanco(QLineEdit* campo, const QString& nome)
{
    const QString motivo = data::MotivoTextoRecusado(nome, campo->text().trimmed(), campo->maxLength());
    if (motivo.isEmpty())
        return;
    campo->setFocus(Qt::OtherFocusReason);
    throw core::EValidationError(motivo);
}

void LimitarPelaColuna(QLineEdit* campo, const QString& tabela, const QString& coluna)
{
    const int tamanho = data::TamanhoColuna(tabela, coluna);
    // A column size of zero or less leaves the field's own limit untouched.
    if (tamanho > 0 && tamanho < campo->maxLength())
        campo->setMaxLength(tamanho);
}

} // namespace ui
