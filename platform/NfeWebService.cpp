/*
 * Carries a request document to a SEFAZ service and brings back the answer's text, or raises an
 * error that tells whether the request may have arrived. The factory checks the environment, gets
 * the credential and builds a service object holding a URL resolver; that object's operations go
 * through Trocar to TrocarSoap, which runs curl and hands the body to LerRespostaSoap. Two pieces
 * of state outlive a call: the thread's deadline, set by TPrazoTrocasSefaz scopes and read when a
 * call's limits are worked out, and the process-wide credential provider, read and written under a
 * mutex. ESefazNaoAlcancada is kept for calls that wrote no byte; once something may have been
 * sent, the wider EComunicacaoSefaz is raised.
 */
#include "platform/NfeWebService.h"

#include <curl/curl.h>

#include <QMutex>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <mutex>

#include "core/XMLUtils.h"
#include "platform/CertificadosDigitais.h"
#include "platform/DocumentoXml.h"
#include "platform/NfeCoreErro.h"

namespace platform {

namespace {

// The service name is appended to this prefix to form the namespace of nfeDadosMsg, so the final
// slash has to stay.
constexpr auto kNamespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

void IniciarCurl()
{
    // curl_global_init is not thread-safe.
    static std::once_flag once;
    // A second thread arriving here waits until the first one's initialisation has finished, so no
    // handle is made before it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Guards the function object behind ProvedorRegistrado. Both are local statics, built on first
// use, so a provider can be registered even while another unit's globals are still being
// constructed.
QMutex& TravaProvedor()
{
    static QMutex trava;
    return trava;
}

// Gives a reference to the shared object itself: hold TravaProvedor for as long as it is read or
// assigned.
TProvedorCredencial& ProvedorRegistrado()
{
    static TProvedorCredencial provedor;
    return provedor;
}

// Owns the handle and the header list, so the throws in TrocarSoap release both. curl keeps only a
// pointer to the list, which therefore has to last until the transfer is over.
struct Curl
{
    CURL* handle = curl_easy_init();
    curl_slist* cabecalhos = nullptr;
    ~Curl()
    {
        curl_slist_free_all(cabecalhos);
        if (handle)
            curl_easy_cleanup(handle);
    }
};

// curl's write callback, called once per piece of the body, so it appends. The piece has no
// terminating zero, hence the explicit length; returning a count other than the one received would
// make curl abort the transfer.
size_t Acumular(char* dados, size_t tamanho, size_t n, void* destino)
{
    static_cast<QByteArray*>(destino)->append(dados, static_cast<qsizetype>(tamanho * n));
    return tamanho * n;
}

// The request without its XML declaration: it goes inside another element.
QByteArray SemDeclaracao(const QString& xml)
{
    QString corpo = xml;
    // Anchored at the start, the only place XML allows a declaration: left in, it would sit in the
    // middle of the envelope and make it malformed. A request without one passes unchanged.
    static const QRegularExpression declaracao(QStringLiteral(R"(^\s*<\?xml[^>]*\?>\s*)"));
    corpo.remove(declaracao);
    return corpo.toUtf8();
}

// The time limits of one call: the settings' own, cut to the thread's deadline.
struct LimitesChamada
{
    // Both in milliseconds. Limites keeps them above zero and the connection's no longer than the
    // call's.
    long conexaoMs = 0;
    long totalMs = 0;
};

// Empty means no deadline. Being per thread, a scope opened on one thread does not shorten the
// calls of another.
thread_local std::optional<std::chrono::steady_clock::time_point> t_prazo;

// Seconds to the tenth as the operator reads them: "15 s", "0,5 s".
QString Segundos(long ms)
{
    // Rounds to the nearest tenth: 450 ms gives 5 tenths, "0,5 s"; 15000 ms gives 150, a whole
    // number of seconds, so "15 s" without the decimal.
    const long decimos = (ms + 50) / 100;
    if (decimos % 10 == 0)
        return QStringLiteral("%1 s").arg(decimos / 10);
    return QStringLiteral("%1,%2 s").arg(decimos / 10).arg(decimos % 10);
}

// Codes curl gives before the request is on its way: resolving, connecting, the TLS handshake.
bool FalhaAntesDoPedido(CURLcode rc)
{
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    // Also the code of a call that ran out of time waiting for the answer; the byte counts checked
    // by the caller tell that case apart.
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    // Send, receive and empty-reply errors land here: they can come after the request went out, so
    // its fate is unknown.
    default:
        return false;
    }
}

// Why curl failed, in the operator's words. A time-out names the limit that ran out: the
// connection's before the TLS session stood, the call's after.
QString CausaCurl(CURLcode rc, const QString& detalhe, const LimitesChamada& limites, bool conectado)
{
    QString causa;
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
        causa = QStringLiteral("servidor desconhecido");
        break;
    case CURLE_COULDNT_CONNECT:
        causa = QStringLiteral("não foi possível conectar ao servidor");
        break;
    // With limits of 15 s and 60 s, a stalled handshake is reported as 15 s and a silent server as
    // 60 s. Under a deadline with 3200 ms left both limits are 3200 ms, and the text says "3,2 s".
    case CURLE_OPERATION_TIMEDOUT:
        causa = conectado ? QStringLiteral("a SEFAZ não respondeu em %1 (tempo limite da chamada)")
                                .arg(Segundos(limites.totalMs))
                          : QStringLiteral("a conexão com a SEFAZ não se completou em %1 (tempo limite de conexão)")
                                .arg(Segundos(limites.conexaoMs));
        break;
    case CURLE_GOT_NOTHING:
        causa = QStringLiteral("conexão encerrada pelo servidor sem resposta");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        causa = QStringLiteral("falha na conexão segura (TLS)");
        break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        // Under TLS 1.3 a refused client certificate reaches the client as an alert on
        // its first read.
        causa = detalhe.contains(QStringLiteral("alert"), Qt::CaseInsensitive)
                    ? QStringLiteral("falha na conexão segura (TLS)")
                    : QStringLiteral("conexão interrompida");
        break;
    default:
        causa = QStringLiteral("falha de comunicação");
        break;
    }
    return causa;
}

// What the reply holds: the first child of nfeResultMsg, or a Fault's reason, or why it is
// neither.
struct LeituraSoap
{
    // True only when the root element's local name is Envelope; the prefix does not matter.
    bool envelope = false;
    QString resultado;   // the answer, as received
    bool temResultado = false;
    bool fault = false;
    QString motivoFault;
    // Can be set together with temResultado, when the XML breaks after the answer's closing tag.
    QString erroXml;
};

// Reads the envelope in one pass, tracking depth, and cuts the answer out of the source text by
// character offsets instead of writing it again, so its spacing, prefixes and attribute order stay
// as received. Problems are left in the fields for LerRespostaSoap to judge; nothing is raised
// here.
LeituraSoap LerSoap(const QString& texto)
{
    LeituraSoap leitura;
    QXmlStreamReader xml(texto);
    int profundidadeResultado = -1; // depth of nfeResultMsg while inside it
    int profundidade = 0;
    bool dentroFault = false;
    bool dentroMotivo = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Counted before the tests, so the root has depth 1. In Envelope, Body, nfeResultMsg,
            // answer, the last two have depths 3 and 4.
            ++profundidade;
            const auto nome = xml.name();
            if (profundidade == 1)
                leitura.envelope = nome == u"Envelope";
            // Only a direct child matches, and only the first: later siblings are skipped once
            // temResultado is set.
            if (profundidadeResultado >= 0 && profundidade == profundidadeResultado + 1 && !leitura.temResultado) {
                // The child, from its "<" to the end of its closing tag, as it stands ("<"
                // cannot occur inside a tag, so the last one before its end starts it).
                const qint64 inicio = texto.lastIndexOf(u'<', xml.characterOffset() - 1);
                // The inner loop consumes the whole child. With nivel 4, a nested element raises
                // the depth to 5 and its end brings it back to 4, which goes on; the child's own
                // end gives 3 and stops. The outer loop does not see that end tag, and the depth
                // is already right for the next token.
                const int nivel = profundidade;
                while (!xml.atEnd()) {
                    const auto t = xml.readNext();
                    if (t == QXmlStreamReader::StartElement)
                        ++profundidade;
                    else if (t == QXmlStreamReader::EndElement && --profundidade < nivel)
                        break;
                }
                // A child cut short leaves the outer loop here with temResultado still false, so a
                // partial answer is not returned.
                if (xml.hasError())
                    break;
                // The offset now stands just after the child's closing tag, so the difference is
                // the child's full length.
                leitura.resultado = texto.mid(inicio, xml.characterOffset() - inicio);
                leitura.temResultado = true;
            } else if (nome == u"nfeResultMsg") {
                profundidadeResultado = profundidade;
            } else if (nome == u"Fault") {
                // Stays set to the end of the document, so the reason is found however deep it
                // sits in the Fault.
                leitura.fault = dentroFault = true;
            } else if (dentroFault && (nome == u"Text" || nome == u"faultstring")) {
                // SOAP 1.2 puts the reason in Text, SOAP 1.1 in faultstring; both are read.
                dentroMotivo = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Compared before the depth goes down, while it is still that of the element being
            // closed.
            if (profundidade == profundidadeResultado)
                profundidadeResultado = -1;
            --profundidade;
            dentroMotivo = false;
        } else if (token == QXmlStreamReader::Characters && dentroMotivo) {
            // The reader may deliver one text in several tokens, so the pieces are joined.
            leitura.motivoFault += xml.text();
        }
    }
    if (xml.hasError())
        leitura.erroXml = xml.errorString();
    leitura.motivoFault = leitura.motivoFault.simplified();
    return leitura;
}

