/*
 * Reads a situation answer once into a TSituacaoNFe: the answer's own code and reason from the
 * root, the protocol from infProt and the cancellation from the events, so callers then ask the
 * struct and not the XML.
 */
#include "nfe/SituacaoNFe.h"

#include "nfe/TipoEventoNFe.h"

namespace nfe {

bool TSituacaoNFe::Denegada() const
{
    return cStatProtocolo == QLatin1String("110") || cStatProtocolo == QLatin1String("301") ||
           cStatProtocolo == QLatin1String("302") || cStatProtocolo == QLatin1String("303");
}

TSituacaoNFe LerSituacaoNFe(const TnfeDocumento& resposta)
{
    TSituacaoNFe s;
    s.cStat = resposta.Raiz().TextoFilho(QStringLiteral("cStat")).trimmed().toInt();
    s.xMotivo = resposta.Raiz().TextoFilho(QStringLiteral("xMotivo")).trimmed();
    const TnfeElemento protNFe = resposta.Filho(QStringLiteral("protNFe"));
    const TnfeElemento infProt = protNFe.Filho(QStringLiteral("infProt"));
    // Without infProt the protocol texts stay empty, so Autorizada and Denegada both answer false.
    if (infProt.Existe()) {
        s.protNFe = protNFe;
        s.cStatProtocolo = infProt.TextoFilho(QStringLiteral("cStat")).trimmed();
        s.nProt = infProt.TextoFilho(QStringLiteral("nProt")).trimmed();
    }
    for (const TnfeElemento& proc : resposta.Filhos(QStringLiteral("procEventoNFe"))) {
        const TnfeElemento info = proc.Filho(QStringLiteral("retEvento")).Filho(QStringLiteral("infEvento"));
        const int cStat = info.TextoFilho(QStringLiteral("cStat")).trimmed().toInt();
        const QString nProt = info.TextoFilho(QStringLiteral("nProt")).trimmed();
        // A cancellation counts only with one of these three codes and a protocol number. The
        // first such event in document order wins; a code that is no number reads as 0 and matches
        // none.
        if (info.TextoFilho(QStringLiteral("tpEvento")).trimmed() == TTipoEventoNFe::kCancelamento &&
            (cStat == 135 || cStat == 136 || cStat == 155) && !nProt.isEmpty()) {
            s.protocoloCancelamento = nProt;
            break;
        }
    }
    return s;
}

} // namespace nfe
