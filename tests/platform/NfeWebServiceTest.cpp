/*
 * Drives the SEFAZ web service client against a loopback TLS peer and checks both sides of each
 * exchange: what the peer received and what the caller got back or saw raised. The fixture writes
 * an endpoint file and a CA file into a temporary folder, and the factories built on that folder
 * turn a certificate serial and a store number into the credential of the connection. A test
 * scripts the peer's reply for one service name, calls the operation, then reads the peer's
 * request list. Options and scripts have to be set before the call they are meant for, and the
 * deadline and the registered provider outlive a single object, so the tests end them explicitly.
 */
#include "platform/NfeWebService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/NfeCoreErro.h"
#include "tests/LoopbackHttp.h"
#include "tests/platform/PkiTeste.h"
#include "tests/platform/RepositorioCertificadosTeste.h"
#include "tests/platform/SefazPeer.h"

using platform::EBibliotecaNFe;
using platform::ECertificadoNaoEncontrado;
using platform::INfeWebService;
using platform::TCredencialTls;
using platform::TNfeWebServiceFactory;
using platform::TOpcoesTransporte;
using testutil::PkiTeste;
using testutil::SefazPeer;

namespace {

// The same number as the 0x1A2B3C given to the fixture's certificate, written as hexadecimal text.
// The two change together: the machine store test finds the saved certificate by this serial.
const QString kSerial = QStringLiteral("1A2B3C");
// Carries an XML declaration and a line break on purpose. A declaration is legal only at the very
// start of a document, so the client has to drop it before it places the request inside the
// envelope.
const QByteArray kConsStatServ =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
    "versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";

// Runs the action and gives the text of the library error it raised. An exception that is no
// EBibliotecaNFe is not caught here and fails the test by itself.
QString Mensagem(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const EBibliotecaNFe& e) {
        return e.message();
    }
    // A visible marker instead of an empty text, so a check for an expected message fails and
    // prints what happened.
    return QStringLiteral("<nenhuma exceção>");
}

// What an exchange raised: whether the request never left, and the message.
struct Falha
{
    // False also when nothing was raised, so a test expecting false has to check the message as
    // well to know that the exchange failed.
    bool naoAlcancada = false;
    QString mensagem;
    QString causa; // the never-left error's short cause
};

// Sorts a failed exchange into the two kinds a caller must tell apart: never sent, or sent with an
// unknown or unusable result.
Falha FalhaDe(const std::function<void()>& acao)
{
    try {
        // Handlers are tried in order. ESefazNaoAlcancada stands first so that an error both
        // handlers would match keeps its flag and its cause.
        acao();
    } catch (const platform::ESefazNaoAlcancada& e) {
        return {true, e.message(), e.Causa()};
    } catch (const platform::EComunicacaoSefaz& e) {
        return {false, e.message(), {}};
    }
    return {false, QStringLiteral("<nenhuma falha de comunicação>"), {}};
}

// A SEFAZ peer, the endpoint file pointing at it and a factory holding a client of the
// test CA; the CA file is what the station would configure.
class NfeWebServiceTest : public ::testing::Test
{
protected:
    // The peer is built from the test CA, so pki has to be complete by then; the order of the
    // member declarations guarantees it, not this list.
    NfeWebServiceTest() : sefaz(pki)
    {
        cliente = pki.Cliente(QStringLiteral("LOJA TESTE LTDA"), QStringLiteral("11222333000181"), 0x1A2B3C);
        // Goes into the folder that Fabrica gives to the factory, which is how the services come
        // to post to the loopback peer.
        sefaz.EscreverServicos(pasta.path());
        opcoes.arquivoCa = sefaz.EscreverCa(pasta.path());
        // Roomy limits for a local peer. Tests about time limits lower or raise them before they
        // make a call.
        opcoes.segundosConexao = 5;
        opcoes.segundosTotal = 20;
    }

