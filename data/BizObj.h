#pragma once
// The root of the business objects: a module bound to one database and transaction, and
// the query whose SELECT is assembled from clauses and a list of WHERE conditions.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/IBQuery.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
class TIBSQL;
} // namespace platform

namespace data {

// A query assembled from its clauses by BuildSQL.
class TzvIBQuery : public platform::TIBQuery
{
public:
    using platform::TIBQuery::TIBQuery;

    bool Distinct = false;    // SELECT DISTINCT instead of SELECT ALL
    QString SelectList;       // "*", or the columns
    QString FromClause;       // a table or a join
    QStringList Conditions;   // joined with AND; blank entries are skipped
    QString GroupByClause;    // empty for none
    QString HavingClause;     // empty for none
    QString OrderByClause;    // empty for none
    int MaxRows = -1;         // at most this many rows (FIRST n); negative for no limit
    int SkipRows = 0;         // rows passed over first (SKIP n)

    // "(c1) AND (c2) ..."; empty without (non-blank) conditions.
    QString GetWhereText() const;
    // Replaces the SQL text with the statement of the clauses, one clause a line; the
    // query closes.
    void BuildSQL();
};

// A module bound to a database and transaction: every query and statement it (or a
// subclass) binds with Bind gets them.
class TBizObj
{
public:
    virtual ~TBizObj();
    TBizObj(const TBizObj&) = delete;
    TBizObj& operator=(const TBizObj&) = delete;

    platform::TIBDatabase* GetDatabase() const { return m_database; }
    platform::TIBTransaction* GetTransaction() const { return m_transaction; }

protected:
    // On the global connection's database and default transaction (kept alive while the
    // module lives).
    TBizObj();
    // On the given objects, for instance a session's; the caller keeps them alive.
    TBizObj(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    void Bind(platform::TIBQuery& query) const;
    void Bind(platform::TIBSQL& statement) const;

private:
    std::shared_ptr<platform::TIBDatabase> m_databaseAnchor;
    std::shared_ptr<platform::TIBTransaction> m_transactionAnchor;
    platform::TIBDatabase* m_database = nullptr;
    platform::TIBTransaction* m_transaction = nullptr;
};

} // namespace data
