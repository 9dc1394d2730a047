#pragma once
// The NF-e document component: what one issue creates, fills and frees. It holds the
// configuration its notes are made from and names the document's XML namespace and model.
//
// Printing, mail, the transport layer, the services table and the web-service containers are
// the closed library's work on this system, so the component has none of them.
#include <QString>

#include "nfe_xml/ConfiguracoesNFe.h"

namespace nfe_xml {

class TNFeComponente
{
public:
    TNFeComponente() = default;
    TNFeComponente(const TNFeComponente&) = delete;
    TNFeComponente& operator=(const TNFeComponente&) = delete;

    TConfiguracoesNFe& Configuracoes() { return m_configuracoes; }
    const TConfiguracoesNFe& Configuracoes() const { return m_configuracoes; }

    // "http://www.portalfiscal.inf.br/nfe".
    static QString GetNameSpaceURI();
    // "NFe" or "NFCe", after `Geral.ModeloDF`.
    QString GetNomeModeloDFe() const;

private:
    // The first member: whatever makes notes copies it, so it is built before anything else.
    TConfiguracoesNFe m_configuracoes;
};

} // namespace nfe_xml
