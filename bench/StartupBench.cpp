// The till's start-up up to the login dialog, on a copy of the demo database, embedded. The demo
// database is made once and kept in PDV_BENCH_DIR (default /tmp/pdv-bench). Two measures:
//
// BM_ProgramaAteLogin: the whole program, from the exec of the program binary (pdv -emulador,
// offscreen, a station folder of its own as PDV_HOME) to the login dialog painted, which the
// program reports on standard output when PDV_SAIR_NO_LOGIN is set (PDV_BENCH_PROGRAMA may name
// another build of it); the dialog is then cancelled and the program ends, outside the timing. Each run gets a fresh copy of the database and an
// empty log; "cpu_login_ms" is the child's user and system time up to the line (read from /proc
// as the line arrives, in clock ticks), "cpu_ms" the same for the whole run, its shut-down included:
// on a loaded machine they vary less than the wall times.
//
// BM_InicializacaoAteLogin: the main data module's creation sequence alone, over the till facade
// the program makes before it (connection,
// attachment row, clock check, company parameters, users, the database version and correction
// checks, the till, the business objects, the station binding, the operation-mode checks in
// emulator mode, the lookup lists, the approximate-tax check), in this process after the first
// attach; each iteration creates the module and then, outside the timing, destroys it.
//
// Both report the median, 99th percentile and worst times.
//
//   build-release/bench/bench_startup
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

#include "bench/BenchDatabase.h"
#include "bench/MensagensBench.h"
#include "bench/Timings.h"
#include "core/Logger.h"
#include "core/SystemUtils.h"
#include "core/VarConst.h"
#include "core/VersaoPrograma.h"
#include "shell/Dm1.h"
#include "shell/ServicosPrograma.h"
#include "shell/SistemaPDV.h"

// The demo database carries the program's version.
PDV_EMBED_FILE_VERSION(PDV_VERSAO_MAJOR, PDV_VERSAO_MINOR, PDV_VERSAO_RELEASE, PDV_VERSAO_BUILD);

namespace {

struct Environment
{
    QTemporaryDir dir;
    QString backend;
    QString kept;

    bool Start()
    {
        kept = bench::KeptDatabase(QStringLiteral("demo"),
                                   {QStringLiteral(PDV_SCHEMA_DIR), QStringLiteral(PDV_DEMO_DIR)}, {});
        const QString copia = dir.filePath(QStringLiteral("startup.fdb"));
        if (!dir.isValid() || kept.isEmpty() || !QFile::copy(kept, copia))
            return false;
        QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        core::InitVarConst();
        return bench::StartStation(dir, QStringLiteral("embedded"),
                                   "[Estacao]\r\nID=1\r\n[Caixa]\r\nConfigInicialCXRealizada=1\r\n"
                                   "[Dispositivos]\r\nmodo_operacao_cx=3\r\n",
                                   copia);
    }

    void Stop()
    {
        data::FreeLocalConfig();
        core::FinalizeVarConst();
    }
};

Environment* g_environment = nullptr;

double CpuFilhosMs()
{
    rusage uso{};
    getrusage(RUSAGE_CHILDREN, &uso);
    return (static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) * 1000.0) +
           (static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1000.0);
}

// A running process's user and system time so far, from /proc (clock ticks).
double CpuProcessoMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray linha = stat.readAll();
    // The fields after the command name, which may hold spaces, from the state on.
    const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
    if (campos.size() < 13)
        return 0;
    return (campos[11].toDouble() + campos[12].toDouble()) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The program folder of BM_ProgramaAteLogin: the station's settings as scripts/run.sh writes
