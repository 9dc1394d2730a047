// The SEFAZ service monitor: the status query through the company's NFC-e controller against
// a loopback SEFAZ (in operation or not, the operator's text, the emission-mode warnings, a
// TLS refusal shown with the certificate hint) and the reachability of a server.
#include "nfe/GerenciadorNFe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../commerce/CommerceFixture.h"
#include "core/FormatSettings.h"
#include "data/ServiceFactories.h"
#include "nfe/NFCeControlador400.h"
#include "nfe/NfeDocumento.h"
#include "nfe/NfeErros.h"
#include "tests/MensagensOperadorTeste.h"
#include "tests/TestUtil.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"
#include "tests/platform/SefazPeer.h"

namespace {

using testutil::SefazPeer;

// Starts with a line break because it is appended to the failure's own text; the tests check it as
// an ending.
const QString kHint = QStringLiteral("\r\nVerifique se o Certificado Digital é válido.");
// The lone "\r" breaks in these warnings are part of the text, which the tests compare exactly.
const QString kOperando = QStringLiteral("ATENÇÃO! O WebService da sefaz está operando normalmente, \rmas o sistema "
                                         "está em modo de contingência.\rRetorne ao modo de operação normal.");
const QString kParadoNormal = QStringLiteral("ATENÇÃO! O WebService da sefaz não está operando. \rA emissão de notas "
                                             "fiscais eletrônicas durante esse período deve ser feita em modo de "
                                             "contingência");
const QString kParadoSvc = QStringLiteral("ATENÇÃO! O WebService da sefaz não está operando. \rTente retornar ao modo "
                                          "de operação normal e se isso não resolver entre em modo de contingência "
                                          "FS-DA");
const QString kSemContato =
    QStringLiteral("Não foi possível contatar o serviço remoto. Verifique sua conexão com a internet.");

// A status answer with that cStat and, when given, dhRetorno and xObs.
QByteArray Status(const QString& cStat, const QString& dhRetorno = {}, const QString& xObs = {})
{
    // The reason is built from the code, so cStat 108 comes with "Motivo 108" and a test can tell
    // which answer it is reading. The other values are fixed.
    QString xml = QStringLiteral("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                 "<tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>%1</cStat>"
                                 "<xMotivo>Motivo %1</xMotivo><cUF>35</cUF>"
                                 "<dhRecbto>2026-01-02T10:20:30-03:00</dhRecbto><tMed>3</tMed>")
                      .arg(cStat);
    // An optional element is left out altogether when its value is empty, instead of being written
    // empty, so that the text without a return time can be tested.
    if (!dhRetorno.isEmpty())
        xml += QStringLiteral("<dhRetorno>%1</dhRetorno>").arg(dhRetorno);
    if (!xObs.isEmpty())
        xml += QStringLiteral("<xObs>%1</xObs>").arg(xObs);
    return (xml + QStringLiteral("</retConsStatServ>")).toUtf8();
}

// Company "01" in homologation against SEFAZ SP, the shop's certificate in the machine's store
// and the company parameters' controller creator pointed at a loopback SEFAZ.
class GerenciadorNFeTest : public CommerceFixture
{
protected:
    // The loopback server is built from pki, which must therefore stay declared before sefaz:
    // members are constructed in the order of their declaration.
    GerenciadorNFeTest() : sefaz(pki) {}

    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        // The column names and the values are two lists paired by position: environment 2, state
        // SP, token 1, the CSC, and emission mode 0.
        AbrirEmpresa(QStringLiteral("NFCE_AMBIENTE, NFCE_UF_SEFAZ, NFCE_ID_TOKEN, NFCE_CSC, MODO_EMISSAO_NFE"),
                     QStringLiteral("2, 'SP', 1, 'CSC-SEGREDO-57', 0"));
        // Checked before the folders are used: a temporary folder that could not be created would
        // make the later steps fail for an unrelated reason.
        ASSERT_TRUE(loja.isValid() && servicos.isValid());
        // Points the machine's certificate store at the temporary folder where the shop's
        // certificate is written below. TearDown removes the variable so that later tests do not
        // inherit it.
        qputenv("PDV_CERTIFICADOS_MAQUINA", loja.path().toUtf8());
        const QByteArray senha = "senha-da-loja-57";
        // The serial 0xC0FFEE is the number that numeroSerie holds as the text "C0FFEE"; the two
        // must change together or the certificate is not found.
        const auto cliente = pki.Cliente(QStringLiteral("LOJA EXEMPLO LTDA"), QStringLiteral("11222333000181"), 0xC0FFEE);
        ASSERT_FALSE(testutil::GravarCertificadoTeste(QDir(loja.path()), QStringLiteral("loja.pfx"),
                                                     pki.Pkcs12(cliente, QString::fromUtf8(senha)), senha)
                         .isEmpty());
        // The services go to the same folder that is handed to the controller when it is created
        // below.
        sefaz.EscreverServicos(servicos.path());
        // Makes the client trust the CA of the loopback server. One test overwrites this option to
        // make the handshake fail.
        opcoes.arquivoCa = sefaz.EscreverCa(servicos.path());
        opcoes.segundosConexao = 5;
        opcoes.segundosTotal = 20;
        // The station's part of the arguments (schemas, certificate, state) is the test's.
        core::RegistrarServico(data::kCriadorControladorNFCe, [this](const data::TNFCeControladorArgs& lidos) {
            // Works on a copy because the arguments arrive const. The lambda captures the fixture
            // itself, so numeroSerie and opcoes are read each time a controller is created and a
            // test can change them after SetUp.
            data::TNFCeControladorArgs args = lidos;
            args.pastaSchemas = QString::fromUtf8(PDV_SCHEMAS_NFE_FONTE);
            args.numeroSerie = numeroSerie;
            args.lojaCertificado = 2;
            args.ufEmitente = QStringLiteral("SP");
            return nfe::CriarControladorNFCe(args, opcoes, servicos.path());
        });
    }

