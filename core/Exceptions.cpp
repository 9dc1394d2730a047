/*
 * Keeps each exception's text both as a QString and as UTF-8 bytes, so that what() can return a
 * pointer without converting.
 */
#include "core/Exceptions.h"

namespace core {

// m_utf8 is built from m_message, not from the moved-from parameter; this relies on m_message
// being declared first.
Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

void Exception::setMessage(const QString& message)
{
    m_message = message;
    m_utf8 = message.toUtf8();
}

ERecNotFoundError::ERecNotFoundError(const QString& message) : EAplicacaoLocalError(message) {}

ERecNotFoundError::ERecNotFoundError(const QString& what, const QString& key)
    : EAplicacaoLocalError(Format(QStringLiteral("%s não cadastrado(a) (%s)"), what, key))
{
}

void ListIndexError(qsizetype index)
{
    throw EListError(QStringLiteral("List index out of bounds (%d)"), static_cast<long long>(index));
}

} // namespace core
