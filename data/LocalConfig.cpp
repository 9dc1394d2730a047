/*
 * Finds the station's ini file at start-up, hands the database server and path it holds to the
 * core module, and then serves the station's settings from it. CarregarLocalizacaoDados has to run
 * first, because it publishes the file name that the TLocalConfig constructor needs;
 * CreateLocalConfig then builds the process-wide instance and LocalConfig() hands it out as a
 * shared pointer. A setting is addressed as "Section.Key", which SplitPath divides for the ini
 * file. When the file has no value, the default comes either from the call itself or from the
 * in-memory table that RegisterDefaults fills. One mutex guards the global pointer and another,
 * inside the object, guards the installation code provider.
 */
#include "data/LocalConfig.h"

#include <QFileInfo>
#include <QMutexLocker>

#include "core/AppPaths.h"
#include "core/BackgroundTaskRunner.h"
#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "data/Instalacao.h"
#include "platform/IniFile.h"
#include "platform/NfeWebService.h"

namespace data {

namespace {

const QString kArquivoConfig = QStringLiteral("vx_config.ini");
// The space belongs to the section name: paths such as "Data Location.ModoStandAlone" reach this
// same section through SplitPath.
const QString kDataLocation = QStringLiteral("Data Location");

// Both parts are non-empty in a value that SplitPath returns.
struct SettingPath
{
    QString section;
    QString key;
};

// "Section.Key"; pieces after the second are joined back to the key with dots.
SettingPath SplitPath(const QString& path)
{
    // The first dot decides, so a key may contain dots but a section reached by a path may not:
    // "A.b.c" gives section "A" and key "b.c".
    const qsizetype dot = path.indexOf(u'.');
    SettingPath result;
    if (dot >= 0) {
        result.section = path.left(dot);
        result.key = path.mid(dot + 1);
    }
    // Rejects "Caixa" (no dot), ".ID" (no section) and "Estacao." (no key). The callers split
    // before they touch the file, so a malformed path neither reads nor writes anything.
    if (dot < 0 || result.section.isEmpty() || result.key.isEmpty())
        throw core::EArgumentoInvalido(QStringLiteral("Nome da propriedade inválido"));
    return result;
}

// The value of a "name=value" snapshot line, and whether the name was there at all.
bool SnapshotValue(const QStringList& lines, const QString& name, QString& value)
{
    // The first line with the name wins, in any letter case. The value is cut after the first "=",
    // so "servername=a=b" gives "a=b".
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            return true;
        }
    }
    // A caller that ignores the result, as the one for "servername" does, relies on this: an
    // absent name leaves an empty value, not what the variable held before.
    value.clear();
    return false;
}

// Guards the pointer below, not the object it points to; calls on the settings object run outside
// this lock.
QMutex g_localConfigLock;
// Shared ownership lets a thread go on using the settings it obtained while the global pointer is
// replaced or cleared.
std::shared_ptr<TLocalConfig> g_localConfig;

} // namespace

// The only value returned is true; a missing file is reported by an exception. An empty database
// path is no error here and is passed on as it is.
bool CarregarLocalizacaoDados()
{
    const QString fileName = core::ProgramFile(kArquivoConfig);
    // A folder with this name also counts as not found.
    if (!QFileInfo(fileName).isFile())
        throw core::EFileError(QStringLiteral("Arquivo de configurações (vx_config.ini) não encontrado"));
    // Published only after the check above, so a file name that is set here belonged to an
    // existing file. The TLocalConfig constructor refuses to run without it.
    core::SetArquivoConfigLocal(fileName);

    platform::TIniFile ini(fileName);
    // Read once, before the writes below, so both decisions rest on what the file held at the
    // start.
    const QStringList snapshot = ini.ReadSectionValues(kDataLocation);
    QString caminho;
    const bool temCaminho = SnapshotValue(snapshot, QStringLiteral("vendalux"), caminho);
    QString servidor;
    SnapshotValue(snapshot, QStringLiteral("servername"), servidor);

    // Left for the operator to fill in.
    if (!temCaminho || caminho.isEmpty())
        ini.WriteString(kDataLocation, QStringLiteral("vendalux"), QString());
    // An absent and an empty server name are treated alike. Unlike the database path, which is
    // stored empty, the server gets a working value that is both written to the file and used in
    // this run.
    if (servidor.isEmpty()) {
        servidor = QStringLiteral("localhost");
        ini.WriteString(kDataLocation, QStringLiteral("servername"), servidor);
    }

    // The prefix carries its own separator: "localhost" becomes "localhost:". Code that joins it
    // with the path must not add another colon.
    core::SetPrefixoServidor(servidor + u':');
    core::SetCaminhoBanco(caminho);
    return true;
}

