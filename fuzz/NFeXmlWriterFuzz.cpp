// The NF-e writer over outside texts: names, addresses, product descriptions and notes of
// an NFC-e come from the input, as UTF-8 (invalid sequences included), Latin-1 or raw
// UTF-16 (lone surrogates, U+FFFE, characters above U+00FF).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QStringDecoder>

#include <cstring>
#include <functional>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTargets.h"
#include "nfe_xml/NFe.h"
#include "nfe_xml/NFeXmlWriter.h"

namespace fuzz {

namespace {

using namespace nfe_xml;

// A text of the input in the encoding its first byte picks.
QString Texto(FuzzInput& input)
{
    // Values 0, 1 and 2 pick UTF-8, Latin-1 and raw UTF-16; past the end of the input the byte is
    // 0, so the text is an empty UTF-8 one.
    const uint8_t modo = input.Byte() % 3;
    // The cut is at a zero byte in each mode, so a UTF-16 text holds no code unit with a zero
    // half, plain ASCII letters among them.
    const QByteArray bytes = input.Until('\0');
    if (modo == 1)
        return QString::fromLatin1(bytes);
    // Takes the bytes as code units in the machine's own order and drops an odd last byte: 5 bytes
    // give 2 units.
    if (modo == 2)
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    return QString::fromUtf8(bytes);
}

// Reads big-endian, and bytes past the end count as 0: with only 01 02 left, a 4-byte read gives
// 0x01020000, or 16908288. Four bytes never give a negative number; eight can.
qint64 Inteiro(FuzzInput& input, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | input.Byte();
    return static_cast<qint64>(v);
}

// Sets the part of the note that stays the same for each input, so that runs differ only by the
// options, items, amounts and texts the input supplies.
void PreencherCabecalho(TNFe& n)
{
    n.infNFe.versao = 4.0;
    n.ide.cUF = 35;
    n.ide.cNF = 40404040;
    n.ide.natOp = "VENDA";
    n.ide.mod = 65;
    n.ide.serie = 1;
    n.ide.nNF = 123;
    n.ide.dhEmi = core::DateTime::encodeDateTime(2024, 5, 10, 14, 30, 0, 0);
    n.ide.tpNF = TTipoNF::tnSaida;
    n.ide.cMunFG = 3550308;
    n.ide.tpImp = TDfeTipoImpressao::tiNFCe;
    n.ide.tpAmb = TDfeTipoAmbiente::taProducao; // the homologation texts would replace names
    n.ide.indFinal = TConsumidorFinal::cfConsumidorFinal;
    n.ide.indPres = TPresencaComprador::pcPresencial;
    n.ide.verProc = "DfeNFe";
    n.Emit.CNPJCPF = "11222333000181";
    n.Emit.enderEmit.cMun = 3550308;
    n.Emit.enderEmit.xMun = "SAO PAULO";
    n.Emit.enderEmit.UF = "SP";
    n.Emit.enderEmit.CEP = 1001000;
    n.Emit.IE = "123456789110";
    n.Emit.CRT = TRegimeTributario::crtSimplesNacional;
    n.dest.CNPJCPF = "12345678909";
    n.dest.enderDest.cMun = 3550308;
    n.dest.enderDest.xMun = "SAO PAULO";
    n.dest.enderDest.UF = "SP";
    n.dest.enderDest.nro = "1";
}

// One step of an element path: the name and which of its same-named siblings.
struct Passo
{
    const char* nome;
    // Counts from 0 among siblings of the same name: {"det", 1} is the second det.
    int ordem = 0;
};

// A text of the model taken from the input and where the writer puts it.
struct Campo
{
    // Gives a reference into the note it is called with, so assigning to the result sets the
    // field.
    std::function<QString&(TNFe&)> campo;
    std::vector<Passo> caminho; // below infNFe
    // When set, caminho leads to the element that holds the attribute; when null, the last step of
    // caminho is the text's own element.
    const char* atributo = nullptr;
};

// Accepts a null parent and returns null for it, so a lookup can follow one that found nothing.
xmlNodePtr Filho(xmlNodePtr pai, const Passo& passo)
{
    // Goes up only on a matching name, because && stops before it otherwise. For ordem 1 the first
    // match compares 0 with 1 and is passed over, the second compares 1 with 1 and is returned.
    int vistos = 0;
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>(passo.nome))
            && vistos++ == passo.ordem)
            return c;
    }
    return nullptr;
}

// Frees the document on leaving the scope, also when a Check throws. It must not be copied, or the
// tree would be freed twice.
struct DocLibxml
{
    xmlDocPtr doc;
    ~DocLibxml() { xmlFreeDoc(doc); }
};

