/*
 * Keeps strings in insertion order and joins them into one text on request. Reads and writes by
 * index pass through one range check, and the separator is fixed at construction.
 */
#include "core/ConjuntoStrings.h"

#include "core/Exceptions.h"

namespace core {

TConjuntoStrings::TConjuntoStrings(QChar separator) : m_separator(separator) {}

std::shared_ptr<IConjuntoStrings> TConjuntoStrings::Create(QChar separator)
{
    return std::make_shared<TConjuntoStrings>(separator);
}

// Valid indexes run from 0 to Count() - 1, so an empty list refuses every index.
void TConjuntoStrings::checkIndex(int index) const
{
    if (index < 0 || index >= m_items.size())
        ListIndexError(index);
}

QString TConjuntoStrings::GetItem(int index) const
{
    checkIndex(index);
    return m_items.at(index);
}

void TConjuntoStrings::SetItem(int index, const QString& text)
{
    checkIndex(index);
    m_items[index] = text;
}

int TConjuntoStrings::Count() const { return int(m_items.size()); }

void TConjuntoStrings::Clear() { m_items.clear(); }

int TConjuntoStrings::Add(const QString& text)
{
    m_items.append(text);
    return int(m_items.size() - 1);
}

void TConjuntoStrings::AddStrings(const QStringList& strings) { m_items.append(strings); }

// With "," as separator the items A and B give 'A','B' when quoted and A,B when not. An empty list
// gives an empty text in both cases.
QString TConjuntoStrings::GetText(bool quoted) const
{
    QString text;
    for (const QString& item : m_items) {
        // The separator goes in only once something was written, so an empty
        // unquoted first item leaves no leading separator.
        if (!text.isEmpty())
            text += m_separator;
        if (quoted)
            text += u'\'' + item + u'\'';
        else
            text += item;
    }
    return text;
}

} // namespace core
