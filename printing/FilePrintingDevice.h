#pragma once
// A device over a file: each print appends to what the file holds, so a station set to
// print to a file keeps every receipt.
#include <QString>
#include <memory>

#include "printing/PrintingDevice.h"

class QFile;

namespace printing {

class TFilePrintingDevice : public TCustomPrintingDevice
{
public:
    explicit TFilePrintingDevice(const QString& fileName);
    ~TFilePrintingDevice() override;

    const QString& FileName() const { return m_fileName; }

protected:
    // An empty name, a file that cannot be opened, written or closed, or one another
    // device holds open raises core::EFileError.
    void DoOpen() override;
    void DoWrite(const QByteArray& bytes) override;
    void DoClose() override;

private:
    QString m_fileName;
    std::unique_ptr<QFile> m_file;
};

} // namespace printing