// Either sign is enough: a text/html content type, whatever the body, or a body that opens like a
// page.
bool PareceHtml(const QByteArray& corpo, const QByteArray& tipo)
{
    if (tipo.toLower().contains("text/html"))
        return true;
    // Looking at the first 512 bytes keeps the test cheap on long answers; the last comparison
    // finds an html tag preceded by a comment or a declaration.
    const QByteArray inicio = corpo.left(512).trimmed().toLower();
    return inicio.startsWith("<!doctype html") || inicio.startsWith("<html") || inicio.contains("<html");
}

// The station's own certificate stores (ECertificadoNaoEncontrado when the serial is not there).
TCredencialTls DoRepositorio(const QString& serial, int loja)
{
    const TCertificadoA1 certificado = CarregarCertificado(serial, loja);
    return TCredencialTls{certificado.CertificadoPem(), certificado.ChavePem()};
}

// The settings' limits cut to the thread's deadline; none left: the call does not start.
LimitesChamada Limites(const TOpcoesTransporte& opcoes, const QString& onde)
{
    // At least one second each: curl takes a zero time-out as no limit of the caller's, so a zero
    // or negative setting must not reach it.
    LimitesChamada limites{std::max(1, opcoes.segundosConexao) * 1000L, std::max(1, opcoes.segundosTotal) * 1000L};
    if (t_prazo) {
        const auto restante =
            std::chrono::duration_cast<std::chrono::milliseconds>(*t_prazo - std::chrono::steady_clock::now()).count();
        // Zero counts as run out, also because curl would read a total of 0 ms as unlimited.
        // Nothing has been sent, hence ESefazNaoAlcancada.
        if (restante <= 0) {
            const QString causa = QStringLiteral("o prazo da troca com a SEFAZ se esgotou antes do envio");
            throw ESefazNaoAlcancada(QStringLiteral("%1: %2").arg(onde, causa), causa);
        }
        limites.totalMs = std::min<long>(limites.totalMs, restante);
    }
    // The total includes connecting. With settings of 15 s and 60 s and 10 s left, both limits
    // become 10 s.
    limites.conexaoMs = std::min(limites.conexaoMs, limites.totalMs);
    return limites;
}

} // namespace

