// The start-up checks of an up-to-date database (the demo's: the program's version, every
// correction recorded): the version check and the corrections' pass, on the embedded engine
// and, when PDV_TEST_DB_SERVER names one, through a server. Each iteration is one start's
// manager, as the till's start-up makes it.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "bench/BenchDatabase.h"
#include "core/VersaoPrograma.h"
#include "data/Connection.h"
#include "data/DatabaseManager.h"
#include "data/LocalConfig.h"
#include "platform/SqlScript.h"

namespace {

// Prepares databases that need no correction and times the manager's start-up checks against them.
// Start builds the embedded database, a small file carrying the program's version and, if a server
// is named, a second database there. main publishes the Environment through g_env before the run,
// and the two benchmarks hand their location to Inicio, which opens one connection and repeats the
// checks on it.
struct Environment
{
    QTemporaryDir dir;
    QTemporaryDir serverDir;
    QString programa;
    QString servidor; // location through the server, empty without one

    bool Start()
    {
        if (!bench::CreateBenchDatabase(dir, QStringLiteral("embedded"), {}, {QStringLiteral(PDV_DEMO_DIR)}))
            return false;
        programa = dir.filePath(QStringLiteral("programa"));
        QFile f(programa);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The file holds nothing but the version marker, the four numbers joined by dots and a
        // zero byte. The zero is appended by hand because writing a QByteArray does not include
        // its terminator.
        f.write(QStringLiteral("PDV-FILE-VERSION:%1.%2.%3.%4")
                    .arg(PDV_VERSAO_MAJOR)
                    .arg(PDV_VERSAO_MINOR)
                    .arg(PDV_VERSAO_RELEASE)
                    .arg(PDV_VERSAO_BUILD)
                    .toLatin1() +
                QByteArray(1, '\0'));
        // Closing flushes the marker to disk before a manager reads the file by its path.
        f.close();
        // An unset variable and one holding only spaces both come out empty, which leaves servidor
        // empty and the server benchmark skipped.
        const QString server = qEnvironmentVariable("PDV_TEST_DB_SERVER").trimmed();
        if (!server.isEmpty() && serverDir.isValid()) {
            // QTemporaryDir creates its folder for the current user alone, but the server process
            // creates the database file and may run under another account.
            QFile::setPermissions(serverDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                        QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                        QFileDevice::ReadOther | QFileDevice::WriteOther |
                                                        QFileDevice::ExeOther);
            servidor = server + u':' + serverDir.filePath(QStringLiteral("bench.fdb"));
            platform::CreateDatabaseFromSchema(servidor, {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)},
                                               bench::BenchConnectionParams(true));
        }
        return true;
    }

    void Stop() { data::FreeLocalConfig(); }
};

// Not owned: it points to main's Environment. Benchmarks are registered before main runs, so they
// must read it when called and not at registration.
Environment* g_env = nullptr;

void Inicio(benchmark::State& state, const QString& location)
{
    if (location.isEmpty()) {
        state.SkipWithError("no server (PDV_TEST_DB_SERVER)");
        return;
    }
    // Opened once, outside the loop, so connecting is not part of the measured start.
    data::TConnection connection;
    try {
        connection.SetDatabaseName(location);
        connection.Open();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        try {
            // A new manager per iteration, so its construction is timed along with the checks.
            data::TVXDatabaseManager manager(connection);
            manager.SetArquivoPrograma(g_env->programa);
            manager.VerificarVersao(false);
            manager.ConfigurarImpressorasCaixa();
            manager.CorrigirProblemas();
        } catch (const std::exception& e) {
            // Recording an error does not leave the loop by itself, so the break has to follow.
            state.SkipWithError(e.what());
            break;
        }
    }
}

void BM_InicioAtualizado_Embarcado(benchmark::State& state)
{
    Inicio(state, QStringLiteral("embedded:") + g_env->dir.filePath(QStringLiteral("bench.fdb")));
}
BENCHMARK(BM_InicioAtualizado_Embarcado)->Unit(benchmark::kMicrosecond);

void BM_InicioAtualizado_Servidor(benchmark::State& state)
{
    Inicio(state, g_env->servidor);
}
BENCHMARK(BM_InicioAtualizado_Servidor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    Environment environment;
    g_env = &environment;
    return bench::RunBenchmarks(argc, argv, [&] { return environment.Start(); }, [&] { environment.Stop(); });
}
