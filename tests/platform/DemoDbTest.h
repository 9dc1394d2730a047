#pragma once
// A test on a database made from the schema and the demo data (targets define
// PDV_DB_DEMO_DIR), with two readers of committed rows.
#include <QList>
#include <QStringList>

#include "DbTestSupport.h"

namespace dbtest {

class DemoDbTest : public DbTest
{
protected:
    void CreateDatabase() override
    {
        platform::CreateDatabaseFromSchema(
            Location(), {QStringLiteral(PDV_DB_SCHEMA_DIR), QStringLiteral(PDV_DB_DEMO_DIR)}, Params());
    }

    // The first column of the select's first row, as an integer.
    int Contar(platform::TIBDatabase& db, const QString& select)
    {
        const QList<QStringList> linhas = Linhas(db, select);
        return linhas.isEmpty() ? 0 : linhas.front().value(0).toInt();
    }

    // Each row of the select as its columns' texts.
    QList<QStringList> Linhas(platform::TIBDatabase& db, const QString& select)
    {
        platform::TIBTransaction t(&db);
        t.StartTransaction();
        platform::TIBSQL q(&db, &t);
        q.SetSQL(select);
        q.ExecQuery();
        QList<QStringList> linhas;
        for (; !q.Eof(); q.Next()) {
            QStringList linha;
            for (int i = 0; i < q.FieldCount(); ++i)
                linha << q.Field(i).toString();
            linhas << linha;
        }
        q.Close();
        t.Commit();
        return linhas;
    }
};

} // namespace dbtest
