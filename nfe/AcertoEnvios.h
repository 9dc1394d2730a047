#pragma once
// Numbers SEFAZ may hold from an issue that never got its answer. The issuer keeps each one
// in NOTAS_ENVIOS with status "A" before the closing gives up and removes its document; the
// number is never handed out again, and once SEFAZ answers it is settled here:
//  - SEFAZ holds it authorised: cancelled by the event 110111 ("C");
//  - SEFAZ does not know it: the number is voided ("I");
//  - SEFAZ denied it: the number is spent, nothing to do ("D");
//  - SEFAZ refuses the settling: "F" with SEFAZ's words and code, logged at ERROR. It is
//    asked again by later passes, a few minutes apart, and at every start, until the refusal
//    is final: a cancellation out of its time limit (501), which is never asked again, or
//    the fifth refusal. A final one is still tried once at every start (after a 501 only
//    looked up: the shop's IT person may have settled it at the SEFAZ portal) and, while it
//    stands, shown to the supervisor at the start and at the till's closing with its number
//    and key.
// A row whose document still exists belongs to that document's own closing or cancellation
// and is left alone, as are rows of another company or environment.
//
// Everything thread-bound (the company parameters, the station settings, the database) is
// read on the calling thread and the controller is made there; only the exchanges run behind
// the operator's waiting window, which the program runs on a worker thread.
#include <QString>
#include <vector>

#include "platform/Database.h"

namespace nfe {

// ---- one key, on demand ------------------------------------------------------------------

// What SEFAZ holds of one access key.
enum class TSituacaoChave
{
    Autorizada,   // authorised (100, 150) and not cancelled
    Denegada,     // denied (110, 301, 302, 303): the number is spent
    Cancelada,    // authorised and then cancelled by the event 110111
    Desconhecida, // SEFAZ does not know the key (217): the number may be voided
    SemResposta,  // SEFAZ could not be reached, gave nothing readable, or its service is stopped (108, 109)
};

struct TConsultaChave
{
    TSituacaoChave situacao = TSituacaoChave::SemResposta;
    // Autorizada and Denegada: the protocol's code and text; otherwise the answer's own.
    int cStat = 0;
    QString xMotivo;
    QString nProt;                 // the authorisation or denial protocol
    QString protNFe;               // its protNFe element as XML, for the stored authorisation
    QString protocoloCancelamento; // Cancelada: the event's protocol
    QString falha;                 // SemResposta: why, in the library's or SEFAZ's words
};

// Asks SEFAZ the situation of one 44-digit key with the calling thread's company parameters
// and station settings (the controller is made here; only the exchange runs behind the waiting
// window). Raises what is not SEFAZ's silence: a malformed key (core::EArgumentoInvalido), the
// settings or the certificate (their own errors), and an answer with any other code
// (ENfeException with SEFAZ's code and text).
TConsultaChave ConsultarChave(const QString& chave);

enum class TResultadoInutilizacao
{
    Inutilizada,   // SEFAZ voided the number now (102)
    JaInutilizada, // SEFAZ holds it voided already (206, 256)
    Recusada,      // SEFAZ refused the voiding: cStat and mensagem say why
    SemResposta,   // SEFAZ could not be reached, gave nothing readable, or its service is stopped
};

struct TInutilizacaoChave
{
    TResultadoInutilizacao resultado = TResultadoInutilizacao::SemResposta;
    int cStat = 0;
    QString protocolo; // Inutilizada: the voiding's protocol
    QString mensagem;  // SEFAZ's words, or the failure's
    QString xml;       // SEFAZ's answer, when one came
};

// Voids the one number of a 44-digit key (its state, year, CNPJ, model, series and number)
// with the calling thread's settings, the exchange behind the waiting window. Raises as
// ConsultarChave does for what is not SEFAZ's answer or silence.
TInutilizacaoChave InutilizarChave(const QString& chave);

// ---- the kept numbers --------------------------------------------------------------------

struct TResultadoAcerto
{
    int cancelados = 0;
    int inutilizados = 0;
    int denegados = 0;
    int recusados = 0;
    // The pass stopped and the rows wait for the next one: SEFAZ could not be reached, or
    // something else failed (the settings, the certificate), logged as what it is.
    bool interrompido = false;
    // A refusal waits to be asked again by a later pass.
    bool haRecusasATentar = false;
};

// The texts SEFAZ receives with a settling.
inline const QString kJustificativaCancelamentoAcerto =
    QStringLiteral("NFC-E SEM VENDA: A RESPOSTA DA SEFAZ NAO CHEGOU AO CAIXA");
inline const QString kJustificativaInutilizacaoAcerto =
    QStringLiteral("NUMERO SEM VENDA: A RESPOSTA DA SEFAZ NAO CHEGOU AO CAIXA");

class TAcertoEnvios
{
public:
    // `naPartida`: the station's start, when every refusal is asked again, final ones
    // included and the pause between tries ignored.
    explicit TAcertoEnvios(platform::TIBDatabase* banco, bool naPartida = false);