// The order matters: the ini file and the defaults table are created before the device objects,
// which receive a reference to this object while it is still being built.
TLocalConfig::TLocalConfig()
{
    // Empty when CarregarLocalizacaoDados has not published a name. Raising here, before any
    // member is created, also keeps CreateLocalConfig from replacing an existing instance.
    const QString fileName = core::ArquivoConfigLocal();
    if (fileName.isEmpty())
        throw core::EOperacaoInvalida(QStringLiteral("Arquivo de configurações (vx_config.ini) não carregado"));
    m_file = std::make_unique<platform::TIniFile>(fileName);
    // Gets a plain pointer while m_file keeps the ownership, so the file has to be created first.
    m_notaConfig = std::make_unique<TNotaConfig>(m_file.get());
    m_defaults = core::TConfiguration::Create();
    // From here on the device objects may keep the reference but should not read registered
    // settings in their constructors: the table exists but stays empty until RegisterDefaults runs
    // at the end.
    m_balanca = std::make_unique<TBalancaConfig>(*this);
    m_impressoraBloquetos = std::make_unique<TImpressoraBloquetosConfig>(*this);
    m_impressoraCaixa = std::make_unique<TImpressoraCaixaConfig>(*this);
    m_impressoraComandas = std::make_unique<TImpressoraComandasConfig>(*this);
    m_impressoraCupomCaixa = std::make_unique<TImpressoraCupomCaixaConfig>(*this);
    m_impressoraOrcamento = std::make_unique<TImpressoraOrcamentoConfig>(*this);
    m_impressoraOrcamentoPdfEmail = std::make_unique<TImpressoraOrcamentoPdfEmailConfig>(*this);
    m_impressoraDAV = std::make_unique<TImpressoraDAVConfig>(*this);
    m_impressoraDAVPdfEmail = std::make_unique<TImpressoraDAVPdfEmailConfig>(*this);
    m_impressoraPreVenda = std::make_unique<TImpressoraPreVendaConfig>(*this);
    m_impressoraPreVendaPdfEmail = std::make_unique<TImpressoraPreVendaPdfEmailConfig>(*this);
    m_impressoraRomaneioSep = std::make_unique<TImpressoraRomaneioSepConfig>(*this);
    m_impressoraComprovanteCredito = std::make_unique<TImpressoraComprovanteCreditoConfig>(*this);
    m_impressoraEtiquetaCodBarra = std::make_unique<TImpressoraEtiquetaCodBarraConfig>(*this);
    m_impressoraNotaFiscal = std::make_unique<TImpressoraNotaFiscalConfig>(*this);
    m_impressoraRelatorios = std::make_unique<TImpressoraRelatoriosConfig>(*this);
    m_impressoraServiceOrcamentos = std::make_unique<TImpressoraServiceOrcamentosConfig>(*this);
    m_impressoraServiceOS = std::make_unique<TImpressoraServiceOSConfig>(*this);
    m_impressoraServiceOSTecnicaBobina = std::make_unique<TImpressoraServiceOSTecnicaBobinaConfig>(*this);
    m_impressoraCarne = std::make_unique<TImpressoraCarneConfig>(*this);
    m_impressoraServiceOrcamentosPdfEmail = std::make_unique<TImpressoraServiceOrcamentosPdfEmailConfig>(*this);
    m_impressoraServiceOSPdfEmail = std::make_unique<TImpressoraServiceOSPdfEmailConfig>(*this);
    m_impressoraPedidoCompra = std::make_unique<TImpressoraPedidoCompraConfig>(*this);
    RegisterDefaults();
}

