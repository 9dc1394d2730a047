#pragma once
// A loopback SEFAZ for the tests of the NF-e library and its callers (CMake: link
// pdv_sefaz_peer).
//
//     testutil::PkiTeste pki;
//     testutil::SefazPeer sefaz(pki);               // HTTPS on 127.0.0.1, clients of pki's CA
//     sefaz.EscreverServicos(pasta);                // a DfeNFeServicos.ini pointing here
//     sefaz.Roteirizar("NFeStatusServico4", {.modo = testutil::SefazPeer::Modo::Html});
//     ... exchange ...
//     const auto pedidos = sefaz.Pedidos();          // what arrived, in order
//
// One connection at a time in a thread of its own. The TLS handshake demands a client
// certificate issued by the test CA; any other client is refused there. Each service has
// its path "/ws/<service>"; an unscripted one answers HTTP 500 with a SOAP Fault, except the
// status service, which answers a retConsStatServ (cStat 107, with "ç" in xMotivo).
#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testutil {

class PkiTeste;

class SefazPeer
{
public:
    enum class Modo {
        Corpo,        // HTTP 200, `corpo` inside soap12 Body/nfeResultMsg
        Bruto,        // HTTP 200, `corpo` as the whole body
        Fault500,     // HTTP 500 with a SOAP 1.2 Fault whose reason is `corpo`
        Html,         // HTTP 200 with an HTML page
        Atraso,       // never answers; holds the connection until the client leaves
        Queda,        // reads the request and closes the connection without a word
        XmlMalformado // HTTP 200, an envelope cut in the middle
    };
    struct Resposta
    {
        Modo modo = Modo::Corpo;
        QByteArray corpo;
    };
    struct Pedido
    {
        QString caminho;        // the request path
        QString contentType;    // as sent (the SOAP 1.2 action travels in it, when given)
        QByteArray corpo;       // the envelope as sent
        QString titularCliente; // the client certificate's subject common name
    };

    static inline const QByteArray kStatusPadrao = QByteArrayLiteral(
        "<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
        "<verAplic>PEER-1.0</verAplic><cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo><cUF>35</cUF>"
        "<dhRecbto>2026-01-02T10:20:30-03:00</dhRecbto><tMed>1</tMed></retConsStatServ>");

    explicit SefazPeer(PkiTeste& pki);
    ~SefazPeer();
    SefazPeer(const SefazPeer&) = delete;
    SefazPeer& operator=(const SefazPeer&) = delete;

    int Porta() const { return m_porta; }
    QString Url(const QString& servico) const;
    // The answer of a service from now on.
    void Roteirizar(const QString& servico, Resposta resposta);
    std::vector<Pedido> Pedidos() const;
    // A DfeNFeServicos.ini in that folder sending every state, model and environment, and
    // the national environment, to this peer.
    void EscreverServicos(const QString& pasta) const;
    // The test CA as "ca.pem" in that folder, as a station would configure it; its path.
    QString EscreverCa(const QString& pasta) const;

private:
    struct Tls;
    void Servir();
    void Atender(int cliente);

    std::unique_ptr<Tls> m_tls;
    int m_escuta = -1;
    int m_porta = 0;
    std::thread m_thread;
    std::atomic<bool> m_parar{false};
    mutable std::mutex m_trava;
    std::map<QString, Resposta> m_roteiro;
    QByteArray m_caPem;
    std::vector<Pedido> m_pedidos;
};

} // namespace testutil
