#include "platform/ArquivoXml.h"

#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/crypto.h>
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

struct LiberaDoc { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
struct LiberaChave { void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); } };
struct LiberaContexto { void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); } };
struct LiberaBuffer { void operator()(xmlBuffer* b) const { xmlBufferFree(b); } };
using DocPtr = std::unique_ptr<xmlDoc, LiberaDoc>;
using ChavePtr = std::unique_ptr<xmlSecKey, LiberaChave>;
using ContextoPtr = std::unique_ptr<xmlSecDSigCtx, LiberaContexto>;
using BufferPtr = std::unique_ptr<xmlBuffer, LiberaBuffer>;

const QStringList kElementosAssinados{QStringLiteral("infNFe"), QStringLiteral("infEvento"), QStringLiteral("infInut")};

// The last error xmlsec reported on this thread, for the message; nothing goes to stderr.
thread_local QString t_ultimoErro;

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
    static std::once_flag uma;
    static QString falha;
    std::call_once(uma, [] {
        xmlInitParser();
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
    const QString detalhe = t_ultimoErro;
    t_ultimoErro.clear();
    throw EBibliotecaNFe(detalhe.isEmpty() ? texto : texto + QStringLiteral(": ") + detalhe);
}

DocPtr LerDocumento(const QByteArray& xml)
{
    // Never the network, never the document's entities.
    DocPtr doc(xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    return doc;
}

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
// the Id; these elements never nest, so the first end tag of that name closes it.
qsizetype FimDoElemento(const QByteArray& xml, const QString& nome, const QString& id)
{
    const QString texto = QString::fromUtf8(xml);
    const QRegularExpression inicio(QStringLiteral("<((?:[A-Za-z_][\\w.-]*:)?%1)(?=[\\s/>])").arg(nome));
    for (auto it = inicio.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        // The start tag's end, skipping quoted values.
        qsizetype i = m.capturedEnd();
        QChar aspas;
        for (; i < texto.size(); ++i) {
            const QChar c = texto.at(i);
            if (!aspas.isNull()) {
                if (c == aspas)
                    aspas = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                aspas = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
        }
        if (i >= texto.size())
            return -1;
        const QString tag = texto.mid(m.capturedStart(), i + 1 - m.capturedStart());
        const QRegularExpression temId(QStringLiteral("\\sId\\s*=\\s*([\"'])%1\\1").arg(QRegularExpression::escape(id)));
        if (!temId.match(tag).hasMatch())
            continue;
        qsizetype fim = i + 1;
        if (!tag.endsWith(QStringLiteral("/>"))) {
            const QRegularExpression fechamento(
                QStringLiteral("</%1\\s*>").arg(QRegularExpression::escape(m.captured(1))));
            const auto f = fechamento.match(texto, fim);
            if (!f.hasMatch())
                return -1;
            fim = f.capturedEnd();
        }
        return texto.left(fim).toUtf8().size();
    }
    return -1;
}

xmlNode* FilhoDsig(xmlNode* pai, const xmlChar* nome)
{
    return pai ? xmlSecFindChild(pai, nome, xmlSecDSigNs) : nullptr;
}

xmlNode* ElementoAnterior(xmlNode* no)
{
    for (no = no->prev; no && no->type != XML_ELEMENT_NODE; no = no->prev) {
    }
    return no;
}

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

QByteArray PemDoDer(const QByteArray& der)
{
    const QByteArray b64 = der.toBase64();
    QByteArray pem("-----BEGIN CERTIFICATE-----\n");
    for (qsizetype i = 0; i < b64.size(); i += 64)
        pem += b64.mid(i, 64) + '\n';
    return pem + "-----END CERTIFICATE-----\n";
}

bool Recusar(QString* erro, const QString& texto)
{
    if (erro)
        *erro = t_ultimoErro.isEmpty() ? texto : texto + QStringLiteral(": ") + t_ultimoErro;
    t_ultimoErro.clear();
    return false;
}

} // namespace

void TArquivoXml::CarregarXml(const QString& xml)
{
    m_xml = xml.toUtf8();
}

void TArquivoXml::Assinar(const QString& elemento, const QString& serial, int repositorio)
{
    if (!kElementosAssinados.contains(elemento))
        throw EBibliotecaNFe(QStringLiteral("Elemento a assinar inválido: %1").arg(elemento));
    if (serial.trimmed().isEmpty())
        throw EBibliotecaNFe(QStringLiteral("Número de série do certificado não informado"));
    Assinar(elemento, CarregarCertificado(serial, repositorio));
}

void TArquivoXml::Assinar(const QString& elemento, const TCertificadoA1& certificado)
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
    const qsizetype fim = FimDoElemento(m_xml, elemento, id);
    if (fim < 0)
        throw EBibliotecaNFe(QStringLiteral("Elemento %1 não encontrado no texto do XML").arg(elemento));

    xmlNode* assinatura =
        xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (!assinatura)
        Falhar(QStringLiteral("Não foi possível montar a assinatura"));
    xmlAddNextSibling(alvo, assinatura);
    const QByteArray uri = "#" + id.toUtf8();
    xmlNode* referencia =
        xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr, BAD_CAST uri.constData(), nullptr);
    if (!referencia || !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(referencia, xmlSecTransformInclC14NId))
        Falhar(QStringLiteral("Não foi possível montar a referência da assinatura"));
    xmlNode* infoChave = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlNode* dadosX509 = infoChave ? xmlSecTmplKeyInfoAddX509Data(infoChave) : nullptr;
    if (!dadosX509 || !xmlSecTmplX509DataAddCertificate(dadosX509))
        Falhar(QStringLiteral("Não foi possível montar o KeyInfo da assinatura"));

    ChavePtr chave;
    {
        QByteArray pem = certificado.ChavePem();
        chave.reset(xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(pem.constData()),
                                                 static_cast<xmlSecSize>(pem.size()), xmlSecKeyDataFormatPem, nullptr,
                                                 nullptr, nullptr));
        OPENSSL_cleanse(pem.data(), static_cast<size_t>(pem.size()));
    }
    const QByteArray certPem = certificado.CertificadoPem();
    if (!chave || xmlSecCryptoAppKeyCertLoadMemory(chave.get(), reinterpret_cast<const xmlSecByte*>(certPem.constData()),
                                                   static_cast<xmlSecSize>(certPem.size()), xmlSecKeyDataFormatPem) < 0)
        Falhar(QStringLiteral("Não foi possível usar a chave do certificado de série %1").arg(certificado.SerialHex()));

    ContextoPtr contexto(xmlSecDSigCtxCreate(nullptr));
    if (!contexto)
        Falhar(QStringLiteral("Não foi possível criar o contexto da assinatura"));
    contexto->signKey = chave.release();
    contexto->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    if (xmlSecDSigCtxSign(contexto.get(), assinatura) < 0)
        Falhar(QStringLiteral("Falha ao assinar o elemento %1").arg(elemento));

    BufferPtr buffer(xmlBufferCreate());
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
        xmlNode* assinado = ElementoAnterior(assinatura);
        const QString id = assinado ? TextoAtributo(assinado, "Id") : QString();
        if (id.isEmpty())
            return Recusar(erro, QStringLiteral("Assinatura sem elemento assinado antes dela"));
        xmlNode* noCert = FilhoDsig(FilhoDsig(FilhoDsig(assinatura, xmlSecNodeKeyInfo), xmlSecNodeX509Data),
                                    xmlSecNodeX509Certificate);
        xmlChar* b64 = noCert ? xmlNodeGetContent(noCert) : nullptr;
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
        if (xmlSecDSigCtxVerify(contexto.get(), assinatura) < 0)
            return Recusar(erro, QStringLiteral("Assinatura ilegível"));
        if (contexto->status != xmlSecDSigStatusSucceeded)
            return Recusar(erro, QStringLiteral("Assinatura não confere com o documento"));
        if (!contexto->signMethod || contexto->signMethod->id != xmlSecTransformRsaSha1Id)
            return Recusar(erro, QStringLiteral("Assinatura sem RSA-SHA1"));
        if (xmlSecPtrListGetSize(&contexto->signedInfoReferences) != 1)
            return Recusar(erro, QStringLiteral("Assinatura com mais de uma referência"));
        const auto* ref =
            static_cast<xmlSecDSigReferenceCtx*>(xmlSecPtrListGetItem(&contexto->signedInfoReferences, 0));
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