TLocalConfig::~TLocalConfig() = default;

// Fills the in-memory table and writes nothing to the ini file. The type used here must match the
// reader: ReadRegisteredBool asks the table for a boolean, ReadRegisteredString for a string. A
// getter that passes its own default ignores this table, so changing an entry here does not affect
// it.
void TLocalConfig::RegisterDefaults()
{
    core::IConfiguration& d = *m_defaults;
    // Joined below with "schemas/nfe" without a separator, so the folder must come with its
    // trailing one.
    const QString programFolder = core::ProgramFolder();
    d.SetBoolean(QStringLiteral("Dispositivos.AbrirGaveta"), false);
    d.SetInteger(QStringLiteral("Miscelaneas.Imp_Orc_Salvar"), 0);
    d.SetInteger(QStringLiteral("Miscelaneas.ImprimirRomaneioSaida"), -1);
    d.SetInteger(QStringLiteral("Miscelaneas.Imp_Ped_Finalizar"), 0);
    d.SetInteger(QStringLiteral("Miscelaneas.Imp_Ped_Salvar"), -1);
    d.SetBoolean(QStringLiteral("Miscelaneas.AgrupaProdAuto"), true);
    d.SetBoolean(QStringLiteral("Miscelaneas.AtualDescUnitNaCompra"), false);
    d.SetBoolean(QStringLiteral("Miscelaneas.AvisarReferenciaRepetida"), true);
    d.SetInteger(QStringLiteral("Miscelaneas.TemaCaixa"), 0);
    d.SetBoolean(QStringLiteral("Dispositivos.UsarF1PraConsultaProduto"), false);
    d.SetInteger(QStringLiteral("Miscelaneas.CategoriaPadrao"), 0);
    d.SetInteger(QStringLiteral("Balanca.CodigoBarra_InicioPreco"), 3);
    d.SetInteger(QStringLiteral("Miscelaneas.CodigoBarra_TamPreco"), 3);
    d.SetInteger(QStringLiteral("Balanca.CodigoBarra_InicioCodProd"), 3);
    d.SetBoolean(QStringLiteral("Dispositivos.DarumaUrmet"), false);
    // Read-committed with "wait" is the combination for which EsperaBloqueios answers true. With
    // "concurrency" or "nowait" instead, Esperando no longer repeats a statement that ended in an
    // update conflict.
    d.SetString(QStringLiteral("Transaction.Params"), QStringLiteral("read_committed,no_rec_version,wait"));
    // Where a transaction carries this as "lock_timeout=10", TEsperaConflito allows further rounds
    // while less than 10 x 1000 ms have passed since the first. With 0 the limit is the round
    // count instead: the 100th failure is final.
    d.SetInteger(QStringLiteral("Transaction.LockTimeout"), 10);
    d.SetString(QStringLiteral("Database.User"), QStringLiteral("VENDALUX"));
    d.SetString(QStringLiteral("Database.Password"), kSenhaBancoDemo);
    // The database server's administrator, for the corrections that need its rights.
    d.SetString(QStringLiteral("Database.AdminUser"), QStringLiteral("SYSDBA"));
    d.SetString(QStringLiteral("Database.AdminPassword"), kSenhaAdministradorDemo);
    d.SetBoolean(QStringLiteral("Miscelaneas.DescontoPorPecas"), false);
    d.SetBoolean(QStringLiteral("Miscelaneas.DesdobramentoNumerico"), false);
    d.SetString(QStringLiteral("Miscelaneas.DiretorioBalanca_Prix5"), programFolder);
    d.SetString(QStringLiteral("Miscelaneas.DiretorioBalanco"), programFolder);
    d.SetBoolean(QStringLiteral("Miscelaneas.EntregaDomicilio"), true);
    d.SetBoolean(QStringLiteral("Miscelaneas.ImprimeBarrasEtiqueta"), true);
    d.SetBoolean(QStringLiteral("Miscelaneas.ImprimePrecoEtiqueta"), true);
    d.SetBoolean(QStringLiteral("Miscelaneas.ExigirDadosParaLeiTransp"), true);
    d.SetBoolean(QStringLiteral("Miscelaneas.PainelFavoritosVisivel"), true);
    d.SetBoolean(QStringLiteral("Miscelaneas.ObsCpCrParaContas"), true);
    d.SetString(QStringLiteral("Miscelaneas.ObservacaoPadraoRecibo"), QStringLiteral("PAGAMENTO"));
    d.SetBoolean(QStringLiteral("Data Location.fazer_bck_aosair"), true);
    d.SetBoolean(QStringLiteral("Dispositivos.FonteComprimida"), true);
    d.SetBoolean(QStringLiteral("Miscelaneas.GerarAutenticacaoCaixa"), false);
    d.SetBoolean(QStringLiteral("Miscelaneas.GerarAutenticacaoVendalux"), false);
    d.SetBoolean(QStringLiteral("Dispositivos.ImprimirBoletosAuto"), false);
    d.SetBoolean(QStringLiteral("Dispositivos.ImprimirCdaAuto"), false);
    d.SetBoolean(QStringLiteral("Dispositivos.ImprimirDuplicatasAuto"), false);
    d.SetBoolean(QStringLiteral("Miscelaneas.ImprimirDuplicatasNoCx"), false);
    d.SetInteger(QStringLiteral("PAF-ECF.DAVsEmitidos"), -1);
    d.SetInteger(QStringLiteral("PAF-ECF.IdentPAFECF"), -1);
    d.SetInteger(QStringLiteral("PAF-ECF.MeiosPgto"), -1);
    d.SetInteger(QStringLiteral("PAF-ECF.IndiceParamConfig"), -1);
    d.SetInteger(QStringLiteral("PAF-ECF.RecebContas"), -1);
    // Registered as an integer, while program start reads the level as a name with its
    // own default ("INFO"); both readers stay as they are.
    d.SetInteger(QStringLiteral("log.log_level"), 0);
    d.SetString(QStringLiteral("Miscelaneas.CNF_Qtd_Format"), QStringLiteral("##0.000"));
    d.SetBoolean(QStringLiteral("Data Location.ModoStandAlone"), false);
    // The schema package the build places beside the program.
    d.SetString(QStringLiteral("NFe.pasta_schemas"), programFolder + QStringLiteral("schemas/nfe"));
    // The CAs trusted for SEFAZ's servers: empty means the system's bundle.
    d.SetString(QStringLiteral("NFe.arquivo_ca_sefaz"), QString());
    d.SetInteger(QStringLiteral("Compatibilidade.NF"), 3);
    d.SetString(QStringLiteral("NFe.PastaUNIDANFE"), QStringLiteral("c:\\unidanfe\\"));
    d.SetBoolean(QStringLiteral("Miscelaneas.AvisarItemRepetidoNoPedido"), false);
    d.SetInteger(QStringLiteral("Separacao.ImprimirRomaneioAoFinalizar"), -1);
    d.SetInteger(QStringLiteral("Separacao.ImprimirRomaneioAoFinalizarOS"), -1);
    d.SetBoolean(QStringLiteral("Miscelaneas.InformarNumPedAoConcluir"), true);
    d.SetBoolean(QStringLiteral("Miscelaneas.visualizar_romaneio_separacao"), false);
    d.SetBoolean(QStringLiteral("Compatibilidade.PermiteVersaoDiferente"), false);
    d.SetInteger(QStringLiteral("Miscelaneas.UltimoCampoPesquisadoProduto"), 1);
    d.SetInteger(QStringLiteral("Miscelaneas.SituacaoPadrao"), 0);
    d.SetString(QStringLiteral("Miscelaneas.TipoAtlzPrecoDefault"), QStringLiteral("M"));
    d.SetString(QStringLiteral("Dispositivos.CodBarrasBalanca"), QStringLiteral("PSO"));
    d.SetBoolean(QStringLiteral("Validacoes.ValidarIE"), true);
    d.SetBoolean(QStringLiteral("Dispositivos.VenderItemCom3DecimaisQtde"), false);
}