    // Builds a factory whose provider knows one certificate. It hands over `opcoes` as they stand
    // at this moment, so a test changes them first and calls this or Servico() afterwards.
    TNfeWebServiceFactory Fabrica(const testutil::TCertificadoTeste& certificado)
    {
        TNfeWebServiceFactory fabrica(pasta.path());
        fabrica.SetOpcoesTransporte(opcoes);
        // The certificate is captured by value because the provider lives on in the returned
        // factory, after the caller's argument may be gone. Only kSerial together with store 2 is
        // accepted: serial FFFF or store 1 ends in ECertificadoNaoEncontrado.
        fabrica.SetProvedorCredencial([certificado](const QString& serial, int loja) {
            if (serial != kSerial || loja != 2)
                throw ECertificadoNaoEncontrado(QStringLiteral("Certificado %1 não encontrado").arg(serial));
            return TCredencialTls{certificado.certificadoPem, certificado.chavePem};
        });
        return fabrica;
    }

    // The factory is a temporary that dies at the end of this expression, so the service returned
    // has to work without it. The second argument is the environment and the last one the store
    // the provider checks.
    std::unique_ptr<INfeWebService> Servico() { return Fabrica(cliente).CriarWebService(5, 2, "SP", 35, kSerial, 2); }

    // Members are built in the order declared and destroyed in reverse, so pki has to stay above
    // sefaz, which is constructed from it.
    PkiTeste pki;
    SefazPeer sefaz;
    // Holds the endpoint file and the CA file; QTemporaryDir removes the folder when the fixture
    // ends.
    QTemporaryDir pasta;
    testutil::TCertificadoTeste cliente;
    TOpcoesTransporte opcoes;
};

TEST_F(NfeWebServiceTest, StatusAnswerIsTheReturnDocumentAsReceived)
{
    // Nothing was scripted for this service, so the peer gives its default status answer.
    const QString resposta = Servico()->StatusServico(QStringLiteral("4.00"), QString::fromUtf8(kConsStatServ));

    EXPECT_TRUE(resposta.startsWith(QStringLiteral("<retConsStatServ")));
    EXPECT_EQ(resposta.toUtf8(), SefazPeer::kStatusPadrao); // "ç" and every byte intact
    const auto pedidos = sefaz.Pedidos();
    // Exactly one post, so the call neither repeated the request nor asked anything beforehand. It
    // is an ASSERT because the lines below index the first entry.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].caminho, QStringLiteral("/ws/NFeStatusServico4"));
    EXPECT_EQ(pedidos[0].contentType, QStringLiteral("application/soap+xml; charset=utf-8"));
    // Name and number of the certificate made in the fixture, joined by a colon: the peer really
    // saw the client's certificate in the handshake.
    EXPECT_EQ(pedidos[0].titularCliente, QStringLiteral("LOJA TESTE LTDA:11222333000181"));
    // The request without its declaration, unchanged, inside nfeDadosMsg of the service.
    EXPECT_EQ(pedidos[0].corpo,
              "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
              "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                  + kConsStatServ.mid(kConsStatServ.indexOf("<consStatServ"))
                  + "</nfeDadosMsg></soap12:Body></soap12:Envelope>");
}

