/*
 * Starts the till program and shuts it down. The Tdm1 constructor runs dm1Create, which connects,
 * registers the attachment, checks the clock, creates the shared objects in order of dependence,
 * validates the operation mode and opens the sales screen. Most failures end the start-up with
 * InicializacaoConcluida still false, while a validation error in the operation mode only blocks
 * the till. DataModuleDestroy releases everything and copes with a start-up that stopped halfway.
 * The mode, the attachment id and the default note type are held in file-level state behind plain
 * functions.
 */
#include "shell/Dm1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cmath>

#include "commerce/Clientes.h"
#include "commerce/GeradorInventarios.h"
#include "commerce/Produtos.h"
#include "commerce/Utilidades.h"
#include "commerce/Vendedores.h"
#include "core/BackgroundTaskRunner.h"
#include "core/Bundle.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/ModoOperacao.h"
#include "core/SystemUtils.h"
#include "core/VarConst.h"
#include "core/VXExceptions.h"
#include "data/AddrBizObj.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/DatabaseManager.h"
#include "data/Empresas.h"
#include "data/Instalacao.h"
#include "data/LocalConfig.h"
#include "data/NFCeConfig.h"
#include "data/ServiceFactories.h"
#include "data/SysEventLog.h"
#include "data/Usuarios.h"
#include "nfe/NFeControlador.h"
#include "platform/DataSet.h"
#include "platform/DbTypes.h"
#include "records/Contas.h"
#include "records/ContasReceber.h"
#include "records/FormasPgto.h"
#include "records/Prazos.h"
#include "records/TiposNota.h"
#include "sat/SAT.h"
#include "salecore/Caixa.h"
#include "shell/Estacoes.h"
#include "shell/ServicosSistemaPDV.h"
#include "ui/Splash.h"

namespace shell {

namespace {
// Written by the start-up on the user-interface thread, read by every later step.
std::atomic<int> g_monAttachmentId{0};
std::atomic<int> g_modoOperacao{0};
std::atomic<bool> g_inicializacaoConcluida{false};
// A plain Variant, unlike the atomics above, so a write must be complete before another thread
// reads it. dm1Create sets it before it starts the inventory task.
core::Variant g_tipoNotaVendaPadrao = core::Variant::null();

// Set at the very start of the Tdm1 constructor, so dm1() already works for code called during the
// start-up, when parts of the object may still be empty.
Tdm1* g_dm1 = nullptr;


const QString kMsgModoOperacao = QStringLiteral(
    "O modo de operação não foi configurado corretamente.\r\n"
    "Configure-o e tente novamente.\r\n"
    "Você poderá continuar, mas o caixa ficará bloqueado para operações de venda enquanto a situação não for "
    "corrigida.\r\n"
    "Após a instalação, reinicie o caixa");

const QString kContinuacaoA = QStringLiteral(
    "\r\nAbra o vendalux e, nas configurações do sistema, verifique na aba Faturamento(sessão NFC-e).\r\n"
    "Você poderá continuar, mas o caixa ficará bloqueado para operações de venda enquanto a situação não for "
    "corrigida.\r\n"
    "Após configurado, reinicie o caixa para que a alteração entre em vigor");
const QString kContinuacaoB = QStringLiteral(
    "\r\nAbra o Vendalux e, nas configurações do sistema, verifique na aba Faturamento(sessão NFC-e).\r\n"
    "Você poderá solicitar essa informação à SEFAZ.\r\n"
    "Após configurado, reinicie o caixa para que a alteração entre em vigor");
// Has to stay above kContinuacaoD and kContinuacaoE: constants of one source file are initialised
// from top to bottom, and both append this text while they are being built.
const QString kFimD = QStringLiteral(
    "\r\nVocê também deverá verificar se a pasta existe e se é tem permissão de acesso ao seu conteúdo.\r\n"
    "Você poderá continuar, mas o caixa ficará bloqueado para operações de venda enquanto a situação não for "
    "corrigida.\r\n"
    "Logo que o problema for corrigido, reinicie o caixa");
const QString kContinuacaoD = QStringLiteral(
    "\r\nPor favor, execute o Vendalux e, nas configurações do sistema, verifique na aba Faturamento(sessão "
    "NFC-e) se a pasta está configurada corretamente.") + kFimD;
const QString kContinuacaoE = QStringLiteral(
    "\r\nPor favor, execute o Vendalux e, nas configurações do sistema, configure a pasta onde serão salvos os "
    "arquivos na aba Faturamento(sessão NFC-e).") + kFimD;
const QString kGravarXmlWs =
    QStringLiteral("O sistema está configurado para gravar toda a comunicação com os Web Services da SEFAZ.");

void Splash(const QString& texto)
{
    ui::SetSplashMessage(texto);
}

void LogDebug(const QString& texto)
{
    core::Logger()->Debug(texto);
}

QString VersaoPrograma()
{
    return core::GetFileVersionText(QCoreApplication::applicationFilePath());
}

// Tells a configuration problem, which blocks the till but lets the program go on, from a failure
// that must end the start-up. The validation classes come from separate namespaces, so each is
// tested by its own cast; a new one has to be added here or ValidarModoOperacao will rethrow it.
bool EhErroDeValidacao(const std::exception& e)
{
    return dynamic_cast<const core::EValidationError*>(&e) || dynamic_cast<const core::ESecurityError*>(&e) ||
           dynamic_cast<const core::myapp::EValidationError*>(&e) ||
           dynamic_cast<const core::vx::EValidationError*>(&e);
}

bool Vazio(const QString& texto)
{
    return texto.trimmed().isEmpty();
}

} // namespace

int MonAttachmentId()
{
    return g_monAttachmentId;
}

// Keeps the copy in core in step with the one here; setting only one of them would give the layers
// different ids.
void SetMonAttachmentId(int id)
{
    g_monAttachmentId = id;
    core::SetMonAttachmentId(id);
}

int ModoOperacao()
{
    return g_modoOperacao;
}

// Passes the mode on to core as well, so both layers work with the same value.
void SetModoOperacao(int modo)
{
    g_modoOperacao = modo;
    core::SetModoOperacaoCaixa(modo);
}

core::Variant TipoNotaVendaPadrao()
{
    return g_tipoNotaVendaPadrao;
}

void SetTipoNotaVendaPadrao(const core::Variant& id)
{
    g_tipoNotaVendaPadrao = id;
}

bool InicializacaoConcluida()
{
    return g_inicializacaoConcluida;
}

void SetInicializacaoConcluida(bool concluida)
{
    g_inicializacaoConcluida = concluida;
}

// ---- dialogs and clock ------------------------------------------------------------------

void MostrarCaixaErro(const QString& mensagem, const QString& titulo)
{
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, titulo);
}