// ---- generic operations ---------------------------------------------------------------

bool TLocalConfig::ReadBool(const QString& path, bool def) const
{
    const SettingPath p = SplitPath(path);
    // The table of registered defaults is not consulted, so for a path that has an entry there the
    // caller's `def` still decides.
    return m_file->ReadBool(p.section, p.key, def);
}

bool TLocalConfig::ReadRegisteredBool(const QString& path) const
{
    const SettingPath p = SplitPath(path);
    // The table is keyed by the whole path, the file by its two parts. The default is looked up on
    // every call, even when the file has a value, so the path should be registered as a boolean.
    return m_file->ReadBool(p.section, p.key, m_defaults->GetBoolean(path));
}

void TLocalConfig::WriteBool(const QString& path, bool value)
{
    const SettingPath p = SplitPath(path);
    // Changes the file only; the registered default of the path stays as it was.
    m_file->WriteBool(p.section, p.key, value);
}

// Integers have no registered counterpart of this method; GetTransactionLockTimeout looks its
// default up itself.
int TLocalConfig::ReadInteger(const QString& path, int def) const
{
    const SettingPath p = SplitPath(path);
    return m_file->ReadInteger(p.section, p.key, def);
}

void TLocalConfig::WriteInteger(const QString& path, int value)
{
    const SettingPath p = SplitPath(path);
    m_file->WriteInteger(p.section, p.key, value);
}

