/*
 * Turns the XML of an NFC-e into receipt tag text for a 56-column roll and leaves the printing to
 * whoever asked for the text. Building an extract sets default settings, merges the caller's over
 * them and parses the XML into a libxml2 tree that the object owns. Generating the text walks that
 * tree with small lookup helpers: a missing optional element reads as empty or zero, while a
 * missing required one, or a malformed note number, series or date, raises EXmlDocumentError
 * before any layout starts. The maker must be registered before an extract is requested through
 * the service registry.
 */
#include "printing/ExtratoNFCe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "core/Format.h"
#include "core/FormatSettings.h"
#include "core/Rounding.h"
#include "core/StringBuilder.h"
#include "core/XMLUtils.h"
#include "nfe_xml/TimeZoneConf.h"
#include "printing/Comprovante.h"
#include "printing/ExtratosVenda.h"
#include "printing/PosPrinter.h"

namespace printing {

namespace {

using core::EXmlDocumentError;
using Sb = core::IStringBuilder;
using C = TCustomComprovante;

// The separator and the line formats share a width of 56 columns, tags aside: an item value line
// is 3 + 1 + 40 + 1 + 11, a total 41 + 1 + 14, a payment 43 + 1 + 12 and the payment heading 42 +
// 1 + 13. Widening one field means narrowing another in the same format, or the values drift from
// the right edge. Only the dashes of the contingency frame are wider.
const QString kSeparador = QStringLiteral("<fb><ae><c></n>") + QString(56, u'-');
const QString kTracos62 = QStringLiteral("<fb><c><ac>") + QString(62, u'-');
const QString kLinhaItem = QStringLiteral("<fb><c><ae>%-3s %-40.40s %11.2n");
const QString kLinhaTotal = QStringLiteral("<fb><c><ae></n>%-41.41s %14.2n");
const QString kLinhaPagamento = QStringLiteral("<fb><c><ae>%-43s %12.2n");
const QString kLinhaTituloPagamentos = QStringLiteral("<fb><c><ae>%-42.42s %13.13s");

// Accepts null, which lets the loops below test a node without checking it first. The type is
// compared as well because text and comment nodes sit among the elements in a libxml2 sibling
// list.
bool EhElemento(const xmlNode* no, const char* nome)
{
    return no && no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST nome);
}

// Skips the whitespace and comments between elements. The search starts at the node given, not
// after it, so a caller that wants to move on passes the node's next.
const xmlNode* ProximoElemento(const xmlNode* no)
{
    for (; no; no = no->next)
        if (no->type == XML_ELEMENT_NODE)
            return no;
    return nullptr;
}

// The first child element of that local name (the NF-e namespace is not compared).
const xmlNode* Filho(const xmlNode* pai, const char* nome)
{
    // A null parent gives null, so lookups can be nested through optional elements without a check
    // at each level.
    if (!pai)
        return nullptr;
    for (const xmlNode* no = pai->children; no; no = no->next)
        if (EhElemento(no, nome))
            return no;
    return nullptr;
}

// The run of sibling elements of that name from the first one.
std::vector<const xmlNode*> Consecutivos(const xmlNode* pai, const char* nome)
{
    // The run ends at the first element with another name; an element of the wanted name that
    // comes after that is not collected. No match, or a null parent, gives an empty vector.
    std::vector<const xmlNode*> nos;
    for (const xmlNode* no = Filho(pai, nome); EhElemento(no, nome); no = ProximoElemento(no->next))
        nos.push_back(no);
    return nos;
}

// libxml2 returns a newly allocated copy of the content, which has to be released with xmlFree
// once QString has its own. A null node reads as empty, so callers cannot tell a missing element
// from an empty one.
QString TextoDe(const xmlNode* no)
{
    if (!no)
        return QString();
    xmlChar* conteudo = xmlNodeGetContent(no);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(conteudo));
    xmlFree(conteudo);
    return texto;
}

QString Texto(const xmlNode* pai, const char* nome)
{
    return TextoDe(Filho(pai, nome));
}

// Same ownership as the element text: xmlGetProp allocates the value. It returns null for a
// missing attribute, which fromUtf8 turns into an empty string.
QString Atributo(const xmlNode* no, const char* nome)
{
    if (!no)
        return QString();
    xmlChar* valor = xmlGetProp(no, BAD_CAST nome);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(valor));
    xmlFree(valor);
    return texto;
}

