#pragma once
// Harness for tests that need the payment client: a temporary client folder (req/, resp/),
// its script, and the simulator program started on it, whose journal the test reads.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>
#include <sys/types.h>

#ifndef PDV_TEF_SIMULADOR
#error "link pdv_test_simulador_tef: it gives the simulator's path"
#endif

namespace simulador_tef {

inline QString CaminhoSimulador()
{
    return QStringLiteral(PDV_TEF_SIMULADOR);
}

// The value of `chave` on a journal line ("EVENTO a=1 b=\"x y\""), empty when absent.
inline QString Campo(const QString& linha, const QString& chave)
{
    const QString procura = u' ' + chave + u'=';
    qsizetype i = linha.indexOf(procura);
    if (i < 0)
        return {};
    i += procura.size();
    if (i < linha.size() && linha[i] == u'"') {
        QString valor;
        for (++i; i < linha.size() && linha[i] != u'"'; ++i) {
            if (linha[i] == u'\\' && i + 1 < linha.size())
                ++i;
            valor += linha[i];
        }
        return valor;
    }
    const qsizetype fim = linha.indexOf(u' ', i);
    return linha.mid(i, fim < 0 ? -1 : fim - i);
}

class SimuladorTef
{
public:
    // A new client folder with req/ and resp/ and the given script (may be empty).
    explicit SimuladorTef(const QString& roteiro = {})
    {
        QDir(dir.path()).mkpath(QStringLiteral("req"));
        QDir(dir.path()).mkpath(QStringLiteral("resp"));
        EscreverRoteiro(roteiro);
    }

    ~SimuladorTef()
    {
        Parar();
        PararDestacado();
    }

    SimuladorTef(const SimuladorTef&) = delete;
    SimuladorTef& operator=(const SimuladorTef&) = delete;

    QString Pasta() const { return dir.path(); }
    QString Arquivo(const QString& relativo) const { return dir.path() + u'/' + relativo; }

    // Replaces the script at once (by rename): the running simulator picks it up.
    void EscreverRoteiro(const QString& texto)
    {
        QSaveFile f(Arquivo(QStringLiteral("simulador.roteiro")));
        f.open(QIODevice::WriteOnly);
        f.write(texto.toUtf8());
        f.commit();
    }

    // Starts the simulator on the folder and waits for its PRONTO line; false when it did
    // not come within `esperaMs` (the process is left running, Parar() ends it).
    bool Iniciar(int esperaMs = 10000, int vidaMaxS = 300)
    {
        Parar();
        const int prontosAntes = Eventos(QStringLiteral("PRONTO")).size();
        processo = std::make_unique<QProcess>();
        processo->setProcessChannelMode(QProcess::ForwardedChannels);
        processo->start(CaminhoSimulador(), {QStringLiteral("--pasta"), Pasta(), QStringLiteral("--vida-max-s"),
                                             QString::number(vidaMaxS)});
        if (!processo->waitForStarted(esperaMs))
            return false;
        return EsperarEvento(QStringLiteral("PRONTO"), prontosAntes + 1, esperaMs);
    }

    bool Rodando() const { return processo && processo->state() != QProcess::NotRunning; }

    // Waits for the started simulator to end by itself ("morrer", end of life); its exit code,
    // or -1 when it is still running.
    int EsperarFim(int esperaMs = 5000)
    {
        if (!processo)
            return -1;
        if (processo->state() != QProcess::NotRunning && !processo->waitForFinished(esperaMs))
            return -1;
        return processo->exitCode();
    }

    // SIGTERM and wait: the simulator journals FIM and exits.
    void Parar()
    {
        if (!Rodando())
            return;
        processo->terminate();
        if (!processo->waitForFinished(5000)) {
            processo->kill();
            processo->waitForFinished(5000);
        }
    }

    // SIGKILL: no FIM, as a crash.
    void Matar()
    {
        if (!Rodando())
            return;
        processo->kill();
        processo->waitForFinished(5000);
    }

