// The NF-e writer's document and header groups: the key, the roots, the supplement and the
// signature, and the groups ide, emit, dest, retirada, entrega, autXML and agropecuario.
#include <gtest/gtest.h>

#include <functional>

#include "nfe_xml/NFeXmlWriter.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"
#include "tests/nfe_xml/NFCeExemplo.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// The example NFC-e with the issuer's texts as a shop types them (the writer trims, keeps
// the digits and drops the accents) and one cash payment.
void PreencherNFCe(TNFe& n)
{
    // The namespace is needed here: an unqualified call would find this very function and recurse
    // without end. The shared example must run first, because the lines below overwrite some of
    // its fields.
    nfe_exemplo::PreencherNFCe(n);
    // Punctuated on purpose: the expected XML and the access key carry 11222333000181, so the mask
    // has to be gone before the key is put together.
    n.Emit.CNPJCPF = "11.222.333/0001-81";
    n.Emit.xFant = "LOJA";
    // The blanks on both sides test the trimming, and the output has <nro>100</nro>. The phone
    // number below loses its brackets, blank and hyphen in the same way and ends as 1133334444.
    n.Emit.enderEmit.nro = " 100 ";
    n.Emit.enderEmit.xMun = "SÃO PAULO";
    n.Emit.enderEmit.fone = "(11) 3333-4444";
    n.Emit.IE = "123.456.789.110";
    // The payment means is left at the model's default, which the writer puts out as
    // <tPag>01</tPag>.
    TpagCollectionItem& pag = n.pag.NovoItem();
    pag.indPag = TpcnIndicadorPagamento::ipVista;
    pag.vPag = 10.0;
}

// The time zone mode is fixed here so that every writing in these tests runs under the same one.
// Tests that compare a date's offset also hold a TFusoDoProcesso.
TNFeXmlWriterOptions OpcoesPCN()
{
    TNFeXmlWriterOptions o;
    o.TimeZoneConf.ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
    return o;
}

// The writer comes by reference because callers go on using it: they read Alertas() and
// ChaveAcesso() afterwards, or write a second time with the same object.
QString Escrever(TNFeXmlWriter& w)
{
    w.EscreverNFe(OpcoesPCN());
    return w.Documento().Xml();
}

// The Id is "NFe" plus the 44-digit key: 35 (state), 2405 (year and month), 11222333000181
// (issuer), 65 (model), 001 (series), 000000123 (number), 1 (emission type), 40404040 (cNF) and 2
// (check digit). The digit is modulo 11: the weighted sum is 438, the remainder 9, and 11 - 9 = 2.
// A change to any of these fields in the example changes the Id. There is no dest because the note
// has no consumer, while ICMSTot and transp come out although nothing was filled in for them.
const char* const kCabecalho =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
    "<infNFe Id=\"NFe35240511222333000181650010000001231404040402\" versao=\"4.00\">"
    "<ide><cUF>35</cUF><cNF>40404040</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>123</nNF>"
    "<dhEmi>2024-05-10T14:30:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
    "<tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>2</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal>"
    "<indPres>1</indPres><procEmi>0</procEmi><verProc>DfeNFe</verProc></ide>"
    "<emit><CNPJ>11222333000181</CNPJ><xNome>Loja Exemplo Ltda</xNome><xFant>LOJA</xFant>"
    "<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
    "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
    "<fone>1133334444</fone></enderEmit><IE>123456789110</IE><CRT>1</CRT></emit>"
    "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
    "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>0.00</vProd>"
    "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
    "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
    "<vNF>0.00</vNF></ICMSTot></total>"
    "<transp><modFrete>0</modFrete></transp>"
    "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>10.00</vPag></detPag></pag>"
    "</infNFe></NFe>";