QString TLocalConfig::ReadString(const QString& path, const QString& def) const
{
    const SettingPath p = SplitPath(path);
    return m_file->ReadString(p.section, p.key, def);
}

QString TLocalConfig::ReadRegisteredString(const QString& path) const
{
    const SettingPath p = SplitPath(path);
    return m_file->ReadString(p.section, p.key, m_defaults->GetString(path));
}

void TLocalConfig::WriteString(const QString& path, const QString& value)
{
    const SettingPath p = SplitPath(path);
    m_file->WriteString(p.section, p.key, value);
}

void TLocalConfig::DeleteKey(const QString& path)
{
    const SettingPath p = SplitPath(path);
    // Later reads of the path fall back to the default, from the call or from the table.
    m_file->DeleteKey(p.section, p.key);
}

void TLocalConfig::EraseSection(const QString& section)
{
    // Takes a bare section name, not a path, so SplitPath's check does not apply and an empty name
    // is not rejected here.
    m_file->EraseSection(section);
}

bool TLocalConfig::SectionExists(const QString& section) const
{
    return m_file->SectionExists(section);
}

// ---- typed operations -----------------------------------------------------------------

int TLocalConfig::GetEstacaoID() const
{
    // Stations whose files have no ID all read 1, so each needs its own line where they must be
    // told apart.
    return ReadInteger(QStringLiteral("Estacao.ID"), 1);
}

bool TLocalConfig::GetConfigInicialCXRealizada() const
{
    return ReadBool(QStringLiteral("Caixa.ConfigInicialCXRealizada"), false);
}

void TLocalConfig::SetConfigInicialCXRealizada(bool value)
{
    WriteBool(QStringLiteral("Caixa.ConfigInicialCXRealizada"), value);
}

int TLocalConfig::GetModoOperacaoCx() const
{
    // Without a stored value the caller receives -1 and has to handle it as well as the real
    // modes.
    return ReadInteger(QStringLiteral("Dispositivos.modo_operacao_cx"), -1);
}