core::DateTime AgoraEstacao()
{
    // Two tests are needed: the service may not be registered, and a registered one may hold an
    // empty function. In either case the system clock is used.
    const auto relogio = core::ServicoOpcional(kRelogioEstacao);
    return relogio && *relogio ? (*relogio)() : core::DateTime::now();
}

// ---- Tdm1 -------------------------------------------------------------------------------

Tdm1* dm1()
{
    return g_dm1;
}

// An error in dm1Create does not leave the constructor. The object therefore counts as
// constructed, its destructor will run and release whatever was created, and the caller has to ask
// InicializacaoConcluida whether the start-up succeeded.
Tdm1::Tdm1(QStringList argumentos)
    : m_argumentos(std::move(argumentos)), m_cdsSituacao(std::make_unique<data::TClientDataSet>()),
      m_cdsTiposDoc(std::make_unique<data::TClientDataSet>())
{
    g_dm1 = this;
    // Clears what an earlier instance may have left, since both values live outside the object.
    SetInicializacaoConcluida(false);
    SetMonAttachmentId(0);
    try {
        dm1Create();
    } catch (const platform::EAbort&) {
        // Silent by design.
    } catch (const std::exception& e) {
        ApplicationEvents1Exception(e);
    }
}

Tdm1::~Tdm1()
{
    // Runs while g_dm1 still points here, so clean-up code can still call dm1(). The pointer is
    // cleared afterwards, and only if no other instance has taken its place.
    DataModuleDestroy();
    if (g_dm1 == this)
        g_dm1 = nullptr;
}