TEST(NFeXmlWriterTest, CabecalhoDeUmaNFCeByteAByte)
{
    // It has to stay alive until the last writing of the test: the -03:00 of dhEmi in kCabecalho
    // depends on the process zone.
    const testutil::TFusoDoProcesso fuso("America/Sao_Paulo"); // a São Paulo till's clock
    TNFe nfe;
    PreencherNFCe(nfe);
    TNFeXmlWriter w(nfe);
    EXPECT_EQ(S(Escrever(w)), kCabecalho);
    // On failure the joined alerts are printed, which tells at once which field the writer
    // objected to.
    EXPECT_TRUE(w.Alertas().isEmpty()) << S(w.Alertas().join(u'\n'));
    EXPECT_EQ(S(w.ChaveAcesso()), "35240511222333000181650010000001231404040402");
    // Writing also changes the note: the Id and the check digit can be read back from the model,
    // so the writer needs a note it may modify.
    EXPECT_EQ(S(nfe.infNFe.ID), "NFe35240511222333000181650010000001231404040402");
    EXPECT_EQ(nfe.ide.cNF, 40404040);
    EXPECT_EQ(nfe.ide.cDV, 2);
    // A second writing gives the same document, its alerts only.
    EXPECT_EQ(S(Escrever(w)), kCabecalho);
    EXPECT_TRUE(w.Alertas().isEmpty());
}

// A cNF of 0 asks the writer to draw a number. The draw is stored in the note, so the next writing
// finds a value other than 0 and keeps it. If it were not stored, each writing would give the same
// sale another access key.
TEST(NFeXmlWriterTest, CodigoNumericoSorteadoUmaVezSo)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.ide.cNF = 0;
    TNFeXmlWriter w(nfe);
    const QString primeira = Escrever(w);
    const QString chave = w.ChaveAcesso();
    // ASSERT rather than EXPECT: with a key of the wrong length the comparisons below would tell
    // nothing.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_NE(nfe.ide.cNF, 0);
    EXPECT_EQ(S(Escrever(w)), S(primeira));
    EXPECT_EQ(S(w.ChaveAcesso()), S(chave));
    // The element is padded with zeros to eight digits while the model holds a plain integer: a
    // draw of 1234 is written as 00001234. The arguments of arg are width 8, base 10 and the fill
    // character.
    EXPECT_TRUE(primeira.contains(QStringLiteral("<cNF>%1</cNF>").arg(nfe.ide.cNF, 8, 10, QChar(u'0'))));
}

// The optional parts around infNFe depend on the note's data. A protocol number turns the root
// into nfeProc, and the signature needs its digest, signature value and certificate together. The
// test writes once with everything present, then takes pieces away and writes again with the same
// writer, which reads the note's current state each time.
TEST(NFeXmlWriterTest, RaizSuplementoEAssinatura)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.procNFe.nProt = "135240000000001";
    // The & and the < and > are there to test escaping: with "?p=" in the address the text is
    // written as ordinary escaped content.
    nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=3524|2|1|1|ABC&x=<1>";
    nfe.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
    nfe.Signature.DigestValue = "ZGln";
    nfe.Signature.SignatureValue = "c2ln";
    nfe.Signature.X509Certificate = "Y2VydA==";
    TNFeXmlWriter w(nfe);
    const std::string xml = S(Escrever(w));
    const std::string inicio = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe ";
    // Only the prefix is compared, cut to the length of the expected text, so the rest of infNFe
    // is free to change.
    EXPECT_EQ(xml.substr(0, inicio.size()), inicio);
    const std::string fim =
        "</infNFe><infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=3524|2|1|1|ABC&amp;x=&lt;1&gt;"
        "</qrCode><urlChave>https://www.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>";
    // One search string runs from the end of infNFe to the start of SignedInfo, which fixes the
    // order as well: infNFe, supplement, signature, with nothing in between.
    EXPECT_NE(xml.find(fim), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Reference URI=\"#NFe35240511222333000181650010000001231404040402\">"), std::string::npos);
    // The reference is "#" followed by the Id of infNFe, and the value written is also left in the
    // note.
    EXPECT_EQ(S(nfe.Signature.URI), "#NFe35240511222333000181650010000001231404040402");
    // The protocol follows NFe inside nfeProc.
    EXPECT_NE(xml.find("</KeyInfo></Signature></NFe><protNFe versao=\"4.00\"><infProt>"), std::string::npos);
    EXPECT_TRUE(QString::fromStdString(xml).endsWith(u"</infProt></protNFe></nfeProc>"));

    // Without "?p=" the code is one CDATA section, whole; a signature missing a value is left out.
    nfe.procNFe.nProt.clear();
    // The & characters stay raw this time, since a CDATA section takes them as they are; escaping
    // them as well would change the address a reader gets.
    nfe.infNFeSupl.qrCode = "https://x.gov.br/qr?chNFe=1&nVersao=100&tpAmb=2&cDest=&dhEmi=6&vNF=1.00&cHashQRCode=AB";
    nfe.Signature.X509Certificate.clear();
    const QString semProt = Escrever(w);
    EXPECT_TRUE(semProt.startsWith(u"<NFe xmlns=")) << S(semProt);
    EXPECT_TRUE(semProt.contains(QStringLiteral("<qrCode><![CDATA[") + nfe.infNFeSupl.qrCode + QStringLiteral("]]></qrCode>")))
        << S(semProt);
    // The search is for the bare word, so it would also catch a SignatureValue or a half-written
    // group.
    EXPECT_FALSE(semProt.contains(u"Signature"));
    EXPECT_TRUE(semProt.endsWith(u"</infNFeSupl></NFe>"));
}

