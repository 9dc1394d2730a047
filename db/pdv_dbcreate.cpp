// pdv_dbcreate <location> [--demo]: creates a new database at the location from the
// schema scripts (and the demo rows with --demo).
//
// The location is "host:path" or "host/port:path" for a Firebird server, "embedded:path"
// or a plain path for the embedded engine. The user is PDV_DB_USER (default "VENDALUX");
// PDV_DB_PASSWORD is sent when set (the embedded engine checks none).
#include <QCoreApplication>
#include <QTextStream>

#include "core/SystemUtils.h"
#include "core/VersaoPrograma.h"
#include "platform/DbTypes.h"
#include "platform/SqlScript.h"

PDV_EMBED_FILE_VERSION(PDV_VERSAO_MAJOR, PDV_VERSAO_MINOR, PDV_VERSAO_RELEASE, PDV_VERSAO_BUILD);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const bool demo = args.removeAll(QStringLiteral("--demo")) > 0;
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        err << "usage: pdv_dbcreate <location> [--demo]\n"
               "  location: host:path, host/port:path, embedded:path or a path\n"
               "  environment: PDV_DB_USER (default VENDALUX), PDV_DB_PASSWORD\n";
        return 2;
    }
    const QString location = args.first();

    QStringList params;
    const QString user = qEnvironmentVariable("PDV_DB_USER", QStringLiteral("VENDALUX"));
    params << QStringLiteral("user_name=") + user;
    if (qEnvironmentVariableIsSet("PDV_DB_PASSWORD"))
        params << QStringLiteral("password=") + qEnvironmentVariable("PDV_DB_PASSWORD");
    params << QStringLiteral("lc_ctype=ISO8859_1");

    QStringList folders{QStringLiteral(":/db/schema")};
    if (demo)
        folders << QStringLiteral(":/db/demo");
    try {
        platform::CreateDatabaseFromSchema(location, folders, params);
    } catch (const std::exception& e) {
        err << "pdv_dbcreate: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
    QTextStream(stdout) << "Database created: " << location << "\n";
    return 0;
}
