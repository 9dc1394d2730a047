/*
 * Builds an XML tree on libxml2 and writes it out as UTF-8. CreateElement hands out a detached
 * element whose handle owns it; AppendChild and SetRoot pass that ownership to the tree, which the
 * document frees at its end. Texts and attribute values lose the characters XML forbids before
 * they reach the library. Failures the code checks for surface as EDfeXmlException, and the
 * handles free what was not yet attached.
 */
#include "nfe_xml/DfeXmlDocument.h"

#include <algorithm>

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <utility>

namespace nfe_xml {

namespace {

// Only lends the pointer: the byte array must outlive the call that uses it, so callers keep it in
// a named variable.
const xmlChar* X(const QByteArray& bytes)
{
    return reinterpret_cast<const xmlChar*>(bytes.constData());
}

bool PermitidoEmXml(char32_t c)
{
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// The text as UTF-8 without what XML 1.0 forbids; a lone surrogate is dropped, a pair kept.
QByteArray TextoXml(const QString& texto)
{
    // Nearly every text holds only characters XML carries: converted as it is.
    const auto simples = [](QChar c) { return !c.isSurrogate() && PermitidoEmXml(c.unicode()); };
    // A text with any surrogate takes the slow way below, since a pair can only be judged as one
    // code point.
    if (std::all_of(texto.cbegin(), texto.cend(), simples))
        return texto.toUtf8();
    QString limpo;
    limpo.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            const char32_t ponto = QChar::surrogateToUcs4(c, texto.at(i + 1));
            if (PermitidoEmXml(ponto)) {
                limpo.append(c);
                limpo.append(texto.at(i + 1));
            }
            // Steps over the low half, which was handled with its high half and would otherwise be
            // looked at again as a lone one.
            ++i;
            continue;
        }
        if (PermitidoEmXml(c.unicode()))
            limpo.append(c);
    }
    return limpo.toUtf8();
}

// A short ASCII text as UTF-8 on the stack, the rest through toUtf8: element names and most
// values of a note are a few ASCII characters, and a note has thousands of them.
constexpr qsizetype kCurto = 96;

// At most 95 characters, which leaves room for the closing zero in the buffer. Starting at 0x20
// means such a text holds nothing TextoXml would drop, so SetText can skip that filter.
bool AsciiCurto(const QString& texto)
{
    return texto.size() < kCurto
           && std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x80; });
}

class Utf8
{
public:
    explicit Utf8(const QString& texto)
    {
        const qsizetype n = texto.size();
        if (AsciiCurto(texto)) {
            for (qsizetype i = 0; i < n; ++i)
                m_curto[i] = static_cast<char>(texto.at(i).unicode());
            m_curto[n] = '\0';
            m_dados = m_curto;
            m_tamanho = n;
        } else {
            m_longo = texto.toUtf8();
            m_dados = m_longo.constData();
            m_tamanho = m_longo.size();
        }
    }
    // m_dados may point into the object's own buffer, so a copy would keep pointing at the
    // original.
    Utf8(const Utf8&) = delete;
    Utf8& operator=(const Utf8&) = delete;

    const xmlChar* Dados() const { return reinterpret_cast<const xmlChar*>(m_dados); }
    int Tamanho() const { return static_cast<int>(m_tamanho); }

private:
    char m_curto[kCurto];
    QByteArray m_longo;
    const char* m_dados = nullptr;
    qsizetype m_tamanho = 0;
};

} // namespace

TDfeXmlNode::TDfeXmlNode(TDfeXmlNode&& outro) noexcept : m_no(std::exchange(outro.m_no, nullptr)) {}

TDfeXmlNode& TDfeXmlNode::operator=(TDfeXmlNode&& outro) noexcept
{
    // Without this test a self-move would empty the handle and free its element.
    if (this != &outro) {
        // Takes over the old element and, if that is still detached, frees it on leaving the
        // block.
        TDfeXmlNode descarte(std::move(*this));
        m_no = std::exchange(outro.m_no, nullptr);
    }
    return *this;
}

// A detached handle must be gone before its document is, because libxml2 consults the node's
// document while freeing it.
TDfeXmlNode::~TDfeXmlNode()
{
    // A handle still holding its element owns it: nothing else points at a detached node.
    if (m_no != nullptr && m_no->parent == nullptr)
        xmlFreeNode(m_no);
}

_xmlNode* TDfeXmlNode::Soltar()
{
    return std::exchange(m_no, nullptr);
}

QString TDfeXmlNode::Name() const
{
    return m_no == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(m_no->name));
}

void TDfeXmlNode::AppendChild(TDfeXmlNode filho)
{
    // A null child is passed over before the parent is looked at, so an absent group can be
    // appended without a test by the caller.
    if (filho.IsNull())
        return;
    if (m_no == nullptr)
        throw EDfeXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    // The tree owns the child from here on; Soltar empties the handle so that its destructor does
    // not free the node too.
    xmlAddChild(m_no, filho.Soltar());
}

