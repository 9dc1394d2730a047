/*
 * Takes and drops the station's lock with a non-blocking flock, where m_fd at -1 means not held
 * and 0 or more means held, so repeating either operation in the same object changes nothing.
 */
#include "shell/InstanciaUnica.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/AppPaths.h"
#include "core/Exceptions.h"

namespace shell {

const QString TBloqueioInstancia::kNomeArquivo = QStringLiteral("pdv.lock");

TBloqueioInstancia::TBloqueioInstancia() : TBloqueioInstancia(core::ProgramFile(kNomeArquivo)) {}

TBloqueioInstancia::TBloqueioInstancia(QString arquivo) : m_arquivo(std::move(arquivo)) {}

TBloqueioInstancia::~TBloqueioInstancia()
{
    Liberar();
}

bool TBloqueioInstancia::Adquirir()
{
    if (m_fd >= 0)
        return true;
    const QByteArray caminho = QFile::encodeName(m_arquivo);
    // No O_TRUNC and no unlink anywhere: the file of a running copy stays untouched.
    const int fd = ::open(caminho.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw core::EFileError(QStringLiteral("Não foi possível abrir o arquivo de bloqueio %s: %s"), m_arquivo,
                               QString::fromLocal8Bit(std::strerror(errno)));
    int r;
    // A signal can interrupt flock with EINTR, which says nothing about who holds the lock, so the
    // call is repeated.
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // close may overwrite errno, so the cause is saved first. EWOULDBLOCK means the lock is
        // held through another open of the file; other causes raise.
        const int erro = errno;
        ::close(fd);
        if (erro == EWOULDBLOCK)
            return false;
        throw core::EFileError(QStringLiteral("Não foi possível bloquear o arquivo %s: %s"), m_arquivo,
                               QString::fromLocal8Bit(std::strerror(erro)));
    }
    m_fd = fd;
    return true;
}

void TBloqueioInstancia::Liberar()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace shell
