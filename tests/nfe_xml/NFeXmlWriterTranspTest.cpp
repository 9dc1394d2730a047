// The NF-e writer's closing groups about carriage and free text: transp (carrier, withheld
// ICMS, vehicle, trailers, wagon, ferry, volumes), infAdic, exporta, compra and cana.
#include <gtest/gtest.h>

#include <functional>

#include "nfe_xml/NFeXmlWriter.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/NFCeExemplo.h"

namespace {

using namespace nfe_xml;
using testutil::S;

using nfe_exemplo::PreencherNFCe;

// The one element named `tag` of the written note, or an empty text.
QString Elemento(const QString& xml, const QString& tag)
{
    // The closing angle bracket keeps a tag from matching a longer name that starts the same way:
    // "transp" finds <transp> and not <transporta>. The first match wins, so of a repeated group
    // such as reboque only the first element would come back.
    qsizetype i = xml.indexOf(u'<' + tag + u'>');
    // An element with attributes has a blank after its name, as in <forDia dia="7">. This form is
    // tried only when the plain one is nowhere in the text.
    if (i < 0)
        i = xml.indexOf(u'<' + tag + u' ');
    // Absence becomes an empty text, which lets a case expect a missing group simply by leaving
    // its xml empty.
    if (i < 0)
        return {};
    // The closing tag is looked for from the opening one onwards, so an earlier element cannot end
    // the slice. Its own length is added so the returned text includes it.
    const QString fim = QStringLiteral("</") + tag + u'>';
    return xml.mid(i, xml.indexOf(fim, i) + fim.size() - i);
}

// Only the alerts of these groups, so the other groups' alerts never blur a case.
QString AlertasDosGrupos(const QStringList& alertas)
{
    QStringList nossos;
    for (const QString& a : alertas) {
        // Matching on the start of the identifier takes in the two-letter families too: " ID:Z"
        // also covers ZA02 of exporta and ZC02 of cana. The leading blank ties the match to the
        // start of the ID field.
        if (a.contains(u" ID:X") || a.contains(u" ID:Z"))
            nossos << a;
    }
    // Joining keeps the order and any repetition, so a case fails on a swapped or doubled alert as
    // well as on a missing one.
    return nossos.join(u'\n');
}

// One row of a table: how to alter the example note, which element to look at, and what it and the
// alerts must be. An empty xml means the element must not be written, and empty alertas means that
// no X or Z alert may appear.
struct Caso
{
    const char* nome;
    // A std::function rather than a plain function pointer, because one export case captures
    // another lambda.
    std::function<void(TNFe&)> preparar;
    const char* tag;
    QString xml;
    QStringList alertas;
};

// Runs one case from start to finish: fills the example note, lets the case change it, writes it,
// then compares the chosen element and the alerts as exact text. The line break mark is a
// parameter because one test needs a mark other than the default.
void Conferir(const Caso& c, const QString& quebraDeLinha = QStringLiteral(";"))
{
    // The checks below sit on the same two lines for all cases, so the case name in the trace is
    // what tells which row failed.
    SCOPED_TRACE(c.nome);
    // A new note for each call, so nothing set by one case reaches the next.
    TNFe nfe;
    PreencherNFCe(nfe);
    // This runs after the example is filled, so a case states only its differences and its values
    // win over the example's.
    c.preparar(nfe);
    TNFeXmlWriter w(nfe);
    TNFeXmlWriterOptions o;
    o.TimeZoneConf.ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
    o.QuebradeLinha = quebraDeLinha;
    w.EscreverNFe(o);
    // The document and the alerts are read after EscreverNFe, which is the call that produces
    // them.
    const QString xml = w.Documento().Xml();
    // EXPECT rather than ASSERT, so a wrong element does not hide what the alerts below have to
    // say.
    EXPECT_EQ(S(Elemento(xml, QString::fromLatin1(c.tag))), S(c.xml));
    EXPECT_EQ(S(AlertasDosGrupos(w.Alertas())), S(c.alertas.join(u'\n')));
}

// The shared start of the "too many" alerts. Each case adds its limit and the full stop, for
// instance "5." for trailers. Being a QString, it also makes the + between the literals around it
// valid.
const QString kMax = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");

// Covers transp from the freight mode to the volumes. A recurring rule is that bad data is still
// written as given and reported beside it, so many cases check the output and the alert together.
// Cases that look at the whole transp without setting modFrete expect it as 0.
TEST(NFeXmlWriterTranspTest, Transporte)
{
    const Caso casos[] = {
        {"no carrier data: the freight mode alone", [](TNFe& n) { n.transp.modFrete = TModalidadeFrete::mfSemFrete; },
         "transp", "<transp><modFrete>9</modFrete></transp>", {}},
        {"carrier with a typed registration",
         [](TNFe& n) {
             n.transp.modFrete = TModalidadeFrete::mfContaDestinatario;
             // The punctuation is dropped on writing, and the 14 digits left, 11222333000181, go
             // out in a CNPJ element.
             n.transp.transporta.CNPJCPF = "11.222.333/0001-81";
             n.transp.transporta.xNome = "Transportes Rapidos";
             // The registration loses its dots and dash too, giving 1234567890.
             n.transp.transporta.IE = "123.456.789-0";
             n.transp.transporta.xEnder = "AV BRASIL 10";
             n.transp.transporta.xMun = "CAMPINAS";
             n.transp.transporta.UF = "SP";
         },
         "transp",
         "<transp><modFrete>1</modFrete><transporta><CNPJ>11222333000181</CNPJ><xNome>Transportes Rapidos</xNome>"
         "<IE>1234567890</IE><xEnder>AV BRASIL 10</xEnder><xMun>CAMPINAS</xMun><UF>SP</UF></transporta></transp>",
         {}},
        {"exempt carrier, an individual, with a bad state",
         [](TNFe& n) {
             // Three digits are no CNPJ, so the value goes out as a CPF, padded with zeros to 11
             // digits as 00000000123, and is reported as invalid under X05.
             n.transp.transporta.CNPJCPF = "123";
             // The blanks around the word are trimmed, and ISENTO itself survives although other
             // registrations are reduced to their digits.
             n.transp.transporta.IE = " ISENTO ";
             n.transp.transporta.UF = "XX";
         },
         "transporta", "<transporta><CPF>00000000123</CPF><IE>ISENTO</IE><UF>XX</UF></transporta>",
         {"TAG:%TAGNIVEL% ID:X05/CPF(CPF) - Conteúdo inválido.",
          "TAG:%TAGNIVEL% ID:X10/UF(Sigla da UF) - Conteúdo inválido."}},
        {"carrier given by its name only", [](TNFe& n) { n.transp.transporta.xNome = "JOSE"; }, "transporta",
         "<transporta><xNome>JOSE</xNome></transporta>", {}},
        {"withheld ICMS",
         [](TNFe& n) {
             n.transp.retTransp.vServ = 100;
             n.transp.retTransp.vBCRet = 100;
             n.transp.retTransp.pICMSRet = 12;
             n.transp.retTransp.vICMSRet = 12;
             // Typed with a dot to show that the CFOP is cut down to its digits, 5353.
             n.transp.retTransp.CFOP = "5.353";
             n.transp.retTransp.cMunFG = 3550308;
         },
         "retTransp",
         "<retTransp><vServ>100.00</vServ><vBCRet>100.00</vBCRet><pICMSRet>12.00</pICMSRet><vICMSRet>12.00</vICMSRet>"
         "<CFOP>5353</CFOP><cMunFG>3550308</cMunFG></retTransp>",
         {}},
        {"withheld ICMS opened by the CFOP alone, bad municipality",
         [](TNFe& n) { n.transp.retTransp.CFOP = "5353"; }, "retTransp",
         "<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet><vICMSRet>0.00</vICMSRet>"
         "<CFOP>5353</CFOP><cMunFG>0</cMunFG></retTransp>",
         {"TAG:%TAGNIVEL% ID:X17/cMunFG(Código do Município FG) - Tamanho menor que o mínimo permitido [0].",
          "TAG:%TAGNIVEL% ID:X17/cMunFG(Código do Município FG) - Conteúdo inválido."}},
        {"six trailers: all written, one alert",
         [](TNFe& n) {
             // A vehicle together with trailers is one valid choice, so no X18 conflict is
             // expected here; the only alert is about the count.
             n.transp.veicTransp.placa = "ABC1D23";
             n.transp.veicTransp.UF = "SP";
             n.transp.veicTransp.RNTC = "12345678";
             // Plates REB0000 to REB0005 make six trailers against a limit of five. The sixth is
             // still written, and the excess gives one alert for the list, not one per extra item.
             for (int i = 0; i < 6; ++i)
                 n.transp.reboque.NovoItem().placa = QStringLiteral("REB000%1").arg(i);
         },
         "transp",
         "<transp><modFrete>0</modFrete><veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>12345678</RNTC>"
         "</veicTransp><reboque><placa>REB0000</placa></reboque><reboque><placa>REB0001</placa></reboque>"
         "<reboque><placa>REB0002</placa></reboque><reboque><placa>REB0003</placa></reboque>"
         "<reboque><placa>REB0004</placa></reboque><reboque><placa>REB0005</placa></reboque></transp>",
         {"TAG:%TAGNIVEL% ID:X22/reboque(Reboque) - " + kMax + "5."}},
        {"vehicle with a bad state and no plate",
         [](TNFe& n) {
             // A state alone is enough to open the group. The plate is then written as an empty
             // element and reported, under X19 for the vehicle and X23 for the trailer, while the
             // empty RNTC is left out.
             n.transp.veicTransp.UF = "ZZ";
             n.transp.reboque.NovoItem().UF = "QQ";
         },
         "transp",
         "<transp><modFrete>0</modFrete><veicTransp><placa></placa><UF>ZZ</UF></veicTransp>"
         "<reboque><placa></placa><UF>QQ</UF></reboque></transp>",
         {"TAG:%TAGNIVEL% ID:X19/placa(Placa do Veículo) - Nenhum valor informado.",
          "TAG:%TAGNIVEL% ID:X20/UF(Sigla da UF) - Conteúdo inválido.",
          "TAG:%TAGNIVEL% ID:X23/placa(Placa do Veículo) - Nenhum valor informado.",
          "TAG:%TAGNIVEL% ID:X24/UF(Sigla da UF) - Conteúdo inválido."}},
        {"a wagon alone", [](TNFe& n) { n.transp.vagao = "VG-77"; }, "transp",
         "<transp><modFrete>0</modFrete><vagao>VG-77</vagao></transp>", {}},
        {"vehicle and wagon: both written, the conflict reported",
         [](TNFe& n) {
             // Neither choice is dropped to settle the conflict: both are written and one X18
             // alert names it.
             n.transp.veicTransp.placa = "ABC1234";
             n.transp.vagao = "VG-77";
         },
         "transp",
         "<transp><modFrete>0</modFrete><veicTransp><placa>ABC1234</placa></veicTransp><vagao>VG-77</vagao></transp>",
         {"TAG:%TAGNIVEL% ID:X18/veicTransp(Veículo, vagão ou balsa) - Informe apenas um entre veículo (com "
          "reboques), vagão e balsa."}},
        {"a trailer and a ferry",
         [](TNFe& n) {
             // A trailer counts as the vehicle side of the choice even with no vehicle given, so a
             // ferry beside it is a conflict.
             n.transp.reboque.NovoItem().placa = "REB1234";
             n.transp.balsa = "BALSA 1";
         },
         "transp",
         "<transp><modFrete>0</modFrete><reboque><placa>REB1234</placa></reboque><balsa>BALSA 1</balsa></transp>",
         {"TAG:%TAGNIVEL% ID:X18/veicTransp(Veículo, vagão ou balsa) - Informe apenas um entre veículo (com "
          "reboques), vagão e balsa."}},
        {"wagon and ferry",
         [](TNFe& n) {
             // The conflict keeps the X18 identifier even though no vehicle or trailer is present.
             n.transp.vagao = "V1";
             n.transp.balsa = "B1";
         },
         "transp", "<transp><modFrete>0</modFrete><vagao>V1</vagao><balsa>B1</balsa></transp>",
         {"TAG:%TAGNIVEL% ID:X18/veicTransp(Veículo, vagão ou balsa) - Informe apenas um entre veículo (com "
          "reboques), vagão e balsa."}},
        {"a volume of count zero",
         [](TNFe& n) {
             // The count is left unset on purpose: qVol is expected as 0 rather than omitted,
             // while the gross weight, also unset, does not appear.
             TVolCollectionItem& v = n.transp.vol.NovoItem();
             v.pesoL = 1.5;
         },
         "transp", "<transp><modFrete>0</modFrete><vol><qVol>0</qVol><pesoL>1.500</pesoL></vol></transp>", {}},
        {"volumes in order, with seals",
         [](TNFe& n) {
             // The reference is last used before the second volume is added below, so it does not
             // matter whether growing the list moves its items. Keep that order when adding
             // fields.
             TVolCollectionItem& a = n.transp.vol.NovoItem();
             a.qVol = 3;
             a.esp = "CAIXA";
             a.marca = "ACME";
             a.nVol = "1/3";
             a.pesoL = 10.25;
             // Weights go out with three decimals, so 11.1234 becomes 11.123 and 10.25 becomes
             // 10.250.
             a.pesoB = 11.1234;
             // Each seal gets a lacres element of its own, rather than one lacres holding both
             // numbers.
             a.lacres.NovoItem().nLacre = "L1";
             a.lacres.NovoItem().nLacre = "L2";
             n.transp.vol.NovoItem().qVol = 1;
         },
         "transp",
         "<transp><modFrete>0</modFrete><vol><qVol>3</qVol><esp>CAIXA</esp><marca>ACME</marca><nVol>1/3</nVol>"
         "<pesoL>10.250</pesoL><pesoB>11.123</pesoB><lacres><nLacre>L1</nLacre></lacres>"
         "<lacres><nLacre>L2</nLacre></lacres></vol><vol><qVol>1</qVol></vol></transp>",
         {}},
    };
    for (const Caso& c : casos)
        Conferir(c);
}

TEST(NFeXmlWriterTranspTest, QuebraDeLinhaDasInformacoesComplementares)
{
    // The carriage return and line feed pair must give a single mark, not two. The case stands
    // outside the tables because it passes its own mark to Conferir.
    Conferir({"the shop's line break", [](TNFe& n) { n.infAdic.infCpl = "Troca em 7 dias\r\nObrigado"; }, "infAdic",
              "<infAdic><infCpl>Troca em 7 dias|Obrigado</infCpl></infAdic>", {}},
             QStringLiteral("|"));
}

TEST(NFeXmlWriterTranspTest, InformacoesAdicionais)
{
    const Caso casos[] = {
        {"blank texts and no lists: no group", [](TNFe& n) { n.infAdic.infCpl = "   "; }, "infAdic", {}, {}},
        {"both texts and the lists in layout order",
         [](TNFe& n) {
             // The lists and texts are filled out of layout order on purpose: procRef comes first
             // here but last in the output, and infCpl is set before infAdFisco but written after
             // it. Within procRef the order of insertion stays, PROC1 before PROC2.
             n.infAdic.procRef.NovoItem().nProc = "PROC1";
             TobsFiscoCollectionItem& f = n.infAdic.obsFisco.NovoItem();
             f.xCampo = "Fisco";
             f.xTexto = "F1";
             TobsContCollectionItem& o = n.infAdic.obsCont.NovoItem();
             o.xCampo = "Vendedor";
             o.xTexto = "MARIA";
             n.infAdic.infCpl = "Obrigado";
             n.infAdic.infAdFisco = "Lei 123";
             TprocRefCollectionItem& p = n.infAdic.procRef.NovoItem();
             p.nProc = "PROC2";
             // This origin is written as 9 and the act below as 08. PROC1 sets neither, and
             // expects indProc as 0 and no tpAto at all.
             p.indProc = TOrigemProcesso::opOutros;
             p.tpAto = TTipoAtoConcessorio::tacTermoAcordo;
         },
         "infAdic",
         "<infAdic><infAdFisco>Lei 123</infAdFisco><infCpl>Obrigado</infCpl>"
         "<obsCont xCampo=\"Vendedor\"><xTexto>MARIA</xTexto></obsCont>"
         "<obsFisco xCampo=\"Fisco\"><xTexto>F1</xTexto></obsFisco>"
         "<procRef><nProc>PROC1</nProc><indProc>0</indProc></procRef>"
         "<procRef><nProc>PROC2</nProc><indProc>9</indProc><tpAto>08</tpAto></procRef></infAdic>",
         {}},
        {"field names too long and empty",
         [](TNFe& n) {
             TobsContCollectionItem& o = n.infAdic.obsCont.NovoItem();
             o.xCampo = "CampoComVinteEUmChar";
             // The literal above has exactly 20 characters, so this one makes 21 and passes the
             // limit by one. The name is reported but written whole, not cut.
             o.xCampo += u'X';
             o.xTexto = "T";
             // With no name the xCampo attribute is still written, empty, and Z08 reports it.
             n.infAdic.obsFisco.NovoItem().xTexto = "U";
         },
         "infAdic",
         "<infAdic><obsCont xCampo=\"CampoComVinteEUmCharX\"><xTexto>T</xTexto></obsCont>"
         "<obsFisco xCampo=\"\"><xTexto>U</xTexto></obsFisco></infAdic>",
         {"TAG:%TAGNIVEL% ID:Z05/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido.",
          "TAG:%TAGNIVEL% ID:Z08/xCampo(Identificação do Campo) - Nenhum valor informado."}},
        {"too many entries in each list",
         [](TNFe& n) {
             // Eleven entries go one over the limit of 10 in both lists. The names are filled so
             // that no alert about an empty name mixes with those about the count.
             for (int i = 0; i < 11; ++i) {
                 TobsContCollectionItem& o = n.infAdic.obsCont.NovoItem();
                 o.xCampo = "C";
                 o.xTexto = "T";
                 TobsFiscoCollectionItem& f = n.infAdic.obsFisco.NovoItem();
                 f.xCampo = "F";
                 f.xTexto = "T";
             }
             // One over the limit of 100. The case looks at infCpl, which it expects to be absent,
             // so the long lists need not be spelled out and the alerts carry the check.
             for (int i = 0; i < 101; ++i)
                 n.infAdic.procRef.NovoItem().nProc = "P";
         },
         "infCpl", {},
         {"TAG:%TAGNIVEL% ID:Z04/obsCont(Observações de interesse do Contribuinte) - " + kMax + "10.",
          "TAG:%TAGNIVEL% ID:Z07/obsFisco(Observações de interesse do Fisco) - " + kMax + "10.",
          "TAG:%TAGNIVEL% ID:Z10/procRef(Processo referenciado) - " + kMax + "100."}},
    };
    for (const Caso& c : casos)
        Conferir(c);
}

// A field name is normalised as every text is, and measured as written: a name of only
// control characters is no name.
TEST(NFeXmlWriterTranspTest, NomeDoCampoDaObservacaoNormalizado)
{
    const Caso casos[] = {
        {"accents, blanks and a tab",
         [](TNFe& n) {
             TobsContCollectionItem& o = n.infAdic.obsCont.NovoItem();
             // Shows three steps at once: the accent is removed, the tab with its neighbouring
             // blanks shrinks to one blank, and the ends are trimmed, leaving "Regiao de venda".
             o.xCampo = QStringLiteral("  Região\t de  venda ");
             o.xTexto = "T";
         },
         "infAdic", "<infAdic><obsCont xCampo=\"Regiao de venda\"><xTexto>T</xTexto></obsCont></infAdic>", {}},
        {"only control characters",
         [](TNFe& n) {
             TobsFiscoCollectionItem& f = n.infAdic.obsFisco.NovoItem();
             // Both characters are removed on writing, so the name ends up empty and gets the same
             // Z08 alert as a name never given.
             f.xCampo = QStringView(u"\u0001\u0002", 2).toString();
             f.xTexto = "U";
         },
         "infAdic", "<infAdic><obsFisco xCampo=\"\"><xTexto>U</xTexto></obsFisco></infAdic>",
         {"TAG:%TAGNIVEL% ID:Z08/xCampo(Identificação do Campo) - Nenhum valor informado."}},
        {"twenty characters once normalised",
         [](TNFe& n) {
             TobsContCollectionItem& o = n.infAdic.obsCont.NovoItem();
             // This is 23 characters as typed but 20 once the double blanks shrink, so no alert
             // proves that the length is measured after normalising.
             o.xCampo = QStringLiteral("Campo  com  vinte  char");
             o.xTexto = "T";
         },
         "infAdic", "<infAdic><obsCont xCampo=\"Campo com vinte char\"><xTexto>T</xTexto></obsCont></infAdic>", {}},
    };
    for (const Caso& c : casos)
        Conferir(c);
}

TEST(NFeXmlWriterTranspTest, ExportacaoCompraECana)
{
    // Fills the fields of both layouts at once, so each case using it shows which ones the version
    // selects and that the others stay out.
    const auto exporta = [](TNFe& n) {
        n.exporta.UFEmbarq = "RJ";
        n.exporta.xLocEmbarq = "PORTO DO RIO";
        n.exporta.UFSaidaPais = "SP";
        n.exporta.xLocExporta = "PORTO DE SANTOS";
        n.exporta.xLocDespacho = "ARMAZEM 3";
    };
    const Caso casos[] = {
        {"export from layout 3.10", exporta, "exporta",
         "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta>"
         "<xLocDespacho>ARMAZEM 3</xLocDespacho></exporta>",
         {}},
        {"export before layout 3.10",
         [&](TNFe& n) {
             // The capture by reference is sound because the cases run inside this test body,
             // while exporta is still alive.
             exporta(n);
             // The version alone switches the output: the same data now gives UFEmbarq and
             // xLocEmbarq instead of the three later fields.
             n.infNFe.versao = 2.0;
         },
         "exporta", "<exporta><UFEmbarq>RJ</UFEmbarq><xLocEmbarq>PORTO DO RIO</xLocEmbarq></exporta>", {}},
        {"old fields only, at 4.00: no group",
         [](TNFe& n) {
             // Fields the current layout does not write must not open the group either, so no
             // empty exporta may appear.
             n.exporta.UFEmbarq = "RJ";
             n.exporta.xLocEmbarq = "PORTO DO RIO";
         },
         "exporta", {}, {}},
        {"export from a bad state",
         [](TNFe& n) {
             n.exporta.UFSaidaPais = "XY";
             n.exporta.xLocExporta = "PORTO";
         },
         "exporta", "<exporta><UFSaidaPais>XY</UFSaidaPais><xLocExporta>PORTO</xLocExporta></exporta>",
         {"TAG:%TAGNIVEL% ID:ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) - Conteúdo "
          "inválido."}},
        {"public purchase with an order only", [](TNFe& n) { n.compra.xPed = "PED-9"; }, "compra",
         "<compra><xPed>PED-9</xPed></compra>", {}},
        {"public purchase in full",
         [](TNFe& n) {
             // The three texts keep their letters, dash and slash; unlike the CFOP or the CNPJ
             // they are not reduced to digits.
             n.compra.xNEmp = "2024NE000123";
             n.compra.xPed = "PED-9";
             n.compra.xCont = "CT 5/2024";
         },
         "compra", "<compra><xNEmp>2024NE000123</xNEmp><xPed>PED-9</xPed><xCont>CT 5/2024</xCont></compra>", {}},
        {"sugar cane in full",
         [](TNFe& n) {
             n.cana.safra = "2023/2024";
             n.cana.ref = "05/2024";
             TForDiaCollectionItem& d = n.cana.forDia.NovoItem();
             // The day becomes an attribute of forDia, while the quantity is a child element with
             // ten decimals, 12.5000000000.
             d.dia = 7;
             d.qtde = 12.5;
             n.cana.qTotMes = 12.5;
             n.cana.qTotAnt = 100;
             // The sums are set by hand and agree with each other: 12.5 + 100 = 112.5 for the
             // quantities, and 500 - 3.2 = 496.8 for the net value further down.
             n.cana.qTotGer = 112.5;
             TDeducCollectionItem& x = n.cana.deduc.NovoItem();
             x.xDed = "TAXA";
             x.vDed = 3.2;
             n.cana.vFor = 500;
             n.cana.vTotDed = 3.2;
             n.cana.vLiqFor = 496.8;
         },
         "cana",
         "<cana><safra>2023/2024</safra><ref>05/2024</ref><forDia dia=\"7\"><qtde>12.5000000000</qtde></forDia>"
         "<qTotMes>12.5000000000</qTotMes><qTotAnt>100.0000000000</qTotAnt><qTotGer>112.5000000000</qTotGer>"
         "<deduc><xDed>TAXA</xDed><vDed>3.20</vDed></deduc><vFor>500.00</vFor><vTotDed>3.20</vTotDed>"
         "<vLiqFor>496.80</vLiqFor></cana>",
         {}},
        {"sugar cane without harvest or month, too many days and deductions",
         [](TNFe& n) {
             // Days 1 to 32 go one over the limit of 31, and the 11 deductions below one over 10.
             // The lists alone open the group, so the harvest and the month, both left empty, are
             // reported too. Only safra is compared, to keep the expected text short.
             for (int i = 1; i <= 32; ++i)
                 n.cana.forDia.NovoItem().dia = i;
             for (int i = 0; i < 11; ++i)
                 n.cana.deduc.NovoItem().xDed = "D";
         },
         "safra", "<safra></safra>",
         {"TAG:%TAGNIVEL% ID:ZC02/safra(Identificação da safra) - Nenhum valor informado.",
          "TAG:%TAGNIVEL% ID:ZC03/ref(Mês e ano de referência) - Nenhum valor informado.",
          "TAG:%TAGNIVEL% ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - " + kMax + "31.",
          "TAG:%TAGNIVEL% ID:ZC10/deduc(Grupo de Deduções – Taxas e Contribuições) - " + kMax + "10."}},
    };
    for (const Caso& c : casos)
        Conferir(c);
}

} // namespace
