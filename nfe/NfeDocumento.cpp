/*
 * Reads XML text into a libxml2 tree and gives access to it through light elements, each pairing a
 * node with the document handle. The path starts at CriarDocumentoXml, goes on to Raiz and
 * descends with Filho or Filhos. A missing child yields an element without a node, whose readers
 * return empty values, so lookups can be chained without checks.
 */
#include "nfe/NfeDocumento.h"

#include <libxml/tree.h>

#include "core/XMLUtils.h"
#include "nfe/NfeErros.h"
#include "platform/DocumentoXml.h"

namespace nfe {

namespace {

// The pointer is valid only while the byte array lives; a temporary argument lasts until the end
// of the calling expression.
const xmlChar* Xc(const QByteArray& texto)
{
    return reinterpret_cast<const xmlChar*>(texto.constData());
}

// Compares the node's name without its namespace prefix, and skips text and comment nodes.
bool TemNome(const xmlNode* no, const QByteArray& nome)
{
    return no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, Xc(nome));
}

// Takes ownership of a string libxml2 allocated and frees it after copying.
QString Texto(xmlChar* valor)
{
    const QString texto = valor ? QString::fromUtf8(reinterpret_cast<const char*>(valor)) : QString();
    xmlFree(valor);
    return texto;
}

} // namespace

QString TnfeElemento::Nome() const
{
    return m_no ? QString::fromUtf8(reinterpret_cast<const char*>(m_no->name)) : QString();
}

QString TnfeElemento::Texto() const
{
    return m_no ? nfe::Texto(xmlNodeGetContent(m_no)) : QString();
}

QString TnfeElemento::Atributo(const QString& nome) const
{
    return m_no ? nfe::Texto(xmlGetNoNsProp(m_no, Xc(nome.toUtf8()))) : QString();
}

QString TnfeElemento::Xml() const
{
    if (!m_no)
        return {};
    // A copy in a document of its own gets the namespaces its ancestors declared.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> copia(xmlNewDoc(Xc("1.0")), xmlFreeDoc);
    xmlNode* raiz = copia ? xmlDocCopyNode(m_no, copia.get(), 1) : nullptr;
    if (!raiz)
        throw EnfeCoreError(QStringLiteral("Sem memória para copiar o elemento %s do XML."), Nome());
    // From here the copy belongs to the new document and is freed with it.
    xmlDocSetRootElement(copia.get(), raiz);
    xmlReconciliateNs(copia.get(), raiz);
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
    // Format 0 adds no indentation.
    if (!buffer || xmlNodeDump(buffer.get(), copia.get(), raiz, 0, 0) < 0)
        throw EnfeCoreError(QStringLiteral("Sem memória para escrever o elemento %s do XML."), Nome());
    return QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                             static_cast<qsizetype>(xmlBufferLength(buffer.get())));
}

// First match among the direct children only; deeper descendants are not searched.
TnfeElemento TnfeElemento::Filho(const QString& nome) const
{
    if (!m_no)
        return {};
    const QByteArray n = nome.toUtf8();
    for (xmlNode* f = m_no->children; f; f = f->next)
        if (TemNome(f, n))
            return TnfeElemento(m_doc, f);
    return {};
}

std::vector<TnfeElemento> TnfeElemento::Filhos(const QString& nome) const
{
    std::vector<TnfeElemento> filhos;
    if (!m_no)
        return filhos;
    const QByteArray n = nome.toUtf8();
    for (xmlNode* f = m_no->children; f; f = f->next)
        if (TemNome(f, n))
            filhos.push_back(TnfeElemento(m_doc, f));
    return filhos;
}

TnfeDocumento::TnfeDocumento(const QString& texto)
{
    // The SOAP layer's own reader: an answer it hands on always reads here.
    try {
        m_doc = platform::TDocumentoXml(texto).Documento();
    } catch (const core::EXmlDocumentError& e) {
        // Only the reader's own error is translated, with the offending text attached.
        throw EnfeXmlError(e.message(), texto);
    }
}

TnfeElemento TnfeDocumento::Raiz() const
{
    return TnfeElemento(m_doc, xmlDocGetRootElement(m_doc.get()));
}

TnfeDocumentoPtr CriarDocumentoXml(const QString& texto)
{
    return std::make_shared<TnfeDocumento>(texto);
}

} // namespace nfe
