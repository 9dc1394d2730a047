// The NFC-e extract line for line from small hand-written nfeProc documents shaped as the
// issuer writes and signs them: the whole text of one note, then tables of the blocks that
// vary (items, payments, consumer, contingency, additional information, goods-receipt code,
// feed and cut), the documents it refuses, and the bytes on each printer model.
#include <QBuffer>
#include <QStringList>
#include <gtest/gtest.h>

#include "MensagemDe.h"
#include "core/Bundle.h"
#include "core/Cp1252.h"
#include "core/Exceptions.h"
#include "core/Servicos.h"
#include "core/XMLUtils.h"
#include "printing/ExtratoNFCe.h"
#include "printing/ExtratosVenda.h"
#include "printing/PosPrinter.h"
#include "printing/StreamPrintingDevice.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"

namespace {

using printing::TExtratoNFCeVenda;
using testutil::S;

// Blanks for the padding of expected lines, written as a count so that a column can be checked by
// adding numbers: "001 P1" plus Sp(13) is the item number, its blank, the 14 columns of the code
// and one more blank.
QString Sp(int n)
{
    return QString(n, u' ');
}
// Pads on the right up to `largura` and does not truncate: a longer text comes back whole. Where
// the extract cuts a text, the expectation therefore has to cut it itself, as ItemLines does with
// left(37).
QString Esq(const QString& s, int largura)
{
    return s.leftJustified(largura, u' ');
}
// The counterpart of Esq for numbers, which end at the right edge of their column. A value wider
// than the column stays whole here too.
QString Dir(const QString& s, int largura)
{
    return s.rightJustified(largura, u' ');
}

// The separator is also a landmark: Trecho stops at it and ConsumerBlock searches for it as a
// whole line. The one after the totals carries an extra "</n>" in front, so neither a comparison
// with SEP nor a search for lines that start with it finds that one.
const QString SEP = QStringLiteral("<fb><ae><c></n>--------------------------------------------------------");
// Its text up to and including the question mark is what the extract prints as the consultation
// address, while the QR code holds the whole. It has no character that XML escapes, so it stands
// in the document exactly as written here.
const QString kQr = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?"
                                   "p=35261211222333000181650010000001231000001234|2|2|1|0A1B2C3D4E5F");

// 2 x 5.00 = 10.00; with the 3.50 of kDet2 this makes the 13.50 that Xml writes as vProd and vNF.
// Change a value here and the fixed totals there no longer agree with the items.
const QString kDet1 = QStringLiteral(
    "<det nItem=\"1\"><prod><cProd>P1</cProd><cEAN>7891234567895</cEAN><xProd>CERVEJA LATA 350ML</xProd>"
    "<NCM>22030000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>5.0000000000</vUnCom>"
    "<vProd>10.00</vProd><indTot>1</indTot></prod><imposto><vTotTrib>1.23</vTotTrib></imposto></det>");
// This item has no imposto, cEAN, NCM or CFOP, so the line for line test also shows that the
// extract prints an item without them.
const QString kDet2 = QStringLiteral(
    "<det nItem=\"2\"><prod><cProd>P2</cProd><xProd>AGUA MINERAL 500ML</xProd><uCom>UN</uCom>"
    "<qCom>1.0000</qCom><vUnCom>3.5000000000</vUnCom><vProd>3.50</vProd><indTot>1</indTot></prod></det>");
// The receipt time is one second after the emission time in Xml. That keeps the two apart in the
// printed lines, and lets TheTimesPrintInTheStatesTime replace one without touching the other.
const QString kProt = QStringLiteral(
    "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009_V4</verAplic>"
    "<chNFe>35261211222333000181650010000001231000001234</chNFe><dhRecbto>2026-12-15T10:20:31-03:00</dhRecbto>"
    "<nProt>135260000012345</nProt><digVal>abc=</digVal><cStat>100</cStat>"
    "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>");

// The parts of a note that the cases change.
struct Nota
{
    // Markup that goes into the document as it is. DocumentsItRefuses looks for exactly kDet1 +
    // kDet2 in the default document, so the order of the two and the lack of anything between them
    // matter.
    QString dets = kDet1 + kDet2;
    // The whole dest element, tags included. Empty means that the note has no such element, which
    // is how an unidentified consumer is tested.
    QString dest;
    // The content of pag without its own tags. 20.00 paid for a note of 13.50 gives the change of
    // 6.50.
    QString pag = QStringLiteral("<detPag><tPag>01</tPag><vPag>20.00</vPag></detPag><vTroco>6.50</vTroco>");
    // With "1" the contingency banner depends on the caller's flag alone; "9" brings the banner
    // without the flag.
    QString tpEmis = QStringLiteral("1");
    // The total's own element, tags included. Left empty, the element is absent and the extract
    // prints 0,00 for the taxes.
    QString vTotTrib = QStringLiteral("<vTotTrib>1.23</vTotTrib>");
    // The whole infAdic element. An empty string leaves it out, which prints differently from an
    // infAdic that lacks infCpl.
    QString infAdic;
    // Plain text, unlike the other fields: Xml escapes it. A test assigns the QR text as it should
    // come out of the parser and can compare it with the printed code directly.
    QString qrCode = kQr;
    // Cleared for a note that is not yet authorised; the protocol number and the authorisation
    // date then disappear from the extract.
    QString prot = kProt;
    // Pasted in as XML, so a "<" that belongs to the name has to be written as &lt; by the test.
    QString emitNome = QStringLiteral("LOJA EXEMPLO LTDA");
};

// One arg call with nine values fills the places in a single pass, so a "%1" inside a value would
// stay as it is; chained calls would fill it in. Only the QR text is escaped here. The element
// order and the exact spelling matter as well, because several tests edit the finished document by
// searching for pieces of it.
QString Xml(const Nota& n)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\" ?><nfeProc versao=\"4.00\" "
               "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
               "<infNFe Id=\"NFe35261211222333000181650010000001231000001234\" versao=\"4.00\"><ide><cUF>35</cUF>"
               "<natOp>Venda</natOp><mod>65</mod><serie>1</serie><nNF>123</nNF>"
               "<dhEmi>2026-12-15T10:20:30-03:00</dhEmi><tpNF>1</tpNF><tpImp>4</tpImp><tpEmis>%1</tpEmis></ide>"
               "<emit><CNPJ>11222333000181</CNPJ><xNome>%2</xNome><enderEmit><xLgr>Rua das Flores</xLgr>"
               "<nro>100</nro><xBairro>Centro</xBairro><xMun>Sao Paulo</xMun><UF>SP</UF></enderEmit>"
               "<IE>110042490114</IE><CRT>3</CRT></emit>%3%4<total><ICMSTot><vBC>0.00</vBC><vProd>13.50</vProd>"
               "<vDesc>0.00</vDesc><vOutro>0.00</vOutro><vNF>13.50</vNF>%5</ICMSTot></total>"
               "<transp><modFrete>9</modFrete></transp><pag>%6</pag>%7</infNFe><infNFeSupl><qrCode>%8</qrCode>"
               "<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>"
               "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></NFe>%9</nfeProc>")
        .arg(n.tpEmis, n.emitNome, n.dest, n.dets, n.vTotTrib, n.pag, n.infAdic, n.qrCode.toHtmlEscaped(), n.prot);
}

// Each call makes a new extract, so no state passes from one case to the next; repeated calls on
// one object are tested in SettingsAndRepeatedCalls. Without a configuration the extract works
// with its defaults: five feed lines and no cut.
QString Texto(const Nota& n, const core::IBundlePtr& configuracao = nullptr, bool contingencia = false)
{
    TExtratoNFCeVenda extrato(Xml(n), configuracao);
    QString texto;
    extrato.GerarTexto(contingencia, false, texto);
    return texto;
}

// Splits at CR LF only, so a lone line feed would stay inside a line and make its comparison fail.
// A text that ends in CR LF gives one empty string more at the end, which the expected lists have
// to count.
QStringList Linhas(const QString& texto)
{
    return texto.split(QStringLiteral("\r\n"));
}

// Numbers and switches are stored as strings too, and the extract reads them back as integer or
// boolean. A key that is not listed stays unset, so that its default applies.
core::IConfigurationPtr Config(const std::vector<std::pair<QString, QString>>& valores)
{
    auto c = core::TConfiguration::Create();
    for (const auto& [k, v] : valores)
        c->SetString(k, v);
    return c;
}

