/*
 * Keeps one company's row of TABPARAM open in a data set and answers typed questions about it.
 * Recarregar reads the row and then hands parts of it on: the installation code to an atomic that
 * other threads may read, app_config to the application's configuration, the WMS address and key
 * to the image services. Column getters go through Campo, which raises until a load was made; a
 * change goes through Editar, a field setter and Salvar, and is only cached until Salvar writes
 * it. CreateConfig, Config and FreeConfig manage one global instance under a lock, tied to the
 * thread that created it.
 */
#include "data/Config.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <limits>
#include <mutex>
#include <thread>

#include "core/BackgroundTaskRunner.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/VarConst.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "data/NFCeConfig.h"
#include "data/ServiceFactories.h"
#include "data/TableDataUpdater.h"
#include "platform/DataSet.h"

namespace data {

namespace {

const QString kTabela = QStringLiteral("TABPARAM");
// Serves three places that must agree: the query's parameter, the key filled into a new row and
// the key column handed to the updater.
const QString kChave = QStringLiteral("ACODEMPRESA");
const QString kExcluidos = QStringLiteral("UPDATED");
// Its fixed length also hides how long the masked value was.
const QString kMascara = QStringLiteral("****");

const QString kNaoCarregado = QStringLiteral("Os parâmetros da empresa (TABPARAM) ainda não foram carregados");
const QString kLayoutNFe = QStringLiteral("Versao de Layout da NF-e não suportada.");
const QString kPastaXmlNFCe = QStringLiteral(
    "A pasta de armazenamento dos XMLs de comunicação da NFC-e com a SEFAZ é inválida. Verifique nas configurações e "
    "tente novamente");

const QString kOutraThread = QStringLiteral(
    "Os parâmetros da empresa só podem ser usados pela thread que os criou; uma tarefa em segundo plano cria os "
    "seus próprios, na sua conexão");

// Marks "no code published" in the atomic. The smallest int is used so that 0 and -1 stay free to
// be real contents of the column.
constexpr int kCodClienteDesconhecido = std::numeric_limits<int>::min();

// The global instance rides on the global connection's data set and default transaction,
// which are not made for two threads. A lock around each getter would not cover a caller
// holding the reference Config() gives, nor that connection's other users, so the instance
// is bound to the thread that created it and refuses the others outright; the one answer
// other threads need (the installation code) is published apart.
struct GlobalState
{
    // Guards the two fields below. It is held only to test or swap the pointer, not while an
    // instance is loaded or destroyed.
    std::mutex lock;
    std::unique_ptr<TConfig> config;
    // Means something only while `config` is set: after FreeConfig the old id stays here but is
    // ignored, so another thread may create the next instance.
    std::thread::id owner;
};

// The local static is built on the first call, once even if threads race for it, and so does not
// depend on the order in which other globals are initialised.
GlobalState& Global()
{
    static GlobalState state;
    return state;
}

// Raises when an instance exists and belongs to another thread (lock held).
void ExigirThreadDona(const GlobalState& g)
{
    // With no instance there is no owner and each thread passes, which is how the first
    // CreateConfig can claim the place.
    if (g.config && g.owner != std::this_thread::get_id())
        throw core::EOperacaoInvalida(kOutraThread);
}

// Makes the station settings answer the installation code from the atomic; a null pointer
// disconnects them. The lambda holds its own share of the atomic, so a call still running on
// another thread reads valid memory even after the TConfig that published it is gone.
void LigarCodCliente(std::shared_ptr<std::atomic<int>> publicado)
{
    try {
        if (publicado)
            LocalConfig()->SetCodClienteProvider([publicado] {
                // Read once into a local, so the test and the answer see the same value even if a
                // reload stores another in between.
                const int valor = publicado->load();
                if (valor == kCodClienteDesconhecido)
                    throw core::EOperacaoInvalida(kNaoCarregado);
                return valor;
            });
        else
            LocalConfig()->SetCodClienteProvider({});
    } catch (const core::EOperacaoInvalida&) {
        // No station settings in this process: nothing to connect.
    }
}

} // namespace

// ---- TConfig -----------------------------------------------------------------------------

TConfig::TConfig(const QString& codEmpresa)
    : TBizObj(), m_codFixo(codEmpresa.trimmed()),
      m_codClientePublicado(std::make_shared<std::atomic<int>>(kCodClienteDesconhecido))
{
    // Nothing is read from the database yet: the getters of columns raise until Recarregar is
    // called. An empty m_codFixo means the current company, asked at each load.
    Init();
}

// The form for work with a connection of its own, such as a background task, which may not use the
// global instance.
TConfig::TConfig(const QString& codEmpresa, platform::TIBDatabase* database, platform::TIBTransaction* transaction)
    : TBizObj(database, transaction), m_codFixo(codEmpresa.trimmed()),
      m_codClientePublicado(std::make_shared<std::atomic<int>>(kCodClienteDesconhecido))
{
    Init();
}

TConfig::~TConfig()
{
    // Closing must not run the handlers on a half-destroyed module.
    Tab_Param.BeforePost = nullptr;
    Tab_Param.OnNewRecord = nullptr;
    Tab_Param.OnUpdateRecord = nullptr;
    Tab_Param.OnUpdateError = nullptr;
}

// Common end of both constructors: prepares the statement and the handlers without opening the
// data set.
void TConfig::Init()
{
    Bind(Tab_Param);
    // Only the row of this company: the table holds one row per company.
    Tab_Param.SQL().SetText(QStringLiteral("SELECT *\r\nFROM TABPARAM\r\nWHERE ACODEMPRESA = :ACODEMPRESA"));
    // Post then only keeps the change in memory and ApplyUpdates writes it, which is what lets
    // Cancelar still drop a change already posted.
    Tab_Param.SetCachedUpdates(true);
    Tab_Param.BeforePost = [this] { Tab_ParamBeforePost(); };
    // m_codEmpresa is read when the row is created, not here, so the new row gets the company of
    // the latest load and matches the WHERE above.
    Tab_Param.OnNewRecord = [this] { Tab_Param.FieldByName(kChave).SetAsString(m_codEmpresa); };
    Tab_Param.OnUpdateRecord = [this](platform::TUpdateKind kind, platform::TUpdateAction& action) {
        Tab_ParamUpdateRecord(kind, action);
    };
    // The failed statement's error reaches the caller; the change stays pending.
    Tab_Param.OnUpdateError = [](const std::exception&, platform::TUpdateKind, platform::TUpdateAction& action) {
        action = platform::TUpdateAction::Fail;
    };

    // The positions are fixed: GetContaEmailGeral, GetContaEmailNFe and GetContaEmailBoleto take
    // 0, 1 and 2. The objects belong to this module, so a reference given by those getters ends
    // with it.
    for (int i = 0; i < 3; ++i)
        m_contas[i] = std::make_unique<TEmailAccount>(*this, i);
    m_nfceConfig = std::make_unique<TNFCeConfig>(*this);
}

// Loads the row again from scratch, for the first time or after a change of company. Save or
// cancel an edit before calling it: unlike RelerSeNaoEditando, it closes the data set without
// asking whether one is open.
void TConfig::Recarregar()
{
    // Asked before anything is closed: if the question raises, the earlier row stays open and
    // m_codEmpresa still belongs to it.
    const QString codigo = m_codFixo.isEmpty() ? EmpresaAtual() : m_codFixo;
    Tab_Param.Close();
    m_codEmpresa = codigo;
    Tab_Param.ParamByName(kChave).SetAsString(m_codEmpresa);
    Tab_Param.Open();
    // A company without a row is no error: the data set stays open, so Carregado() answers true
    // and TemRegistro() false.
    if (Tab_Param.IsEmpty())
        core::Logger()->Warn(QStringLiteral("Parâmetros da empresa %1 não encontrados (TABPARAM): valem os padrões")
                                 .arg(m_codEmpresa));
    else
        core::Logger()->Debug(QStringLiteral("Parâmetros da empresa %1 carregados (TABPARAM)").arg(m_codEmpresa));

    // These steps read the row just opened, so they must follow Open. The code is published first,
    // so an error in the other two does not leave the previous company's code standing for the
    // other threads.
    PublicarCodCliente();
    AplicarConfigAplicacao();
    AtualizarServicosImagens();
}

// Starts from "unknown" so that a failed read replaces the earlier code instead of leaving it in
// place. It must run after each point where the row may have changed: the load, the re-read and
// the save.
void TConfig::PublicarCodCliente()
{
    int valor = kCodClienteDesconhecido;
    try {
        valor = GetCodCliente();
    } catch (const core::Exception&) {
        // A table without the column: the question raises until a row answers it.
    }
    m_codClientePublicado->store(valor);
}

bool TConfig::Carregado() const
{
    return Tab_Param.Active();
}

bool TConfig::TemRegistro() const
{
    return Tab_Param.Active() && !Tab_Param.IsEmpty();
}

// Brings the application's configuration to exactly the keys of app_config. With A=1 and B=2 in
// force and a text holding B=3 and C=4, SetText gives A=1, B=3, C=4, and the removal then takes A
// away.
void TConfig::AplicarConfigAplicacao()
{
    // A table without the column leaves the configuration untouched. An empty column is another
    // case: the text holds no key, so the keys in force are removed.
    const platform::TField* campo = Tab_Param.FindField(QStringLiteral("app_config"));
    if (!campo)
        return;
    const core::IConfigurationPtr configuracao = core::ConfigAplicacao();
    if (!configuracao) {
        core::Logger()->Warn(QStringLiteral("Configurações da aplicação não criadas: app_config não foi carregado"));
        return;
    }
    const QString texto = campo->AsString();

    // The keys of the new text; everything else goes. New values are set before old keys are
    // removed, so a reader never sees a key that stays missing for a moment.
    auto nova = core::TConfiguration::Create();
    // Parsed apart just to learn the names: once the text is merged into the shared object, its
    // own keys can no longer be told from the old ones.
    nova->SetText(texto);
    QSet<QString> chaves;
    // Names are compared in lower case, so a key whose capitals changed in the text is not taken
    // for an old one and removed.
    for (int i = 0, n = nova->Count(); i < n; ++i)
        chaves.insert(nova->GetName(i).toLower());

    configuracao->SetText(texto);
    // Names are gathered first and removed afterwards: removing inside a loop by index would shift
    // the later keys and skip some.
    QStringList removidas;
    for (int i = 0, n = configuracao->Count(); i < n; ++i) {
        const QString nome = configuracao->GetName(i);
        if (!chaves.contains(nome.toLower()))
            removidas << nome;
    }
    for (const QString& nome : removidas)
        configuracao->Remove(nome);

    // Key names and values stay out of the log: a value may be a secret.
    core::Logger()->Debug(QStringLiteral("Configurações da aplicação (app_config) carregadas: %1 chave(s)")
                              .arg(configuracao->Count()));
}

void TConfig::AtualizarServicosImagens()
{
    // Without the key column the services are left as they are.
    if (!Tab_Param.FindField(QStringLiteral("api_key_wms")))
        return;
    // A false answer is only logged, since the parameters are usable without product images.
    if (AtualizarProductImagesServicesFactory(GetEndPointWms(), GetApiKeyWms()))
        core::Logger()->Debug(QStringLiteral("Serviços de imagens de produtos criados para o servidor configurado"));
    else
        core::Logger()->Debug(QStringLiteral("Serviços de imagens de produtos indisponíveis nesta versão do programa"));
}

// ---- saving --------------------------------------------------------------------------------

void TConfig::Editar()
{
    // A row can only be changed after a load.
    if (!Tab_Param.Active())
        throw core::EOperacaoInvalida(kNaoCarregado);
    // OnNewRecord copies m_codEmpresa into the key, so with an empty code a new row would belong
    // to no company.
    if (m_codEmpresa.isEmpty())
        throw core::EOperacaoInvalida(
            QStringLiteral("Não há empresa atual: os parâmetros da empresa (TABPARAM) não podem ser alterados"));
    Tab_Param.Edit();
}

bool TConfig::Editando() const
{
    return core::DataSetIsEditing(Tab_Param);
}

// Post moves the open edit into the cache and ApplyUpdates writes the cache. Each step has its own
// test, so after a failed write the call can be repeated: nothing is being edited any more, but
// the change is still pending and is applied again.
void TConfig::Salvar()
{
    if (Editando())
        Tab_Param.Post();
    if (Tab_Param.UpdatesPending())
        Tab_Param.ApplyUpdates();
    // Not reached when the write raises, so the published code stays as it was. Only this code is
    // handed on after a save: a changed app_config or WMS key reaches the configuration and the
    // image services at the next Recarregar.
    PublicarCodCliente();
}

// Undoes in the reverse order of saving: first the edit still open, then the posted changes
// waiting in the cache. On a closed data set it does nothing, so it can be called on any way out.
void TConfig::Cancelar()
{
    if (!Tab_Param.Active())
        return;
    if (Editando())
        Tab_Param.Cancel();
    if (Tab_Param.UpdatesPending())
        Tab_Param.CancelUpdates();
}

// Runs inside Post, before the row enters the cache, so the update statement already sees the
// shortened text. "endereco?p=1" is kept as "endereco".
void TConfig::Tab_ParamBeforePost()
{
    // A consultation address pasted with its query part is stored without it.
    for (const QString& coluna : {QStringLiteral("nfce_ws_cons_prod"), QStringLiteral("nfce_ws_cons_hom")}) {
        // FindField gives null for a missing column, so a table with only one of the two, or
        // neither, can still be posted.
        platform::TField* campo = Tab_Param.FindField(coluna);
        if (!campo)
            continue;
        const QString texto = campo->AsString();
        const qsizetype pos = texto.indexOf(u'?');
        // The field is written only when a '?' is there, so posting does not touch an address that
        // needs no change. Position 0 counts too and leaves an empty text.
        if (pos >= 0)
            campo->SetAsString(texto.left(pos));
    }
}

// Called by ApplyUpdates for a pending row: logs which columns differ, then has the row written by
// TTableDataUpdater.
void TConfig::Tab_ParamUpdateRecord(platform::TUpdateKind kind, platform::TUpdateAction& action)
{
    // Column names only: the values may be secrets.
    QStringList alteradas;
    // Only fields of kind Data are compared; the other kinds are not stored columns of the row.
    for (const platform::TField* f : Tab_Param.Fields())
        if (f->FieldKind() == platform::TFieldKind::Data && f->NewValue() != f->OldValue())
            alteradas << f->FieldName();
    // Logged before the write, so that a failure below is preceded by the columns it involved.
    core::Logger()->Debug(QStringLiteral("Gravando os parâmetros da empresa %1 (TABPARAM): %2")
                              .arg(m_codEmpresa, alteradas.isEmpty() ? QStringLiteral("nenhuma alteração")
                                                                     : alteradas.join(QStringLiteral(", "))));
    try {
        data::TTableDataUpdater::UpdateRecord(kTabela, Tab_Param, kind, action, core::Variant(kChave), kExcluidos);
    } catch (core::Exception& e) {
        // The database may quote a value of the row in its message.
        e.setMessage(OcultarSegredos(e.message()));
        // The message is already masked here, so it can go to the log.
        core::Logger()->Error(QStringLiteral("Falha ao gravar os parâmetros da empresa %1 (TABPARAM): %2")
                                  .arg(m_codEmpresa, e.message()));
        // Rethrows the same object, which was caught by reference: the caller gets the masked
        // message too.
        throw;
    }
}

// ---- secrets -------------------------------------------------------------------------------

const QStringList& TConfig::ColunasSecretas()
{
    // The only columns whose values OcultarSegredos looks for. A new column with a password or key
    // must be added here, or its value may show up in logs and error messages.
    static const QStringList colunas{
        QStringLiteral("api_key_wms"),       QStringLiteral("api_key_ativmob"),
        QStringLiteral("nfce_csc"),          QStringLiteral("senhaemail_geral"),
        QStringLiteral("senhaemail_nfe"),    QStringLiteral("senhaemail_boleto"),
        QStringLiteral("hash_csrt_software_house"),
    };
    return colunas;
}

// Replaces in the text each value the secret columns hold now or held before the edit. With the
// data set closed there are no values to look for and the text comes back unchanged.
QString TConfig::OcultarSegredos(const QString& text) const
{
    if (!Tab_Param.Active() || text.isEmpty())
        return text;
    QStringList valores;
    // The value is kept as stored and trimmed, since a message may quote it without its outer
    // blanks. Blank values are left out: replacing an empty text or a single space would scatter
    // the mask all over the message.
    auto adicionar = [&valores](const core::Variant& v) {
        const QString s = v.toString();
        if (!s.trimmed().isEmpty()) {
            valores << s;
            valores << s.trimmed();
        }
    };
    for (const QString& coluna : ColunasSecretas()) {
        const platform::TField* campo = Tab_Param.FindField(coluna);
        if (!campo)
            continue;
        // A failed write may quote the stored value as well as the new one, so each version of the
        // field is gathered.
        adicionar(campo->Value());
        adicionar(campo->OldValue());
        adicionar(campo->NewValue());
    }
    // Longest first, so that a secret containing another one is masked whole.
    std::sort(valores.begin(), valores.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QString result = text;
    // With the secrets "abc" and "abc123", the order turns "abc123" into the mask alone; starting
    // with "abc" would leave "123" readable after it.
    for (const QString& valor : valores)
        result.replace(valor, kMascara);
    return result;
}

// ---- generic reads -------------------------------------------------------------------------

platform::TField& TConfig::Campo(const QString& coluna) const
{
    // The common gate of the typed reads and the field setters: before a load they raise a clear
    // error instead of answering with something that looks like a configured value.
    if (!Tab_Param.Active())
        throw core::EOperacaoInvalida(kNaoCarregado);
    // FieldByName raises for a column the table lacks. Code that must accept such a table uses
    // FindField instead.
    return Tab_Param.FieldByName(coluna);
}

// Keeps Null apart from 0 and from an empty text, which the typed reads below cannot do; used for
// ids that may be absent.
core::Variant TConfig::GetValor(const QString& coluna) const
{
    return Campo(coluna).Value();
}

QString TConfig::GetTexto(const QString& coluna) const
{
    return Campo(coluna).AsString();
}

int TConfig::GetInteiro(const QString& coluna) const
{
    return Campo(coluna).AsInteger();
}

double TConfig::GetReal(const QString& coluna) const
{
    return Campo(coluna).AsFloat();
}

// Flags are stored as text and only the first character decides: "T", "true" and "Yes" are true,
// while "F", "S", "1", a leading blank and an empty column are false.
bool TConfig::GetFlag(const QString& coluna) const
{
    const QString texto = Campo(coluna).AsString();
    if (texto.isEmpty())
        return false;
    const QChar c = texto.at(0);
    return c == u'T' || c == u't' || c == u'Y' || c == u'y';
}

// Lets a getter see what others changed in the row since the load. While an edit or unwritten
// change exists it returns without reading, and the getter answers from the row as it stands here.
void TConfig::RelerSeNaoEditando()
{
    if (!Tab_Param.Active())
        throw core::EOperacaoInvalida(kNaoCarregado);
    // A re-read would post the edit or drop the changes not yet written.
    if (Editando() || Tab_Param.UpdatesPending())
        return;
    Tab_Param.Refresh();
    // The fresh row may bring another installation code.
    PublicarCodCliente();
}

// ---- sales, prices, products and stock ---------------------------------------------------

double TConfig::GetMaiorDescGlobal() const { return GetReal(QStringLiteral("NMaiorDescGlobal")); }
double TConfig::GetMaiorDescUnit() const { return GetReal(QStringLiteral("NMaiorDescUnit")); }
bool TConfig::GetVenderSemEstoque() const { return GetFlag(QStringLiteral("lvendersemestoque")); }
bool TConfig::GetReferenciaOuCodigo() const { return GetFlag(QStringLiteral("LREFERENCIAOUCODIGO")); }
int TConfig::GetQtdeDigCodProduto() const { return GetInteiro(QStringLiteral("QtdeDigCodProduto")); }
bool TConfig::GetDigitoVerificador() const { return GetFlag(QStringLiteral("LDIGITO_VERIFICADOR")); }
bool TConfig::GetPodeCadProdSemNcm() const { return GetFlag(QStringLiteral("pode_cad_prod_sem_ncm")); }
bool TConfig::GetAuditarAltPrecosProduto() const { return GetFlag(QStringLiteral("Auditar_Alt_Precos_Produto")); }

// A stored -1 is answered as 2; other values pass unchanged, 0 included.
int TConfig::GetCbInternoIniCod() const
{
    const int valor = GetInteiro(QStringLiteral("cb_interno_ini_cod"));
    return valor == -1 ? 2 : valor;
}

// As above, with 4 in place of -1.
int TConfig::GetCbInternoTamCod() const
{
    const int valor = GetInteiro(QStringLiteral("cb_interno_tam_cod"));
    return valor == -1 ? 4 : valor;
}

int TConfig::GetTabelaPrecoCupom() const { return GetInteiro(QStringLiteral("tabela_preco_cupom")); }
QString TConfig::GetMetodoArred() const { return GetTexto(QStringLiteral("metodo_arred")); }
bool TConfig::GetPermiteFzPreVendas() const { return GetFlag(QStringLiteral("permite_fz_pre_vendas")); }
bool TConfig::GetPermiteFzDav() const { return GetFlag(QStringLiteral("permite_fz_dav")); }
bool TConfig::GetPermiteEmissaoRomaneio() const { return GetFlag(QStringLiteral("permite_emissao_romaneio")); }
bool TConfig::GetExibirPrecosAB() const { return GetFlag(QStringLiteral("exibir_precos_ab")); }
bool TConfig::GetExibirPrecosAtacado() const { return GetFlag(QStringLiteral("exibir_precos_atacado")); }
// A fixed answer, not a column: it holds even before a load.
bool TConfig::GetDestacarEstoqueNaPesquisa() const { return true; }
core::Variant TConfig::GetCategoriaIdVendas() const { return GetValor(QStringLiteral("categoria_id_vendas")); }

bool TConfig::GetExigirVendedorCxStandAlone() const
{
    return GetFlag(QStringLiteral("exigir_vendedor_cx_stand_alone"));
}

bool TConfig::GetInfEndEntgCupom() const { return GetFlag(QStringLiteral("inf_end_entg_cupom")); }

bool TConfig::GetImprimirComprovanteEntrega() const
{
    return GetFlag(QStringLiteral("imprimir_comprovante_entrega"));
}

// True by the flag or by the installation code ciEmissaoDireta. The code is only read when the
// flag is false.
bool TConfig::GetEmiCfDirSeTodosItEstf() const
{
    return GetFlag(QStringLiteral("emi_cf_dir_se_todos_it_estf")) || GetCodCliente() == ciEmissaoDireta;
}

bool TConfig::GetPermFecharCxComCfePend() const { return GetFlag(QStringLiteral("perm_fechar_cx_com_cfe_pend")); }

// The station may decide for itself: with its own switch on, robo.ativo answers (true when not
// set) and the company's flag is not consulted, so a station can differ from the company either
// way.
bool TConfig::GetRoboEmiCfCxAtivo() const
{
    const auto local = LocalConfig();
    if (local->ReadBool(QStringLiteral("Miscelaneas.UsarConfigRoboEmiCFCxLocal"), false))
        return local->ReadBool(QStringLiteral("robo.ativo"), true);
    return GetFlag(QStringLiteral("robo_emi_cf_cx_ativo"));
}

// Fixed, with no column behind it.
bool TConfig::GetRegistrarSaidaTroco() const { return false; }

QString TConfig::GetLinhaCom(int index) const
{
    // The index counts from 0 and the columns from 1: 0 reads ALinhaCom1 and 7 reads ALinhaCom8.
    // Outside that range the answer is an empty text, without touching the data set.
    if (index < 0 || index > 7)
        return QString();
    return GetTexto(QStringLiteral("ALinhaCom%1").arg(index + 1));
}

// Only the field is set: call Editar before and Salvar after, or the value is not written. The
// same goes for the other setters that use Campo.
void TConfig::SetTemaSistema(int value) { Campo(QStringLiteral("tema_sistema")).SetAsInteger(value); }

// ---- receivables, credit, payments -------------------------------------------------------

double TConfig::GetJurosMora() const { return GetReal(QStringLiteral("NJurosMora")); }
double TConfig::GetPercMulta() const { return GetReal(QStringLiteral("NPercMulta")); }
int TConfig::GetDiasAtrasoContas() const { return GetInteiro(QStringLiteral("dias_atraso_contas")); }

bool TConfig::GetBloquearContaAutoNDiasAtraso() const
{
    return GetFlag(QStringLiteral("BloquearContaAutoNDiasAtraso"));
}

// Not const, because it reads the row again first, so a change made at another station counts from
// the next question on. Each call may cost a query; avoid it inside loops.
bool TConfig::GetControlarCredito()
{
    RelerSeNaoEditando();
    return GetFlag(QStringLiteral("controlar_credito"));
}

core::Variant TConfig::GetBxContaId() const { return GetValor(QStringLiteral("Bx_Conta_ID")); }
bool TConfig::GetGerarCrAdmCartao() const { return GetFlag(QStringLiteral("gerar_cr_adm_cartao")); }
bool TConfig::GetTefHabilitado() const { return GetFlag(QStringLiteral("tef_habilitado")); }
bool TConfig::GetPermAdiantRecTitulos() const { return GetFlag(QStringLiteral("perm_adiant_rec_titulos")); }
double TConfig::GetDescMaxRecbtoTitulos() const { return GetReal(QStringLiteral("desc_max_recbto_titulos")); }

int TConfig::GetAgenteCobrancaEmissaoBoleto() const
{
    return GetInteiro(QStringLiteral("agente_cobranca_emissao_boleto"));
}

QString TConfig::GetSituacao(int index) const
{
    // Here the index counts from 1, as the columns do, unlike GetLinhaCom: 1 to 5 read ASituacao1
    // to ASituacao5, and the rest gives an empty text.
    if (index < 1 || index > 5)
        return QString();
    return GetTexto(QStringLiteral("ASituacao%1").arg(index));
}

// ---- commissions ---------------------------------------------------------------------------

bool TConfig::GetRegistrarComissoes() const
{
    // Commission by product class implies that commissions are registered, so either flag is
    // enough.
    return GetFlag(QStringLiteral("registrar_comissoes")) || GetGerarComissSobClasseProd();
}

bool TConfig::GetGerarComissSobClasseProd() const { return GetFlag(QStringLiteral("GERAR_COMISS_SOB_CLASSE_PROD")); }
double TConfig::GetComissaoPrazo() const { return GetReal(QStringLiteral("NCOMISSPZO")); }
double TConfig::GetComissaoVista() const { return GetReal(QStringLiteral("NCOMISSVST")); }
bool TConfig::GetUsarFaturaComissoes() const { return GetFlag(QStringLiteral("usar_fatura_comissoes")); }

// ---- fiscal documents and taxes ------------------------------------------------------------

int TConfig::GetTnOutras() const { return GetInteiro(QStringLiteral("TN_OUTRAS")); }
int TConfig::GetAmbiente() const { return GetInteiro(QStringLiteral("ambiente")); }
int TConfig::GetModoEmissaoNFe() const { return GetInteiro(QStringLiteral("modo_emissao_nfe")); }
QString TConfig::GetUF() const { return GetTexto(QStringLiteral("uf")); }

int TConfig::GetLayoutNFe() const
{
    const int valor = GetInteiro(QStringLiteral("layout_nfe"));
    // Only 5 is accepted. Another value raises here, before a document is built on a layout the
    // program does not handle.
    if (valor != 5)
        throw core::EValidationError(kLayoutNFe);
    return valor;
}

bool TConfig::GetGravarXmlWs() const { return GetFlag(QStringLiteral("gravar_xml_ws")); }
QString TConfig::GetPastaXmlWs() const { return GetTexto(QStringLiteral("pasta_xml_ws")); }
int TConfig::GetIntervaloEntreConsultasWS() const { return GetInteiro(QStringLiteral("IntervaloEntreConsultasWS")); }
int TConfig::GetNumMaxTentativasWS() const { return GetInteiro(QStringLiteral("NumMaxTentativasWS")); }
double TConfig::GetAliqCredSN() const { return GetReal(QStringLiteral("aliq_cred_sn")); }
double TConfig::GetFat12Meses() const { return GetReal(QStringLiteral("fat_12_meses")); }
double TConfig::GetLimIsencaoSN() const { return GetReal(QStringLiteral("lim_isencao_sn")); }

// Reads the row again like GetControlarCredito, so a method changed elsewhere is used without a
// reload.
QString TConfig::GetMetodoLeiTransp()
{
    RelerSeNaoEditando();
    return GetTexto(QStringLiteral("metodo_lei_transp"));
}

bool TConfig::GetExigirCpfCnpjNoCf() const { return GetFlag(QStringLiteral("exigir_cpf_cnpj_no_cf")); }
double TConfig::GetLimiteMinCpfCnpjNoCf() const { return GetReal(QStringLiteral("limite_min_cpf_cnpj_no_cf")); }
bool TConfig::GetColocarReferInfAdProd() const { return GetFlag(QStringLiteral("colocar_refer_inf_ad_prod")); }
QString TConfig::GetCfopVendaConsSt() const { return GetTexto(QStringLiteral("cfop_venda_cons_st")); }
core::Variant TConfig::GetTabelaIbptId() const { return GetValor(QStringLiteral("tabela_ibpt_id")); }
// Takes a Variant, so that the id can also be set to Null.
void TConfig::SetTabelaIbptId(const core::Variant& value) { Campo(QStringLiteral("tabela_ibpt_id")).SetValue(value); }
QString TConfig::GetVersaoLayoutMfeCfe() const { return GetTexto(QStringLiteral("versao_layout_mfe_cfe")); }
QString TConfig::GetAssinaturaAC() const { return GetTexto(QStringLiteral("assinatura_ac")); }
double TConfig::GetAliqBaseIbsUf() const { return GetReal(QStringLiteral("aliq_base_ibs_uf")); }
double TConfig::GetAliqBaseIbsMun() const { return GetReal(QStringLiteral("aliq_base_ibs_mun")); }
double TConfig::GetAliqBaseCbs() const { return GetReal(QStringLiteral("aliq_base_cbs")); }

// ---- technical responsible -----------------------------------------------------------------

QString TConfig::GetCnpjSoftwareHouse() const { return GetTexto(QStringLiteral("cnpj_software_house")); }
QString TConfig::GetContatoSoftwareHouse() const { return GetTexto(QStringLiteral("contato_software_house")); }
QString TConfig::GetEmailSoftwareHouse() const { return GetTexto(QStringLiteral("email_software_house")); }
QString TConfig::GetFoneSoftwareHouse() const { return GetTexto(QStringLiteral("fone_software_house")); }
QString TConfig::GetIdCsrtSoftwareHouse() const { return GetTexto(QStringLiteral("id_csrt_software_house")); }
QString TConfig::GetHashCsrtSoftwareHouse() const { return GetTexto(QStringLiteral("hash_csrt_software_house")); }

// ---- integrations, reports and installation -------------------------------------------------

QString TConfig::GetEndPointWms() const { return GetTexto(QStringLiteral("end_point_wms")); }
QString TConfig::GetApiKeyWms() const { return GetTexto(QStringLiteral("api_key_wms")); }
bool TConfig::GetTemIntegracaoWms() const { return GetFlag(QStringLiteral("tem_integracao_wms")); }

bool TConfig::GetTemConferenciaMercadoriasWms() const
{
    return GetFlag(QStringLiteral("tem_conferencia_mercadorias_wms"));
}

// The second flag has no effect on its own: without the integration the answer is false.
bool TConfig::GetUsaConferenciaMercadoriasWms() const
{
    return GetTemIntegracaoWms() && GetTemConferenciaMercadoriasWms();
}

bool TConfig::GetUsaFotosServidorWms() const { return GetFlag(QStringLiteral("usa_fotos_servidor_wms")); }
int TConfig::GetCodIdentServidorFotos() const { return GetInteiro(QStringLiteral("cod_ident_servidor_fotos")); }
QString TConfig::GetEndPointAtivmob() const { return GetTexto(QStringLiteral("end_point_ativmob")); }
QString TConfig::GetApiKeyAtivmob() const { return GetTexto(QStringLiteral("api_key_ativmob")); }
bool TConfig::GetTemIntegracaoAtivmob() const { return GetFlag(QStringLiteral("tem_integracao_ativmob")); }
bool TConfig::GetTabEnter() const { return GetFlag(QStringLiteral("LTab_Enter")); }

bool TConfig::GetImprimirEmailNosRelatorios() const
{
    return GetFlag(QStringLiteral("Imprimir_Email_Nos_Relatorios"));
}

bool TConfig::GetImprimirCnpjNosRelatorios() const
{
    return GetFlag(QStringLiteral("imprimir_cnpj_nos_relatorios"));
}

bool TConfig::GetImprimirRazSclNosRelatorios() const
{
    return GetFlag(QStringLiteral("imprimir_raz_scl_nos_relatorios"));
}

// Writes where the station's switch points. In the local case the value goes to the station
// settings and neither Editar nor Salvar is involved; otherwise it is a change to the company's
// row and needs both.
void TConfig::SetModeloServiceOrcamento(int value)
{
    const auto local = LocalConfig();
    if (local->ReadBool(QStringLiteral("Miscelaneas.UsarModeloServiceOrcamentoLocal"), false))
        local->WriteInteger(QStringLiteral("Miscelaneas.ModeloServiceOrcamento"), value);
    else
        Campo(QStringLiteral("modelo_service_orcamento")).SetAsInteger(value);
}

// Same rule with a switch of its own, so one of the two models may be kept by the station and the
// other by the company.
void TConfig::SetModeloServiceOS(int value)
{
    const auto local = LocalConfig();
    if (local->ReadBool(QStringLiteral("Miscelaneas.UsarModeloServiceOSLocal"), false))
        local->WriteInteger(QStringLiteral("Miscelaneas.ModeloServiceOS"), value);
    else
        Campo(QStringLiteral("modelo_service_os")).SetAsInteger(value);
}

// Reads the data set, so for the global instance it is for the owning thread only; other threads
// get the published copy through the station settings.
int TConfig::GetCodCliente() const { return GetInteiro(QStringLiteral("cod_cliente")); }

// Asks the database at each call and does not depend on TABPARAM being loaded. Null means that the
// station has no row; a caller cannot tell that from a row whose setor_id is Null.
core::Variant TConfig::GetSetorEstacao() const
{
    const IConsultaPtr consulta = ConsultaFactory()->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral("select setor_id from estacoes where id = :id"));
    consulta->ParamByName(QStringLiteral("id")).SetAsInteger(LocalConfig()->GetEstacaoID());
    consulta->Open();
    if (consulta->IsEmpty())
        return core::Variant::null();
    return consulta->GetFieldValue(QStringLiteral("setor_id"));
}

// ---- e-mail accounts, NFC-e settings and controller ----------------------------------------

TEmailAccount& TConfig::GetContaEmailGeral() const { return *m_contas[0]; }
TEmailAccount& TConfig::GetContaEmailNFe() const { return *m_contas[1]; }
TEmailAccount& TConfig::GetContaEmailBoleto() const { return *m_contas[2]; }
TNFCeConfig& TConfig::GetNFCeConfig() const { return *m_nfceConfig; }

// Gathers the company's and the station's settings into one argument set and builds a new
// controller from it. The row is read again first, so the controller starts from the current
// settings; one built earlier does not follow later changes.
nfe::INFeControladorPtr TConfig::CriarControladorNFCe()
{
    RelerSeNaoEditando();

    const bool gravarXml = GetGravarXmlWs();
    const QString pastaXml = m_nfceConfig->GetPastaXmlWs();
    // The folder is checked only when the XMLs are to be written, and before the controller
    // exists, so a missing folder stops the caller here and not in the middle of a communication.
    if (gravarXml) {
        const QString pasta = pastaXml.trimmed();
        if (pasta.isEmpty() || !QDir(pasta).exists())
            throw core::EValidationError(kPastaXmlNFCe);
    }

    const auto local = LocalConfig();
    TNFCeControladorArgs args;
    args.ambiente = m_nfceConfig->GetAmbiente();
    args.pastaSchemas = local->GetPastaSchemas();
    // The company module may not exist in this process; the state is then left empty instead of
    // raising.
    args.ufEmitente = EmpresasCreated() ? Empresas().GetAUF() : QString();
    args.ufSefaz = m_nfceConfig->GetUfSefaz();
    args.numeroSerie = local->GetNumSerieCert();
    args.lojaCertificado = local->GetOrigemCertificado();
    args.idToken = m_nfceConfig->GetIdToken();
    args.csc = m_nfceConfig->GetCsc();
    // Only 1 selects WsConsProd. Each other value, 0 included, takes WsConsHom.
    args.urlConsulta = args.ambiente == 1 ? m_nfceConfig->GetWsConsProd() : m_nfceConfig->GetWsConsHom();
    args.urlChave = m_nfceConfig->GetWsConsQrcodeChave();
    args.gravarXml = gravarXml;
    args.pastaXml = pastaXml;

    // Never the security code.
    core::Logger()->Debug(QStringLiteral("Criando o controlador da NFC-e: ambiente %1, UF da SEFAZ %2, id do token %3")
                              .arg(args.ambiente)
                              .arg(args.ufSefaz)
                              .arg(args.idToken));
    return NovoControladorNFCe(args);
}

// Keeps no instance: each call gives a new controller, so hold on to the result when several
// operations should share one.
nfe::INFeControladorPtr TConfig::GetControladorNFCe()
{
    RelerSeNaoEditando();
    return CriarControladorNFCe();
}

// ---- the process-wide instance -----------------------------------------------------------

TConfig& CreateConfig(const QString& codEmpresa)
{
    // Works in three steps: check the owner under the lock, build and load without it, swap under
    // it again. A second call from the same thread replaces the instance, and references obtained
    // from the earlier one are no longer valid.
    GlobalState& g = Global();
    {
        std::lock_guard lock(g.lock);
        ExigirThreadDona(g); // another thread's instance is not this thread's to replace
    }
    // Loading queries the database and calls other modules, and the lock is not recursive, so it
    // must not be held here. If the load raises, the earlier instance stays in place untouched.
    auto config = std::make_unique<TConfig>(codEmpresa);
    config->Recarregar();
    // Taken before the move below, which leaves `config` null.
    const std::shared_ptr<std::atomic<int>> publicado = config->m_codClientePublicado;
    // Receives the old instance and lives until the function returns, so that one is destroyed
    // after the lock is released and after the station settings were turned to the new atomic.
    std::unique_ptr<TConfig> anterior;
    TConfig* atual = nullptr;
    {
        std::lock_guard lock(g.lock);
        anterior = std::move(g.config);
        g.config = std::move(config);
        g.owner = std::this_thread::get_id();
        atual = g.config.get();
    }
    LigarCodCliente(publicado);
    return *atual;
}

void FreeConfig()
{
    // The order matters: stop the background tasks, disconnect the installation code, then destroy
    // the instance. Without an instance the tasks are left alone, so a repeated call does no harm.
    GlobalState& g = Global();
    bool criada = false;
    {
        std::lock_guard lock(g.lock);
        ExigirThreadDona(g);
        // Copied out so that the shutdown below runs without the lock: a task that asks
        // ConfigCreated while it is being waited for would otherwise block both sides.
        criada = static_cast<bool>(g.config);
    }
    // No task may be left running on a service that goes away.
    if (criada)
        core::ShutdownBackgroundTaskRunner();
    LigarCodCliente(nullptr);
    // Declared outside the locked block, so the instance is destroyed only after the lock is
    // released.
    std::unique_ptr<TConfig> anterior;
    {
        std::lock_guard lock(g.lock);
        anterior = std::move(g.config);
    }
}

TConfig& Config()
{
    GlobalState& g = Global();
    std::lock_guard lock(g.lock);
    // Tested before the owner, so with no instance each thread gets this message and not the one
    // about threads.
    if (!g.config)
        throw core::EOperacaoInvalida(QStringLiteral("Os parâmetros da empresa não foram criados"));
    // The lock ends with this call and does not cover the use of the reference; this check is what
    // keeps that use on one thread. The reference holds until the next CreateConfig or FreeConfig.
    ExigirThreadDona(g);
    return *g.config;
}

// May be asked from any thread. True does not mean that Config() will answer: on a thread other
// than the owner it still raises.
bool ConfigCreated()
{
    GlobalState& g = Global();
    std::lock_guard lock(g.lock);
    return static_cast<bool>(g.config);
}

// ---- cheque situations and title kinds -----------------------------------------------------

QString DescricaoSituacaoCheque(const QString& codigo)
{
    // Fixed names, compared with exact case, so "o" is not "O". They are tried first and need no
    // configuration.
    static const QList<QPair<QString, QString>> nomes{
        {QStringLiteral("O"), QStringLiteral("Ok")},
        {QStringLiteral("E"), QStringLiteral("Em Carteira")},
        {QStringLiteral("V"), QStringLiteral("Em Advogado")},
        {QStringLiteral("P"), QStringLiteral("Em Protesto")},
        {QStringLiteral("C"), QStringLiteral("Custodiado")},
        {QStringLiteral("1"), QStringLiteral("Devolvido 1 Vez")},
        {QStringLiteral("2"), QStringLiteral("Devolvido 2 Vezes")},
        {QStringLiteral("D"), QStringLiteral("Em Compensacao")},
    };
    for (const auto& [codigoNome, nome] : nomes)
        if (codigo == codigoNome)
            return nome;
    // The empty text is not a position in "34567" (it would be found at its start).
    if (codigo.isEmpty())
        return QString();
    // Turns the digit into the number of the company's own situation: "3" is at position 0 and
    // reads ASituacao1, "7" is at position 4 and reads ASituacao5.
    const qsizetype pos = QStringLiteral("34567").indexOf(codigo);
    // Only these codes need the global instance: without it, or on another thread, the call
    // raises.
    if (pos >= 0)
        return Config().GetSituacao(static_cast<int>(pos) + 1);
    return QString();
}

QStringList ListarSituacoesCheque()
{
    // Shorter labels than those of DescricaoSituacaoCheque, in the order of its codes O, E, V, P,
    // C, 1, 2 and D.
    QStringList lista{QStringLiteral("OK"),         QStringLiteral("CARTEIRA"),  QStringLiteral("ADVOGADO"),
                      QStringLiteral("PROTESTO"),   QStringLiteral("CUSTODIADO"), QStringLiteral("DEV 1 VEZ"),
                      QStringLiteral("DEV 2 VEZES"), QStringLiteral("COMPENSACAO")};
    // Adds the company's five names. One left blank stays in the list as an empty entry, so the
    // positions keep matching the codes.
    for (const QChar c : QStringLiteral("34567"))
        lista << DescricaoSituacaoCheque(QString(c));
    return lista;
}

// Uses a fixed list only, so it works without a loaded configuration. The codes are not those of
// the cheque situations: "P" is a deposit here and a protest there. The letter "O" and the digit
// "0" are different kinds.
QString DescricaoTipoTitulo(const QString& codigo)
{
    static const QList<QPair<QString, QString>> tipos{
        {QStringLiteral("C"), QStringLiteral("Cheque")},     {QStringLiteral("D"), QStringLiteral("Duplicata")},
        {QStringLiteral("T"), QStringLiteral("Cartão")},     {QStringLiteral("B"), QStringLiteral("Boleto")},
        {QStringLiteral("P"), QStringLiteral("Depósito")},   {QStringLiteral("E"), QStringLiteral("Carteira")},
        {QStringLiteral("V"), QStringLiteral("Convênio")},   {QStringLiteral("L"), QStringLiteral("Vale")},
        {QStringLiteral("O"), QStringLiteral("Outro")},      {QStringLiteral("F"), QStringLiteral("A Faturar")},
        {QStringLiteral("0"), QStringLiteral("Fatura")},     {QStringLiteral("1"), QStringLiteral("DARF")},
        {QStringLiteral("2"), QStringLiteral("DAE")},        {QStringLiteral("3"), QStringLiteral("DAS")},
        {QStringLiteral("4"), QStringLiteral("DAM")},        {QStringLiteral("H"), QStringLiteral("Contra-Cheque")},
        {QStringLiteral("N"), QStringLiteral("Carnê")},      {QStringLiteral("X"), QStringLiteral("Pix")},
    };
    for (const auto& [codigoTipo, descricao] : tipos)
        if (codigo == codigoTipo)
            return descricao;
    // An unknown, empty or lower-case code gives this visible mark, where DescricaoSituacaoCheque
    // gives an empty text.
    return QStringLiteral("*ERRO*");
}

} // namespace data
