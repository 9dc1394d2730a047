#pragma once
// The NFC-e issuer behind TNotas::EnviarNFe: building, signing and sending the document to
// SEFAZ come with a later subsystem, which registers its issuer under kEmissorNFCe. Until one
// is registered EnviarNFe refuses and changes nothing.
#include <memory>

#include "core/Servicos.h"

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

} // namespace nfe
