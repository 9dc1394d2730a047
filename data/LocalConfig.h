#pragma once
// The station settings: the file "vx_config.ini" in the program folder, addressed by
// dotted paths ("Dispositivos.UsarBalanca" is key UsarBalanca of section [Dispositivos];
// "a.b.c" is key "b.c" of section [a]). The file is kept parsed and read again only when it
// changed (platform/IniFile.h): every read still sees the file as it is now, every write
// reaches it at once. The registered defaults live only in memory.
//
// The process-wide object is an explicit service: start-up runs CarregarLocalizacaoDados,
// then CreateLocalConfig; the end of the program calls FreeLocalConfig. LocalConfig() may
// be called from any thread in between.
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

#include "core/Bundle.h"
#include "data/DeviceConfig.h"

namespace platform {
class TIniFile;
}

namespace data {

// The demo's database passwords: the defaults of "Database.Password" (the user VENDALUX) and
// "Database.AdminPassword" (the server's SYSDBA). A shop sets its own in the [Database] section
// of vx_config.ini; the program only reads them and never logs them.
inline const QString kSenhaBancoDemo = QStringLiteral("k7rw2Qp#%");
inline const QString kSenhaAdministradorDemo = QStringLiteral("plumtrove");

// Finds "vx_config.ini" in the program folder, keeps its path in ArquivoConfigLocal and
// the database location in CaminhoBanco and PrefixoServidor, filling in vendalux= and
// servername=localhost when they are missing. Raises core::EFileError "Arquivo de
// configurações (vx_config.ini) não encontrado" when there is no such file.
bool CarregarLocalizacaoDados();

class TLocalConfig
{
public:
    // Opens the file kept in ArquivoConfigLocal (CarregarLocalizacaoDados runs first).
    TLocalConfig();
    ~TLocalConfig();
    TLocalConfig(const TLocalConfig&) = delete;
    TLocalConfig& operator=(const TLocalConfig&) = delete;

    void RegisterDefaults();

    // Generic operations. A path with fewer than two parts or an empty section or key
    // raises core::EArgumentoInvalido "Nome da propriedade inválido" and touches nothing.
    // A value that does not convert gives the default.
    bool ReadBool(const QString& path, bool def) const;
    // With the registered default; a path without one raises core::EConvertError.
    bool ReadRegisteredBool(const QString& path) const;
    void WriteBool(const QString& path, bool value);
    int ReadInteger(const QString& path, int def) const;
    void WriteInteger(const QString& path, int value);
    QString ReadString(const QString& path, const QString& def) const;
    // With the registered default (empty when none is registered).
    QString ReadRegisteredString(const QString& path) const;
    void WriteString(const QString& path, const QString& value);
    // Removes the key of the path; the section (a name without dots) with all its keys.
    void DeleteKey(const QString& path);
    void EraseSection(const QString& section);
    bool SectionExists(const QString& section) const;