void TDfeXmlNode::SetText(const QString& texto)
{
    if (m_no == nullptr)
        throw EDfeXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    // A text node of its own, so that libxml2 escapes it on output and reads no entity in it.
    xmlNodePtr no = nullptr;
    if (AsciiCurto(texto)) {
        const Utf8 bytes(texto);
        no = xmlNewDocTextLen(m_no->doc, bytes.Dados(), bytes.Tamanho());
    } else {
        const QByteArray bytes = TextoXml(texto);
        no = xmlNewDocTextLen(m_no->doc, X(bytes), static_cast<int>(bytes.size()));
    }
    // Adds to what is there rather than replacing it: libxml2 joins neighbouring text nodes, so
    // "ab" and then "cd" reads "abcd".
    xmlAddChild(m_no, no);
}

void TDfeXmlNode::SetCData(const QString& texto)
{
    if (m_no == nullptr)
        throw EDfeXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    // A CDATA section has no escapes, so forbidden characters must be dropped beforehand; markup
    // in the text stays as typed.
    const QByteArray bytes = TextoXml(texto);
    xmlNodePtr no = xmlNewCDataBlock(m_no->doc, X(bytes), static_cast<int>(bytes.size()));
    xmlAddChild(m_no, no);
}

void TDfeXmlNode::SetAttribute(const QString& nome, const QString& valor)
{
    if (m_no == nullptr)
        throw EDfeXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    const QByteArray n = nome.toUtf8();
    const QByteArray v = TextoXml(valor);
    // An attribute already there under this name gets the new value. The name is not filtered, so
    // it must be a valid XML name.
    if (xmlSetProp(m_no, X(n), X(v)) == nullptr)
        throw EDfeXmlException(QStringLiteral("Erro ao adicionar atributo"));
}

TDfeXmlDocument::TDfeXmlDocument() : m_doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")))
{
    if (m_doc == nullptr)
        throw EDfeXmlException(QStringLiteral("XmlDocument não pode ser nulo."));
}

TDfeXmlDocument::~TDfeXmlDocument()
{
    // Frees the attached elements too, so no pointer into the tree may be used afterwards.
    xmlFreeDoc(m_doc);
}

TDfeXmlNode TDfeXmlDocument::CreateElement(const QString& nome, const QString& namespaceUri, const QString& prefixo)
{
    const Utf8 n(nome);
    xmlNodePtr no = xmlNewDocNode(m_doc, nullptr, n.Dados(), nullptr);
    if (no == nullptr)
        throw EDfeXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    // The handle takes the element before the namespace is made, so the exception below does not
    // leak it.
    TDfeXmlNode elemento(no);
    if (!namespaceUri.isEmpty()) {
        const QByteArray uri = namespaceUri.toUtf8();
        const QByteArray p = prefixo.toUtf8();
        // Without a prefix this declares the default namespace. Children created with no URI are
        // written without a prefix and fall under it when the text is read back.
        xmlNsPtr ns = xmlNewNs(no, X(uri), prefixo.isEmpty() ? nullptr : X(p));
        if (ns == nullptr)
            throw EDfeXmlException(QStringLiteral("Erro ao adicionar namespace"));
        xmlSetNs(no, ns);
    }
    return elemento;
}

void TDfeXmlDocument::SetRoot(TDfeXmlNode raiz)
{
    if (raiz.IsNull())
        throw EDfeXmlException(QStringLiteral("XmlNode não pode ser nulo."));
    // xmlDocSetRootElement only detaches a former root and does not free it, so it is cleared
    // first.
    ClearRoot();
    xmlDocSetRootElement(m_doc, raiz.Soltar());
}

void TDfeXmlDocument::ClearRoot()
{
    xmlNodePtr raiz = xmlDocGetRootElement(m_doc);
    if (raiz == nullptr)
        return;
    // xmlFreeNode does not unlink, and the document would be left pointing at freed memory.
    xmlUnlinkNode(raiz);
    xmlFreeNode(raiz);
}

bool TDfeXmlDocument::HasRoot() const
{
    return xmlDocGetRootElement(m_doc) != nullptr;
}

QByteArray TDfeXmlDocument::SaveToUtf8() const
{
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr)
        throw EDfeXmlException(QStringLiteral("XmlDocument não pode ser nulo."));
    // Leaves out the XML declaration and writes an empty element as a pair of tags, <a></a> rather
    // than <a/>.
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
    long resultado = -1;
    if (ctx != nullptr) {
        resultado = xmlSaveDoc(ctx, m_doc);
        // Closing flushes the last output into the buffer, so its failure counts as a failed save.
        // A null context also ends as -1.
        if (xmlSaveClose(ctx) < 0)
            resultado = -1;
    }
    if (resultado < 0) {
        const xmlError* erro = xmlGetLastError();
        QString mensagem = erro != nullptr && erro->message != nullptr ? QString::fromUtf8(erro->message).trimmed()
                                                                       : QStringLiteral("Erro ao gravar o XML");
        // The buffer has no owner to release it, so it is freed by hand before the exception
        // leaves.
        xmlBufferFree(buffer);
        throw EDfeXmlException(mensagem);
    }
    // Copies the bytes, since the buffer's memory is gone after the next line.
    QByteArray bytes(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    // The document ends with a line break after the root; the note's text does not.
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

} // namespace nfe_xml
