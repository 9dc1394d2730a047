/*
 * Runs a private print scheduler for tests and hands back the bytes it prints. Iniciar lays out a
 * temporary folder, writes the configuration and a small shell backend there, starts cupsd, waits
 * for its socket, adds the queue and last points CUPS_SERVER at that socket. A job then travels
 * from the client library through cupsd to the backend, which leaves a file named after the job id
 * in the folder Trabalho polls. The destructor stops the scheduler and puts the environment back.
 */
#include "CupsPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cups/cups.h>

namespace testcups {

namespace {

// With no permissions given, the file keeps the ones it was created with. A short write counts as
// failure, like a file that can't be opened.
bool Gravar(const QString& caminho, const QByteArray& conteudo, QFileDevice::Permissions permissoes = {})
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(conteudo) != conteudo.size())
        return false;
    arquivo.close();
    return permissoes ? arquivo.setPermissions(permissoes) : true;
}

// Empty means success; other text is the reason for the failure, with the program's own output
// after a bad exit. A program that can't be started also lands in the first failure branch, since
// waitForFinished returns false for it too.
QString Executar(const QString& programa, const QStringList& argumentos)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(30000))
        return programa + QStringLiteral(" não terminou");
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0)
        return programa + QStringLiteral(" falhou: ") + QString::fromLocal8Bit(processo.readAll());
    return QString();
}

} // namespace

CupsPeer::CupsPeer() : m_dir(QDir::tempPath() + QStringLiteral("/cupspeer-XXXXXX")) {}

CupsPeer::~CupsPeer()
{
    // The scheduler goes first, while its folder still exists: m_dir removes the folder when the
    // members are destroyed. The variable is restored only if Iniciar got as far as changing it.
    Parar();
    if (m_ambienteTrocado) {
        if (m_tinhaServidor)
            qputenv("CUPS_SERVER", m_servidorAnterior);
        else
            qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
}

bool CupsPeer::RecusarTrabalhos(const QString& fila, QString* erro)
{
    *erro = Executar(QStringLiteral("/usr/sbin/cupsreject"), {QStringLiteral("-h"), Socket(), fila});
    return erro->isEmpty();
}

void CupsPeer::Parar()
{
    // Asks politely for up to 10 seconds, then kills. Does nothing when the process was never
    // created or has already ended, so the destructor may call it after a test did.
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning) {
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(10000)) {
            m_cupsd->kill();
            m_cupsd->waitForFinished(5000);
        }
    }
}

