/*
 * Assembles SELECT statements from separate clauses and hands one database and transaction to the
 * queries and statements of a module. Callers fill the fields of TzvIBQuery and then call
 * BuildSQL; a later change to a field has no effect on the SQL until it is called again. TBizObj
 * works through plain pointers, which the default constructor backs with shared ones.
 */
#include "data/BizObj.h"

#include "data/Connection.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace data {

// ---------------------------------------------------------------------------------------
// TzvIBQuery

QString TzvIBQuery::GetWhereText() const
{
    QString text;
    for (const QString& condition : Conditions) {
        // A blank entry would make "()" a condition, an invalid statement.
        if (condition.trimmed().isEmpty())
            continue;
        // Parentheses keep an OR inside its own condition: "A = 1" and "B = 2 OR C = 3" give "(A =
        // 1) AND (B = 2 OR C = 3)".
        text += (text.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND (")) + condition + u')';
    }
    return text;
}

void TzvIBQuery::BuildSQL()
{
    static const QString lineEnd = QStringLiteral("\r\n");
    // The server's grammar fixes the order: FIRST, SKIP, then DISTINCT or ALL. MaxRows 10 with
    // SkipRows 20 returns rows 21 to 30, and MaxRows 0 asks for no rows.
    QString sql = QStringLiteral("SELECT");
    // The server's own row limit, so it stops producing rows there.
    if (MaxRows >= 0)
        sql += QStringLiteral(" FIRST %1").arg(MaxRows);
    if (SkipRows > 0)
        sql += QStringLiteral(" SKIP %1").arg(SkipRows);
    sql += (Distinct ? QStringLiteral(" DISTINCT ") : QStringLiteral(" ALL ")) + SelectList + lineEnd;
    sql += QStringLiteral(" FROM ") + FromClause + lineEnd;
    const QString where = GetWhereText();
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where + lineEnd;
    if (!GroupByClause.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + GroupByClause + lineEnd;
    if (!HavingClause.isEmpty())
        sql += QStringLiteral(" HAVING ") + HavingClause + lineEnd;
    if (!OrderByClause.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + OrderByClause + lineEnd;
    SQL().SetText(sql);
}

// ---------------------------------------------------------------------------------------
// TBizObj

TBizObj::TBizObj()
    : m_databaseAnchor(Connection().SharedDatabase()),
      m_transactionAnchor(Connection().SharedDefaultTransaction()),
      m_database(m_databaseAnchor.get()),
      m_transaction(m_transactionAnchor.get())
{
}

// The shared anchors stay empty here, so this module does not extend the life of either object.
TBizObj::TBizObj(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : m_database(database), m_transaction(transaction)
{
}

TBizObj::~TBizObj() = default;

void TBizObj::Bind(platform::TIBQuery& query) const
{
    query.SetDatabase(m_database);
    query.SetTransaction(m_transaction);
}

void TBizObj::Bind(platform::TIBSQL& statement) const
{
    statement.SetDatabase(m_database);
    statement.SetTransaction(m_transaction);
}

} // namespace data