// The order of the steps matters: the connection comes first because the next steps query it, the
// settings come after the companies, and the till exists before ValidarModoOperacao may have to
// block it. An exception that leaves this method skips all later steps.
void Tdm1::dm1Create()
{
    // 1.
    auto dados = core::TBundle::Create();
    dados->SetString(QStringLiteral("VERSAO"), VersaoPrograma());
    dados->SetString(QStringLiteral("LOCAL"), QCoreApplication::applicationFilePath());
    core::Logger()->Info(QStringLiteral("Inicialização do sistema iniciada"), dados);

    // 2 and 3.
    CriarConexao();
    // 4.
    RegistrarAnexo();
    // 5.
    VerificarRelogio();

    // The company parameters follow the current company, so the companies come first.
    LogDebug(QStringLiteral("Inicialização: Criando objeto de acesso à Empresa"));
    data::CreateEmpresas();
    // A company deleted from here on leaves its row in the event log.
    data::InstalarRegistroExclusaoEmpresa();

    // 6.
    Splash(QStringLiteral("Configurando os parametros do sistema..."));
    LogDebug(QStringLiteral("Inicialização: Configurando os parametros do sistema"));
    data::TConfig& config = data::CreateConfig();
    // 7.
    data::AtualizarProductImagesServicesFactory(config.GetEndPointWms(), config.GetApiKeyWms());

    // 9.
    LogDebug(QStringLiteral("Inicialização: Criando Usuario"));
    data::CreateUsuarios();
    // 10.
    LogDebug(QStringLiteral("Inicialização: Criando objeto de criptografia de dados"));
    m_criptor = std::make_unique<TCriptor>();

    // 11.
    Splash(QStringLiteral("Checando versão do Banco de Dados..."));
    data::VerificarBancoNaInicializacao(data::Connection());
    // 12.
    ui::SetSplashVersion(VersaoPrograma());
    // 13.
    salecore::CreateCaixa();

    // 14.
    Splash(QStringLiteral("Configurando outros aspectos do sistema...Aguarde."));
    LogDebug(QStringLiteral("Inicialização: inicializando outros objetos globais"));
    m_formasPgto = std::make_unique<records::TFormasPgto>();
    m_contas = std::make_unique<records::TContas>();
    m_produtos = std::make_unique<commerce::TProdutos>();
    m_vendedores = std::make_unique<commerce::TVendedores>();
    m_clientes = std::make_unique<commerce::TClientes>();
    m_contasReceber = std::make_unique<records::TContasReceber>();
    m_prazos = std::make_unique<records::TPrazos>();
    m_contasReceber->Localizar(core::Variant(-1));
    data::CreateImageLists();

    // 15.
    SetTipoNotaVendaPadrao(records::TTiposNota::ObterTipoNotaVenda());

    // 16.
    Splash(QStringLiteral("Verificando o diretório da estação... Aguarde"));
    TEstacoes::VincularEstacao(kIdentificadorPrograma, core::Variant(data::LocalConfig()->GetEstacaoID()));

    // 17.
    LogDebug(QStringLiteral("Inicialização: Verificando primeiro uso"));
    // On first use the initial configuration must be completed. If it is not, EAbort takes the
    // start-up back to the constructor, which ends it without a message.
    if (!data::LocalConfig()->GetConfigInicialCXRealizada()) {
        if (!ConfiguracaoInicial())
            throw platform::EAbort();
    }

    // 18.
    ValidarModoOperacao();

    // 19.
    LogDebug(QStringLiteral("Inicialização: Vericando a necessidade de gerar o inventário"));
    Splash(QStringLiteral("Vericando a necessidade de gerar o inventário... Aguarde"));
    // A failure here is shown but does not stop the start-up: the steps below still run and the
    // initialisation is marked as concluded.
    try {
        ConcluirInicializacao();
    } catch (const platform::EAbort&) {
    } catch (const std::exception& e) {
        MostrarCaixaErro(core::ExceptionMessage(e), QStringLiteral("Erro"));
    }

    // 20.
    core::Logger()->Info(QStringLiteral("Inicialização concluída com sucesso"));
    // Set before the last check, so an error raised there is reported by the constructor but no
    // longer makes the start-up count as failed.
    SetInicializacaoConcluida(true);

    // 21.
    commerce::TUtilidades::VerificarTabelaIBPTax(true);
}

