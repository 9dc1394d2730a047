/*
 * Serves HTTPS on a loopback port, demands a client certificate, and answers SOAP calls from a
 * script or a simulated tax authority. The constructor prepares the TLS context and the listening
 * socket, then starts a thread in which Servir accepts one client at a time and hands it to
 * Atender. Atender reads the request, records it, chooses the answer by the last segment of the
 * path, and writes, delays or drops it. The script, the recorded requests and the simulation are
 * shared between that thread and the test under m_trava, while the atomic m_parar ends the waiting
 * loops when the peer is destroyed.
 */
#include "tests/platform/SefazPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <csignal>
#include <stdexcept>

#include "tests/platform/PkiTeste.h"

namespace testutil {

namespace {

// Each name is both a key in the services file and the last segment of the URL, by which Atender
// finds the script.
const char* const kServicos[] = {"NFeStatusServico4",     "NFeAutorizacao4",  "NFeRetAutorizacao4",
                                 "NFeConsultaProtocolo4", "NFeInutilizacao4", "CadConsultaCadastro4",
                                 "NFeRecepcaoEvento4",    "NFeDistribuicaoDFe", "ccgConsGTIN"};

// The caller names T and passes the matching OpenSSL PEM reader; the object returned belongs to
// the caller, who must free it. Unreadable PEM throws, so the result is not null.
template <typename T, typename Ler>
T* DoPem(const QByteArray& pem, Ler ler)
{
    // The BIO reads the bytes of pem in place without copying them, so pem has to outlive it.
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    T* objeto = ler(bio, nullptr, nullptr, nullptr);
    // Freed before the check, so that the throw below does not leak it.
    BIO_free(bio);
    if (!objeto)
        throw std::runtime_error("sefaz peer: PEM not read");
    return objeto;
}

// The body goes in unescaped, so it must be an XML fragment without a declaration of its own.
QByteArray Envelope(const QByteArray& corpo)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
           + corpo + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

QByteArray Fault(const QByteArray& motivo)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault><soap:Code><soap:Value>"
           "soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">"
           + motivo + "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

// Content-Length counts bytes, not characters: "ç" in UTF-8 adds two. The connection is announced
// as closing because Atender serves one request on each.
QByteArray Http(int status, const char* frase, const char* tipo, const QByteArray& corpo)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " " + frase + "\r\nContent-Type: " + tipo
           + "\r\nContent-Length: " + QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
}

} // namespace

struct SefazPeer::Tls
{
    SSL_CTX* contexto = nullptr;
    // SSL_CTX_free accepts null, so a constructor that throws before the context exists still
    // unwinds properly.
    ~Tls() { SSL_CTX_free(contexto); }
};