TEST_F(NfeWebServiceTest, EachOperationPostsToItsOwnService)
{
    using Operacao = QString (INfeWebService::*)(const QString&, const QString&);
    // Pairs each method with the service name that must show up in three places: the endpoint's
    // path, the namespace of nfeDadosMsg and the scripted reply.
    const struct
    {
        Operacao operacao;
        const char* servico;
    } casos[] = {
        {&INfeWebService::StatusServico, "NFeStatusServico4"},
        {&INfeWebService::Autorizacao, "NFeAutorizacao4"},
        {&INfeWebService::RetAutorizacao, "NFeRetAutorizacao4"},
        {&INfeWebService::ConsultaProtocolo, "NFeConsultaProtocolo4"},
        {&INfeWebService::Inutilizacao, "NFeInutilizacao4"},
        {&INfeWebService::ConsultaCadastro, "CadConsultaCadastro4"},
        {&INfeWebService::RecepcaoEvento, "NFeRecepcaoEvento4"},
    };
    // One object serves all seven calls, so an operation must leave nothing behind that alters the
    // next one.
    auto servico = Servico();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.servico);
        // The reply names its service, so a request sent to a neighbour's address would bring back
        // a different text.
        const QByteArray retorno = QByteArray("<ret servico=\"") + caso.servico + "\"/>";
        // With Corpo the script gives only the inner answer, which is what the call must return;
        // with Bruto, used further down, it gives the whole reply, envelope included.
        sefaz.Roteirizar(QString::fromLatin1(caso.servico), {SefazPeer::Modo::Corpo, retorno});
        EXPECT_EQ(((*servico).*caso.operacao)(QStringLiteral("4.00"), QStringLiteral("<x/>")).toUtf8(), retorno);
        // The peer's list grows with each pass of the loop, so the request just made is the last
        // one.
        const auto ultimo = sefaz.Pedidos().back();
        EXPECT_EQ(ultimo.caminho, QStringLiteral("/ws/") + caso.servico);
        EXPECT_TRUE(ultimo.corpo.contains(QByteArray("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/")
                                          + caso.servico + "\"><x/></nfeDadosMsg>"));
    }
}

TEST_F(NfeWebServiceTest, NationalServicesPostToTheirOwnService)
{
    // The national interface comes from its own factory method, which takes no state abbreviation.
    // RecepcaoEvento exists in both interfaces and posts to the same service name.
    auto nacional = Fabrica(cliente).CriarWebServiceNacional(5, 1, 35, kSerial, 2);
    const struct
    {
        QString (platform::INfeWebServiceNacional::*operacao)(const QString&, const QString&);
        const char* servico;
    } casos[] = {
        {&platform::INfeWebServiceNacional::RecepcaoEvento, "NFeRecepcaoEvento4"},
        {&platform::INfeWebServiceNacional::DownloadNFe, "NFeDistribuicaoDFe"},
        {&platform::INfeWebServiceNacional::ConsultaGTIN, "ccgConsGTIN"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.servico);
        sefaz.Roteirizar(QString::fromLatin1(caso.servico), {SefazPeer::Modo::Corpo, "<ok/>"});
        EXPECT_EQ(((*nacional).*caso.operacao)(QStringLiteral("1.00"), QStringLiteral("<x/>")), QStringLiteral("<ok/>"));
        EXPECT_EQ(sefaz.Pedidos().back().caminho, QStringLiteral("/ws/") + caso.servico);
    }
}

// The answer is cut out of the reply as it stands: prefixes, whitespace, nested elements of
// the same name and what follows it stay as they were.
TEST_F(NfeWebServiceTest, TheFirstChildIsCutOutUnchanged)
{
    // The envelopes use the prefixes env, s and none, and in the last case nfeResultMsg even
    // inherits the SOAP namespace. The element is therefore found by its local name, whatever its
    // prefix or namespace.
    const struct
    {
        const char* nome;
        QByteArray corpo;
        // In the second case the cut has to count depth: `<n:a/>` opens and closes at once,
        // `<n:a>1</n:a>` goes one level in and out, and only the next `</n:a>` closes the answer.
        // Stopping at the first `</n:a>` would lose the final tag, and `<b/>` must stay out.
        QByteArray esperado;
    } casos[] = {
        {"spaces and line breaks inside the answer",
         "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
         "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">\r\n  "
         "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n <cStat>107</cStat>"
         "<xMotivo>A &amp; B</xMotivo>\n</retConsStatServ>\n</nfeResultMsg></env:Body></env:Envelope>",
         "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">\n <cStat>107</cStat>"
         "<xMotivo>A &amp; B</xMotivo>\n</retConsStatServ>"},
        {"a prefixed answer with a nested element of the same name and a sibling after it",
         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header/><s:Body><w:nfeResultMsg "
         "xmlns:w=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\"><n:a xmlns:n=\"urn:x\"><n:a/>"
         "<n:a>1</n:a></n:a><b/></w:nfeResultMsg></s:Body></s:Envelope>",
         "<n:a xmlns:n=\"urn:x\"><n:a/><n:a>1</n:a></n:a>"},
        {"an empty-element answer",
         "<Envelope xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Body><nfeResultMsg><r/></nfeResultMsg>"
         "</Body></Envelope>",
         "<r/>"},
    };
    auto servico = Servico();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Bruto, caso.corpo});
        // Compared as bytes: `&amp;` stays escaped and versao stays before xmlns, which parsing
        // and writing the element again would not promise.
        EXPECT_EQ(servico->StatusServico(QStringLiteral("4.00"), QStringLiteral("<x/>")).toUtf8(), caso.esperado);
    }
}

