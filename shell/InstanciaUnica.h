#pragma once
// The single-instance lock of the station: an exclusive lock on a file in the program
// folder, held for the whole run. The operating system drops it when the process ends, a
// crash included, so a stale file never keeps the till from starting. The file itself is
// never removed: a second copy that fails to take the lock leaves the first one's file as
// it is.
#include <QString>

namespace shell {

class TBloqueioInstancia
{
public:
    // The lock file "pdv.lock" in the program folder.
    TBloqueioInstancia();
    explicit TBloqueioInstancia(QString arquivo);
    ~TBloqueioInstancia(); // releases the lock
    TBloqueioInstancia(const TBloqueioInstancia&) = delete;
    TBloqueioInstancia& operator=(const TBloqueioInstancia&) = delete;

    // True when this process now holds the lock; false when another holds it. Raises
    // core::EFileError when the file cannot be opened at all.
    bool Adquirir();
    bool Adquirido() const { return m_fd >= 0; }
    void Liberar();
    const QString& Arquivo() const { return m_arquivo; }

    static const QString kNomeArquivo;

private:
    QString m_arquivo;
    int m_fd = -1;
};

} // namespace shell
