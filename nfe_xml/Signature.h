#pragma once
// The two records every document owns from its creation: the values of its XML signature and
// SEFAZ's authorisation protocol. A document without a protocol number (nProt empty) is
// written with the NFe root; one with a number inside nfeProc.
#include <QString>
#include <optional>

#include "core/DateTime.h"
#include "nfe_xml/TabelasDfe.h"

namespace nfe_xml {

struct TSignature
{
    QString URI; // "#NFe" and the document Id's digits, set by the writer
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;
};

struct TProcNFe
{
    TDfeTipoAmbiente tpAmb = TDfeTipoAmbiente::taProducao;
    QString verAplic;
    QString chNFe;
    std::optional<core::DateTime> dhRecbto; // empty until SEFAZ received the document
    QString nProt;                          // empty: the document has no protocol
    QString digVal;
    int cStat = 0;
    QString xMotivo;
};

} // namespace nfe_xml