TPrazoTrocasSefaz::TPrazoTrocasSefaz(std::chrono::steady_clock::time_point fim) : m_anterior(t_prazo)
{
    // A scope can only shorten the time: inside one ending in 30 s, a request for 60 s keeps the
    // 30 s.
    t_prazo = m_anterior ? std::min(*m_anterior, fim) : fim;
}

TPrazoTrocasSefaz::~TPrazoTrocasSefaz()
{
    // Puts back what the constructor found, so scopes must end in reverse order and on the thread
    // that opened them.
    t_prazo = m_anterior;
}

std::optional<std::chrono::steady_clock::time_point> TPrazoTrocasSefaz::Atual()
{
    return t_prazo;
}

QString TrocarSoap(const QString& url, const QString& servico, const QString& xml, const TCredencialTls& credencial,
                   const TOpcoesTransporte& opcoes)
{
    const QString onde = QStringLiteral("SEFAZ %1 (%2)").arg(url, servico);
    // Worked out before curl is touched, so a deadline already past raises without opening a
    // connection.
    const LimitesChamada limites = Limites(opcoes, onde);
    IniciarCurl();
    Curl curl;
    if (!curl.handle) {
        const QString causa = QStringLiteral("não foi possível preparar a comunicação");
        throw ESefazNaoAlcancada(QStringLiteral("%1: %2").arg(onde, causa), causa);
    }

    // The request goes in as markup, not escaped, so it must be well-formed. The buffer also has
    // to live until the transfer ends: curl does not copy what CURLOPT_POSTFIELDS points to.
    const QByteArray envelope =
        QByteArray(R"(<soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Body>)")
        + "<nfeDadosMsg xmlns=\"" + kNamespaceWsdl + servico.toUtf8() + "\">" + SemDeclaracao(xml)
        + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    const QByteArray endereco = url.toUtf8();
    const QByteArray arquivoCa = opcoes.arquivoCa.toUtf8();
    const QByteArray proxy = opcoes.proxy.toUtf8();
    // The append returns the list's head, which is stored back so that the destructor frees the
    // whole list.
    curl.cabecalhos = curl_slist_append(curl.cabecalhos, "Content-Type: application/soap+xml; charset=utf-8");
    curl.cabecalhos = curl_slist_append(curl.cabecalhos, "Expect:"); // no 100-continue round trip

    QByteArray resposta;
    QByteArray tipoResposta;
    // Starts empty, so that an error for which curl writes no text can be recognised and described
    // by curl_easy_strerror instead.
    char erro[CURL_ERROR_SIZE] = {};
    CURL* h = curl.handle;
    curl_easy_setopt(h, CURLOPT_URL, endereco.constData());
    // A URL with another scheme fails as an unsupported protocol before connecting, so neither
    // request nor credential travels in clear.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, envelope.constData());
    // Given explicitly so that curl sends exactly these bytes instead of measuring up to a
    // terminating zero.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(envelope.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, curl.cabecalhos);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Acumular);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &resposta);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);
    // The credential from memory: curl copies the blobs, the key never touches a file.
    curl_blob certificado{const_cast<char*>(credencial.certificadoPem.constData()),
                          static_cast<size_t>(credencial.certificadoPem.size()), CURL_BLOB_COPY};
    curl_blob chave{const_cast<char*>(credencial.chavePem.constData()),
                    static_cast<size_t>(credencial.chavePem.size()), CURL_BLOB_COPY};
    curl_easy_setopt(h, CURLOPT_SSLCERT_BLOB, &certificado);
    curl_easy_setopt(h, CURLOPT_SSLCERTTYPE, "PEM");
    curl_easy_setopt(h, CURLOPT_SSLKEY_BLOB, &chave);
    curl_easy_setopt(h, CURLOPT_SSLKEYTYPE, "PEM");
    if (!arquivoCa.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, arquivoCa.constData());
    // An empty proxy turns off the environment's proxy variables.
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limites.conexaoMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limites.totalMs);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L); // time-outs without signals: safe on any thread

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        // The TLS session stood (https) once its handshake time is set.
        curl_off_t handshake = 0;
        // Stays zero when the handshake did not complete, which makes CausaCurl blame the
        // connection limit for a time-out.
        curl_easy_getinfo(h, CURLINFO_APPCONNECT_TIME_T, &handshake);
        // curl's own text goes after the cause.
        const QString detalhe = QString::fromUtf8(*erro ? erro : curl_easy_strerror(rc)).trimmed();
        const QString causa = CausaCurl(rc, detalhe, limites, handshake > 0);
        const QString mensagem = QStringLiteral("%1: %2 (%3)").arg(onde, causa, detalhe);
        // Whatever the code, a request of which some byte was written may have reached SEFAZ.
        long escritos = 0;
        curl_off_t corpo = 0;
        curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &escritos);
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &corpo);
        // Both tests are needed. A time-out while waiting for the answer has a listed code but
        // bytes written; a connection lost on a read has an unlisted code. Both go on to
        // EComunicacaoSefaz, so the caller does not take the request as unsent.
        if (escritos == 0 && corpo == 0 && FalhaAntesDoPedido(rc))
            throw ESefazNaoAlcancada(mensagem, causa);
        throw EComunicacaoSefaz(mensagem);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The text belongs to the handle and is null when the reply has no content type, so it is
    // copied, or left empty, before the handle goes.
    char* tipo = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &tipo);
    tipoResposta = tipo ? QByteArray(tipo) : QByteArray();

    return LerRespostaSoap(resposta, tipoResposta, status, onde);
}

