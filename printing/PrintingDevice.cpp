#include "printing/PrintingDevice.h"

#include <QIODevice>
#include <array>

#include "core/Exceptions.h"

namespace printing {

namespace {
const std::array<QString, 3> kDeviceTypes = {QStringLiteral("SERIAL"), QStringLiteral("SPOOLER"),
                                              QStringLiteral("FILE")};
const std::array<QString, 4> kModels = {QStringLiteral("DARUMA"), QStringLiteral("ELGIN"),
                                        QStringLiteral("BEMATECH"), QStringLiteral("NITERE")};
} // namespace

QString DeviceTypeToString(int kind)
{
    if (kind < 0 || kind >= static_cast<int>(kDeviceTypes.size()))
        return QString();
    return kDeviceTypes[static_cast<size_t>(kind)];
}

QString DeviceTypeToString(TPrintingDeviceKind kind)
{
    return DeviceTypeToString(static_cast<int>(kind));
}

QString PrinterModelToString(int model)
{
    if (model < 0 || model >= static_cast<int>(kModels.size()))
        return QString();
    return kModels[static_cast<size_t>(model)];
}

QString PrinterModelToString(TPosPrinterModel model)
{
    return PrinterModelToString(static_cast<int>(model));
}

TPosPrinterModel PrinterModelFromString(const QString& text)
{
    for (size_t i = 0; i < kModels.size(); ++i) {
        if (kModels[i].compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<TPosPrinterModel>(i);
    }
    throw core::EArgumentoInvalido(QStringLiteral("Modelo de impressora inválido"));
}

// ---- the open/closed state ------------------------------------------------------------

namespace {
[[noreturn]] void NaoAtivo()
{
    throw core::EOperacaoInvalida(QStringLiteral("Device is not active"));
}
} // namespace

void TCustomPrintingDevice::Open()
{
    if (m_active)
        throw core::EOperacaoInvalida(QStringLiteral("Device is already active"));
    DoOpen();
    m_active = true;
}

void TCustomPrintingDevice::Close()
{
    if (!m_active)
        NaoAtivo();
    DoClose();
    m_active = false;
}

void TCustomPrintingDevice::Write(const QByteArray& bytes)
{
    if (!m_active)
        NaoAtivo();
    DoWrite(bytes);
}

void TCustomPrintingDevice::WriteStream(QIODevice& stream)
{
    if (!m_active)
        NaoAtivo();
    constexpr qint64 kBloco = 1000;
    stream.seek(0);
    for (;;) {
        QByteArray bloco = stream.read(kBloco);
        DoWrite(bloco);
        if (bloco.size() < kBloco)
            break;
    }
}

} // namespace printing