void TLocalConfig::SetModoOperacaoCx(int value)
{
    WriteInteger(QStringLiteral("Dispositivos.modo_operacao_cx"), value);
}

int TLocalConfig::GetPosPadrao() const
{
    return ReadInteger(QStringLiteral("Dispositivos.pos_padrao"), -1);
}

void TLocalConfig::SetPosPadrao(int value)
{
    WriteInteger(QStringLiteral("Dispositivos.pos_padrao"), value);
}

bool TLocalConfig::GetUsarBalanca() const
{
    return ReadBool(QStringLiteral("Dispositivos.UsarBalanca"), false);
}

void TLocalConfig::SetUsarBalanca(bool value)
{
    WriteBool(QStringLiteral("Dispositivos.UsarBalanca"), value);
}

bool TLocalConfig::GetUsarCodBarras() const
{
    // On unless the file says otherwise, the opposite of the scale and mini keyboard settings
    // beside it.
    return ReadBool(QStringLiteral("Dispositivos.UsarCodBarras"), true);
}

bool TLocalConfig::GetUsarMiniTeclado() const
{
    return ReadBool(QStringLiteral("Dispositivos.UsarMiniTeclado"), false);
}

bool TLocalConfig::GetCodBarrasBalancaPeso() const
{
    // With no line in the file the registered "PSO" applies and the answer is true; "pso" counts
    // too. Any other text, an empty one included, gives false.
    return ReadRegisteredString(QStringLiteral("Dispositivos.CodBarrasBalanca"))
               .compare(QStringLiteral("PSO"), Qt::CaseInsensitive) == 0;
}

bool TLocalConfig::GetUsarF1PraConsultaProduto() const
{
    return ReadRegisteredBool(QStringLiteral("Dispositivos.UsarF1PraConsultaProduto"));
}

bool TLocalConfig::GetImprimirBoletosAuto() const
{
    return ReadRegisteredBool(QStringLiteral("Dispositivos.ImprimirBoletosAuto"));
}

// The default depends on the installation code, which is not in the ini file and comes through the
// provider.
int TLocalConfig::GetImprimirCupomCaixa() const
{
    // Copied under the lock and called after its release. The provider may then take its time, or
    // even call SetCodClienteProvider, without blocking on this mutex, and the copy stays valid if
    // another thread replaces the original meanwhile.
    std::function<int()> provider;
    {
        QMutexLocker locker(&m_providerLock);
        provider = m_codClienteProvider;
    }
    // Checked before the file is read, so the call raises even when the file holds a value.
    // SetCodClienteProvider must have run first.
    if (!provider)
        throw core::EOperacaoInvalida(
            QStringLiteral("Parâmetros da empresa não carregados: não é possível ler Miscelaneas.ImprimirCupomCaixa"));
    // A value in the file wins. Without one, installation code 6 (ciEmissaoDireta) gives 0 and
    // every other code gives 1. The provider runs in either case, because the default is computed
    // before the read.
    return ReadInteger(QStringLiteral("Miscelaneas.ImprimirCupomCaixa"), provider() == ciEmissaoDireta ? 0 : 1);
}

// An empty function puts the object back in the state where GetImprimirCupomCaixa raises. The
// previous provider is released while the lock is held, so destroying it must not call back into
// these two methods.
void TLocalConfig::SetCodClienteProvider(std::function<int()> provider)
{
    QMutexLocker locker(&m_providerLock);
    m_codClienteProvider = std::move(provider);
}

bool TLocalConfig::GetDesdobramentoNumerico() const
{
    return ReadRegisteredBool(QStringLiteral("Miscelaneas.DesdobramentoNumerico"));
}

bool TLocalConfig::GetObsCpCrParaContas() const
{
    return ReadRegisteredBool(QStringLiteral("Miscelaneas.ObsCpCrParaContas"));
}

