/*
 * Builds an EXECUTE PROCEDURE statement from the procedure's name and the input parameters listed
 * in the system tables, then runs it through the TIBSQL member, which also holds the parameter
 * values and the output row. ParamByName and ExecProc both go through Prepare, which does its
 * lookups once and again only after the name or the database changes.
 */
#include "platform/IBStoredProc.h"

#include "platform/Database.h"

namespace platform {

TIBStoredProc::TIBStoredProc(TIBDatabase* database, TIBTransaction* transaction) : m_sql(database, transaction) {}

TIBStoredProc::~TIBStoredProc() = default;

void TIBStoredProc::SetDatabase(TIBDatabase* database)
{
    // The parameter list was read from the former database; setting the same one again keeps it.
    if (database != m_sql.Database())
        m_prepared = false;
    m_sql.SetDatabase(database);
}

void TIBStoredProc::SetTransaction(TIBTransaction* transaction)
{
    m_sql.SetTransaction(transaction);
}

void TIBStoredProc::SetStoredProcName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_prepared = false;
    m_sql.SetSQL(QString());
}

void TIBStoredProc::Prepare()
{
    if (m_prepared)
        return;
    TIBSQL lookup(m_sql.Database(), m_sql.Transaction());
    lookup.SetSQL(QStringLiteral("select trim(rdb$procedure_name) from rdb$procedures "
                                 "where rdb$procedure_name = :NAME and rdb$package_name is null"));
    QString stored;
    // The exact name goes first, so a mixed-case stored name wins over its upper-case form:
    // "teste_soma" misses, then "TESTE_SOMA" is found.
    for (const QString& candidate : {m_name.trimmed(), m_name.trimmed().toUpper()}) {
        lookup.ParamByName(QStringLiteral("NAME")).SetAsString(candidate);
        lookup.ExecQuery();
        if (!lookup.Eof()) {
            stored = lookup.Field(0).toString();
            break;
        }
    }
    lookup.Close();
    if (stored.isEmpty())
        throw EDatabaseError(QStringLiteral("Stored procedure '%1' not found").arg(m_name), 0, 0);

    lookup.SetSQL(QStringLiteral("select trim(rdb$parameter_name) from rdb$procedure_parameters "
                                 "where rdb$procedure_name = :NAME and rdb$package_name is null "
                                 "and rdb$parameter_type = 0 order by rdb$parameter_number"));
    lookup.ParamByName(QStringLiteral("NAME")).SetAsString(stored);
    QStringList markers;
    for (lookup.ExecQuery(); !lookup.Eof(); lookup.Next())
        markers.append(u':' + lookup.Field(0).toString());
    lookup.Close();

    // Quoted because `stored` has the exact case; inputs A and B give EXECUTE PROCEDURE
    // "TESTE_SOMA"(:A, :B).
    QString sql = QStringLiteral("EXECUTE PROCEDURE \"%1\"").arg(QString(stored).replace(u'"', QStringLiteral("\"\"")));
    if (!markers.isEmpty())
        sql += u'(' + markers.join(QStringLiteral(", ")) + u')';
    m_sql.SetSQL(sql); // keeps the values of parameters already given
    m_sql.Prepare();
    // Set last: if a step above throws, the next call repeats the whole lookup.
    m_prepared = true;
}

TParam& TIBStoredProc::ParamByName(const QString& name)
{
    Prepare();
    return m_sql.ParamByName(name);
}

void TIBStoredProc::ExecProc()
{
    Prepare();
    m_sql.ExecQuery();
}

} // namespace platform
