#pragma once
// The road of one NF-e to SEFAZ between the fiscal note store and the controller: the batch
// number, the waiting window, the synchronous authorisation reduced to one result, and, when
// the exchange itself failed, the situation queries that find out what SEFAZ did with it.
#include <QString>
#include <functional>

#include "nfe/NFeControlador.h"

namespace nfe {

class TNfeProxy
{
public:
    // The results of EnviarNFe.
    static constexpr int kAutorizada = 0;
    static constexpr int kAutorizadaForaPrazo = 1; // cStat 150
    static constexpr int kDenegada = -1;           // cStat 110, 301, 302, 303
    static constexpr int kRejeitada = -2;          // SEFAZ refused the document
    // The exchange failed and no situation query told its fate (NumMaxTentativasWS 0, or no
    // query answered with a protocol): SEFAZ may hold it authorised, so the caller keeps the
    // document pending instead of calling it rejected. `retorno` keeps what the failed send
    // left in it; when that is no status code, its xMotivo says so ("A SEFAZ não respondeu
    // em N s (o envio e K consulta(s) da situação).").
    static constexpr int kSemResposta = -3;
    // The send was refused before any byte of it reached SEFAZ (connection refused, host not
    // found, TLS handshake failed): the document never left, no situation was queried, and
    // its number stays free for the next try. `retorno.xMotivo` is the short cause
    // ("não foi possível conectar ao servidor").
    static constexpr int kNaoEnviada = -4;

    // The next NF-e batch number of the current company: on the global connection's default
    // transaction (never committed here), or on a transaction of its own committed at once.
    static int ProximoNumeroLote(int incremento, bool transacaoPropria);

    // Sends `xml` under `chave` and returns one of the results above; `lote` is the batch
    // drawn for it on the caller's transaction before anything is sent, `xml` comes back as
    // the controller leaves it (signed; a document signed before keeps its signature). The
    // exchange runs behind the operator's waiting window on a worker thread, and so do the
    // pauses between queries; the window names each query ("(2/10)"). Everything the work
    // needs is read before, on the caller's thread.
    // The controller's own NF-e errors (EnfeCoreError) reach the caller unchanged; a send that
    // never left gives kNaoEnviada; any other failure of the send is logged and the situation
    // is queried up to NumMaxTentativasWS times, IntervaloEntreConsultasWS ms apart (no pause
    // after the last). The whole exchange has a deadline: the send and each query within the
    // controller's call time-out, and the pauses; no call outlasts it and no query starts after
    // it. A duplicate (204) is taken as our authorisation when the situation's protocol
    // carries the digest of our signed document.
    static int EnviarNFe(INFeControlador& controlador, const QString& chave, QString& xml, int& lote,
                         TnfeRetornoEnvio& retorno);

    // The pause between queries (ms); the default sleeps. Tests put a recorder in.
    static void DefinirPausa(std::function<void(int ms)> pausa);
};

// A pause for the length of a scope, the default back after.
class TPausaNfeTemporaria
{
public:
    explicit TPausaNfeTemporaria(std::function<void(int ms)> pausa) { TNfeProxy::DefinirPausa(std::move(pausa)); }
    ~TPausaNfeTemporaria() { TNfeProxy::DefinirPausa({}); }
    TPausaNfeTemporaria(const TPausaNfeTemporaria&) = delete;
    TPausaNfeTemporaria& operator=(const TPausaNfeTemporaria&) = delete;
};

} // namespace nfe
