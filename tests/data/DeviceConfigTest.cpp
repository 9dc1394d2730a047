/*
 * Checks how a station's printer, scale and fiscal note settings are read from its ini file,
 * written back to it, and turned into the name=value bundle that describes a receipt printer's
 * device. A test opens a configuration on some ini text, calls getters, setters or
 * GetConfiguracaoDispositivo, and compares the values or the exact bytes of the file. Several
 * tests keep one configuration and replace the file under it with WriteIni, so they depend on
 * printer settings being read from the file at the time of the call. The note offsets behave
 * differently: they are taken when the configuration is created and then stay fixed.
 */
#include <QDir>
#include <functional>

#include "StationFixture.h"
#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "platform/IniFile.h"

using data::TLocalConfig;

namespace {

using DeviceConfigTest = StationFixture;

// "name=value" lines of a bundle, in order.
QStringList Entries(const core::IConfigurationPtr& config)
{
    QStringList result;
    // Walking by index keeps the bundle's own order, so comparing the whole list also catches an
    // entry that is added, missing or moved, which lookups by name would not.
    for (int i = 0; i < config->Count(); ++i) {
        const QString name = config->GetName(i);
        result.append(name + u'=' + config->GetString(name));
    }
    return result;
}

// Porta is the one key given, so the other values are defaults. Settings appear both under names
// meant for the device and raw under the section name: Modelo=0 shows up as DARUMA and as 0,
// Tipo_Comunicacao=0 as SERIAL and as 0. QtdeVias has just the raw form.
TEST_F(DeviceConfigTest, TillPrinterBundleWithDefaults)
{
    auto cfg = Open("[ImpressoraCaixa]\r\nPorta=COM3\r\n");
    EXPECT_EQ(Entries(cfg->ImpressoraCaixa().GetConfiguracaoDispositivo()),
              (QStringList{
                  QStringLiteral("device.type=SERIAL"),
                  QStringLiteral("device.serial.port=COM3"),
                  QStringLiteral("device.serial.baud=9600"),
                  QStringLiteral("device.spooler.printer="),
                  QStringLiteral("printer.escpos.model=DARUMA"),
                  QStringLiteral("impressao_comprovante.ativar_guilhotina=True"),
                  QStringLiteral("impressao_comprovante.qtde_linhas_avancar=5"),
                  QStringLiteral("impressao_comprovante.imprimir_cabecalho=True"),
                  QStringLiteral("ImpressoraCaixa.Modelo=0"),
                  QStringLiteral("ImpressoraCaixa.Porta=COM3"),
                  QStringLiteral("ImpressoraCaixa.Tipo_Comunicacao=0"),
                  QStringLiteral("ImpressoraCaixa.Nome_Imp_Padrao="),
                  QStringLiteral("ImpressoraCaixa.Velocidade=9600"),
                  QStringLiteral("ImpressoraCaixa.QtdeLinhasAvancar=5"),
                  QStringLiteral("ImpressoraCaixa.AtivarGuilhotina=True"),
                  QStringLiteral("ImpressoraCaixa.QtdeVias=1"),
              }));
    // Building the bundle must not write the defaults it used back into the file, so the bytes
    // stay as they were.
    EXPECT_EQ(ReadIni(), QByteArray("[ImpressoraCaixa]\r\nPorta=COM3\r\n"));
}

// Here no value is left to its default except the port, which may be empty because kind 1 is
// SPOOLER. The list has no impressao_comprovante.imprimir_cabecalho entry even though the file
// sets Imprimir_Cabecalho, while the till printer's bundle does carry it.
TEST_F(DeviceConfigTest, CouponPrinterBundleHasNoHeaderSwitch)
{
    auto cfg = Open("[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=1\r\nNome_Imp_Padrao=Cupom\r\nModelo=2\r\n"
                    "QtdeVias=2\r\nAtivarGuilhotina=0\r\nQtdeLinhasAvancar=3\r\nVelocidade=115200\r\n"
                    "[Extrato]\r\nImprimir_Cabecalho=0\r\n");
    EXPECT_EQ(Entries(cfg->ImpressoraCupomCaixa().GetConfiguracaoDispositivo()),
              (QStringList{
                  QStringLiteral("device.type=SPOOLER"),
                  QStringLiteral("device.serial.port="),
                  QStringLiteral("device.serial.baud=115200"),
                  QStringLiteral("device.spooler.printer=Cupom"),
                  QStringLiteral("printer.escpos.model=BEMATECH"),
                  QStringLiteral("impressao_comprovante.ativar_guilhotina=False"),
                  QStringLiteral("impressao_comprovante.qtde_linhas_avancar=3"),
                  QStringLiteral("ImpressoraCupomCaixa.Modelo=2"),
                  QStringLiteral("ImpressoraCupomCaixa.Porta="),
                  QStringLiteral("ImpressoraCupomCaixa.Tipo_Comunicacao=1"),
                  QStringLiteral("ImpressoraCupomCaixa.Nome_Imp_Padrao=Cupom"),
                  QStringLiteral("ImpressoraCupomCaixa.Velocidade=115200"),
                  QStringLiteral("ImpressoraCupomCaixa.QtdeLinhasAvancar=3"),
                  QStringLiteral("ImpressoraCupomCaixa.AtivarGuilhotina=False"),
                  QStringLiteral("ImpressoraCupomCaixa.QtdeVias=2"),
              }));
    // The header switch of the till printer follows the extract setting.
    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=1\r\n[extrato]\r\nimprimir_cabecalho=0\r\n");
    // Tipo_Comunicacao=1 in the new text is needed: the default kind is serial, and without a port
    // the call would throw before the header entry could be read. The entry is True by default, so
    // False shows that the setting was found.
    EXPECT_FALSE(cfg->ImpressoraCaixa().GetConfiguracaoDispositivo()->GetBoolean(
        QStringLiteral("impressao_comprovante.imprimir_cabecalho")));
}

TEST_F(DeviceConfigTest, KindAndModelTexts)
{
    auto cfg = Open();
    struct Case
    {
        // Holds key lines without a header; the loop puts [ImpressoraCaixa] in front of them.
        QByteArray section;
        const char* type;
        const char* model;
        const char* spooler;
    };
    // Taken with the other tests, models 0 to 3 give DARUMA, ELGIN, BEMATECH and NITERE. A number
    // outside that range, such as 9 or -1, gives an empty text and no error, and so do kinds 4 and
    // 5. The last row needs Porta because text that falls back to serial also falls under the rule
    // that a serial printer must have a port.
    const Case cases[] = {
        {"Tipo_Comunicacao=1\r\nNome_Imp_Padrao=EPSON TM-T20\r\n", "SPOOLER", "DARUMA", "EPSON TM-T20"},
        {"Tipo_Comunicacao=5\r\nModelo=3\r\n", "", "NITERE", ""},
        {"Tipo_Comunicacao=4\r\nModelo=9\r\n", "", "", ""},
        {"Tipo_Comunicacao=1\r\nModelo=1\r\n", "SPOOLER", "ELGIN", ""},
        {"Tipo_Comunicacao=1\r\nModelo=-1\r\n", "SPOOLER", "", ""},
        // Values that do not convert fall back to serial and Daruma.
        {"Tipo_Comunicacao=serial\r\nModelo=abc\r\nPorta=COM1\r\n", "SERIAL", "DARUMA", ""},
    };
    for (const Case& c : cases) {
        // The whole file is replaced, so no key of the previous row can leak into this one.
        WriteIni("[ImpressoraCaixa]\r\n" + c.section);
        const auto bundle = cfg->ImpressoraCaixa().GetConfiguracaoDispositivo();
        // The row's key lines are added to the failure message, since one loop checks them all and
        // the line number would not tell which row failed.
        EXPECT_EQ(bundle->GetString(QStringLiteral("device.type")), QString::fromUtf8(c.type)) << c.section.constData();
        EXPECT_EQ(bundle->GetString(QStringLiteral("printer.escpos.model")), QString::fromUtf8(c.model))
            << c.section.constData();
        EXPECT_EQ(bundle->GetString(QStringLiteral("device.spooler.printer")), QString::fromUtf8(c.spooler))
            << c.section.constData();
        // The output file entry belongs to kind 2, which no row uses. It must be absent, not
        // merely empty.
        EXPECT_FALSE(bundle->Contains(QStringLiteral("device.file.filename"))) << c.section.constData();
    }
}

// A serial printer with no port is named in the error, for both receipt printers.
TEST_F(DeviceConfigTest, SerialPrinterWithoutPortIsRefused)
{
    auto cfg = Open();
    // An empty file fails like a blank port, because the defaults are serial and no port. Spaces
    // after Porta= also count as no port. The calls are wrapped in lambdas so that they run after
    // the loop has written the matching file.
    const std::pair<QByteArray, std::function<core::IConfigurationPtr()>> cases[] = {
        {"", [&] { return cfg->ImpressoraCaixa().GetConfiguracaoDispositivo(); }},
        {"[ImpressoraCaixa]\r\nTipo_Comunicacao=0\r\nPorta=  \r\n", [&] { return cfg->ImpressoraCaixa().GetConfiguracaoDispositivo(); }},
        {"[ImpressoraCupomCaixa]\r\nPorta=\r\n", [&] { return cfg->ImpressoraCupomCaixa().GetConfiguracaoDispositivo(); }},
    };
    // Matched to cases by index: a new case needs its section name here at the same position, or
    // the loop would read past the end of this array.
    const QString sections[] = {QStringLiteral("ImpressoraCaixa"), QStringLiteral("ImpressoraCaixa"),
                                QStringLiteral("ImpressoraCupomCaixa")};
    for (size_t i = 0; i < std::size(cases); ++i) {
        WriteIni(cases[i].first);
        try {
            cases[i].second();
            // Reached when nothing was thrown. ADD_FAILURE records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "case " << i << " built a bundle";
        } catch (const core::EValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("A porta serial da impressora não foi informada (configuração %1.Porta "
                                                  "do vx_config.ini)")
                                       .arg(sections[i]));
        }
    }
    // Other kinds need no port.
    WriteIni("[ImpressoraCaixa]\r\nTipo_Comunicacao=1\r\n");
    // The file has no printer name either, so an empty Nome_Imp_Padrao does not stop a spooler
    // bundle from being built.
    EXPECT_NO_THROW(cfg->ImpressoraCaixa().GetConfiguracaoDispositivo());
}

