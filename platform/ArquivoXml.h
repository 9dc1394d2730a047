#pragma once
// The fiscal document as our NF-e library holds it: loaded as text, signed with the shop's
// A1 certificate (enveloped XML-DSig as the 4.00 layout asks: canonical XML 1.0, RSA-SHA1,
// SHA-1 digest, the certificate in KeyInfo) and validated against the schema package.
// The text is never re-serialised: signing inserts the Signature after the signed element
// and leaves every other byte as it was.
#include <QByteArray>
#include <QString>

#include "platform/NfeCoreErro.h"

namespace platform {

class TCertificadoA1;

class TArquivoXml
{
public:
    void CarregarXml(const QString& xml);
    // The document family; 5 is NF-e/NFC-e, the only one of the package.
    void SetCodigoSchema(int codigo) { m_codigoSchema = codigo; }
    void SetPastaSchemas(const QString& pasta) { m_pastaSchemas = pasta; }
    QString GetXml() const { return QString::fromUtf8(m_xml); }
    const QByteArray& Xml() const { return m_xml; }

    // Signs the element ("infNFe", "infEvento" or "infInut") with the certificate of that
    // serial in store 1 (user) or 2 (machine). EBibliotecaNFe on any failure;
    // ECertificadoNaoEncontrado when the store has no such certificate.
    void Assinar(const QString& elemento, const QString& serial, int repositorio);
    // The same with a certificate already open.
    void Assinar(const QString& elemento, const TCertificadoA1& certificado);
    // The same through xmlsec's own signer alone, byte for byte what Assinar writes: the
    // path of documents with a DTD, whose entities and defaults only xmlsec's walk over
    // the tree reproduces, and the reference the faster one is checked against.
    void AssinarComXmlSec(const QString& elemento, const TCertificadoA1& certificado);

    // Schema validation against the package folder; the errors one per line.
    bool Validar() const;
    bool Validar(QString& erro) const;

private:
    void AssinarDocumento(const QString& elemento, const TCertificadoA1& certificado, bool soXmlSec);

    QByteArray m_xml;
    int m_codigoSchema = 5;
    QString m_pastaSchemas;
};

// Checks the signatures of a signed document: each Signature must reference, by "#"+Id,
// the element just before it (an NFC-e's infNFeSupl between them is passed over), and verify with the certificate it carries. Never reads
// anything outside the document. On success the first signer's certificate (PEM) is given
// when asked for; on failure `erro` says why.
bool VerificarAssinaturaXml(const QByteArray& xml, QString* erro = nullptr, QByteArray* certificadoPem = nullptr);

} // namespace platform