    // Typed operations.
    int GetEstacaoID() const;
    bool GetConfigInicialCXRealizada() const;
    void SetConfigInicialCXRealizada(bool value);
    int GetModoOperacaoCx() const;
    void SetModoOperacaoCx(int value);
    int GetPosPadrao() const;
    void SetPosPadrao(int value);
    bool GetUsarBalanca() const;
    void SetUsarBalanca(bool value);
    bool GetUsarCodBarras() const;
    bool GetUsarMiniTeclado() const;
    // Scale labels carry the weight ("PSO" in any case) rather than the price.
    bool GetCodBarrasBalancaPeso() const;
    bool GetUsarF1PraConsultaProduto() const;
    bool GetImprimirBoletosAuto() const;
    // Default 0 when the company's cod_cliente is 6, else 1 (asked at each call).
    int GetImprimirCupomCaixa() const;
    bool GetDesdobramentoNumerico() const;
    bool GetObsCpCrParaContas() const;
    int GetQtdeCopiasDANFE() const;
    void SetQtdeCopiasDANFE(int value);
    QString GetValorAberturaCx() const;
    int GetIndiceCampoPesquisaProduto() const;
    void SetIndiceCampoPesquisaProduto(int value);
    bool GetProibirMudancaDeFPNoCaixa() const;
    int GetTempoLimiteParaEmissaoCupomVinculado() const;
    int GetQtdeCopiasReciboPgtoCX() const;
    bool GetArmazenar2ViaCFEmDisco() const;
    int GetImprimirRelAbertFechCaixa() const;
    int GetTipoPreVisualizacaoImagensProduto() const;
    QString GetPastaUNIDANFE() const;
    void SetPastaUNIDANFE(const QString& value);
    // The DANFE program, NFe.ProgramaUNIDANFE: a relative name is taken inside NFe.PastaUNIDANFE.
    QString GetProgramaUNIDANFE() const;
    QString GetPastaSchemas() const;
    QString GetNumSerieCert() const;
    void SetNumSerieCert(const QString& value);
    // The PEM bundle of the CAs trusted for SEFAZ; empty: the system's bundle.
    QString GetArquivoCaSefaz() const;
    // Seconds a SEFAZ call may take to connect, TLS handshake included
    // (NFe.TempoLimiteConexaoSefaz, default 15), and in all (NFe.TempoLimiteSefaz, default 60).
    int GetTempoLimiteConexaoSefaz() const;
    int GetTempoLimiteSefaz() const;
    // 1 when the certificate is in the current user's store, else 2.
    int GetOrigemCertificado() const;
    QString GetCFePastaXmlWs() const;
    QString GetArquivoBoletoFastReport() const;
    // The maker line printed at the foot of each bank slip.
    QString GetSoftwareHouseBoletos() const;
    QString GetTransactionParams() const;
    // Seconds the global default transaction waits for a row another station holds.
    int GetTransactionLockTimeout() const;
    bool GetPermiteVersaoDiferente() const;
    bool GetModoStandAlone() const;
    // Always 2: the sale screen knows no theme above it.
    int GetTemaCaixa() const;
    QString GetPastaLogosBancos() const;

    // The company parameters answer cod_cliente for GetImprimirCupomCaixa; until they
    // are connected that read raises core::EOperacaoInvalida.
    void SetCodClienteProvider(std::function<int()> provider);

