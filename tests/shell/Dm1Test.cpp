// The main data module's start-up and shut-down on a copy of the demo database, embedded
// and through the server: the operation-mode checks, the clock check, the attachment row,
// the connection question, the station binding, the globals; plus the theme reader, the log
// level, the single-instance lock and the splash pictures.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "../CapturaLog.h"
#include "../data/DataLayerFixture.h"
#include "../ui/RenderToPng.h"
#include "DemoDatabase.h"
#include "core/Logger.h"
#include "core/SystemUtils.h"
#include "core/VarConst.h"
#include "core/VersaoPrograma.h"
#include "data/AddrBizObj.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/ServiceFactories.h"
#include "data/Usuarios.h"
#include "nfe/NFCeControlador400.h"
#include "payments/ServicosPagamento.h"
#include "salecore/Caixa.h"
#include "shell/Dm1.h"
#include "shell/InstanciaUnica.h"
#include "shell/Programa.h"
#include "shell/ServicosSistemaPDV.h"
#include "shell/SistemaPDV.h"
#include "shell/TemaSistema.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"
#include "tests/platform/SefazPeer.h"
#include "ui/Splash.h"

// The test program carries the program's version, so the demo database is its own.
PDV_EMBED_FILE_VERSION(PDV_VERSAO_MAJOR, PDV_VERSAO_MINOR, PDV_VERSAO_RELEASE, PDV_VERSAO_BUILD);

namespace {

// Closing text shared by the refusals about the UF, the CSC and the QR Code URLs. The tests
// compare the whole message, so the \r\n pairs and the lower-case product name must stay exactly
// as the program writes them; kContB spells that name with a capital.
const QString kContA = QStringLiteral(
    "\r\nAbra o vendalux e, nas configurações do sistema, verifique na aba Faturamento(sessão NFC-e).\r\n"
    "Você poderá continuar, mas o caixa ficará bloqueado para operações de venda enquanto a situação não for "
    "corrigida.\r\n"
    "Após configurado, reinicie o caixa para que a alteração entre em vigor");
const QString kContB = QStringLiteral(
    "\r\nAbra o Vendalux e, nas configurações do sistema, verifique na aba Faturamento(sessão NFC-e).\r\n"
    "Você poderá solicitar essa informação à SEFAZ.\r\n"
    "Após configurado, reinicie o caixa para que a alteração entre em vigor");
const QString kFimD = QStringLiteral(
    "\r\nVocê também deverá verificar se a pasta existe e se é tem permissão de acesso ao seu conteúdo.\r\n"
    "Você poderá continuar, mas o caixa ficará bloqueado para operações de venda enquanto a situação não for "
    "corrigida.\r\n"
    "Logo que o problema for corrigido, reinicie o caixa");
// Built from kFimD, so kFimD has to be defined above it: objects at namespace scope in one source
// file are initialised in order of definition, and a later kFimD would still be unconstructed
// here.
const QString kContD = QStringLiteral(
                           "\r\nPor favor, execute o Vendalux e, nas configurações do sistema, verifique na aba "
                           "Faturamento(sessão NFC-e) se a pasta está configurada corretamente.") +
                       kFimD;
// Expected when the station's mode is not an accepted one (-1 and -2 in the table) and when mode 0
// meets a cod_cliente other than the 1 that kNfceCompleta sets, as with 5.
const QString kModo = QStringLiteral(
    "O modo de operação não foi configurado corretamente.\r\n"
    "Configure-o e tente novamente.\r\n"
    "Você poderá continuar, mas o caixa ficará bloqueado para operações de venda enquanto a situação não for "
    "corrigida.\r\n"
    "Após a instalação, reinicie o caixa");
// Opening sentence of the two XML-recording refusals; the table appends either the "no folder
// configured" or the "folder not found" ending.
const QString kGravar =
    QStringLiteral("O sistema está configurado para gravar toda a comunicação com os Web Services da SEFAZ.");

// A TABPARAM that passes every NFC-e check.
const QString kNfceCompleta = QStringLiteral(
    "update tabparam set nfce_uf_sefaz = 'SP', nfce_csc = 'CSC-TESTE', nfce_ambiente = 2, "
    "nfce_ws_cons_prod = 'https://prod', nfce_ws_cons_hom = 'https://hom', nfce_ws_cons_qrcode_chave = "
    "'https://chave', nfce_id_token = 1, gravar_xml_ws = 'F', pasta_xml_ws = null, "
    "permite_emissao_romaneio = 'F', gerar_cr_adm_cartao = 'F', cod_cliente = 1");

// Fixture that runs a whole start-up by constructing Tdm1 and a whole shut-down by destroying it.
// Messages go to the lists below instead of the screen, so a test reads the outcome from those
// lists, the captured log and the shell's globals. The usual order is Estacao, changes to the
// database or settings, Criar, checks, Destruir.
class Dm1Test : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before anything that uses it, and TearDown ends it last for
        // the same reason.
        DataLayerFixture::SetUp();
        core::InitVarConst();
        m_log = InstalarCapturaLog();
        // The start-up's operator box (caption kTituloAplicacao), its standard error box and
        // the connection's retry question, read off the message sink.
        testutil::MensagensTeste().observar = [this](const testutil::TMensagemOperador& m) {
            // Questions are collected by the responder further down. Without this return the
            // connection question, which is an error box too, would also land in m_caixas and
            // break the tests that expect that list to be empty.
            if (m.pergunta)
                return;
            // The forms are told apart because the start-up's own messages are compared as bare
            // text, while a standard error box keeps its caption in front, as "caption|text".
            if (m.forma == core::TFormaMensagem::Operador && m.titulo == shell::kTituloAplicacao)
                m_mensagens << m.texto;
            else if (m.forma == core::TFormaMensagem::Caixa && m.tipo == core::TTipoMensagem::Erro)
                m_caixas << m.titulo + u'|' + m.texto;
        };
        testutil::MensagensTeste().responder = [this](const testutil::TMensagemOperador& m) {
            // Another question gets No and is not recorded, so m_perguntas holds connection
            // questions alone.
            if (m.tipo != core::TTipoMensagem::Erro || m.forma != core::TFormaMensagem::Caixa ||
                m.titulo != shell::kTituloAplicacao)
                return false;
            m_perguntas << m.texto;
            // The counter holds how many times to answer Yes. With 1, the first question sees 1 >
            // 0 and retries, the second sees 0 > 0 and gives up; from then on the value is
            // negative and the answer stays No, so a start-up cannot loop for ever.
            return m_respostasConexao-- > 0;
        };
        // The POS check and the payment services it reads the terminals through, as the program
        // registers them.
        payments::RegistrarServicosPagamento();
        core::RegistrarServico(shell::kValidarAdmCartaoPOS, [] { shell::TSistemaPDV::ValidarAdmCartaoPOS(); });
        // Stands in for the sale screen: it counts the request and returns no widget, so
        // m_telasVenda tells whether the start-up got as far as creating the screen.
        core::RegistrarServico(shell::kCriarTelaVenda, [this]() -> QWidget* {
            ++m_telasVenda;
            return nullptr;
        });
        // The operation mode is a global that outlives the module, so a mode 3 left by an earlier
        // test would otherwise show through where the start-up does not set it.
        shell::SetModoOperacao(0);
        if (IsServer() && qEnvironmentVariableIsSet("PDV_DB_PASSWORD"))
            AddSettings("[Database]\r\nPassword=" + qgetenv("PDV_DB_PASSWORD") + "\r\n");
    }

    void TearDown() override
    {
        // The module goes first because its shut-down still stamps the attachment row and frees
        // the globals, which needs the database and the log in place.
        m_modulo.reset();
        // Registrations are global and outlive the test that made them. Several of these lambdas
        // capture the fixture or a test's local variables, so one left behind would change the
        // next test or refer to objects that are gone. The list also covers services that only
        // some tests register; a test that registers a new key needs a line here.
        core::RemoverServico(shell::kRelogioEstacao);
        core::RemoverServico(shell::kCriarTelaVenda);
        core::RemoverServico(shell::kValidarAdmCartaoPOS);
        core::RemoverServico(shell::kConfiguracaoInicial);
        core::RemoverServico(payments::kFeriados);
        core::RemoverServico(payments::kCartoes);
        core::RemoverServico(payments::kCriadorPOS);
        core::RemoverServico(payments::kCriadorCreditos);
        core::RemoverServico(data::kCriadorControladorNFCe);
        RemoverCapturaLog(m_log);
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // A station of the demo database: station 1, configured, in the given mode.
    void Estacao(int modo = 0, const QByteArray& extra = QByteArray())
    {
        // ID=1 is the row of estacoes that the tests update and read, and
        // ConfigInicialCXRealizada=1 keeps the first-use step from running. The settings are added
        // before CreateStation. Text in extra follows the mode line directly, so it must open its
        // own section, as the "[NFe]" of the SEFAZ test does.
        AddSettings("[Estacao]\r\nID=1\r\n[Caixa]\r\nConfigInicialCXRealizada=1\r\n[Dispositivos]\r\n"
                    "modo_operacao_cx=" +
                    QByteArray::number(modo) + "\r\n" + extra);
        CreateStation(false);
        // A failed ASSERT returns from this helper and not from the calling test, which is why the
        // path is printed with it.
        ASSERT_TRUE(shelltest::CopyDemo(m_path)) << m_path.toStdString();
    }

    void Criar(const QStringList& argumentos = {})
    {
        // Each start-up is judged on its own output, so results of the previous one are dropped.
        // m_perguntas and m_respostasConexao are left alone: the answers have to be set before
        // this call.
        m_mensagens.clear();
        m_caixas.clear();
        m_telasVenda = 0;
        m_log->Limpar();
        // The constructor performs the whole start-up, and a failure is reported through
        // InicializacaoConcluida and the messages, not by an exception. The new module is built
        // before the pointer lets go of an old one, so Destruir must come first when a test starts
        // twice; otherwise two modules would share the globals.
        m_modulo = std::make_unique<shell::Tdm1>(argumentos);
    }

    void Destruir() { m_modulo.reset(); }

    std::shared_ptr<CapturaLog> m_log;
    std::unique_ptr<shell::Tdm1> m_modulo;
    QStringList m_mensagens;
    QStringList m_caixas;
    QStringList m_perguntas;
    int m_respostasConexao = 0;
    int m_telasVenda = 0;
};