TEST_F(NfeWebServiceTest, EveryFailedExchangeIsOneLibraryErrorNamingItsCause)
{
    const struct
    {
        const char* nome;
        SefazPeer::Resposta resposta;
        const char* causa;
        // Cases that leave it out get 20 s back, since the loop assigns the limit on every pass;
        // the 1 s of the late reply does not leak into the next case.
        int segundosTotal = 20; // the late reply's is short
    } casos[] = {
        {"HTTP 500 with a Fault", {SefazPeer::Modo::Fault500, "Rejeição: XML mal formado"}, "SOAP Fault (HTTP 500)"},
        {"HTML page", {SefazPeer::Modo::Html, {}}, "página HTML"},
        {"late reply", {SefazPeer::Modo::Atraso, {}}, "a SEFAZ não respondeu em 1 s (tempo limite da chamada)", 1},
        {"dropped connection", {SefazPeer::Modo::Queda, {}}, "conex"},
        {"malformed XML", {SefazPeer::Modo::XmlMalformado, {}}, "XML malformado"},
        {"no nfeResultMsg",
         {SefazPeer::Modo::Bruto,
          "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><outro/>"
          "</soap12:Body></soap12:Envelope>"},
         "sem nfeResultMsg"},
        {"XML that is not SOAP", {SefazPeer::Modo::Bruto, "<retConsStatServ/>"}, "não é um envelope SOAP"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), caso.resposta);
        // Has to come before the lambda runs, because Servico() builds a new factory there and
        // takes the options from the fixture.
        opcoes.segundosTotal = caso.segundosTotal;
        // Each request reached the peer: none of these is a request that never left.
        const Falha falha = FalhaDe([&] { Servico()->StatusServico(QStringLiteral("4.00"), QStringLiteral("<x/>")); });
        EXPECT_FALSE(falha.naoAlcancada);
        // The causes are fragments, as the message around them also carries the address checked on
        // the next line.
        EXPECT_TRUE(falha.mensagem.contains(QString::fromUtf8(caso.causa))) << falha.mensagem.toStdString();
        EXPECT_TRUE(falha.mensagem.contains(sefaz.Url(QStringLiteral("NFeStatusServico4")))) << falha.mensagem.toStdString();
    }
    // The Fault's reason is given.
    opcoes.segundosTotal = 20;
    // Scripted again because the loop left its last case in place. Here the same kind of failure
    // is caught as EBibliotecaNFe, the class Mensagem handles.
    sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Fault500, "Rejeição: XML mal formado"});
    EXPECT_TRUE(Mensagem([&] { Servico()->StatusServico({}, QStringLiteral("<x/>")); })
                    .endsWith(QStringLiteral("Rejeição: XML mal formado")));
}