// The order of the checks picks the most telling message: a page is named as such before its XML
// is found broken, and a Fault before its HTTP status.
QString LerRespostaSoap(const QByteArray& corpo, const QByteArray& tipo, long status, const QString& onde)
{
    if (PareceHtml(corpo, tipo))
        throw EComunicacaoSefaz(QStringLiteral("%1: o servidor respondeu com uma página HTML, não SOAP (HTTP %2)")
                                    .arg(onde)
                                    .arg(status));
    const LeituraSoap leitura = LerSoap(QString::fromUtf8(corpo));
    // Ahead of the status test because SOAP sends Faults with an HTTP error status such as 500;
    // tested later, the reason would be lost behind the number.
    if (leitura.fault) {
        throw EComunicacaoSefaz(QStringLiteral("%1: SOAP Fault (HTTP %2): %3")
                                    .arg(onde)
                                    .arg(status)
                                    .arg(leitura.motivoFault.isEmpty() ? QStringLiteral("sem motivo") : leitura.motivoFault));
    }
    if (status != 200)
        throw EComunicacaoSefaz(QStringLiteral("%1: HTTP %2").arg(onde).arg(status));
    // A break in the XML matters only if it came before the answer was complete; an answer already
    // cut out whole goes on to the checks below.
    if (!leitura.erroXml.isEmpty() && !leitura.temResultado)
        throw EComunicacaoSefaz(QStringLiteral("%1: resposta com XML malformado (%2)").arg(onde, leitura.erroXml));
    if (!leitura.envelope)
        throw EComunicacaoSefaz(QStringLiteral("%1: a resposta não é um envelope SOAP").arg(onde));
    if (!leitura.temResultado)
        throw EComunicacaoSefaz(QStringLiteral("%1: resposta sem nfeResultMsg").arg(onde));
    // The answer reader's own reading decides: an answer it would refuse is no answer, and the
    // exchange's fate is left to the situation query.
    try {
        // Built only to see whether it parses; the object is dropped and the received text is what
        // gets returned.
        const TDocumentoXml resultado(leitura.resultado);
    } catch (const core::EXmlDocumentError& e) {
        throw EComunicacaoSefaz(QStringLiteral("%1: a resposta não é um XML válido: %2").arg(onde, e.message()));
    }
    return leitura.resultado;
}