int TLocalConfig::GetQtdeCopiasDANFE() const
{
    return ReadInteger(QStringLiteral("Miscelaneas.QtdeCopias_DANFE"), 1);
}

void TLocalConfig::SetQtdeCopiasDANFE(int value)
{
    WriteInteger(QStringLiteral("Miscelaneas.QtdeCopias_DANFE"), value);
}

QString TLocalConfig::GetValorAberturaCx() const
{
    // Returned as text, exactly as stored; converting it and dealing with text that is not a
    // number is left to the caller.
    return ReadString(QStringLiteral("Miscelaneas.ValorAberturaCx"), QStringLiteral("0"));
}

int TLocalConfig::GetIndiceCampoPesquisaProduto() const
{
    // A different key from the registered "Miscelaneas.UltimoCampoPesquisadoProduto", although
    // both default to 1; writing one does not change the other.
    return ReadInteger(QStringLiteral("Miscelaneas.IndiceCampoPesquisaProduto"), 1);
}

void TLocalConfig::SetIndiceCampoPesquisaProduto(int value)
{
    WriteInteger(QStringLiteral("Miscelaneas.IndiceCampoPesquisaProduto"), value);
}

bool TLocalConfig::GetProibirMudancaDeFPNoCaixa() const
{
    return ReadBool(QStringLiteral("Miscelaneas.ProibirMudancaDeFPNoCaixa"), true);
}

int TLocalConfig::GetTempoLimiteParaEmissaoCupomVinculado() const
{
    return ReadInteger(QStringLiteral("Miscelaneas.TempoLimiteParaEmissaoCupomVinculado"), 2);
}

int TLocalConfig::GetQtdeCopiasReciboPgtoCX() const
{
    return ReadInteger(QStringLiteral("Miscelaneas.QtdeCopiasReciboPgtoCX"), 2);
}

bool TLocalConfig::GetArmazenar2ViaCFEmDisco() const
{
    return ReadBool(QStringLiteral("Miscelaneas.Armazenar2ViaCFEmDisco"), true);
}

int TLocalConfig::GetImprimirRelAbertFechCaixa() const
{
    return ReadInteger(QStringLiteral("Miscelaneas.ImprimirRelAbertFechCaixa"), 0);
}

int TLocalConfig::GetTipoPreVisualizacaoImagensProduto() const
{
    return ReadInteger(QStringLiteral("Miscelaneas.TipoPreVisualizacaoImagensProduto"), 0);
}

QString TLocalConfig::GetPastaUNIDANFE() const
{
    // The default ends in a backslash, but a stored folder is returned as typed, with no separator
    // added.
    return ReadRegisteredString(QStringLiteral("NFe.PastaUNIDANFE"));
}

void TLocalConfig::SetPastaUNIDANFE(const QString& value)
{
    WriteString(QStringLiteral("NFe.PastaUNIDANFE"), value);
}

QString TLocalConfig::GetProgramaUNIDANFE() const
{
    return ReadString(QStringLiteral("NFe.ProgramaUNIDANFE"), QStringLiteral("unidanfe.exe"));
}

QString TLocalConfig::GetPastaSchemas() const
{
    return ReadRegisteredString(QStringLiteral("NFe.pasta_schemas"));
}

QString TLocalConfig::GetNumSerieCert() const
{
    return ReadString(QStringLiteral("NFe.num_serie_cert"), QString());
}

void TLocalConfig::SetNumSerieCert(const QString& value)
{
    WriteString(QStringLiteral("NFe.num_serie_cert"), value);
}

QString TLocalConfig::GetArquivoCaSefaz() const
{
    return ReadRegisteredString(QStringLiteral("NFe.arquivo_ca_sefaz"));
}

int TLocalConfig::GetTempoLimiteConexaoSefaz() const
{
    // A missing line gives the transport's own default. A stored number is not checked for range,
    // so zero or a negative one reaches the caller; the same holds for the total limit below.
    return ReadInteger(QStringLiteral("NFe.TempoLimiteConexaoSefaz"), platform::TOpcoesTransporte::kSegundosConexaoPadrao);
}

