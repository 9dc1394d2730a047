// The station of a benchmark run: a settings file pointing at a database in a temporary
// folder (embedded, or through a server), that database made from the schema scripts, and
// the run of the registered benchmarks between a start and a stop. Large databases are
// made once and kept between runs (KeptDatabase).
#pragma once

#include <benchmark/benchmark.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>

#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"
#include "platform/SqlScript.h"

namespace bench {

// Writes the settings file into `folder` (the server's name, or "embedded", plus any further
// lines), loads the station settings and points them at the database `path`, which may
// not exist yet. The caller frees the station settings (data::FreeLocalConfig).
inline bool StartStation(const QString& folder, const QString& server, const QByteArray& moreSettings,
                         const QString& path)
{
    const bool embedded = server == u"embedded";
    if (!embedded) {
        // A server running under its own user must reach the folder and the file.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    }
    const QString ini = QDir(folder).filePath(QStringLiteral("vx_config.ini"));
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
    core::SetPrefixoServidor(embedded ? QStringLiteral("embedded:") : server + u':');
    core::SetCaminhoBanco(path);
    return true;
}

inline bool StartStation(const QTemporaryDir& dir, const QString& server, const QByteArray& moreSettings,
                         const QString& path)
{
    return dir.isValid() && StartStation(dir.path(), server, moreSettings, path);
}

// Writes the station settings into `dir` (as StartStation) and creates `file` there from
// the schema scripts and `scripts` after them. The caller frees the station settings
// (data::FreeLocalConfig).
inline bool CreateBenchDatabase(const QTemporaryDir& dir, const QString& server = QStringLiteral("embedded"),
                                const QByteArray& moreSettings = {}, const QStringList& scripts = {},
                                const QString& fileName = QStringLiteral("bench.fdb"))
{
    const QString path = dir.filePath(fileName);
    if (!StartStation(dir, server, moreSettings, path))
        return false;
    const auto config = data::LocalConfig();
    QStringList params{QStringLiteral("user_name=") + config->ReadRegisteredString(QStringLiteral("Database.User"))};
    if (server != u"embedded")
        params << QStringLiteral("password=") + config->ReadRegisteredString(QStringLiteral("Database.Password"));
    params << QStringLiteral("lc_ctype=ISO8859_1");
    platform::CreateDatabaseFromSchema(core::PrefixoServidor() + path, QStringList{QStringLiteral(PDV_SCHEMA_DIR)} + scripts,
                                       params);
    return true;
}

// Connection lines of a benchmark's own database: user VENDALUX and, through a server,
// PDV_DB_PASSWORD (or the tests' password).
inline QStringList BenchConnectionParams(bool server)
{
    QStringList params{QStringLiteral("user_name=VENDALUX")};
    if (server)
        params << QStringLiteral("password=") + qEnvironmentVariable("PDV_DB_PASSWORD", QStringLiteral("k7rw2Qp#%"));
    params << QStringLiteral("lc_ctype=ISO8859_1");
    return params;
}

// A database made once on the embedded engine from the scripts of `folders` (each folder in
// name order) and then `scripts`, and kept in PDV_BENCH_DIR (default /tmp/pdv-bench) as
// "<name>_<hash>.fdb", the hash over the scripts' text: reruns start at once, a changed
// script makes a new one. Folder and file are open to a server running under its own
// user. The time the making took goes to stderr.
inline QString KeptDatabase(const QString& name, const QStringList& folders, const QStringList& scripts)
{
    QStringList files;
    for (const QString& folder : folders)
        files << platform::SqlScriptsOf(folder);
    files << scripts;
    QStringList texts;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& path : files) {
        QFile script(path);
        if (!script.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        const QByteArray text = script.readAll();
        hash.addData(text);
        texts << QString::fromUtf8(text);
    }
    const QString dir = qEnvironmentVariable("PDV_BENCH_DIR", QStringLiteral("/tmp/pdv-bench"));
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                   QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString file = QDir(dir).filePath(
        QStringLiteral("%1_%2.fdb").arg(name, QString::fromLatin1(hash.result().toHex().left(12))));
    if (QFile::exists(file))
        return file;

    std::fprintf(stderr, "making %s (once)...\n", qPrintable(file));
    const QString building = file + QStringLiteral(".part");
    QFile::remove(building);
    const auto start = std::chrono::steady_clock::now();
    {
        platform::TIBDatabase db;
        db.SetDatabaseName(QStringLiteral("embedded:") + building);
        db.SetParams(BenchConnectionParams(false));
        db.CreateDatabase();
        for (int i = 0; i < files.size(); ++i) {
            const auto scriptStart = std::chrono::steady_clock::now();
            platform::RunSqlScript(db, texts[i], QFileInfo(files[i]).fileName());
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - scriptStart).count();
            if (seconds >= 1)
                std::fprintf(stderr, "  %s: %.1f s\n", qPrintable(QFileInfo(files[i]).fileName()), seconds);
        }
        db.Close();
    }
    QFile::setPermissions(building, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    if (!QFile::rename(building, file))
        throw std::runtime_error("cannot keep the benchmark database");
    std::fprintf(stderr, "made in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return file;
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

// The global connection over `file` (a refusal is printed, never asked to retry) and
// company "01" loaded with its parameters; CloseCompany undoes it.
inline bool OpenCompany(const QString& file, const QString& backend)
{
    QString falha;
    data::SetConnectionRetryQuestion([&](const QString& mensagem) {
        falha = mensagem;
        return false;
    });
    const bool aberta = OpenGlobalConnection();
    data::SetConnectionRetryQuestion(nullptr);
    if (!aberta) {
        std::fprintf(stderr, "cannot open %s through %s: %s\n", qPrintable(file), qPrintable(backend),
                     qPrintable(falha));
        return false;
    }
    core::InitVarConst();
    data::CreateEmpresas();
    data::CreateConfig(QStringLiteral("01"));
    return true;
}

inline void CloseCompany()
{
    data::FreeConfig();
    data::FreeEmpresas();
    core::FinalizeVarConst();
    CloseGlobalConnection();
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

// RunBenchmarks on the server named by PDV_TEST_DB_SERVER, else on the embedded engine:
// the environment's `backend` is set (and recorded in the report's context) before its
// Start and Stop run around the benchmarks.
template <typename Environment>
int RunOnBackend(int argc, char** argv, Environment& environment)
{
    const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
    environment.backend = server.isEmpty() ? QStringLiteral("embedded") : server;
    benchmark::AddCustomContext("backend", environment.backend.toStdString());
    return RunBenchmarks(argc, argv, [&] { return environment.Start(); }, [&] { environment.Stop(); });
}

} // namespace bench