namespace {

// What both service classes share. They inherit it privately, so callers holding an interface
// pointer cannot reach Trocar or the credential.
class TWebServiceSoap
{
public:
    TWebServiceSoap(std::function<QString(const QString&)> url, TCredencialTls credencial, TOpcoesTransporte opcoes)
        : m_url(std::move(url)), m_credencial(std::move(credencial)), m_opcoes(std::move(opcoes))
    {
    }
    // Writes zeros over the key held here when the service is destroyed. It runs through the
    // interfaces' virtual destructors, since the factory hands out interface pointers.
    ~TWebServiceSoap() { m_credencial.chavePem.fill('\0'); }

protected:
    // The URL is looked up on each call, before anything is sent, so a service without an endpoint
    // raises from the operation and not when the object is created.
    QString Trocar(const QString& servico, const QString& xml)
    {
        return TrocarSoap(m_url(servico), servico, xml, m_credencial, m_opcoes);
    }

private:
    std::function<QString(const QString&)> m_url; // service → URL, raising when none
    TCredencialTls m_credencial;
    TOpcoesTransporte m_opcoes;
};

// Each operation supplies only its service name, which serves both as the key of the URL lookup
// and as the end of the WSDL namespace, so a change to it affects both. The data version argument
// is not used.
class TNfeWebServiceSoap final : public INfeWebService, private TWebServiceSoap
{
public:
    using TWebServiceSoap::TWebServiceSoap;
    QString StatusServico(const QString&, const QString& xml) override { return Trocar(QStringLiteral("NFeStatusServico4"), xml); }
    QString Autorizacao(const QString&, const QString& xml) override { return Trocar(QStringLiteral("NFeAutorizacao4"), xml); }
    QString RetAutorizacao(const QString&, const QString& xml) override
    {
        return Trocar(QStringLiteral("NFeRetAutorizacao4"), xml);
    }
    QString ConsultaProtocolo(const QString&, const QString& xml) override
    {
        return Trocar(QStringLiteral("NFeConsultaProtocolo4"), xml);
    }
    QString Inutilizacao(const QString&, const QString& xml) override { return Trocar(QStringLiteral("NFeInutilizacao4"), xml); }
    QString ConsultaCadastro(const QString&, const QString& xml) override
    {
        return Trocar(QStringLiteral("CadConsultaCadastro4"), xml);
    }
    QString RecepcaoEvento(const QString&, const QString& xml) override
    {
        return Trocar(QStringLiteral("NFeRecepcaoEvento4"), xml);
    }
};

// The event service has the same name as in TNfeWebServiceSoap; what differs is the URL resolver,
// which looks only at the environment and the service.
class TNfeWebServiceNacionalSoap final : public INfeWebServiceNacional, private TWebServiceSoap
{
public:
    using TWebServiceSoap::TWebServiceSoap;
    QString RecepcaoEvento(const QString&, const QString& xml) override
    {
        return Trocar(QStringLiteral("NFeRecepcaoEvento4"), xml);
    }
    QString DownloadNFe(const QString&, const QString& xml) override { return Trocar(QStringLiteral("NFeDistribuicaoDFe"), xml); }
    QString ConsultaGTIN(const QString&, const QString& xml) override { return Trocar(QStringLiteral("ccgConsGTIN"), xml); }
};

void ExigirAmbiente(int ambiente)
{
    if (ambiente != 1 && ambiente != 2)
        throw EBibliotecaNFe(QStringLiteral("Ambiente da SEFAZ inválido: %1 (1 produção, 2 homologação)").arg(ambiente));
}

} // namespace