// ---- the operation-mode checks ----------------------------------------------------------

struct CasoModo
{
    const char* nome;
    QStringList argumentos;
    // Written to modo_operacao_cx as it stands; -1 plays the absent mode and -2 an invalid one.
    int modoEstacao;
    QString tabparam;        // after kNfceCompleta
    bool criarSchemas;       // NFe.pasta_schemas names an existing folder
    QString pastaXml;        // pasta_xml_ws: "<tmp>" an existing folder, "<faltando>" a missing one
    QString mensagem;        // the block's message; "<sefaz>" the service-status failure
    // Expected state of the till after the start. A message alone does not imply a block: the
    // SEFAZ failure is shown with the till left open.
    bool bloqueado;
    // Expected ModoOperacao afterwards. It is 3 once the NFC-e checks are entered, even if one of
    // them then blocks the till, and 0 where the start-up leaves the value the loop has reset.
    int modoOperacao;
};

TEST_P(Dm1Test, OperationModeChecksBlockTheTillShowAndWarnAndTheStartGoesOn)
{
    QTemporaryDir pastas;
    ASSERT_TRUE(pastas.isValid());
    const QString schemas = pastas.filePath(QStringLiteral("schemas"));
    ASSERT_TRUE(QDir().mkpath(schemas));
    // Never created, so it serves both as the missing schema folder and as the missing XML folder.
    const QString faltando = pastas.filePath(QStringLiteral("nao-existe"));
    const QString sefaz = QStringLiteral("Serviço da SEFAZ fora do ar (teste)");

    // Some rows break two settings at once to fix the order of the checks: with a blank UF and a
    // null CSC only the UF is reported. Others show what is not looked at: in production
    // (nfce_ambiente 1) a null homologation URL goes unmentioned and the missing access-key URL is
    // the one reported. A check that sits late in the sequence needs everything before it in
    // order, hence criarSchemas is true in the XML-folder rows.
    const std::vector<CasoModo> casos = {
        {"emulador com modo 3: sem verificações de NFC-e", {"-emulador"}, 3,
         "update tabparam set nfce_csc = null", false, {}, {}, false, 0},
        {"emulador com modo ausente", {"-emulador"}, -1, {}, false, {}, kModo, true, 0},
        {"-Emulador não é o argumento", {"-Emulador"}, 3, "update tabparam set nfce_csc = null", false, {},
         QStringLiteral("O CSC (código de segurança do contribuinte) não foi informado corretamente.") + kContA, true,
         3},
        {"modo 0 com cod_cliente 1", {}, 0, {}, false, {}, {}, false, 0},
        {"modo 0 com cod_cliente 5", {}, 0, "update tabparam set cod_cliente = 5", false, {}, kModo, true, 0},
        {"modo 2 com cod_cliente 5: modo inalterado, sem mensagem", {}, 2, "update tabparam set cod_cliente = 5",
         false, {}, {}, false, 0},
        {"modo -2", {}, -2, {}, false, {}, kModo, true, 0},
        {"romaneio sem TN_OUTRAS, mesmo com o emulador", {"-emulador"}, 3,
         "update tabparam set permite_emissao_romaneio = 'T', tn_outras = null", false, {},
         QStringLiteral("Não foi informado o tipo de nota SIMPLES EMISSÃO padrão nas configurações do sistema. "
                        "Verifique e tente novamente"),
         true, 0},
        {"UF em branco vem antes do CSC", {}, 3, "update tabparam set nfce_uf_sefaz = ' ', nfce_csc = null", false,
         {}, QStringLiteral("A UF da Sefaz para emissão de NFC-e não foi informada corretamente.") + kContA, true, 3},
        {"produção sem URL de produção", {}, 3, "update tabparam set nfce_ambiente = 1, nfce_ws_cons_prod = ''",
         false, {},
         QStringLiteral("A URL necessária para gerar o QR Code não foi informada corretamente. (Ambiente de "
                        "Produção)") +
             kContA,
         true, 3},
        {"produção não olha a URL de homologação", {}, 3,
         "update tabparam set nfce_ambiente = 1, nfce_ws_cons_hom = null, nfce_ws_cons_qrcode_chave = null", false,
         {},
         QStringLiteral("A URL de consulta por chave de acesso que é necessária para gerar o QR Code 2.0 não foi "
                        "informada corretamente.") +
             kContA,
         true, 3},
        {"homologação sem URL de homologação", {}, 3,
         "update tabparam set nfce_ambiente = 2, nfce_ws_cons_hom = null, nfce_ws_cons_prod = null", false, {},
         QStringLiteral("A URL necessária para gerar o QR Code não foi informada corretamente. (Ambiente de "
                        "Homologação)") +
             kContA,
         true, 3},
        {"token abaixo de 1", {}, 3, "update tabparam set nfce_id_token = 0", false, {},
         QStringLiteral("O Id do Token não foi informado corretamente.") + kContB, true, 3},
        {"sem a pasta dos schemas", {}, 3, {}, false, {},
         QStringLiteral("Não foi possível localizar os schemas dos xmls da NFCe.") + kContD, true, 3},
        {"gravar XML sem pasta", {}, 3, "update tabparam set gravar_xml_ws = 'T'", true, {},
         kGravar + QStringLiteral("\r\nNo entanto, a pasta de destino não foi configurada.") +
             QStringLiteral("\r\nPor favor, execute o Vendalux e, nas configurações do sistema, configure a pasta "
                            "onde serão salvos os arquivos na aba Faturamento(sessão NFC-e).") +
             kFimD,
         true, 3},
        {"gravar XML em pasta que não existe", {}, 3, "update tabparam set gravar_xml_ws = 'T'", true, "<faltando>",
         kGravar + QStringLiteral("\r\nNo entanto, não foi possível localizar a pasta \"") + faltando + u'"' + kContD,
         true, 3},
        {"tudo certo: a falha do status da SEFAZ só é mostrada", {}, 3, {}, true, {}, "<sefaz>", false, 3},
    };

    Estacao();
    // The controller creator always fails, so a start that gets through the checks and reaches the
    // status query shows this text. In the rows that stop earlier the expected message is the
    // check's own, which also proves that the query was not reached.
    core::RegistrarServico(data::kCriadorControladorNFCe, [&](const data::TNFCeControladorArgs&) -> nfe::INFeControladorPtr {
        throw core::Exception(sefaz);
    });
    for (const CasoModo& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases share one database, so the settings are put back before each one. tn_outras is
        // not among them and stays null after the romaneio case; that does no harm while
        // permite_emissao_romaneio is back to 'F', but a new case that depends on it must set it
        // itself.
        ExecCommitted(kNfceCompleta);
        if (!caso.tabparam.isEmpty())
            ExecCommitted(caso.tabparam);
        if (caso.pastaXml == QStringLiteral("<faltando>"))
            ExecCommitted(QStringLiteral("update tabparam set pasta_xml_ws = '") + faltando + u'\'');
        // Estacao wrote the file once with mode 0; from there the mode changes through the local
        // configuration, which stays alive between one module and the next.
        data::LocalConfig()->WriteInteger(QStringLiteral("Dispositivos.modo_operacao_cx"), caso.modoEstacao);
        data::LocalConfig()->WriteString(QStringLiteral("NFe.pasta_schemas"), caso.criarSchemas ? schemas : faltando);
        shell::SetModoOperacao(0);
        m_telasVenda = 0;

        Criar(caso.argumentos);

        EXPECT_TRUE(shell::InicializacaoConcluida());
        EXPECT_EQ(m_telasVenda, 1) << "the sale screen is created in every case";
        EXPECT_EQ(shell::ModoOperacao(), caso.modoOperacao);
        // Has to stop the test on failure, because the next line uses the till object.
        ASSERT_TRUE(salecore::ExisteCaixa());
        EXPECT_EQ(salecore::Caixa().GetBloqueado(), caso.bloqueado);
        if (caso.mensagem.isEmpty()) {
            EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n---\n").toStdString();
        } else if (caso.mensagem == QStringLiteral("<sefaz>")) {
            EXPECT_EQ(m_mensagens, QStringList{sefaz});
        } else {
            // Comparing the whole list also proves that the first failed check ends the block: a
            // second message would make the lists differ.
            EXPECT_EQ(m_mensagens, QStringList{caso.mensagem});
            EXPECT_TRUE(m_log->Contem(core::LogLevel::Warn, caso.mensagem));
        }
        Destruir();
    }
}