    void TearDown() override
    {
        // The registered creator holds a pointer to this fixture, so it has to go before the
        // fixture is destroyed.
        core::RemoverServico(data::kCriadorControladorNFCe);
        qunsetenv("PDV_CERTIFICADOS_MAQUINA");
        CommerceFixture::TearDown();
    }

    // Commits the mode without reloading the configuration, so the tests rely on the mode check
    // seeing the new value by itself.
    void Modo(int modo)
    {
        ExecCommitted(QStringLiteral("update TABPARAM set MODO_EMISSAO_NFE = %1 where ACODEMPRESA = '01'").arg(modo));
    }

    // Scripts the body the loopback SEFAZ returns for the status operation. Tests call it before
    // each query whose answer they need to choose.
    void Responder(const QByteArray& corpo) { sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Corpo, corpo}); }

    testutil::PkiTeste pki;
    SefazPeer sefaz;
    QTemporaryDir loja, servicos;
    platform::TOpcoesTransporte opcoes;
    QString numeroSerie = QStringLiteral("C0FFEE");
    nfe::TGerenciadorNFe gerenciador;
};

PDV_DB_BACKENDS(GerenciadorNFeTest);

TEST_P(GerenciadorNFeTest, InOperationOnlyFor107And113BehindTheWaitingWindow)
{
    // 108 and 109 are valid answers that mean the service is stopped, so the query returns false
    // without an error.
    const struct
    {
        const char* cStat;
        bool operando;
    } casos[] = {{"107", true}, {"113", true}, {"108", false}, {"109", false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cStat);
        // The recorder is shared, so it is emptied in each round; otherwise the waiting texts of
        // earlier rounds would add up and the one-item list below would not match.
        testutil::MensagensTeste().Limpar();
        Responder(Status(QString::fromLatin1(caso.cStat)));
        nfe::TnfeDocumentoPtr resposta;
        EXPECT_EQ(gerenciador.ConsultarStatusServico(resposta), caso.operando);
        // The document is handed over even when the result is false, so the caller can still read
        // the reason.
        ASSERT_TRUE(resposta);
        EXPECT_EQ(resposta->Raiz().TextoFilho(QStringLiteral("cStat")), QString::fromLatin1(caso.cStat));
        EXPECT_EQ(testutil::MensagensTeste().Esperas(),
                  QStringList{QStringLiteral("Verificando status do WebService da SEFAZ")});
        EXPECT_TRUE(testutil::MensagensTeste().Textos().isEmpty());
    }
    // One request for each query: nothing is repeated after a 108 or 109, nor answered from an
    // earlier reply.
    EXPECT_EQ(sefaz.Pedidos().size(), std::size(casos));
}