// A file printer gets its output file, in the folder of its setting.
TEST_F(DeviceConfigTest, FilePrinterGetsItsOutputFile)
{
    auto cfg = Open();
    const QString saida = m_dir.filePath(QStringLiteral("saida"));
    // The folder has to exist before the rows run, so that the path given without a trailing slash
    // names a real folder.
    ASSERT_TRUE(QDir().mkpath(saida));
    struct Case
    {
        QString setting; // null: no key
        QString expected;
    };
    const Case cases[] = {
        {QString(), core::ProgramFolder() + QStringLiteral("ImpressoraCaixa.prn")},
        {QStringLiteral(""), core::ProgramFolder() + QStringLiteral("ImpressoraCaixa.prn")},
        {saida + u'/', saida + QStringLiteral("/ImpressoraCaixa.prn")},
        {saida, saida + QStringLiteral("/ImpressoraCaixa.prn")},
        {QStringLiteral("C:\\saida\\"), QStringLiteral("C:\\saida\\ImpressoraCaixa.prn")},
        {saida + QStringLiteral("/cupons.txt"), saida + QStringLiteral("/cupons.txt")},
    };
    for (const Case& c : cases) {
        QByteArray ini = "[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\n";
        // Tests for null, not for empty: the second row's "" is empty but not null, so it writes
        // the key with no value, while the first row leaves the key out.
        if (!c.setting.isNull())
            ini += "DiretorioImpressaoArquivo=" + c.setting.toUtf8() + "\r\n";
        WriteIni(ini);
        const auto bundle = cfg->ImpressoraCaixa().GetConfiguracaoDispositivo();
        EXPECT_EQ(bundle->GetString(QStringLiteral("device.type")), QStringLiteral("FILE"));
        EXPECT_EQ(bundle->GetString(QStringLiteral("device.file.filename")), c.expected) << c.setting.toStdString();
    }
    // The default file name comes from the printer's section, so the two receipt printers do not
    // write to the same file.
    WriteIni("[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=2\r\n");
    EXPECT_EQ(cfg->ImpressoraCupomCaixa().GetConfiguracaoDispositivo()->GetString(QStringLiteral("device.file.filename")),
              core::ProgramFolder() + QStringLiteral("ImpressoraCupomCaixa.prn"));
}

