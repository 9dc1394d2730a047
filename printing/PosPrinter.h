#pragma once
// The receipt tag language and the ESC/POS printer driver. Every receipt of the system is
// plain text with inline tags ("<n>", "<ac>", "<set ls=30>", "<qrcode>...</qrcode>",
// "<gui>"); the driver of the station's printer model turns it into that model's bytes and
// hands them to a printing device in one write. Text outside tags goes out as
// Windows-1252; only QR-code contents are sent as UTF-8.
#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "core/Bundle.h"
#include "core/Format.h"
#include "printing/PrintingDevice.h"

class QBuffer;

namespace printing {

enum class TBarcodeKind { UPCA = 0, UPCE = 1, EAN13 = 2, EAN8 = 3, CODE39 = 4, CODABAR = 5, CODE93 = 6, CODE128 = 7 };

// "UPCA", "UPCE", "EAN13", "EAN8", "code39", "codabar", "code93", "code128" in any case;
// other texts raise core::EValidationError "Tipo de código de barras inválido".
TBarcodeKind BarcodeKindFromString(const QString& text);
// "A" 1 (above), "B" 2 (below), "AB" 3 (both), anything else 0 (none).
int TextPositionFromString(const QString& text);
// "A" 0 (font A), anything else 1 (font B).
int FontFromString(const QString& text);

struct TPosStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// Data from outside (names, observations, a QR code's text) placed in tag text prints as it
// is: any "<" it holds can no longer open a tag. Also for block contents: the driver undoes
// the escape there, so a QR code, barcode or image gets the data exactly, and a "</qrcode>"
// in it ends no block. Control bytes other than line ends and tabs, which the printer would
// read as commands, become "?".
QString EscaparTags(const QString& text);

// ESC, GS, DLE and the other control bytes start printer commands; line ends and tabs stay,
// as receipts lay their data out with them.
bool ControleDeImpressora(QChar c);

class IPosPrinter
{
public:
    virtual ~IPosPrinter() = default;
    // Height 50, module width 2, no text line, font B.
    virtual void PrintBarcode(TBarcodeKind kind, const QString& content) = 0;
    virtual void PrintBarcodeEx(TBarcodeKind kind, int height, int moduleWidth, int textPosition, int font,
                                const QString& content) = 0;
    virtual void PrintQRCode(const QString& content) = 0;
    // 0 left, 1 centre, 2 right; other values print nothing.
    virtual void SetAlignment(int alignment) = 0;
    virtual void SetStyle(const TPosStyle& style) = 0;
    // 0 font A, 1 font B; other values print nothing.
    virtual void SetFont(int font) = 0;
    virtual void SetLineSpacing(int dots) = 0;
    // A code table number of the model's own table, sent as the set tag with its name.
    virtual void SetCodePage(int number) = 0;
    // The model's cut command ("<gui>"); the flag is kept for callers, the models have one cut.
    virtual void Cut(bool full) = 0;
    // Interprets the whole text and writes the bytes in one device write; an error
    // anywhere in the text writes nothing.
    virtual void PrintTaggedText(const QString& text) = 0;
    virtual void PrintText(const QString& text, const TPosStyle& style) = 0;
    virtual void PrintFormatted(const QString& format, const std::vector<core::FmtArg>& args) = 0;
    virtual void PrintFormattedStyled(const QString& format, const std::vector<core::FmtArg>& args,
                                      const TPosStyle& style) = 0;
    virtual void PrintLine(const QString& text) = 0;
    virtual void PrintLineStyled(const QString& text, const TPosStyle& style) = 0;
    virtual void PrintFormattedLine(const QString& format, const std::vector<core::FmtArg>& args) = 0;
    virtual void PrintFormattedLineStyled(const QString& format, const std::vector<core::FmtArg>& args,
                                          const TPosStyle& style) = 0;
    virtual void Reset() = 0;
};
using IPosPrinterPtr = std::shared_ptr<IPosPrinter>;

// The simple tags, in command-table order.
enum class TPosTag {
    bp, n_off, n, ac, c_off, c, e_off, e, gui, i_off, i, nul, rs, ad, fa, fb, s_off, s, u_off, u, ae, Count
};
using TCommandTable = std::array<QByteArray, static_cast<size_t>(TPosTag::Count)>;
// "bp", "/n", "n", "ac", ... "ae": the tag text of each entry.
const std::array<QString, static_cast<size_t>(TPosTag::Count)>& PosTagNames();

// The refusals of the drivers' commands.
inline const QString kInvalidBarcodeContent = QStringLiteral("Conteúdo inválido para geração do código de barras");
inline const QString kMsgCapacidadeQR =
    QStringLiteral("A quantidade de caracteres é maior que a capacidade do QRCode");
inline const QString kMsgModuloQR = QStringLiteral("Tamanho do módulo do QRCode inválido");
inline const QString kMsgModeloQR = QStringLiteral("Modelo do QRCode inválido");
inline const QString kMsgAlturaBarras = QStringLiteral("Altura do código de barras inválida");
inline const QString kMsgLarguraBarras = QStringLiteral("Largura do módulo do código de barras inválida");
inline const QString kMsgPosicaoTextoBarras = QStringLiteral("Posição do texto do código de barras inválida");
inline const QString kMsgFonteBarras = QStringLiteral("Fonte do código de barras inválida");

// The base driver (the ELGIN model's bytes). Drivers are made by CreatePosPrinter, which
// loads the command table and sends the reset after construction.
class TCustomPosPrinter : public IPosPrinter, public std::enable_shared_from_this<TCustomPosPrinter>
{
public:
    ~TCustomPosPrinter() override;