    // One pass over the unsettled and refused rows, oldest first. Each settling is committed
    // on a transaction of its own as soon as SEFAZ answered it; the first exchange that fails
    // (SEFAZ away) ends the pass. Raises only when the database cannot be read.
    TResultadoAcerto Acertar();

private:
    platform::TIBDatabase* m_banco;
    bool m_naPartida;
};

// A kept number whose settling SEFAZ refused for good.
struct TAcertoRecusado
{
    QString chave;
    int numero = 0;
    int serie = 0;
    QString mensagem; // SEFAZ's last refusal, with its code
};

// This company's and environment's final refusals whose document is gone, oldest first.
std::vector<TAcertoRecusado> AcertosRecusados(platform::TIBDatabase* banco);
// What the supervisor reads of them; empty when there is none.
QString TextoAcertosRecusados(const std::vector<TAcertoRecusado>& recusados);
inline const QString kTituloAcertosRecusados = QStringLiteral("NFC-e sem venda não acertada");
// The final refusals on the default connection shown through the message sink and logged at
// ERROR; nothing when there is none. Never raises: a failure is logged.
void AvisarAcertosRecusados();

// A kept number still waiting for its settling: SEFAZ not asked or silent yet, or refusing.
struct TAcertoPendente
{
    QString chave;
    int numero = 0;
    int serie = 0;
    bool recusado = false; // SEFAZ refused its settling; `mensagem` says why
    QString mensagem;
};
// Every such number of this company and environment whose document is gone, oldest first.
std::vector<TAcertoPendente> AcertosPendentes(platform::TIBDatabase* banco);

// A protocol number as NOTAS_ENVIOS holds it: one to twenty digits, blanks around aside. One
// that does not fit is no protocol SEFAZ gave, and is stored as none.
bool ProtocoloValido(const QString& nProt);

// How a kept send was settled, written at once on a transaction of its own: "C", "I", "D" or
// "F" (a refusal: `tentativas` counts it, `cStat` is SEFAZ's code). A row settled already,
// but for an earlier refusal, is left as it is.
struct TAcertoEnvio
{
    QString acerto;
    QString protocolo;
    QString mensagem;
    QString xml;
    int tentativas = 0;
    int cStat = 0;
};
void RegistrarAcertoEnvio(platform::TIBDatabase* banco, int envioId, const TAcertoEnvio& acerto);

// Marks that a pass may find something to settle: the start of the program, and every issue
// that keeps an "A" row, set it.
void MarcarAcertoEnviosPendente();
bool AcertoEnviosPendente();

// A pass on the default connection when one may find something (AcertoEnviosPendente); a
// pass that leaves nothing to ask again clears the mark. Never raises: what goes wrong is
// logged and tried again by the next call.
void AcertarEnviosPendentes();

// The station's start (NFC-e mode, after the login): a pass over every kept number, final
// refusals included; the start then tells what is left (AvisarAcertosRecusados). Never raises.
void AcertarEnviosNaPartida();

} // namespace nfe