// Missing or not a number: 0.
double Numero(const xmlNode* pai, const char* nome)
{
    bool ok = false;
    const double valor = Texto(pai, nome).trimmed().toDouble(&ok);
    return ok ? valor : 0;
}

// Missing: 0; not a whole number: the element is named.
int64_t Inteiro(const xmlNode* pai, const char* nome)
{
    const QString texto = Texto(pai, nome).trimmed();
    if (texto.isEmpty())
        return 0;
    // Unlike the amounts, which fall back to 0, a malformed whole number stops the extract, so a
    // wrong note number or series is not printed as if it were real.
    int64_t valor = 0;
    if (!core::TryStrToInt64(texto, valor))
        throw EXmlDocumentError(QStringLiteral("O elemento \"%s\" da NFC-e não é um número inteiro: \"%s\"."),
                                QString::fromUtf8(nome), texto);
    return valor;
}

// A date and time of the document read from its fixed positions, as "dd/mm/yyyy hh:nn:ss" in
// the state's time: the offset after the seconds names the instant, which SEFAZ may have
// written in another zone's time; without an offset, as written; missing: empty.
QString DataHora(const xmlNode* pai, const char* nome, const QString& uf)
{
    const QString texto = Texto(pai, nome).trimmed();
    if (texto.isEmpty())
        return QString();
    // A part that is no number becomes -1, which is no valid month, day, hour, minute or second,
    // so the encoders below refuse it and the exception names the element.
    const auto parte = [&texto](int inicio, int tamanho) {
        bool ok = false;
        const int valor = texto.mid(inicio, tamanho).toInt(&ok);
        return ok ? valor : -1;
    };
    core::DateTime data;
    core::DateTime hora;
    // The shortest accepted text is "2024-03-15T14:30:00", 19 characters. The size is tested
    // first, and whatever follows the seconds is left for the offset step.
    if (texto.size() < 19 || !core::DateTime::tryEncodeDate(parte(0, 4), parte(5, 2), parte(8, 2), data) ||
        !core::DateTime::tryEncodeTime(parte(11, 2), parte(14, 2), parte(17, 2), 0, hora))
        throw EXmlDocumentError(QStringLiteral("O elemento \"%s\" da NFC-e não é uma data e hora: \"%s\"."),
                                QString::fromUtf8(nome), texto);
    int deslocamento = 0;
    if (nfe_xml::SegundosDoDeslocamento(texto.mid(19), deslocamento)) {
        // QTimeZone takes the offset in seconds, so "-03:00" is -10800. Both date and time are
        // taken back from the converted value because the shift can cross midnight: 00:30 moved
        // back one hour is 23:30 of the day before.
        const QDateTime instante(data.date(), hora.time(), QTimeZone(deslocamento));
        const core::DateTime local = core::DateTime::fromQDateTime(nfe_xml::HoraDaNota(instante, uf, {}));
        data = local.datePart();
        hora = local.timePart();
    }
    return core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), data) + u' ' +
           core::FormatDateTime(QStringLiteral("hh:nn:ss"), hora);
}

// Hands the node back so that lookups can be nested, each level raising the error with its own
// path. The path serves the message only and is not searched for. Callers also pass null on
// purpose to report an empty list.
const xmlNode* Exigir(const xmlNode* no, const char* caminho)
{
    if (!no)
        throw EXmlDocumentError(QStringLiteral("O XML da NFC-e não tem o elemento obrigatório \"%s\"."),
                                QString::fromUtf8(caminho));
    return no;
}

// The consultation address inside the QR code's text: from its first "http" up to and
// including the first "?" after it; without a "?", the rest of the text.
QString EnderecoConsulta(const QString& qrCode)
{
    // indexOf gives -1 when there is no "http", and the maximum turns that into 0, so the search
    // for the question mark starts at the beginning. With "http" at 0 and the question mark at 20,
    // the result is the first 21 characters.
    const qsizetype inicio = std::max<qsizetype>(qrCode.indexOf(QStringLiteral("http")), 0);
    const qsizetype interrogacao = qrCode.indexOf(u'?', inicio);
    return interrogacao < 0 ? qrCode.mid(inicio) : qrCode.mid(inicio, interrogacao - inicio + 1);
}

