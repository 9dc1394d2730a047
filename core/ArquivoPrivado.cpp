/*
 * Writes owner-only files, either by replacing the whole content or by creating a name that must
 * still be free. Both ways share the same exclusive creation and the same write loop, and report
 * failures through ErroArquivo. A replacement also resolves links, waits its turn and syncs before
 * renaming; renaming first could leave incomplete content under the final name after a crash. The
 * system calls report through errno, so its value is taken before a clean-up call can change it.
 */
#include "core/ArquivoPrivado.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"

namespace core {

namespace {

constexpr mode_t kSomenteDono = S_IRUSR | S_IWUSR;

// The file a write lands in: a symbolic link's target, the link kept.
QString Destino(const QString& caminho)
{
    const QFileInfo info(caminho);
    if (!info.isSymLink())
        return caminho;
    // Empty when the link's target does not exist yet; the link's own target is then used, so the
    // file is created there.
    const QString alvo = info.canonicalFilePath();
    return alvo.isEmpty() ? info.symLinkTarget() : alvo;
}

// Two writers of one file within the process would share its temporary name.
class TVezDoArquivo
{
public:
    explicit TVezDoArquivo(const QString& nome) : m_nome(nome)
    {
        std::unique_lock trava(s_lock);
        s_livre.wait(trava, [this] { return !s_emUso.contains(m_nome); });
        s_emUso.insert(m_nome);
    }
    ~TVezDoArquivo()
    {
        {
            std::lock_guard trava(s_lock);
            s_emUso.remove(m_nome);
        }
        // One condition serves all the names, so every waiter is woken: a single wake-up could
        // reach a thread waiting for another file.
        s_livre.notify_all();
    }
    TVezDoArquivo(const TVezDoArquivo&) = delete;
    TVezDoArquivo& operator=(const TVezDoArquivo&) = delete;

private:
    QString m_nome;
    static inline std::mutex s_lock;
    static inline std::condition_variable s_livre;
    static inline QSet<QString> s_emUso;
};

// Creates the file owner-only; the mode is set again on the open file, whatever the umask.
int CriarSomenteDono(const QByteArray& nome)
{
    // O_EXCL refuses a name that is taken, even by a symbolic link, so an existing file is never
    // opened here.
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kSomenteDono);
    if (fd >= 0 && ::fchmod(fd, kSomenteDono) != 0) {
        const int erro = errno;
        ::close(fd);
        ::unlink(nome.constData());
        errno = erro;
        return -1;
    }
    return fd;
}

// 0, or the errno of the first failed write.
int Escrever(int fd, const QByteArray& conteudo)
{
    const char* p = conteudo.constData();
    qsizetype resta = conteudo.size();
    while (resta > 0) {
        // One call may accept only part: if 4096 of 10000 bytes are taken, the pointer advances
        // and 5904 remain. A call interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(resta));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero sets no errno, so EIO stands in for it and the loop cannot spin
        // forever.
        if (n <= 0)
            return n < 0 ? errno : EIO;
        p += n;
        resta -= n;
    }
    return 0;
}

} // namespace

void ErroArquivo(const QString& acao, const QString& caminho, int erro)
{
    throw EFileError(QStringLiteral("Não foi possível %1 o arquivo \"%2\": %3")
                         .arg(acao, caminho, QString::fromLocal8Bit(std::strerror(erro))));
}

void SincronizarPasta(const QString& caminho)
{
    const QByteArray pasta = QFile::encodeName(QFileInfo(caminho).absolutePath());
    const int fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced raises nothing: when GravarArquivoPrivado gets
    // here, the rename has already taken effect.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void GravarArquivoPrivado(const QString& caminho, const QByteArray& conteudo)
{
    const QString destino = Destino(caminho);
    const QString temporario = destino + QStringLiteral(".tmp");
    const QByteArray nomeTemp = QFile::encodeName(temporario);
    // The turn is taken on the resolved target, so writers using the link and the real path wait
    // for each other. It is held until the function returns.
    const TVezDoArquivo vez(destino);

    // A temporary left by a crash goes first: made anew, it cannot keep wider rights.
    ::unlink(nomeTemp.constData());
    const int fd = CriarSomenteDono(nomeTemp);
    if (fd < 0)
        ErroArquivo(QStringLiteral("criar"), temporario, errno);
    // Does not return, since ErroArquivo throws; the descriptor must therefore be closed before
    // calling it.
    const auto desistir = [&](int erro) {
        ::unlink(nomeTemp.constData());
        ErroArquivo(QStringLiteral("gravar"), temporario, erro);
    };
    if (const int erro = Escrever(fd, conteudo); erro != 0) {
        ::close(fd);
        desistir(erro);
    }
    if (::fsync(fd) != 0) {
        const int erro = errno;
        ::close(fd);
        desistir(erro);
    }
    // Closing can still report a delayed write error, so the old file is not replaced until it
    // succeeds.
    if (::close(fd) != 0)
        desistir(errno);
    if (::rename(nomeTemp.constData(), QFile::encodeName(destino).constData()) != 0) {
        const int erro = errno;
        ::unlink(nomeTemp.constData());
        ErroArquivo(QStringLiteral("substituir"), destino, erro);
    }
    SincronizarPasta(destino);
}

bool CriarArquivoPrivado(const QString& caminho, const QByteArray& conteudo)
{
    const QByteArray nome = QFile::encodeName(caminho);
    const int fd = CriarSomenteDono(nome);
    if (fd < 0) {
        // Only a taken name is an ordinary answer; other failures are raised.
        if (errno == EEXIST)
            return false;
        ErroArquivo(QStringLiteral("criar"), caminho, errno);
    }
    int erro = Escrever(fd, conteudo);
    // The first error wins: a failing close does not hide the write error that came before it.
    if (::close(fd) != 0 && erro == 0)
        erro = errno;
    if (erro != 0) {
        ::unlink(nome.constData());
        ErroArquivo(QStringLiteral("gravar"), caminho, erro);
    }
    return true;
}

void RestringirAoDono(const QString& caminho)
{
    if (::chmod(QFile::encodeName(caminho).constData(), kSomenteDono) != 0)
        ErroArquivo(QStringLiteral("proteger"), caminho, errno);
}

} // namespace core
