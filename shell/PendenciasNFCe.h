#pragma once
// What the station's NFC-e still owe SEFAZ, told at the start and at the till's closing: the
// kept numbers SEFAZ refused to settle for good (nfe/AcertoEnvios.h), and the notes issued
// off-line that wait for their transmission, which no step of the program sends by itself.
#include <QString>

#include "core/DateTime.h"

namespace shell {

// The station's NFC-e issued off-line that SEFAZ does not hold yet: tpEmis 9 in the key, no
// authorisation protocol, not cancelled.
struct TNFCeContingencia
{
    int quantidade = 0;
    core::DateTime maisAntiga; // the oldest's issue (DVENDA); meaningless when there is none
};

TNFCeContingencia NFCeContingencia(int estacao);
// What the operator reads of them; empty when there is none.
QString TextoNFCeContingencia(const TNFCeContingencia& contingencia);

inline const QString kTituloNFCeContingencia = QStringLiteral("NFC-e em contingência off-line");
inline const QString kMsgNFCeContingencia = QStringLiteral(
    "Há %d NFC-e emitida(s) em contingência off-line aguardando a transmissão à SEFAZ, a mais antiga emitida em %s. "
    "O caixa não as transmite sozinho: avise o responsável fiscal da loja para transmiti-las dentro do prazo da "
    "SEFAZ.");

// Both notices through the message sink, each logged at WARN; nothing when there is nothing
// to tell. A failure to read them is logged, never raised: it must not stop the start or
// the closing.
void AvisarPendenciasNFCe(int estacao);

} // namespace shell
