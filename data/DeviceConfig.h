#pragma once
// Typed views over the station settings file's device sections: the scale, the printers
// (one section per kind of document) and the note-printing offsets. Nothing is cached:
// every accessor reads or writes the file at the moment of the call, through the owning
// station settings object.
#include <QString>

#include "core/Bundle.h"

namespace platform {
class TIniFile;
}

namespace data {

class TLocalConfig;

enum class TPrintingDeviceKind { SERIAL = 0, SPOOLER = 1, FILE = 2 };

// 0 "SERIAL", 1 "SPOOLER", 2 "FILE"; any other value gives the empty text.
QString DeviceTypeToString(int kind);
QString DeviceTypeToString(TPrintingDeviceKind kind);

enum class TPosPrinterModel { DARUMA = 0, ELGIN = 1, BEMATECH = 2, NITERE = 3 };

// 0 "DARUMA", 1 "ELGIN", 2 "BEMATECH", 3 "NITERE"; any other value gives the empty text.
QString PrinterModelToString(int model);
QString PrinterModelToString(TPosPrinterModel model);
// The model of one of those texts in any case; any other text raises
// core::EArgumentoInvalido "Modelo de impressora inválido".
TPosPrinterModel PrinterModelFromString(const QString& text);

// What every device view holds: the station settings it belongs to (not owned) and the
// section its keys live in.
class TDeviceConfig
{
public:
    TDeviceConfig(const TDeviceConfig&) = delete;
    TDeviceConfig& operator=(const TDeviceConfig&) = delete;
    virtual ~TDeviceConfig() = default;

protected:
    TDeviceConfig(TLocalConfig& owner, const QString& section);

    TLocalConfig& Owner() const { return *m_owner; }
    const QString& Section() const { return m_section; }
    // "Section.key", the path the owner's generic operations take.
    QString Path(const QString& key) const;

private:
    TLocalConfig* m_owner;
    QString m_section;
};

class TBalancaConfig : public TDeviceConfig
{
public:
    explicit TBalancaConfig(TLocalConfig& owner);

    int GetBaudRate() const; // default 2400
    void SetBaudRate(int value);
    QString GetModelo() const;
    void SetModelo(const QString& value);
    QString GetPorta() const; // registered default
    void SetPorta(const QString& value);
};

// The keys every printer section may hold. Each printer class publishes only the
// accessors its documents use.
class TImpressoraConfig : public TDeviceConfig
{
protected:
    TImpressoraConfig(TLocalConfig& owner, const QString& section);

    // 0 serial port, 1 Windows spooler, 2 file (the coupon printer also knows 3 and 4).
    int GetTipoComunicacao() const;
    void SetTipoComunicacao(int value);
    // ESC/POS command set: 0 Daruma, 1 Elgin, 2 Bematech, 3 Nitere.
    int GetModelo() const;
    void SetModelo(int value);
    QString GetPorta() const; // registered default (none: empty)
    void SetPorta(const QString& value);
    QString GetVelocidade() const; // "9600"
    void SetVelocidade(const QString& value);
    QString GetNomeImpPadrao() const;
    void SetNomeImpPadrao(const QString& value);
    bool GetAtivarGuilhotina() const; // true
    void SetAtivarGuilhotina(bool value);
    int GetQtdeLinhasAvancar() const; // 5
    void SetQtdeLinhasAvancar(int value);
    QString GetDiretorioImpressaoArquivo() const; // the program folder
    void SetDiretorioImpressaoArquivo(const QString& value);
    int GetQtdeVias() const; // 1
    void SetQtdeVias(int value);
    bool GetPreVisualizar() const; // true
    void SetPreVisualizar(bool value);

