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
//
// SimularSefaz() has the peer play SEFAZ for authorisation, receipt, situation, events and
// voiding (SefazSimulada.h): each request checked as SEFAZ does, what it authorised kept.
//
//     sefaz.SimularSefaz();
//     sefaz.DefinirCsc(1, csc);                     // the QR codes' hashes are checked
//     sefaz.DecidirAutorizacao("302", "Uso Denegado : ...");  // the next good notes
#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/platform/SefazSimulada.h"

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
        XmlMalformado, // HTTP 200, an envelope cut in the middle
        Sefaz,         // HTTP 200, the simulated SEFAZ's answer
        SefazQueda     // simulated (the note kept, the event registered) and then dropped without a word
    };
    struct Resposta
    {
        Modo modo = Modo::Corpo;
        QByteArray corpo = {};
        int atrasoMs = 0; // waits that long before answering, in any mode
    };
    using NotaAutorizada = SefazSimulada::NotaAutorizada;
    struct Pedido
    {
        QString caminho;        // the request path
        QString contentType;    // as sent (the SOAP 1.2 action travels in it, when given)
        QByteArray corpo;       // the envelope as sent
        QString titularCliente; // the client certificate's subject common name
        std::chrono::steady_clock::time_point chegada; // when the whole request had been read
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
    // the national environment, to this peer; the services in `desvios` go to that loopback
    // port instead (one nobody listens on refuses the connection).
    void EscreverServicos(const QString& pasta, const std::map<QString, int>& desvios = {}) const;
    // The test CA as "ca.pem" in that folder, as a station would configure it; its path.
    QString EscreverCa(const QString& pasta) const;

    // Authorisation, receipt, situation, events and voiding answered by the simulation.
    void SimularSefaz();
    // The CSC of an idToken, with which the QR codes of its notes are recomputed.
    void DefinirCsc(int idToken, const QString& csc);
    // The infProt of the next notes that pass every check (default 100); a denial (110,
    // 301, 302, 303) is kept with its protocol. An empty cStat goes back to 100.
    void DecidirAutorizacao(const QString& cStat, const QString& xMotivo);
    // A root-level answer without protNFe for the next batches; an empty cStat clears it.
    void RecusarLote(const QString& cStat, const QString& xMotivo);
    // The notes authorised or denied so far, in order.
    std::vector<NotaAutorizada> Notas() const;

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
    SefazSimulada m_simulada;
};

} // namespace testutil