    // Copies the simulator into the folder under `nome` (e.g. the client program the till
    // starts by itself); the copy serves the folder it is in when run without arguments.
    QString CopiarExecutavel(const QString& nome)
    {
        const QString destino = Arquivo(nome);
        QFile::remove(destino);
        QFile::copy(CaminhoSimulador(), destino);
        QFile::setPermissions(destino, QFile::permissions(destino) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        copias << QFileInfo(destino).canonicalFilePath();
        return destino;
    }

    // The pid the running simulator wrote (0 when none).
    qint64 Pid() const
    {
        QFile f(Arquivo(QStringLiteral("simulador.pid")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }

    // Creates the file that lets a "tardia" response go.
    void Liberar()
    {
        QFile f(Arquivo(QStringLiteral("liberar")));
        f.open(QIODevice::WriteOnly);
    }

    QStringList Diario() const
    {
        QFile f(Arquivo(QStringLiteral("simulador.diario")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // The journal lines of one event, e.g. Eventos("CONFIRMADA").
    QStringList Eventos(const QString& evento) const
    {
        QStringList linhas;
        for (const QString& l : Diario())
            if (l == evento || l.startsWith(evento + u' '))
                linhas << l;
        return linhas;
    }

    // Waits until the journal holds at least `quantos` lines of `evento`.
    bool EsperarEvento(const QString& evento, int quantos = 1, int esperaMs = 5000) const
    {
        QDeadlineTimer prazo(esperaMs);
        while (Eventos(evento).size() < quantos) {
            if (prazo.hasExpired())
                return false;
            QThread::msleep(2);
        }
        return true;
    }

    // The contents of a file of the folder once it is complete (has its 999-999 line), or
    // empty when that did not happen within `esperaMs`. The journal tells of an answer just
    // before its file appears.
    QByteArray EsperarArquivo(const QString& relativo, int esperaMs = 5000) const
    {
        QDeadlineTimer prazo(esperaMs);
        for (;;) {
            QFile f(Arquivo(relativo));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = f.readAll();
                if (bytes.contains("999-999"))
                    return bytes;
            }
            if (prazo.hasExpired())
                return {};
            QThread::msleep(1);
        }
    }

    // Every request the simulator took, in full, as it read them.
    QStringList Pedidos() const
    {
        QFile f(Arquivo(QStringLiteral("simulador.pedidos")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList pedidos = QString::fromUtf8(f.readAll()).split(QStringLiteral("----\n"), Qt::SkipEmptyParts);
        return pedidos;
    }

    // The same requests exactly as the till wrote them (Windows-1252, CR LF).
    QList<QByteArray> PedidosBrutos() const
    {
        QFile f(Arquivo(QStringLiteral("simulador.pedidos.bruto")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray tudo = f.readAll();
        const QByteArray separador("\n=====\n");
        QList<QByteArray> pedidos;
        for (qsizetype inicio = 0, fim; (fim = tudo.indexOf(separador, inicio)) >= 0; inicio = fim + separador.size())
            pedidos << tudo.mid(inicio, fim - inicio);
        return pedidos;
    }

    // Ends a simulator that was started by someone else on this folder (the till running a
    // copy): only a process whose program is the simulator or one of the copies.
    void PararDestacado()
    {
        const qint64 pid = Pid();
        if (pid <= 0 || !EhSimulador(pid))
            return;
        ::kill(pid_t(pid), SIGTERM);
        QDeadlineTimer prazo(3000);
        while (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && EhSimulador(pid) && !prazo.hasExpired())
            QThread::msleep(5);
        if (QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)) && EhSimulador(pid))
            ::kill(pid_t(pid), SIGKILL);
    }

private:
    // A pid file outlives a killed simulator and pids are reused: only a simulator program
    // serving this folder (a copy in it, or the original given --pasta for it) is ours.
    bool EhSimulador(qint64 pid) const
    {
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10);
        if (exe.isEmpty())
            return false;
        const QString pasta = QFileInfo(Pasta()).canonicalFilePath();
        if (copias.contains(exe) || QFileInfo(exe).absolutePath() == pasta)
            return true;
        if (exe != QFileInfo(CaminhoSimulador()).canonicalFilePath())
            return false;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            return false;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        return args.contains(QFile::encodeName(Pasta())) || args.contains(QFile::encodeName(pasta));
    }

    QTemporaryDir dir;
    std::unique_ptr<QProcess> processo;
    QStringList copias;
};

} // namespace simulador_tef