SefazPeer::SefazPeer(PkiTeste& pki) : m_tls(std::make_unique<Tls>()), m_caPem(pki.CaPem())
{
    // Writes to a client that has gone away must fail, not stop the test program.
    std::signal(SIGPIPE, SIG_IGN);
    const TCertificadoTeste servidor = pki.Servidor();
    X509* certificado = DoPem<X509>(servidor.certificadoPem, PEM_read_bio_X509);
    EVP_PKEY* chave = DoPem<EVP_PKEY>(servidor.chavePem, PEM_read_bio_PrivateKey);
    X509* ca = DoPem<X509>(pki.CaPem(), PEM_read_bio_X509);
    m_tls->contexto = SSL_CTX_new(TLS_server_method());
    // The CA is registered twice for different ends: the store verifies the client's certificate,
    // while the client CA list holds the names sent to the client so that it can pick a
    // certificate.
    const bool ok = m_tls->contexto && SSL_CTX_use_certificate(m_tls->contexto, certificado) == 1
                    && SSL_CTX_use_PrivateKey(m_tls->contexto, chave) == 1
                    && X509_STORE_add_cert(SSL_CTX_get_cert_store(m_tls->contexto), ca) == 1
                    && SSL_CTX_add_client_CA(m_tls->contexto, ca) == 1;
    // The context holds references of its own by now, so these are released before the check and
    // do not leak on failure.
    X509_free(certificado);
    EVP_PKEY_free(chave);
    X509_free(ca);
    if (!ok)
        throw std::runtime_error("sefaz peer: TLS context not made");
    // TLS 1.2 at most, as the SEFAZ servers speak: a client of another CA, or none, is
    // refused in the handshake itself.
    SSL_CTX_set_max_proto_version(m_tls->contexto, TLS1_2_VERSION);
    // SSL_VERIFY_PEER alone would let in a client that sends no certificate. Under TLS 1.3 the
    // client finishes its side before the server has judged the certificate, so a refusal would
    // show up at a later read.
    SSL_CTX_set_verify(m_tls->contexto, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);

    m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = 0; // a free port
    if (::bind(m_escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 || ::listen(m_escuta, 8) != 0)
        throw std::runtime_error("sefaz peer: bind/listen failed");
    socklen_t tamanho = sizeof endereco;
    ::getsockname(m_escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    // Set before the thread starts and not changed afterwards, so Porta and Url read it without
    // the lock.
    m_porta = ntohs(endereco.sin_port);
    // Started last, in the body, when the members declared after m_thread, such as m_parar and
    // m_trava, are already built.
    m_thread = std::thread([this] { Servir(); });
}

SefazPeer::~SefazPeer()
{
    // The flag goes first, or the join would not return; the listening socket is closed after the
    // join because Servir polls it until then.
    m_parar = true;
    m_thread.join();
    ::close(m_escuta);
}

QString SefazPeer::Url(const QString& servico) const
{
    return QStringLiteral("https://127.0.0.1:%1/ws/%2").arg(m_porta).arg(servico);
}

// Replaces any earlier script of that service. A request whose answer was already chosen keeps its
// own copy.
void SefazPeer::Roteirizar(const QString& servico, Resposta resposta)
{
    std::lock_guard trava(m_trava);
    m_roteiro[servico] = std::move(resposta);
}

std::vector<SefazPeer::Pedido> SefazPeer::Pedidos() const
{
    std::lock_guard trava(m_trava);
    return m_pedidos;
}

// Writes nine services into each of six sections, 54 addresses in all. A name in desvios that is
// not in kServicos has no effect.
void SefazPeer::EscreverServicos(const QString& pasta, const std::map<QString, int>& desvios) const
{
    QByteArray ini = "[Autorizadores.NFCe]\n*=PEER\n[Autorizadores.NFe]\n*=PEER\n";
    for (const char* secao : {"PEER.NFCe.1", "PEER.NFCe.2", "PEER.NFe.1", "PEER.NFe.2", "AN.1", "AN.2"}) {
        ini += QByteArray("[") + secao + "]\n";
        for (const char* servico : kServicos) {
            const QString nome = QString::fromLatin1(servico);
            const auto desvio = desvios.find(nome);
            const QString url = desvio == desvios.end()
                                    ? Url(nome)
                                    : QStringLiteral("https://127.0.0.1:%1/ws/%2").arg(desvio->second).arg(nome);
            ini += QByteArray(servico) + "=" + url.toUtf8() + "\n";
        }
    }
    QFile arquivo(QDir(pasta).filePath(QStringLiteral("DfeNFeServicos.ini")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(ini) != ini.size())
        throw std::runtime_error("sefaz peer: services file not written");
}

QString SefazPeer::EscreverCa(const QString& pasta) const
{
    QFile arquivo(QDir(pasta).filePath(QStringLiteral("ca.pem")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(m_caPem) != m_caPem.size())
        throw std::runtime_error("sefaz peer: CA file not written");
    return arquivo.fileName();
}

// The status service is not in the list and keeps its default answer. A later Roteirizar on one of
// these takes just that service out of the simulation.
void SefazPeer::SimularSefaz()
{
    for (const char* servico :
         {"NFeAutorizacao4", "NFeRetAutorizacao4", "NFeConsultaProtocolo4", "NFeRecepcaoEvento4", "NFeInutilizacao4"})
        Roteirizar(QString::fromLatin1(servico), {Modo::Sefaz, {}});
}

void SefazPeer::DefinirCsc(int idToken, const QString& csc)
{
    // The simulation is reached under this lock throughout the class, because Atender uses it from
    // the other thread.
    std::lock_guard trava(m_trava);
    m_simulada.DefinirCsc(idToken, csc);
}

void SefazPeer::DecidirAutorizacao(const QString& cStat, const QString& xMotivo)
{
    std::lock_guard trava(m_trava);
    m_simulada.DecidirAutorizacao(cStat, xMotivo);
}

void SefazPeer::RecusarLote(const QString& cStat, const QString& xMotivo)
{
    std::lock_guard trava(m_trava);
    m_simulada.RecusarLote(cStat, xMotivo);
}

std::vector<SefazPeer::NotaAutorizada> SefazPeer::Notas() const
{
    std::lock_guard trava(m_trava);
    return m_simulada.Notas();
}

void SefazPeer::Servir()
{
    while (!m_parar) {
        pollfd p{m_escuta, POLLIN, 0};
        // A bare accept would block and miss m_parar; the 50 ms limit brings the loop back to look
        // at it.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int cliente = ::accept(m_escuta, nullptr, nullptr);
        if (cliente < 0)
            continue;
        // Served in this same thread, so a client that is held or delayed keeps the next one
        // waiting in the listen queue.
        Atender(cliente);
        ::close(cliente);
    }
}

void SefazPeer::Atender(int cliente)
{
    // Nothing here may wait for more than ten seconds, and a stopping peer stops at once.
    auto esperar = [&](SSL* ssl) {
        // 200 turns of 50 ms make the ten seconds.
        for (int volta = 0; volta < 200; ++volta) {
            if (m_parar)
                return false;
            pollfd p{cliente, POLLIN, 0};
            // Bytes that OpenSSL has already decrypted do not show in poll, so SSL_pending is
            // asked first; otherwise the rest of a record larger than the read buffer could wait
            // in vain.
            if ((ssl && SSL_pending(ssl) > 0) || ::poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    };
    SSL* ssl = SSL_new(m_tls->contexto);
    SSL_set_fd(ssl, cliente);
    struct Liberar
    {
        SSL* ssl;
        // Runs on every return below. SSL_set_fd does not hand over the descriptor, so Servir
        // still closes the socket itself.
        ~Liberar() { SSL_free(ssl); }
    } liberar{ssl};
    // The handshake on a blocking socket, bounded by the receive time-out.
    timeval limite{10, 0};
    ::setsockopt(cliente, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
    // A client refused here leaves no entry in m_pedidos. The error queue belongs to the thread
    // and is emptied so that nothing carries over to the next connection.
    if (SSL_accept(ssl) != 1) {
        ERR_clear_error();
        return;
    }
    QByteArray entrada;
    qsizetype fimCabecalho = -1;
    qsizetype tamanhoCorpo = 0;
    // With the blank line found at offset 200 and a Content-Length of 500, reading goes on until
    // 200 + 4 + 500 = 704 bytes are in. Without that header the body counts as empty.
    while (fimCabecalho < 0 || entrada.size() < fimCabecalho + 4 + tamanhoCorpo) {
        if (!esperar(ssl))
            return;
        char bloco[8192];
        const int n = SSL_read(ssl, bloco, sizeof bloco);
        if (n <= 0) {
            ERR_clear_error();
            return;
        }
        entrada.append(bloco, n);
        // The whole buffer is searched again after each read, since the blank line may be split
        // between two of them; once it is found, the headers are parsed a single time.
        if (fimCabecalho < 0 && (fimCabecalho = entrada.indexOf("\r\n\r\n")) >= 0) {
            for (const QByteArray& linha : entrada.left(fimCabecalho).split('\n'))
                if (linha.toLower().startsWith("content-length:"))
                    tamanhoCorpo = linha.mid(15).trimmed().toLongLong();
        }
    }
    const QList<QByteArray> linhas = entrada.left(fimCabecalho).split('\n');
    Pedido pedido;
    pedido.caminho = QString::fromUtf8(linhas.value(0).split(' ').value(1));
    for (const QByteArray& linha : linhas)
        if (linha.toLower().startsWith("content-type:"))
            pedido.contentType = QString::fromUtf8(linha.mid(13).trimmed());
    pedido.corpo = entrada.mid(fimCabecalho + 4, tamanhoCorpo);
    pedido.chegada = std::chrono::steady_clock::now();
    if (X509* cert = SSL_get1_peer_certificate(ssl)) {
        char nome[512] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, nome, sizeof nome);
        pedido.titularCliente = QString::fromUtf8(nome);
        X509_free(cert);
    }
    const QString servico = pedido.caminho.section(u'/', -1);
    Resposta resposta{Modo::Fault500, "Serviço não roteirizado no par de teste"};
    {
        std::lock_guard trava(m_trava);
        // Recorded before any answer goes out, so a client that has its answer finds the request
        // in Pedidos(), and dropped requests are listed too.
        m_pedidos.push_back(pedido);
        // The script is looked up before the default, so the status service can be scripted as
        // well.
        if (const auto it = m_roteiro.find(servico); it != m_roteiro.end())
            resposta = it->second;
        else if (servico == u"NFeStatusServico4")
            resposta = {Modo::Corpo, kStatusPadrao};
        if (resposta.modo == Modo::Sefaz || resposta.modo == Modo::SefazQueda) {
            // SEFAZ acts before the answer is lost or late.
            if (const auto retorno = m_simulada.Responder(servico, pedido.corpo))
                resposta.corpo = *retorno;
            else
                resposta = {Modo::Fault500, "Serviço não simulado no par de teste", resposta.atrasoMs};
        }
    }
    // Waits outside the lock, so the test can go on calling the peer, and in steps of 10 ms so
    // that stopping cuts the delay short.
    for (int espera = 0; espera < resposta.atrasoMs && !m_parar; espera += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QByteArray saida;
    switch (resposta.modo) {
    case Modo::Corpo:
    case Modo::Sefaz:
        saida = Http(200, "OK", "application/soap+xml; charset=utf-8", Envelope(resposta.corpo));
        break;
    case Modo::Bruto:
        saida = Http(200, "OK", "application/soap+xml; charset=utf-8", resposta.corpo);
        break;
    case Modo::Fault500:
        saida = Http(500, "Internal Server Error", "application/soap+xml; charset=utf-8", Fault(resposta.corpo));
        break;
    case Modo::Html:
        saida = Http(200, "OK", "text/html; charset=utf-8",
                     "<!DOCTYPE html><html><head><title>Manutenção</title></head><body>Em manutenção</body></html>");
        break;
    case Modo::XmlMalformado: {
        // Content-Length is taken from the half that is sent, so the HTTP answer is complete and
        // just the XML is broken.
        const QByteArray envelope = Envelope(kStatusPadrao);
        saida = Http(200, "OK", "application/soap+xml; charset=utf-8", envelope.left(envelope.size() / 2));
        break;
    }
    case Modo::Atraso:
        // Whatever else the client sends is discarded. About ten seconds of silence also end the
        // loop, so the connection does not stay open for good.
        while (esperar(ssl)) {
            char resto[256];
            if (SSL_read(ssl, resto, sizeof resto) <= 0)
                break; // the client gave up
        }
        ERR_clear_error();
        return;
    case Modo::Queda:
    case Modo::SefazQueda:
        // Returns without SSL_shutdown, so the client sees the connection end with neither an HTTP
        // answer nor a TLS close notice.
        return;
    }
    SSL_write(ssl, saida.constData(), static_cast<int>(saida.size()));
    SSL_shutdown(ssl);
}

} // namespace testutil
