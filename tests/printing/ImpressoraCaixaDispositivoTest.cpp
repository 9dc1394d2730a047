// The station's receipt-printer settings reach a working device of each kind, and a
// receipt printed on a file-kind printer lands in the folder the station names.
#include <QDir>
#include <QFile>

#include "../data/StationFixture.h"
#include "core/Exceptions.h"
#include "printing/FilePrintingDevice.h"
#include "printing/PosPrinter.h"
#include "printing/SerialPrintingDevice.h"
#include "printing/SpoolerPrintingDevice.h"

namespace {

using ImpressoraCaixaDispositivoTest = StationFixture;

TEST_F(ImpressoraCaixaDispositivoTest, EachKindBuildsItsDevice)
{
    // The configuration is opened once and the ini is rewritten under it three times, so the
    // checks below hold only if GetConfiguracaoDispositivo picks up the file as it stands at each
    // call and not as it stood at Open.
    auto cfg = Open();
    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=0\r\nPorta=COM3\r\nVelocidade=19200\r\n");
    auto serial = printing::CreatePrintingDevice(cfg->ImpressoraCaixa().GetConfiguracaoDispositivo());
    auto* porta = dynamic_cast<printing::TSerialPrintingDevice*>(serial.get());
    ASSERT_NE(porta, nullptr);
    EXPECT_EQ(porta->PortName(), QStringLiteral("COM3"));
    EXPECT_EQ(porta->BaudRate(), 19200);
    // The ini says nothing about data bits, so the 8 has to come from a default.
    EXPECT_EQ(porta->DataBits(), 8);

    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=1\r\nNome_Imp_Padrao=Caixa01\r\n");
    auto spooler = printing::CreatePrintingDevice(cfg->ImpressoraCaixa().GetConfiguracaoDispositivo());
    auto* fila = dynamic_cast<printing::TSpoolerPrintingDevice*>(spooler.get());
    ASSERT_NE(fila, nullptr);
    EXPECT_EQ(fila->PrinterName(), QStringLiteral("Caixa01"));

    const QString saida = m_dir.filePath(QStringLiteral("saida"));
    ASSERT_TRUE(QDir().mkpath(saida));
    // The folder ends in a slash here and has none in the next test, so both ways of naming it are
    // covered.
    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nDiretorioImpressaoArquivo=" + saida.toUtf8() + "/\r\n");
    auto arquivo = printing::CreatePrintingDevice(cfg->ImpressoraCaixa().GetConfiguracaoDispositivo());
    ASSERT_NE(dynamic_cast<printing::TFilePrintingDevice*>(arquivo.get()), nullptr);
}

// The demo station's printer: every receipt appended to one file, in the model's bytes.
TEST_F(ImpressoraCaixaDispositivoTest, FileKindReceiptsAppendInTheModelsBytes)
{
    const QString saida = m_dir.filePath(QStringLiteral("saida"));
    ASSERT_TRUE(QDir().mkpath(saida));
    auto cfg = Open("[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nModelo=1\r\nDiretorioImpressaoArquivo=" + saida.toUtf8()
                    + "\r\n");
    const auto bundle = cfg->ImpressoraCaixa().GetConfiguracaoDispositivo();
    printing::PrintTextOnPosPrinter(bundle, QStringLiteral("<n>Abertura</n>\r\n"));
    printing::PrintTextOnPosPrinter(bundle, QStringLiteral("Fechamento<gui>"));

    // The ini names only the folder; the file name is supplied by the settings code.
    QFile f(saida + QStringLiteral("/ImpressoraCaixa.prn"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each job builds its own driver, so the reset 1B 40 stands before both texts and the second
    // job follows the first in the file. The literals are split because a \x escape takes in any
    // hex digits after it: "\x31" joined to "Abertura" would swallow the A and the b.
    EXPECT_EQ(f.readAll().toHex(' '),
              QByteArray("\x1B\x40" "\x1B\x45\x31" "Abertura" "\x1B\x45\x30" "\r\n"
                         "\x1B\x40" "Fechamento" "\x1D\x56\x31")
                  .toHex(' '));
}

} // namespace