// What the SOAP layer hands on, the answer reader reads: an answer it would refuse (names that
// are no XML names, which a laxer reader let through as a whole element) is a failed exchange,
// whose request did reach SEFAZ, never an answer.
TEST_F(NfeWebServiceTest, AnAnswerTheAnswerReaderRefusesIsAFailedExchange)
{
    // Gives a complete envelope around the result, so in the cases that use it the bad name is the
    // only defect.
    const auto envelope = [](const QByteArray& resultado) {
        return "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeResultMsg>"
            + resultado + "</nfeResultMsg></soap12:Body></soap12:Envelope>";
    };
    const struct
    {
        const char* nome;
        // The NUL case needs the constructor with a length, as a plain literal would end at the
        // NUL. Its 34 bytes are 10 for `<Envelope>`, 14 for `<nfeResultMsg>`, 4 for `<s m`, 1 for
        // the NUL and 5 for the rest.
        QByteArray corpo;
    } casos[] = {
        // As found from outside, the envelope left open.
        {"@ as an attribute name", "<Envelope><nfeResultMsg><retEnviNFe @=\"\"></retEnviNFe>"},
        {"NUL in an attribute name", QByteArray("<Envelope><nfeResultMsg><s m\0=\"\"/>", 34)},
        {"C0 control in an attribute name, whole envelope", envelope("<retConsStatServ a\x01=\"1\"/>")},
        {"unit separator in an attribute name", envelope("<retConsStatServ versao\x1f=\"4.00\"><cStat>107</cStat>"
                                                          "</retConsStatServ>")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Bruto, caso.corpo});
        const Falha falha = FalhaDe([&] { Servico()->StatusServico(QStringLiteral("4.00"), QStringLiteral("<x/>")); });
        EXPECT_FALSE(falha.naoAlcancada);
        EXPECT_TRUE(falha.mensagem.contains(QStringLiteral("a resposta não é um XML válido: XML mal formado")))
            << falha.mensagem.toStdString();
    }
}