// ---- the POS terminals' check -----------------------------------------------------------

TEST_P(Dm1Test, PosCheckWithoutItsProviderWarnsOnlyWhenCardReceivablesAreOnAndNeverBlocks)
{
    Estacao();
    // SetUp registered the check, so taking it away imitates a program that lacks the provider.
    core::RemoverServico(shell::kValidarAdmCartaoPOS);
    for (const bool gerar : {false, true}) {
        SCOPED_TRACE(gerar);
        ExecCommitted(kNfceCompleta);
        // Both branches are of type char, so arg inserts the letter T or F itself and not its
        // numeric code.
        ExecCommitted(QStringLiteral("update tabparam set gerar_cr_adm_cartao = '%1'").arg(gerar ? 'T' : 'F'));
        Criar();
        EXPECT_TRUE(shell::InicializacaoConcluida());
        EXPECT_FALSE(salecore::Caixa().GetBloqueado());
        if (gerar) {
            EXPECT_EQ(m_mensagens, QStringList{shell::kMsgValidacaoPOSIndisponivel});
            EXPECT_TRUE(m_log->Contem(core::LogLevel::Warn, shell::kMsgValidacaoPOSIndisponivel));
        } else {
            EXPECT_TRUE(m_mensagens.isEmpty());
        }
        Destruir();
    }

    // A registered check that refuses blocks the till like the other checks.
    const QString recusa = QStringLiteral(
        "A administradora do cartão não foi configurado corretamente no cadastro do POS: POS 1-123. O caixa "
        "ficará bloqueado");
    // The exception's class decides the outcome. EValidationError is a refusal: the text is shown
    // and logged as a warning, the till is blocked and the start-up finishes. The EOperationError
    // further down is logged as an error and the start-up does not finish. gerar_cr_adm_cartao is
    // still 'T' from the loop's last pass.
    core::RegistrarServico(shell::kValidarAdmCartaoPOS, [&] { throw core::EValidationError(recusa); });
    Criar();
    EXPECT_TRUE(shell::InicializacaoConcluida());
    EXPECT_TRUE(salecore::Caixa().GetBloqueado());
    EXPECT_EQ(m_mensagens, QStringList{recusa});
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Warn, recusa));
    Destruir();

    // Any other error leaves the block and ends the start-up.
    core::RegistrarServico(shell::kValidarAdmCartaoPOS, [] { throw core::EOperationError(QStringLiteral("falha inesperada")); });
    Criar();
    EXPECT_FALSE(shell::InicializacaoConcluida());
    EXPECT_EQ(m_mensagens, QStringList{QStringLiteral("falha inesperada")});
    EXPECT_TRUE(m_log->Contem(core::LogLevel::Error, QStringLiteral("falha inesperada")));
}

