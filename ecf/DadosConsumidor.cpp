/*
 * Builds the consumer's one-line address from its trimmed parts.
 */
#include "ecf/DadosConsumidor.h"

#include <QStringList>

namespace ecf {

QString TDadosConsumidor::GetEnderecoCompleto() const
{
    QStringList partes;
    QString rua = m_endereco.trimmed();
    // "Rua A" with 10 gives "Rua A, 10"; a blank street gives just "10", without a leading comma.
    if (m_numero > 0)
        rua = rua.isEmpty() ? QString::number(m_numero) : rua + QStringLiteral(", ") + QString::number(m_numero);
    for (const QString& parte : {rua, m_bairro.trimmed(), m_cidade.trimmed(), m_uf.trimmed()})
        if (!parte.isEmpty())
            partes << parte;
    return partes.join(QStringLiteral(", "));
}

} // namespace ecf
