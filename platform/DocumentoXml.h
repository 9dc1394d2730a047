#pragma once
// The one reading of XML text that comes from outside (SEFAZ's answers, the stored notes):
// libxml2 over the text's UTF-8 (a leading byte-order mark dropped; the text was converted
// once already, so the declaration's own encoding no longer applies), never the network, no
// DTD (refused, so no entity is ever expanded), one root element. The SOAP layer checks the
// answer it hands on with it and the answer reader reads with it: what one accepts, the other
// accepts.
#include <QString>
#include <memory>

struct _xmlDoc;
struct _xmlNode;

namespace platform {

class TDocumentoXml
{
public:
    // Raises core::EXmlDocumentError "XML mal formado (linha %d): %s" (the parser's detail
    // after the line), "XML com DTD não é aceito." or "XML sem elemento raiz.".
    explicit TDocumentoXml(const QString& texto);

    const std::shared_ptr<_xmlDoc>& Documento() const { return m_doc; }
    _xmlNode* Raiz() const;

private:
    std::shared_ptr<_xmlDoc> m_doc;
};

} // namespace platform