// them (the till's printers writing to files there) and the database beside them.
bool PastaPrograma(const QString& pasta, const QString& banco)
{
    QFile config(QDir(pasta).filePath(QStringLiteral("vx_config.ini")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    const QByteArray p = pasta.toUtf8();
    config.write("[Data Location]\r\nservername=embedded\r\nvendalux=" + banco.toUtf8() +
                 "\r\nModoStandAlone=1\r\n[Estacao]\r\nID=1\r\n[Caixa]\r\nConfigInicialCXRealizada=1\r\n"
                 "[Dispositivos]\r\nmodo_operacao_cx=3\r\n[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\n"
                 "DiretorioImpressaoArquivo=" + p + "\r\n[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=2\r\n"
                 "DiretorioImpressaoArquivo=" + p + "\r\n");
    return true;
}

void BM_ProgramaAteLogin(benchmark::State& state)
{
    QTemporaryDir pasta;
    const QString banco = pasta.filePath(QStringLiteral("pdv-demo.fdb"));
    if (!pasta.isValid() || !PastaPrograma(pasta.path(), banco)) {
        state.SkipWithError("cannot write the program folder");
        return;
    }
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("PDV_HOME"), pasta.path());
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("PDV_SAIR_NO_LOGIN"), QStringLiteral("1"));
    // A box the start-up should not show is logged and answered instead of waiting.
    ambiente.insert(QStringLiteral("PDV_RESPOSTA_AUTOMATICA"), QStringLiteral("1"));
    // PDV_BENCH_PROGRAMA names another build of the program, to compare two.
    const QString executavel =
        qEnvironmentVariable("PDV_BENCH_PROGRAMA", QString::fromLocal8Bit(PDV_PROGRAM_EXE));
    bench::Timings tempos(static_cast<size_t>(state.max_iterations));
    double cpuMs = 0;
    double cpuLoginMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(banco);
        QFile::remove(pasta.filePath(QStringLiteral("pdv.log")));
        if (!QFile::copy(g_environment->kept, banco) ||
            !QFile::setPermissions(banco, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            state.SkipWithError("cannot copy the demo database");
            break;
        }
        QProcess programa;
        programa.setProcessEnvironment(ambiente);
        programa.setStandardErrorFile(QProcess::nullDevice());
        const double cpuAntes = CpuFilhosMs();
        state.ResumeTiming();
        bool exibido = false;
        tempos.Time([&] {
            programa.start(executavel, {QStringLiteral("-emulador")});
            while (!exibido && programa.waitForReadyRead(60000))
                while (programa.canReadLine())
                    exibido = exibido || programa.readLine().trimmed() == "login exibido";
        });
        state.PauseTiming();
        cpuLoginMs += CpuProcessoMs(programa.processId());
        const bool terminou = programa.waitForFinished(60000);
        cpuMs += CpuFilhosMs() - cpuAntes;
        state.ResumeTiming();
        if (!exibido || !terminou || programa.exitStatus() != QProcess::NormalExit || programa.exitCode() != 0) {
            state.SkipWithError("the program did not reach its login dialog and end");
            break;
        }
    }
    tempos.Report(state);
    if (state.iterations() > 0)
    {
        state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
        state.counters["cpu_login_ms"] = cpuLoginMs / static_cast<double>(state.iterations());
    }
}
BENCHMARK(BM_ProgramaAteLogin)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_InicializacaoAteLogin(benchmark::State& state)
{
    // The connection's retry question answered Não.
    bench::TMensagensBenchTemporarias mensagens;
    // The services and then the facade, as the program makes them: the start-up's POS check
    // goes through the facade to the POS register.
    shell::RegistrarServicosPrograma();
    shell::CreateSistemaPDV();
    bench::Timings tempos(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        std::unique_ptr<shell::Tdm1> modulo;
        tempos.Time([&] { modulo = std::make_unique<shell::Tdm1>(QStringList{QStringLiteral("-emulador")}); });
        state.PauseTiming();
        const bool concluida = shell::InicializacaoConcluida();
        modulo.reset();
        state.ResumeTiming();
        if (!concluida || !mensagens->ultima.isEmpty()) {
            state.SkipWithError(qPrintable(QStringLiteral("start-up failed: ") + mensagens->ultima));
            break;
        }
    }
    shell::FreeSistemaPDV();
    tempos.Report(state);
}
BENCHMARK(BM_InicializacaoAteLogin)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    Environment environment;
    g_environment = &environment;
    // Embedded only: the start-up of a station on its own database.
    environment.backend = QStringLiteral("embedded");
    benchmark::AddCustomContext("backend", "embedded");
    return bench::RunBenchmarks(argc, argv, [&] { return environment.Start(); }, [&] { environment.Stop(); });
}