TNfeWebServiceFactory::TNfeWebServiceFactory(const QString& pastaServicos) : m_servicos(pastaServicos) {}

void TNfeWebServiceFactory::RegistrarProvedorCredencial(TProvedorCredencial provedor)
{
    // Held during the assignment so that Credencial cannot copy a half-replaced function. Services
    // already created keep the credential they were given.
    QMutexLocker trava(&TravaProvedor());
    ProvedorRegistrado() = std::move(provedor);
}

void TNfeWebServiceFactory::SetProvedorCredencial(TProvedorCredencial provedor)
{
    // An empty function gives the turn back to the registered provider.
    m_provedor = std::move(provedor);
}

void TNfeWebServiceFactory::SetOpcoesTransporte(const TOpcoesTransporte& opcoes)
{
    // Copied into a service when it is created, so a change here reaches only those created
    // afterwards.
    m_opcoes = opcoes;
}

// The factory's own provider comes first, then the registered one, then the station's stores. An
// error from the chosen source is passed on, with no attempt at the next.
TCredencialTls TNfeWebServiceFactory::Credencial(const QString& serial, int loja) const
{
    TProvedorCredencial provedor = m_provedor;
    if (!provedor) {
        QMutexLocker trava(&TravaProvedor());
        // Copied under the lock and called after its release: a slow provider does not hold up
        // other threads, and one that registers another provider does not deadlock on this
        // non-recursive mutex.
        provedor = ProvedorRegistrado();
    }
    return provedor ? provedor(serial, loja) : DoRepositorio(serial, loja);
}

