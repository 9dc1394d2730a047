#pragma once
// A receipt reproduced as a PDF file: the printer bytes of a receipt, captured in memory
// (PrintTextToStream), are read back by an ESC/POS stream parser that drives a virtual
// device, and the PDF device lays them out on pages shaped like a receipt roll. The parser
// and the PDF device come with their own part of the printing subsystem, which registers
// their makers at start-up; until then the callers say the PDF is not available.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "core/Servicos.h"

class QBuffer;

namespace printing {

// The barcode kinds as the parser finds them in the stream.
enum class TEscPosBarcodeKind : quint8 {
    UPCA = 0, UPCE = 1, EAN13 = 2, EAN8 = 3, CODE39 = 4, CODABAR = 5, CODE93 = 6,
    CODE128A = 7, CODE128B = 8, CODE128C = 9
};

// What the parser tells a device, in stream order.
class TCustomEscPosVirtualDevice
{
public:
    virtual ~TCustomEscPosVirtualDevice() = default;
    virtual void BeginDocument() = 0;
    // The stream has ended: the device finishes its output (the PDF device saves the file).
    virtual void EndDocument() = 0;
    virtual void ResetPrinter() = 0;
    // A run of printable single-byte characters.
    virtual void WriteText(const QByteArray& texto) = 0;
    virtual void SelectCondensed(bool ligado) = 0;
    virtual void SelectBold(bool ligado) = 0;
    virtual void SelectFont(quint8 fonte) = 0;
    virtual void SelectAlignment(quint8 alinhamento) = 0;
    virtual void LineFeed() = 0;
    virtual void CarriageReturn() = 0;
    virtual void DrawQRCode(const QByteArray& conteudo, quint8 tamanhoModulo) = 0;
    virtual void DrawBarcode(TEscPosBarcodeKind tipo, const QByteArray& conteudo) = 0;
    virtual void SelectBarcodeHeight(quint8 altura) = 0;
};
using TEscPosVirtualDevicePtr = std::unique_ptr<TCustomEscPosVirtualDevice>;

// Replays a stream onto a device; neither is owned.
class IEscPosParser
{
public:
    virtual ~IEscPosParser() = default;
    // BeginDocument, every byte of the stream from its start, EndDocument; errors reach the
    // caller and skip the rest.
    virtual void Execute() = 0;
};
using IEscPosParserPtr = std::unique_ptr<IEscPosParser>;

// The PDF device's page of the till's reprint: a roll of 226 by 842 points, lines of 9.
inline constexpr int kPdfLarguraPagina = 226;
inline constexpr int kPdfAlturaPagina = 842;
inline constexpr int kPdfAlturaLinha = 9;

// The PDF device for a file (created or replaced at EndDocument): page width and height in
// points, the base line height.
using TCriadorEscPosPdfDevice = std::function<TEscPosVirtualDevicePtr(const QString& arquivo, int larguraPagina,
                                                                      int alturaPagina, int alturaLinha)>;
// The parser over a memory stream and a device (both kept by the caller).
using TCriadorEscPosParser =
    std::function<IEscPosParserPtr(QBuffer& stream, TCustomEscPosVirtualDevice& device)>;

// Registered at start-up by the subsystem that renders the PDF.
inline constexpr core::TChaveServico<TCriadorEscPosPdfDevice> kCriadorEscPosPdfDevice{"impressão em PDF"};
inline constexpr core::TChaveServico<TCriadorEscPosParser> kCriadorEscPosParser{"leitura de ESC/POS"};
// True when both makers are registered.
bool EscPosPdfDisponivel();
// core::EServicoNaoRegistrado when the maker is not registered, core::EOperacaoInvalida when
// it makes none.
TEscPosVirtualDevicePtr CriarEscPosPdfDevice(const QString& arquivo, int larguraPagina, int alturaPagina,
                                             int alturaLinha);
IEscPosParserPtr CriarEscPosParser(QBuffer& stream, TCustomEscPosVirtualDevice& device);

} // namespace printing