// The lines from the one that starts with `inicio` up to, not including, the next one that
// starts with `fim`.
QStringList Trecho(const QString& texto, const QString& inicio, const QString& fim)
{
    const QStringList linhas = Linhas(texto);
    QStringList trecho;
    bool dentro = false;
    for (const QString& l : linhas) {
        // The end is tested before the start. The starting line is therefore kept even if it also
        // begins with `fim`, and the search for the end begins on the line after it. With no start
        // the result is empty; with no end it runs to the last line.
        if (dentro && l.startsWith(fim))
            break;
        if (!dentro && l.startsWith(inicio))
            dentro = true;
        if (dentro)
            trecho << l;
    }
    return trecho;
}

// The heading over the item lines. Its last two columns stand above the unit price and the item
// total, which close the second line of an item.
const QString kCabecalhoItens = QStringLiteral("<fb><c><ae>*   COD            DESCRICAO QT UN   VLUN R$   VLITEM R$");

// The default note from top to bottom. The other tests look at one block each, so this is the one
// that notices a block that moved, a line too many between blocks or a changed count of blank
// lines at the end.
TEST(ExtratoNFCeTest, AnAuthorisedNoteLineForLine)
{
    // An item takes two lines of 56 columns. First line: number 3, blank 1, code 14, blank 1,
    // description 37, so the 18 characters of "CERVEJA LATA 350ML" are followed by 19 blanks.
    // Second line: 19 columns for the rest of the description, then quantity, unit, unit price and
    // total in 37. The payment lines come to the same width with 43 + 1 + 12.
    const QStringList esperado = {
        QStringLiteral("<set ls=18><fb><c><ac>LOJA EXEMPLO LTDA</n>"),
        QStringLiteral("<fb><c><ac>CNPJ: 11.222.333/0001-81</n>"),
        QStringLiteral("<fb><c><ac>Rua das Flores 100 Centro Sao Paulo SP"),
        QStringLiteral("<fb><c><ac><n>Documento Auxiliar da Nota Fiscal de Consumidor Eletronica</n>"),
        SEP,
        kCabecalhoItens,
        SEP,
        QStringLiteral("<fb><c><ae>001 P1") + Sp(13) + QStringLiteral("CERVEJA LATA 350ML") + Sp(19),
        QStringLiteral("<fb><c><ae>") + Sp(19) + QStringLiteral("       2,000 UN      5,00       10,00"),
        QStringLiteral("<fb><c><ae>002 P2") + Sp(13) + QStringLiteral("AGUA MINERAL 500ML") + Sp(19),
        QStringLiteral("<fb><c><ae>") + Sp(19) + QStringLiteral("       1,000 UN      3,50        3,50"),
        SEP,
        QStringLiteral("<fb><c><ae></n><n>Qtde. Total de Itens") + Sp(19) + Sp(1) + Dir(QStringLiteral("002"), 16),
        QStringLiteral("<fb><c><ae></n>") + Esq(QStringLiteral("Valor Total R$"), 41) + QStringLiteral("          13,50"),
        QStringLiteral("<fb><c><ae></n>") + Esq(QStringLiteral("Acrescimos R$  :"), 41) + QStringLiteral("           0,00"),
        QStringLiteral("<fb><c><ae></n>") + Esq(QStringLiteral("Descontos R$  :"), 41) + QStringLiteral("           0,00"),
        QStringLiteral("<fb><c><ae>") + Esq(QStringLiteral("Valor a Pagar R$  :"), 41) + QStringLiteral("          13,50"),
        QStringLiteral("</n>") + SEP,
        QStringLiteral("<fb><c><ae>") + Esq(QStringLiteral("FORMA DE PAGAMENTO"), 42) + QStringLiteral("    VALOR PAGO"),
        QStringLiteral("<fb><c><ae>") + QString(42, u'-') + u' ' + QString(13, u'-'),
        QStringLiteral("<fb><c><ae>") + Esq(QStringLiteral("01 Dinheiro"), 43) + QStringLiteral("        20,00"),
        QStringLiteral("<fb><c><ae>") + Esq(QStringLiteral("Troco R$"), 43) + QStringLiteral("         6,50"),
        SEP,
        QStringLiteral("<fb><c><ac></n>CONSUMIDOR NAO IDENTIFICADO</n>"),
        SEP,
        QStringLiteral("<fb><c><ac><n>NFC-e No.: 000000123  Serie: 001</n>"),
        QStringLiteral("<fb><c><ac><n>15/12/2026 10:20:30</n>"),
        QStringLiteral("<fb><c><ac><n>Consulta pela chave de acesso em </n>"),
        QStringLiteral("<fb><c><ac></n>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?"),
        QStringLiteral("<fb><c><ac>3526 1211 2223 3300 0181 6500 1000 0001 2310 0000 1234"),
        QStringLiteral("<fb><c><ac><n>Protocolo de Autorizacao: 135260000012345</n>"),
        QStringLiteral("<fb><c><ac><n>Data da Autorizacao: 15/12/2026 10:20:31"),
        QString(),
        QStringLiteral("<ac><qrcode>") + kQr + QStringLiteral("</qrcode>"),
        SEP,
        QStringLiteral("<fb><c><ac></n>Tributos Totais Incidentes"),
        QStringLiteral("<fb><c><ac></n>(Lei Federal 12.741/2012): R$ 1,23</n>"),
        QString(), QString(), QString(),          // after the taxes
        QString(), QString(), QString(), QString(), QString(), // the default feed
        QString(),                                // after the last CR LF
    };
    const QStringList linhas = Linhas(Texto({}));
    // An ASSERT, since the loop below indexes both lists up to the expected size and would run
    // past the end of a shorter result.
    ASSERT_EQ(linhas.size(), esperado.size()) << S(linhas.join(u'\n'));
    for (int i = 0; i < esperado.size(); ++i)
        EXPECT_EQ(S(linhas[i]), S(esperado[i])) << "line " << i;
}