// Gives the path of the first program that is missing or can't be executed, and an empty string
// when the four are there.
QString CupsPeer::FerramentaAusente()
{
    for (const char* programa : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/cupsreject", "/usr/lib/cups/daemon/cups-exec"})
        if (!QFileInfo(QString::fromLatin1(programa)).isExecutable())
            return QString::fromLatin1(programa);
    return QString();
}

bool CupsPeer::Iniciar(QString* erro)
{
    // Stores the reason and returns false, so a failing step can leave Iniciar in one statement.
    // The erro pointer is written without a check and must not be null.
    auto falha = [erro](const QString& motivo) {
        *erro = motivo;
        return false;
    };
    if (!m_dir.isValid())
        return falha(QStringLiteral("pasta temporária não criada"));
    const QString raiz = m_dir.path();
    // QTemporaryDir makes its folder for the owner alone; others need to read and enter it when a
    // process of another user has to reach what lies inside.
    QFile::setPermissions(raiz, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                    | QFileDevice::ExeOther);
    for (const char* pasta : {"spool", "cache", "state", "log", "tmp", "saida", "bin/backend", "bin/filter", "bin/daemon"})
        if (!QDir(raiz).mkpath(QString::fromLatin1(pasta)))
            return falha(QStringLiteral("pasta %1 não criada").arg(QString::fromLatin1(pasta)));

    const QByteArray r = raiz.toUtf8();
    // No authentication type is set and the policy's limit names no user, so lpadmin and
    // cupsreject can work on this scheduler without a password.
    const QByteArray cupsd = "LogLevel debug\n"
                             "Listen " + Socket().toUtf8() + "\n"
                             "Browsing No\n"
                             "WebInterface No\n"
                             "DefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n"
                             "  JobPrivateAccess all\n  JobPrivateValues none\n"
                             "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                             "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                             "</Policy>\n";
    const QByteArray arquivos = "FileDevice Yes\n"
                                "ServerRoot " + r + "\n"
                                "ServerBin " + r + "/bin\n"
                                "RequestRoot " + r + "/spool\n"
                                "CacheDir " + r + "/cache\n"
                                "StateDir " + r + "/state\n"
                                "TempDir " + r + "/tmp\n"
                                "Printcap " + r + "/printcap\n"
                                "AccessLog " + r + "/log/access_log\n"
                                "ErrorLog " + r + "/log/error_log\n"
                                "PageLog " + r + "/log/page_log\n";
    // The device: the job's bytes, written aside and renamed so a reader never sees half a job.
    const QByteArray backend = "#!/bin/sh\n"
                               "[ $# -eq 0 ] && { echo 'direct saida \"Unknown\" \"Saida do teste\"'; exit 0; }\n"
                               "dir=\"${DEVICE_URI#saida:}\"\n"
                               "if [ -n \"$6\" ]; then cat \"$6\" > \"$dir/.$1\" || exit 1; "
                               "else cat > \"$dir/.$1\" || exit 1; fi\n"
                               "mv \"$dir/.$1\" \"$dir/$1\"\n";
    // Owner-only: as root the scheduler runs it as root, so it may write into the folder.
    if (!Gravar(m_dir.filePath(QStringLiteral("cupsd.conf")), cupsd)
        || !Gravar(m_dir.filePath(QStringLiteral("cups-files.conf")), arquivos)
        || !Gravar(m_dir.filePath(QStringLiteral("bin/backend/saida")), backend,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return falha(QStringLiteral("configuração do cupsd não gravada"));
    // ServerBin points into the temporary folder, so the scheduler looks for its helper there. A
    // link can't replace an existing one: a second Iniciar on the same peer stops here.
    if (!QFile::link(QStringLiteral("/usr/lib/cups/daemon/cups-exec"), m_dir.filePath(QStringLiteral("bin/daemon/cups-exec"))))
        return falha(QStringLiteral("cups-exec não ligado"));

    // The -f option keeps cupsd in the foreground, so this QProcess follows the scheduler itself
    // and state() can tell when it dies.
    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd->setWorkingDirectory(raiz);
    m_cupsd->start(QStringLiteral("/usr/sbin/cupsd"),
                   {QStringLiteral("-f"), QStringLiteral("-c"), m_dir.filePath(QStringLiteral("cupsd.conf")),
                    QStringLiteral("-s"), m_dir.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd->waitForStarted(10000))
        return falha(QStringLiteral("cupsd não iniciou: ") + m_cupsd->errorString());

    // A started process isn't listening yet. The socket file is polled every 20 ms, and an early
    // exit is reported at once instead of after the full 15 seconds.
    const QDeadlineTimer prazo(15000);
    while (!QFileInfo::exists(Socket())) {
        if (m_cupsd->state() == QProcess::NotRunning)
            return falha(QStringLiteral("cupsd terminou: ") + QString::fromLocal8Bit(m_cupsd->readAll()) + Log());
        if (prazo.hasExpired())
            return falha(QStringLiteral("cupsd não abriu o socket: ") + Log());
        QThread::msleep(20);
    }

    // Placed after -p, the -E option enables the queue and makes it accept jobs.
    const QString resultado = Executar(QStringLiteral("/usr/sbin/lpadmin"),
                                       {QStringLiteral("-h"), Socket(), QStringLiteral("-p"), QString::fromLatin1(kFila),
                                        QStringLiteral("-v"), QStringLiteral("saida:") + PastaSaida(),
                                        QStringLiteral("-E"), QStringLiteral("-m"), QStringLiteral("raw")});
    if (!resultado.isEmpty())
        return falha(resultado + Log());

    // Whether the variable existed is kept apart from its value, because qgetenv alone can't tell
    // an unset variable from an empty one.
    m_tinhaServidor = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_servidorAnterior = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", Socket().toUtf8());
    // The client library keeps the server it read first; make it read the variable again.
    cupsSetServer(nullptr);
    m_ambienteTrocado = true;
    return true;
}

QByteArray CupsPeer::Trabalho(int id, int esperaMs) const
{
    // The backend writes job 7 as ".7" and renames it to "7", so a file found under its final name
    // is complete. The check comes before the deadline, so a wait of 0 still finds a job already
    // there.
    const QString caminho = QDir(PastaSaida()).filePath(QString::number(id));
    const QDeadlineTimer prazo(esperaMs);
    while (!QFileInfo::exists(caminho)) {
        if (prazo.hasExpired())
            return QByteArray();
        QThread::msleep(20);
    }
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray dados = arquivo.readAll();
    // Null is kept for a job that didn't arrive or couldn't be read; a job of zero bytes becomes
    // an empty array that isn't null.
    if (dados.isNull())
        dados = QByteArray("");
    return dados;
}

QString CupsPeer::Log() const
{
    QFile arquivo(m_dir.filePath(QStringLiteral("log/error_log")));
    if (!arquivo.open(QIODevice::ReadOnly))
        return QString();
    // The end of the log holds the latest events: of 10000 bytes, the last 4000 are returned.
    const QByteArray tudo = arquivo.readAll();
    return QString::fromUtf8(tudo.right(4000));
}

} // namespace testcups