// Failures before the request was on its way: it never left, and the error says so.
TEST_F(NfeWebServiceTest, TheTransportFailuresAreNamed)
{
    // A second CA the peer does not know. The provider in Fabrica hands out whatever certificate
    // it was given, so this one passes creation and is refused only in the handshake.
    PkiTeste outraAc(QStringLiteral("AC Estranha"));
    const auto estranho = outraAc.Cliente(QStringLiteral("OUTRA LTDA"), QStringLiteral("99888777000166"), 0x1A2B3C);
    const Falha outraCa =
        FalhaDe([&] { Fabrica(estranho).CriarWebService(5, 2, "SP", 35, kSerial, 2)->StatusServico({}, "<x/>"); });
    EXPECT_TRUE(outraCa.naoAlcancada);
    EXPECT_EQ(outraCa.causa, QStringLiteral("falha na conexão segura (TLS)"));
    EXPECT_TRUE(sefaz.Pedidos().empty()); // refused before a request was read

    // The peer's certificate is trusted only through the configured CA file.
    opcoes.arquivoCa = pasta.filePath(QStringLiteral("nenhum.pem"));
    const Falha semCa = FalhaDe([&] { Servico()->StatusServico({}, "<x/>"); });
    EXPECT_TRUE(semCa.naoAlcancada);
    EXPECT_TRUE(semCa.mensagem.contains(QStringLiteral("TLS"))) << semCa.mensagem.toStdString();
    // Puts the fixture's CA file back by its name in the folder; otherwise the cases below could
    // fail for the missing CA instead of their own cause.
    opcoes.arquivoCa = pasta.filePath(QStringLiteral("ca.pem"));

    // A server that takes the connection and never answers the handshake: the connection's
    // own limit runs out, and the message names it, not the call's.
    testutil::LoopbackServer mudo(std::deque<std::string>{});
    // Takes the port as the piece after the last colon of the base address and puts it into an
    // https one, so the client opens a TLS handshake with a server that has no reply to give.
    const QString mudoUrl = QStringLiteral("https://127.0.0.1:%1/ws/NFeStatusServico4").arg(mudo.baseUrl().section(u':', -1));
    // The two limits lie far apart, so a message speaking of 1 s can only come from the
    // connection's limit.
    opcoes.segundosConexao = 1;
    opcoes.segundosTotal = 30;

    // One case for each stage of connecting: the `.invalid` domain is reserved and resolves to
    // nothing, a closed port refuses the connection, and the mute server accepts it but leaves the
    // handshake hanging.
    const struct
    {
        QString url;
        const char* causa;
    } casos[] = {
        {QStringLiteral("https://sefaz.invalid/ws/NFeStatusServico4"), "servidor desconhecido"},
        {QStringLiteral("https://127.0.0.1:%1/ws/NFeStatusServico4").arg(testutil::ClosedLoopbackPort()),
         "não foi possível conectar ao servidor"},
        {mudoUrl, "a conexão com a SEFAZ não se completou em 1 s (tempo limite de conexão)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.url.toStdString());
        const TCredencialTls credencial{cliente.certificadoPem, cliente.chavePem};
        const Falha falha = FalhaDe([&] {
            // Called directly, below the factory, so each case can give its own address without an
            // endpoint file.
            platform::TrocarSoap(caso.url, QStringLiteral("NFeStatusServico4"), "<x/>", credencial, opcoes);
        });
        EXPECT_TRUE(falha.naoAlcancada) << falha.mensagem.toStdString();
        EXPECT_EQ(falha.causa, QString::fromUtf8(caso.causa));
        EXPECT_TRUE(falha.mensagem.startsWith(QStringLiteral("SEFAZ ") + caso.url)) << falha.mensagem.toStdString();
    }
}

// The thread's deadline cuts a call's own limit and names the cut one; past it nothing is sent.
TEST_F(NfeWebServiceTest, TheThreadsDeadlineBoundsEachCall)
{
    // Far above the 1.5 s deadline set below, so the deadline is what ends the late call.
    opcoes.segundosTotal = 30;
    sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Atraso, {}});
    auto servico = Servico();
    {
        // In force for this thread until the scope closes. It covers both calls made with
        // `servico`, which was created before it.
        platform::TPrazoTrocasSefaz prazo(std::chrono::steady_clock::now() + std::chrono::milliseconds(1500));
        const Falha atrasada = FalhaDe([&] { servico->StatusServico({}, "<x/>"); });
        EXPECT_FALSE(atrasada.naoAlcancada) << "the request reached the peer";
        // Accepts the time that was really left, with or without one decimal, such as "1 s" or
        // "1,4 s"; the call's own 30 s would not match.
        EXPECT_TRUE(atrasada.mensagem.contains(QRegularExpression(QStringLiteral("não respondeu em 1(,[0-9])? s"))))
            << atrasada.mensagem.toStdString();
        ASSERT_EQ(sefaz.Pedidos().size(), 1u);
        {
            // An earlier deadline of an inner scope wins; a later one does not stretch it.
            platform::TPrazoTrocasSefaz depois(std::chrono::steady_clock::now() + std::chrono::hours(1));
            // The new scope asks for an hour, yet the deadline in force must still be the outer
            // one. The bound of 2 s leaves slack for the 1.5 s and still rejects the hour.
            EXPECT_LE(*platform::TPrazoTrocasSefaz::Atual(), std::chrono::steady_clock::now() + std::chrono::seconds(2));
        }
        // Depends on the call above having used up the deadline, so no time is left when this one
        // starts.
        const Falha passada = FalhaDe([&] { servico->StatusServico({}, "<x/>"); });
        EXPECT_TRUE(passada.naoAlcancada);
        EXPECT_EQ(passada.causa, QStringLiteral("o prazo da troca com a SEFAZ se esgotou antes do envio"));
        EXPECT_EQ(sefaz.Pedidos().size(), 1u) << "nothing sent past the deadline";
    }
    // With the scope closed the thread has no deadline again; one left behind would cut the calls
    // of later tests.
    EXPECT_FALSE(platform::TPrazoTrocasSefaz::Atual().has_value());
}

