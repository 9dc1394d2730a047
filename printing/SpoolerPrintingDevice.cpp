/*
 * Sends receipt bytes to a CUPS queue as one raw job. Opening finds the queue, creates the job and
 * starts its document; writes go straight to that job, and closing finishes it. m_job is set only
 * once the document has started, so it also tells whether writing is possible.
 */
#include "printing/SpoolerPrintingDevice.h"

#include <QDateTime>

#include "core/Logger.h"
#include "platform/SpoolerCups.h"

namespace printing {

TSpoolerPrintingDevice::TSpoolerPrintingDevice(const QString& printerName) : m_printerName(printerName) {}

TSpoolerPrintingDevice::~TSpoolerPrintingDevice() = default;

void TSpoolerPrintingDevice::DoOpen()
{
    const auto invalida = [] { return EPrinter(QStringLiteral("Impressora inválida")); };
    if (m_printerName.isEmpty())
        throw invalida();
    QString fila;
    for (const QString& nome : platform::TSpoolerCups::Filas()) {
        if (nome.compare(m_printerName, Qt::CaseInsensitive) == 0) {
            // The spooler's own spelling is kept, since the match ignores case: a setting of
            // "caixa" finds the queue "Caixa".
            fila = nome;
            break;
        }
    }
    if (fila.isEmpty())
        throw invalida();

    const QString documento = QStringLiteral("doc") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    auto job = std::make_unique<platform::TTrabalhoBrutoCups>();
    try {
        job->Criar(fila, documento);
    } catch (const core::Exception& e) {
        // The cause goes only to the debug log, as the error raised next carries a general text.
        core::Logger()->Debug(e.message());
        throw core::Exception(QStringLiteral("Impressora não encontrada"));
    }
    try {
        job->IniciarDocumento(documento);
    } catch (const core::Exception& e) {
        core::Logger()->Debug(e.message());
        throw core::Exception(QStringLiteral("Erro iniciando trabalho de impressão"));
    }
    // Read before the move empties job; DoClose leaves it, so JobId still answers after closing.
    m_jobId = job->Id();
    m_job = std::move(job);
}

void TSpoolerPrintingDevice::DoWrite(const QByteArray& bytes)
{
    if (!m_job)
        throw core::EOperacaoInvalida(QStringLiteral("Device is not active"));
    m_job->Escrever(bytes);
}

void TSpoolerPrintingDevice::DoClose()
{
    // The job goes with the device state in every case: a failed finish has cancelled it.
    const std::unique_ptr<platform::TTrabalhoBrutoCups> job = std::move(m_job);
    if (job)
        job->Concluir();
}

} // namespace printing
