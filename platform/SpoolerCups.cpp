/*
 * Lists the CUPS queues and sends print jobs to them in two ways. TSpoolerCups sends a complete
 * document in one call over the default connection. TTrabalhoBrutoCups lets the caller feed a raw
 * job piece by piece on a connection of its own: Criar, IniciarDocumento, Escrever as often as
 * needed, then Concluir or Cancelar. There a positive m_id marks a job still to be finished or
 * cancelled, and m_documentoAberto says whether data may be written. CUPS keeps just the last
 * error, so its text is fetched before the next CUPS call.
 */
#include "platform/SpoolerCups.h"

#include <algorithm>
#include <cups/cups.h>

#include "core/Exceptions.h"

namespace platform {

namespace {

// Falls back to the generic text of the status code when CUPS has no message of its own.
QString MensagemCups()
{
    const char* texto = cupsLastErrorString();
    return texto && *texto ? QString::fromUtf8(texto) : QString::fromLatin1(ippErrorString(cupsLastError()));
}

} // namespace

QStringList TSpoolerCups::Filas()
{
    cups_dest_t* destinos = nullptr;
    const int total = cupsGetDests2(CUPS_HTTP_DEFAULT, &destinos);
    // No queue and an error status: the spooler did not answer, which is not the same
    // as a station without printers.
    const ipp_status_t status = cupsLastError();
    // Statuses up to OK_EVENTS_COMPLETE are the successful ones. NOT_FOUND means that no
    // destination exists, so it gives an empty list and not an error.
    if (total == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND)
        throw core::Exception(QStringLiteral("Não foi possível obter as impressoras instaladas: ") + MensagemCups());

    QStringList filas;
    for (int i = 0; i < total; ++i) {
        // The names are copied into QString because cupsFreeDests releases the originals. A queue
        // with an instance is listed as "queue/instance", the form that Enviar takes apart again.
        QString nome = QString::fromUtf8(destinos[i].name);
        if (destinos[i].instance)
            nome += u'/' + QString::fromUtf8(destinos[i].instance);
        filas << nome;
    }
    cupsFreeDests(total, destinos);
    filas.sort(Qt::CaseInsensitive);
    return filas;
}

// Creates the job, opens its single document, sends the bytes and closes it; returns the positive
// job number. An empty type means raw data and an empty title becomes "pdv".
int TSpoolerCups::Enviar(const QString& fila, const QByteArray& documento, const QString& tipoMime,
                         const QString& titulo)
{
    const QString prefixo = QStringLiteral("Não foi possível enviar o documento para a impressora %1: ").arg(fila);
    if (fila.trimmed().isEmpty())
        throw core::Exception(QStringLiteral("Nenhuma impressora foi informada para o envio do documento."));

    // An instance shares its queue; only its saved options differ.
    const QByteArray nomeFila = fila.section(u'/', 0, 0).toUtf8();
    const QByteArray nomeTrabalho = (titulo.isEmpty() ? QStringLiteral("pdv") : titulo).toUtf8();
    const QByteArray formato = (tipoMime.isEmpty() ? QString::fromLatin1(kTipoBruto) : tipoMime).toUtf8();

    const int trabalho = cupsCreateJob(CUPS_HTTP_DEFAULT, nomeFila.constData(), nomeTrabalho.constData(), 0, nullptr);
    if (trabalho <= 0)
        throw core::Exception(prefixo + MensagemCups());

    if (cupsStartDocument(CUPS_HTTP_DEFAULT, nomeFila.constData(), trabalho, nomeTrabalho.constData(),
                          formato.constData(), 1) != HTTP_STATUS_CONTINUE) {
        // The text is saved first, since cancelling the job would replace the last error.
        const QString mensagem = MensagemCups();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, nomeFila.constData(), trabalho, 0);
        throw core::Exception(prefixo + mensagem);
    }
    constexpr qsizetype kBloco = 64 * 1024;
    // The last block is whatever remains: 150000 bytes go out as 65536, 65536 and 18928. An empty
    // document sends no block and goes straight to the finish.
    for (qsizetype posicao = 0; posicao < documento.size(); posicao += kBloco) {
        const qsizetype tamanho = std::min(kBloco, documento.size() - posicao);
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, documento.constData() + posicao, size_t(tamanho))
            != HTTP_STATUS_CONTINUE) {
            const QString mensagem = MensagemCups();
            // The document request is still open on this connection and has to be ended before the
            // cancel request can use it.
            cupsFinishDocument(CUPS_HTTP_DEFAULT, nomeFila.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, nomeFila.constData(), trabalho, 0);
            throw core::Exception(prefixo + mensagem);
        }
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, nomeFila.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw core::Exception(prefixo + MensagemCups());
    return trabalho;
}

// ---- a raw job on a connection of its own --------------------------------------------

TTrabalhoBrutoCups::TTrabalhoBrutoCups() = default;