TEST_P(GerenciadorNFeTest, StatusTextHasItsLinesAndTheServersTimesInTheProgramsForm)
{
    // The expected times are formatted by the program's own routine; the literal at the end of the
    // test pins what that form looks like.
    const QString recebido = core::DateTimeToStr(core::DateTime::encodeDateTime(2026, 1, 2, 10, 20, 30, 0));
    const QString retorno = core::DateTimeToStr(core::DateTime::encodeDateTime(2026, 1, 2, 11, 0, 5, 0));
    const struct
    {
        // retornoLinha is empty or holds one line, so it can be both counted and inserted into the
        // expected list.
        const char* nome;
        QString dhRetorno;
        QStringList retornoLinha;
    } casos[] = {
        {"sem dhRetorno", {}, {}},
        {"com dhRetorno", QStringLiteral("2026-01-02T11:00:05-03:00"),
         {QStringLiteral("Data/Hora Ret.:") + retorno + QStringLiteral(" (Hora Servidor SEFAZ)")}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Responder(Status(QStringLiteral("107"), caso.dhRetorno, QStringLiteral("Tudo certo")));
        // The sending time is the local clock during the call, so it is read before and after the
        // call, and the line may match either reading.
        const QString antes = core::DateTimeToStr(core::DateTime::now());
        QString texto;
        ASSERT_TRUE(gerenciador.ObterTextoStatusServico(texto));
        const QString depois = core::DateTimeToStr(core::DateTime::now());

        QStringList linhas = texto.split(QStringLiteral("\r\n"));
        // Ten lines are fixed, and dhRetorno adds an eleventh. The sending line, at index 6, is
        // taken out and checked apart because its value varies; the remaining lines can then be
        // compared as one list.
        ASSERT_EQ(linhas.size(), 10 + caso.retornoLinha.size()) << texto.toStdString();
        // The local time taken before the query: one of the two seconds around it.
        const QString envio = linhas.takeAt(6);
        EXPECT_TRUE(envio == QStringLiteral("Data/Hora Envio.: ") + antes + QStringLiteral(" (Hora local)") ||
                    envio == QStringLiteral("Data/Hora Envio.: ") + depois + QStringLiteral(" (Hora local)"))
            << envio.toStdString();
        // "SP - SÃO PAULO" comes from the answer's cUF 35. The return-time line, when there is
        // one, stands between the reception time and the response time.
        const QStringList esperadas =
            QStringList{
                QStringLiteral("A verificação do status dos WebServices da SEFAZ retornou o seguinte:"),
                QStringLiteral("Descrição: Motivo 107"),
                QStringLiteral("Versão: 4.00"),
                QStringLiteral("Ambiente: 2"),
                QStringLiteral("Versão Aplic.: SP_NFCE_PL_009_V400"),
                QStringLiteral("UF Resposta: SP - SÃO PAULO"),
                QStringLiteral("Data/Hora Rec.: ") + recebido + QStringLiteral(" (Hora Servidor SEFAZ)"),
            } +
            caso.retornoLinha +
            QStringList{QStringLiteral("Tempo Resposta: 3s"), QStringLiteral("Observação: Tudo certo")};
        EXPECT_EQ(linhas, esperadas);
    }
    EXPECT_EQ(recebido, QStringLiteral("02/01/2026 10:20:30"));
}

TEST_P(GerenciadorNFeTest, StatusTextOutOfOperationIsTheReasonOrTheConnectionHint)
{
    // When SEFAZ answers but is out of operation, the text is the bare reason, without the other
    // lines of the full report.
    Responder(Status(QStringLiteral("108")));
    QString texto;
    EXPECT_FALSE(gerenciador.ObterTextoStatusServico(texto));
    EXPECT_EQ(texto, QStringLiteral("Motivo 108"));

    // A server fault gives the connection message, not the fault's own words. The old value put in
    // texto shows that the output is replaced and not left as it was.
    sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Fault500, "Servico paralisado"});
    texto = QStringLiteral("antigo");
    EXPECT_FALSE(gerenciador.ObterTextoStatusServico(texto));
    EXPECT_EQ(texto, kSemContato);
}

