#pragma once
// The parsed answer document the NF-e controller hands its callers (nfe::TnfeDocumento of
// nfe/NFeControlador.h), and the elements read from it.
//
// The text is parsed once by the one reader of outside XML (platform/DocumentoXml.h): as
// UTF-8, with no network, no DTD and no entities (a document carrying a DTD is refused), the
// same reading the SOAP layer gives the answers it hands on. Elements are found by local
// name, whatever their namespace.
#include <QString>
#include <memory>
#include <vector>

#include "nfe/NFeControlador.h"

struct _xmlDoc;
struct _xmlNode;

namespace nfe {

// One element of a document; it keeps its document alive. A default one stands for a
// missing element: its texts are empty and its children missing too.
class TnfeElemento
{
public:
    TnfeElemento() = default;

    bool Existe() const { return m_no != nullptr; }
    QString Nome() const;
    // The element's text content.
    QString Texto() const;
    // The value of the attribute of that name without a namespace; "" when it is absent.
    QString Atributo(const QString& nome) const;
    // The element itself as XML text, with the namespaces it uses declared on it.
    QString Xml() const;
    // The first child element of that name.
    TnfeElemento Filho(const QString& nome) const;
    // The child elements of that name, in document order.
    std::vector<TnfeElemento> Filhos(const QString& nome) const;
    QString TextoFilho(const QString& nome) const { return Filho(nome).Texto(); }

private:
    friend class TnfeDocumento;
    TnfeElemento(std::shared_ptr<_xmlDoc> doc, _xmlNode* no) : m_doc(std::move(doc)), m_no(no) {}

    std::shared_ptr<_xmlDoc> m_doc;
    _xmlNode* m_no = nullptr;
};

class TnfeDocumento
{
public:
    // Raises EnfeXmlError (with the text) when the text is not a well-formed document.
    explicit TnfeDocumento(const QString& texto);

    // The document element.
    TnfeElemento Raiz() const;
    TnfeElemento Filho(const QString& nome) const { return Raiz().Filho(nome); }
    std::vector<TnfeElemento> Filhos(const QString& nome) const { return Raiz().Filhos(nome); }
    QString Xml() const { return Raiz().Xml(); }

private:
    std::shared_ptr<_xmlDoc> m_doc;
};

TnfeDocumentoPtr CriarDocumentoXml(const QString& texto);

} // namespace nfe