// ---- the clock check --------------------------------------------------------------------

TEST_P(Dm1Test, StationClockUpTo59SecondsOffPassesAndFrom60EndsTheStart)
{
    Estacao();
    const QString relogio = QStringLiteral(
        "A data/hora da estação não coincide com a do servidor. Impossível continuar.\r\n"
        "Corrija a data/hora do sistema e tente novamente");
    // The station's clock is read a moment after the server's: that moment adds to a
    // station ahead and takes from one behind, so the edge behind is checked at 61 s.
    for (const int segundos : {59, -59, 60, -61, 3600}) {
        SCOPED_TRACE(segundos);
        // A DateTime value counts days, so seconds are divided by 86400; 59 s is about 0.00068 of
        // a day. The divisor must be a floating-point number, since an integer division would give
        // 0 for all five offsets.
        core::RegistrarServico(shell::kRelogioEstacao, [segundos] {
            return core::DateTime(core::DateTime::now().value() + segundos / 86400.0);
        });
        Criar();
        // The limit is strict: 59 passes and 60 does not, in both directions.
        const bool passa = std::abs(segundos) < 60;
        EXPECT_EQ(shell::InicializacaoConcluida(), passa);
        if (passa) {
            EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
        } else {
            EXPECT_EQ(m_mensagens, QStringList{relogio});
            EXPECT_TRUE(m_log->Contem(core::LogLevel::Error, relogio));
            // Nothing after the clock check was made.
            EXPECT_FALSE(data::ConfigCreated());
            EXPECT_FALSE(salecore::ExisteCaixa());
        }
        Destruir();
        // A start cut short must release the connection as well, since it was opened before the
        // clocks were compared.
        EXPECT_FALSE(data::ConnectionCreated());
    }
}

// ---- the attachment row -----------------------------------------------------------------

