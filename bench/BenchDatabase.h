// The station of a benchmark run: a settings file pointing at an embedded database in a
// temporary folder, and that database made from the schema scripts (and the tests' own
// scripts where the benchmark defines PDV_TEST_SCRIPTS_DIR).
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "core/VarConst.h"
#include "data/LocalConfig.h"
#include "platform/SqlScript.h"

namespace bench {

// Writes the settings file into `dir`, loads the station settings and creates "bench.fdb"
// there. The caller frees the station settings (data::FreeLocalConfig) at the end.
inline bool CreateBenchDatabase(const QTemporaryDir& dir)
{
    if (!dir.isValid())
        return false;
    const QString ini = dir.filePath(QStringLiteral("vx_config.ini"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("[Data Location]\r\nservername=embedded\r\n");
    file.close();
    core::SetArquivoConfigLocal(ini);
    data::CreateLocalConfig();

    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    core::SetPrefixoServidor(QStringLiteral("embedded:"));
    core::SetCaminhoBanco(path);
    const auto config = data::LocalConfig();
    QStringList folders{QStringLiteral(PDV_SCHEMA_DIR)};
#ifdef PDV_TEST_SCRIPTS_DIR
    // The tests' own tables, for the benchmarks that measure on them.
    folders << QStringLiteral(PDV_TEST_SCRIPTS_DIR);
#endif
    platform::CreateDatabaseFromSchema(
        QStringLiteral("embedded:") + path, folders,
        {QStringLiteral("user_name=") + config->ReadRegisteredString(QStringLiteral("Database.User")),
         QStringLiteral("lc_ctype=ISO8859_1")});
    return true;
}

} // namespace bench
