#pragma once
// Choosing and checking the fiscal document a cancellation undoes. The cancel-receipt
// command cancels only the newest receipt or picking list issued today at this station;
// before a document row is marked cancelled the checks below make sure it is cancelled
// once, by the device that issued it, only when it was authorised, normally within 24 hours
// and only within the till session that recorded its money.
//
// Everything runs on the global connection's default transaction and changes nothing: a
// refusal is an exception with the operator's message, and the operator's "No" to the
// 24-hour question is the silent platform::EAbort.
#include <QString>

#include "core/DateTime.h"
#include "core/Variant.h"

namespace nfe {
class TNotas;
}

namespace salecore {

// The document the cancel-receipt command may cancel.
struct TUltimoCupom
{
    int id = -1;
    QString modelo;
    QString finCupom;
};

// The newest receipt or picking list (models CFe, NFCe, Romaneio) of the till, dated today (the
// server's date), that is not the complement of another document. False when there is none.
bool ObterUltimoCupom(int numeroCaixa, TUltimoCupom& cupom);

// The checks of a document cancellation, in order: the row exists, it is not cancelled yet,
// a CF-e is cancelled by the MF-e that issued it, a document to cancel at the authority
// (flag 0x0010) was authorised, an NFC-e older than 24 hours only when the operator insists
// (asked through the operator-message sink), and its till movements belong to the current
// session (Null: no session open). Leaves `documentos` on the row and returns the closing
// stage stored in it.
// Raises core::ERecNotFoundError (missing, already cancelled), core::EValidationError (the
// other refusals) or platform::EAbort (the operator's "No").
int ValidarCancelamento(nfe::TNotas& documentos, int notaId, int flagsCancelamento, const core::Variant& sessaoAtual,
                        const core::DateTime& agora);

// The same checks for a complementary receipt cancelled with its document: never its
// stage or its session, and always as a document to cancel at the authority.
void ValidarCupomComplementar(nfe::TNotas& documento, int id, const core::DateTime& agora);

// The bit of the cancellation flags that cancels the document at the authority.
inline constexpr int kFlagCancelarNaAutoridade = 0x0010;

} // namespace salecore
