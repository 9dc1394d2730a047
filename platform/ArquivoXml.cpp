/*
 * Signs one element of an XML document with a certificate, checks the signatures in a document and
 * validates it against schemas. Signing parses m_xml into a libxml2 tree, places a Signature
 * template after the element, has it filled either directly with OpenSSL or by xmlsec, and inserts
 * the Signature's text alone into the original bytes; everything else in m_xml stays byte for byte
 * as it was. xmlsec's errors travel in a per-thread text, emptied when signing or checking starts
 * and again when a message takes it up.
 */
#include "platform/ArquivoXml.h"


#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <xmlsec/templates.h>

#include <memory>
#include <mutex>

#include "platform/CertificadosDigitais.h"
#include "platform/ValidadorXsd.h"

namespace platform {

namespace {

// The deleters free these C objects on every way out, throws included. Nodes found in a document
// or linked into it belong to the document and go with it, so plain xmlNode pointers below must
// not outlive their DocPtr.
struct LiberaDoc { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
struct LiberaChave { void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); } };
struct LiberaContexto { void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); } };
struct LiberaBuffer { void operator()(xmlBuffer* b) const { xmlBufferFree(b); } };
using DocPtr = std::unique_ptr<xmlDoc, LiberaDoc>;
using ChavePtr = std::unique_ptr<xmlSecKey, LiberaChave>;
using ContextoPtr = std::unique_ptr<xmlSecDSigCtx, LiberaContexto>;
using BufferPtr = std::unique_ptr<xmlBuffer, LiberaBuffer>;
struct LiberaMdCtx { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, LiberaMdCtx>;

// FimDoElemento takes the first end tag of the name as the element's own, so a name added here
// must be of an element that never nests in itself.
const QStringList kElementosAssinados{QStringLiteral("infNFe"), QStringLiteral("infEvento"), QStringLiteral("infInut")};

// The last error xmlsec reported on this thread, for the message; nothing goes to stderr.
thread_local QString t_ultimoErro;

// Each report overwrites the one before, so a message carries the last of a chain of errors. Any
// of the text arguments may be null and is then left out.
void GuardarErro(const char* /*arquivo*/, int /*linha*/, const char* funcao, const char* objeto, const char* assunto,
                 int motivo, const char* mensagem)
{
    t_ultimoErro = QStringLiteral("%1%2%3: %4 (%5)")
                       .arg(QString::fromUtf8(funcao ? funcao : ""),
                            objeto ? QStringLiteral(" ") + QString::fromUtf8(objeto) : QString(),
                            assunto ? QStringLiteral(" ") + QString::fromUtf8(assunto) : QString(),
                            QString::fromUtf8(mensagem ? mensagem : ""), QString::number(motivo));
}

// xmlsec and its OpenSSL back end are set up once per process, from whichever thread signs
// first. Signatures carry no line breaks: neither between elements nor inside Base64.
void IniciarXmlSec()
{
    // call_once does not run again after a normal return, and the lambda returns normally on
    // failure too. The text in falha therefore stays set, and every later call throws the same
    // error instead of working with a half-started library.
    static std::once_flag uma;
    static QString falha;
    std::call_once(uma, [] {
        xmlInitParser();
        // The order counts: the version check and the OpenSSL back end come after xmlSecInit, and
        // the first step to fail stops the rest.
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 ||
            xmlSecCryptoInit() < 0) {
            falha = QStringLiteral("Não foi possível iniciar a biblioteca de assinatura");
            return;
        }
        // xmlSecInit puts its own stderr reporter in place; ours replaces it afterwards.
        xmlSecErrorsSetCallback(&GuardarErro);
        xmlSecSetDefaultLineFeed(BAD_CAST "");
        // Line size 0 is refused for certificates: one far longer than any Base64 here.
        xmlSecBase64SetDefaultLineSize(1 << 24);
    });
    if (!falha.isEmpty())
        throw EBibliotecaNFe(falha);
}

[[noreturn]] void Falhar(const QString& texto)
{
    // Copied and cleared before the throw, so that the detail does not turn up again in a later,
    // unrelated message on this thread.
    const QString detalhe = t_ultimoErro;
    t_ultimoErro.clear();
    throw EBibliotecaNFe(detalhe.isEmpty() ? texto : texto + QStringLiteral(": ") + detalhe);
}

