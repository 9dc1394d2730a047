#include "nfe/NfeDocumento.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "core/Format.h"
#include "nfe/NfeErros.h"

namespace nfe {

namespace {

const xmlChar* Xc(const QByteArray& texto)
{
    return reinterpret_cast<const xmlChar*>(texto.constData());
}

bool TemNome(const xmlNode* no, const QByteArray& nome)
{
    return no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, Xc(nome));
}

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
    xmlDocSetRootElement(copia.get(), raiz);
    xmlReconciliateNs(copia.get(), raiz);
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), xmlBufferFree);
    if (!buffer || xmlNodeDump(buffer.get(), copia.get(), raiz, 0, 0) < 0)
        throw EnfeCoreError(QStringLiteral("Sem memória para escrever o elemento %s do XML."), Nome());
    return QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                             static_cast<qsizetype>(xmlBufferLength(buffer.get())));
}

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
    QString limpo = texto;
    if (limpo.startsWith(QChar(0xFEFF)))
        limpo.remove(0, 1);
    // Converted once: the declaration's own encoding no longer applies to these bytes.
    const QByteArray utf8 = limpo.toUtf8();

    xmlInitParser();
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt)
        throw EnfeCoreError(QStringLiteral("Sem memória para ler o XML."));
    xmlDoc* doc = xmlCtxtReadMemory(ctxt.get(), utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        const xmlError* erro = xmlCtxtGetLastError(ctxt.get());
        const QString motivo = erro && erro->message
                                   ? QString::fromUtf8(erro->message).trimmed()
                                   : QStringLiteral("documento vazio");
        throw EnfeXmlError(core::Format(QStringLiteral("XML mal formado (linha %d): %s"), erro ? erro->line : 0,
                                        motivo),
                           texto);
    }
    m_doc.reset(doc, xmlFreeDoc);
    // Answers never carry a DTD; refusing one keeps entity expansion out entirely.
    if (doc->intSubset || doc->extSubset)
        throw EnfeXmlError(QStringLiteral("XML com DTD não é aceito."), texto);
    if (!xmlDocGetRootElement(doc))
        throw EnfeXmlError(QStringLiteral("XML sem elemento raiz."), texto);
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
