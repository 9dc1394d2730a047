/*
 * Turns the named settings of each device into "Section.key" reads and writes on the station
 * settings object, and builds the bundle that configures a receipt printer. A constructor fixes
 * the section name, Path joins it to a key, and the getters supply the defaults, apart from the
 * ports, whose default is registered elsewhere. BuildConfiguracaoDispositivo collects the values
 * of those getters, checks the serial port and returns a new bundle holding them as they were at
 * that moment. The two text tables translate stored numbers into the texts that go into the
 * bundle. The note offsets stand apart: they come straight from the ini file, once, in their
 * constructor.
 */
#include "data/DeviceConfig.h"

#include <QFileInfo>
#include <array>

#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "data/LocalConfig.h"
#include "platform/IniFile.h"

namespace data {

namespace {
// The position of a text is the number stored in the settings and must match TPrintingDeviceKind.
// New entries go at the end of both; one put in the middle would change the meaning of settings
// already saved.
const std::array<QString, 3> kDeviceTypes = {QStringLiteral("SERIAL"), QStringLiteral("SPOOLER"),
                                              QStringLiteral("FILE")};
// Same order as TPosPrinterModel. The table is used in both directions: by position in
// PrinterModelToString and by search in PrinterModelFromString.
const std::array<QString, 4> kModels = {QStringLiteral("DARUMA"), QStringLiteral("ELGIN"),
                                        QStringLiteral("BEMATECH"), QStringLiteral("NITERE")};
} // namespace

QString DeviceTypeToString(int kind)
{
    // The size is cast to int so that the comparison stays signed. A negative number has to be
    // stopped before the size_t cast below, which would turn -1 into a huge index.
    if (kind < 0 || kind >= static_cast<int>(kDeviceTypes.size()))
        return QString();
    return kDeviceTypes[static_cast<size_t>(kind)];
}

QString DeviceTypeToString(TPrintingDeviceKind kind)
{
    // Goes through the int overload so that the range check also covers an enum value cast from a
    // stored number such as 7.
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

// Searches the model table without regard to case, so "elgin" matches position 1 and gives ELGIN.
// The text is not trimmed: " ELGIN" raises the error, and so does the empty text that
// PrinterModelToString gives for an unknown number.
TPosPrinterModel PrinterModelFromString(const QString& text)
{
    for (size_t i = 0; i < kModels.size(); ++i) {
        // The cast is valid only while the table and the enum keep the same order.
        if (kModels[i].compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<TPosPrinterModel>(i);
    }
    throw core::EArgumentoInvalido(QStringLiteral("Modelo de impressora inválido"));
}


namespace {

// Accepts both separators, since a folder typed on Windows may use either. The empty text gives
// false.
bool EndsWithDelimiter(const QString& path)
{
    return path.endsWith(u'/') || path.endsWith(u'\\');
}

} // namespace

// ---- TDeviceConfig --------------------------------------------------------------------

TDeviceConfig::TDeviceConfig(TLocalConfig& owner, const QString& section) : m_owner(&owner), m_section(section)
{
}

// In the section "Balanca" the key "Porta" gives "Balanca.Porta". An object built with an empty
// section would get ".Porta", so a class of that kind needs a section name before it gains
// accessors.
QString TDeviceConfig::Path(const QString& key) const
{
    return m_section + u'.' + key;
}

// ---- TBalancaConfig -------------------------------------------------------------------

TBalancaConfig::TBalancaConfig(TLocalConfig& owner) : TDeviceConfig(owner, QStringLiteral("Balanca"))
{
}

int TBalancaConfig::GetBaudRate() const
{
    return Owner().ReadInteger(Path(QStringLiteral("BaudRate")), 2400);
}

void TBalancaConfig::SetBaudRate(int value)
{
    Owner().WriteInteger(Path(QStringLiteral("BaudRate")), value);
}

QString TBalancaConfig::GetModelo() const
{
    return Owner().ReadString(Path(QStringLiteral("Modelo")), QString());
}

void TBalancaConfig::SetModelo(const QString& value)
{
    Owner().WriteString(Path(QStringLiteral("Modelo")), value);
}

QString TBalancaConfig::GetPorta() const
{
    // No default is passed here: a missing key falls back to the one registered for this path with
    // the settings object.
    return Owner().ReadRegisteredString(Path(QStringLiteral("Porta")));
}

void TBalancaConfig::SetPorta(const QString& value)
{
    Owner().WriteString(Path(QStringLiteral("Porta")), value);
}

// ---- TImpressoraConfig ----------------------------------------------------------------

TImpressoraConfig::TImpressoraConfig(TLocalConfig& owner, const QString& section) : TDeviceConfig(owner, section)
{
}

// A missing key reads as 0, the serial port. A printer section that was never filled in therefore
// counts as serial, and building its bundle raises the missing-port error unless a port is
// registered for it.
int TImpressoraConfig::GetTipoComunicacao() const
{
    return Owner().ReadInteger(Path(QStringLiteral("Tipo_Comunicacao")), 0);
}

void TImpressoraConfig::SetTipoComunicacao(int value)
{
    Owner().WriteInteger(Path(QStringLiteral("Tipo_Comunicacao")), value);
}

int TImpressoraConfig::GetModelo() const
{
    // A missing key reads as 0, which the model table names DARUMA. The number is returned
    // unchecked, so a value outside the table reaches the caller as it is.
    return Owner().ReadInteger(Path(QStringLiteral("Modelo")), 0);
}

void TImpressoraConfig::SetModelo(int value)
{
    Owner().WriteInteger(Path(QStringLiteral("Modelo")), value);
}

QString TImpressoraConfig::GetPorta() const
{
    return Owner().ReadRegisteredString(Path(QStringLiteral("Porta")));
}

void TImpressoraConfig::SetPorta(const QString& value)
{
    Owner().WriteString(Path(QStringLiteral("Porta")), value);
}

QString TImpressoraConfig::GetVelocidade() const
{
    // Kept as text, unlike the baud rate of the scale, and handed to the bundle as text.
    return Owner().ReadString(Path(QStringLiteral("Velocidade")), QStringLiteral("9600"));
}

void TImpressoraConfig::SetVelocidade(const QString& value)
{
    Owner().WriteString(Path(QStringLiteral("Velocidade")), value);
}

QString TImpressoraConfig::GetNomeImpPadrao() const
{
    return Owner().ReadString(Path(QStringLiteral("Nome_Imp_Padrao")), QString());
}

void TImpressoraConfig::SetNomeImpPadrao(const QString& value)
{
    Owner().WriteString(Path(QStringLiteral("Nome_Imp_Padrao")), value);
}

bool TImpressoraConfig::GetAtivarGuilhotina() const
{
    return Owner().ReadBool(Path(QStringLiteral("AtivarGuilhotina")), true);
}

void TImpressoraConfig::SetAtivarGuilhotina(bool value)
{
    Owner().WriteBool(Path(QStringLiteral("AtivarGuilhotina")), value);
}

int TImpressoraConfig::GetQtdeLinhasAvancar() const
{
    return Owner().ReadInteger(Path(QStringLiteral("QtdeLinhasAvancar")), 5);
}

void TImpressoraConfig::SetQtdeLinhasAvancar(int value)
{
    Owner().WriteInteger(Path(QStringLiteral("QtdeLinhasAvancar")), value);
}

QString TImpressoraConfig::GetDiretorioImpressaoArquivo() const
{
    return Owner().ReadString(Path(QStringLiteral("DiretorioImpressaoArquivo")), core::ProgramFolder());
}

void TImpressoraConfig::SetDiretorioImpressaoArquivo(const QString& value)
{
    Owner().WriteString(Path(QStringLiteral("DiretorioImpressaoArquivo")), value);
}

int TImpressoraConfig::GetQtdeVias() const
{
    return Owner().ReadInteger(Path(QStringLiteral("QtdeVias")), 1);
}

void TImpressoraConfig::SetQtdeVias(int value)
{
    Owner().WriteInteger(Path(QStringLiteral("QtdeVias")), value);
}

bool TImpressoraConfig::GetPreVisualizar() const
{
    return Owner().ReadBool(Path(QStringLiteral("PreVisualizar")), true);
}

void TImpressoraConfig::SetPreVisualizar(bool value)
{
    Owner().WriteBool(Path(QStringLiteral("PreVisualizar")), value);
}

// Reads the section, validates it, and only then creates the bundle, so a caller gets either a
// complete configuration or an exception. The bundle carries the settings twice: under general
// device keys, and again under the keys of this section.
core::IConfigurationPtr TImpressoraConfig::BuildConfiguracaoDispositivo(bool imprimirCabecalho) const
{
    // Each value is read from the settings once and kept in a local, so the general keys and the
    // section keys written below agree even if the file changes in between.
    const int tipo = GetTipoComunicacao();
    const int modelo = GetModelo();
    const QString porta = GetPorta();
    const QString velocidade = GetVelocidade();
    const QString nomeImpressora = GetNomeImpPadrao();
    const bool guilhotina = GetAtivarGuilhotina();
    const int linhasAvancar = GetQtdeLinhasAvancar();

    // Caught here, where the setting can be named, rather than as a failed open of "".
    if (tipo == static_cast<int>(TPrintingDeviceKind::SERIAL) && porta.trimmed().isEmpty())
        throw core::EValidationError(
            QStringLiteral("A porta serial da impressora não foi informada (configuração %s.Porta do vx_config.ini)"),
            Section());

    auto config = core::TConfiguration::Create();
    // A number outside 0 to 2, such as the 3 or 4 a coupon printer may hold, gives an empty
    // device.type. The number itself still reaches the bundle through the section's
    // Tipo_Comunicacao key.
    config->SetString(QStringLiteral("device.type"), DeviceTypeToString(tipo));
    config->SetString(QStringLiteral("device.serial.port"), porta);
    config->SetString(QStringLiteral("device.serial.baud"), velocidade);
    config->SetString(QStringLiteral("device.spooler.printer"), nomeImpressora);
    // Other kinds of printer get no device.file.filename key at all.
    if (tipo == static_cast<int>(TPrintingDeviceKind::FILE)) {
        // The setting names the output folder; each printer appends to its own file there.
        // A setting that already names a file is taken as it is.
        QString arquivo = GetDiretorioImpressaoArquivo().trimmed();
        // The getter's default covers a missing key; this covers a value that is blank once
        // trimmed.
        if (arquivo.isEmpty())
            arquivo = core::ProgramFolder();
        // For the section ImpressoraCaixa, "C:\out\" becomes "C:\out\ImpressoraCaixa.prn", and an
        // existing folder "C:\out" becomes "C:\out/ImpressoraCaixa.prn". A path without a final
        // separator that is not an existing folder is taken as a file name, even if a folder was
        // meant.
        if (EndsWithDelimiter(arquivo))
            arquivo += Section() + QStringLiteral(".prn");
        else if (QFileInfo(arquivo).isDir())
            arquivo += u'/' + Section() + QStringLiteral(".prn");
        config->SetString(QStringLiteral("device.file.filename"), arquivo);
    }
    // A model number outside 0 to 3 is passed on as the empty text, without an error.
    config->SetString(QStringLiteral("printer.escpos.model"), PrinterModelToString(modelo));
    config->SetBoolean(QStringLiteral("impressao_comprovante.ativar_guilhotina"), guilhotina);
    config->SetInteger(QStringLiteral("impressao_comprovante.qtde_linhas_avancar"), linhasAvancar);
    // When the header is not requested the key is left out, not set to false, so a reader of the
    // bundle falls back to its own default. The switch belongs to the "extrato" section and is
    // shared, not held per printer.
    if (imprimirCabecalho)
        config->SetBoolean(QStringLiteral("impressao_comprovante.imprimir_cabecalho"),
                           Owner().ReadBool(QStringLiteral("extrato.imprimir_cabecalho"), true));
    // From here on the raw values go in under the section's own paths, such as
    // "ImpressoraCaixa.Modelo", with model and type as numbers where the general keys hold texts.
    config->SetInteger(Path(QStringLiteral("Modelo")), modelo);
    config->SetString(Path(QStringLiteral("Porta")), porta);
    config->SetInteger(Path(QStringLiteral("Tipo_Comunicacao")), tipo);
    config->SetString(Path(QStringLiteral("Nome_Imp_Padrao")), nomeImpressora);
    config->SetString(Path(QStringLiteral("Velocidade")), velocidade);
    config->SetInteger(Path(QStringLiteral("QtdeLinhasAvancar")), linhasAvancar);
    config->SetBoolean(Path(QStringLiteral("AtivarGuilhotina")), guilhotina);
    config->SetInteger(Path(QStringLiteral("QtdeVias")), GetQtdeVias());
    return config;
}

// ---- the printers ---------------------------------------------------------------------

TImpressoraCaixaConfig::TImpressoraCaixaConfig(TLocalConfig& owner)
    : TImpressoraComprovanteConfig(owner, QStringLiteral("ImpressoraCaixa"))
{
}

// Differs from the coupon printer's version only in asking for the receipt header switch.
core::IConfigurationPtr TImpressoraCaixaConfig::GetConfiguracaoDispositivo() const
{
    return BuildConfiguracaoDispositivo(true);
}

TImpressoraCupomCaixaConfig::TImpressoraCupomCaixaConfig(TLocalConfig& owner)
    : TImpressoraComprovanteConfig(owner, QStringLiteral("ImpressoraCupomCaixa"))
{
}

core::IConfigurationPtr TImpressoraCupomCaixaConfig::GetConfiguracaoDispositivo() const
{
    return BuildConfiguracaoDispositivo(false);
}

TImpressoraOrcamentoConfig::TImpressoraOrcamentoConfig(TLocalConfig& owner)
    : TImpressoraDocumentoConfig(owner, QStringLiteral("ImpressoraOrcamento"))
{
}

// The section is named after "Pedidos", not after the class. The section texts in these
// constructors are the names used in the settings file, so changing one would leave the values
// saved under it unread.
TImpressoraDAVConfig::TImpressoraDAVConfig(TLocalConfig& owner)
    : TImpressoraDocumentoConfig(owner, QStringLiteral("ImpressoraPedidos"))
{
}

TImpressoraPreVendaConfig::TImpressoraPreVendaConfig(TLocalConfig& owner)
    : TImpressoraConfig(owner, QStringLiteral("ImpressoraPreVenda"))
{
}

TImpressoraServiceOrcamentosConfig::TImpressoraServiceOrcamentosConfig(TLocalConfig& owner)
    : TImpressoraServiceConfig(owner, QStringLiteral("ImpressoraServiceOrcamento"))
{
}

TImpressoraServiceOSConfig::TImpressoraServiceOSConfig(TLocalConfig& owner)
    : TImpressoraServiceConfig(owner, QStringLiteral("ImpressoraServiceOS"))
{
}

// Hides the inherited setter but does not override it: a call through a TImpressoraServiceConfig
// reference would use the inherited one and the constructor's spelling of the section. The two
// spellings differ only in case.
void TImpressoraServiceOSConfig::SetModelo(int value)
{
    Owner().WriteInteger(QStringLiteral("ImpressoraServiceOs.Modelo"), value);
}

TImpressoraRelatoriosConfig::TImpressoraRelatoriosConfig(TLocalConfig& owner)
    : TImpressoraConfig(owner, QStringLiteral("ImpressoraRelatorios"))
{
}

// Its section says "Boletos" where the class says "Bloquetos"; searching the settings file for the
// class name finds nothing.
TImpressoraBloquetosConfig::TImpressoraBloquetosConfig(TLocalConfig& owner)
    : TImpressoraConfig(owner, QStringLiteral("ImpressoraBoletos"))
{
}

TImpressoraEtiquetaCodBarraConfig::TImpressoraEtiquetaCodBarraConfig(TLocalConfig& owner)
    : TImpressoraSomenteGravacaoConfig(owner, QStringLiteral("ImpressoraEtiquetaCodBarra"))
{
}

TImpressoraNotaFiscalConfig::TImpressoraNotaFiscalConfig(TLocalConfig& owner)
    : TImpressoraSomenteGravacaoConfig(owner, QStringLiteral("ImpressoraNotasFiscais"))
{
}

TImpressoraComandasConfig::TImpressoraComandasConfig(TLocalConfig& owner)
    : TImpressoraSomenteGravacaoConfig(owner, QStringLiteral("ImpressoraComandas"))
{
}

TImpressoraOrcamentoPdfEmailConfig::TImpressoraOrcamentoPdfEmailConfig(TLocalConfig& owner)
    : TImpressoraSomenteGravacaoConfig(owner, QStringLiteral("ImpressoraOrcamentoPdfEmail"))
{
}

TImpressoraDAVPdfEmailConfig::TImpressoraDAVPdfEmailConfig(TLocalConfig& owner)
    : TImpressoraSomenteGravacaoConfig(owner, QStringLiteral("ImpressoraPedidosPdfEmail"))
{
}

TImpressoraPreVendaPdfEmailConfig::TImpressoraPreVendaPdfEmailConfig(TLocalConfig& owner)
    : TImpressoraSomenteGravacaoConfig(owner, QStringLiteral("ImpressoraPreVendaPdfEmail"))
{
}

TImpressoraServiceOSPdfEmailConfig::TImpressoraServiceOSPdfEmailConfig(TLocalConfig& owner)
    : TImpressoraSomenteGravacaoConfig(owner, QStringLiteral("ImpressoraServiceOSPdfEmail"))
{
}

TImpressoraServiceOrcamentosPdfEmailConfig::TImpressoraServiceOrcamentosPdfEmailConfig(TLocalConfig& owner)
    : TImpressoraSomenteGravacaoConfig(owner, QStringLiteral("ImpressoraServiceOrcamentoPdfEmail"))
{
}

// The section is empty here and in the four classes that follow. They publish no accessors, so no
// path is ever built from it.
TImpressoraRomaneioSepConfig::TImpressoraRomaneioSepConfig(TLocalConfig& owner) : TDeviceConfig(owner, QString())
{
}

TImpressoraComprovanteCreditoConfig::TImpressoraComprovanteCreditoConfig(TLocalConfig& owner)
    : TDeviceConfig(owner, QString())
{
}

TImpressoraCarneConfig::TImpressoraCarneConfig(TLocalConfig& owner) : TDeviceConfig(owner, QString())
{
}

TImpressoraServiceOSTecnicaBobinaConfig::TImpressoraServiceOSTecnicaBobinaConfig(TLocalConfig& owner)
    : TDeviceConfig(owner, QString())
{
}

TImpressoraPedidoCompraConfig::TImpressoraPedidoCompraConfig(TLocalConfig& owner) : TDeviceConfig(owner, QString())
{
}

// ---- TNotaConfig ----------------------------------------------------------------------

TNotaConfig::TNotaConfig(const platform::TIniFile* file) : m_file(file)
{
    // Without a file both offsets stay 0, whereas a file lacking the keys gives 2 and -2. Later
    // changes to the file are not seen by this object.
    if (m_file) {
        m_deltaX = m_file->ReadInteger(QStringLiteral("Nota Fiscal"), QStringLiteral("DeltaX"), 2);
        m_deltaY = m_file->ReadInteger(QStringLiteral("Nota Fiscal"), QStringLiteral("DeltaY"), -2);
    }
}

} // namespace data