TEST_P(GerenciadorNFeTest, EmissionModeAgainstTheServiceState)
{
    // Modes 1 and 9 are warned when the service works, and modes 0, 5 and 6 when it does not, with
    // 5 and 6 getting a text of their own. Each of the five modes thus draws a warning in exactly
    // one of the two states.
    const struct
    {
        const char* cStat;
        int modo;
        QString aviso; // empty: none
    } casos[] = {
        {"107", 0, {}},         {"107", 1, kOperando},     {"107", 5, {}},          {"107", 6, {}},
        {"107", 9, kOperando},  {"108", 0, kParadoNormal}, {"108", 1, {}},          {"108", 5, kParadoSvc},
        {"108", 6, kParadoSvc}, {"108", 9, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.cStat) + " modo " + std::to_string(caso.modo));
        Responder(Status(QString::fromLatin1(caso.cStat)));
        Modo(caso.modo);
        // VerificarModoContingencia reports by throwing, and MessageOf gives "<no exception>" when
        // nothing is thrown, so the silent cases are checked by the same comparison.
        EXPECT_EQ(testutil::MessageOf<core::EValidationError>([&] { gerenciador.VerificarModoContingencia(); }),
                  caso.aviso.isEmpty() ? QStringLiteral("<no exception>") : caso.aviso);
    }
}

TEST_P(GerenciadorNFeTest, LibraryFailureIsShownWithTheCertificateHintThenNormalModeIsWarned)
{
    // The station does not trust the CA of SEFAZ's server: the TLS handshake fails.
    testutil::PkiTeste outra(QStringLiteral("AC Estranha"));
    // Holds the other CA's file and must live until the query has run, since the folder is deleted
    // with the object.
    QTemporaryDir pasta;
    const QString ca = pasta.filePath(QStringLiteral("outra.pem"));
    QFile arquivo(ca);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(outra.CaPem());
    // Closing writes out what is still buffered, so the client finds the complete file.
    arquivo.close();
    // Takes effect at the next controller creation, because the creator reads opcoes from the
    // fixture when it is called.
    opcoes.arquivoCa = ca;

    nfe::TnfeDocumentoPtr resposta;
    // A transport failure does not reach the caller as an exception: the query returns false,
    // leaves the document null and shows one error message.
    EXPECT_FALSE(gerenciador.ConsultarStatusServico(resposta));
    EXPECT_FALSE(resposta);
    auto mensagens = testutil::MensagensTeste().Mensagens();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].tipo, core::TTipoMensagem::Erro);
    EXPECT_TRUE(mensagens[0].texto.endsWith(kHint)) << mensagens[0].texto.toStdString();
    // Longer than the hint alone, so the cause of the failure must come before it.
    EXPECT_GT(mensagens[0].texto.size(), kHint.size());
    // The company's CSC must not leak into a text shown to the operator.
    EXPECT_FALSE(mensagens[0].texto.contains(QStringLiteral("CSC-SEGREDO-57")));
    EXPECT_EQ(testutil::MensagensTeste().Esperas(),
              QStringList{QStringLiteral("Verificando status do WebService da SEFAZ")});

    // Normal mode: the hint first, then the warning.
    testutil::MensagensTeste().Limpar();
    Modo(0);
    // A failed query counts as a stopped service here: the error is shown to the operator, and
    // then the warning for normal mode is thrown.
    EXPECT_EQ(testutil::MessageOf<core::EValidationError>([&] { gerenciador.VerificarModoContingencia(); }), kParadoNormal);
    mensagens = testutil::MensagensTeste().Mensagens();
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_TRUE(mensagens[0].texto.endsWith(kHint));

    // A certificate missing from the store is the library's too.
    testutil::MensagensTeste().Limpar();
    // The right CA is restored first, so that the unknown serial is the only possible cause of the
    // next failure.
    opcoes.arquivoCa = sefaz.EscreverCa(servicos.path());
    numeroSerie = QStringLiteral("ABCDEF");
    EXPECT_FALSE(gerenciador.ConsultarStatusServico(resposta));
    mensagens = testutil::MensagensTeste().Mensagens();
    ASSERT_EQ(mensagens.size(), 1u);
    // The message names the serial that was looked for, which lets the operator compare it with
    // the installed certificate.
    EXPECT_TRUE(mensagens[0].texto.contains(QStringLiteral("ABCDEF")));
    EXPECT_TRUE(mensagens[0].texto.endsWith(kHint));
    // Covers the whole test: neither the refused handshakes nor the missing certificate led to a
    // request reaching the server.
    EXPECT_TRUE(sefaz.Pedidos().empty());
}

TEST_P(GerenciadorNFeTest, OtherErrorsPassThroughUnshown)
{
    // The controller refuses a blank certificate serial: not the library's failure.
    numeroSerie = QStringLiteral("  ");
    nfe::TnfeDocumentoPtr resposta;
    // This error leaves ConsultarStatusServico as an exception, with no message shown and no
    // certificate hint, so the caller has to deal with it.
    EXPECT_EQ(testutil::MessageOf<nfe::EnfeCoreError>([&] { gerenciador.ConsultarStatusServico(resposta); }),
              QStringLiteral("Número de Série do certificado não definido"));
    EXPECT_TRUE(testutil::MensagensTeste().Mensagens().empty());
    EXPECT_TRUE(sefaz.Pedidos().empty());
}

