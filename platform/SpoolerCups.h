#pragma once
// The station's print spooler (CUPS): the queues it knows and jobs sent to one of them.
// It talks to the default server, so CUPS_SERVER (or the client.conf of the station)
// chooses another one. Documents go as they are: a PDF for a laser queue, raw bytes for
// a receipt printer's queue.
#include <QByteArray>
#include <QString>
#include <QStringList>

typedef struct _http_s http_t;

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

// One raw job written piece by piece (a receipt printer's bytes as the driver makes them),
// on a connection of its own to the spooler: two jobs never share a request. Steps in
// order: Criar, IniciarDocumento, Escrever..., Concluir. Every failure raises
// core::Exception with the spooler's message. A job created and not concluded is cancelled
// when the object goes.
class TTrabalhoBrutoCups
{
public:
    TTrabalhoBrutoCups();
    ~TTrabalhoBrutoCups();
    TTrabalhoBrutoCups(const TTrabalhoBrutoCups&) = delete;
    TTrabalhoBrutoCups& operator=(const TTrabalhoBrutoCups&) = delete;

    // Connects and creates the job on the queue (its exact name).
    void Criar(const QString& fila, const QString& titulo);
    // Starts the job's one document, in the raw format.
    void IniciarDocumento(const QString& nomeDocumento);
    void Escrever(const QByteArray& bytes);
    // Ends the document; when the spooler reports an error the job is cancelled and the
    // error raised.
    void Concluir();
    // Cancels a created job that was not concluded; does nothing otherwise.
    void Cancelar();

    int Id() const { return m_id; }

private:
    [[noreturn]] void Falha(const QString& acao);
    void Desconectar();

    http_t* m_http = nullptr;
    QByteArray m_fila;
    int m_id = 0;
    bool m_documentoAberto = false;
};

} // namespace platform
