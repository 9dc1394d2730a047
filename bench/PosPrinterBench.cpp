// A 60-line till receipt with a QR code, from tag text to device bytes, per printer model
// (0 DARUMA, 1 ELGIN, 2 BEMATECH, 3 NITERE).
#include <benchmark/benchmark.h>

#include <QBuffer>

#include "printing/PosPrinter.h"
#include "printing/StreamPrintingDevice.h"

namespace {

QString Receipt()
{
    // The 2 heading lines, 52 items and 5 closing lines each end in a line break, and the final
    // tag makes the 60th line.
    QString text = QStringLiteral("<ac><n>SUPERMERCADO EXEMPLO LTDA</n>\r\nRua das Flores, 123 - Centro\r\n<ae>"
                                  "<set ls=30 cp=\"pc850\">");
    for (int line = 1; line <= 52; ++line)
        text += QStringLiteral("%1 ARROZ TIPO 1 5KG AÇÚCAR  2 UN x 24,90 <n>49,80</n>\r\n").arg(line, 3, 10, QChar(u'0'));
    // The printed total agrees with the items: 52 * 49,80 = 2.589,60.
    text += QStringLiteral("<c>Consulte pela chave de acesso</c>\r\n<ac><qrcode ecl=1>https://www.sefaz.exemplo.gov.br/"
                           "nfce/qrcode?p=35201212345678000190650010000001231000001234|2|1|1|0123456789ABCDEF</qrcode>\r\n"
                           "<code128>35201212345678000190650010000001231000001234</code128>\r\n"
                           "TOTAL R$ 2.589,60\r\nObrigado pela preferência\r\n<gui>");
    return text;
}

// The state's model driving a memory stream that is already open.
struct Impressora
{
    // Declared before printer so that it is destroyed after it, since the printer is given a
    // device that works on this buffer.
    QBuffer stream;
    printing::IPosPrinterPtr printer;

    explicit Impressora(benchmark::State& state)
    {
        // The benchmark's argument is cast straight to the enum, so the range registered below
        // must match its values.
        const auto model = static_cast<printing::TPosPrinterModel>(state.range(0));
        state.SetLabel(printing::PrinterModelToString(model).toStdString());
        auto device = std::make_shared<printing::TStreamPrintingDevice>(stream);
        device->Open();
        printer = printing::CreatePosPrinter(model, device);
    }
};

void BM_ReceiptToBytes(benchmark::State& state)
{
    const QString text = Receipt();
    Impressora impressora(state);
    // InterpretTags is called on the base class, not the interface. A reference cast throws
    // std::bad_cast if a model does not derive from it, so the run cannot go on with a null
    // driver.
    auto& driver = dynamic_cast<printing::TCustomPosPrinter&>(*impressora.printer);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = driver.InterpretTags(text);
        // Counts the device bytes produced, not the length of the tag text, so the reported
        // throughput is that of the output.
        bytes += out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["receipts/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReceiptToBytes)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The whole print call: interpretation, the debug log line and the device write.
void BM_PrintTaggedText(benchmark::State& state)
{
    const QString text = Receipt();
    Impressora impressora(state);
    for (auto _ : state) {
        impressora.printer->PrintTaggedText(text);
        // Empties the stream for the next receipt, or the buffer would grow with each iteration.
        // Clearing the byte array does not move the QBuffer's position, hence the seek; without it
        // the next write would land at the old offset. Both steps are inside the timed loop.
        impressora.stream.seek(0);
        impressora.stream.buffer().clear();
    }
}
BENCHMARK(BM_PrintTaggedText)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
