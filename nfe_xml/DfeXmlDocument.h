#pragma once
// A thin owner of the libxml2 tree the NF-e writer builds. Elements are created detached and
// handed around as move-only handles: a handle frees its element unless it was appended to a
// parent or made the root, so an element built and then dropped never leaks.
#include <QByteArray>
#include <QString>

#include "nfe_xml/DfeErros.h"

struct _xmlDoc;
struct _xmlNode;

namespace nfe_xml {

class EDfeXmlException : public EDfeException
{
public:
    using EDfeException::EDfeException;
};

class TDfeXmlDocument;

class TDfeXmlNode
{
public:
    TDfeXmlNode() = default;
    TDfeXmlNode(TDfeXmlNode&& outro) noexcept;
    TDfeXmlNode& operator=(TDfeXmlNode&& outro) noexcept;
    TDfeXmlNode(const TDfeXmlNode&) = delete;
    TDfeXmlNode& operator=(const TDfeXmlNode&) = delete;
    ~TDfeXmlNode();

    // An empty handle stands for "no element": appending it does nothing.
    bool IsNull() const { return m_no == nullptr; }
    QString Name() const;

    // Appends as the last child; the child's handle gives up its element.
    void AppendChild(TDfeXmlNode filho);
    // Text content, escaped when serialised. Characters XML 1.0 cannot carry (controls other
    // than tab, line feed and carriage return, lone surrogates, U+FFFE and U+FFFF) are dropped,
    // so the output is always well formed.
    void SetText(const QString& texto);
    // The whole text as one CDATA section (the QR code keeps its URL characters unescaped).
    void SetCData(const QString& texto);
    // Raises EDfeXmlException "Erro ao adicionar atributo" when libxml2 refuses.
    void SetAttribute(const QString& nome, const QString& valor);

    _xmlNode* Raw() const { return m_no; }

private:
    friend class TDfeXmlDocument;
    explicit TDfeXmlNode(_xmlNode* no) : m_no(no) {}
    _xmlNode* Soltar();

    _xmlNode* m_no = nullptr;
};

class TDfeXmlDocument
{
public:
    TDfeXmlDocument();
    TDfeXmlDocument(const TDfeXmlDocument&) = delete;
    TDfeXmlDocument& operator=(const TDfeXmlDocument&) = delete;
    ~TDfeXmlDocument();

    // A detached element; a namespace URI makes the element declare it (as its default
    // namespace when the prefix is empty).
    TDfeXmlNode CreateElement(const QString& nome, const QString& namespaceUri = {}, const QString& prefixo = {});
    // Frees the previous root first.
    void SetRoot(TDfeXmlNode raiz);
    void ClearRoot();
    bool HasRoot() const;

    // The tree as UTF-8 text: no declaration, never indented, empty elements as an opening
    // and a closing tag. A failed save raises EDfeXmlException with libxml2's message.
    QByteArray SaveToUtf8() const;
    QString Xml() const { return QString::fromUtf8(SaveToUtf8()); }

private:
    _xmlDoc* m_doc = nullptr;
};

} // namespace nfe_xml