int TLocalConfig::GetTempoLimiteSefaz() const
{
    return ReadInteger(QStringLiteral("NFe.TempoLimiteSefaz"), platform::TOpcoesTransporte::kSegundosTotalPadrao);
}

int TLocalConfig::GetOrigemCertificado() const
{
    // The file holds a yes/no value while callers get a number: true gives 1, false or a missing
    // line gives 2.
    return ReadBool(QStringLiteral("NFe.CertificadoCurrentUser"), false) ? 1 : 2;
}

QString TLocalConfig::GetCFePastaXmlWs() const
{
    return ReadString(QStringLiteral("CFe.pasta_xml_ws"), QString());
}

QString TLocalConfig::GetArquivoBoletoFastReport() const
{
    return ReadString(QStringLiteral("Boletos.ArquivoBoletoFastReport"), core::ProgramFile(QStringLiteral("BoletoFR.fr3")));
}

QString TLocalConfig::GetSoftwareHouseBoletos() const
{
    return ReadString(QStringLiteral("Boletos.SoftwareHouse"), QStringLiteral("Brivantec Serviços LTDA."));
}

QString TLocalConfig::GetTransactionParams() const
{
    // One string with the options separated by commas in the default; it is neither split nor
    // checked here.
    return ReadRegisteredString(QStringLiteral("Transaction.Params"));
}

int TLocalConfig::GetTransactionLockTimeout() const
{
    // Held in one variable so that the file and the defaults table are asked for the same path.
    const QString path = QStringLiteral("Transaction.LockTimeout");
    return ReadInteger(path, m_defaults->GetInteger(path));
}

bool TLocalConfig::GetPermiteVersaoDiferente() const
{
    return ReadRegisteredBool(QStringLiteral("Compatibilidade.PermiteVersaoDiferente"));
}

bool TLocalConfig::GetModoStandAlone() const
{
    return ReadRegisteredBool(QStringLiteral("Data Location.ModoStandAlone"));
}

int TLocalConfig::GetTemaCaixa() const
{
    // Fixed: neither "Miscelaneas.TemaCaixa" in the file nor its registered default of 0 has a
    // say.
    return 2;
}

QString TLocalConfig::GetPastaLogosBancos() const
{
    return core::ProgramFile(QStringLiteral("logos_bancos"));
}

// ---- the process's instance -----------------------------------------------------------

std::shared_ptr<TLocalConfig> LocalConfig()
{
    // Held until the pointer has been copied, so the caller owns a reference before
    // FreeLocalConfig can drop the global one. The result is never null; a missing instance
    // raises.
    QMutexLocker locker(&g_localConfigLock);
    if (!g_localConfig)
        throw core::EOperacaoInvalida(QStringLiteral("Configurações locais (vx_config.ini) não carregadas"));
    return g_localConfig;
}

void CreateLocalConfig()
{
    // Built before the lock is taken: if the constructor raises, the current instance stays in
    // place, and other threads are not held up while the new one is set up. Calling this again
    // replaces the instance, and the constructor sets no installation code provider, so that has
    // to be registered again.
    auto config = std::make_shared<TLocalConfig>();
    QMutexLocker locker(&g_localConfigLock);
    g_localConfig = std::move(config);
}

void FreeLocalConfig()
{
    // Worker threads read the settings: no task may outlive them.
    core::ShutdownBackgroundTaskRunner();
    // Declared outside the inner block so that it is destroyed after the lock is released.
    std::shared_ptr<TLocalConfig> old;
    {
        QMutexLocker locker(&g_localConfigLock);
        // Leaves the global pointer null, so LocalConfig() raises from here on until
        // CreateLocalConfig runs again. With no instance present the swap just exchanges two null
        // pointers.
        old.swap(g_localConfig);
    }
    // Freed outside the lock; a thread still holding the pointer keeps it until it is done.
}

} // namespace data
