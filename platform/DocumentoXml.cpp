/*
 * Parses a text into a libxml2 tree or throws, so an object that exists has a root element and no
 * DTD. The constructor does all the work and Raiz only looks up the root again.
 */
#include "platform/DocumentoXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "core/XMLUtils.h"

namespace platform {

TDocumentoXml::TDocumentoXml(const QString& texto)
{
    // A view, so dropping the mark copies nothing; the text must outlive it, which it does until
    // the conversion below.
    QStringView limpo(texto);
    if (limpo.startsWith(QChar(0xFEFF)))
        limpo = limpo.mid(1);
    const QByteArray utf8 = limpo.toUtf8();

    xmlInitParser();
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt)
        throw std::bad_alloc();
    xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        const xmlError* erro = xmlCtxtGetLastError(ctxt.get());
        const QString motivo = erro && erro->message ? QString::fromUtf8(erro->message).trimmed()
                                                     : QStringLiteral("documento vazio");
        throw core::EXmlDocumentError(QStringLiteral("XML mal formado (linha %d): %s"), erro ? erro->line : 0, motivo);
    }
    // Ownership is taken before the checks below: if one throws, the member is already built and
    // its destructor frees the tree.
    m_doc.reset(doc, xmlFreeDoc);
    // No answer or stored note carries a DTD; refusing one keeps entity expansion out entirely.
    if (doc->intSubset || doc->extSubset)
        throw core::EXmlDocumentError(QStringLiteral("XML com DTD não é aceito."));
    if (!xmlDocGetRootElement(doc))
        throw core::EXmlDocumentError(QStringLiteral("XML sem elemento raiz."));
}

_xmlNode* TDocumentoXml::Raiz() const
{
    return xmlDocGetRootElement(m_doc.get());
}

} // namespace platform