// Returns null when the text is not well formed, as no recovery option is given; the callers test
// for it.
DocPtr LerDocumento(const QByteArray& xml)
{
    // Never the network, never the document's entities.
    DocPtr doc(xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    return doc;
}

// Searches depth first in document order, over the given node, its following siblings and their
// descendants. The local name alone is compared, so a prefixed element matches as well. A null
// start gives null.
xmlNode* AcharElemento(xmlNode* no, const char* nome)
{
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(no->name, BAD_CAST nome))
            return no;
        if (xmlNode* filho = AcharElemento(no->children, nome))
            return filho;
    }
    return nullptr;
}

// A missing attribute and an empty one both give an empty string, and the callers refuse both
// alike. xmlGetProp returns a copy, which is freed here.
QString TextoAtributo(xmlNode* no, const char* nome)
{
    xmlChar* v = xmlGetProp(no, BAD_CAST nome);
    const QString s = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return s;
}

// Marks every "Id" attribute as an ID, so "#Id" references resolve; false on a repeated Id.
bool DeclararIds(xmlDoc* doc, xmlNode* no)
{
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE)
            continue;
        if (xmlAttr* id = xmlHasProp(no, BAD_CAST "Id")) {
            xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
            // The parser may already have registered this attribute as an ID, which the first test
            // accepts. Otherwise xmlAddID returns null when another attribute holds the same
            // value, and that is how a repeated Id is noticed.
            const bool ok = valor && (xmlGetID(doc, valor) == id || xmlAddID(nullptr, doc, valor, id) != nullptr);
            xmlFree(valor);
            if (!ok)
                return false;
        }
        if (!DeclararIds(doc, no->children))
            return false;
    }
    return true;
}

// The offset just past the element's end in the original text: its start tag carries
// the Id; these elements never nest, so the first end tag of that name closes it. A plain
// scan of the bytes: the note is long and this runs on every signature.
qsizetype FimDoElemento(const QByteArray& xml, const QString& nome, const QString& id)
{
    const QByteArray local = nome.toUtf8();
    const QByteArray valorId = id.toUtf8();
    const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const qsizetype n = xml.size();
    for (qsizetype pos = xml.indexOf('<'); pos >= 0; pos = xml.indexOf('<', pos + 1)) {
        qsizetype j = pos + 1;
        while (j < n && !branco(xml[j]) && xml[j] != '/' && xml[j] != '>')
            ++j;
        // The name ends at a blank, a slash or the closing bracket. An end tag stops at its slash
        // at once, giving an empty name that matches nothing.
        const QByteArrayView qnome(xml.constData() + pos + 1, j - pos - 1);
        const qsizetype doisPontos = qnome.indexOf(':');
        // Without a prefix indexOf gives -1 and the slice starts at 0; with "ns:infNFe" it gives 2
        // and the slice starts at 3. Both leave "infNFe".
        if (qnome.sliced(doisPontos + 1) != QByteArrayView(local) || j >= n)
            continue;
        // The start tag's end, skipping quoted values.
        qsizetype i = j;
        // Holds the quote character that opened the current value, 0 outside one. XML allows ">"
        // inside an attribute value, so only one outside quotes ends the tag.
        char aspas = 0;
        for (; i < n; ++i) {
            const char c = xml[i];
            if (aspas) {
                if (c == aspas)
                    aspas = 0;
            } else if (c == '"' || c == '\'') {
                aspas = c;
            } else if (c == '>') {
                break;
            }
        }
        if (i >= n)
            return -1;
        // An attribute Id = "<id>" (either quote, blanks around "=").
        bool temId = false;
        for (qsizetype k = xml.indexOf("Id", j); k >= 0 && k < i && !temId; k = xml.indexOf("Id", k + 1)) {
            // A blank must stand before the name, which rules out attributes that merely end in
            // "Id" and prefixed ones.
            if (!branco(xml[k - 1]))
                continue;
            qsizetype p = k + 2;
            while (p < i && branco(xml[p]))
                ++p;
            if (p >= i || xml[p] != '=')
                continue;
            ++p;
            while (p < i && branco(xml[p]))
                ++p;
            if (p >= i || (xml[p] != '"' && xml[p] != '\''))
                continue;
            const char q = xml[p];
            // The raw bytes are compared with the parsed id, and the closing quote must follow
            // directly: looking for "NFe1" does not stop at "NFe12".
            temId = QByteArrayView(xml).sliced(p + 1).startsWith(valorId) && p + 1 + valorId.size() < i
                    && xml[p + 1 + valorId.size()] == q;
        }
        if (!temId)
            continue;
        // An empty element has no end tag; it ends with its own start tag.
        if (xml[i - 1] == '/')
            return i + 1;
        // The end tag is sought with the prefix used in the start tag. As "</infNFe" also begins
        // "</infNFeSupl>", a hit counts only if nothing but blanks stands before the bracket. For
        // <infInut Id="A">t</infInut> the start tag closes at offset 15, the end tag begins at 17,
        // its bracket is at 26, and the result is 27.
        const QByteArray fechamento = "</" + qnome.toByteArray();
        for (qsizetype f = xml.indexOf(fechamento, i + 1); f >= 0; f = xml.indexOf(fechamento, f + 1)) {
            qsizetype p = f + fechamento.size();
            while (p < n && branco(xml[p]))
                ++p;
            if (p < n && xml[p] == '>')
                return p + 1;
        }
        return -1;
    }
    return -1;
}