void Tdm1::CriarConexao()
{
    Splash(QStringLiteral("Conectando ao Banco de Dados... Aguarde."));
    data::CreateConnection();
    // Noted before the opening is tried, so that DataModuleDestroy also frees a connection that
    // was created but could not be opened.
    m_conexaoCriada = true;
    // The operator is asked whether to retry only during this opening. The question is removed on
    // success, on refusal and on an exception, so no later connection attempt can bring up this
    // dialog.
    data::SetConnectionRetryQuestion([](const QString& mensagem) {
        return core::MensagensOperador().Perguntar(mensagem, kTituloAplicacao, core::TTipoMensagem::Erro);
    });
    bool conectado = false;
    try {
        conectado = data::OpenConnection();
    } catch (...) {
        data::SetConnectionRetryQuestion(nullptr);
        throw;
    }
    data::SetConnectionRetryQuestion(nullptr);
    // OpenConnection can also return false without raising; this turns that result into an error,
    // so no later step runs without a database.
    if (!conectado)
        throw core::EOperationError(
            QStringLiteral("Não foi possível conectar ao banco de dados. O caixa será encerrado."));
    data::CreateConsultaFactory();
}

void Tdm1::RegistrarAnexo()
{
    // Best effort: the row only tells the back office who is attached.
    int id = 0;
    // The id is drawn from the generator first because the same number is needed twice: in the row
    // inserted here and later in EstamparDesanexo, which finds the row by it.
    m_anexoRegistrado = data::ExecutarMelhorEsforco([&](data::IConnectionSession& sessao) {
        auto gerador = sessao.NewConsulta();
        gerador->GetSQL().SetText(QStringLiteral("select gen_id(gen_mon_attachments_id, 1) from rdb$database"));
        gerador->Open();
        id = gerador->GetFields()[0].AsInteger();
        gerador->Close();
        gerador.reset();

        const QString programa = QCoreApplication::applicationFilePath();
        auto insercao = sessao.NewConsulta();
        insercao->SetSQL(
            {QStringLiteral("insert into mon_attachments"),
             QStringLiteral("(mon_attachment_id, mon_attachment_timestamp, mon_remote_address, mon_remote_process, "
                            "mon_remote_process_version, mon_remote_pid, mon_username, cod_empresa, cod_usuario)"),
             QStringLiteral("values"),
             QStringLiteral("(:mon_attachment_id, current_timestamp, :mon_remote_address, :mon_remote_process, "
                            ":mon_remote_process_version, :mon_remote_pid, :mon_username, NULL, NULL)")});
        insercao->ParamByName(QStringLiteral("mon_attachment_id")).SetAsInteger(id);
        insercao->ParamByName(QStringLiteral("mon_remote_address")).SetAsString(core::GetLocalComputerName().left(255));
        insercao->ParamByName(QStringLiteral("mon_remote_process")).SetAsString(programa.left(255));
        // Program name without its last extension, an underscore and the version: caixa.exe at
        // version 1.2 gives caixa_1.2. The result is cut to 255 characters like the other texts.
        insercao->ParamByName(QStringLiteral("mon_remote_process_version"))
            .SetAsString((QFileInfo(programa).completeBaseName() + u'_' + VersaoPrograma()).left(255));
        insercao->ParamByName(QStringLiteral("mon_remote_pid")).SetAsInteger(static_cast<int>(QCoreApplication::applicationPid()));
        insercao->ParamByName(QStringLiteral("mon_username")).Clear();
        insercao->Execute();
        insercao.reset();
    });
    // The id is published only if the whole block succeeded; otherwise it stays at the 0 set by
    // the constructor, even if the generator had already given a number.
    if (m_anexoRegistrado)
        SetMonAttachmentId(id);
}

void Tdm1::VerificarRelogio()
{
    auto consulta = data::Connection().GetDefaultSession()->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral("select current_timestamp from rdb$database"));
    consulta->Open();
    const core::DateTime servidor = consulta->GetFields()[0].AsDateTime();
    consulta->Close();
    // Whole minutes between the two, truncated: under 60 seconds passes.
    const long long ms = std::llround(std::abs(servidor.value() - AgoraEstacao().value()) * 86400000.0);
    // The difference in days is multiplied by the 86400000 milliseconds of a day and counts in
    // both directions. 59 999 ms divided by 60000 gives 0 and passes; 60 000 ms gives 1 and
    // raises. The call is outside ValidarModoOperacao, so the error ends the start-up instead of
    // blocking the till.
    if (ms / 60000 != 0)
        throw core::EValidationError(kMsgRelogio);
}