// A job that was created but not concluded is cancelled here, so leaving early through an
// exception does not leave it in the queue. Nothing may escape from a destructor, hence the catch
// of everything.
TTrabalhoBrutoCups::~TTrabalhoBrutoCups()
{
    try {
        Cancelar();
    } catch (...) {
        // The spooler went away: nothing more can be done for the job.
    }
    Desconectar();
}

void TTrabalhoBrutoCups::Falha(const QString& acao)
{
    throw core::Exception(QStringLiteral("Não foi possível %1 na impressora %2: %3")
                              .arg(acao, QString::fromUtf8(m_fila), MensagemCups()));
}

void TTrabalhoBrutoCups::Desconectar()
{
    // Clearing the pointer makes a second call harmless; Concluir, Cancelar and the destructor can
    // all arrive here.
    if (m_http) {
        httpClose(m_http);
        m_http = nullptr;
    }
}

void TTrabalhoBrutoCups::Criar(const QString& fila, const QString& titulo)
{
    // One job at a time: another can be created after Concluir or Cancelar has set the number back
    // to 0.
    if (m_id > 0)
        throw core::EOperacaoInvalida(QStringLiteral("O trabalho de impressão já foi criado."));
    m_fila = fila.section(u'/', 0, 0).toUtf8();
    // cupsServer() names a host or a unix socket; httpConnect2 takes both.
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!m_http)
        throw core::Exception(QStringLiteral("Não foi possível conectar ao spooler de impressão %1.")
                                  .arg(QString::fromUtf8(cupsServer())));
    const QByteArray nome = titulo.toUtf8();
    const int id = cupsCreateJob(m_http, m_fila.constData(), nome.constData(), 0, nullptr);
    if (id <= 0)
        Falha(QStringLiteral("criar o trabalho de impressão"));
    // Stored only on success, so a refused creation leaves nothing for Cancelar to act on.
    m_id = id;
}

void TTrabalhoBrutoCups::IniciarDocumento(const QString& nomeDocumento)
{
    if (m_id <= 0 || m_documentoAberto)
        throw core::EOperacaoInvalida(QStringLiteral("O trabalho de impressão não está pronto para um documento."));
    const QByteArray nome = nomeDocumento.toUtf8();
    if (cupsStartDocument(m_http, m_fila.constData(), m_id, nome.constData(), TSpoolerCups::kTipoBruto, 1)
        != HTTP_STATUS_CONTINUE)
        Falha(QStringLiteral("iniciar o documento"));
    // Set once the spooler has agreed to take data, which is what Escrever and Concluir check for.
    m_documentoAberto = true;
}

void TTrabalhoBrutoCups::Escrever(const QByteArray& bytes)
{
    if (!m_documentoAberto)
        throw core::EOperacaoInvalida(QStringLiteral("Nenhum documento de impressão está aberto."));
    // An empty piece is skipped after the state check, so it still raises when no document is
    // open.
    if (bytes.isEmpty())
        return;
    if (cupsWriteRequestData(m_http, bytes.constData(), size_t(bytes.size())) != HTTP_STATUS_CONTINUE)
        Falha(QStringLiteral("enviar os dados"));
}

void TTrabalhoBrutoCups::Concluir()
{
    if (!m_documentoAberto)
        throw core::EOperacaoInvalida(QStringLiteral("Nenhum documento de impressão está aberto."));
    m_documentoAberto = false;
    if (cupsFinishDocument(m_http, m_fila.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        // Cancelar talks to the spooler too and would overwrite this text.
        const QString mensagem = MensagemCups();
        try {
            Cancelar();
        } catch (const core::Exception&) {
            // The finish error is the one to report.
        }
        throw core::Exception(QStringLiteral("Não foi possível concluir o trabalho de impressão na impressora %1: %2")
                                  .arg(QString::fromUtf8(m_fila), mensagem));
    }
    // The job now belongs to the spooler. With the number at 0 the destructor will not cancel it.
    m_id = 0;
    Desconectar();
}

void TTrabalhoBrutoCups::Cancelar()
{
    if (m_id <= 0)
        return;
    // The state is reset before the network is used: if cancelling fails, the destructor does not
    // try again, and the object no longer counts as having a job.
    const int id = m_id;
    m_id = 0;
    m_documentoAberto = false;
    // The connection may be in the middle of the document's request: cancel on a new one.
    Desconectar();
    // Waits at most 5 seconds to connect, against 30 in Criar, since this also runs from the
    // destructor.
    m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!m_http)
        throw core::Exception(QStringLiteral("Não foi possível conectar ao spooler para cancelar o trabalho %1.").arg(id));
    const int ok = cupsCancelJob2(m_http, m_fila.constData(), id, 0);
    // Read before the check because the connection is closed on success and failure alike.
    const QString mensagem = MensagemCups();
    Desconectar();
    if (!ok)
        throw core::Exception(QStringLiteral("Não foi possível cancelar o trabalho %1 na impressora %2: %3")
                                  .arg(id).arg(QString::fromUtf8(m_fila), mensagem));
}

} // namespace platform