// Passes a null parent through as null, so that a chain of calls needs one test at its end. The
// child must be in the XML signature namespace.
xmlNode* FilhoDsig(xmlNode* pai, const xmlChar* nome)
{
    return pai ? xmlSecFindChild(pai, nome, xmlSecDSigNs) : nullptr;
}

// Skips text and comments between elements; null when no element comes before.
xmlNode* ElementoAnterior(xmlNode* no)
{
    for (no = no->prev; no && no->type != XML_ELEMENT_NODE; no = no->prev) {
    }
    return no;
}

// Lists the signatures in document order without looking inside one already found.
// VerificarAssinaturaXml relies on the order, since it reports the certificate of the first.
void AcharAssinaturas(xmlNode* no, QList<xmlNode*>& lista)
{
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE)
            continue;
        if (xmlSecCheckNodeName(no, xmlSecNodeSignature, xmlSecDSigNs))
            lista.append(no);
        else
            AcharAssinaturas(no->children, lista);
    }
}

// PEM wants the Base64 in lines of 64 characters: 100 characters become one line of 64 and one of
// 36, as mid stops at the end of the text.
QByteArray PemDoDer(const QByteArray& der)
{
    const QByteArray b64 = der.toBase64();
    QByteArray pem("-----BEGIN CERTIFICATE-----\n");
    for (qsizetype i = 0; i < b64.size(); i += 64)
        pem += b64.mid(i, 64) + '\n';
    return pem + "-----END CERTIFICATE-----\n";
}

// Returns false whatever happens, so a check can refuse and leave in one statement. The pending
// xmlsec text is dropped even if the caller passed no erro.
bool Recusar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = t_ultimoErro.isEmpty() ? texto : texto + QStringLiteral(": ") + t_ultimoErro;
    t_ultimoErro.clear();
    return false;
}

// xmlsec's own signer over the template in the document.
void AssinarComXmlSecNo(xmlNode* assinatura, const TCertificadoA1& certificado, const QString& elemento)
{
    ChavePtr chave;
    {
        QByteArray pem = certificado.ChavePem();
        chave.reset(xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(pem.constData()),
                                                 static_cast<xmlSecSize>(pem.size()), xmlSecKeyDataFormatPem, nullptr,
                                                 nullptr, nullptr));
        // Overwrites the private key's text before the result is tested, so this also happens when
        // the key could not be loaded.
        OPENSSL_cleanse(pem.data(), static_cast<size_t>(pem.size()));
    }
    const QByteArray certPem = certificado.CertificadoPem();
    // The certificate is attached to the key because xmlsec takes from there what it writes into
    // the template's X509Certificate.
    if (!chave || xmlSecCryptoAppKeyCertLoadMemory(chave.get(), reinterpret_cast<const xmlSecByte*>(certPem.constData()),
                                                   static_cast<xmlSecSize>(certPem.size()), xmlSecKeyDataFormatPem) < 0)
        Falhar(QStringLiteral("Não foi possível usar a chave do certificado de série %1").arg(certificado.SerialHex()));

    ContextoPtr contexto(xmlSecDSigCtxCreate(nullptr));
    if (!contexto)
        Falhar(QStringLiteral("Não foi possível criar o contexto da assinatura"));
    // The context owns the key from here on and destroys it with itself, hence release and not
    // get.
    contexto->signKey = chave.release();
    // Limits references to the document itself, such as "#Id"; a URI pointing to a file or a
    // server is refused.
    contexto->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    if (xmlSecDSigCtxSign(contexto.get(), assinatura) < 0)
        Falhar(QStringLiteral("Falha ao assinar o elemento %1").arg(elemento));
}

