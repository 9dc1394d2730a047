/*
 * Prints by appending raw bytes to a file that stays locked from opening to closing. A non-null
 * m_file is what marks the device as open, so writing without a successful open raises.
 */
#include "printing/FilePrintingDevice.h"

#include <QFile>
#include <sys/file.h>

namespace printing {

TFilePrintingDevice::TFilePrintingDevice(const QString& fileName) : m_fileName(fileName) {}

// Defined here because the header only forward-declares QFile, and unique_ptr needs the complete
// type to delete it.
TFilePrintingDevice::~TFilePrintingDevice() = default;

void TFilePrintingDevice::DoOpen()
{
    if (m_fileName.trimmed().isEmpty())
        throw core::EFileError(QStringLiteral("Nenhum arquivo foi informado para a impressão."));
    auto file = std::make_unique<QFile>(m_fileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        throw core::EFileError(QStringLiteral("Não foi possível abrir o arquivo de impressão %1: %2")
                                   .arg(m_fileName, file->errorString()));
    // Other writers are kept out while a receipt goes in (another program's copy printing
    // to the same file waits for nothing: it is told).
    if (::flock(file->handle(), LOCK_EX | LOCK_NB) != 0)
        throw core::EFileError(QStringLiteral("O arquivo de impressão %1 está em uso por outro programa.").arg(m_fileName));
    // Stored only once both the open and the lock have succeeded; on an earlier throw the local
    // pointer closes the file.
    m_file = std::move(file);
}

void TFilePrintingDevice::DoWrite(const QByteArray& bytes)
{
    if (!m_file)
        throw core::EOperacaoInvalida(QStringLiteral("Device is not active"));
    if (m_file->write(bytes) != bytes.size())
        throw core::EFileError(QStringLiteral("Não foi possível gravar no arquivo de impressão %1: %2")
                                   .arg(m_fileName, m_file->errorString()));
}

void TFilePrintingDevice::DoClose()
{
    // Taken out of the member first, so the device counts as closed even if the flush fails, and a
    // second close does nothing.
    const std::unique_ptr<QFile> file = std::move(m_file);
    if (!file)
        return;
    const bool ok = file->flush();
    // Read before close(), which can clear the error text.
    const QString motivo = file->errorString();
    file->close();
    if (!ok)
        throw core::EFileError(QStringLiteral("Não foi possível gravar no arquivo de impressão %1: %2")
                                   .arg(m_fileName, motivo));
}

} // namespace printing
