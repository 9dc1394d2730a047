#pragma once
// Numbers SEFAZ may hold from an issue that never got its answer. The issuer keeps each one
// in NOTAS_ENVIOS with status "A" before the closing gives up and removes its document; the
// number is never handed out again, and once SEFAZ answers it is settled here:
//  - SEFAZ holds it authorised: cancelled by the event 110111 ("C");
//  - SEFAZ does not know it: the number is voided ("I");
//  - SEFAZ denied it: the number is spent, nothing to do ("D");
//  - SEFAZ refuses the settling (a cancellation out of its time, say): "F" with SEFAZ's
//    words, logged at ERROR, left to the shop's IT person; it is not tried again.
// A row whose document still exists belongs to that document's own closing or cancellation
// and is left alone, as are rows of another company or environment.
#include <QString>

#include "platform/Database.h"

namespace nfe {

struct TResultadoAcerto
{
    int cancelados = 0;
    int inutilizados = 0;
    int denegados = 0;
    int recusados = 0;
    // SEFAZ could not be reached: the pass stopped and the rows wait for the next one.
    bool interrompido = false;
};

// The texts SEFAZ receives with a settling.
inline const QString kJustificativaCancelamentoAcerto =
    QStringLiteral("NFC-E SEM VENDA: A RESPOSTA DA SEFAZ NAO CHEGOU AO CAIXA");
inline const QString kJustificativaInutilizacaoAcerto =
    QStringLiteral("NUMERO SEM VENDA: A RESPOSTA DA SEFAZ NAO CHEGOU AO CAIXA");

class TAcertoEnvios
{
public:
    explicit TAcertoEnvios(platform::TIBDatabase* banco);

    // One pass over the unsettled rows, oldest first. Each settling is committed on a
    // transaction of its own as soon as SEFAZ answered it; the first exchange that fails
    // (SEFAZ away) ends the pass. Raises only when the database cannot be read.
    TResultadoAcerto Acertar();

private:
    platform::TIBDatabase* m_banco;
};

// Marks that a pass may find something to settle: the start of the program, and every issue
// that keeps an "A" row, set it.
void MarcarAcertoEnviosPendente();
bool AcertoEnviosPendente();

// A pass on the default connection when one may find something (AcertoEnviosPendente); a
// pass that leaves nothing unsettled clears the mark. Never raises: what goes wrong is
// logged and tried again by the next call.
void AcertarEnviosPendentes();

} // namespace nfe
