// The station of a benchmark run: a settings file pointing at a database in a temporary
// folder (embedded, or through a server), that database made from the schema scripts, and
// the run of the registered benchmarks between a start and a stop.
#pragma once

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <functional>

#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"

namespace bench {

// Writes the settings file into `dir` (the server's name, or "embedded", plus any further
// lines), loads the station settings and creates `file` there from the schema scripts and
// `scripts` after them. The caller frees the station settings (data::FreeLocalConfig).
inline bool CreateBenchDatabase(const QTemporaryDir& dir, const QString& server = QStringLiteral("embedded"),
                                const QByteArray& moreSettings = {}, const QStringList& scripts = {},
                                const QString& fileName = QStringLiteral("bench.fdb"))
{
    if (!dir.isValid())
        return false;
    const bool embedded = server == u"embedded";
    if (!embedded) {
        // A server running under its own user must reach the folder and the file.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                              QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                              QFileDevice::WriteOther | QFileDevice::ExeOther);
    }
    const QString ini = dir.filePath(QStringLiteral("vx_config.ini"));
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray settings = "[Data Location]\r\nservername=" + server.toUtf8() + "\r\n" + moreSettings;
    if (!embedded && qEnvironmentVariableIsSet("PDV_DB_PASSWORD"))
        settings += "[Database]\r\nPassword=" + qgetenv("PDV_DB_PASSWORD") + "\r\n";
    file.write(settings);
    file.close();
    core::SetArquivoConfigLocal(ini);
    data::CreateLocalConfig();

    const QString prefix = embedded ? QStringLiteral("embedded:") : server + u':';
    const QString path = dir.filePath(fileName);
    core::SetPrefixoServidor(prefix);
    core::SetCaminhoBanco(path);
    const auto config = data::LocalConfig();
    QStringList params{QStringLiteral("user_name=") + config->ReadRegisteredString(QStringLiteral("Database.User"))};
    if (!embedded)
        params << QStringLiteral("password=") + config->ReadRegisteredString(QStringLiteral("Database.Password"));
    params << QStringLiteral("lc_ctype=ISO8859_1");
    platform::CreateDatabaseFromSchema(prefix + path, QStringList{QStringLiteral(PDV_SCHEMA_DIR)} + scripts, params);
    return true;
}

// The global connection and query factory over the benchmark's database.
inline bool OpenGlobalConnection()
{
    data::CreateConnection();
    if (!data::OpenConnection())
        return false;
    data::CreateConsultaFactory();
    return true;
}

inline void CloseGlobalConnection()
{
    data::FreeConsultaFactory();
    data::FreeConnection();
    data::FreeLocalConfig();
}

// Fills the tests' TESTE_ITENS table with `rows` rows on the server side (":i" are the
// block's variables) and commits.
inline void FillTestItems(int rows)
{
    platform::TIBSQL fill(data::Connection().GetDatabase(), data::Connection().GetDefaultTransaction());
    fill.SetParamCheck(false);
    fill.SetSQL(QStringLiteral("execute block as declare i integer = 1; begin "
                               "while (i <= %1) do begin "
                               "insert into TESTE_ITENS (ID, DESCRICAO, VALOR, GRUPO) "
                               "values (:i, 'item ' || :i, :i * 1.5, mod(:i, 10)); "
                               "i = i + 1; end end")
                    .arg(rows));
    fill.ExecQuery();
    fill.Close();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
}

// A station on an embedded database whose global connection reads the tests' TESTE_ITENS
// filled with `rows` rows.
struct TestItemsStation
{
    QTemporaryDir dir;

    bool Start(int rows)
    {
        if (!CreateBenchDatabase(dir, QStringLiteral("embedded"), {}, {QStringLiteral(PDV_TEST_SCRIPTS_DIR)}) ||
            !OpenGlobalConnection())
            return false;
        FillTestItems(rows);
        return true;
    }

    void Stop() { CloseGlobalConnection(); }
};

// Runs the registered benchmarks between `start` and `stop`: 1 when the arguments, the
// start or a step raise or fail, else 0.
inline int RunBenchmarks(int argc, char** argv, const std::function<bool()>& start, const std::function<void()>& stop)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        if (!start()) {
            std::fprintf(stderr, "could not prepare the benchmark database\n");
            return 1;
        }
        benchmark::RunSpecifiedBenchmarks();
        stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