// Turns a validation error into a blocked till and lets the start-up continue; any other exception
// goes on to the constructor and ends it.
void Tdm1::ValidarModoOperacao()
{
    try {
        ValidarModoOperacaoBloco();
    } catch (const std::exception& e) {
        if (!EhErroDeValidacao(e))
            throw;
        const QString mensagem = core::ExceptionMessage(e);
        // Blocked before the message appears, so the till is already closed to sales while the
        // operator reads it. This relies on CreateCaixa having run earlier in dm1Create.
        salecore::Caixa().SetBloqueado(true);
        core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, mensagem, kTituloAplicacao,
                                          core::TFormaMensagem::Operador);
        core::Logger()->Warn(mensagem);
    }
}

// Stops at the first problem, so the operator sees one message per start. The checks raise and
// leave the consequence to ValidarModoOperacao.
void Tdm1::ValidarModoOperacaoBloco()
{
    // 18.1
    Splash(QStringLiteral("Verificando modo de operação do caixa... Aguarde"));
    LogDebug(QStringLiteral("Inicialização: Validando modo de operação do caixa"));
    data::TConfig& config = data::Config();
    const std::shared_ptr<data::TLocalConfig> local = data::LocalConfig();

    // 18.2
    if (config.GetPermiteEmissaoRomaneio() && config.GetValor(QStringLiteral("TN_OUTRAS")).isNull())
        throw core::EValidationError(QStringLiteral(
            "Não foi informado o tipo de nota SIMPLES EMISSÃO padrão nas configurações do sistema. Verifique e "
            "tente novamente"));

    const int modoEstacao = local->GetModoOperacaoCx();
    // 18.3 and 18.4
    if (!m_argumentos.isEmpty() && m_argumentos.first() == QStringLiteral("-emulador")) {
        // The switch counts only as the first argument. It overrides the station's mode and skips
        // the NFC-e checks in this chain and in 18.7, but 18.5 still tests the mode stored for the
        // station.
        SetModoOperacao(core::moSemTransmissao);
    } else if (modoEstacao == core::moNFCe) {
        // Set before the settings are checked, so a till blocked by one of the checks below still
        // reports NFC-e as its mode.
        SetModoOperacao(core::moNFCe);
        const data::TNFCeConfig& nfce = config.GetNFCeConfig();
        if (Vazio(nfce.GetUfSefaz()))
            throw core::EValidationError(
                QStringLiteral("A UF da Sefaz para emissão de NFC-e não foi informada corretamente.") + kContinuacaoA);
        if (Vazio(nfce.GetCsc()))
            throw core::EValidationError(
                QStringLiteral("O CSC (código de segurança do contribuinte) não foi informado corretamente.") +
                kContinuacaoA);
        // Only the address of the environment in use is required: 1 needs the production one, 2
        // the homologation one.
        if (nfce.GetAmbiente() == 1 && Vazio(nfce.GetWsConsProd()))
            throw core::EValidationError(QStringLiteral("A URL necessária para gerar o QR Code não foi informada "
                                                        "corretamente. (Ambiente de Produção)") +
                                         kContinuacaoA);
        if (nfce.GetAmbiente() == 2 && Vazio(nfce.GetWsConsHom()))
            throw core::EValidationError(QStringLiteral("A URL necessária para gerar o QR Code não foi informada "
                                                        "corretamente. (Ambiente de Homologação)") +
                                         kContinuacaoA);
        if (Vazio(nfce.GetWsConsQrcodeChave()))
            throw core::EValidationError(
                QStringLiteral("A URL de consulta por chave de acesso que é necessária para gerar o QR Code 2.0 não "
                               "foi informada corretamente.") +
                kContinuacaoA);
        // Token ids start at 1, so 0 or a negative number counts as not informed.
        if (nfce.GetIdToken() < 1)
            throw core::EValidationError(QStringLiteral("O Id do Token não foi informado corretamente.") +
                                         kContinuacaoB);
    } else if (config.GetCodCliente() != data::ciSemTransmissaoPermitida && modoEstacao == core::moSemTransmissao) {
        // Without the switch, a station set to work with no transmission is accepted only for the
        // client code ciSemTransmissaoPermitida.
        throw core::EValidationError(kMsgModoOperacao);
    }

    // 18.5
    if (modoEstacao == core::moNaoConfigurado || modoEstacao == -2 || modoEstacao == -4)
        throw core::EValidationError(kMsgModoOperacao);

    // 18.6
    Splash(QStringLiteral("Verificando configuração dos POS's"));
    ValidarAdmCartaoPOS();

    // 18.7
    if (ModoOperacao() == core::moNFCe) {
        // Depends on the mode chosen above, not on the station's setting, so a run with -emulador
        // needs no schema folder and does not contact the service.
        const QString schemas = local->GetPastaSchemas();
        if (Vazio(schemas) || !QFileInfo(schemas).isDir())
            throw core::EValidationError(QStringLiteral("Não foi possível localizar os schemas dos xmls da NFCe.") +
                                         kContinuacaoD);
        if (config.GetGravarXmlWs()) {
            const QString pasta = config.GetPastaXmlWs();
            if (Vazio(pasta))
                throw core::EValidationError(kGravarXmlWs +
                                             QStringLiteral("\r\nNo entanto, a pasta de destino não foi configurada.") +
                                             kContinuacaoE);
            // Tests the trimmed path, so blanks around the configured name do no harm. A path that
            // exists but is a file is refused, and the message gives the absolute path to show
            // where a relative one was looked for.
            if (!QFileInfo(pasta.trimmed()).isDir())
                throw core::EValidationError(
                    kGravarXmlWs + QStringLiteral("\r\nNo entanto, não foi possível localizar a pasta \"") +
                    QDir::toNativeSeparators(QFileInfo(pasta.trimmed()).absoluteFilePath()) + u'"' + kContinuacaoD);
        }
        Splash(QStringLiteral("NFC-e: Verificando status do serviço"));
        // The answer itself is not used; the call only shows whether the service can be reached. A
        // failure is shown and goes no further, so an outage does not block the till as the
        // configuration errors above do.
        try {
            nfe::INFeControladorPtr controlador = config.GetControladorNFCe();
            nfe::TnfeDocumentoPtr resposta;
            controlador->ConsultarStatusServico(resposta);
        } catch (const std::exception& e) {
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, core::ExceptionMessage(e), kTituloAplicacao,
                                              core::TFormaMensagem::Operador);
        }
    }
}

