#include "platform/Params.h"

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

TParam* TParams::FindParam(const QString& name)
{
    for (TParam& p : m_params)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name)
{
    if (TParam* p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name), 0, 0);
}

TParam& TParams::Add(const QString& name)
{
    if (TParam* p = FindParam(name))
        return *p;
    m_params.emplace_back(name);
    return m_params.back();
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

QString ConvertNamedParams(const QString& sql, QStringList& names)
{
    names.clear();
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside is part of the text; an unclosed one runs to the end.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && IsNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && IsNameChar(sql.at(j)))
                ++j;
            names.append(sql.mid(i + 1, j - i - 1));
            out += u'?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace platform
