#pragma once
// The NFC-e issuer behind TNotas::EnviarNFe: a stored sale made into the NF-e model, written
// as XML, checked, signed and sent to SEFAZ through the proxy, and SEFAZ's answer stored.
// Start-up registers it under kEmissorNFCe; without one EnviarNFe refuses and changes nothing.
#include <QString>
#include <memory>

#include "core/Servicos.h"

namespace nfe_xml {
struct TNFe;
}

namespace nfe {

class TNotas;

class IEmissorNFCe
{
public:
    virtual ~IEmissorNFCe() = default;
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
    // return and rolls back on an exception. SEFAZ's answer to a document whose number it
    // spent (authorised, late, denied) or may hold (no answer) is first committed on a
    // transaction of its own (NOTAS_ENVIOS), so no rollback or stop loses it.
    //  - authorised (100) or late (150): status "E" or "T" with key, batch, XML and protocol;
    //  - denied: EnfeDenegadaException; rejected: ENfeRejeitadaException;
    //  - no answer after the situation queries: ENfeSemRespostaException;
    //  - authorised but not stored: EPosAutorizacaoNfeError.
    // With the off-line emission type (modo_emissao_nfe at teOffLine) nothing goes to SEFAZ:
    // tpEmis 9 with dhCont and xJust, signed, the QR code's contingency form, checked against
    // the schemas and stored with key and XML as "A" (awaiting authorisation), no batch drawn.
    void Enviar(TNotas& notas, int notaId, bool incluirDocumentoConsumidor) override;

    // Sends the stored note of document `notaId`, issued off-line and awaiting authorisation
    // (AguardaEnvioContingencia), as it was stored: same key, dhEmi, dhCont, signature
    // and contingency QR code. The answer is kept and stored as Enviar keeps and stores it, and
    // raised the same (denial, rejection, no answer). Runs in `notas`'s transaction.
    static void EnviarContingencia(TNotas& notas, int notaId);

    // The document's model from the row, as it is sent: `nota` positioned on the row, its
    // items and payments (with the change row) open. The tax-reform groups follow today's date.
    static void PreencherModelo(TNotas& nota, nfe_xml::TNFe& nfe, bool incluirDocumentoConsumidor);
};

// A note issued off-line that SEFAZ does not hold yet: tpEmis 9 in its key and no
// authorisation protocol stored, whatever the row's status letter says.
bool AguardaEnvioContingencia(const QString& chave, const QString& protocolo);

// Start-up: the issuer above under kEmissorNFCe.
void RegistrarEmissorNFCe();

} // namespace nfe
