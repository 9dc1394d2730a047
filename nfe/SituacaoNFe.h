#pragma once
// What a situation answer (retConsSitNFe) tells of a note: SEFAZ's code for it, its
// authorisation or denial protocol and the protocol of a granted cancellation.
#include <QString>

#include "nfe/NfeDocumento.h"

namespace nfe {

struct TSituacaoNFe
{
    int cStat = 0;          // the answer's own code: 100, 150, 101, 110, 217...
    QString xMotivo;
    TnfeElemento protNFe;   // missing when the answer carries no infProt
    QString cStatProtocolo; // the protocol's code (100, 150, 110, 301, 302...)
    QString nProt;          // the protocol's number
    QString protocoloCancelamento; // of a granted 110111 event; empty when there is none

    bool Autorizada() const { return cStatProtocolo == QLatin1String("100") || cStatProtocolo == QLatin1String("150"); }
    bool Denegada() const;
    bool Cancelada() const { return !protocoloCancelamento.isEmpty(); }
    // SEFAZ does not know the key (217).
    bool Desconhecida() const { return cStat == 217; }
};

TSituacaoNFe LerSituacaoNFe(const TnfeDocumento& resposta);

} // namespace nfe
