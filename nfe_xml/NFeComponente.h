#pragma once
// The NF-e document component: what one issue creates, fills and frees. It holds the
// configuration and the note list whose notes are made from it, and names the document's XML
// namespace and model. Freeing it frees every note, model and writer.
//
// Printing, mail, the transport layer, the services table and the web-service containers are
// the closed library's work on this system, so the component has none of them.
#include <QString>

#include "nfe_xml/ConfiguracoesNFe.h"
#include "nfe_xml/NotasFiscais.h"

namespace nfe_xml {

class TNFeComponente
{
public:
    TNFeComponente() = default;
    TNFeComponente(const TNFeComponente&) = delete;
    TNFeComponente& operator=(const TNFeComponente&) = delete;

    TConfiguracoesNFe& Configuracoes() { return m_configuracoes; }
    const TConfiguracoesNFe& Configuracoes() const { return m_configuracoes; }
    TNotasFiscais& NotasFiscais() { return m_notasFiscais; }

    // "http://www.portalfiscal.inf.br/nfe".
    static QString GetNameSpaceURI();
    // "NFe" or "NFCe", after `Geral.ModeloDF`.
    QString GetNomeModeloDFe() const;

private:
    // The first member: whatever makes notes copies it, so it is built before anything else.
    TConfiguracoesNFe m_configuracoes;
    TNotasFiscais m_notasFiscais{*this};
};

} // namespace nfe_xml
