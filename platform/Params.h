#pragma once
// Named parameters of a statement: ":NAME" markers in the SQL text (":OLD_NAME" for the
// old values of update statements). Names compare without regard to case.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/DateTime.h"
#include "core/Variant.h"

namespace platform {

class TParam
{
public:
    explicit TParam(QString name) : m_name(std::move(name)) {}

    const QString& Name() const { return m_name; }
    const core::Variant& Value() const { return m_value; }
    void SetValue(const core::Variant& value) { m_value = value; }
    bool IsNull() const { return m_value.isNull() || m_value.isEmpty(); }
    void Clear() { m_value = core::Variant::null(); }

    void SetAsString(const QString& v) { m_value = core::Variant(v); }
    void SetAsInteger(int v) { m_value = core::Variant(v); }
    void SetAsInt64(int64_t v) { m_value = core::Variant(v); }
    void SetAsFloat(double v) { m_value = core::Variant(v); }
    void SetAsBoolean(bool v) { m_value = core::Variant(v); }
    void SetAsDateTime(const core::DateTime& v) { m_value = core::Variant(v); }
    void SetAsBytes(const QByteArray& v) { m_value = core::Variant::bytes(v); }
    QString AsString() const { return m_value.toString(); }
    int AsInteger() const { return m_value.toInt(); }
    double AsFloat() const { return m_value.toDouble(); }

private:
    QString m_name;
    core::Variant m_value = core::Variant::null();
};

class TParams
{
public:
    int Count() const { return static_cast<int>(m_params.size()); }
    TParam& operator[](int index);
    const TParam& operator[](int index) const;
    // Raises EDatabaseError "Parameter '%s' not found" when there is none.
    TParam& ParamByName(const QString& name);
    TParam* FindParam(const QString& name);
    int IndexOf(const QString& name) const; // -1 when absent
    TParam& Add(const QString& name); // returns the existing one when the name is present
    void Clear();
    // Becomes the parameters of these names, in order (a repeated name once); a name that
    // remains keeps its value.
    void Rebuild(const QStringList& names);

private:
    std::vector<TParam> m_params;
    // Upper-cased name (and the name as added) -> index: a written row binds a hundred
    // parameters by name.
    QHash<QString, int> m_byName;
};

// Converts ":NAME" markers to positional "?" markers. Strings ('...'), quoted identifiers
// ("..."), line comments (--) and block comments are copied untouched. `names` receives
// each marker's name in order (a name may appear more than once).
QString ConvertNamedParams(const QString& sql, QStringList& names);
// Puts `marker(place, name)` in place of each ":NAME" marker (place counts from 0), with
// the same rules for what is not a marker.
QString ReplaceNamedParams(const QString& sql, const std::function<QString(int, const QString&)>& marker);

// Length of the string, quoted identifier or comment starting at `i` of the SQL text
// (to the end of the text when unclosed; a line comment stops before its line break),
// or 0 when none starts there.
qsizetype SqlSkipLength(const QString& sql, qsizetype i);

} // namespace platform