// The sales screen comes last, after both lists are loaded. An exception in one step skips the
// rest, so a failed list also means no sales screen; dm1Create shows the error.
void Tdm1::ConcluirInicializacao()
{
    // 19.1
    core::BackgroundTaskRunner()->Run(commerce::CriarTarefaGeracaoInventario());
    // 19.2 and 19.3
    CarregarTiposDoc();
    CarregarSituacoes();
    // 19.4
    LogDebug(QStringLiteral("Inicialização: configurando PDV"));
    Splash(QStringLiteral("Concluindo a inicialização do sistema... Aguarde"));
    CriarTelaVenda();
}

void Tdm1::CarregarTiposDoc()
{
    data::TClientDataSet& cds = *m_cdsTiposDoc;
    cds.Close();
    // The columns are added on the first load only, because a refresh keeps them and needs just
    // the rows. The first column is the one-letter code and the second its label, such as C and
    // C-CHEQUE.
    cds.OnLoad = [](data::TClientDataSet& ds, bool refresh) {
        if (!refresh) {
            ds.AddColumn(QStringLiteral("cod"), platform::FieldType::VarChar, 1);
            ds.AddColumn(QStringLiteral("descr"), platform::FieldType::VarChar, 10);
        }
        static const std::pair<const char*, const char*> linhas[] = {
            {"C", "C-CHEQUE"}, {"D", "D-TITULO"}, {"T", "T-CARTÃO"}, {"B", "B-BOLETO"}, {"O", "O-OUTRO"}};
        // The labels are decoded as UTF-8 because T-CARTÃO has a letter outside ASCII.
        for (const auto& [cod, descr] : linhas)
            ds.AddRow({core::Variant(QString::fromUtf8(cod)), core::Variant(QString::fromUtf8(descr))});
    };
    cds.Open();
}