TEST_F(DeviceConfigTest, ReceiptPrinterKeysRoundTrip)
{
    // The comment line and the unknown key must survive the writes below. The section exists but
    // holds no known key, so the getters that follow show the defaults.
    auto cfg = Open("; impressoras\r\n[ImpressoraCaixa]\r\nDesconhecida=1\r\n");
    auto& caixa = cfg->ImpressoraCaixa();
    EXPECT_EQ(caixa.GetVelocidade(), QStringLiteral("9600"));
    EXPECT_EQ(caixa.GetNomeImpPadrao(), QString());
    EXPECT_EQ(caixa.GetTipoComunicacao(), 0);
    EXPECT_EQ(caixa.GetModelo(), 0);
    EXPECT_EQ(caixa.GetPorta(), QString());
    EXPECT_TRUE(caixa.GetAtivarGuilhotina());
    EXPECT_EQ(caixa.GetQtdeLinhasAvancar(), 5);
    EXPECT_EQ(caixa.GetDiretorioImpressaoArquivo(), core::ProgramFolder());
    EXPECT_EQ(caixa.GetQtdeVias(), 1);

    // The calls follow the order of the expected text: a new key is added at the end of its
    // section and a new section at the end of the file. Reordering them changes the bytes compared
    // below.
    caixa.SetVelocidade(QStringLiteral("19200"));
    caixa.SetNomeImpPadrao(QStringLiteral("Térmica"));
    caixa.SetTipoComunicacao(2);
    caixa.SetModelo(3);
    caixa.SetPorta(QStringLiteral("/dev/ttyS0"));
    caixa.SetAtivarGuilhotina(false);
    caixa.SetQtdeLinhasAvancar(7);
    caixa.SetDiretorioImpressaoArquivo(QStringLiteral("/tmp/saida/"));
    caixa.SetQtdeVias(2);
    auto& cupom = cfg->ImpressoraCupomCaixa();
    cupom.SetPorta(QStringLiteral("COM2"));
    cupom.SetQtdeVias(3);

    // The expected bytes are in Windows-1252, where the é of Térmica is one byte; UTF-8 would give
    // two and fail. Booleans are stored as 0 or 1 here, although the bundle shows them as True and
    // False.
    EXPECT_EQ(ReadIni(), core::ToCp1252(QStringLiteral(
                             "; impressoras\r\n[ImpressoraCaixa]\r\nDesconhecida=1\r\nVelocidade=19200\r\n"
                             "Nome_Imp_Padrao=Térmica\r\nTipo_Comunicacao=2\r\nModelo=3\r\nPorta=/dev/ttyS0\r\n"
                             "AtivarGuilhotina=0\r\nQtdeLinhasAvancar=7\r\nDiretorioImpressaoArquivo=/tmp/saida/\r\n"
                             "QtdeVias=2\r\n[ImpressoraCupomCaixa]\r\nPorta=COM2\r\nQtdeVias=3\r\n")));
    // Read through the references taken before the writes, so those objects must see the new
    // values without being fetched again.
    EXPECT_EQ(caixa.GetVelocidade(), QStringLiteral("19200"));
    EXPECT_EQ(caixa.GetNomeImpPadrao(), QStringLiteral("Térmica"));
    EXPECT_EQ(caixa.GetTipoComunicacao(), 2);
    EXPECT_EQ(caixa.GetModelo(), 3);
    EXPECT_EQ(caixa.GetPorta(), QStringLiteral("/dev/ttyS0"));
    EXPECT_FALSE(caixa.GetAtivarGuilhotina());
    EXPECT_EQ(caixa.GetQtdeLinhasAvancar(), 7);
    EXPECT_EQ(caixa.GetDiretorioImpressaoArquivo(), QStringLiteral("/tmp/saida/"));
    EXPECT_EQ(caixa.GetQtdeVias(), 2);
    EXPECT_EQ(cupom.GetPorta(), QStringLiteral("COM2"));
    EXPECT_EQ(cupom.GetQtdeVias(), 3);
}

