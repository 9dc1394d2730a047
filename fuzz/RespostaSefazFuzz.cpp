// SEFAZ answers: whatever a server sends is read by the answer document, and the same
// bytes go through the schema validator, which picks a schema by the root it finds.
#include <QFileInfo>

#include "core/Exceptions.h"
#include "fuzz/FuzzTargets.h"
#include "nfe/NfeDocumento.h"
#include "platform/ValidadorXsd.h"

namespace fuzz {

namespace {

// An element read back from its own XML text is the same element.
void ConferirIdaEVolta(const nfe::TnfeElemento& elemento, const QString& onde)
{
    if (!elemento.Existe())
        return;
    const nfe::TnfeDocumentoPtr relido = nfe::CriarDocumentoXml(elemento.Xml());
    Check(relido->Raiz().Nome() == elemento.Nome(), onde + QStringLiteral(": the name changed when read back"));
    Check(relido->Raiz().Texto() == elemento.Texto(), onde + QStringLiteral(": the text changed when read back"));
}

} // namespace

void RespostaSefaz(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QList<platform::TErroSchema> erros;
    const bool valido = platform::ValidarXmlDfe(QStringLiteral(PDV_SCHEMAS_NFE_FONTE), bytes, &erros);
    Check(valido == erros.isEmpty(), QStringLiteral("a verdict without errors, or errors with a valid verdict"));
    for (const auto& e : erros)
        Check(!e.Texto().isEmpty(), QStringLiteral("an error without text"));

    nfe::TnfeDocumentoPtr documento;
    try {
        documento = nfe::CriarDocumentoXml(QString::fromUtf8(bytes));
    } catch (const core::Exception&) {
        return; // refused with the document's own message
    }
    const nfe::TnfeElemento raiz = documento->Raiz();
    Check(raiz.Existe(), QStringLiteral("a document read without a root"));
    ConferirIdaEVolta(raiz, QStringLiteral("root"));
    for (const char* nome : {"protNFe", "infProt", "retEvento", "infEvento", "infInut", "infRec", "retNFe"})
        ConferirIdaEVolta(raiz.Filho(QString::fromLatin1(nome)), QString::fromLatin1(nome));
}

} // namespace fuzz
