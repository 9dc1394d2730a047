#pragma once
// The NFC-e issuer behind TNotas::EnviarNFe: a stored sale made into the NF-e model, written
// as XML, checked, signed and sent to SEFAZ through the proxy, and SEFAZ's answer stored.
// Start-up registers it under kEmissorNFCe; without one EnviarNFe refuses and changes nothing.
#include <QString>
#include <memory>

#include "core/Servicos.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace nfe_xml {
struct TNFe;
}

namespace nfe {

class INFeControlador;
class TNotas;

// The closing's words when a note could not be issued and the sale stays to be closed again.
inline const QString kMsgEnvioNaoRegistrado =
    QStringLiteral("Não foi possível registrar o envio da NFC-e nº %s antes de enviá-la (%s). A NFC-e não foi enviada "
                   "à SEFAZ.");
inline const QString kMsgSemResposta = QStringLiteral("A SEFAZ não respondeu ao envio da NFC-e nº %s.");
inline const QString kMsgNaoEnviada = QStringLiteral(
    "A NFC-e nº %s não foi enviada: a SEFAZ não pôde ser contatada (%s). O número fica para a próxima tentativa.");
inline const QString kMsgAcertoSemResposta =
    QStringLiteral("A SEFAZ não respondeu à consulta da NFC-e nº %s, enviada antes sem resposta (%s).");

class IEmissorNFCe
{
public:
    virtual ~IEmissorNFCe() = default;
    // Settles with SEFAZ what the earlier sends of document `notaId` left there, before it is
    // issued again: true when one of them is authorised and now stored on the document (the
    // issue is done); otherwise each is cancelled, voided or known spent, and a spent number
    // gives way to a new one. Runs in `notas`'s transaction, which the caller commits before
    // Enviar, so a new number is never handed out twice. SEFAZ silent raises
    // ENfeSemRespostaException; a denial EnfeDenegadaException.
    virtual bool AcertarEnviosAnteriores(TNotas& notas, int notaId)
    {
        (void)notas;
        (void)notaId;
        return false;
    }
    // Issues the stored document `notaId`; `notas` is positioned on its row (details
    // open). Stores key, XML, authorisation and status on the row; raises on rejection,
    // denial or any failure, EPosAutorizacaoNfeError when authorised but not stored.
    virtual void Enviar(TNotas& notas, int notaId, bool incluirDocumentoConsumidor) = 0;
};

inline constexpr core::TChaveServico<IEmissorNFCe> kEmissorNFCe{"emissor da NFC-e"};

class TEmissorNFCe : public IEmissorNFCe
{
public:
    // Everything runs in `notas`'s transaction, which the caller commits after a normal
    // return and rolls back on an exception. Earlier sends of the document are settled first
    // (AcertarEnviosAnteriores). Before the note leaves, its number is committed as "A" in
    // NOTAS_ENVIOS on a transaction of its own (a failure there refuses the issue and nothing
    // is sent); SEFAZ's answer is then written over that row (authorised, late, denied; the
    // row goes for a rejection or a send that never left), so no rollback or stop loses it.
    //  - authorised (100) or late (150): status "E" or "T" with key, batch, XML and protocol;
    //  - denied: EnfeDenegadaException; rejected: ENfeRejeitadaException;
    //  - no answer after the situation queries: ENfeSemRespostaException;
    //  - refused before any byte reached SEFAZ: core::Exception kMsgNaoEnviada, the number free;
    //  - authorised but not stored: EPosAutorizacaoNfeError.
    // With the off-line emission type (modo_emissao_nfe at teOffLine) nothing goes to SEFAZ:
    // tpEmis 9 with dhCont and xJust, signed, the QR code's contingency form, checked against
    // the schemas and stored with key and XML as "A" (awaiting authorisation), no batch drawn.
    void Enviar(TNotas& notas, int notaId, bool incluirDocumentoConsumidor) override;
    bool AcertarEnviosAnteriores(TNotas& notas, int notaId) override;

    // Sends the stored note of document `notaId`, issued off-line and awaiting authorisation
    // (AguardaEnvioContingencia), as it was stored: same key, dhEmi, dhCont, signature
    // and contingency QR code. The answer is kept and stored as Enviar keeps and stores it, and
    // raised the same (denial, rejection, no answer). Runs in `notas`'s transaction.
    static void EnviarContingencia(TNotas& notas, int notaId);

    // The document's model from the row, as it is sent: `nota` positioned on the row, its
    // items and payments (with the change row) open. The tax-reform groups follow today's date.
    static void PreencherModelo(TNotas& nota, nfe_xml::TNFe& nfe, bool incluirDocumentoConsumidor);

private:
    // The note's number written down as "A" before it leaves (no row, no send), then sent,
    // and SEFAZ's answer written over that row and stored or raised.
    static void Enviar(TNotas& notas, TNotas& nota, int notaId, const QString& chave, QString xml,
                       INFeControlador& controlador);
};

// A note issued off-line that SEFAZ does not hold yet: tpEmis 9 in its key and no
// authorisation protocol stored, whatever the row's status letter says.
bool AguardaEnvioContingencia(const QString& chave, const QString& protocolo);

// The number of the newest send of document `notaId` that SEFAZ may hold (written down and
// not settled); 0 when there is none. A document issued again takes this number rather than
// draw another: the issue settles it first and keeps it, or voids it and renumbers.
int NumeroEnvioPendente(platform::TIBDatabase* banco, int notaId);

// Before the stored NFC-e document `notaId` goes away unissued (its temporary rows deleted): its
// number, when no send wrote it down yet, is written down as "A" under the key its issue
// would carry, so the settling of kept numbers voids it at SEFAZ and the series has no silent
// gap. A number already written down is left as it is.
void GuardarNumeroParaAcerto(platform::TIBDatabase* banco, platform::TIBTransaction* transacao, int notaId);

// Start-up: the issuer above under kEmissorNFCe.
void RegistrarEmissorNFCe();

} // namespace nfe