    // The receipt-printer bundle built from this section at the moment of the call.
    // Raises core::EValidationError when a serial printer has no port.
    core::IConfigurationPtr BuildConfiguracaoDispositivo(bool imprimirCabecalho) const;
};

// The two receipt printers: every key read and written, and the device bundle.
class TImpressoraComprovanteConfig : public TImpressoraConfig
{
public:
    using TImpressoraConfig::GetAtivarGuilhotina;
    using TImpressoraConfig::GetDiretorioImpressaoArquivo;
    using TImpressoraConfig::GetModelo;
    using TImpressoraConfig::GetNomeImpPadrao;
    using TImpressoraConfig::GetPorta;
    using TImpressoraConfig::GetQtdeLinhasAvancar;
    using TImpressoraConfig::GetQtdeVias;
    using TImpressoraConfig::GetTipoComunicacao;
    using TImpressoraConfig::GetVelocidade;
    using TImpressoraConfig::SetAtivarGuilhotina;
    using TImpressoraConfig::SetDiretorioImpressaoArquivo;
    using TImpressoraConfig::SetModelo;
    using TImpressoraConfig::SetNomeImpPadrao;
    using TImpressoraConfig::SetPorta;
    using TImpressoraConfig::SetQtdeLinhasAvancar;
    using TImpressoraConfig::SetQtdeVias;
    using TImpressoraConfig::SetTipoComunicacao;
    using TImpressoraConfig::SetVelocidade;

protected:
    using TImpressoraConfig::TImpressoraConfig;
};

class TImpressoraCaixaConfig : public TImpressoraComprovanteConfig
{
public:
    explicit TImpressoraCaixaConfig(TLocalConfig& owner);
    // A new bundle for the receipt-printer layer, with the receipt header switch
    // (extrato.imprimir_cabecalho). A printer of type file gets its output file in
    // device.file.filename; a serial printer without a port raises core::EValidationError.
    core::IConfigurationPtr GetConfiguracaoDispositivo() const;
};

class TImpressoraCupomCaixaConfig : public TImpressoraComprovanteConfig
{
public:
    explicit TImpressoraCupomCaixaConfig(TLocalConfig& owner);
    // As the till printer's bundle, without the header switch.
    core::IConfigurationPtr GetConfiguracaoDispositivo() const;
};

// Budget and order printers: read only, eight keys.
class TImpressoraDocumentoConfig : public TImpressoraConfig
{
public:
    using TImpressoraConfig::GetAtivarGuilhotina;
    using TImpressoraConfig::GetModelo;
    using TImpressoraConfig::GetNomeImpPadrao;
    using TImpressoraConfig::GetPorta;
    using TImpressoraConfig::GetPreVisualizar;
    using TImpressoraConfig::GetQtdeLinhasAvancar;
    using TImpressoraConfig::GetTipoComunicacao;
    using TImpressoraConfig::GetVelocidade;

protected:
    using TImpressoraConfig::TImpressoraConfig;
};

class TImpressoraOrcamentoConfig : public TImpressoraDocumentoConfig
{
public:
    explicit TImpressoraOrcamentoConfig(TLocalConfig& owner);
};

class TImpressoraDAVConfig : public TImpressoraDocumentoConfig
{
public:
    explicit TImpressoraDAVConfig(TLocalConfig& owner);
};

class TImpressoraPreVendaConfig : public TImpressoraConfig
{
public:
    explicit TImpressoraPreVendaConfig(TLocalConfig& owner);
    using TImpressoraConfig::GetNomeImpPadrao;
    using TImpressoraConfig::GetPreVisualizar;
};

// Service budget and service order printers: the printer name read and written, the
// preview read, the device keys written (by the one-off corrections).
class TImpressoraServiceConfig : public TImpressoraConfig
{
public:
    using TImpressoraConfig::GetNomeImpPadrao;
    using TImpressoraConfig::GetPreVisualizar;
    using TImpressoraConfig::SetAtivarGuilhotina;
    using TImpressoraConfig::SetModelo;
    using TImpressoraConfig::SetNomeImpPadrao;
    using TImpressoraConfig::SetPorta;
    using TImpressoraConfig::SetQtdeLinhasAvancar;
    using TImpressoraConfig::SetTipoComunicacao;
    using TImpressoraConfig::SetVelocidade;

protected:
    using TImpressoraConfig::TImpressoraConfig;
};

class TImpressoraServiceOrcamentosConfig : public TImpressoraServiceConfig
{
public:
    explicit TImpressoraServiceOrcamentosConfig(TLocalConfig& owner);
};

class TImpressoraServiceOSConfig : public TImpressoraServiceConfig
{
public:
    explicit TImpressoraServiceOSConfig(TLocalConfig& owner);
    // Written under "ImpressoraServiceOs", which names the same section.
    void SetModelo(int value);
};

class TImpressoraRelatoriosConfig : public TImpressoraConfig
{
public:
    explicit TImpressoraRelatoriosConfig(TLocalConfig& owner);
    using TImpressoraConfig::GetNomeImpPadrao;
    using TImpressoraConfig::SetNomeImpPadrao;
    using TImpressoraConfig::SetPreVisualizar;
};

class TImpressoraBloquetosConfig : public TImpressoraConfig
{
public:
    explicit TImpressoraBloquetosConfig(TLocalConfig& owner);
    using TImpressoraConfig::GetNomeImpPadrao;
    using TImpressoraConfig::GetPreVisualizar;
    using TImpressoraConfig::SetNomeImpPadrao;
    using TImpressoraConfig::SetPreVisualizar;
};

// Printers whose name and preview are only written (by the one-off corrections).
class TImpressoraSomenteGravacaoConfig : public TImpressoraConfig
{
public:
    using TImpressoraConfig::SetNomeImpPadrao;
    using TImpressoraConfig::SetPreVisualizar;

protected:
    using TImpressoraConfig::TImpressoraConfig;
};

class TImpressoraEtiquetaCodBarraConfig : public TImpressoraSomenteGravacaoConfig
{
public:
    explicit TImpressoraEtiquetaCodBarraConfig(TLocalConfig& owner);
};

class TImpressoraNotaFiscalConfig : public TImpressoraSomenteGravacaoConfig
{
public:
    explicit TImpressoraNotaFiscalConfig(TLocalConfig& owner);
};

class TImpressoraComandasConfig : public TImpressoraSomenteGravacaoConfig
{
public:
    explicit TImpressoraComandasConfig(TLocalConfig& owner);
};

class TImpressoraOrcamentoPdfEmailConfig : public TImpressoraSomenteGravacaoConfig
{
public:
    explicit TImpressoraOrcamentoPdfEmailConfig(TLocalConfig& owner);
};

class TImpressoraDAVPdfEmailConfig : public TImpressoraSomenteGravacaoConfig
{
public:
    explicit TImpressoraDAVPdfEmailConfig(TLocalConfig& owner);
};

class TImpressoraPreVendaPdfEmailConfig : public TImpressoraSomenteGravacaoConfig
{
public:
    explicit TImpressoraPreVendaPdfEmailConfig(TLocalConfig& owner);
};

class TImpressoraServiceOSPdfEmailConfig : public TImpressoraSomenteGravacaoConfig
{
public:
    explicit TImpressoraServiceOSPdfEmailConfig(TLocalConfig& owner);
};

class TImpressoraServiceOrcamentosPdfEmailConfig : public TImpressoraSomenteGravacaoConfig
{
public:
    explicit TImpressoraServiceOrcamentosPdfEmailConfig(TLocalConfig& owner);
};

// Printers that exist as members but have no settings of their own yet.
class TImpressoraRomaneioSepConfig : public TDeviceConfig
{
public:
    explicit TImpressoraRomaneioSepConfig(TLocalConfig& owner);
};

class TImpressoraComprovanteCreditoConfig : public TDeviceConfig
{
public:
    explicit TImpressoraComprovanteCreditoConfig(TLocalConfig& owner);
};

class TImpressoraCarneConfig : public TDeviceConfig
{
public:
    explicit TImpressoraCarneConfig(TLocalConfig& owner);
};

class TImpressoraServiceOSTecnicaBobinaConfig : public TDeviceConfig
{
public:
    explicit TImpressoraServiceOSTecnicaBobinaConfig(TLocalConfig& owner);
};

class TImpressoraPedidoCompraConfig : public TDeviceConfig
{
public:
    explicit TImpressoraPedidoCompraConfig(TLocalConfig& owner);
};

// Offsets for printing on pre-printed note forms, read once from [Nota Fiscal] when the
// settings file object is given.
class TNotaConfig
{
public:
    explicit TNotaConfig(const platform::TIniFile* file);

    int GetDeltaX() const { return m_deltaX; }
    int GetDeltaY() const { return m_deltaY; }

private:
    const platform::TIniFile* m_file; // not owned
    int m_deltaX = 0;
    int m_deltaY = 0;
};

} // namespace data
