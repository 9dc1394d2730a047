/*
 * Validates XML against XSD schemas with libxml2 and finds which schema file a fiscal document
 * needs. A text is parsed into a document, its root element and version choose the file, and the
 * schema, compiled once and kept in a process-wide cache, checks it. TValidadorXsd skips the
 * choice because its schema is fixed when it is built. Errors from libxml2 reach a list through
 * one callback, and results are appended to the caller's list without clearing it.
 */
#include "platform/ValidadorXsd.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <mutex>

namespace platform {

// The parsed schema, shared read-only by every validation (each has its own context).
class TSchemaCompilado
{
public:
    // Takes ownership of the schema; copying is barred because two owners would free it twice.
    explicit TSchemaCompilado(xmlSchemaPtr schema) : m_schema(schema) {}
    ~TSchemaCompilado() { xmlSchemaFree(m_schema); }
    TSchemaCompilado(const TSchemaCompilado&) = delete;
    TSchemaCompilado& operator=(const TSchemaCompilado&) = delete;
    xmlSchemaPtr Schema() const { return m_schema; }

private:
    xmlSchemaPtr m_schema;
};

namespace {

// Frees the document on every way out, exceptions included. LerDocumento overwrites the pointer,
// so it must be given an empty one.
struct DocumentoXml
{
    xmlDocPtr doc = nullptr;
    DocumentoXml() = default;
    DocumentoXml(const DocumentoXml&) = delete;
    DocumentoXml& operator=(const DocumentoXml&) = delete;
    ~DocumentoXml()
    {
        if (doc)
            xmlFreeDoc(doc);
    }
};

QString Aparado(const char* texto)
{
    return texto ? QString::fromUtf8(texto).trimmed() : QString();
}

// Copies what it needs, because libxml2 owns the error and reuses it. The element name is filled
// only when the error points at an element; for other nodes it stays empty.
TErroSchema ErroDe(const xmlError* erro)
{
    TErroSchema e;
    if (!erro)
        return e;
    e.linha = erro->line;
    e.mensagem = Aparado(erro->message);
    if (const auto* no = static_cast<const xmlNode*>(erro->node); no && no->type == XML_ELEMENT_NODE) {
        e.elemento = QString::fromUtf8(reinterpret_cast<const char*>(no->name));
        // Some errors come without a line; the node's own line serves then.
        if (e.linha <= 0)
            e.linha = static_cast<int>(xmlGetLineNo(no));
    }
    return e;
}

// Callback for both schema parsing and validation; `destino` is the QList given at registration.
// Warnings are left out, so a list with entries means real errors.
void ColetarErro(void* destino, xmlErrorPtr erro)
{
    if (erro && erro->level >= XML_ERR_ERROR)
        static_cast<QList<TErroSchema>*>(destino)->append(ErroDe(erro));
}

// Parses without touching the network, without expanding entities, without loading a
// DTD and without printing; the first error of a text that is not well formed is kept.
bool LerDocumento(const QByteArray& xml, DocumentoXml& saida, QList<TErroSchema>* erros)
{
    xmlInitParser();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw core::Exception(QStringLiteral("Sem memória para ler o XML."));
    // Naming UTF-8 here overrides the encoding the document declares. NOCDATA turns CDATA sections
    // into plain text nodes.
    saida.doc = xmlCtxtReadMemory(ctxt, xml.constData(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
    if (!saida.doc && erros) {
        // The last error belongs to the parser context, so it is read before the context is freed.
        TErroSchema e = ErroDe(xmlCtxtGetLastError(ctxt));
        if (e.mensagem.isEmpty())
            e.mensagem = QStringLiteral("documento vazio");
        e.mensagem = QStringLiteral("XML mal formado: ") + e.mensagem;
        erros->append(e);
    }
    // This does not free the document, which now belongs to `saida`.
    xmlFreeParserCtxt(ctxt);
    return saida.doc != nullptr;
}

// The lock is held through compilation, so threads asking for the same schema compile it once and
// the others wait. Entries are never removed: a file changed on disk is not read again while the
// process runs. Failures are not stored, so the next call tries again.
std::shared_ptr<const TSchemaCompilado> CarregarSchema(const QString& arquivo)
{
    static std::mutex trava;
    static QHash<QString, std::shared_ptr<const TSchemaCompilado>> cache;

    // The absolute path is the key, so a relative and a full spelling of one file share an entry.
    const QString chave = QFileInfo(arquivo).absoluteFilePath();
    std::lock_guard<std::mutex> guarda(trava);
    if (auto it = cache.constFind(chave); it != cache.constEnd())
        return it.value();
    if (!QFileInfo(chave).isFile())
        throw ESchemaXsd(QStringLiteral("Schema não encontrado: %1").arg(QDir::toNativeSeparators(chave)));

    xmlInitParser();
    QList<TErroSchema> erros;
    xmlSchemaParserCtxtPtr ctxt = xmlSchemaNewParserCtxt(QFile::encodeName(chave).constData());
    xmlSchemaSetParserStructuredErrors(ctxt, ColetarErro, &erros);
    xmlSchemaPtr schema = xmlSchemaParse(ctxt);
    xmlSchemaFreeParserCtxt(ctxt);
    // The errors gathered by the callback become the exception's text, one per line.
    if (!schema)
        throw ESchemaXsd(QStringLiteral("Schema inválido: %1\r\n%2")
                             .arg(QDir::toNativeSeparators(chave), TextoErrosSchema(erros)));
    auto compilado = std::make_shared<const TSchemaCompilado>(schema);
    cache.insert(chave, compilado);
    return compilado;
}

bool ValidarDocumento(const TSchemaCompilado& schema, xmlDocPtr doc, QList<TErroSchema>* erros)
{
    QList<TErroSchema> locais;
    xmlSchemaValidCtxtPtr ctxt = xmlSchemaNewValidCtxt(schema.Schema());
    if (!ctxt)
        throw core::Exception(QStringLiteral("Sem memória para validar o XML."));
    xmlSchemaSetValidStructuredErrors(ctxt, ColetarErro, &locais);
    // Zero means valid, a positive value an invalid document and a negative one an internal
    // failure.
    const int resultado = xmlSchemaValidateDoc(ctxt, doc);
    xmlSchemaFreeValidCtxt(ctxt);
    // An internal failure may report nothing, so a message is added and a false result comes with
    // at least one error.
    if (resultado != 0 && locais.isEmpty())
        locais.append(TErroSchema{0, {}, QStringLiteral("o validador não pôde concluir")});
    if (erros)
        erros->append(locais);
    return resultado == 0;
}

// A null node gives an empty text, the same as a missing attribute, so the result of Filho can be
// passed without a test.
QString Atributo(const xmlNode* no, const char* nome)
{
    if (!no)
        return {};
    xmlChar* valor = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
    QString texto = valor ? QString::fromUtf8(reinterpret_cast<const char*>(valor)) : QString();
    // xmlGetProp returns a copy that the caller must free.
    xmlFree(valor);
    return texto;
}

// Looks at direct children only and returns the first match. The name is compared without its
// namespace prefix. A null parent gives null, which lets calls be nested.
const xmlNode* Filho(const xmlNode* no, const char* nome)
{
    for (const xmlNode* f = no ? no->children : nullptr; f; f = f->next)
        if (f->type == XML_ELEMENT_NODE && xmlStrEqual(f->name, reinterpret_cast<const xmlChar*>(nome)))
            return f;
    return nullptr;
}

QString TextoDe(const xmlNode* no)
{
    if (!no)
        return {};
    xmlChar* valor = xmlNodeGetContent(no);
    // Trimmed because the event type is later compared exactly, and line breaks around it would
    // spoil the match.
    QString texto = valor ? QString::fromUtf8(reinterpret_cast<const char*>(valor)).trimmed() : QString();
    xmlFree(valor);
    return texto;
}

// The event type of an event request or an event with its protocol.
QString TipoEvento(const xmlNode* raiz)
{
    // Both envEvento and procEventoNFe hold "evento" right below the root, so one path serves
    // both. With several events in a request, the first one decides.
    return TextoDe(Filho(Filho(Filho(raiz, "evento"), "infEvento"), "tpEvento"));
}

// Root element, base of the schema's file name and fallback version: "nfeProc" without a version
// leads to "procNFe_v4.00.xsd".
struct SchemaDoDocumento
{
    const char* raiz;
    const char* base;
    const char* versaoPadrao;
};

// Each document the program sends, keeps or reads back, and the package file for it.
constexpr SchemaDoDocumento kSchemas[] = {
    {"NFe", "nfe", "4.00"},
    {"nfeProc", "procNFe", "4.00"},
    {"enviNFe", "enviNFe", "4.00"},
    {"retEnviNFe", "retEnviNFe", "4.00"},
    {"consReciNFe", "consReciNFe", "4.00"},
    {"retConsReciNFe", "retConsReciNFe", "4.00"},
    {"consSitNFe", "consSitNFe", "4.00"},
    {"retConsSitNFe", "retConsSitNFe", "4.00"},
    {"consStatServ", "consStatServ", "4.00"},
    {"retConsStatServ", "retConsStatServ", "4.00"},
    {"inutNFe", "inutNFe", "4.00"},
    {"retInutNFe", "retInutNFe", "4.00"},
    {"procInutNFe", "procInutNFe", "4.00"},
    {"consCad", "consCad", "2.00"},
    {"retConsCad", "retConsCad", "2.00"},
    {"retEnvEvento", "retEnvEvento", "1.00"},
    {"distDFeInt", "distDFeInt", "1.01"},
    {"retDistDFeInt", "retDistDFeInt", "1.01"},
};

// The same event type has one schema when sent and another when kept with its protocol; the root
// element decides which. Several types may share a pair.
struct SchemaDoEvento
{
    const char* tpEvento;
    const char* envio;
    const char* processado;
};

constexpr SchemaDoEvento kEventos[] = {
    {"110110", "envCCe", "procCCeNFe"},
    {"110111", "envEventoCancNFe", "procEventoCancNFe"},
    {"110112", "envEventoCancSubst", "procEventoCancSubst"},
    {"110140", "envEPEC", "procEPEC"},
    {"210200", "envConfRecebto", "procConfRecebtoNFe"},
    {"210210", "envConfRecebto", "procConfRecebtoNFe"},
    {"210220", "envConfRecebto", "procConfRecebtoNFe"},
    {"210240", "envConfRecebto", "procConfRecebtoNFe"},
};

// "<base>_v<versão>.xsd" of the document's own version when the package has it, else of
// the layout the program writes.
QString ArquivoDaVersao(const QDir& pasta, const QString& base, const QString& versao, const QString& padrao)
{
    if (!versao.isEmpty()) {
        const QString proprio = pasta.filePath(QStringLiteral("%1_v%2.xsd").arg(base, versao));
        if (QFileInfo(proprio).isFile())
            return proprio;
    }
    // Returned without checking that it exists; CarregarSchema raises ESchemaXsd if it does not.
    return pasta.filePath(QStringLiteral("%1_v%2.xsd").arg(base, padrao));
}

// Returns an empty text when the document has no root or the root is not in the table. An unknown
// event type still gets a file, the generic one for its root.
QString ArquivoSchemaDoDocumento(const QString& pastaSchemas, xmlDocPtr doc)
{
    const xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz)
        return {};
    const QDir pasta(pastaSchemas);
    const QString nome = QString::fromUtf8(reinterpret_cast<const char*>(raiz->name));
    if (nome == QLatin1String("envEvento") || nome == QLatin1String("procEventoNFe")) {
        const bool envio = nome == QLatin1String("envEvento");
        const QString tipo = TipoEvento(raiz);
        QString base = envio ? QStringLiteral("envEvento") : QStringLiteral("procEventoNFe");
        // For type "110111" under envEvento with version 1.00 the base becomes "envEventoCancNFe"
        // and the file "envEventoCancNFe_v1.00.xsd".
        for (const auto& e : kEventos)
            if (tipo == QLatin1String(e.tpEvento))
                base = QLatin1String(envio ? e.envio : e.processado);
        return ArquivoDaVersao(pasta, base, Atributo(raiz, "versao"), QStringLiteral("1.00"));
    }
    for (const auto& s : kSchemas) {
        if (nome != QLatin1String(s.raiz))
            continue;
        // A note carries its version on infNFe, the others on the root.
        const QString versao = nome == QLatin1String("NFe") ? Atributo(Filho(raiz, "infNFe"), "versao")
                                                            : Atributo(raiz, "versao");
        return ArquivoDaVersao(pasta, QLatin1String(s.base), versao, QLatin1String(s.versaoPadrao));
    }
    return {};
}

} // namespace

QString TErroSchema::Texto() const
{
    QStringList partes;
    if (linha > 0)
        partes << QStringLiteral("Linha %1").arg(linha);
    if (!elemento.isEmpty())
        partes << QStringLiteral("elemento %1").arg(elemento);
    return partes.isEmpty() ? mensagem : partes.join(QStringLiteral(", ")) + QStringLiteral(": ") + mensagem;
}

// The schema is loaded here, so a missing or broken file raises ESchemaXsd at construction and not
// at the first validation.
TValidadorXsd::TValidadorXsd(const QString& arquivoSchema)
    : m_arquivo(arquivoSchema), m_schema(CarregarSchema(arquivoSchema))
{
}

// A text that is not well formed gives false with its parse error, and the schema is not
// consulted. `erros` may be null.
bool TValidadorXsd::Validar(const QByteArray& xml, QList<TErroSchema>* erros) const
{
    DocumentoXml documento;
    if (!LerDocumento(xml, documento, erros))
        return false;
    return ValidarDocumento(*m_schema, documento.doc, erros);
}

// A text that is not well formed gives an empty path, the same answer as an unknown document.
QString ArquivoSchemaDfe(const QString& pasta, const QByteArray& xml)
{
    DocumentoXml documento;
    if (!LerDocumento(xml, documento, nullptr))
        return {};
    return ArquivoSchemaDoDocumento(pasta, documento.doc);
}

// Bad XML, an unknown document and a missing or broken schema all come back as false with an entry
// in the list; only other exceptions, such as lack of memory, reach the caller.
bool ValidarXmlDfe(const QString& pasta, const QByteArray& xml, QList<TErroSchema>* erros)
{
    QList<TErroSchema> locais;
    DocumentoXml documento;
    bool valido = LerDocumento(xml, documento, &locais);
    if (valido) {
        const QString arquivo = ArquivoSchemaDoDocumento(pasta, documento.doc);
        if (arquivo.isEmpty()) {
            const xmlNode* raiz = xmlDocGetRootElement(documento.doc);
            // The root's name goes in as the element, so the message tells which document was not
            // recognised.
            locais.append(TErroSchema{0, raiz ? QString::fromUtf8(reinterpret_cast<const char*>(raiz->name)) : QString(),
                                      QStringLiteral("não há schema para este documento")});
            valido = false;
        } else {
            try {
                valido = ValidarDocumento(*CarregarSchema(arquivo), documento.doc, &locais);
            } catch (const ESchemaXsd& e) {
                // The exception's text already holds the schema's own errors, so it goes in as a
                // single entry.
                locais.append(TErroSchema{0, {}, e.message()});
                valido = false;
            }
        }
    }
    if (erros)
        erros->append(locais);
    return valido;
}

// No line break follows the last error, and an empty list gives an empty text.
QString TextoErrosSchema(const QList<TErroSchema>& erros)
{
    QStringList linhas;
    for (const auto& e : erros)
        linhas << e.Texto();
    return linhas.join(QStringLiteral("\r\n"));
}

} // namespace platform