TEST_F(NfeWebServiceTest, TheKeyNeverAppearsInAMessage)
{
    // A Fault puts text from the exchange into the message, which makes it a fuller message to
    // search than a bare error.
    sefaz.Roteirizar(QStringLiteral("NFeStatusServico4"), {SefazPeer::Modo::Fault500, "falha"});
    const QString mensagem = Mensagem([&] { Servico()->StatusServico({}, "<x/>"); });
    const QByteArray base64Chave = cliente.chavePem.split('\n').value(1);
    ASSERT_FALSE(base64Chave.isEmpty());
    EXPECT_FALSE(mensagem.toUtf8().contains(base64Chave));
}

TEST_F(NfeWebServiceTest, CreationChecksEnvironmentAndCredential)
{
    // The credential is a good one here, so the environment 3 is the only reason to refuse.
    EXPECT_TRUE(Mensagem([&] { Fabrica(cliente).CriarWebService(5, 3, "SP", 35, kSerial, 2); })
                    .contains(QStringLiteral("Ambiente da SEFAZ inválido: 3")));
    // A certificate the store does not hold passes through as its own class.
    EXPECT_THROW(Fabrica(cliente).CriarWebService(5, 2, "SP", 35, QStringLiteral("FFFF"), 2), ECertificadoNaoEncontrado);
    // The serial is right and the store is not: the provider receives both, and the national
    // services go through the same check.
    EXPECT_THROW(Fabrica(cliente).CriarWebServiceNacional(5, 2, 35, kSerial, 1), ECertificadoNaoEncontrado);
    // Nothing registered: the station's machine store is asked, and serves the exchange.
    QTemporaryDir repositorio;
    // Points the machine store at an empty folder. The variable belongs to the whole process, so
    // it is removed again once the store has been tried.
    qputenv("PDV_CERTIFICADOS_MAQUINA", QFile::encodeName(repositorio.path()));
    TNfeWebServiceFactory semProvedor(pasta.path());
    semProvedor.SetOpcoesTransporte(opcoes);
    // Fails while the folder is empty, and the same factory succeeds after the file is saved
    // below, so the store is looked up at each creation and not remembered.
    EXPECT_THROW(semProvedor.CriarWebService(5, 2, "SP", 35, kSerial, 2), ECertificadoNaoEncontrado);
    ASSERT_FALSE(testutil::GravarCertificadoTeste(QDir(repositorio.path()), QStringLiteral("loja.pfx"),
                                                  pki.Pkcs12(cliente, QStringLiteral("senha")), "senha")
                     .isEmpty());
    // A full exchange and not just a creation: the peer's handshake needs the private key too, so
    // both parts came out of the saved file.
    EXPECT_TRUE(semProvedor.CriarWebService(5, 2, "SP", 35, kSerial, 2)->StatusServico({}, "<x/>").startsWith(
        QStringLiteral("<retConsStatServ")));
    qunsetenv("PDV_CERTIFICADOS_MAQUINA");
    // The registered provider serves every factory without one of its own.
    TNfeWebServiceFactory::RegistrarProvedorCredencial(
        [this](const QString&, int) { return TCredencialTls{cliente.certificadoPem, cliente.chavePem}; });
    // Has no provider of its own, and the store variable is already unset, so the credential comes
    // from the registered provider.
    TNfeWebServiceFactory registrada(pasta.path());
    registrada.SetOpcoesTransporte(opcoes);
    EXPECT_TRUE(registrada.CriarWebService(5, 2, "SP", 35, kSerial, 2)->StatusServico({}, "<x/>").startsWith(
        QStringLiteral("<retConsStatServ")));
    // The registration is static and its lambda holds this fixture's `this`. An empty function
    // takes it out before the fixture is destroyed, so no later factory calls into a dead object.
    TNfeWebServiceFactory::RegistrarProvedorCredencial({});
}

} // namespace