// ---- reachability ---------------------------------------------------------------------------

// A listening TCP socket on a free port of 127.0.0.1.
class Escuta
{
public:
    // A failure in any step leaves m_porta at 0 instead of throwing, so the tests check the port
    // before using it.
    Escuta()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so sin_port is 0 and bind lets the system choose a free port, which getsockname
        // then reads back into the same structure.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // The chain stops at the first step that fails, and the port is stored only when the
        // socket is really listening.
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            m_porta = ntohs(a.sin_port);
    }
    // Closes the socket only if it was opened; m_fd is negative when the socket call failed.
    ~Escuta()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    uint16_t Porta() const { return m_porta; }

private:
    int m_fd = -1;
    uint16_t m_porta = 0;
};

// A free port of 127.0.0.1 nobody listens on.
uint16_t PortaFechada()
{
    uint16_t porta = 0;
    {
        // The inner block ends the listener's life before the return, so the port it was given has
        // no listener by the time the caller uses it.
        Escuta e;
        porta = e.Porta();
    }
    return porta;
}

TEST(GerenciadorNFeRedeTest, ServerReachabilityAndItsRefusal)
{
    Escuta escuta;
    ASSERT_NE(escuta.Porta(), 0);
    // The second argument is the port to try, here the test's own listener in place of a real
    // service's.
    nfe::TGerenciadorNFe gerenciador(300, escuta.Porta());
    const struct
    {
        const char* host;
        bool alcancavel;
    } casos[] = {
        {"127.0.0.1", true},
        {"localhost", true},
        {"192.0.2.1", false},   // TEST-NET: nobody answers there
        {"host.invalid", false}, // never resolves
        {"", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.host);
        const QString host = QString::fromLatin1(caso.host);
        // An unreachable server is reported by an exception, never by a false result: the inner
        // check runs only if the call returns, and then the result must be true. The message
        // carries the host as given, even when it is empty.
        EXPECT_EQ(testutil::MessageOf<core::Exception>([&] { EXPECT_TRUE(gerenciador.VerificarServidor(host)); }),
                  caso.alcancavel ? QStringLiteral("<no exception>")
                                  : QStringLiteral("Não foi possível criar o Serviço de Autorização de Crédido porque "
                                                   "o servidor %1 está inacessível")
                                        .arg(host));
    }
}

TEST(GerenciadorNFeRedeTest, TcpFallbackNeedsACompletedConnection)
{
    Escuta escuta;
    ASSERT_NE(escuta.Porta(), 0);
    // The listener never calls accept; the system completes the connection from the listen queue,
    // and that is enough to count as reachable.
    EXPECT_TRUE(nfe::ConectarHttps(QStringLiteral("127.0.0.1"), 300, escuta.Porta()));
    // A refusal is no answer: a firewall's rejection reads the same.
    EXPECT_FALSE(nfe::ConectarHttps(QStringLiteral("127.0.0.1"), 300, PortaFechada()));
    // The port belongs to the loopback listener, so these two calls differ from the first one only
    // in the host.
    EXPECT_FALSE(nfe::ConectarHttps(QStringLiteral("192.0.2.1"), 300, escuta.Porta()));
    EXPECT_FALSE(nfe::ConectarHttps(QStringLiteral("host.invalid"), 300, escuta.Porta()));
}

TEST(GerenciadorNFeRedeTest, AnAddressIsReadOnlyFromANameThatResolves)
{
    const struct
    {
        const char* host;
        std::array<uint8_t, 4> esperado;
    } casos[] = {
        {"127.0.0.1", {127, 0, 0, 1}},
        {"localhost", {127, 0, 0, 1}},
        {"10.1.2.3", {10, 1, 2, 3}},
        {"host.invalid", {9, 9, 9, 9}}, // the caller's buffer as it was
        {"", {9, 9, 9, 9}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.host);
        // Filled again in each round with a value no host here yields. A failed lookup must leave
        // the 9s, and an address from the previous case cannot be mistaken for a result.
        std::array<uint8_t, 4> endereco{9, 9, 9, 9};
        nfe::ObterEnderecoIP(QString::fromLatin1(caso.host), endereco);
        EXPECT_EQ(endereco, caso.esperado);
    }
}

} // namespace