TEST_P(Dm1Test, AttachmentRowIsWrittenAtStartAndStampedAtShutDown)
{
    Estacao();
    Criar();
    ASSERT_TRUE(shell::InicializacaoConcluida());
    // Kept in a local because the row is read again after the module is gone.
    const int id = shell::MonAttachmentId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(core::MonAttachmentId(), id);
    const QString programa = QCoreApplication::applicationFilePath();
    // Nulls are turned into visible marks, and the two timestamps into 'com' (present) or 'sem'
    // (absent), so the row can be compared without knowing the time at which it was written.
    const QString sql = QStringLiteral(
        "select mon_remote_process, mon_remote_process_version, mon_remote_pid, mon_remote_address, "
        "coalesce(mon_username, '<nulo>'), coalesce(cod_empresa, '<nulo>'), coalesce(cod_usuario, -1), "
        "iif(mon_attachment_timestamp is null, 'sem', 'com'), iif(mon_detachment_timestamp is null, 'sem', 'com') "
        "from mon_attachments where mon_attachment_id = %1")
                            .arg(id);
    const QStringList antes = CommittedRows(sql);
    ASSERT_EQ(antes.size(), 1);
    const QStringList campos = antes.first().split(u'|');
    // CommittedRows joins the columns with '|'. Checking for nine parts guards the indexing below.
    ASSERT_EQ(campos.size(), 9);
    EXPECT_EQ(campos[0], programa);
    EXPECT_TRUE(campos[1].startsWith(QFileInfo(programa).completeBaseName() + u'_')) << campos[1].toStdString();
    EXPECT_EQ(campos[2], QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(campos[3], core::GetLocalComputerName());
    // Fields 4 to 6 are the user name, the company and the user code. Nobody has logged in at this
    // point, so all three are still null and show up as their coalesce marks.
    EXPECT_EQ(campos.mid(4, 3), (QStringList{"<nulo>", "<nulo>", "-1"}));
    EXPECT_EQ(campos[7], QStringLiteral("com"));
    EXPECT_EQ(campos[8], QStringLiteral("sem"));

    Destruir();
    // The row stays after shut-down; its last column goes from 'sem' to 'com' when the detachment
    // time is filled in.
    EXPECT_EQ(CommittedRows(sql).first().split(u'|').last(), QStringLiteral("com"));
}

TEST_P(Dm1Test, AttachmentRowFailureIsLoggedAndTheStartGoesOn)
{
    Estacao();
    // Without the table the insert must fail, which is the simplest way to provoke the error on
    // both kinds of backend.
    ExecCommitted(QStringLiteral("drop table mon_attachments"));
    Criar();
    EXPECT_TRUE(shell::InicializacaoConcluida());
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
    // The failure must leave an Error line that names the table. Case is ignored so the check does
    // not depend on how the name is written in the message.
    bool registrado = false;
    for (const auto& [nivel, texto] : m_log->Linhas())
        registrado |= nivel == core::LogLevel::Error && texto.contains(QStringLiteral("MON_ATTACHMENTS"), Qt::CaseInsensitive);
    EXPECT_TRUE(registrado);
    Destruir(); // and no stamp is attempted on a row that was never written
}

// ---- the connection question ------------------------------------------------------------

TEST_P(Dm1Test, ConnectionQuestionRetriesOnYesAndNoEndsWithAClearMessage)
{
    Estacao();
    // Estacao has put a good database in place; moving the path to a file that does not exist
    // makes both connection attempts fail.
    core::SetCaminhoBanco(m_dir.filePath(QStringLiteral("nao-existe.fdb")));
    m_respostasConexao = 1; // Yes once, then No
    Criar();
    EXPECT_FALSE(shell::InicializacaoConcluida());
    // Two questions: the first failure is answered Yes, the retry fails as well and is answered
    // No.
    ASSERT_EQ(m_perguntas.size(), 2);
    EXPECT_TRUE(m_perguntas[0].startsWith(QStringLiteral("Ocorreu um erro tentando conectar ao banco de dados:\n")))
        << m_perguntas[0].toStdString();
    EXPECT_TRUE(m_perguntas[0].endsWith(QStringLiteral("Deseja Tentar Novamente?")));
    EXPECT_EQ(m_mensagens,
              QStringList{QStringLiteral("Não foi possível conectar ao banco de dados. O caixa será encerrado.")});
    // Zero means that no attachment row was written.
    EXPECT_EQ(shell::MonAttachmentId(), 0);
    Destruir();
    EXPECT_FALSE(data::ConnectionCreated());
}

// ---- the station binding and first use ---------------------------------------------------

TEST_P(Dm1Test, StationBoundToAnotherProgramEndsTheStart)
{
    Estacao();
    // A successful start leaves kIdentificadorPrograma in this column, as the globals test checks.
    // A different text there marks the station as belonging to another executable, and the
    // start-up must refuse it.
    ExecCommitted(QStringLiteral("update estacoes set hash = 'OUTRO-PROGRAMA' where id = 1"));
    Criar();
    EXPECT_FALSE(shell::InicializacaoConcluida());
    EXPECT_EQ(m_mensagens, QStringList{QStringLiteral(
                               "Não é possível continuar. Só é permitido um executável de CAIXA por estação.")});
    EXPECT_EQ(m_telasVenda, 0);
}

TEST_P(Dm1Test, FirstUseRunsOnlyWhenTheStationWasNeverConfiguredAndACancelEndsSilently)
{
    Estacao();
    int chamadas = 0;
    bool resposta = false;
    // Captured by reference so that the test can count the calls. resposta stays false, which the
    // start-up takes as the operator cancelling.
    core::RegistrarServico(shell::kConfiguracaoInicial, [&] {
        ++chamadas;
        return resposta;
    });
    Criar();
    EXPECT_EQ(chamadas, 0);
    EXPECT_TRUE(shell::InicializacaoConcluida());
    Destruir();

    // Changes the setting in the live local configuration, which Destruir leaves in place, so the
    // next start sees a station that was never configured. The cancelled start does not set it
    // back, and the third start therefore reaches the same step.
    data::LocalConfig()->SetConfigInicialCXRealizada(false);
    Criar();
    EXPECT_EQ(chamadas, 1);
    EXPECT_FALSE(shell::InicializacaoConcluida());
    EXPECT_TRUE(m_mensagens.isEmpty()) << "a cancelled set-up ends silently";
    EXPECT_EQ(m_telasVenda, 0);
    Destruir();

    // Without the set-up dialog: the operator is told, and the start goes on.
    core::RemoverServico(shell::kConfiguracaoInicial);
    Criar();
    EXPECT_TRUE(shell::InicializacaoConcluida());
    EXPECT_EQ(m_mensagens, QStringList{shell::kMsgConfiguracaoInicialIndisponivel});
}

// ---- the globals ------------------------------------------------------------------------

TEST_P(Dm1Test, GlobalsAreCreatedInOrderAndAllFreedAtShutDown)
{
    Estacao();
    Criar();
    ASSERT_TRUE(shell::InicializacaoConcluida()) << m_mensagens.join("\n").toStdString();
    EXPECT_EQ(shell::dm1(), m_modulo.get());
    EXPECT_TRUE(data::ConfigCreated());
    EXPECT_TRUE(data::EmpresasCreated());
    EXPECT_TRUE(data::Usuarios());
    EXPECT_TRUE(salecore::ExisteCaixa());
    EXPECT_TRUE(data::ImageListsCreated());
    EXPECT_TRUE(m_modulo->FormasPgto() && m_modulo->Contas() && m_modulo->Produtos() && m_modulo->Vendedores() &&
                m_modulo->Clientes() && m_modulo->ContasReceber() && m_modulo->Prazos() && m_modulo->Criptor());
    EXPECT_FALSE(shell::TipoNotaVendaPadrao().isNull());
    // Fixed counts, so an entry added to or lost from either list is noticed here.
    EXPECT_EQ(m_modulo->cdsTiposDoc().RecordCount(), 5);
    EXPECT_EQ(m_modulo->cdsSituacao().RecordCount(), 13);
    EXPECT_EQ(CommittedRows(QStringLiteral("select hash from estacoes where id = 1")),
              QStringList{shell::kIdentificadorPrograma});

    // The log lines of the sequence, in order.
    const QStringList esperadas = {
        QStringLiteral("Inicialização do sistema iniciada"),
        QStringLiteral("Inicialização: Configurando os parametros do sistema"),
        QStringLiteral("Inicialização: Criando Usuario"),
        QStringLiteral("Inicialização: Criando objeto de criptografia de dados"),
        QStringLiteral("Inicialização: inicializando outros objetos globais"),
        QStringLiteral("Inicialização: Verificando primeiro uso"),
        QStringLiteral("Inicialização: Validando modo de operação do caixa"),
        QStringLiteral("Inicialização: Vericando a necessidade de gerar o inventário"),
        QStringLiteral("Inicialização: configurando PDV"),
        QStringLiteral("Inicialização concluída com sucesso"),
    };
    // Walks the log once and moves on only when the next expected text appears. Other lines may
    // come between, but a missing or early one stops the count at its index: if the fourth is
    // absent, proxima stays 3 and the failure prints that text. Whole texts are compared, so the
    // expected ones must keep the program's spelling.
    int proxima = 0;
    for (const auto& [nivel, texto] : m_log->Linhas())
        if (proxima < esperadas.size() && texto == esperadas[proxima])
            ++proxima;
    EXPECT_EQ(proxima, esperadas.size()) << "missing or out of order: " << esperadas.value(proxima).toStdString();
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
    EXPECT_TRUE(m_caixas.isEmpty()) << m_caixas.join("\n").toStdString();

    // From here each global checked above must be gone, the connection included, so that another
    // module can start in the same process.
    Destruir();
    EXPECT_EQ(shell::dm1(), nullptr);
    EXPECT_FALSE(data::ConfigCreated());
    EXPECT_FALSE(data::EmpresasCreated());
    EXPECT_FALSE(data::Usuarios());
    EXPECT_FALSE(salecore::ExisteCaixa());
    EXPECT_FALSE(data::ImageListsCreated());
    EXPECT_FALSE(data::ConnectionCreated());
    EXPECT_FALSE(core::SATAtual());
}

// ---- the event log of company deletions -------------------------------------------------

TEST_P(Dm1Test, AfterTheStartADeletedCompanyIsWrittenToTheEventLog)
{
    Estacao();
    // A second company, so the deletion does not touch the ones the demo data relies on.
    ExecCommitted(QStringLiteral("insert into cademp (acodemp, arazaosocial) values ('02', 'LOJA DOIS')"));
    // Nothing left installed by an earlier test: only the start-up may install it.
    core::RemoverServico(data::kRegistroExclusaoEmpresa);
    Criar();
    ASSERT_TRUE(shell::InicializacaoConcluida()) << m_mensagens.join("\n").toStdString();
    data::Usuarios()->SetCarregarPermissoesAoPosicionar(false);
    // The log entry carries the current user: this record gives the acodusuario of 1 in the
    // expected row, and the last 1 there is the station's ID.
    ASSERT_TRUE(data::Usuarios()->Localizar(core::Variant(1)));

    data::TEmpresas empresas;
    ASSERT_TRUE(empresas.Localizar(core::Variant(QStringLiteral("02"))));
    empresas.Delete();
    empresas.Save();
    // CommittedRows sees committed data alone, so the deletion and its log entry have to be
    // committed first. CommitRetaining does that and keeps the transaction usable.
    data::Connection().GetDefaultTransaction()->CommitRetaining();

    EXPECT_EQ(CommittedRows(QStringLiteral("select tipo, observacoes, acodusuario, sestacao from log_sys "
                                           "where observacoes starting with 'EMPRESA'")),
              QStringList{QStringLiteral("03|EMPRESA EXCLUÍDA. CÓDIGO = 02|1|1")});
    EXPECT_EQ(CommittedRows(QStringLiteral("select count(*) from cademp where acodemp = '02'")),
              QStringList{QStringLiteral("0")});
}

// ---- the theme ----------------------------------------------------------------------------

TEST_P(Dm1Test, ThemeIsReadOnItsOwnConnectionWithTheStationsCredentials)
{
    Estacao();
    // Each read uses a temporary object, whose connection ends with the statement. The sequence
    // covers the demo's value, a changed one and an empty tabparam, which must fall back to 0 and
    // not fail.
    EXPECT_EQ(shell::TTemaSistema().ObterTema(), 0);
    ExecCommitted(QStringLiteral("update tabparam set tema_sistema = 1"));
    EXPECT_EQ(shell::TTemaSistema().ObterTema(), 1);
    ExecCommitted(QStringLiteral("delete from tabparam"));
    EXPECT_EQ(shell::TTemaSistema().ObterTema(), 0);
    EXPECT_FALSE(data::ConnectionCreated()) << "the theme needs no main connection";

    // Server only, because the embedded engine does not check passwords.
    if (IsServer()) {
        // A wrong password is refused by the server and never reaches the log.
        const QString senha = QStringLiteral("senha-errada-%1").arg(QCoreApplication::applicationPid());
        // The process id in the text makes it distinctive, so finding it in a log line could not
        // be a coincidence.
        data::LocalConfig()->WriteString(QStringLiteral("Database.Password"), senha);
        EXPECT_ANY_THROW(shell::TTemaSistema().ObterTema());
        for (const auto& [nivel, texto] : m_log->Linhas())
            EXPECT_FALSE(texto.contains(senha));
    }
}

// The embedded engine keeps the database open while the theme's attachment stays, so the main
// connection that follows does not open it again.
TEST_P(Dm1Test, ThemesConnectionStaysAttachedUntilReleased)
{
    Estacao();
    // Counts the attachments of others: the flag leaves out the engine's internal ones, and
    // current_connection the one running this query.
    const QString outras = QStringLiteral("select count(*) from mon$attachments "
                                          "where mon$system_flag = 0 and mon$attachment_id <> current_connection");
    // The tests below compare with this starting number and not with zero, since the server or the
    // fixture may hold attachments of their own.
    const int antes = CommittedRows(outras).value(0).toInt();
    {
        shell::TTemaSistema tema;
        EXPECT_EQ(tema.ObterTema(), 0);
        EXPECT_EQ(CommittedRows(outras).value(0).toInt(), antes + 1);
        // A second read replaces the first attachment.
        EXPECT_EQ(tema.ObterTema(), 0);
        EXPECT_EQ(CommittedRows(outras).value(0).toInt(), antes + 1);
        // Liberar detaches at once while the object lives on. The read after it attaches again, so
        // that the end of the scope has a connection to release, which the last check confirms.
        tema.Liberar();
        EXPECT_EQ(CommittedRows(outras).value(0).toInt(), antes);
        EXPECT_EQ(tema.ObterTema(), 0);
    }
    EXPECT_EQ(CommittedRows(outras).value(0).toInt(), antes) << "the object's end lets the attachment go";
}

// ---- the service status at start-up, against a loopback SEFAZ ---------------------------

// The station's certificate in the machine's store, the CA of SEFAZ's server in the station
// setting, the program's own controller creator: start-up in NFC-e mode asks the status
// service; a SEFAZ failure is shown and start-up goes on with the till open for sales.
TEST_P(Dm1Test, NfceStartUpAsksSefazForTheServiceStatusAndAFailureOnlyShows)
{
    testutil::PkiTeste pki;
    testutil::SefazPeer sefaz(pki);
    QTemporaryDir pastas;
    ASSERT_TRUE(pastas.isValid());
    const QDir raiz(pastas.path());
    ASSERT_TRUE(raiz.mkpath(QStringLiteral("loja")) && raiz.mkpath(QStringLiteral("schemas")));
    const QByteArray senha = "senha-da-loja-42";
    // The serial number given here, 0xC0FFEE, is the one the station names as
    // num_serie_cert=c0ffee; that match is how the program picks the certificate from the store.
    const auto cliente = pki.Cliente(QStringLiteral("MERCADO DEMONSTRACAO LTDA"), QStringLiteral("11222333000181"),
                                     0xC0FFEE);
    // An empty result means that the certificate could not be written.
    ASSERT_FALSE(testutil::GravarCertificadoTeste(QDir(raiz.filePath(QStringLiteral("loja"))),
                                                 QStringLiteral("loja.pfx"),
                                                 pki.Pkcs12(cliente, QString::fromUtf8(senha)), senha)
                     .isEmpty());
    // Points the machine's certificate store at the test folder. It must be set before Criar,
    // because the start-up already needs the client certificate.
    qputenv("PDV_CERTIFICADOS_MAQUINA", raiz.filePath(QStringLiteral("loja")).toUtf8());
    struct Restaurar
    {
        // Takes the variable away on every way out, including an ASSERT that returns early, so
        // later tests do not see this folder.
        ~Restaurar() { qunsetenv("PDV_CERTIFICADOS_MAQUINA"); }
    } restaurar;
    // Must be the folder later handed to RegistrarControladorNFCe, so that the status query goes
    // to the loopback peer.
    sefaz.EscreverServicos(pastas.path());
    const QString ca = sefaz.EscreverCa(pastas.path());

    Estacao(3, "[NFe]\r\nnum_serie_cert=c0ffee\r\narquivo_ca_sefaz=" + ca.toUtf8() +
                   "\r\npasta_schemas=" + raiz.filePath(QStringLiteral("schemas")).toUtf8() + "\r\n");
    ExecCommitted(kNfceCompleta);
    nfe::RegistrarControladorNFCe(pastas.path());

    Criar();
    EXPECT_TRUE(shell::InicializacaoConcluida());
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
    EXPECT_EQ(shell::ModoOperacao(), 3);
    EXPECT_FALSE(salecore::Caixa().GetBloqueado());
    auto pedidos = sefaz.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caminho, QStringLiteral("/ws/NFeStatusServico4"));
    // The holder's name and CNPJ are those of the certificate created above, which proves that the
    // program presented it in the TLS connection.
    EXPECT_EQ(pedidos[0].titularCliente, QStringLiteral("MERCADO DEMONSTRACAO LTDA:11222333000181"));
    // Both values come from kNfceCompleta: nfce_ambiente = 2 gives tpAmb 2, and the UF 'SP' gives
    // its code, 35.
    EXPECT_TRUE(pedidos[0].corpo.contains("<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ>"));
    Destruir();

    // The next status query gets an HTTP 500 fault. The start-up must show its text and still
    // finish with the till open, as the checks after Criar require.
    sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"),
                     {testutil::SefazPeer::Modo::Fault500, "Servico paralisado momentaneamente"});
    Criar();
    EXPECT_TRUE(shell::InicializacaoConcluida());
    EXPECT_EQ(m_telasVenda, 1);
    ASSERT_EQ(m_mensagens.size(), 1);
    EXPECT_TRUE(m_mensagens[0].contains(QStringLiteral("paralisado momentaneamente"))) << m_mensagens[0].toStdString();
    EXPECT_FALSE(salecore::Caixa().GetBloqueado());
    // The peer keeps counting across both starts: one request each makes 2, so a failed query is
    // not repeated.
    EXPECT_EQ(sefaz.Pedidos().size(), 2u);
    // Criar emptied the capture, so these are the lines since the second start: neither the CSC
    // nor the certificate's password may appear in them, even when an error is logged.
    for (const auto& [nivel, texto] : m_log->Linhas())
        EXPECT_FALSE(texto.contains(QStringLiteral("CSC-TESTE")) || texto.contains(QString::fromUtf8(senha)));
    Destruir();
}

