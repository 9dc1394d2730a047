#pragma once
// A receipt printer behind a spooler queue: the bytes go as one raw job, on a connection
// of the device's own, so nothing is shared with other printing of the program.
#include <QString>
#include <memory>

#include "printing/PrintingDevice.h"

namespace platform {
class TTrabalhoBrutoCups;
}

namespace printing {

class TSpoolerPrintingDevice : public TCustomPrintingDevice
{
public:
    explicit TSpoolerPrintingDevice(const QString& printerName);
    ~TSpoolerPrintingDevice() override;

    bool WaitsAfterClose() const override { return true; }

    const QString& PrinterName() const { return m_printerName; }
    // The spooler's id of the job of the open device; 0 before the first open.
    int JobId() const { return m_jobId; }

protected:
    // An empty name or one that is not a queue of the spooler (any letter case) raises
    // EPrinter "Impressora inválida"; a job that cannot be created core::Exception
    // "Impressora não encontrada"; a document that cannot start core::Exception
    // "Erro iniciando trabalho de impressão".
    void DoOpen() override;
    // A write the spooler refuses raises, and so does a job that ends in error on closing
    // (the job is then cancelled): no receipt is lost silently.
    void DoWrite(const QByteArray& bytes) override;
    void DoClose() override;

private:
    QString m_printerName;
    int m_jobId = 0;
    std::unique_ptr<platform::TTrabalhoBrutoCups> m_job;
};

} // namespace printing
