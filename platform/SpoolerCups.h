#pragma once
// The station's print spooler (CUPS): the queues it knows and jobs sent to one of them.
// It talks to the default server, so CUPS_SERVER (or the client.conf of the station)
// chooses another one. Documents go as they are: a PDF for a laser queue, raw bytes for
// a receipt printer's queue.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

class TSpoolerCups
{
public:
    TSpoolerCups() = delete;

    // MIME types of the documents most callers send.
    static constexpr const char* kTipoPdf = "application/pdf";
    static constexpr const char* kTipoBruto = "application/vnd.cups-raw";

    // The names of the queues (instances as "fila/instancia"), sorted. Raises
    // core::Exception when the spooler cannot be reached.
    static QStringList Filas();
    // Sends one document to the queue and returns the spooler's job id. Raises
    // core::Exception with the spooler's message when the job is refused.
    static int Enviar(const QString& fila, const QByteArray& documento,
                      const QString& tipoMime = QString::fromLatin1(kTipoPdf),
                      const QString& titulo = QString());
};

} // namespace platform
