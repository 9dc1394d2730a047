/*
 * Holds the parts of a SELECT and joins them into text when Build is called. The setters only
 * store their part, so GetSQL and GetParams keep the result of the last Build until the next one.
 * GetWhere is worked out from the current parts at each call and can therefore be ahead of GetSQL.
 */
#include "data/SQLBuilder.h"

#include "core/Exceptions.h"

using namespace core;

namespace data {

namespace {

QString CrLf()
{
    return QStringLiteral("\r\n");
}

} // namespace

TSQL::TSQL(int dialect) : m_dialect(dialect) {}

QString TSQL::GetSQL() const
{
    return m_sql;
}

QString TSQL::GetWhere() const
{
    return BoundWhere().text;
}

TBoundSQL TSQL::BoundWhere() const
{
    TBoundSQL bound;
    if (m_criteria) {
        // The criteria get every other text part, so that the parameter names they generate do not
        // clash with a marker already used there.
        QStringList others{m_fields, m_from, m_groupBy, m_having, m_orderBy};
        others += m_conditions;
        bound = m_criteria->GetBoundWhere(others);
    }
    QStringList conditions = m_conditions;
    conditions.append(bound.text);

    // Blank entries are left out: "()" would make the whole statement invalid.
    QString where;
    // Each condition gets its own parentheses, so an "or" inside one cannot reach into the next:
    // "a = 1 or b = 2", "" and "c = 3" give "(a = 1 or b = 2) and (c = 3)".
    for (const QString& condition : std::as_const(conditions)) {
        if (condition.trimmed().isEmpty())
            continue;
        if (!where.isEmpty())
            where += QStringLiteral(" and ");
        where += u'(' + condition + u')';
    }
    bound.text = where;
    return bound;
}

bool TSQL::GetDistinct() const
{
    return m_distinct;
}

void TSQL::SetDistinct(bool value)
{
    m_distinct = value;
}

QString TSQL::GetFrom() const
{
    return m_from;
}

void TSQL::SetFrom(const QString& value)
{
    m_from = value;
}

QString TSQL::GetGroupBy() const
{
    return m_groupBy;
}

void TSQL::SetGroupBy(const QString& value)
{
    m_groupBy = value;
}

QString TSQL::GetHaving() const
{
    return m_having;
}

void TSQL::SetHaving(const QString& value)
{
    m_having = value;
}

QString TSQL::GetOrderBy() const
{
    return m_orderBy;
}

void TSQL::SetOrderBy(const QString& value)
{
    m_orderBy = value;
}

QString TSQL::GetFields() const
{
    return m_fields;
}

void TSQL::SetFields(const QString& value)
{
    m_fields = value;
}

QStringList& TSQL::GetConditions()
{
    return m_conditions;
}

void TSQL::SetConditions(QStringList conditions)
{
    m_conditions = std::move(conditions);
}

TSQLChangeEvent TSQL::GetOnChange() const
{
    return m_onChange;
}

void TSQL::SetOnChange(TSQLChangeEvent handler)
{
    m_onChange = std::move(handler);
}

int TSQL::GetFirst() const
{
    return m_first;
}

void TSQL::SetFirst(int value)
{
    m_first = value;
}

int TSQL::GetSkip() const
{
    return m_skip;
}

void TSQL::SetSkip(int value)
{
    m_skip = value;
}

ICriteriaPtr TSQL::GetCriteria() const
{
    return m_criteria;
}

void TSQL::SetCriteria(const ICriteriaPtr& criteria)
{
    m_criteria = criteria;
}

const TBoundValues& TSQL::GetParams() const
{
    return m_params;
}

void TSQL::Build()
{
    QString sql = QStringLiteral("select ");
    // A negative m_first means no limit, while 0 is written out as a limit. With dialect 0, first
    // 10, skip 20 and distinct the text begins "select first 10 skip 20 distinct ".
    if (m_first >= 0) {
        if (m_dialect == 0)
            sql += QStringLiteral("first %1 ").arg(m_first);
        else if (m_dialect == 1)
            sql += QStringLiteral("top %1 ").arg(m_first);
    }
    if (m_dialect == 0 && m_skip > 0)
        sql += QStringLiteral("skip %1 ").arg(m_skip);
    if (m_distinct)
        sql += QStringLiteral("distinct ");
    sql += m_fields + CrLf();
    sql += QStringLiteral("from ") + m_from + CrLf();

    TBoundSQL where = BoundWhere();
    if (!where.text.isEmpty())
        sql += QStringLiteral("where ") + where.text + CrLf();
    if (!m_groupBy.isEmpty())
        sql += QStringLiteral("group by ") + m_groupBy + CrLf();
    if (!m_having.isEmpty())
        sql += QStringLiteral("having ") + m_having + CrLf();
    if (!m_orderBy.isEmpty())
        sql += QStringLiteral("order by ") + m_orderBy + CrLf();

    // Text and values are both stored before the handler runs, because the handler reads them back
    // through the pointer it gets.
    m_sql = sql;
    m_params = std::move(where.values);
    if (m_onChange)
        m_onChange(this);
}

} // namespace data