std::unique_ptr<INfeWebService> TNfeWebServiceFactory::Criar(TModeloDfe modelo, int ambiente, const QString& ufSefaz,
                                                             const QString& serial, int loja)
{
    // Checked first, so a wrong environment raises before the authoriser is looked up or a
    // certificate store is opened.
    ExigirAmbiente(ambiente);
    const QString autorizador = m_servicos.Autorizador(modelo, ufSefaz);
    TCredencialTls credencial = Credencial(serial, loja);
    // Everything is captured by value, with no reference to the factory, so the service can
    // outlive it.
    auto url = [servicos = m_servicos, autorizador, modelo, ambiente](const QString& servico) {
        return servicos.Url(autorizador, modelo, ambiente, servico);
    };
    return std::make_unique<TNfeWebServiceSoap>(std::move(url), std::move(credencial), m_opcoes);
}

// The unnamed code and state parameters have no effect; this method and the next differ only in
// the model they pass on.
std::unique_ptr<INfeWebService> TNfeWebServiceFactory::CriarWebService(int, int ambiente, const QString& ufSefaz, int,
                                                                       const QString& serial, int loja)
{
    return Criar(TModeloDfe::NFCe, ambiente, ufSefaz, serial, loja);
}

std::unique_ptr<INfeWebService> TNfeWebServiceFactory::CriarWebServiceNFe(int, int ambiente, const QString& ufSefaz,
                                                                          int, const QString& serial, int loja)
{
    return Criar(TModeloDfe::NFe, ambiente, ufSefaz, serial, loja);
}

// No authoriser is looked up here: the URL depends on the environment and the service alone.
std::unique_ptr<INfeWebServiceNacional> TNfeWebServiceFactory::CriarWebServiceNacional(int, int ambiente, int,
                                                                                       const QString& serial, int loja)
{
    ExigirAmbiente(ambiente);
    TCredencialTls credencial = Credencial(serial, loja);
    auto url = [servicos = m_servicos, ambiente](const QString& servico) {
        return servicos.UrlNacional(ambiente, servico);
    };
    return std::make_unique<TNfeWebServiceNacionalSoap>(std::move(url), std::move(credencial), m_opcoes);
}

} // namespace platform