    // Device settings.
    TBalancaConfig& Balanca() const { return *m_balanca; }
    TImpressoraBloquetosConfig& ImpressoraBloquetos() const { return *m_impressoraBloquetos; }
    TImpressoraCaixaConfig& ImpressoraCaixa() const { return *m_impressoraCaixa; }
    TImpressoraComandasConfig& ImpressoraComandas() const { return *m_impressoraComandas; }
    TImpressoraCupomCaixaConfig& ImpressoraCupomCaixa() const { return *m_impressoraCupomCaixa; }
    TImpressoraOrcamentoConfig& ImpressoraOrcamento() const { return *m_impressoraOrcamento; }
    TImpressoraOrcamentoPdfEmailConfig& ImpressoraOrcamentoPdfEmail() const { return *m_impressoraOrcamentoPdfEmail; }
    TImpressoraDAVConfig& ImpressoraDAV() const { return *m_impressoraDAV; }
    TImpressoraDAVPdfEmailConfig& ImpressoraDAVPdfEmail() const { return *m_impressoraDAVPdfEmail; }
    TImpressoraPreVendaConfig& ImpressoraPreVenda() const { return *m_impressoraPreVenda; }
    TImpressoraPreVendaPdfEmailConfig& ImpressoraPreVendaPdfEmail() const { return *m_impressoraPreVendaPdfEmail; }
    TImpressoraRomaneioSepConfig& ImpressoraRomaneioSep() const { return *m_impressoraRomaneioSep; }
    TImpressoraComprovanteCreditoConfig& ImpressoraComprovanteCredito() const { return *m_impressoraComprovanteCredito; }
    TImpressoraEtiquetaCodBarraConfig& ImpressoraEtiquetaCodBarra() const { return *m_impressoraEtiquetaCodBarra; }
    TImpressoraNotaFiscalConfig& ImpressoraNotaFiscal() const { return *m_impressoraNotaFiscal; }
    TImpressoraRelatoriosConfig& ImpressoraRelatorios() const { return *m_impressoraRelatorios; }
    TImpressoraServiceOrcamentosConfig& ImpressoraServiceOrcamentos() const { return *m_impressoraServiceOrcamentos; }
    TImpressoraServiceOSConfig& ImpressoraServiceOS() const { return *m_impressoraServiceOS; }
    TImpressoraServiceOSTecnicaBobinaConfig& ImpressoraServiceOSTecnicaBobina() const { return *m_impressoraServiceOSTecnicaBobina; }
    TImpressoraCarneConfig& ImpressoraCarne() const { return *m_impressoraCarne; }
    TImpressoraServiceOrcamentosPdfEmailConfig& ImpressoraServiceOrcamentosPdfEmail() const { return *m_impressoraServiceOrcamentosPdfEmail; }
    TImpressoraServiceOSPdfEmailConfig& ImpressoraServiceOSPdfEmail() const { return *m_impressoraServiceOSPdfEmail; }
    TImpressoraPedidoCompraConfig& ImpressoraPedidoCompra() const { return *m_impressoraPedidoCompra; }
    const TNotaConfig& NotaConfig() const { return *m_notaConfig; }

private:
    core::IConfigurationPtr m_defaults;
    std::unique_ptr<platform::TIniFile> m_file;
    std::unique_ptr<TNotaConfig> m_notaConfig;
    std::unique_ptr<TBalancaConfig> m_balanca;
    std::unique_ptr<TImpressoraBloquetosConfig> m_impressoraBloquetos;
    std::unique_ptr<TImpressoraCaixaConfig> m_impressoraCaixa;
    std::unique_ptr<TImpressoraComandasConfig> m_impressoraComandas;
    std::unique_ptr<TImpressoraCupomCaixaConfig> m_impressoraCupomCaixa;
    std::unique_ptr<TImpressoraOrcamentoConfig> m_impressoraOrcamento;
    std::unique_ptr<TImpressoraOrcamentoPdfEmailConfig> m_impressoraOrcamentoPdfEmail;
    std::unique_ptr<TImpressoraDAVConfig> m_impressoraDAV;
    std::unique_ptr<TImpressoraDAVPdfEmailConfig> m_impressoraDAVPdfEmail;
    std::unique_ptr<TImpressoraPreVendaConfig> m_impressoraPreVenda;
    std::unique_ptr<TImpressoraPreVendaPdfEmailConfig> m_impressoraPreVendaPdfEmail;
    std::unique_ptr<TImpressoraRomaneioSepConfig> m_impressoraRomaneioSep;
    std::unique_ptr<TImpressoraComprovanteCreditoConfig> m_impressoraComprovanteCredito;
    std::unique_ptr<TImpressoraEtiquetaCodBarraConfig> m_impressoraEtiquetaCodBarra;
    std::unique_ptr<TImpressoraNotaFiscalConfig> m_impressoraNotaFiscal;
    std::unique_ptr<TImpressoraRelatoriosConfig> m_impressoraRelatorios;
    std::unique_ptr<TImpressoraServiceOrcamentosConfig> m_impressoraServiceOrcamentos;
    std::unique_ptr<TImpressoraServiceOSConfig> m_impressoraServiceOS;
    std::unique_ptr<TImpressoraServiceOSTecnicaBobinaConfig> m_impressoraServiceOSTecnicaBobina;
    std::unique_ptr<TImpressoraCarneConfig> m_impressoraCarne;
    std::unique_ptr<TImpressoraServiceOrcamentosPdfEmailConfig> m_impressoraServiceOrcamentosPdfEmail;
    std::unique_ptr<TImpressoraServiceOSPdfEmailConfig> m_impressoraServiceOSPdfEmail;
    std::unique_ptr<TImpressoraPedidoCompraConfig> m_impressoraPedidoCompra;

    mutable QMutex m_providerLock;
    std::function<int()> m_codClienteProvider;
};

// The station settings of this process. Raises core::EOperacaoInvalida when
// CreateLocalConfig has not run (or FreeLocalConfig already has). The pointer keeps the
// object alive for a caller still using it while the program ends.
std::shared_ptr<TLocalConfig> LocalConfig();
// Creates the process's station settings (replacing any earlier ones).
void CreateLocalConfig();
// Stops the background tasks first (core::ShutdownBackgroundTaskRunner), then lets the
// settings go.
void FreeLocalConfig();

} // namespace data
