#include "tef/ArquivoEstado.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/Format.h"

namespace tef {

namespace {

[[noreturn]] void Falha(const QString& caminho, const QString& acao)
{
    throw core::EFileError(core::Format(QStringLiteral("Não foi possível %s o arquivo de transações TEF \"%s\": %s"),
                                        acao, caminho, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

QString ArquivoEstadoAnterior(const QString& caminho)
{
    return caminho + QStringLiteral(".anterior");
}

void GravarArquivoEstado(const QString& caminho, const QByteArray& conteudo)
{
    const QString temporario = caminho + QStringLiteral(".tmp");
    const QByteArray nomeTemp = QFile::encodeName(temporario);
    const int fd = ::open(nomeTemp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Falha(temporario, QStringLiteral("criar"));
    // A temporary left by an older program with wider rights keeps them through O_CREAT.
    if (::fchmod(fd, 0600) != 0) {
        const int erro = errno;
        ::close(fd);
        errno = erro;
        Falha(temporario, QStringLiteral("proteger"));
    }
    const char* dados = conteudo.constData();
    qsizetype resta = conteudo.size();
    while (resta > 0) {
        const ssize_t escritos = ::write(fd, dados, static_cast<size_t>(resta));
        if (escritos < 0) {
            if (errno == EINTR)
                continue;
            const int erro = errno;
            ::close(fd);
            errno = erro;
            Falha(temporario, QStringLiteral("gravar"));
        }
        dados += escritos;
        resta -= escritos;
    }
    if (::fsync(fd) != 0) {
        const int erro = errno;
        ::close(fd);
        errno = erro;
        Falha(temporario, QStringLiteral("gravar"));
    }
    ::close(fd);
    const QByteArray nome = QFile::encodeName(caminho);
    const QByteArray anterior = QFile::encodeName(ArquivoEstadoAnterior(caminho));
    // The file itself never disappears: the previous version is a second link to it.
    ::unlink(anterior.constData());
    if (::access(nome.constData(), F_OK) == 0) {
        // The version kept holds vouchers too, whatever rights it was written with.
        if (::chmod(nome.constData(), 0600) != 0)
            Falha(caminho, QStringLiteral("proteger"));
        if (::link(nome.constData(), anterior.constData()) != 0)
            Falha(ArquivoEstadoAnterior(caminho), QStringLiteral("guardar"));
    }
    // The folder is not synced: a journalling file system commits metadata in order, so any
    // later rename or delete (the request published, the answer cleared) is never kept
    // without this one, and the next sync commits it.
    if (::rename(nomeTemp.constData(), nome.constData()) != 0)
        Falha(caminho, QStringLiteral("substituir"));
}

void ApagarArquivoEstado(const QString& caminho)
{
    // The file itself last: while it exists the others may still be needed to read it.
    for (const QString& arquivo : {ArquivoEstadoAnterior(caminho), caminho + QStringLiteral(".tmp"), caminho}) {
        const QByteArray nome = QFile::encodeName(arquivo);
        if (::unlink(nome.constData()) != 0 && errno != ENOENT)
            Falha(arquivo, QStringLiteral("apagar"));
    }
}

bool ExisteArquivoEstado(const QString& caminho)
{
    return QFileInfo::exists(caminho);
}

} // namespace tef