    void PrintBarcode(TBarcodeKind kind, const QString& content) override;
    void PrintBarcodeEx(TBarcodeKind kind, int height, int moduleWidth, int textPosition, int font,
                        const QString& content) override;
    void PrintQRCode(const QString& content) override;
    void SetAlignment(int alignment) override;
    void SetStyle(const TPosStyle& style) override;
    void SetFont(int font) override;
    void SetLineSpacing(int dots) override;
    void SetCodePage(int number) override;
    void Cut(bool full) override;
    void PrintTaggedText(const QString& text) override;
    void PrintText(const QString& text, const TPosStyle& style) override;
    void PrintFormatted(const QString& format, const std::vector<core::FmtArg>& args) override;
    void PrintFormattedStyled(const QString& format, const std::vector<core::FmtArg>& args,
                              const TPosStyle& style) override;
    void PrintLine(const QString& text) override;
    void PrintLineStyled(const QString& text, const TPosStyle& style) override;
    void PrintFormattedLine(const QString& format, const std::vector<core::FmtArg>& args) override;
    void PrintFormattedLineStyled(const QString& format, const std::vector<core::FmtArg>& args,
                                  const TPosStyle& style) override;
    void Reset() override;

    // The model's slots, public so the byte tables can be checked one by one.
    // Code page name (exact, lower case) to the model's code table number; unknown 0.
    virtual int GetCodePageNumber(const QString& name) const;
    // The name a code table number has in the model's table; empty when none.
    virtual QString GetCodePageName(int number) const;
    virtual void LoadCommandTable();
    // Content already checked; the error level 0..3 (L, M, Q, H).
    virtual QByteArray QRCodeCommand(const QString& content, int errorLevel, int model, int moduleSize) const;
    // Content already checked (CheckBarcodeContent).
    virtual QByteArray BarcodeCommand(TBarcodeKind kind, int height, int moduleWidth, int textPosition, int font,
                                      const QString& content) const;
    // The attributes of a set tag with cp or code_page.
    virtual QByteArray CodePageCommand(const core::IBundlePtr& attributes) const;
    virtual QByteArray InterpretTags(const QString& text);

    // Raises core::EValidationError "Conteúdo inválido para geração do código de barras"
    // for content the kind cannot encode (also over 255 bytes, and "{C" with a non-digit
    // pair); a kind outside 0..7 raises core::EArgumentoInvalido "Tipo de Código de Barras
    // não suportado".
    static void CheckBarcodeContent(TBarcodeKind kind, const QString& content);

    // A value a command sends in one byte: outside `min`..`max` (within 0..255) it is refused
    // with core::EArgumentoInvalido `message`, never cut into the bytes that follow.
    static char CheckedByte(int value, int min, int max, const QString& message);
    // A two-byte field, low byte first, checked the same way (0..65535).
    static void AppendCheckedWord(QByteArray& out, int value, const QString& message);
    // QR data over what the largest symbol holds in byte mode at the level cannot be printed:
    // core::EArgumentoInvalido "A quantidade de caracteres é maior que a capacidade do QRCode".
    // A level outside 0..3 raises "Nível de correção de erros do QRCode inválido".
    static void CheckQRCapacity(qsizetype bytes, int errorLevel);

    const TCommandTable& CommandTable() const { return m_commandTable; }
    const IPrintingDevicePtr& Device() const { return m_device; }

protected:
    explicit TCustomPosPrinter(IPrintingDevicePtr device);
    // Runs after the table was loaded and the reset sent (DARUMA replaces its table here).
    virtual void AfterConstruction() {}

    TCommandTable m_commandTable;

private:
    friend IPosPrinterPtr CreatePosPrinter(TPosPrinterModel model, const IPrintingDevicePtr& device);
    void Initialize();

    IPrintingDevicePtr m_device;
};

// The driver of the model over an open device; creating it already writes the model's
// start-up bytes and the reset.
IPosPrinterPtr CreatePosPrinter(TPosPrinterModel model, const IPrintingDevicePtr& device);

// The three ways the system prints on a receipt printer. Each closes the device it
// opened whatever happens; errors reach the caller after that.
// The device of the bundle (CreatePrintingDevice), the model of "printer.escpos.model"
// (default "DARUMA").
void PrintTextOnPosPrinter(const core::IBundlePtr& settings, const QString& text);
// The bytes appended to the caller's stream, whatever device the bundle names.
void PrintTextToStream(const core::IBundlePtr& settings, const QString& text, QBuffer& stream);
// Opens the printer, sends its reset and closes it; true, or the error.
bool CheckPosPrinter(const core::IBundlePtr& settings);
// The job of PrintTextOnPosPrinter on a device already built (the memory device of
// PrintTextToStream, a test's own device): opens it, prints with the model of the bundle and
// closes it whatever happens.
void PrintTextOnDevice(const core::IBundlePtr& settings, const QString& text, const IPrintingDevicePtr& device);

} // namespace printing
