/*
 * Captures receipt bytes in a QBuffer owned by the caller, which must outlive the device because
 * only a reference is kept.
 */
#include "printing/StreamPrintingDevice.h"

#include <QBuffer>

namespace printing {

TStreamPrintingDevice::TStreamPrintingDevice(QBuffer& stream) : m_stream(stream) {}

void TStreamPrintingDevice::DoOpen()
{
    if (m_opened)
        throw core::EOperacaoInvalida(QStringLiteral("O dispositivo já está aberto"));
    if (!m_stream.isOpen() && !m_stream.open(QIODevice::ReadWrite))
        throw core::EStreamError(QStringLiteral("Não foi possível abrir o fluxo de memória"));
    // Writing starts at the end, so content already in the buffer is kept and a second job is
    // appended to the first.
    m_stream.seek(m_stream.size());
    m_opened = true;
}

void TStreamPrintingDevice::DoWrite(const QByteArray& bytes)
{
    if (!m_opened)
        throw core::EOperacaoInvalida(QStringLiteral("O dispositivo está fechado"));
    if (m_stream.write(bytes) != bytes.size())
        throw core::EStreamError(QStringLiteral("Não foi possível gravar no fluxo de memória"));
}

void TStreamPrintingDevice::DoClose()
{
    if (!m_opened)
        throw core::EOperacaoInvalida(QStringLiteral("O dispositivo está fechado"));
    // Only the flag changes: the buffer stays open and positioned after the last byte.
    m_opened = false;
}

} // namespace printing
