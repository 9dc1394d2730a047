#include "platform/SpoolerCups.h"

#include <algorithm>
#include <cups/cups.h>

#include "core/Exceptions.h"

namespace platform {

namespace {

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
    if (total == 0 && status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND)
        throw core::Exception(QStringLiteral("Não foi possível obter as impressoras instaladas: ") + MensagemCups());

    QStringList filas;
    for (int i = 0; i < total; ++i) {
        QString nome = QString::fromUtf8(destinos[i].name);
        if (destinos[i].instance)
            nome += u'/' + QString::fromUtf8(destinos[i].instance);
        filas << nome;
    }
    cupsFreeDests(total, destinos);
    filas.sort(Qt::CaseInsensitive);
    return filas;
}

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
        const QString mensagem = MensagemCups();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, nomeFila.constData(), trabalho, 0);
        throw core::Exception(prefixo + mensagem);
    }
    constexpr qsizetype kBloco = 64 * 1024;
    for (qsizetype posicao = 0; posicao < documento.size(); posicao += kBloco) {
        const qsizetype tamanho = std::min(kBloco, documento.size() - posicao);
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, documento.constData() + posicao, size_t(tamanho))
            != HTTP_STATUS_CONTINUE) {
            const QString mensagem = MensagemCups();
            cupsFinishDocument(CUPS_HTTP_DEFAULT, nomeFila.constData());
            cupsCancelJob2(CUPS_HTTP_DEFAULT, nomeFila.constData(), trabalho, 0);
            throw core::Exception(prefixo + mensagem);
        }
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, nomeFila.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw core::Exception(prefixo + MensagemCups());
    return trabalho;
}

} // namespace platform
