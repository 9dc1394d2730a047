/*
 * Holds a statement's named parameters and rewrites the SQL text that names them.
 * ConvertNamedParams turns the markers into question marks and yields the names, repeats included,
 * in the form Rebuild takes to make the parameter set. The vector keeps the parameters in order of
 * first appearance while the hash maps spellings to positions in it, so the two have to change
 * together. SqlSkipLength decides which stretches of text cannot hold a marker.
 */
#include "platform/Params.h"

#include <functional>

#include "platform/DbTypes.h"

namespace platform {

TParam& TParams::operator[](int index)
{
    if (index < 0 || index >= Count())
        core::ListIndexError(index);
    return m_params[static_cast<size_t>(index)];
}

const TParam& TParams::operator[](int index) const
{
    if (index < 0 || index >= Count())
        core::ListIndexError(index);
    return m_params[static_cast<size_t>(index)];
}

// The pointer goes into the vector, so a later Add, Clear or Rebuild may leave it dangling.
TParam* TParams::FindParam(const QString& name)
{
    const int index = IndexOf(name);
    return index < 0 ? nullptr : &m_params[static_cast<size_t>(index)];
}

int TParams::IndexOf(const QString& name) const
{
    // Names mostly come upper-case already: no copy then.
    auto it = m_byName.constFind(name);
    if (it == m_byName.cend())
        it = m_byName.constFind(name.toUpper());
    return it == m_byName.cend() ? -1 : it.value();
}

void TParams::Clear()
{
    m_params.clear();
    m_byName.clear();
}

TParam& TParams::ParamByName(const QString& name)
{
    if (TParam* p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name), 0, 0);
}

TParam& TParams::Add(const QString& name)
{
    // The given spelling is tried first, then its upper case: adding "Id" after "ID" returns the
    // same parameter.
    if (auto it = m_byName.constFind(name); it != m_byName.cend())
        return m_params[static_cast<size_t>(it.value())];
    const QString upper = name.toUpper();
    if (upper != name) {
        if (auto it = m_byName.constFind(upper); it != m_byName.cend())
            return m_params[static_cast<size_t>(it.value())];
    }
    // Both keys take the size before the append, which is the index the new element gets.
    m_byName.insert(upper, static_cast<int>(m_params.size()));
    // The spelling of the text too: the statement's caller mostly spells it the same way.
    if (upper != name)
        m_byName.insert(name, static_cast<int>(m_params.size()));
    m_params.emplace_back(name);
    return m_params.back();
}

void TParams::Rebuild(const QStringList& names)
{
    // Built apart, because the old values are still looked up in the current members until the
    // moves at the end.
    TParams params;
    params.m_params.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        TParam& p = params.Add(name);
        // A new statement has no values to keep: no lookups then.
        if (!m_params.empty()) {
            if (TParam* old = FindParam(name))
                p.SetValue(old->Value());
        }
    }
    m_params = std::move(params.m_params);
    m_byName = std::move(params.m_byName);
}

namespace {
bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}
} // namespace

qsizetype SqlSkipLength(const QString& sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql.at(i);
    if (c == u'\'' || c == u'"') {
        // A doubled quote inside is part of the text.
        for (qsizetype j = i + 1; j < n; ++j) {
            if (sql.at(j) != c)
                continue;
            // For 'it''s' the pair at offsets 3 and 4 is stepped over and the quote at 6 ends the
            // string: length 7.
            if (j + 1 < n && sql.at(j + 1) == c) {
                ++j;
                continue;
            }
            return j + 1 - i;
        }
        return n - i;
    }
    if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
        const qsizetype j = sql.indexOf(u'\n', i);
        return (j < 0 ? n : j) - i;
    }
    if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
        // The search starts past the opening pair, so its star cannot also begin the closing one.
        const qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
        return (j < 0 ? n : j + 2) - i;
    }
    return 0;
}

QString ReplaceNamedParams(const QString& sql, const std::function<QString(int, const QString&)>& marker)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int count = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (const qsizetype skip = SqlSkipLength(sql, i); skip > 0) {
            out += QStringView(sql).mid(i, skip);
            i += skip;
        } else if (c == u':' && i + 1 < n && IsNameStart(sql.at(i + 1))) {
            // A colon with no letter or underscore after it is plain text: ":1" is copied as it
            // stands.
            qsizetype j = i + 1;
            while (j < n && IsNameChar(sql.at(j)))
                ++j;
            // Repeats count too: ":A + :A" calls marker with places 0 and 1, both times with "A",
            // without the colon.
            out += marker(count++, sql.mid(i + 1, j - i - 1));
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString ConvertNamedParams(const QString& sql, QStringList& names)
{
    names.clear();
    return ReplaceNamedParams(sql, [&names](int, const QString& name) {
        names.append(name);
        return QStringLiteral("?");
    });
}

} // namespace platform