// The cases share one item, number 7 with 1.5 x 10.00 = 15.00, and vary its description, discount,
// surcharge and numbers. Each compares the whole block of the item, so an extra line fails just
// like a missing one.
TEST(ExtratoNFCeTest, ItemLines)
{
    // Sixty different characters, so that each cut shows where it falls: the first line ends with
    // "a", the second holds "b" to "t", and "uvwx" is not printed.
    const QString d60 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwx"); // 60
    ASSERT_EQ(d60.size(), 60);
    // Code and unit are too long on purpose: the 20 characters of the code are cut to the 14 of
    // "COD-0000000000", and " KGS " is first trimmed and then cut to "KG". `extra` goes behind
    // vProd and takes the discount and surcharge elements.
    const auto det = [](const QString& xProd, const QString& extra) {
        return QStringLiteral("<det nItem=\"7\"><prod><cProd>COD-0000000000012345</cProd><xProd>%1</xProd>"
                              "<uCom> KGS </uCom><qCom>1.5</qCom><vUnCom>10.00</vUnCom><vProd>15.00</vProd>%2"
                              "</prod></det>")
            .arg(xProd, extra);
    };
    // The start of the first line up to the description: nItem 7 padded to three digits, the cut
    // code and the blank that parts the columns.
    const QString l1 = QStringLiteral("<fb><c><ae>007 COD-0000000000 ");
    // The end of the second line: quantity with three decimals, prices with two, and a comma as
    // the decimal mark although the document writes a point.
    const QString l2fim = QStringLiteral("       1,500 KG     10,00       15,00");
    // The lines under an item keep the item's width: 4 blanks, 40 for the label, 1 blank and 11
    // for the value make 56.
    const auto extra = [](const QString& r, const QString& v) {
        return QStringLiteral("<fb><c><ae>    ") + Esq(r, 40) + u' ' + Dir(v, 11);
    };
    struct Caso
    {
        const char* nome;
        QString det;
        QStringList linhas;
    };
    // The net value is the item total less the discount plus the surcharge: 15.00 - 1.50 + 0.70 =
    // 14.20, and it appears only when one of the two was printed. 0.0005 stays under the limit and
    // brings neither line. A missing vUnCom, "abc" and "1,5" with a comma read as zero instead of
    // stopping the extract. The 12 characters of 1.234.500,00 exceed the 11 of their column and
    // are printed whole.
    const std::vector<Caso> casos = {
        {"60 characters: 1 to 37, then 38 to 56 right-aligned, 57 to 60 dropped",
         det(d60, QString()),
         {l1 + d60.left(37), QStringLiteral("<fb><c><ae>") + d60.mid(37, 19) + l2fim}},
        {"20 characters: the second line starts with 19 blanks",
         det(QStringLiteral("  ARROZ TIPO 1 5KG  "), QString()),
         {l1 + Esq(QStringLiteral("ARROZ TIPO 1 5KG"), 37), QStringLiteral("<fb><c><ae>") + Sp(19) + l2fim}},
        {"a discount below a tenth of a cent prints nothing",
         det(QStringLiteral("X"), QStringLiteral("<vDesc>0.0005</vDesc>")),
         {l1 + Esq(QStringLiteral("X"), 37), QStringLiteral("<fb><c><ae>") + Sp(19) + l2fim}},
        {"a discount",
         det(QStringLiteral("X"), QStringLiteral("<vDesc>1.50</vDesc>")),
         {l1 + Esq(QStringLiteral("X"), 37), QStringLiteral("<fb><c><ae>") + Sp(19) + l2fim,
          extra(QStringLiteral("Desconto"), QStringLiteral("1,50")),
          extra(QStringLiteral("Valor Liquido"), QStringLiteral("13,50"))}},
        {"a surcharge",
         det(QStringLiteral("X"), QStringLiteral("<vOutro>0.70</vOutro>")),
         {l1 + Esq(QStringLiteral("X"), 37), QStringLiteral("<fb><c><ae>") + Sp(19) + l2fim,
          extra(QStringLiteral("Acrescimo"), QStringLiteral("0,70")),
          extra(QStringLiteral("Valor Liquido"), QStringLiteral("15,70"))}},
        {"discount and surcharge: one net value",
         det(QStringLiteral("X"), QStringLiteral("<vDesc>1.50</vDesc><vOutro>0.70</vOutro>")),
         {l1 + Esq(QStringLiteral("X"), 37), QStringLiteral("<fb><c><ae>") + Sp(19) + l2fim,
          extra(QStringLiteral("Desconto"), QStringLiteral("1,50")),
          extra(QStringLiteral("Acrescimo"), QStringLiteral("0,70")),
          extra(QStringLiteral("Valor Liquido"), QStringLiteral("14,20"))}},
        {"numbers that do not read print as zero",
         QStringLiteral("<det nItem=\"7\"><prod><cProd>COD-0000000000012345</cProd><xProd>X</xProd><uCom>UN</uCom>"
                        "<qCom>abc</qCom><vProd>1,5</vProd></prod></det>"),
         {l1 + Esq(QStringLiteral("X"), 37),
          QStringLiteral("<fb><c><ae>") + Sp(19) + QStringLiteral("       0,000 UN      0,00        0,00")}},
        {"a thousand-real item groups its digits",
         QStringLiteral("<det nItem=\"7\"><prod><cProd>COD-0000000000012345</cProd><xProd>X</xProd><uCom>UN</uCom>"
                        "<qCom>1000</qCom><vUnCom>1234.5</vUnCom><vProd>1234500.00</vProd></prod></det>"),
         {l1 + Esq(QStringLiteral("X"), 37),
          QStringLiteral("<fb><c><ae>") + Sp(19) + QStringLiteral("   1.000,000 UN  1.234,50 1.234.500,00")}},
    };
    for (const Caso& c : casos) {
        Nota n;
        n.dets = c.det;
        // Starting at the item number skips the headings and the separator below them; the next
        // separator closes the list of items. If the number were printed differently the block
        // would be empty and the comparison would fail.
        QStringList itens = Trecho(Texto(n), QStringLiteral("<fb><c><ae>007"), SEP);
        EXPECT_EQ(S(itens.join(u'\n')), S(c.linhas.join(u'\n'))) << c.nome;
    }
}

// Two parts: the payment block as it stands in the extract, and then the code table through a
// direct call, which needs no note for each code.
TEST(ExtratoNFCeTest, PaymentLines)
{
    struct Caso
    {
        const char* nome;
        QString pag;
        QStringList linhas;
    };
    // 43 columns for the name, one blank and 12 for the value. The change line has the same
    // layout, so it is built with the same function.
    const auto linha = [](const QString& nome, const QString& valor) {
        return QStringLiteral("<fb><c><ae>") + Esq(nome, 43) + u' ' + Dir(valor, 12);
    };
    // The code is trimmed and padded, so " 3 " prints as 03. An unknown code loses its number and
    // prints only the general name, but its value still appears. The change line is always
    // expected: without vTroco it shows 0,00. The expected names keep the cedilla but no tilde, as
    // in "Alimentaçao".
    const std::vector<Caso> casos = {
        {"PIX and card, change",
         QStringLiteral("<detPag><tPag>17</tPag><vPag>10.00</vPag></detPag>"
                        "<detPag><tPag> 3 </tPag><vPag>1234.56</vPag></detPag><vTroco>0.50</vTroco>"),
         {linha(QStringLiteral("17 PIX Dinamico"), QStringLiteral("10,00")),
          linha(QStringLiteral("03 Cartao de Credito"), QStringLiteral("1.234,56")),
          linha(QStringLiteral("Troco R$"), QStringLiteral("0,50"))}},
        {"an unknown code, no change element",
         QStringLiteral("<detPag><tPag>07</tPag><vPag>13.50</vPag></detPag>"),
         {linha(QStringLiteral("Forma de Pagamento Desconhecida"), QStringLiteral("13,50")),
          linha(QStringLiteral("Troco R$"), QStringLiteral("0,00"))}},
        {"a code that is no number, the accented names",
         QStringLiteral("<detPag><tPag>XX</tPag><vPag>1</vPag></detPag><detPag><tPag>10</tPag><vPag>2</vPag></detPag>"
                        "<detPag><tPag>11</tPag><vPag>3</vPag></detPag><detPag><tPag>99</tPag><vPag>4</vPag></detPag>"),
         {linha(QStringLiteral("Forma de Pagamento Desconhecida"), QStringLiteral("1,00")),
          linha(QStringLiteral("10 Vale Alimentaçao"), QStringLiteral("2,00")),
          linha(QStringLiteral("11 Vale Refeiçao"), QStringLiteral("3,00")),
          linha(QStringLiteral("99 Outros"), QStringLiteral("4,00")),
          linha(QStringLiteral("Troco R$"), QStringLiteral("0,00"))}},
    };
    for (const Caso& c : casos) {
        Nota n;
        n.pag = c.pag;
        // The block is found by the dashed line under its heading, which mid(1) then drops. SEP
        // cannot be taken for that line, because its tags come in another order.
        const QStringList bloco = Trecho(Texto(n), QStringLiteral("<fb><c><ae>---"), SEP).mid(1);
        EXPECT_EQ(S(bloco.join(u'\n')), S(c.linhas.join(u'\n'))) << c.nome;
    }
    // The whole table of names.
    const std::vector<std::pair<const char*, const char*>> nomes = {
        {"1", "01 Dinheiro"}, {"02", "02 Cheque"}, {"04", "04 Cartao de Debito"},
        {"05", "05 Cartao da Loja (Private Label)"}, {"12", "12 Vale Presente"}, {"13", "13 Vale Combustivel"},
        {"14", "14 Duplicata Mercantil"}, {"15", "15 Boleto Bancario"}, {"16", "16 Deposito Bancario"},
        {"18", "18 Transf. Bancaria / Carteira Digital"}, {"19", "Forma de Pagamento Desconhecida"},
        {"20", "20 PIX Estatico"}, {"21", "21 Credito em Loja"}, {"22", "22 Pagto Eletr. nao Inf. (falha hardware)"},
        {"90", "90 Sem Pagamento"}, {"", "Forma de Pagamento Desconhecida"}, {"-1", "Forma de Pagamento Desconhecida"}};
    for (const auto& [codigo, nome] : nomes)
        EXPECT_EQ(S(printing::NomeFormaPagamento(QString::fromUtf8(codigo))), nome) << codigo;
}