void Tdm1::CarregarSituacoes()
{
    data::TClientDataSet& cds = *m_cdsSituacao;
    cds.Close();
    // Read once and copied into the handler, so a refresh repeats this same list; calling
    // CarregarSituacoes again is what picks up changes in the database.
    const QStringList situacoes = data::ListarSituacoesCheque();
    cds.OnLoad = [situacoes](data::TClientDataSet& ds, bool refresh) {
        if (!refresh)
            ds.AddColumn(QStringLiteral("ASITUACAO1"), platform::FieldType::VarChar, 20);
        for (const QString& s : situacoes)
            ds.AddRow({core::Variant(s)});
    };
    cds.Open();
}

void Tdm1::EstamparDesanexo()
{
    // Without a registered row there is nothing to stamp, and after a failed start-up there may be
    // no connection; the order of the tests keeps Connection() from being called before one was
    // created.
    if (!m_anexoRegistrado || !data::ConnectionCreated() || !data::Connection().Connected())
        return;
    data::ExecutarMelhorEsforco([&](data::IConnectionSession& sessao) {
        auto consulta = sessao.NewConsulta();
        consulta->SetSQL({QStringLiteral("update mon_attachments set"),
                          QStringLiteral(" mon_detachment_timestamp = current_timestamp"), QStringLiteral("where "),
                          QStringLiteral(" mon_attachment_id = :mon_attachment_id")});
        consulta->ParamByName(QStringLiteral("mon_attachment_id")).SetAsInteger(MonAttachmentId());
        consulta->Execute();
        consulta.reset();
    });
}

// Works roughly backwards through the start-up: the detachment is stamped while the connection is
// open, the tasks stop before the objects go, and the connection is freed last. It also runs after
// a partial start-up, hence the tests for existence before many of the releases.
void Tdm1::DataModuleDestroy()
{
    // Each step runs even when an earlier one fails: shut-down must release everything.
    auto passo = [](const std::function<void()>& f) {
        // Errors are only logged here, with no message to the operator, and must not leave the
        // step because this runs from the destructor.
        try {
            f();
        } catch (const std::exception& e) {
            core::Logger()->LogException(e);
        }
    };
    // 1.
    passo([this] { EstamparDesanexo(); });
    // The background tasks use the settings and their own connections; they stop first.
    passo([] { core::ShutdownBackgroundTaskRunner(); });
    EsquecerTelaVenda();
    // 2.
    passo([] {
        if (data::ImageListsCreated())
            data::FreeImageLists();
    });
    // Resetting a pointer that was never filled does nothing, so these need no test even if the
    // start-up stopped before creating them.
    passo([this] { m_vendedores.reset(); });
    passo([this] { m_contas.reset(); });
    passo([this] { m_contasReceber.reset(); });
    passo([this] { m_prazos.reset(); });
    passo([this] { m_clientes.reset(); });
    passo([this] { m_produtos.reset(); });
    passo([this] { m_formasPgto.reset(); });
    passo([] {
        if (salecore::ExisteCaixa())
            salecore::FreeCaixa();
    });
    // The settings follow the current company, so they are freed before the companies, the reverse
    // of the order in dm1Create.
    passo([] {
        if (data::ConfigCreated())
            data::FreeConfig();
    });
    passo([this] { m_criptor.reset(); });
    passo([] { data::FreeUsuarios(); });
    passo([] {
        if (data::EmpresasCreated())
            data::FreeEmpresas();
    });
    // Both sets exist from the constructor's initialiser list on, so they can be closed without a
    // test; their memory goes with the object.
    passo([this] {
        m_cdsSituacao->Close();
        m_cdsTiposDoc->Close();
    });
    passo([] { core::RemoverServico(data::kServicosImagens); });
    // 3.
    passo([] { core::SetSATAtual(nullptr); });
    // 4.
    passo([] { data::FreeConsultaFactory(); });
    passo([this] {
        if (m_conexaoCriada && data::ConnectionCreated()) {
            // Cleared before the release, so a repeated call does not free the connection again
            // even if this release raised an error.
            m_conexaoCriada = false;
            data::FreeConnection();
        }
    });
}

// The common end for errors of the start-up and of dialog actions such as AcaoRelatorioCaixa. It
// can be called without an instance, so it must not rely on anything a Tdm1 object holds.
void Tdm1::ApplicationEvents1Exception(const std::exception& e)
{
    // The log keeps the engine's own text; the operator reads a sentence.
    core::Logger()->Error(core::ExceptionMessage(e));
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, platform::MensagemParaOperador(e), kTituloAplicacao,
                                      core::TFormaMensagem::Operador);
}

} // namespace shell