// The canonical form (C14N 1.0 without comments) of the element as a same-document
// reference to it sees it: the element with its descendants, every namespace in scope
// and the xml:* attributes it inherits rendered on it. libxml2 gives those bytes for a
// whole document without the node-set tests xmlsec drives it through, so a copy of the
// element becomes the root of a document of its own, with the namespaces declared on its
// ancestors and the inherited xml:* attributes put on it: canonical XML renders the
// root's namespaces and attributes exactly as it renders the apex of a subset.
bool Canonico(xmlNode* no, QByteArray& saida)
{
    DocPtr copia(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* raiz = copia ? xmlDocCopyNode(no, copia.get(), 1) : nullptr;
    if (!raiz)
        return false;
    xmlDocSetRootElement(copia.get(), raiz);
    // The nearest declaration of each prefix wins; the copy already declares the element's
    // own and those its descendants use.
    for (xmlNode* n = no->parent; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        for (xmlNs* ns = n->nsDef; ns; ns = ns->next) {
            // Going from the parent outwards, a prefix already on the root is skipped. If the
            // parent binds x to one URI and the grandparent binds x to another, the parent's is
            // kept. A null prefix is the default namespace, and xmlStrEqual treats two nulls as
            // equal.
            bool declarado = false;
            for (xmlNs* d = raiz->nsDef; d && !declarado; d = d->next)
                declarado = xmlStrEqual(d->prefix, ns->prefix);
            if (!declarado && !xmlNewNs(raiz, ns->href, ns->prefix))
                return false;
        }
    for (xmlNode* n = no->parent; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        for (xmlAttr* a = n->properties; a; a = a->next) {
            // Only xml:* attributes are inherited, and one the element has itself, or got from a
            // nearer ancestor, is not replaced.
            if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) || xmlHasNsProp(raiz, a->name, XML_XML_NAMESPACE))
                continue;
            xmlChar* valor = xmlNodeListGetString(no->doc, a->children, 1);
            xmlNs* xmlNsXml = xmlSearchNsByHref(copia.get(), raiz, XML_XML_NAMESPACE);
            const bool ok = xmlNsXml && xmlSetNsProp(raiz, xmlNsXml, a->name, valor ? valor : BAD_CAST "");
            xmlFree(valor);
            if (!ok)
                return false;
        }
    xmlChar* texto = nullptr;
    // A null node set means the whole document. The result is the length in bytes, negative on
    // failure; saida is assigned only on success.
    const int tamanho = xmlC14NDocDumpMemory(copia.get(), nullptr, XML_C14N_1_0, nullptr, 0, &texto);
    if (tamanho < 0) {
        xmlFree(texto);
        return false;
    }
    saida = QByteArray(reinterpret_cast<const char*>(texto), tamanho);
    xmlFree(texto);
    return true;
}

// One missing step makes the result null, which PorTexto then turns into false.
xmlNode* FilhoDsigEm(xmlNode* no, std::initializer_list<const xmlChar*> caminho)
{
    for (const xmlChar* nome : caminho)
        no = FilhoDsig(no, nome);
    return no;
}

bool PorTexto(xmlNode* no, const QByteArray& texto)
{
    if (!no)
        return false;
    // libxml2 reads this text as XML content, in which "&" starts a reference. Base64 has no such
    // character, so the callers' values need no escaping.
    xmlNodeSetContent(no, BAD_CAST texto.constData());
    return true;
}

// Drops the BEGIN and END lines and joins the others into the single line that X509Certificate
// takes. The PEM must hold one certificate, since the text of two would run together.
QByteArray Base64DoPem(const QByteArray& pem)
{
    QByteArray b64;
    for (const QByteArray& linha : pem.split('\n'))
        if (!linha.startsWith("-----"))
            b64 += linha.trimmed();
    return b64;
}

// RSA with SHA-1 (PKCS#1 v1.5, deterministic: the same bytes xmlsec's OpenSSL back end
// gives for the same key and text).
QByteArray AssinaturaRsaSha1(const TCertificadoA1& certificado, const QByteArray& texto)
{
    // The key is borrowed from the certificate and not freed here. Any failure gives an empty
    // array, which the caller reports.
    EVP_PKEY* chave = certificado.ChavePrivada();
    MdCtxPtr contexto(EVP_MD_CTX_new());
    size_t tamanho = 0;
    // The call with a null buffer only asks for the largest size, 256 bytes for a 2048-bit key.
    // The second call signs and sets the real length, to which the array is cut.
    if (!chave || !contexto || EVP_DigestSignInit(contexto.get(), nullptr, EVP_sha1(), nullptr, chave) != 1 ||
        EVP_DigestSign(contexto.get(), nullptr, &tamanho, reinterpret_cast<const unsigned char*>(texto.constData()),
                       static_cast<size_t>(texto.size())) != 1)
        return {};
    QByteArray valor(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
    if (EVP_DigestSign(contexto.get(), reinterpret_cast<unsigned char*>(valor.data()), &tamanho,
                       reinterpret_cast<const unsigned char*>(texto.constData()), static_cast<size_t>(texto.size())) != 1)
        return {};
    valor.truncate(static_cast<qsizetype>(tamanho));
    return valor;
}

// Fills the template xmlsec's signer would fill, computing what it computes. The Signature
// is the signed element's next sibling, never inside it: the enveloped-signature transform
// takes nothing out of the element, and the reference's bytes are the element's own
// canonical form.
void AssinarDireto(xmlNode* alvo, xmlNode* assinatura, const TCertificadoA1& certificado, const QString& elemento)
{
    const QString falha = QStringLiteral("Falha ao assinar o elemento %1").arg(elemento);
    QByteArray canonico;
    if (!Canonico(alvo, canonico))
        throw EBibliotecaNFe(falha);
    unsigned char resumo[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(canonico.constData()), static_cast<size_t>(canonico.size()), resumo);
    xmlNode* infoAssinada = FilhoDsig(assinatura, xmlSecNodeSignedInfo);
    // The order is binding: the signature covers SignedInfo, which contains DigestValue, so the
    // digest must be in the tree before SignedInfo is canonicalised. The 20 bytes of SHA-1 become
    // 28 Base64 characters.
    if (!PorTexto(FilhoDsigEm(infoAssinada, {xmlSecNodeReference, xmlSecNodeDigestValue}),
                  QByteArray(reinterpret_cast<const char*>(resumo), SHA_DIGEST_LENGTH).toBase64()) ||
        !Canonico(infoAssinada, canonico))
        throw EBibliotecaNFe(falha);
    const QByteArray valor = AssinaturaRsaSha1(certificado, canonico);
    if (valor.isEmpty()) {
        // Empties OpenSSL's error queue for this thread, so that the failure is not taken for one
        // of a later call.
        ERR_clear_error();
        throw EBibliotecaNFe(
            QStringLiteral("Não foi possível usar a chave do certificado de série %1").arg(certificado.SerialHex()));
    }
    if (!PorTexto(FilhoDsig(assinatura, xmlSecNodeSignatureValue), valor.toBase64()) ||
        !PorTexto(FilhoDsigEm(assinatura, {xmlSecNodeKeyInfo, xmlSecNodeX509Data, xmlSecNodeX509Certificate}),
                  Base64DoPem(certificado.CertificadoPem())))
        throw EBibliotecaNFe(falha);
}

} // namespace

void TArquivoXml::CarregarXml(const QString& xml)
{
    // Kept as UTF-8 bytes, since the offsets of FimDoElemento and the insertion of the signature
    // count bytes, not characters.
    m_xml = xml.toUtf8();
}

void TArquivoXml::Assinar(const QString& elemento, const QString& serial, int repositorio)
{
    // AssinarDocumento checks the name again; testing it here refuses a bad one before the
    // certificate is loaded.
    if (!kElementosAssinados.contains(elemento))
        throw EBibliotecaNFe(QStringLiteral("Elemento a assinar inválido: %1").arg(elemento));
    if (serial.trimmed().isEmpty())
        throw EBibliotecaNFe(QStringLiteral("Número de série do certificado não informado"));
    Assinar(elemento, CarregarCertificado(serial, repositorio));
}

void TArquivoXml::Assinar(const QString& elemento, const TCertificadoA1& certificado)
{
    AssinarDocumento(elemento, certificado, false);
}

// Has xmlsec do the whole signature, where Assinar goes to it only for a document with a DTD.
void TArquivoXml::AssinarComXmlSec(const QString& elemento, const TCertificadoA1& certificado)
{
    AssinarDocumento(elemento, certificado, true);
}

// Everything up to the last line works on a parsed copy, so a throw at any step leaves m_xml
// unchanged.
void TArquivoXml::AssinarDocumento(const QString& elemento, const TCertificadoA1& certificado, bool soXmlSec)
{
    if (!kElementosAssinados.contains(elemento))
        throw EBibliotecaNFe(QStringLiteral("Elemento a assinar inválido: %1").arg(elemento));
    IniciarXmlSec();
    t_ultimoErro.clear();
    DocPtr doc = LerDocumento(m_xml);
    if (!doc)
        throw EBibliotecaNFe(QStringLiteral("XML inválido: o documento a assinar não pôde ser lido"));
    xmlNode* alvo = AcharElemento(xmlDocGetRootElement(doc.get()), elemento.toUtf8().constData());
    if (!alvo)
        throw EBibliotecaNFe(QStringLiteral("Elemento %1 não encontrado no XML").arg(elemento));
    const QString id = TextoAtributo(alvo, "Id");
    if (id.isEmpty())
        throw EBibliotecaNFe(QStringLiteral("Elemento %1 sem o atributo Id").arg(elemento));
    if (!DeclararIds(doc.get(), xmlDocGetRootElement(doc.get())))
        throw EBibliotecaNFe(QStringLiteral("XML com atributo Id repetido"));
    // Found in the text as well as in the tree, because the signature is computed on the tree but
    // inserted into the text; both places must be just after the same element.
    const qsizetype fim = FimDoElemento(m_xml, elemento, id);
    if (fim < 0)
        throw EBibliotecaNFe(QStringLiteral("Elemento %1 não encontrado no texto do XML").arg(elemento));

    xmlNode* assinatura =
        xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (!assinatura)
        Falhar(QStringLiteral("Não foi possível montar a assinatura"));
    // The template goes into the tree before it is signed: the canonical form of SignedInfo
    // includes the namespaces of its ancestors, which depend on where it stands. From here the
    // document owns it.
    xmlAddNextSibling(alvo, assinatura);
    const QByteArray uri = "#" + id.toUtf8();
    xmlNode* referencia =
        xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
    // The transforms are applied in the order they are added: first the Signature is taken out,
    // then the rest is canonicalised.
    if (!referencia || !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId))
        Falhar(QStringLiteral("Não foi possível montar a referência da assinatura"));
    xmlNode* infoChave = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlNode* dadosX509 = infoChave ? xmlSecTmplKeyInfoAddX509Data(infoChave) : nullptr;
    if (!dadosX509 || !xmlSecTmplX509DataAddCertificate(dadosX509))
        Falhar(QStringLiteral("Não foi possível montar o KeyInfo da assinatura"));

    // A DTD may add attributes or entities the copy of the element would not carry.
    if (soXmlSec || doc->intSubset || doc->extSubset)
        AssinarComXmlSecNo(assinatura, certificado, elemento);
    else
        AssinarDireto(alvo, assinatura, certificado, elemento);

    BufferPtr buffer(xmlBufferCreate());
    // Level 0 and format 0 add no indentation. Blanks inside SignedInfo would be part of the
    // signed bytes, and the signature would no longer match.
    if (!buffer || xmlNodeDump(buffer.get(), doc.get(), assinatura, 0, 0) < 0)
        Falhar(QStringLiteral("Não foi possível gravar a assinatura"));
    const QByteArray textoAssinatura(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                                     static_cast<qsizetype>(xmlBufferLength(buffer.get())));
    m_xml.insert(fim, textoAssinatura);
}