// Eleven groups of four digits; positions without a digit show a space.
QString ChaveEmGrupos(const QString& chave)
{
    // Padding to 44 gives each of the 11 groups its four characters even for a short key; anything
    // past 44 is left out. With the 10 spaces between groups the line is 54 characters, within the
    // 56 columns.
    const QString digitos = chave.leftJustified(44, u' ');
    QStringList grupos;
    for (int i = 0; i < 11; ++i)
        grupos << digitos.mid(i * 4, 4);
    return grupos.join(u' ');
}

// A missing part leaves its place empty but keeps the separating space, and a null address gives
// only the spaces.
QString Endereco(const xmlNode* endereco)
{
    return core::Format(QStringLiteral("%s %s %s %s %s"), C::Campo(Texto(endereco, "xLgr")),
                        C::Campo(Texto(endereco, "nro")), C::Campo(Texto(endereco, "xBairro")),
                        C::Campo(Texto(endereco, "xMun")), C::Campo(Texto(endereco, "UF")));
}

} // namespace

// The code is compared as a number, so "1" and "01" give the same name. Text that is no number
// becomes -1 and, like a code not listed, gets the unknown text instead of an error, so the
// payment line still prints. The payment format pads names to 43 columns without cutting them; the
// longest here has 41, and one above 43 would push the value out of its column.
QString NomeFormaPagamento(const QString& tPag)
{
    bool ok = false;
    const int codigo = tPag.trimmed().toInt(&ok);
    switch (ok ? codigo : -1) {
    case 1: return QStringLiteral("01 Dinheiro");
    case 2: return QStringLiteral("02 Cheque");
    case 3: return QStringLiteral("03 Cartao de Credito");
    case 4: return QStringLiteral("04 Cartao de Debito");
    case 5: return QStringLiteral("05 Cartao da Loja (Private Label)");
    case 10: return QStringLiteral("10 Vale Alimentaçao");
    case 11: return QStringLiteral("11 Vale Refeiçao");
    case 12: return QStringLiteral("12 Vale Presente");
    case 13: return QStringLiteral("13 Vale Combustivel");
    case 14: return QStringLiteral("14 Duplicata Mercantil");
    case 15: return QStringLiteral("15 Boleto Bancario");
    case 16: return QStringLiteral("16 Deposito Bancario");
    case 17: return QStringLiteral("17 PIX Dinamico");
    case 18: return QStringLiteral("18 Transf. Bancaria / Carteira Digital");
    case 20: return QStringLiteral("20 PIX Estatico");
    case 21: return QStringLiteral("21 Credito em Loja");
    case 22: return QStringLiteral("22 Pagto Eletr. nao Inf. (falha hardware)");
    case 90: return QStringLiteral("90 Sem Pagamento");
    case 99: return QStringLiteral("99 Outros");
    default: return QStringLiteral("Forma de Pagamento Desconhecida");
    }
}

// The defaults are written first and the caller's bundle is merged afterwards, so its values win;
// the opposite order would overwrite them. Without a bundle the defaults stand as they are. The
// merge goes into the extract's own configuration object.
TCustomExtratoNFCe::TCustomExtratoNFCe(const core::IBundlePtr& configuracao)
    : m_configuracao(core::TConfiguration::Create())
{
    m_configuracao->SetBoolean(kExtratoAtivarGuilhotina, false);
    m_configuracao->SetBoolean(kExtratoResumido, false);
    m_configuracao->SetBoolean(kExtratoModoHomologacao, false);
    m_configuracao->SetInteger(kExtratoQtdeLinhasAvancar, 5);
    m_configuracao->SetInteger(kExtratoEspacamentoEntreLinhas, 18);
    m_configuracao->SetBoolean(kExtratoImprimirCabecalho, true);
    m_configuracao->SetInteger(kExtratoIndiceBmp, 0);
    if (configuracao)
        m_configuracao->Merge(configuracao);
}

// Replaces the whole configuration and shares the object received; the constructor's defaults are
// not merged in again. After this call a key may be missing, which is why the text generation
// tests for keys or gives a fallback. Null becomes an empty configuration, so the pointer stays
// usable.
void TCustomExtratoNFCe::SetConfiguracao(const core::IConfigurationPtr& configuracao)
{
    m_configuracao = configuracao ? configuracao : core::TConfiguration::Create();
}