// Runs each TEST_P above once for every backend that dbtest::Backends returns; IsServer tells a
// test which kind it is on.
INSTANTIATE_TEST_SUITE_P(Db, Dm1Test, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

// ---- without a database -------------------------------------------------------------------

class LogLevelTest : public StationFixture
{
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        m_log = InstalarCapturaLog(false);
    }
    void TearDown() override
    {
        // The capture is removed before the base fixture ends, the reverse of SetUp.
        RemoverCapturaLog(m_log);
        StationFixture::TearDown();
    }
    std::shared_ptr<CapturaLog> m_log;
};

TEST_F(LogLevelTest, LevelNamesSetTheLoggerAndUnknownNamesOrOffAreRefused)
{
    struct Caso
    {
        QByteArray valor; // empty: no setting
        // A higher number lets more through, so the probes below need at least 5 for Debug and 6
        // for Debug2. At DEBUG the first probe is caught and the second is not; at INFO neither
        // is.
        int nivel;        // -1: refused
        const char* nome;
    };
    // A missing setting counts as INFO, and lower case is accepted but reported in capitals. OFF
    // is refused like an unknown name, so the log cannot be switched off through the setting.
    const Caso casos[] = {
        {"", core::LogLevel::Info, "INFO"},   {"DEBUG2", core::LogLevel::Debug2, "DEBUG2"},
        {"debug", core::LogLevel::Debug, "DEBUG"}, {"ALL", core::LogLevel::All, "ALL"},
        {"OFF", -1, ""},                      {"VERBOSE", -1, ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.valor.toStdString());
        WriteIni(caso.valor.isEmpty() ? QByteArray("[log]\r\n") : "[log]\r\nlog_level=" + caso.valor + "\r\n");
        // The file is written before the configuration is created, and the configuration is freed
        // at the end of each pass; otherwise the next case would go on reading the previous level.
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        m_log->Limpar();
        if (caso.nivel < 0) {
            // Caught by hand because the message is checked too; ADD_FAILURE reports a name that
            // was accepted without an exception.
            try {
                shell::ConfigurarLog();
                ADD_FAILURE() << "accepted";
            } catch (const core::Exception& e) {
                EXPECT_EQ(e.message(), QStringLiteral("LogLevel inválido"));
            }
        } else {
            shell::ConfigurarLog();
            EXPECT_TRUE(m_log->Contem(core::LogLevel::Info, QStringLiteral("LogLevel = ") + caso.nome));
            core::Logger()->Debug(QStringLiteral("sonda 5"));
            core::Logger()->Debug2(QStringLiteral("sonda 6"));
            EXPECT_EQ(m_log->Contem(core::LogLevel::Debug, QStringLiteral("sonda 5")), caso.nivel >= 5);
            EXPECT_EQ(m_log->Contem(core::LogLevel::Debug2, QStringLiteral("sonda 6")), caso.nivel >= 6);
        }
        data::FreeLocalConfig();
    }
}