bool TArquivoXml::Validar() const
{
    QString erro;
    return Validar(erro);
}

bool TArquivoXml::Validar(QString& erro) const
{
    erro.clear();
    // A blank folder is answered with false and a message, as a document that fails its schemas
    // is; ValidarXmlDfe is not called.
    if (m_pastaSchemas.trimmed().isEmpty()) {
        erro = QStringLiteral("Pasta de schemas não definida");
        return false;
    }
    QList<TErroSchema> erros;
    if (ValidarXmlDfe(m_pastaSchemas, m_xml, &erros))
        return true;
    erro = TextoErrosSchema(erros);
    return false;
}

// Checks every Signature in the document and refuses at the first that fails; a document with none
// is refused too. The key comes from the certificate inside each signature, so true means that the
// document matches its own certificates and says nothing about who holds them. certificadoPem is
// filled in the first pass, before later signatures are checked, so its content counts only when
// the result is true.
bool VerificarAssinaturaXml(const QByteArray& xml, QString* erro, QByteArray* certificadoPem)
{
    IniciarXmlSec();
    t_ultimoErro.clear();
    DocPtr doc = LerDocumento(xml);
    if (!doc)
        return Recusar(erro, QStringLiteral("XML inválido"));
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    if (!DeclararIds(doc.get(), raiz))
        return Recusar(erro, QStringLiteral("XML com atributo Id repetido"));
    QList<xmlNode*> assinaturas;
    AcharAssinaturas(raiz, assinaturas);
    if (assinaturas.isEmpty())
        return Recusar(erro, QStringLiteral("XML sem assinatura"));
    for (qsizetype i = 0; i < assinaturas.size(); ++i) {
        xmlNode* assinatura = assinaturas.at(i);
        // The signed element is taken by position, as the element before the Signature, and its Id
        // is compared further down with what the signature refers to.
        xmlNode* assinado = ElementoAnterior(assinatura);
        // An NFC-e's QR-code supplement stands between its infNFe and the signature.
        if (assinado && xmlStrEqual(assinado->name, BAD_CAST "infNFeSupl"))
            assinado = ElementoAnterior(assinado);
        const QString id = assinado ? TextoAtributo(assinado, "Id") : QString();
        if (id.isEmpty())
            return Recusar(erro, QStringLiteral("Assinatura sem elemento assinado antes dela"));
        xmlNode* noCert = FilhoDsig(FilhoDsig(FilhoDsig(assinatura, xmlSecNodeKeyInfo), xmlSecNodeX509Data),
                                    xmlSecNodeX509Certificate);
        xmlChar* b64 = noCert ? xmlNodeGetContent(noCert) : nullptr;
        // The Base64 may be broken into lines: simplified turns each run of blanks into one space
        // and replace removes those. A missing element gives an empty array, refused below.
        const QByteArray der =
            QByteArray::fromBase64(QByteArray(reinterpret_cast<const char*>(b64 ? b64 : BAD_CAST "")).simplified().replace(' ', ""));
        xmlFree(b64);
        if (der.isEmpty())
            return Recusar(erro, QStringLiteral("Assinatura sem o certificado X509"));
        ChavePtr chave(xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.constData()),
                                                    static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer,
                                                    nullptr, nullptr, nullptr));
        if (!chave)
            return Recusar(erro, QStringLiteral("Certificado da assinatura inválido"));
        ContextoPtr contexto(xmlSecDSigCtxCreate(nullptr));
        contexto->signKey = chave.release();
        contexto->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
        // A negative result means that the signature could not be processed. One that was
        // processed but does not match still returns 0, so the status has to be tested separately.
        if (xmlSecDSigCtxVerify(contexto.get(), assinatura) < 0)
            return Recusar(erro, QStringLiteral("Assinatura ilegível"));
        if (contexto->status != xmlSecDSigStatusSucceeded)
            return Recusar(erro, QStringLiteral("Assinatura não confere com o documento"));
        // xmlsec would accept other algorithms as well; the method it found while verifying must
        // be the one AssinarDocumento writes.
        if (!contexto->signMethod || contexto->signMethod->id != xmlSecTransformRsaSha1Id)
            return Recusar(erro, QStringLiteral("Assinatura sem RSA-SHA1"));
        if (xmlSecPtrListGetSize(&contexto->signedInfoReferences) != 1)
            return Recusar(erro, QStringLiteral("Assinatura com mais de uma referência"));
        const auto* ref =
            static_cast<xmlSecDSigReferenceCtx*>(xmlSecPtrListGetItem(&contexto->signedInfoReferences, 0));
        // A signature can be valid and yet cover some other element. With exactly one reference,
        // equal to "#" and the Id found before the Signature, the digest just checked is that
        // element's.
        if (!ref->uri || QString::fromUtf8(reinterpret_cast<const char*>(ref->uri)) != QStringLiteral("#") + id)
            return Recusar(erro, QStringLiteral("A assinatura não referencia o elemento %1").arg(id));
        if (!ref->digestMethod || ref->digestMethod->id != xmlSecTransformSha1Id)
            return Recusar(erro, QStringLiteral("Assinatura sem resumo SHA-1"));
        if (i == 0 && certificadoPem)
            *certificadoPem = PemDoDer(der);
    }
    return true;
}

} // namespace platform