// Which lines the consumer gets, depending on what dest holds: document, name and address are
// tested singly and together.
TEST(ExtratoNFCeTest, ConsumerBlock)
{
    // The five parts print on one line with a blank between them. "S/N" in place of a number shows
    // that nro is taken as text.
    const QString ender = QStringLiteral("<enderDest><xLgr>Av Brasil</xLgr><nro>S/N</nro><xBairro>Jardim</xBairro>"
                                         "<xMun>Campinas</xMun><UF>SP</UF></enderDest>");
    struct Caso
    {
        const char* nome;
        QString dest;
        QStringList linhas;
    };
    // The name line is the name plus one blank, so a consumer without a name still gets a line
    // holding a single blank. The address line appears only where enderDest exists. "CPF" is
    // followed by two blanks, which starts its number in the same column as one after "CNPJ".
    const std::vector<Caso> casos = {
        {"no dest", QString(), {QStringLiteral("<fb><c><ac></n>CONSUMIDOR NAO IDENTIFICADO</n>")}},
        {"CPF only",
         QStringLiteral("<dest><CPF>52998224725</CPF></dest>"),
         {QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CPF  529.982.247-25"), QStringLiteral(" ")}},
        {"CNPJ, name and address",
         QStringLiteral("<dest><CNPJ>12345678000195</CNPJ><xNome>MERCADO BOM PRECO</xNome>") + ender +
             QStringLiteral("</dest>"),
         {QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CNPJ 12.345.678/0001-95"),
          QStringLiteral("MERCADO BOM PRECO "), QStringLiteral("<fb><c><ac></n>Av Brasil S/N Jardim Campinas SP")}},
        {"a blank CNPJ gives way to the CPF",
         QStringLiteral("<dest><CNPJ> </CNPJ><CPF>52998224725</CPF><xNome>ANA</xNome></dest>"),
         {QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CPF  529.982.247-25"), QStringLiteral("ANA ")}},
        {"a name holding a tag prints as text",
         QStringLiteral("<dest><CPF>52998224725</CPF><xNome>JOAO &lt;gui&gt; SILVA</xNome></dest>"),
         {QStringLiteral("<fb><c><ac><n>CONSUMIDOR </n>- CPF  529.982.247-25"),
          printing::EscaparTags(QStringLiteral("JOAO <gui> SILVA ")) }},
    };
    for (const Caso& c : casos) {
        Nota n;
        n.dest = c.dest;
        const QStringList todas = Linhas(Texto(n));
        // `inicio` is the separator below the block, the line just before the number of the note;
        // the loop then moves `fim` up to the separator above. In the default note the number is
        // at index 25, so inicio is 24, fim goes from 23 to 22 and mid(23, 1) is the single
        // consumer line.
        const qsizetype inicio = todas.indexOf(QStringLiteral("<fb><c><ac><n>NFC-e No.: 000000123  Serie: 001</n>")) - 1;
        // The block lies between the separators after the payments and before the number.
        qsizetype fim = inicio - 1;
        // The search goes upwards because the block has a varying number of lines and the text
        // holds several equal separators further up.
        while (fim > 0 && todas[fim] != SEP)
            --fim;
        EXPECT_EQ(S(todas.mid(fim + 1, inicio - fim - 1).join(u'\n')), S(c.linhas.join(u'\n'))) << c.nome;
    }
}

// Follows printer tags written in the note's data down to the printed bytes: they have to come out
// as characters, not as commands.
TEST(ExtratoNFCeTest, ADataTagCutsNothingOnThePrinter)
{
    Nota n;
    n.emitNome = QStringLiteral("LOJA &lt;gui&gt;&lt;n&gt; EXEMPLO");
    n.dest = QStringLiteral("<dest><CPF>52998224725</CPF><xNome>&lt;gui&gt;</xNome></dest>");
    n.dets = QStringLiteral("<det nItem=\"1\"><prod><cProd>&lt;gui&gt;</cProd><xProd>A&lt;gui&gt;B</xProd><uCom>UN</uCom>"
                            "<qCom>1</qCom><vUnCom>1</vUnCom><vProd>1</vProd></prod></det>");
    n.infAdic = QStringLiteral("<infAdic><infCpl>x&lt;gui&gt;y</infCpl></infAdic>");
    // The cut is switched off explicitly. A cut command in the bytes could then only come from one
    // of the <gui> texts in the data.
    const QString texto = Texto(n, Config({{QStringLiteral("extrato.impressao.ativar_guilhotina"), QStringLiteral("false")}}));
    auto settings = core::TBundle::Create();
    settings->SetString(QStringLiteral("printer.escpos.model"), QStringLiteral("ELGIN"));
    QBuffer stream;
    printing::PrintTextToStream(settings, texto, stream);
    const QByteArray bytes = stream.data();
    EXPECT_FALSE(bytes.contains(QByteArray::fromHex("1D5631"))) << "no cut command";
    // The tags must still be there as readable text: removing them from the data would also avoid
    // the cut, but would change what the note says.
    EXPECT_TRUE(bytes.contains("LOJA <gui><n> EXEMPLO"));
    EXPECT_TRUE(bytes.contains("A<gui>B"));
    EXPECT_TRUE(bytes.contains("x<gui>y"));
    // Widths count the escaped character once: the code keeps its 14 columns.
    EXPECT_TRUE(bytes.contains("001 <gui>" + QByteArray(9, ' ') + " A<gui>B"));
}

// The bytes the model's printer gets for the text, and that model's driver for its commands.
struct Impresso
{
    // The whole stream for the text, in the order in which the printer receives it.
    QByteArray bytes;
    // The model's bytes for the <gui> tag. Counting them in `bytes` tells how many cuts the text
    // caused.
    QByteArray corte;
    // Builds the model's complete QR command for a text, so that a test can count codes with
    // exactly that content and not just find the content somewhere.
    std::function<QByteArray(const QString&)> qr;
    // The same for a barcode in code set A, the one that the extract asks for with cs="A".
    std::function<QByteArray(const QString&)> code128A;
};

// Prints the text through the public function and, separately, creates a driver of the same model
// to get the commands to compare with. The two do not share a buffer, so nothing the second driver
// does can end up in `bytes`.
Impresso Imprimir(const char* modelo, const QString& texto)
{
    auto settings = core::TBundle::Create();
    settings->SetString(QStringLiteral("printer.escpos.model"), QString::fromLatin1(modelo));
    Impresso r;
    QBuffer stream;
    printing::PrintTextToStream(settings, texto, stream);
    r.bytes = stream.data();
    // The device is built on the buffer itself and not on the shared pointer. The functions
    // returned below therefore capture the buffer next to the driver, which keeps it alive for as
    // long as either of them may be called.
    auto buffer = std::make_shared<QBuffer>();
    auto device = std::make_shared<printing::TStreamPrintingDevice>(*buffer);
    device->Open();
    // The cast gives access to the command table and to the builders for QR codes and barcodes,
    // which the tests need as raw bytes.
    auto driver = std::dynamic_pointer_cast<printing::TCustomPosPrinter>(
        printing::CreatePosPrinter(printing::PrinterModelFromString(QString::fromLatin1(modelo)), device));
    r.corte = driver->CommandTable()[size_t(printing::TPosTag::gui)];
    // The comparison is byte for byte, so these arguments have to match what the printing uses for
    // a plain <qrcode> tag. If that changes, the counts in the tests drop to zero although the
    // code may still print.
    r.qr = [driver, buffer](const QString& c) { return driver->QRCodeCommand(c, 0, 2, 4); };
    // 70 is the height in the extract's <code128 cs="A" h=70> tag, and the "{A" in front of the
    // data selects code set A. Both have to follow the tag if it changes.
    r.code128A = [driver, buffer](const QString& c) {
        return driver->BarcodeCommand(printing::TBarcodeKind::CODE128, 70, 2, 0, 1, QStringLiteral("{A") + c);
    };
    return r;
}

// A stored QR text that closes its block prints as one QR code of exactly that text, and the
// tags after it in the text are no tags: one cut, the extract's own.
TEST(ExtratoNFCeTest, TheStoredQrTextIsOneQrCodeWhateverItHolds)
{
    // Three ways out of the block: a closing tag followed by cuts, a closing tag that only forms
    // once "</bmp>" is removed from "<</bmp>/qrcode>", and a second QR block opened inside the
    // first. The middle one fails any handling that removes tags once and does not look at what is
    // left.
    const QString qrs[] = {
        QStringLiteral("https://x/qrcode?p=1</qrcode><gui><gui>"),
        QStringLiteral("https://x/qrcode?p=<</bmp>/qrcode><gui>"),
        QStringLiteral("https://x/qrcode?p=</bmp><qrcode>y</qrcode>"),
    };
    for (const QString& qr : qrs) {
        Nota n;
        n.qrCode = qr;
        // The cut is on here, so the expected count is exactly one: none would mean that the
        // extract's own cut was swallowed, two that one from the data ran.
        const QString texto = Texto(n, Config({{QStringLiteral("extrato.impressao.ativar_guilhotina"), QStringLiteral("true")}}));
        for (const char* modelo : {"DARUMA", "ELGIN", "BEMATECH", "NITERE"}) {
            const Impresso impresso = Imprimir(modelo, texto);
            // The count covers the complete command with its data. A code that ended early at the
            // inner closing tag would not match and would give 0.
            EXPECT_EQ(impresso.bytes.count(impresso.qr(qr)), 1) << modelo << ": " << S(qr);
            EXPECT_EQ(impresso.bytes.count(impresso.corte), 1) << modelo << ": " << S(qr);
            // The extract ends with <gui> and CR LF, so its own cut has to be the last command.
            // This also shows that the cut counted above is not one from the middle of the text.
            EXPECT_TRUE(impresso.bytes.endsWith(impresso.corte + "\r\n")) << modelo << ": " << S(qr);
            // Outside the QR code nothing of the text's tail shows up as text either.
            const QByteArray fora = QByteArray(impresso.bytes).replace(impresso.qr(qr), QByteArray());
            EXPECT_FALSE(fora.contains("<gui>")) << modelo << ": " << S(qr);
            EXPECT_FALSE(fora.contains("qrcode>")) << modelo << ": " << S(qr);
        }
    }
}

// Every outside text of the note prints as its own text: no tag in it runs, and the one QR
// code and the one barcode hold their whole data.
TEST(ExtratoNFCeTest, OutsideTextsPrintAsTheirText)
{
    // Holds a cut, a closing tag, a complete QR block of its own and a "<" directly before
    // "</bmp>", between two letters that show whether the text printed from its first to its last
    // character.
    const QString hostil = QStringLiteral("A<gui></n><qrcode>q</qrcode><</bmp>B");
    // The form for fields that are pasted into the document as XML. `det` and the QR text are
    // escaped elsewhere and take `hostil` itself; giving them `x` would escape it twice.
    const QString x = hostil.toHtmlEscaped();
    const auto det = [](const QString& cProd, const QString& xProd, const QString& uCom) {
        return QStringLiteral("<det nItem=\"1\"><prod><cProd>%1</cProd><xProd>%2</xProd><uCom>%3</uCom>"
                              "<qCom>1</qCom><vUnCom>1</vUnCom><vProd>1</vProd></prod></det>")
            .arg(cProd.toHtmlEscaped(), xProd.toHtmlEscaped(), uCom.toHtmlEscaped());
    };
    const QString prot = kProt;
    struct Caso
    {
        // Names the field under test in the failure messages.
        const char* campo;
        // Puts the text into one field of an otherwise default note, so a failure points to that
        // field.
        std::function<void(Nota&)> mudar;
        // What the paper has to show, after the extract's own cutting and formatting. It is
        // converted to code page 1252 before it is searched for in the bytes.
        QString impresso;
    };
    // Some fields shorten or reshape the text before it prints. "<gui></n><qrcode>" keeps 14
    // characters, "<gui></n><qrco", and "<n>" keeps two, so the cut has to count what is seen and
    // not any escaped form. The document goes through the CPF mask, which puts its first point
    // after three characters: "<gu.i>". The address of the QR text ends at its question mark.
    const std::vector<Caso> casos = {
        {"issuer name", [&](Nota& n) { n.emitNome = x; }, hostil},
        // The character that stands for "<" while a line is laid out prints as the printer shows it.
        {"issuer name holding the stand-in of a \"<\"", [&](Nota& n) { n.emitNome = QStringLiteral("&#xE000;gui>"); },
         QStringLiteral("?gui>")},
        {"product description", [&](Nota& n) { n.dets = det(QStringLiteral("P1"), hostil, QStringLiteral("UN")); }, hostil},
        {"product code, cut to its 14 columns",
         [&](Nota& n) { n.dets = det(QStringLiteral("<gui></n><qrcode>"), QStringLiteral("X"), QStringLiteral("UN")); },
         QStringLiteral("001 <gui></n><qrco X")},
        {"unit, cut to its 2 columns",
         [&](Nota& n) { n.dets = det(QStringLiteral("P1"), QStringLiteral("X"), QStringLiteral("<n>")); },
         QStringLiteral(" <n ")},
        {"consumer name", [&](Nota& n) { n.dest = QStringLiteral("<dest><xNome>") + x + QStringLiteral("</xNome></dest>"); },
         hostil + u' '},
        {"consumer document",
         [&](Nota& n) { n.dest = QStringLiteral("<dest><CPF>&lt;gui&gt;</CPF></dest>"); },
         QStringLiteral("CPF  <gu.i>")},
        {"consumer address",
         [&](Nota& n) {
             n.dest = QStringLiteral("<dest><CPF>52998224725</CPF><enderDest><xLgr>") + x +
                      QStringLiteral("</xLgr><nro>&lt;n&gt;</nro><xBairro>B</xBairro><xMun>M</xMun><UF>SP</UF></enderDest></dest>");
         },
         hostil + QStringLiteral(" <n> B M SP")},
        {"SEFAZ protocol number",
         [&](Nota& n) { n.prot = QString(prot).replace(QStringLiteral("135260000012345"), x); },
         QStringLiteral("Protocolo de Autorizacao: ") + hostil},
        {"additional information", [&](Nota& n) { n.infAdic = QStringLiteral("<infAdic><infCpl>") + x + QStringLiteral("</infCpl></infAdic>"); },
         hostil},
        {"consultation address of the QR text",
         [&](Nota& n) { n.qrCode = QStringLiteral("https://x/<gui>/qr?p=") + hostil; },
         QStringLiteral("https://x/<gui>/qr?")},
    };
    for (const Caso& c : casos) {
        Nota n;
        c.mudar(n);
        // Default settings, and so no cut of the extract's own: any cut command in the bytes would
        // come from the field.
        const QString texto = Texto(n);
        for (const char* modelo : {"ELGIN", "DARUMA"}) {
            const Impresso impresso = Imprimir(modelo, texto);
            EXPECT_TRUE(impresso.bytes.contains(core::ToCp1252(c.impresso)))
                << modelo << ": " << c.campo << "\n" << S(texto);
            EXPECT_FALSE(impresso.bytes.contains(impresso.corte)) << modelo << ": " << c.campo;
            // Compared with the note's current QR text, because the last case changes it. The
            // count of one also shows that a tag in another field did not disturb the code further
            // down.
            EXPECT_EQ(impresso.bytes.count(impresso.qr(n.qrCode)), 1) << modelo << ": " << c.campo;
            // The text contains a <qrcode> block around "q". If that block were carried out, this
            // command would be in the stream.
            EXPECT_FALSE(impresso.bytes.contains(impresso.qr(QStringLiteral("q")))) << modelo << ": " << c.campo;
        }
    }

    // The order's code: its barcode holds the whole code, its line prints it.
    const QString pedido = QStringLiteral("PV<gui></code128>1");
    const QString texto = Texto({}, Config({{QStringLiteral("num_pedido_wms"), pedido}}));
    for (const char* modelo : {"DARUMA", "ELGIN", "BEMATECH", "NITERE"}) {
        const Impresso impresso = Imprimir(modelo, texto);
        // The closing tag inside the order code must not end the barcode early, and its <gui> must
        // not be lost: the command is expected with the full text as its data.
        EXPECT_EQ(impresso.bytes.count(impresso.code128A(pedido)), 1) << modelo;
        EXPECT_TRUE(impresso.bytes.contains(core::ToCp1252(pedido))) << modelo;
        EXPECT_FALSE(impresso.bytes.contains(impresso.corte)) << modelo;
    }
}

// Contingency shows in two places, below the document title and below the access key. Both have to
// appear together or be absent together.
TEST(ExtratoNFCeTest, ContingencyBanner)
{
    // Four lines directly below the title. They are compared as one slice, so their order and
    // position count too.
    const QStringList banner = {
        QStringLiteral("<fb><c><ac>--------------------------------------------------------------"),
        QStringLiteral("<fb><c><ac>---------------<fb><n>  EMITIDA EM CONTINGENCIA</n><fb>   ----------------"),
        QStringLiteral("<fb><c><ac>-------------      Pendente de autorizacao     ---------------"),
        QStringLiteral("<fb><c><ac>--------------------------------------------------------------"),
    };
    // The shorter notice, directly below the access key and ahead of any authorisation lines.
    const QStringList aposChave = {QStringLiteral("<ac><c><fb><n>EMITIDA EM CONTINGENCIA</n><fb>"),
                                   QStringLiteral("<ac><c>Pendente de autorizacao")};
    struct Caso
    {
        const char* nome;
        QString tpEmis;
        // The first argument of GerarTexto, by which the caller declares contingency whatever the
        // document says.
        bool flag;
        // Whether the document carries a protNFe. It is independent of the banner: a note with a
        // protocol still gets the banner if the flag is set.
        bool comProtocolo;
        bool banner;
    };
    // The flag or tpEmis 9 is enough by itself, and the two together print the banner once, in the
    // same place. The protocol lines follow the presence of protNFe alone.
    const std::vector<Caso> casos = {
        {"normal issue", QStringLiteral("1"), false, true, false},
        {"the caller's flag", QStringLiteral("1"), true, true, true},
        {"offline issue, not yet authorised", QStringLiteral("9"), false, false, true},
        {"offline issue and the flag", QStringLiteral("9"), true, false, true},
    };
    for (const Caso& c : casos) {
        Nota n;
        n.tpEmis = c.tpEmis;
        if (!c.comProtocolo)
            n.prot.clear();
        const QStringList linhas = Linhas(Texto(n, nullptr, c.flag));
        const qsizetype doc = linhas.indexOf(
            QStringLiteral("<fb><c><ac><n>Documento Auxiliar da Nota Fiscal de Consumidor Eletronica</n>"));
        // indexOf gives -1 for a missing line, and mid would then silently compare from the top of
        // the text. The title stands below the lines of the issuer, so index 0 cannot be right
        // either.
        ASSERT_GT(doc, 0) << c.nome;
        // Comparing the result with the expected flag tests both directions: the banner is there
        // when it should be and not there when it should not.
        EXPECT_EQ(linhas.mid(doc + 1, 4) == banner, c.banner) << c.nome;
        const qsizetype chave = linhas.indexOf(
            QStringLiteral("<fb><c><ac>3526 1211 2223 3300 0181 6500 1000 0001 2310 0000 1234"));
        ASSERT_GT(chave, 0) << c.nome;
        EXPECT_EQ(linhas.mid(chave + 1, 2) == aposChave, c.banner) << c.nome;
        // Only the part after the access key is searched, since the protocol lines belong there.
        const QString depois = linhas.mid(chave + 1).join(u'\n');
        EXPECT_EQ(depois.contains(QStringLiteral("Protocolo de Autorizacao")), c.comProtocolo) << c.nome;
        EXPECT_EQ(depois.contains(QStringLiteral("Data da Autorizacao")), c.comProtocolo) << c.nome;
    }
}

// The address line is derived from the QR text, not from the urlChave element, which holds a
// different address in the document.
TEST(ExtratoNFCeTest, TheConsultationAddressIsTheQrCodeTextUpToItsQuestionMark)
{
    const std::vector<std::pair<QString, QString>> casos = {
        {kQr, QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?")},
        {QStringLiteral("xyz http://a.b/qr?p=1?2"), QStringLiteral("http://a.b/qr?")},
        {QStringLiteral("a?b https://x.y/qr?p=1"), QStringLiteral("https://x.y/qr?")},
        {QStringLiteral("https://a.b/qr"), QStringLiteral("https://a.b/qr")},
        {QString(), QString()},
    };
    for (const auto& [qr, endereco] : casos) {
        Nota n;
        n.qrCode = qr;
        const QStringList linhas = Linhas(Texto(n));
        const qsizetype i = linhas.indexOf(QStringLiteral("<fb><c><ac><n>Consulta pela chave de acesso em </n>"));
        ASSERT_GT(i, 0);
        EXPECT_EQ(S(linhas[i + 1]), S(QStringLiteral("<fb><c><ac></n>") + endereco)) << S(qr);
        // Shortening applies to the printed address only; the code keeps the full text, including
        // what stands before the address.
        EXPECT_TRUE(linhas.contains(QStringLiteral("<ac><qrcode>") + qr + QStringLiteral("</qrcode>"))) << S(qr);
    }
}

// The two blocks below the QR code. They are tested together because what separates them depends
// on whether the note has additional information.
TEST(ExtratoNFCeTest, AdditionalInformationAndTaxes)
{
    struct Caso
    {
        const char* nome;
        QString infAdic;
        QString vTotTrib;
        QStringList linhas;
    };
    // With no tax total the amount is 0,00 and the line ends without the "</n>" that follows a
    // positive amount.
    const QStringList tributos0 = {QStringLiteral("<fb><c><ac></n>Tributos Totais Incidentes"),
                                   QStringLiteral("<fb><c><ac></n>(Lei Federal 12.741/2012): R$ 0,00")};
    // A semicolon in infCpl becomes a line break. The tags open on the first line and "</n>"
    // closes on the last, so "A;B" gives a tagged "A" and a bare "B</n>". An infAdic without
    // infCpl still prints its line, only empty, while a note without infAdic goes straight from
    // the QR code to the separator.
    const std::vector<Caso> casos = {
        {"none", QString(), QString(), QStringList{SEP} + tributos0},
        {"A;B on two lines, thousands in the tax",
         QStringLiteral("<infAdic><infCpl>A;B</infCpl></infAdic>"), QStringLiteral("<vTotTrib>1234.5</vTotTrib>"),
         {QStringLiteral("<fb><c><ac></n>A"), QStringLiteral("B</n>"), SEP,
          QStringLiteral("<fb><c><ac></n>Tributos Totais Incidentes"),
          QStringLiteral("<fb><c><ac></n>(Lei Federal 12.741/2012): R$ 1.234,50</n>")}},
        {"infAdic without infCpl", QStringLiteral("<infAdic><infAdFisco>F</infAdFisco></infAdic>"), QString(),
         QStringList{QStringLiteral("<fb><c><ac></n></n>"), SEP} + tributos0},
    };
    for (const Caso& c : casos) {
        Nota n;
        n.infAdic = c.infAdic;
        n.vTotTrib = c.vTotTrib;
        const QStringList linhas = Linhas(Texto(n));
        const qsizetype qr = linhas.indexOf(QStringLiteral("<ac><qrcode>") + kQr + QStringLiteral("</qrcode>"));
        ASSERT_GT(qr, 0) << c.nome;
        // Takes only as many lines as the case lists, because the blank lines and the feed that
        // follow are the subject of TheEndOfTheText.
        EXPECT_EQ(S(linhas.mid(qr + 1, c.linhas.size()).join(u'\n')), S(c.linhas.join(u'\n'))) << c.nome;
    }
}

// The tail in its fixed order: taxes, blank lines, the block with the order code, the feed and the
// cut. Feed, cut and order code come from the configuration and not from the note.
TEST(ExtratoNFCeTest, TheEndOfTheText)
{
    // The first CR LF ends the tax line and the other three are blank lines that belong to the tax
    // block. They stay even with a feed of 0.
    const QString tributos = QStringLiteral("<fb><c><ac></n>(Lei Federal 12.741/2012): R$ 1,23</n>\r\n\r\n\r\n\r\n");
    // The order code appears twice, once as the barcode and once as readable text below it. The
    // last separator is followed by one blank line of the block's own, before the feed begins.
    const QString blocoWms = SEP + QStringLiteral("\r\n<ae><fa><n>   CODIGO DE RECEBIMENTO DAS MERCADORIAS<fb><c>\r\n") +
                             SEP + QStringLiteral("\r\n<ac><code128 cs=\"A\" h=70>PV0000001234</code128>\r\n"
                                                  "<ac><fa><n>PV0000001234<fb><c>\r\n") +
                             SEP + QStringLiteral("\r\n\r\n");
    struct Caso
    {
        const char* nome;
        std::vector<std::pair<QString, QString>> config;
        QString fim;
    };
    // Each feed line is one CR LF, so the default of five adds five. The cut comes after the feed,
    // which moves the printed end past the blade. An order code of nothing but blanks counts as
    // none.
    const std::vector<Caso> casos = {
        {"defaults: five feed lines, no cut", {}, tributos + QString(5, u'\n').replace(u'\n', QStringLiteral("\r\n"))},
        {"feed 0 and the cut off",
         {{QStringLiteral("extrato.impressao.qtde_linhas_avancar"), QStringLiteral("0")},
          {QStringLiteral("extrato.impressao.ativar_guilhotina"), QStringLiteral("false")}},
         tributos},
        {"two feed lines and the cut",
         {{QStringLiteral("extrato.impressao.qtde_linhas_avancar"), QStringLiteral("2")},
          {QStringLiteral("extrato.impressao.ativar_guilhotina"), QStringLiteral("true")}},
         tributos + QStringLiteral("\r\n\r\n<gui>\r\n")},
        {"the order's goods-receipt code before the feed",
         {{QStringLiteral("num_pedido_wms"), QStringLiteral("PV0000001234")},
          {QStringLiteral("extrato.impressao.qtde_linhas_avancar"), QStringLiteral("1")}},
         tributos + blocoWms + QStringLiteral("\r\n")},
        {"a blank order code prints no block",
         {{QStringLiteral("num_pedido_wms"), QStringLiteral("   ")},
          {QStringLiteral("extrato.impressao.qtde_linhas_avancar"), QStringLiteral("0")}},
         tributos},
    };
    for (const Caso& c : casos) {
        const QString texto = Texto({}, Config(c.config));
        // The expected ends begin with the tax line. Anything unexpected between the taxes and the
        // end of the text therefore fails, even though the start of the text is not looked at.
        EXPECT_TRUE(texto.endsWith(c.fim)) << c.nome << "\n" << S(texto.right(400));
    }
}

// Follows one object through a change of settings and several calls, where the other tests make a
// new extract for each text.
TEST(ExtratoNFCeTest, SettingsAndRepeatedCalls)
{
    // Only the line spacing is set. The two checks below show that the constructor fills in the
    // settings that were not given, here 5 feed lines and no cut, and leaves the given 30 alone.
    TExtratoNFCeVenda extrato(Xml({}), Config({{QStringLiteral("extrato.impressao.espacamento_entre_linhas"),
                                                QStringLiteral("30")}}));
    EXPECT_EQ(extrato.GetConfiguracao()->GetInteger(QStringLiteral("extrato.impressao.qtde_linhas_avancar")), 5);
    EXPECT_FALSE(extrato.GetConfiguracao()->GetBoolean(QStringLiteral("extrato.impressao.ativar_guilhotina")));
    QString primeiro;
    extrato.GerarTexto(false, false, primeiro);
    EXPECT_TRUE(primeiro.startsWith(QStringLiteral("<set ls=30><fb><c><ac>LOJA EXEMPLO LTDA</n>\r\n")));
    // The sale core's one-argument call is the same text; a second call does not double it.
    QString segundo;
    // The second call goes to the same object with an empty target. Text kept from the first call
    // would show up here as a longer result.
    extrato.GerarTexto(segundo);
    EXPECT_EQ(S(segundo), S(primeiro));

    // A bundle of its own: no line spacing, the default feed, the cut on unless it says off.
    extrato.SetConfiguracao(core::TConfiguration::Create());
    // A configuration set later does not get the constructor's defaults. Its absent keys follow
    // other rules: no <set ls> at the start, five feed lines and a cut, where the constructor's
    // default is no cut.
    QString outro;
    extrato.GerarTexto(false, true, outro);
    EXPECT_TRUE(outro.startsWith(QStringLiteral("<fb><c><ac>LOJA EXEMPLO LTDA</n>\r\n")));
    // Nine CR LF before the cut: four of the tax block and five of the feed.
    EXPECT_TRUE(outro.endsWith(QStringLiteral("R$ 1,23</n>\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n<gui>\r\n")));
}

// Emission and authorisation print in the issuing state's time, whatever zone the computer is
// kept in and whatever offset SEFAZ answered with; a time without offset prints as written.
TEST(ExtratoNFCeTest, TheTimesPrintInTheStatesTime)
{
    struct Caso
    {
        const char* nome;
        const char* cUF;
        const char* dhEmi;
        const char* dhRecbto;
        const char* emissao;
        const char* autorizacao;
    };
    // Times are converted by instant: 13:20:31 at +00:00 is 10:20:31 in Sao Paulo, and 10:20:30 at
    // -04:00 is 14:20:30 UTC, so 11:20:30 there. In December 2018 the state was at -02:00, which
    // turns 09:00:05 at -03:00 into 10:00:05. A fixed offset for each state would fail that case.
    const Caso casos[] = {
        {"as written", "35", "2026-12-15T10:20:30-03:00", "2026-12-15T10:20:31-03:00", "15/12/2026 10:20:30",
         "15/12/2026 10:20:31"},
        {"SEFAZ on UTC", "35", "2026-12-15T10:20:30-03:00", "2026-12-15T13:20:31+00:00", "15/12/2026 10:20:30",
         "15/12/2026 10:20:31"},
        {"Manaus authorised in Brasilia's time", "13", "2026-12-15T09:20:30-04:00", "2026-12-15T10:20:31-03:00",
         "15/12/2026 09:20:30", "15/12/2026 09:20:31"},
        {"summer time of 2018", "35", "2018-12-01T10:00:00-02:00", "2018-12-01T09:00:05-03:00",
         "01/12/2018 10:00:00", "01/12/2018 10:00:05"},
        {"a wrong offset of the writer", "35", "2026-12-15T10:20:30-04:00", "2026-12-15T11:20:31-03:00",
         "15/12/2026 11:20:30", "15/12/2026 11:20:31"},
        {"no offset", "35", "2026-12-15T10:20:30", "2026-12-15T13:20:31", "15/12/2026 10:20:30",
         "15/12/2026 13:20:31"},
    };
    for (const char* zona : testutil::kFusosDoComputador) {
        // A named object, so that the zone holds for the whole round of cases and not only for
        // this statement.
        const testutil::TFusoDoProcesso fuso(zona);
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(zona) + ": " + c.nome);
            Nota n;
            n.prot.replace(QStringLiteral("2026-12-15T10:20:31-03:00"), QString::fromLatin1(c.dhRecbto));
            // Only the cUF element changes; the access key still begins with 35 and the issuer's
            // address still says SP. The Manaus case therefore passes only if the time zone is
            // taken from cUF. The receipt time ends in :31, so the replacement of the emission
            // time does not touch it.
            const QString xml = Xml(n)
                                    .replace(QStringLiteral("<cUF>35</cUF>"), QStringLiteral("<cUF>%1</cUF>").arg(c.cUF))
                                    .replace(QStringLiteral("2026-12-15T10:20:30-03:00"), QString::fromLatin1(c.dhEmi));
            QString texto;
            TExtratoNFCeVenda(xml).GerarTexto(false, false, texto);
            const QStringList linhas = Linhas(texto);
            EXPECT_TRUE(linhas.contains(QStringLiteral("<fb><c><ac><n>%1</n>").arg(c.emissao))) << S(texto);
            EXPECT_TRUE(linhas.contains(QStringLiteral("<fb><c><ac><n>Data da Autorizacao: %1").arg(c.autorizacao)))
                << S(texto);
        }
    }
}

// A note that lacks a needed element or holds an unreadable number or date is refused with a
// message that names the place, instead of giving an extract with gaps.
TEST(ExtratoNFCeTest, DocumentsItRefuses)
{
    // Removes the passage from the default document. If it does not occur there, the document
    // stays complete and the case fails for want of an exception.
    const auto sem = [](const QString& trecho) { return Xml({}).replace(trecho, QString()); };
    // Replaces every occurrence. "ICMSTot>" thus catches the opening and the closing tag in one
    // go, while a search text with "<" in front needs a second replacement for the closing tag.
    const auto troca = [](const QString& de, const QString& para) { return Xml({}).replace(de, para); };
    struct Caso
    {
        const char* nome;
        QString xml;
        QString mensagem;
    };
    // The place is given as parent and child, for example "infNFe/emit", and the cases fill it in.
    // The text is compared in full, so a new wording in the extract has to be repeated here.
    const QString falta = QStringLiteral("O XML da NFC-e não tem o elemento obrigatório \"%1\".");
    // Elements are renamed at both tags so that the document stays well formed; otherwise the
    // parser would refuse it first and the check for the missing element would not be reached. The
    // case without prod spoils only the second item, which shows that the check covers more than
    // the first. Month 13 has the shape of a date and is still refused.
    const std::vector<Caso> casos = {
        {"no NFe", QStringLiteral("<nfeProc><outro/></nfeProc>"), falta.arg(QStringLiteral("NFe"))},
        {"no infNFe", troca(QStringLiteral("<infNFe "), QStringLiteral("<outroNFe ")).replace(QStringLiteral("</infNFe>"), QStringLiteral("</outroNFe>")),
         falta.arg(QStringLiteral("NFe/infNFe"))},
        {"no emit", troca(QStringLiteral("<emit>"), QStringLiteral("<emitX>")).replace(QStringLiteral("</emit>"), QStringLiteral("</emitX>")),
         falta.arg(QStringLiteral("infNFe/emit"))},
        {"no ide", troca(QStringLiteral("<ide>"), QStringLiteral("<ideX>")).replace(QStringLiteral("</ide>"), QStringLiteral("</ideX>")),
         falta.arg(QStringLiteral("infNFe/ide"))},
        {"no det", sem(kDet1 + kDet2), falta.arg(QStringLiteral("infNFe/det"))},
        {"a det without prod", troca(kDet2, QStringLiteral("<det nItem=\"2\"></det>")), falta.arg(QStringLiteral("det/prod"))},
        {"no total", troca(QStringLiteral("<total>"), QStringLiteral("<totalX>")).replace(QStringLiteral("</total>"), QStringLiteral("</totalX>")),
         falta.arg(QStringLiteral("infNFe/total"))},
        {"no ICMSTot", troca(QStringLiteral("ICMSTot>"), QStringLiteral("ISSQNtot>")), falta.arg(QStringLiteral("total/ICMSTot"))},
        {"no pag", troca(QStringLiteral("<pag>"), QStringLiteral("<pagX>")).replace(QStringLiteral("</pag>"), QStringLiteral("</pagX>")),
         falta.arg(QStringLiteral("infNFe/pag"))},
        {"no detPag", troca(QStringLiteral("detPag>"), QStringLiteral("outroPag>")), falta.arg(QStringLiteral("pag/detPag"))},
        {"no infNFeSupl", troca(QStringLiteral("infNFeSupl>"), QStringLiteral("outroSupl>")),
         falta.arg(QStringLiteral("NFe/infNFeSupl"))},
        {"a number that is no integer", troca(QStringLiteral("<nNF>123</nNF>"), QStringLiteral("<nNF>12A</nNF>")),
         QStringLiteral("O elemento \"nNF\" da NFC-e não é um número inteiro: \"12A\".")},
        {"a date that is no date",
         troca(QStringLiteral("<dhEmi>2026-12-15T10:20:30-03:00</dhEmi>"), QStringLiteral("<dhEmi>2026-13-15T10:20:30</dhEmi>")),
         QStringLiteral("O elemento \"dhEmi\" da NFC-e não é uma data e hora: \"2026-13-15T10:20:30\".")},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(S(MensagemDe<core::EXmlDocumentError>([&] {
                      QString texto;
                      TExtratoNFCeVenda(c.xml).GerarTexto(false, false, texto);
                      EXPECT_TRUE(texto.isEmpty());
                  })),
                  S(c.mensagem))
            << c.nome;
    }
    // Malformed text is refused when the extract is made, in Portuguese, with the parser's
    // detail after it.
    for (const QString& xml : {QStringLiteral("<nfeProc><NFe></nfeProc>"), QString(), QStringLiteral("texto")}) {
        // Only the constructor is called here, so the exception has to come from reading the
        // document and not from building the text.
        const QString m = MensagemDe<core::EXmlDocumentError>([&] { TExtratoNFCeVenda extrato(xml); });
        EXPECT_TRUE(m.startsWith(QStringLiteral("O XML da NFC-e é inválido (linha "))) << S(m);
    }
}

// The default note with accents, an order code and a cut, on the four models. It checks the
// content that has to arrive on each of them and leaves the commands, which differ by model, to
// the tests with Impresso.
TEST(ExtratoNFCeTest, TheBytesOnEachPrinterModel)
{
    Nota n;
    n.emitNome = QStringLiteral("PADARIA SÃO JOÃO");
    n.pag = QStringLiteral("<detPag><tPag>10</tPag><vPag>13.50</vPag></detPag>");
    // Order code and cut are both switched on so that the text really contains the <code128> and
    // <gui> tags whose absence from the bytes is checked below.
    const QString texto = Texto(n, Config({{QStringLiteral("num_pedido_wms"), QStringLiteral("PV0000001234")},
                                           {QStringLiteral("extrato.impressao.ativar_guilhotina"), QStringLiteral("true")}}));
    for (const char* modelo : {"DARUMA", "ELGIN", "BEMATECH", "NITERE"}) {
        auto settings = core::TBundle::Create();
        settings->SetString(QStringLiteral("printer.escpos.model"), QString::fromLatin1(modelo));
        QBuffer stream;
        printing::PrintTextToStream(settings, texto, stream);
        const QByteArray bytes = stream.data();
        EXPECT_TRUE(bytes.contains(kQr.toUtf8())) << modelo;
        // In code page 1252 the letter à is the single byte C3. The check after the next one looks
        // for C3 83, the same letter in UTF-8, which would print as two wrong characters.
        EXPECT_TRUE(bytes.contains("PADARIA S\xC3O JO\xC3O")) << modelo;
        EXPECT_FALSE(bytes.contains("\xC3\x83")) << modelo << ": accented letters are one byte each";
        // The literal is split after \xE7 because a hexadecimal escape takes as many hex digits as
        // follow, and the "a" of "ao" is one of them.
        EXPECT_TRUE(bytes.contains("10 Vale Alimenta\xE7" "ao")) << modelo;
        EXPECT_TRUE(bytes.contains("PV0000001234")) << modelo;
        // A tag found in the bytes would mean that the model's driver did not know it and printed
        // it as text.
        EXPECT_FALSE(bytes.contains("<qrcode>")) << modelo;
        EXPECT_FALSE(bytes.contains("<code128")) << modelo;
        EXPECT_FALSE(bytes.contains("<gui>")) << modelo;
    }
}

// The way the sale core gets its extract: through a registered maker and the general interface,
// without naming the class.
TEST(ExtratoNFCeTest, TheRegisteredMakerGivesTheExtractToTheSaleCore)
{
    printing::RegistrarCriadorExtratoNFCeVenda();
    const printing::IExtratoPtr extrato = printing::CriarExtratoNFCeVenda(
        Xml({}), Config({{QStringLiteral("extrato.impressao.qtde_linhas_avancar"), QStringLiteral("0")}}));
    // Taken out before the first ASSERT, which would leave the test at once and keep the maker
    // registered for the tests that follow. The extract already made does not depend on the
    // registration.
    core::RemoverServico(printing::kCriadorExtratoNFCeVenda);
    ASSERT_TRUE(extrato);
    QString texto;
    extrato->GerarTexto(texto);
    // With a feed of 0 and no cut, the text ends with the four CR LF of the tax block. This shows
    // that the configuration given to the maker reached the extract, since the default would add
    // five more.
    EXPECT_TRUE(texto.endsWith(QStringLiteral("R$ 1,23</n>\r\n\r\n\r\n\r\n")));
}

} // namespace
