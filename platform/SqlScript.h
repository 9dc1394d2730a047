#pragma once
// SQL scripts of the database schema: split into statements and run in order, and a new
// database made from the numbered scripts of one or more folders.
#include <QString>
#include <QStringList>

namespace platform {

class TIBDatabase;

// Statements of a script, each without its terminator. The terminator is ";" until a
// "SET TERM <new> <old>" line changes it (procedure bodies hold ";" of their own);
// terminators inside strings, quoted names and comments do not count. SET TERM lines are
// not statements; texts holding only comments and blanks are dropped.
QStringList SplitSqlScript(const QString& script);

// Runs each statement of the script in a transaction of its own, committed at once, so
// that later statements see the tables earlier ones created. "COMMIT" statements are
// accepted and need nothing. A failing statement raises EDatabaseError naming the
// script and the statement's position.
void RunSqlScript(TIBDatabase& database, const QString& script, const QString& scriptName = QString());

// Every "*.sql" of the folder, in name order ("001_x.sql" before "002_y.sql").
QStringList SqlScriptsOf(const QString& folder);

// Creates a new database at the location with the connection parameter lines ("user_name=",
// "password=", "lc_ctype="; ISO8859_1 when none is given) and runs the scripts of each
// folder in turn. The database is closed afterwards.
void CreateDatabaseFromSchema(const QString& location, const QStringList& scriptFolders,
                              const QStringList& connectionParams);

} // namespace platform