// Every printer writes into its own section; a misspelt section would silently split
// the station's settings.
TEST_F(DeviceConfigTest, EachPrinterWritesItsOwnSection)
{
    auto cfg = Open("");
    using Write = std::function<void(TLocalConfig&)>;
    // The left column is the section name in the file, and it does not always follow the accessor:
    // ImpressoraBloquetos uses ImpressoraBoletos, ImpressoraDAVPdfEmail uses
    // ImpressoraPedidosPdfEmail, and ImpressoraNotaFiscal uses ImpressoraNotasFiscais. Making the
    // names agree would lose the settings already stored.
    const std::pair<const char*, Write> cases[] = {
        {"ImpressoraCaixa", [](TLocalConfig& c) { c.ImpressoraCaixa().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraCupomCaixa", [](TLocalConfig& c) { c.ImpressoraCupomCaixa().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraServiceOrcamento", [](TLocalConfig& c) { c.ImpressoraServiceOrcamentos().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraServiceOS", [](TLocalConfig& c) { c.ImpressoraServiceOS().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraRelatorios", [](TLocalConfig& c) { c.ImpressoraRelatorios().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraBoletos", [](TLocalConfig& c) { c.ImpressoraBloquetos().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraEtiquetaCodBarra", [](TLocalConfig& c) { c.ImpressoraEtiquetaCodBarra().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraNotasFiscais", [](TLocalConfig& c) { c.ImpressoraNotaFiscal().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraComandas", [](TLocalConfig& c) { c.ImpressoraComandas().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraOrcamentoPdfEmail", [](TLocalConfig& c) { c.ImpressoraOrcamentoPdfEmail().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraPedidosPdfEmail", [](TLocalConfig& c) { c.ImpressoraDAVPdfEmail().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraPreVendaPdfEmail", [](TLocalConfig& c) { c.ImpressoraPreVendaPdfEmail().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraServiceOSPdfEmail", [](TLocalConfig& c) { c.ImpressoraServiceOSPdfEmail().SetNomeImpPadrao(QStringLiteral("P")); }},
        {"ImpressoraServiceOrcamentoPdfEmail", [](TLocalConfig& c) { c.ImpressoraServiceOrcamentosPdfEmail().SetNomeImpPadrao(QStringLiteral("P")); }},
    };
    for (const auto& [section, write] : cases) {
        // Starting from an empty file lets the whole content be compared, so a key written to a
        // second section would show as well.
        WriteIni("");
        write(*cfg);
        EXPECT_EQ(ReadIni(), QByteArray("[") + section + "]\r\nNome_Imp_Padrao=P\r\n") << section;
    }
}

TEST_F(DeviceConfigTest, ReadOnlyPrintersReadTheirSections)
{
    // The values of ImpressoraOrcamento differ from the defaults seen elsewhere, such as 4800
    // against 9600 and 8 lines against 5, so a getter that missed its key would be noticed.
    auto cfg = Open("[ImpressoraOrcamento]\r\nVelocidade=4800\r\nNome_Imp_Padrao=Orc\r\nTipo_Comunicacao=1\r\nModelo=2\r\n"
                    "Porta=COM4\r\nAtivarGuilhotina=0\r\nPreVisualizar=0\r\nQtdeLinhasAvancar=8\r\n"
                    "[ImpressoraPedidos]\r\nNome_Imp_Padrao=Ped\r\n"
                    "[ImpressoraPreVenda]\r\nNome_Imp_Padrao=PV\r\nPreVisualizar=0\r\n"
                    "[ImpressoraRelatorios]\r\nNome_Imp_Padrao=Rel\r\n"
                    "[ImpressoraBoletos]\r\nNome_Imp_Padrao=Bol\r\nPreVisualizar=0\r\n"
                    "[ImpressoraServiceOrcamento]\r\nNome_Imp_Padrao=SO\r\n"
                    "[ImpressoraServiceOS]\r\nPreVisualizar=0\r\n");
    const auto& orc = cfg->ImpressoraOrcamento();
    EXPECT_EQ(orc.GetVelocidade(), QStringLiteral("4800"));
    EXPECT_EQ(orc.GetNomeImpPadrao(), QStringLiteral("Orc"));
    EXPECT_EQ(orc.GetTipoComunicacao(), 1);
    EXPECT_EQ(orc.GetModelo(), 2);
    EXPECT_EQ(orc.GetPorta(), QStringLiteral("COM4"));
    EXPECT_FALSE(orc.GetAtivarGuilhotina());
    EXPECT_FALSE(orc.GetPreVisualizar());
    EXPECT_EQ(orc.GetQtdeLinhasAvancar(), 8);
    // This accessor reads [ImpressoraPedidos]. That section gives just a name, so the remaining
    // values are the defaults, with preview and cutter on.
    const auto& dav = cfg->ImpressoraDAV();
    EXPECT_EQ(dav.GetNomeImpPadrao(), QStringLiteral("Ped"));
    EXPECT_EQ(dav.GetVelocidade(), QStringLiteral("9600"));
    EXPECT_TRUE(dav.GetPreVisualizar());
    EXPECT_TRUE(dav.GetAtivarGuilhotina());
    EXPECT_EQ(dav.GetQtdeLinhasAvancar(), 5);
    EXPECT_EQ(cfg->ImpressoraPreVenda().GetNomeImpPadrao(), QStringLiteral("PV"));
    EXPECT_FALSE(cfg->ImpressoraPreVenda().GetPreVisualizar());
    EXPECT_EQ(cfg->ImpressoraRelatorios().GetNomeImpPadrao(), QStringLiteral("Rel"));
    EXPECT_EQ(cfg->ImpressoraBloquetos().GetNomeImpPadrao(), QStringLiteral("Bol"));
    EXPECT_FALSE(cfg->ImpressoraBloquetos().GetPreVisualizar());
    EXPECT_EQ(cfg->ImpressoraServiceOrcamentos().GetNomeImpPadrao(), QStringLiteral("SO"));
    EXPECT_TRUE(cfg->ImpressoraServiceOrcamentos().GetPreVisualizar());
    EXPECT_FALSE(cfg->ImpressoraServiceOS().GetPreVisualizar());
}

// The service order printer's model is written under another case of the section name,
// which must land in the same section.
TEST_F(DeviceConfigTest, ServiceOrderPrinterStaysInOneSection)
{
    auto cfg = Open("");
    auto& os = cfg->ImpressoraServiceOS();
    // The name is written first and creates the section as ImpressoraServiceOS. SetModelo must
    // then find it whatever the case, or the file would end up with two sections.
    os.SetNomeImpPadrao(QStringLiteral("OS"));
    os.SetModelo(2);
    os.SetTipoComunicacao(1);
    os.SetPorta(QStringLiteral("COM5"));
    os.SetVelocidade(QStringLiteral("9600"));
    os.SetAtivarGuilhotina(true);
    os.SetQtdeLinhasAvancar(4);
    EXPECT_EQ(ReadIni(), QByteArray("[ImpressoraServiceOS]\r\nNome_Imp_Padrao=OS\r\nModelo=2\r\nTipo_Comunicacao=1\r\n"
                                    "Porta=COM5\r\nVelocidade=9600\r\nAtivarGuilhotina=1\r\nQtdeLinhasAvancar=4\r\n"));
    // Section and key are joined by a dot, here in the spelling SetModelo uses. The -1 cannot be
    // mistaken for the stored 2.
    EXPECT_EQ(cfg->ReadInteger(QStringLiteral("ImpressoraServiceOs.Modelo"), -1), 2);

    // Written first, the model creates the section under its own spelling, and the
    // other keys join it.
    WriteIni("");
    os.SetModelo(1);
    os.SetNomeImpPadrao(QStringLiteral("OS"));
    EXPECT_EQ(ReadIni(), QByteArray("[ImpressoraServiceOs]\r\nModelo=1\r\nNome_Imp_Padrao=OS\r\n"));
}

TEST_F(DeviceConfigTest, ScaleSettings)
{
    // BaudRate is present but is not a number, so the getter gives its default of 2400.
    auto cfg = Open("[balanca]\r\nBaudRate=lento\r\n");
    auto& balanca = cfg->Balanca();
    EXPECT_EQ(balanca.GetBaudRate(), 2400);
    EXPECT_EQ(balanca.GetModelo(), QString());
    EXPECT_EQ(balanca.GetPorta(), QString());
    // The existing key is rewritten in place and stays first in the section, while the two missing
    // keys are added after it.
    balanca.SetBaudRate(9600);
    balanca.SetModelo(QStringLiteral("Toledo"));
    balanca.SetPorta(QStringLiteral("COM6"));
    EXPECT_EQ(ReadIni(), QByteArray("[balanca]\r\nBaudRate=9600\r\nModelo=Toledo\r\nPorta=COM6\r\n"));
    EXPECT_EQ(balanca.GetBaudRate(), 9600);
    EXPECT_EQ(balanca.GetModelo(), QStringLiteral("Toledo"));
    EXPECT_EQ(balanca.GetPorta(), QStringLiteral("COM6"));
}

TEST_F(DeviceConfigTest, NoteOffsetsAreReadOnceAtCreation)
{
    EXPECT_EQ(Open("")->NotaConfig().GetDeltaX(), 2);
    EXPECT_EQ(Open("")->NotaConfig().GetDeltaY(), -2);
    // The offsets fall back separately: DeltaX=5 is used, while DeltaY=x does not convert and
    // gives -2.
    auto cfg = Open("[Nota Fiscal]\r\nDeltaX=5\r\nDeltaY=x\r\n");
    EXPECT_EQ(cfg->NotaConfig().GetDeltaX(), 5);
    EXPECT_EQ(cfg->NotaConfig().GetDeltaY(), -2);
    WriteIni("[Nota Fiscal]\r\nDeltaX=9\r\n");
    // The file now says 9, but this configuration still answers 5. A changed offset takes effect
    // when a configuration is next created.
    EXPECT_EQ(cfg->NotaConfig().GetDeltaX(), 5);

    // Built on a null pointer, the offsets are 0 and 0, not the 2 and -2 that an empty file gives.
    const data::TNotaConfig semArquivo(nullptr);
    EXPECT_EQ(semArquivo.GetDeltaX(), 0);
    EXPECT_EQ(semArquivo.GetDeltaY(), 0);
}

} // namespace