// Only the writer itself may open a CDATA section, as it does for qrCode. A marker that arrives
// inside a text field is plain text: let through raw, a parser would swallow it and read the X
// alone, and the & after it would make the document malformed.
TEST(NFeXmlWriterTest, TextoComMarcadorCDataSaiEscapado)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.ide.natOp = "VENDA <![CDATA[X]]> & CIA";
    TNFeXmlWriter w(nfe);
    EXPECT_TRUE(Escrever(w).contains(u"<natOp>VENDA &lt;![CDATA[X]]&gt; &amp; CIA</natOp>"));
}

TEST(NFeXmlWriterTest, Destinatario)
{
    // Each case starts from a fresh example note, changes it through preparar and states the whole
    // dest element, so an extra or missing child fails too.
    struct Caso
    {
        const char* nome;
        std::function<void(TNFe&)> preparar;
        const char* dest; // the dest element, or "" for none
    };
    // The cases cover what decides the shape of dest: the number of digits (11 give CPF, 14 give
    // CNPJ), the document model, the environment, the country and the state registration
    // indicator.
    const Caso casos[] = {
        {"NFC-e without a consumer", [](TNFe&) {}, ""},
        {"NFC-e with a CPF",
         [](TNFe& n) {
             n.dest.CNPJCPF = "123.456.789-09";
             n.dest.indIEDest = TIndicadorIEDestinatario::inNaoContribuinte;
         },
         "<dest><CPF>12345678909</CPF><indIEDest>9</indIEDest></dest>"},
        {"NF-e without a recipient",
         [](TNFe& n) {
             // Model 55 must have a recipient, so an empty one is still written with its required
             // elements: the CNPJ becomes fourteen zeros and the texts stay empty. Under model 65
             // the same empty recipient gives no element at all.
             n.ide.mod = 55;
             n.dest.enderDest.xPais.clear();
         },
         "<dest><CNPJ>00000000000000</CNPJ><xNome></xNome><enderDest><xLgr></xLgr><nro></nro><xBairro></xBairro>"
         "<cMun>0</cMun><xMun></xMun><UF></UF><cPais>1058</cPais></enderDest><indIEDest>1</indIEDest></dest>"},
        {"homologation",
         [](TNFe& n) {
             // In homologation the fixed sentence replaces the recipient's name in the output
             // only; CLIENTE must still be in the note afterwards.
             n.ide.tpAmb = TDfeTipoAmbiente::taHomologacao;
             n.dest.CNPJCPF = "11222333000181";
             n.dest.xNome = "CLIENTE";
             n.dest.IE = "ISENTO";
         },
         "<dest><CNPJ>11222333000181</CNPJ><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"
         "<indIEDest>1</indIEDest><IE>ISENTO</IE></dest>"},
        {"country 0 is Brazil",
         [](TNFe& n) {
             n.dest.CNPJCPF = "12345678909";
             n.dest.enderDest.xLgr = "RUA A";
             n.dest.enderDest.nro = "1";
             n.dest.enderDest.xBairro = "B";
             n.dest.enderDest.cMun = 3550308;
             n.dest.enderDest.xMun = "SAO PAULO";
             n.dest.enderDest.UF = "SP";
             // Country 0 counts as domestic: city and state are kept as typed and cPais is left
             // out, not written as 0.
             n.dest.enderDest.cPais = 0;
             n.dest.enderDest.xPais.clear();
             n.dest.indIEDest = TIndicadorIEDestinatario::inIsento;
             // An IE is set on purpose although the recipient is exempt: with indicator 2 it must
             // not reach the XML.
             n.dest.IE = "123";
         },
         "<dest><CPF>12345678909</CPF><enderDest><xLgr>RUA A</xLgr><nro>1</nro><xBairro>B</xBairro>"
         "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest><indIEDest>2</indIEDest></dest>"},
        {"abroad",
         [](TNFe& n) {
             n.dest.idEstrangeiro = "P123";
             n.dest.xNome = "JOHN";
             n.dest.enderDest.xLgr = "MAIN ST";
             n.dest.enderDest.nro = "5";
             n.dest.enderDest.xBairro = "DOWNTOWN";
             // A São Paulo city code is left in on purpose. Since country 2496 is not Brazil
             // (1058), the writer replaces code, city and state with 9999999, EXTERIOR and EX,
             // whatever the note holds.
             n.dest.enderDest.cMun = 3550308;
             n.dest.enderDest.xMun = "NEW YORK";
             n.dest.enderDest.UF = "NY";
             n.dest.enderDest.cPais = 2496;
             n.dest.enderDest.xPais = "ESTADOS UNIDOS";
             n.dest.indIEDest = TIndicadorIEDestinatario::inNaoContribuinte;
         },
         "<dest><idEstrangeiro>P123</idEstrangeiro><xNome>JOHN</xNome><enderDest><xLgr>MAIN ST</xLgr><nro>5</nro>"
         "<xBairro>DOWNTOWN</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>2496</cPais>"
         "<xPais>ESTADOS UNIDOS</xPais></enderDest><indIEDest>9</indIEDest></dest>"},
        {"state EX alone",
         [](TNFe& n) {
             // A state alone is not enough for an address: enderDest stays out and dest holds just
             // its indicator.
             n.dest.enderDest.UF = "EX";
             n.dest.indIEDest = TIndicadorIEDestinatario::inNaoContribuinte;
         },
         "<dest><indIEDest>9</indIEDest></dest>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        PreencherNFCe(nfe);
        c.preparar(nfe);
        // Read after preparar and before the writing, so the check at the end compares with the
        // name this case set.
        const QString nomeAntes = nfe.dest.xNome;
        TNFeXmlWriter w(nfe);
        const QString xml = Escrever(w);
        const qsizetype i = xml.indexOf(u"<dest>");
        // The 7 is the length of "</dest>". With the opening tag at 10 and the closing one at 50,
        // mid takes 50 + 7 - 10 = 47 characters, both tags included. Without a dest the result is
        // empty and matches the case's "".
        const QString dest = i < 0 ? QString() : xml.mid(i, xml.indexOf(u"</dest>") + 7 - i);
        EXPECT_EQ(S(dest), c.dest) << S(w.Alertas().join(u'\n'));
        EXPECT_EQ(S(nfe.dest.xNome), S(nomeAntes)); // the output's name never reaches the note
    }
}

// Alerts do not stop the writing: the document still comes out and the problems are gathered
// beside it. The complete list is compared, so an additional alert or another order fails as well.
TEST(NFeXmlWriterTest, AlertasDoCabecalho)
{
    struct Caso
    {
        const char* nome;
        std::function<void(TNFe&)> preparar;
        QStringList alertas;
    };
    const Caso casos[] = {
        {"issuer without IE", [](TNFe& n) { n.Emit.IE.clear(); },
         {"TAG:%TAGNIVEL% ID:C17/IE(Inscrição Estadual) - Nenhum valor informado."}},
        {"bad state and municipality",
         [](TNFe& n) {
             // Two wrong fields in one note: both are reported, in the order in which ide writes
             // them.
             n.ide.cUF = 99;
             n.ide.cMunFG = 1234567;
         },
         {"TAG:%TAGNIVEL% ID:B02/cUF(Código IBGE da UF) - Conteúdo inválido.",
          "TAG:%TAGNIVEL% ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido."}},
        {"eleven authorised parties",
         [](TNFe& n) {
             // Eleven is one above the limit of ten. The excess gives a single alert for the
             // collection and drops nobody, which the count in the loop below confirms.
             for (int i = 0; i < 11; ++i)
                 n.autXML.NovoItem().CNPJCPF = "11222333000181";
         },
         {"TAG:%TAGNIVEL% ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10."}},
        {"contingency without a time",
         [](TNFe& n) { n.ide.xJust = "SEM INTERNET NA LOJA HOJE"; },
         {"TAG:%TAGNIVEL% ID:B28/dhCont(Data e Hora da entrada em contingência) - Nenhum valor informado."}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        PreencherNFCe(nfe);
        c.preparar(nfe);
        TNFeXmlWriter w(nfe);
        const QString xml = Escrever(w);
        EXPECT_EQ(S(w.Alertas().join(u'\n')), S(c.alertas.join(u'\n')));
        // Holds just for the case with eleven parties; the example note has none of its own.
        if (nfe.autXML.Count() == 11) {
            EXPECT_EQ(xml.count(u"<autXML><CNPJ>11222333000181</CNPJ></autXML>"), 11);
        }
    }
}

// Several independent groups share one note here, and the final check on the alerts shows that the
// invalid month is the only thing reported about them.
TEST(NFeXmlWriterTest, ReferenciasRetiradaEntregaEAgropecuario)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.dest.CNPJCPF = "11222333000181";
    nfe.Emit.enderEmit.cPais = 1600; // the issuer is always in Brazil
    // Each NFref item carries one kind of reference, and the part that was filled in decides which
    // element is written. Every item is filled before the next NovoItem call, so no reference to
    // an older item is used once the collection has grown.
    auto& r1 = nfe.ide.NFref.NovoItem();
    r1.refNFe = "35240511222333000181650010000001231404040402";
    auto& r2 = nfe.ide.NFref.NovoItem();
    r2.refNF.cUF = 35;
    // Month 13 does not exist. The writer raises an alert but still puts 2413 in the document
    // unchanged.
    r2.refNF.AAMM = "2413";
    r2.refNF.CNPJ = "11222333000181";
    r2.refNF.mod = 1;
    r2.refNF.serie = 1;
    r2.refNF.nNF = 55;
    auto& r3 = nfe.ide.NFref.NovoItem();
    r3.refECF.mod = TModeloECF::mePDV;
    // Short numbers are padded to fixed widths: 7 becomes 007, and the nCOO 1234 becomes 001234.
    // The model code 1 of refNF likewise turns into 01.
    r3.refECF.nECF = "7";
    r3.refECF.nCOO = "1234";
    nfe.retirada.CNPJCPF = "12345678909";
    nfe.retirada.xLgr = "RUA B";
    nfe.retirada.nro = "2";
    nfe.retirada.xBairro = "C";
    // City, code and state are all overwritten in the output, as for a recipient abroad, because
    // country 639 is not Brazil.
    nfe.retirada.cMun = 1;
    nfe.retirada.xMun = "BUENOS AIRES";
    nfe.retirada.UF = "BA";
    nfe.retirada.cPais = 639; // its own country decides
    nfe.agropecuario.guiaTransito.tpGuia = TtpGuia::tg1;
    nfe.agropecuario.guiaTransito.UFGuia = "SP";
    nfe.agropecuario.guiaTransito.nGuia = "42";
    TNFeXmlWriter w(nfe);
    const QString xml = Escrever(w);
    EXPECT_TRUE(xml.contains(u"<verProc>DfeNFe</verProc>"
                             "<NFref><refNFe>35240511222333000181650010000001231404040402</refNFe></NFref>"
                             "<NFref><refNF><cUF>35</cUF><AAMM>2413</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
                             "<serie>1</serie><nNF>55</nNF></refNF></NFref>"
                             "<NFref><refECF><mod>2C</mod><nECF>007</nECF><nCOO>001234</nCOO></refECF></NFref></ide>"))
        << S(xml);
    EXPECT_TRUE(xml.contains(u"<cPais>1058</cPais>"));
    EXPECT_TRUE(xml.contains(u"<retirada><CPF>12345678909</CPF><xLgr>RUA B</xLgr><nro>2</nro><xBairro>C</xBairro>"
                             "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>639</cPais></retirada>"))
        << S(xml);
    EXPECT_TRUE(xml.endsWith(u"<agropecuario><guiaTransito><tpGuia>1</tpGuia><UFGuia>SP</UFGuia><nGuia>42</nGuia>"
                             "</guiaTransito></agropecuario></infNFe></NFe>"))
        << S(xml);
    EXPECT_EQ(S(w.Alertas().join(u'\n')),
              "TAG:%TAGNIVEL% ID:B16/AAMM(Ano e Mês) - Periodo inválido.");
}

// The layout version sets both the number formats and which elements exist. Below 4.00, ide
// carries indPag; at 4.00 it loses it and gains indIntermed. Percentages have four decimals and a
// maximum size of 7, except at 3.00, where they have two and 5.
TEST(NFeXmlWriterTest, VersaoDoLeiaute)
{
    struct Caso
    {
        double versao;
        TTipoCampoXml percentual;
        int maximo;
        TTipoCampoXml unitario;
        bool indPag;
        bool indIntermed;
    };
    const Caso casos[] = {
        {4.0, TTipoCampoXml::ctDecimal4, 7, TTipoCampoXml::ctDecimal10, false, true},
        {3.1, TTipoCampoXml::ctDecimal4, 7, TTipoCampoXml::ctDecimal10, true, false},
        {3.0, TTipoCampoXml::ctDecimal2, 5, TTipoCampoXml::ctDecimal10, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.versao);
        TNFe nfe;
        PreencherNFCe(nfe);
        nfe.infNFe.versao = c.versao;
        // Set for every version, so its absence below 4.00 comes from the layout and not from an
        // empty field.
        nfe.ide.indIntermed = TIndicadorIntermediador::iiOperacaoSemIntermediador;
        TNFeXmlWriter w(nfe);
        const QString xml = Escrever(w);
        EXPECT_EQ(w.FormatoPercentual().Tipo, c.percentual);
        EXPECT_EQ(w.FormatoPercentual().TamanhoMaximo, c.maximo);
        EXPECT_EQ(w.FormatoValorUnitario(), c.unitario);
        // Comparing contains with the flag checks both directions: the element must be there when
        // the flag is true and must be missing when it is false.
        EXPECT_EQ(xml.contains(u"<natOp>VENDA</natOp><indPag>0</indPag><mod>"), c.indPag);
        EXPECT_EQ(xml.contains(u"<indIntermed>0</indIntermed>"), c.indIntermed);
        // The attribute has two decimals in every version, so 3.1 is written as 3.10.
        EXPECT_TRUE(xml.contains(QStringLiteral("versao=\"%1\"").arg(c.versao, 0, 'f', 2)));
    }
}

} // namespace
