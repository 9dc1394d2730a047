#pragma once
// A device over a memory stream the caller owns: the bytes of a receipt captured for the
// PDF reprint. The stream keeps its content after closing; the caller rewinds and reads it.
#include "printing/PrintingDevice.h"

class QBuffer;

namespace printing {

class TStreamPrintingDevice : public TCustomPrintingDevice
{
public:
    explicit TStreamPrintingDevice(QBuffer& stream);

protected:
    // "O dispositivo já está aberto" / "O dispositivo está fechado" (core::EOperacaoInvalida).
    void DoOpen() override;
    void DoWrite(const QByteArray& bytes) override;
    void DoClose() override;

private:
    bool m_opened = false;
    QBuffer& m_stream;
};

} // namespace printing
