/*
 * Cuts an SQL script into statements, runs them one at a time, and builds a new database from
 * folders of such scripts. Creating a database takes the folders in the order given and hands the
 * text of each file to the runner, which splits it and gives each statement its own transaction. A
 * failing statement comes up as EDatabaseError with its position added, and the creation step
 * drops the unfinished database before passing the error on.
 */
#include "platform/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "platform/Params.h"

namespace platform {

namespace {

QString WithoutComments(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype skip = SqlSkipLength(text, i);
        if (skip > 0 && text.at(i) != u'\'' && text.at(i) != u'"') {
            out += u' ';
            i += skip;
        } else if (skip > 0) {
            out += QStringView(text).mid(i, skip);
            i += skip;
        } else {
            out += text.at(i++);
        }
    }
    return out.trimmed();
}

} // namespace

QStringList SplitSqlScript(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    // Comments go before the test, so a SET TERM that follows a comment is still recognised. With
    // ";" in force, "SET TERM ^ ;" arrives here as "SET TERM ^" and makes "^" the terminator.
    auto finish = [&] {
        const QString bare = WithoutComments(current);
        current.clear();
        if (bare.isEmpty())
            return;
        const QRegularExpressionMatch m = setTerm.match(bare);
        if (m.hasMatch())
            terminator = m.captured(1);
        else
            statements.append(bare);
    };
    for (qsizetype i = 0; i < script.size();) {
        const qsizetype skip = SqlSkipLength(script, i);
        // Strings, quoted names and comments are copied in one piece before the terminator is
        // looked for, so a ";" inside them cannot end the statement.
        if (skip > 0) {
            current += QStringView(script).mid(i, skip);
            i += skip;
        } else if (QStringView(script).mid(i).startsWith(terminator)) {
            finish();
            i += terminator.size();
        } else {
            current += script.at(i++);
        }
    }
    // The last statement may come without a terminator.
    finish();
    return statements;
}

void RunSqlScript(TIBDatabase& database, const QString& script, const QString& scriptName)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QStringList statements = SplitSqlScript(script);
    for (qsizetype n = 0; n < statements.size(); ++n) {
        const QString& statement = statements.at(n);
        if (commit.match(statement).hasMatch())
            continue;
        TIBTransaction transaction(&database);
        TIBSQL sql(&database, &transaction);
        // Procedure bodies write their variables as :name, which must not be taken for parameters.
        sql.SetParamCheck(false);
        sql.SetSQL(statement);
        try {
            transaction.StartTransaction();
            sql.ExecQuery();
            sql.Close();
            transaction.Commit();
        } catch (const EDatabaseError& e) {
            // The position counts COMMIT lines too: in "CREATE ...; COMMIT; INSERT ..." a failing
            // INSERT is statement 3. The work of the statements before it is already committed and
            // stays.
            const QString where = scriptName.isEmpty() ? QStringLiteral("Statement %1").arg(n + 1)
                                                       : QStringLiteral("%1, statement %2").arg(scriptName).arg(n + 1);
            throw EDatabaseError(where + QStringLiteral(": ") + e.message(), e.SqlCode(), e.GdsCode(), e.GdsCodes());
        }
    }
}

QStringList SqlScriptsOf(const QString& folder)
{
    const QDir dir(folder);
    QStringList files;
    // Names compare as text, so "10_x.sql" comes before "2_y.sql": numbers need leading zeros.
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

void CreateDatabaseFromSchema(const QString& location, const QStringList& scriptFolders,
                              const QStringList& connectionParams)
{
    // A missing folder would list no files and pass for an empty one, so the folders are checked
    // before anything is created.
    for (const QString& folder : scriptFolders)
        if (!QDir(folder).exists())
            throw EDatabaseError(QStringLiteral("Script folder '%1' not found").arg(folder), 0, 0);

    TIBDatabase database;
    database.SetDatabaseName(location);
    database.SetParams(connectionParams);
    // Outside the try, so that when the creation itself fails nothing is dropped at that location.
    database.CreateDatabase();
    try {
        for (const QString& folder : scriptFolders) {
            for (const QString& path : SqlScriptsOf(folder)) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw EDatabaseError(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()), 0, 0);
                RunSqlScript(database, QString::fromUtf8(file.readAll()), QFileInfo(path).fileName());
            }
        }
    } catch (...) {
        // A half-built database is no use to anyone.
        try {
            // A failure to drop is swallowed, so the rethrow below still carries the error that
            // stopped the scripts.
            database.DropDatabase();
        } catch (...) {
        }
        throw;
    }
    database.Close();
}

} // namespace platform