QString Conteudo(xmlNodePtr no, const char* atributo)
{
    // Both calls return a string the caller owns, hence the xmlFree below. A missing attribute
    // gives null, which is read as an empty text.
    xmlChar* texto = atributo ? xmlGetProp(no, reinterpret_cast<const xmlChar*>(atributo)) : xmlNodeGetContent(no);
    // A text may open with U+FEFF, which fromUtf8 would take for a byte-order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString r = utf8(QByteArrayView(reinterpret_cast<const char*>(texto)));
    xmlFree(texto);
    return r;
}

} // namespace

// Takes the input in a fixed order: the option byte, 16 bytes per item, 4 for the payment, then a
// mode byte and a zero-ended text per field. Changing that order, or the order of campos, changes
// what saved inputs mean.
void NFeXmlWriter(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // Bits 0 and 1 are the two flags, bits 2 and 3 the line-break text, the high half the item
    // count. For 0x25 accents are removed, spaces are not, the break is ";" and there are 1 + 2 %
    // 3 = 3 items.
    const uint8_t opcoesByte = input.Byte();
    TNFeXmlWriterOptions opcoes;
    opcoes.RetirarAcentos = (opcoesByte & 1) != 0;
    opcoes.RetirarEspacos = (opcoesByte & 2) != 0;
    static const char* const kQuebras[] = {"|", ";", "\n", "]]>"};
    opcoes.QuebradeLinha = QString::fromUtf8(kQuebras[(opcoesByte >> 2) & 3]);
    const int itens = 1 + (opcoesByte >> 4) % 3;

    TNFe nfe;
    PreencherCabecalho(nfe);
    for (int i = 0; i < itens; ++i) {
        TDetCollectionItem& item = nfe.det.NovoItem();
        item.prod.nItem = i + 1;
        item.prod.NCM = "22021000";
        item.prod.CFOP = "5102";
        item.prod.qCom = Currency::DeDecimosMilesimos(Inteiro(input, 4));
        double vUn = 0;
        const qint64 bits = Inteiro(input, 8);
        // Copies the bit pattern rather than converting the number, so NaN, infinities and
        // negative values reach the writer too.
        std::memcpy(&vUn, &bits, sizeof vUn);
        item.prod.vUnCom = vUn;
        item.prod.vProd = Currency::DeDecimosMilesimos(Inteiro(input, 4));
        item.imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    }
    TpagCollectionItem& pag = nfe.pag.NovoItem();
    pag.tPag = TFormaPagamento::fpOutro;
    pag.vPag = Currency::DeDecimosMilesimos(Inteiro(input, 4));
    // The accessors below use Items(0) of obsCont and of pag, so both need their one item before
    // the texts are assigned.
    nfe.infAdic.obsCont.NovoItem();

    // Each path must match the writer's output. A wrong group name makes the loop below skip the
    // field silently, while a wrong last step fails as soon as the expected text is not empty.
    std::vector<Campo> campos = {
        {[](TNFe& n) -> QString& { return n.Emit.xNome; }, {{"emit"}, {"xNome"}}},
        {[](TNFe& n) -> QString& { return n.Emit.xFant; }, {{"emit"}, {"xFant"}}},
        {[](TNFe& n) -> QString& { return n.Emit.enderEmit.xLgr; }, {{"emit"}, {"enderEmit"}, {"xLgr"}}},
        {[](TNFe& n) -> QString& { return n.Emit.enderEmit.xCpl; }, {{"emit"}, {"enderEmit"}, {"xCpl"}}},
        {[](TNFe& n) -> QString& { return n.Emit.enderEmit.xBairro; }, {{"emit"}, {"enderEmit"}, {"xBairro"}}},
        {[](TNFe& n) -> QString& { return n.dest.xNome; }, {{"dest"}, {"xNome"}}},
        {[](TNFe& n) -> QString& { return n.dest.enderDest.xLgr; }, {{"dest"}, {"enderDest"}, {"xLgr"}}},
        {[](TNFe& n) -> QString& { return n.dest.enderDest.xCpl; }, {{"dest"}, {"enderDest"}, {"xCpl"}}},
        {[](TNFe& n) -> QString& { return n.dest.enderDest.xBairro; }, {{"dest"}, {"enderDest"}, {"xBairro"}}},
        {[](TNFe& n) -> QString& { return n.dest.email; }, {{"dest"}, {"email"}}},
        {[](TNFe& n) -> QString& { return n.transp.transporta.xNome; }, {{"transp"}, {"transporta"}, {"xNome"}}},
        {[](TNFe& n) -> QString& { return n.transp.transporta.xEnder; }, {{"transp"}, {"transporta"}, {"xEnder"}}},
        {[](TNFe& n) -> QString& { return n.pag.Items(0).xPag; }, {{"pag"}, {"detPag"}, {"xPag"}}},
        {[](TNFe& n) -> QString& { return n.infAdic.infAdFisco; }, {{"infAdic"}, {"infAdFisco"}}},
        {[](TNFe& n) -> QString& { return n.infAdic.infCpl; }, {{"infAdic"}, {"infCpl"}}},
        {[](TNFe& n) -> QString& { return n.infAdic.obsCont.Items(0).xTexto; }, {{"infAdic"}, {"obsCont"}, {"xTexto"}}},
        {[](TNFe& n) -> QString& { return n.infAdic.obsCont.Items(0).xCampo; }, {{"infAdic"}, {"obsCont"}}, "xCampo"},
        {[](TNFe& n) -> QString& { return n.compra.xPed; }, {{"compra"}, {"xPed"}}},
    };
    for (int i = 0; i < itens; ++i) {
        // Captures i by value, since the accessors are called after this loop has ended.
        const auto item = [i](TNFe& n) -> TDetCollectionItem& { return n.det.Items(i); };
        campos.push_back({[item](TNFe& n) -> QString& { return item(n).prod.cProd; }, {{"det", i}, {"prod"}, {"cProd"}}});
        campos.push_back({[item](TNFe& n) -> QString& { return item(n).prod.xProd; }, {{"det", i}, {"prod"}, {"xProd"}}});
        campos.push_back({[item](TNFe& n) -> QString& { return item(n).prod.uCom; }, {{"det", i}, {"prod"}, {"uCom"}}});
        campos.push_back({[item](TNFe& n) -> QString& { return item(n).infAdProd; }, {{"det", i}, {"infAdProd"}}});
    }
    std::vector<QString> textos;
    // Fills textos in step with campos, so the same index finds a field and its raw text when the
    // output is checked.
    for (Campo& c : campos) {
        textos.push_back(Texto(input));
        c.campo(nfe) = textos.back();
    }

    TNFeXmlWriter writer(nfe);
    writer.EscreverNFe(opcoes);
    const QByteArray xml = writer.Documento().SaveToUtf8();

    // Parsed with no network, no entity substitution and no recovery: any fault refuses it.
    DocLibxml doc{xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)};
    // Throws on a null document, which the next line would otherwise read through.
    Check(doc.doc != nullptr, QStringLiteral("the output is not well-formed XML: %1").arg(QString::fromUtf8(xml)));
    Check(doc.doc->intSubset == nullptr, QStringLiteral("the output declares a document type"));

    const xmlNodePtr infNFe = Filho(xmlDocGetRootElement(doc.doc), {"infNFe"});
    Check(infNFe != nullptr, QStringLiteral("no infNFe"));
    const QString alertas = writer.Alertas().join(u'\n');
    for (size_t i = 0; i < campos.size(); ++i) {
        const Campo& c = campos[i];
        // Alerts are matched by tag name alone, between "/" and "(", so an alert on one xNome
        // exempts the xNome of emit, dest and transporta alike.
        const char* tag = c.atributo ? c.atributo : c.caminho.back().nome;
        // An alerted field may be left out, cut or kept as given: the operator was told.
        if (alertas.contains(u'/' + QString::fromLatin1(tag) + u'('))
            continue;
        // A group the writer leaves out by its own rule (the recipient's address without a
        // street, say) takes its texts with it; inside a written group none may go missing.
        xmlNodePtr grupo = infNFe;
        // Walks to the element that should hold the text: emit, enderEmit, xLgr walks two steps
        // and leaves xLgr for the lookup below; the attribute xCampo walks its whole path, infAdic
        // and obsCont.
        const size_t passos = c.atributo ? c.caminho.size() : c.caminho.size() - 1;
        for (size_t p = 0; grupo && p < passos; ++p)
            grupo = Filho(grupo, c.caminho[p]);
        if (grupo == nullptr)
            continue;
        xmlNodePtr no = c.atributo ? grupo : Filho(grupo, c.caminho.back());
        // Starts from the raw text and uses the same three options the writer was given, so
        // accents, spaces and line breaks changed on request do not count as differences.
        const QString esperado =
            NormalizarTexto(textos[i], opcoes.RetirarAcentos, opcoes.RetirarEspacos, opcoes.QuebradeLinha);
        // Leaving the element out is right only for a text that normalises to nothing. A missing
        // attribute does not come here: it reads as empty and meets the comparison below.
        if (no == nullptr) {
            Check(esperado.isEmpty(), QStringLiteral("%1 '%2' left out without an alert").arg(tag, esperado));
            continue;
        }
        const QString escrito = Conteudo(no, c.atributo);
        // Compares after libxml has decoded the entities, so the escaping the writer chose does
        // not matter, only the text a reader gets back.
        Check(escrito == esperado, QStringLiteral("%1 '%2' written as '%3' without an alert").arg(tag, esperado, escrito));
    }
}

} // namespace fuzz