// Owns the parsed tree. Every xmlNode pointer used during generation points into it, so none may
// outlive the extract. xmlFreeDoc accepts null, which covers a parse that gave no tree.
struct TExtratoNFCeVenda::TDocumento
{
    xmlDocPtr doc = nullptr;
    ~TDocumento() { xmlFreeDoc(doc); }
};

TExtratoNFCeVenda::TExtratoNFCeVenda(const QString& xml, const core::IBundlePtr& configuracao)
    : TCustomExtratoNFCe(configuracao)
    , m_documento(std::make_unique<TDocumento>())
{
    xmlInitParser();
    const QByteArray bytes = xml.toUtf8();
    // The context is needed only for parsing and for its error details; the tree does not depend
    // on it and outlives it in m_documento.
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> contexto(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!contexto)
        throw std::bad_alloc();
    // Never the network; the text is ours in UTF-8 whatever its declaration says.
    m_documento->doc = xmlCtxtReadMemory(contexto.get(), bytes.constData(), static_cast<int>(bytes.size()), nullptr,
                                         "UTF-8", XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Recovery mode is not requested, so malformed XML yields no tree. The error message belongs
    // to the context and is copied into a QString while that is still alive. When this throws, the
    // extract's own destructor does not run, but the member m_documento is already built and
    // releases any tree.
    if (!m_documento->doc || !xmlDocGetRootElement(m_documento->doc)) {
        const xmlError* erro = xmlCtxtGetLastError(contexto.get());
        const QString detalhe =
            erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QStringLiteral("documento vazio");
        throw EXmlDocumentError(QStringLiteral("O XML da NFC-e é inválido (linha %d): %s"), erro ? erro->line : 0,
                                detalhe);
    }
}

// Defined here, where TDocumento is complete, because unique_ptr needs the full type to delete it.
TExtratoNFCeVenda::~TExtratoNFCeVenda() = default;

void TExtratoNFCeVenda::GerarTexto(bool contingencia, bool /*segunda*/, QString& texto)
{
    const xmlNode* raiz = xmlDocGetRootElement(m_documento->doc);
    // The root is taken as a wrapper whose first child element must be NFe, with protNFe looked up
    // beside it. A document whose root is NFe itself therefore ends in the missing-element error.
    const xmlNode* nfe = ProximoElemento(raiz->children);
    if (!EhElemento(nfe, "NFe"))
        nfe = nullptr;
    const xmlNode* infNFe = Exigir(Filho(Exigir(nfe, "NFe"), "infNFe"), "NFe/infNFe");
    const xmlNode* emitente = Exigir(Filho(infNFe, "emit"), "infNFe/emit");
    const xmlNode* ide = Exigir(Filho(infNFe, "ide"), "infNFe/ide");
    const std::vector<const xmlNode*> dets = Consecutivos(infNFe, "det");
    if (dets.empty())
        Exigir(nullptr, "infNFe/det");
    // Checked for all items up front, so the layout loop can use prod without testing it and no
    // item fails halfway through.
    for (const xmlNode* det : dets)
        Exigir(Filho(det, "prod"), "det/prod");
    const xmlNode* total = Exigir(Filho(Exigir(Filho(infNFe, "total"), "infNFe/total"), "ICMSTot"), "total/ICMSTot");
    const xmlNode* pag = Exigir(Filho(infNFe, "pag"), "infNFe/pag");
    const std::vector<const xmlNode*> pagamentos = Consecutivos(pag, "detPag");
    if (pagamentos.empty())
        Exigir(nullptr, "pag/detPag");
    const xmlNode* supl = Exigir(Filho(nfe, "infNFeSupl"), "NFe/infNFeSupl");
    const xmlNode* dest = Filho(infNFe, "dest");
    // The protocol is optional: without it infProt is null, and the authorisation lines and their
    // date are left out.
    const xmlNode* infProt = Filho(Filho(raiz, "protNFe"), "infProt");
    const xmlNode* infAdic = Filho(infNFe, "infAdic");
    const QString qrCode = Texto(supl, "qrCode");
    // A note issued in contingency says so even when the caller does not know it.
    const QString tpEmis = Texto(ide, "tpEmis").trimmed();
    // An emission type that is missing or blank counts as normal, as does "1"; another value, such
    // as "9", turns the contingency notices on even when the caller passed false.
    const bool emContingencia = contingencia || (!tpEmis.isEmpty() && tpEmis != u'1');
    // Read before anything is laid out, so a bad one leaves no text.
    const int64_t nNF = Inteiro(ide, "nNF");
    const int64_t serie = Inteiro(ide, "serie");
    // A state code that is no number reads as Brasília's time: the extract is still printed.
    const QString uf = nfe_xml::SiglaUFDeCodigo(Texto(ide, "cUF").trimmed().toInt());
    const QString dhEmi = DataHora(ide, "dhEmi", uf);
    const QString dhRecbto = infProt ? DataHora(infProt, "dhRecbto", uf) : QString();

    // Each call builds the text anew.
    const auto sb = core::TStringBuilder::Create();
    // Without the key no spacing tag is written. Append adds no line break, so the tag shares the
    // first line with the issuer's name and costs no blank line.
    if (m_configuracao->Contains(kExtratoEspacamentoEntreLinhas))
        sb->Append(core::Format(QStringLiteral("<set ls=%d>"), m_configuracao->GetInteger(kExtratoEspacamentoEntreLinhas)));

    // Issuer.
    C::LinhaF(*sb, QStringLiteral("<fb><c><ac>%s</n>"), C::Campo(Texto(emitente, "xNome")));
    C::LinhaF(*sb, QStringLiteral("<fb><c><ac>CNPJ: %s</n>"), MascaraCNPJ(C::Campo(Texto(emitente, "CNPJ").trimmed())));
    if (const xmlNode* ender = Filho(emitente, "enderEmit"))
        C::Linha(*sb, QStringLiteral("<fb><c><ac>") + Endereco(ender));
    C::Linha(*sb, QStringLiteral("<fb><c><ac><n>Documento Auxiliar da Nota Fiscal de Consumidor Eletronica</n>"));
    if (emContingencia) {
        C::Linha(*sb, kTracos62);
        C::Linha(*sb, QStringLiteral("<fb><c><ac>---------------<fb><n>  EMITIDA EM CONTINGENCIA</n><fb>   ----------------"));
        C::Linha(*sb, QStringLiteral("<fb><c><ac>-------------      Pendente de autorizacao     ---------------"));
        C::Linha(*sb, kTracos62);
    }

    // Items.
    C::Linha(*sb, kSeparador);
    C::Linha(*sb, QStringLiteral("<fb><c><ae>*   COD            DESCRICAO QT UN   VLUN R$   VLITEM R$"));
    C::Linha(*sb, kSeparador);
    // Each item takes two lines of 56 columns. The description gets 37 columns on the first and
    // its next 19 on the second: one of 50 characters is split 37 and 13, one of 30 leaves the
    // second part blank, and what goes past 56 is not printed.
    for (const xmlNode* det : dets) {
        const xmlNode* prod = Filho(det, "prod");
        const QString descricao = C::Campo(Texto(prod, "xProd").trimmed());
        const double vProd = Numero(prod, "vProd");
        const double vDesc = Numero(prod, "vDesc");
        const double vOutro = Numero(prod, "vOutro");
        C::LinhaF(*sb, QStringLiteral("<fb><c><ae>%-3s %-14.14s %-37.37s"),
                  core::Format(QStringLiteral("%.3d"), Atributo(det, "nItem").trimmed().toInt()),
                  C::Campo(Texto(prod, "cProd")), descricao);
        C::LinhaF(*sb, QStringLiteral("<fb><c><ae>%19.19s %11.3n %2.2s %9.2n %11.2n"), descricao.mid(37, 19),
                  Numero(prod, "qCom"), C::Campo(Texto(prod, "uCom").trimmed()), Numero(prod, "vUnCom"), vProd);
        // The threshold, below one cent, keeps zero or missing amounts from printing a line of
        // their own.
        const bool desconto = vDesc > 0.001;
        const bool acrescimo = vOutro > 0.001;
        if (desconto)
            C::LinhaF(*sb, kLinhaItem, QString(), QStringLiteral("Desconto"), vDesc);
        if (acrescimo)
            C::LinhaF(*sb, kLinhaItem, QString(), QStringLiteral("Acrescimo"), vOutro);
        // One net value for the item, whatever changed it.
        if (desconto || acrescimo)
            C::LinhaF(*sb, kLinhaItem, QString(), QStringLiteral("Valor Liquido"), core::RoundCents(vProd + vOutro - vDesc));
    }

    // Totals.
    C::Linha(*sb, kSeparador);
    // Counts item lines, not units sold: two items with quantity 5 each print 002. The label
    // starts with a three-character tag that fills part of the 42 columns but does not print, so
    // the visible width is 39 + 1 + 16 = 56.
    C::LinhaF(*sb, QStringLiteral("<fb><c><ae></n>%-42.42s %16s"), QStringLiteral("<n>Qtde. Total de Itens"),
              core::Format(QStringLiteral("%.3d"), static_cast<int>(dets.size())));
    // The totals are printed as the document states them and are not added up again from the
    // items, so the paper agrees with the note.
    C::LinhaF(*sb, kLinhaTotal, QStringLiteral("Valor Total R$"), Numero(total, "vProd"));
    C::LinhaF(*sb, kLinhaTotal, QStringLiteral("Acrescimos R$  :"), Numero(total, "vOutro"));
    C::LinhaF(*sb, kLinhaTotal, QStringLiteral("Descontos R$  :"), Numero(total, "vDesc"));
    C::LinhaF(*sb, QStringLiteral("<fb><c><ae>%-41.41s %14.2n"), QStringLiteral("Valor a Pagar R$  :"), Numero(total, "vNF"));
    sb->Append(QStringLiteral("</n>"));

    // Payments.
    C::Linha(*sb, kSeparador);
    C::LinhaF(*sb, kLinhaTituloPagamentos, QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("VALOR PAGO"));
    C::LinhaF(*sb, kLinhaTituloPagamentos, QString(42, u'-'), QString(13, u'-'));
    for (const xmlNode* detPag : pagamentos)
        C::LinhaF(*sb, kLinhaPagamento, NomeFormaPagamento(Texto(detPag, "tPag")), Numero(detPag, "vPag"));
    C::LinhaF(*sb, kLinhaPagamento, QStringLiteral("Troco R$"), Numero(pag, "vTroco"));
    C::Linha(*sb, kSeparador);

    // Consumer.
    if (dest) {
        // The CNPJ takes precedence and the CPF is read only as its alternative. With neither, the
        // identification line is skipped, but the name is still printed.
        const QString cnpj = Texto(dest, "CNPJ").trimmed();
        const QString cpf = Texto(dest, "CPF").trimmed();
        if (!cnpj.isEmpty())
            C::LinhaF(*sb, QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CNPJ %s"), MascaraCNPJ(C::Campo(cnpj)));
        else if (!cpf.isEmpty())
            C::LinhaF(*sb, QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CPF  %s"), MascaraCPF(C::Campo(cpf)));
        C::LinhaF(*sb, QStringLiteral("%s "), C::Campo(Texto(dest, "xNome")));
        if (const xmlNode* ender = Filho(dest, "enderDest"))
            C::Linha(*sb, QStringLiteral("<fb><c><ac></n>") + Endereco(ender));
    } else {
        C::Linha(*sb, QStringLiteral("<fb><c><ac></n>CONSUMIDOR NAO IDENTIFICADO</n>"));
    }
    C::Linha(*sb, kSeparador);

    // Identification.
    C::LinhaF(*sb, QStringLiteral("<fb><c><ac><n>NFC-e No.: %.9d  Serie: %.3d</n>"), nNF, serie);
    C::LinhaF(*sb, QStringLiteral("<fb><c><ac><n>%s</n>"), dhEmi);
    C::Linha(*sb, QStringLiteral("<fb><c><ac><n>Consulta pela chave de acesso em </n>"));
    C::Linha(*sb, QStringLiteral("<fb><c><ac></n>") + C::Campo(EnderecoConsulta(qrCode)));
    // The key is the Id attribute of infNFe without its "NFe" prefix. An empty one is not sent to
    // the grouping, which would pad it into eleven blank groups.
    QString chave = Atributo(infNFe, "Id");
    chave.remove(QStringLiteral("NFe"));
    C::Linha(*sb, QStringLiteral("<fb><c><ac>") + (chave.isEmpty() ? QString() : C::Campo(ChaveEmGrupos(chave))));
    if (emContingencia) {
        C::Linha(*sb, QStringLiteral("<ac><c><fb><n>EMITIDA EM CONTINGENCIA</n><fb>"));
        C::Linha(*sb, QStringLiteral("<ac><c>Pendente de autorizacao"));
    }
    if (infProt) {
        C::LinhaF(*sb, QStringLiteral("<fb><c><ac><n>Protocolo de Autorizacao: %s</n>"), C::Campo(Texto(infProt, "nProt")));
        C::LinhaF(*sb, QStringLiteral("<fb><c><ac><n>Data da Autorizacao: %s"), dhRecbto);
    }

    // QR code: the stored text is data, never tags; the driver undoes the escape in the block.
    sb->AppendLine(QString());
    sb->AppendLine(QStringLiteral("<ac><qrcode>") + EscaparTags(qrCode) + QStringLiteral("</qrcode>"));

    // Additional information.
    if (infAdic)
        C::Linha(*sb, QStringLiteral("<fb><c><ac></n>") + C::Campo(Texto(infAdic, "infCpl")).replace(u';', QStringLiteral("\r\n")) +
                          QStringLiteral("</n>"));
    C::Linha(*sb, kSeparador);

    // Taxes.
    C::Linha(*sb, QStringLiteral("<fb><c><ac></n>Tributos Totais Incidentes"));
    // The test is for the element, not its value: the amount is formatted only when the total
    // carries it, otherwise a fixed zero is printed.
    if (Filho(total, "vTotTrib"))
        C::LinhaF(*sb, QStringLiteral("<fb><c><ac></n>(Lei Federal 12.741/2012): R$ %s</n>"),
                  core::Format(QStringLiteral("%.2n"), Numero(total, "vTotTrib")));
    else
        C::Linha(*sb, QStringLiteral("<fb><c><ac></n>(Lei Federal 12.741/2012): R$ 0,00"));
    C::LinhasVazias(*sb, 3);

    // The goods-receipt code of the order.
    const QString pedidoWms = m_configuracao->GetStringDef(kExtratoNumPedidoWms, QString()).trimmed();
    // A key that is missing or blank leaves the whole block out. Otherwise the code appears twice,
    // as a Code 128 barcode and as readable text below it.
    if (!pedidoWms.isEmpty()) {
        C::Linha(*sb, kSeparador);
        C::Linha(*sb, QStringLiteral("<ae><fa><n>   CODIGO DE RECEBIMENTO DAS MERCADORIAS<fb><c>"));
        C::Linha(*sb, kSeparador);
        sb->AppendLine(QStringLiteral("<ac><code128 cs=\"A\" h=70>") + EscaparTags(pedidoWms) + QStringLiteral("</code128>"));
        C::LinhaF(*sb, QStringLiteral("<ac><fa><n>%s<fb><c>"), C::Campo(pedidoWms));
        C::Linha(*sb, kSeparador);
        sb->AppendLine(QString());
    }

    // Feed and cut; a bundle without the feed key feeds the default.
    C::LinhasVazias(*sb, m_configuracao->GetIntegerDef(kExtratoQtdeLinhasAvancar, 5));
    // The fallback here is true, while the constructor sets the key to false. So an extract with
    // its initial settings cuts only when asked to, but one whose replaced configuration lacks the
    // key does cut.
    if (m_configuracao->GetBooleanDef(kExtratoAtivarGuilhotina, true))
        sb->AppendLine(QStringLiteral("<gui>"));
    // The caller's text is assigned only here, so an exception in any earlier step leaves it as it
    // was.
    texto = sb->ToString();
}

void RegistrarCriadorExtratoNFCeVenda()
{
    // Each request builds a new extract and parses the XML at once, so an invalid document raises
    // its error when the extract is made, not when its text is generated.
    core::RegistrarServico(kCriadorExtratoNFCeVenda,
                           [](const QString& xml, const core::IConfigurationPtr& configuracao) -> IExtratoPtr {
                               return std::make_shared<TExtratoNFCeVenda>(xml, configuracao);
                           });
}

} // namespace printing