TEST(InstanciaUnicaTest, SecondHolderIsRefusedLeavesTheFileAndGetsItAfterRelease)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("pdv.lock"));
    shell::TBloqueioInstancia primeiro(arquivo);
    ASSERT_TRUE(primeiro.Adquirir());
    {
        // The inner scope destroys the refused object before the file is looked at. Its destructor
        // must neither delete the file nor end the first holder's lock.
        shell::TBloqueioInstancia segundo(arquivo);
        EXPECT_FALSE(segundo.Adquirir());
        EXPECT_FALSE(segundo.Adquirido());
    }
    EXPECT_TRUE(QFile::exists(arquivo)) << "a refused copy leaves the file";
    EXPECT_TRUE(primeiro.Adquirido());
    shell::TBloqueioInstancia terceiro(arquivo);
    EXPECT_FALSE(terceiro.Adquirir());
    // The same object that was just refused tries again after the release, so a refusal must not
    // leave it unusable.
    primeiro.Liberar();
    EXPECT_TRUE(terceiro.Adquirir());

    shell::TBloqueioInstancia semPasta(dir.filePath(QStringLiteral("nao/existe/pdv.lock")));
    // A folder that does not exist raises an error and does not return false, so the caller can
    // tell a lock that cannot be created from a program that is already running.
    EXPECT_THROW(semPasta.Adquirir(), core::EFileError);
}

TEST(SplashTest, BothSplashKindsAreRenderedToTheBuildFolder)
{
    for (const int tema : {0, 1}) {
        // The splash is a single global object that the calls below act on, so each pass frees it
        // before the next creates another.
        ui::CreateSplash(tema);
        ui::SetSplashAppName(shell::kTituloCaixa);
        ui::SetSplashMessage(QStringLiteral("Conectando ao Banco de Dados... Aguarde."));
        ui::SetSplashVersion(QStringLiteral("1.0.0.17"));
        ASSERT_NE(ui::CurrentSplash(), nullptr);
        // Checks both directions: theme 1 must give this class and theme 0 must not.
        EXPECT_EQ(tema == 1, qobject_cast<ui::TfrmSplashMotorix*>(ui::CurrentSplash()) != nullptr);
        // The theme number in the name keeps the second picture from overwriting the first.
        const QString png = RenderWidgetToPng(ui::CurrentSplash(), QStringLiteral("splash_inicio_tema%1").arg(tema));
        EXPECT_FALSE(png.isEmpty());
        EXPECT_TRUE(QFile::exists(png));
        ui::FreeSplash();
    }
}

} // namespace
