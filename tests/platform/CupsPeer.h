#pragma once
// A private CUPS scheduler for the spooler tests: cupsd in the foreground with its own
// configuration, spool and state in a temporary folder, listening only on a unix socket
// there. Its queue BOLETOS is a raw queue whose device is a tiny backend of the peer's
// own that stores each job as "<saida>/<job id>" (a file: device of this cupsd version
// runs nothing for a raw job without filters, so nothing would be written).
// While the peer lives, CUPS_SERVER points the client library at its socket.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testcups {

class CupsPeer
{
public:
    static constexpr const char* kFila = "BOLETOS";

    CupsPeer();
    ~CupsPeer();
    CupsPeer(const CupsPeer&) = delete;
    CupsPeer& operator=(const CupsPeer&) = delete;

    // "" when this station has no cupsd/lpadmin (the caller skips), else a reason to fail.
    static QString FerramentaAusente();

    // Starts the scheduler and adds the queue; on failure returns false with the reason.
    bool Iniciar(QString* erro);
    QString Socket() const { return m_dir.filePath(QStringLiteral("cups.sock")); }
    QString PastaSaida() const { return m_dir.filePath(QStringLiteral("saida")); }
    // The bytes the device received for a job, waiting for the scheduler to finish it;
    // a null array when it did not arrive in time.
    QByteArray Trabalho(int id, int esperaMs = 15000) const;
    // Makes the queue refuse new jobs (cupsreject), as a queue an administrator closed.
    bool RecusarTrabalhos(const QString& fila, QString* erro);
    // Stops the scheduler (the error paths of a job the spooler drops mid-way).
    void Parar();
    // The scheduler's log, for failure messages.
    QString Log() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_cupsd;
    QByteArray m_servidorAnterior;
    bool m_tinhaServidor = false;
    bool m_ambienteTrocado = false;
};

} // namespace testcups
