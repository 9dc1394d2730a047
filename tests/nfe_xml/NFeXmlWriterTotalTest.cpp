// The closing groups of the NF-e writer: totals, billing, payments, intermediary, technical
// responsible, the protocol beside NFe and the two reform groups that close ide.
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "nfe_xml/NFeXmlWriter.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"
#include "tests/nfe_xml/NFCeExemplo.h"

namespace {

using namespace nfe_xml;
using testutil::S;

using nfe_exemplo::PreencherNFCe;

// Holds its own strings, so a test can look at them after the writer that produced them is gone.
struct Escrita
{
    QString xml;
    QStringList alertas;
};

// Every call builds a new writer over the same note, so a test can change a field and write again
// without alerts carried over. The options come by value because the time zone mode is set on top
// of whatever the caller chose. The default id 0 and empty CSRT leave the hash out.
Escrita Escrever(TNFe& nfe, TNFeXmlWriterOptions opcoes = {}, int idCSRT = 0, const QString& csrt = {})
{
    opcoes.TimeZoneConf.ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
    TNFeXmlWriter w(nfe);
    // Both values have to be in place before EscreverNFe, which uses them when it writes
    // infRespTec.
    w.IdCSRT = idCSRT;
    w.CSRT = csrt;
    w.EscreverNFe(opcoes);
    return {w.Documento().Xml(), w.Alertas()};
}

// The text of one element, from its opening tag to its closing one; empty when absent.
QString Grupo(const QString& xml, const QString& tag)
{
    // Matches a tag without attributes, so it finds <total> but would not find infNFe, which
    // carries an Id. The leading < keeps "pag" from matching inside <detPag>. With repeated
    // elements the first one is returned.
    const qsizetype ini = xml.indexOf(u'<' + tag + u'>');
    if (ini < 0)
        return {};
    const QString fim = QStringLiteral("</") + tag + u'>';
    const qsizetype f = xml.indexOf(fim, ini);
    // The length runs from the opening tag to the end of the closing one. In "<a><pag></pag>" ini
    // is 3, f is 8 and the closing tag has 6 characters, so 8 + 6 - 3 = 11 are taken. An element
    // that never closes gives an empty string, as an absent one does.
    return f < 0 ? QString() : xml.mid(ini, f + fim.size() - ini);
}

// Looks for a fragment in any of the alerts, so a test can name the field concerned without fixing
// the whole message.
bool TemAlerta(const QStringList& alertas, const QString& trecho)
{
    for (const QString& a : alertas)
        if (a.contains(trecho))
            return true;
    return false;
}

// These elements are written even at zero. Others, such as vFCPUFDest, the single-phase values and
// vTotTrib, are missing here because they appear only with an amount.
const char* const kICMSTotZerado =
    "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
    "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>0.00</vProd>"
    "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
    "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
    "<vNF>0.00</vNF></ICMSTot>";

// The numbers are those of a real sale: 50.00 handed over less 7.70 change gives the note's 42.30.
// The change is written once, after the last detPag, and disappears when it is zero.
TEST(NFeXmlWriterTotalTest, PagamentoEmDinheiroComTrocoByteAByte)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    TpagCollectionItem& p = nfe.pag.NovoItem();
    p.indPag = TpcnIndicadorPagamento::ipVista;
    p.tPag = TFormaPagamento::fpDinheiro;
    p.vPag = 50.0;
    nfe.pag.vTroco = 7.70;
    nfe.total.ICMSTot.vNF = 42.30;
    const Escrita e = Escrever(nfe);
    EXPECT_EQ(S(Grupo(e.xml, "pag")),
              "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>7.70</vTroco></pag>");
    // total closes right before pag here (no transport writer in the way) and holds ICMSTot only.
    EXPECT_TRUE(e.xml.contains(u"<vNF>42.30</vNF>"));

    // The same note is written again with only the change altered, so the difference in the output
    // can come from nothing else.
    nfe.pag.vTroco = 0.0;
    EXPECT_EQ(S(Grupo(Escrever(nfe).xml, "pag")),
              "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>50.00</vPag></detPag></pag>");
}

TEST(NFeXmlWriterTotalTest, TotaisZeradosNaOrdemDoLeiaute)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    // A payment is needed here because a note without one raises an alert, and this test expects
    // none.
    nfe.pag.NovoItem().vPag = 1.0;
    const Escrita e = Escrever(nfe);
    // The std::string comes first because two C string pointers cannot be joined with +.
    EXPECT_EQ(S(Grupo(e.xml, "total")), std::string("<total>") + kICMSTotZerado + "</total>");
    EXPECT_TRUE(e.alertas.isEmpty()) << S(e.alertas.join(u'\n'));
}

// Optional totals have a fixed place in the sequence: vFCPUFDest goes before vFCP, the
// single-phase values between vFCPSTRet and vProd, and vTotTrib at the end. Each expected fragment
// includes the neighbours on both sides, so a value written in the wrong place fails even though
// it is present.
TEST(NFeXmlWriterTotalTest, ValoresMonofasicosEntreFCPSTRetEVProd)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    TICMSTot& t = nfe.total.ICMSTot;
    t.vFCPSTRet = 0.5;
    t.qBCMono = 10.0;
    t.vICMSMono = 1.25;
    t.qBCMonoReten = 2.0;
    t.vICMSMonoReten = 0.3;
    t.qBCMonoRet = 3.0;
    t.vICMSMonoRet = 0.4;
    t.vFCPUFDest = 0.01;
    t.vTotTrib = 9.99;
    t.vProd = 100.0;
    // The values were assigned in another order than the layout's; the order in the XML comes from
    // the writer.
    const QString icms = Grupo(Escrever(nfe).xml, "ICMSTot");
    EXPECT_TRUE(icms.contains(u"<vICMSDeson>0.00</vICMSDeson><vFCPUFDest>0.01</vFCPUFDest><vFCP>0.00</vFCP>"))
        << S(icms);
    EXPECT_TRUE(icms.contains(
        u"<vFCPSTRet>0.50</vFCPSTRet><qBCMono>10.00</qBCMono><vICMSMono>1.25</vICMSMono>"
        u"<qBCMonoReten>2.00</qBCMonoReten><vICMSMonoReten>0.30</vICMSMonoReten><qBCMonoRet>3.00</qBCMonoRet>"
        u"<vICMSMonoRet>0.40</vICMSMonoRet><vProd>100.00</vProd>"))
        << S(icms);
    EXPECT_TRUE(icms.endsWith(u"<vNF>0.00</vNF><vTotTrib>9.99</vTotTrib></ICMSTot>")) << S(icms);
}

// Each optional group of total appears only when it has something to say. The first writing shows
// them all absent, the second fills one field or so in each and checks their order.
TEST(NFeXmlWriterTotalTest, GruposOpcionaisDoTotalSoComValor)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    // Reform totals in the model do not make IBSCBSTot: no item wrote IBSCBS.
    nfe.total.IBSCBSTot.vBCIBSCBS = 100.0;
    nfe.total.IBSCBSTot.gCBS.vCBS = 0.9;
    // vNFTot stands directly under total, after all the groups, and not inside ICMSTot.
    nfe.total.vNFTot = 43.2;
    QString total = Grupo(Escrever(nfe).xml, "total");
    EXPECT_FALSE(total.contains(u"ISSQNtot"));
    EXPECT_FALSE(total.contains(u"retTrib"));
    EXPECT_FALSE(total.contains(u"ISTot"));
    EXPECT_FALSE(total.contains(u"IBSCBSTot"));
    EXPECT_TRUE(total.endsWith(u"</ICMSTot><vNFTot>43.20</vNFTot></total>")) << S(total);

    nfe.total.ISSQNtot.vServ = 10.0;
    nfe.total.ISSQNtot.dCompet = core::DateTime::encodeDateTime(2024, 5, 10, 0, 0, 0, 0);
    // This value means no regime, so cRegTrib must not appear: the expected ISSQNtot ends right
    // after dCompet.
    nfe.total.ISSQNtot.cRegTrib = TRegimeTributarioISSQN::RTISSNenhum;
    nfe.total.retTrib.vIRRF = 1.5;
    nfe.total.ISTot.vIS = 2.0;
    total = Grupo(Escrever(nfe).xml, "total");
    // The fragment runs without a gap from ICMSTot to vNFTot. That also shows that IBSCBSTot is
    // still absent, although its values remain set in the note.
    EXPECT_TRUE(total.contains(u"</ICMSTot><ISSQNtot><vServ>10.00</vServ><dCompet>2024-05-10</dCompet></ISSQNtot>"
                               u"<retTrib><vIRRF>1.50</vIRRF></retTrib><ISTot><vIS>2.00</vIS></ISTot><vNFTot>"))
        << S(total);
}

// Once an item wrote its IBSCBS, the note's reform totals follow ICMSTot and the others; an
// item whose CST has no sub-group in this model still counts.
TEST(NFeXmlWriterTotalTest, TotaisDaReformaDepoisDeUmItemComIBSCBS)
{
    // The writer decides by whether an item wrote IBSCBS, not by the amounts in the totals. Both
    // CST values therefore have to lead to the same result.
    for (const TCSTIBSCBS cst : {TCSTIBSCBS::cst000, TCSTIBSCBS::cst550}) {
        SCOPED_TRACE(static_cast<int>(cst));
        TNFe nfe;
        PreencherNFCe(nfe);
        TDetCollectionItem& item = nfe.det.NovoItem();
        item.imposto.IBSCBS.CST = cst;
        item.imposto.IBSCBS.cClassTrib = QStringLiteral("000001");
        nfe.total.IBSCBSTot.vBCIBSCBS = 100.0;
        nfe.total.vNFTot = 43.2;
        const QString total = Grupo(Escrever(nfe).xml, "total");
        // Only the start and the end of IBSCBSTot are compared, which leaves its inner groups
        // open.
        EXPECT_TRUE(total.contains(u"</ICMSTot><IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS>")) << S(total);
        EXPECT_TRUE(total.endsWith(u"</IBSCBSTot><vNFTot>43.20</vNFTot></total>")) << S(total);
    }
}

// The option changes the invoice part alone: when on, vOrig, vDesc and vLiq are written even at
// zero, and when off, zeros are left out. The instalment must be identical in both cases.
TEST(NFeXmlWriterTotalTest, CobrancaConformeCamposObrigatorios)
{
    struct Caso
    {
        bool obrigatorios;
        const char* esperado;
    };
    const Caso casos[] = {
        {true, "<cobr><fat><nFat>F1</nFat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>0.00</vLiq></fat>"
               "<dup><nDup>001</nDup><dVenc>2024-06-10</dVenc><vDup>10.00</vDup></dup></cobr>"},
        {false, "<cobr><fat><nFat>F1</nFat></fat>"
                "<dup><nDup>001</nDup><dVenc>2024-06-10</dVenc><vDup>10.00</vDup></dup></cobr>"},
    };
    for (const Caso& c : casos) {
        TNFe nfe;
        PreencherNFCe(nfe);
        nfe.cobr.fat.nFat = "F1";
        TDupCollectionItem& d = nfe.cobr.dup.NovoItem();
        d.nDup = "001";
        d.dVenc = core::DateTime::encodeDateTime(2024, 6, 10, 0, 0, 0, 0);
        d.vDup = 10.0;
        TNFeXmlWriterOptions o;
        o.CamposFatObrigatorios = c.obrigatorios;
        EXPECT_EQ(S(Grupo(Escrever(nfe, o).xml, "cobr")), c.esperado) << c.obrigatorios;
    }
}

// With neither invoice nor instalments there is no cobr at all. With instalments alone the group
// opens without a fat element.
TEST(NFeXmlWriterTotalTest, SemCobrancaNaoHaCobrEMaisDe120ParcelasAlertamUmaVez)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    EXPECT_FALSE(Escrever(nfe).xml.contains(u"<cobr>"));

    // 121 is one above the limit of 120. As with the other collections, everything is written and
    // the excess is reported once for the whole group, not once per surplus instalment.
    for (int i = 0; i < 121; ++i) {
        TDupCollectionItem& d = nfe.cobr.dup.NovoItem();
        d.nDup = QString::number(i + 1);
        d.dVenc = core::DateTime::encodeDateTime(2024, 6, 10, 0, 0, 0, 0);
        d.vDup = 1.0;
    }
    const Escrita e = Escrever(nfe);
    EXPECT_EQ(e.xml.count(u"<dup>"), 121);
    EXPECT_FALSE(e.xml.contains(u"<fat>"));
    EXPECT_EQ(e.alertas.filter(u"Máximo 120").size(), 1) << S(e.alertas.join(u'\n'));
}

// The integration type decides whether there is a card group, and the brand whether it has a
// tBand. All cases set CNPJ and cAut, so the first one shows that card data alone does not open
// the group.
TEST(NFeXmlWriterTotalTest, CartaoConformeTipoDeIntegracao)
{
    struct Caso
    {
        TTipoIntegracaoPagamento integracao;
        TBandeiraCartao bandeira;
        const char* detPag;
    };
    const Caso casos[] = {
        {TTipoIntegracaoPagamento::tiNaoInformado, TBandeiraCartao::bcVisa,
         "<detPag><indPag>1</indPag><tPag>03</tPag><vPag>20.00</vPag></detPag>"},
        {TTipoIntegracaoPagamento::tiPagNaoIntegrado, TBandeiraCartao::bcNenhum,
         "<detPag><indPag>1</indPag><tPag>03</tPag><vPag>20.00</vPag><card><tpIntegra>2</tpIntegra>"
         "<CNPJ>11222333000181</CNPJ><cAut>A1B2</cAut></card></detPag>"},
        {TTipoIntegracaoPagamento::tiPagIntegrado, TBandeiraCartao::bcVisa,
         "<detPag><indPag>1</indPag><tPag>03</tPag><vPag>20.00</vPag><card><tpIntegra>1</tpIntegra>"
         "<CNPJ>11222333000181</CNPJ><tBand>01</tBand><cAut>A1B2</cAut></card></detPag>"},
    };
    for (const Caso& c : casos) {
        TNFe nfe;
        PreencherNFCe(nfe);
        TpagCollectionItem& p = nfe.pag.NovoItem();
        // A payment by instalments is written as indPag 1, the one in cash as 0.
        p.indPag = TpcnIndicadorPagamento::ipPrazo;
        p.tPag = TFormaPagamento::fpCartaoCredito;
        p.vPag = 20.0;
        p.tpIntegra = c.integracao;
        p.tBand = c.bandeira;
        p.CNPJ = "11222333000181";
        p.cAut = "A1B2";
        EXPECT_EQ(S(Grupo(Escrever(nfe).xml, "detPag")), c.detPag);
    }
}

TEST(NFeXmlWriterTotalTest, PagamentoSemIndicadorEComCNPJDoPagamento)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    TpagCollectionItem& p = nfe.pag.NovoItem();
    // indPag is deliberately not set on this item: the model tells "never set" apart from the
    // value 0, and writing 0 here would declare a cash payment nobody chose.
    p.tPag = TFormaPagamento::fpPagamentoInstantaneo;
    p.xPag = "PIX";
    p.vPag = 5.0;
    p.UFPag = "SP";
    const Escrita e = Escrever(nfe);
    // A payment whose indicator was never set has no indPag; UF alone brings CNPJPag, empty.
    EXPECT_EQ(S(Grupo(e.xml, "detPag")),
              "<detPag><tPag>17</tPag><xPag>PIX</xPag><vPag>5.00</vPag><CNPJPag></CNPJPag><UFPag>SP</UFPag></detPag>");
    // The missing CNPJ is not silently accepted: the empty element comes with an alert that names
    // it.
    EXPECT_TRUE(TemAlerta(e.alertas, "CNPJPag")) << S(e.alertas.join(u'\n'));
}

// From 4.00 on, pag is written even when there is nothing to put in it, and the gap is reported.
// To say that a sale has no payment, the note needs an item with means 90, which is written with
// vPag 0.00 and raises no alert.
TEST(NFeXmlWriterTotalTest, NotaSemPagamentoTemPagVazioComAlerta)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    Escrita e = Escrever(nfe);
    EXPECT_TRUE(e.xml.contains(u"<pag></pag>")) << S(e.xml);
    EXPECT_TRUE(TemAlerta(e.alertas, "detPag")) << S(e.alertas.join(u'\n'));

    // The sale's "no payment" means is a payment like any other.
    TpagCollectionItem& p = nfe.pag.NovoItem();
    p.indPag = TpcnIndicadorPagamento::ipVista;
    p.tPag = TFormaPagamento::fpSemPagamento;
    // The result is assigned anew, so the alert of the first writing cannot affect the check for
    // an empty list.
    e = Escrever(nfe);
    EXPECT_EQ(S(Grupo(e.xml, "pag")), "<pag><detPag><indPag>0</indPag><tPag>90</tPag><vPag>0.00</vPag></detPag></pag>");
    EXPECT_TRUE(e.alertas.isEmpty()) << S(e.alertas.join(u'\n'));
}

// One payment above the limit of 100. As for instalments, the writer reports the excess and leaves
// nothing out.
TEST(NFeXmlWriterTotalTest, MaisDeCemPagamentosAlertamUmaVezETodosSaoEscritos)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    for (int i = 0; i < 101; ++i) {
        TpagCollectionItem& p = nfe.pag.NovoItem();
        p.indPag = TpcnIndicadorPagamento::ipVista;
        p.vPag = 1.0;
    }
    const Escrita e = Escrever(nfe);
    EXPECT_EQ(e.xml.count(u"<detPag>"), 101);
    EXPECT_EQ(e.alertas.size(), 1) << S(e.alertas.join(u'\n'));
    // Two fragments are sought separately, but since there is only one alert they have to be parts
    // of the same message.
    EXPECT_TRUE(TemAlerta(e.alertas, "ID:YA01/pag") && TemAlerta(e.alertas, "Máximo 100"));
}

// Before 4.00 there is no detPag: every payment gets a pag of its own, so two items give two pag
// elements. indPag and the change are set in the note and must be left out of these groups, as the
// older layout has no place for them.
TEST(NFeXmlWriterTotalTest, AntesDe400UmPagPorPagamentoSemIndicadorNemTroco)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.infNFe.versao = 3.10;
    for (double v : {10.0, 2.5}) {
        TpagCollectionItem& p = nfe.pag.NovoItem();
        p.indPag = TpcnIndicadorPagamento::ipVista;
        p.vPag = v;
    }
    nfe.pag.vTroco = 1.0;
    const QString xml = Escrever(nfe).xml;
    EXPECT_TRUE(xml.contains(u"<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>01</tPag><vPag>2.50</vPag></pag>"))
        << S(xml);
    EXPECT_FALSE(xml.contains(u"vTroco"));
    EXPECT_FALSE(xml.contains(u"infRespTec"));
}

// The group is opened by whichever data the note has. An identifier without a CNPJ still gives
// both elements, the CNPJ being empty and reported by an alert.
TEST(NFeXmlWriterTotalTest, Intermediador)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.pag.NovoItem().vPag = 1.0;
    EXPECT_FALSE(Escrever(nfe).xml.contains(u"infIntermed"));
    nfe.infIntermed.idCadIntTran = "loja-exemplo";
    const Escrita e = Escrever(nfe);
    EXPECT_EQ(S(Grupo(e.xml, "infIntermed")),
              "<infIntermed><CNPJ></CNPJ><idCadIntTran>loja-exemplo</idCadIntTran></infIntermed>");
    EXPECT_TRUE(TemAlerta(e.alertas, "ID:YB02/CNPJ")) << S(e.alertas.join(u'\n'));
}

// hashCSRT is the Base64 form of the SHA-1 over the CSRT followed directly by the access key. The
// test calculates it again with Qt, which proves the order of the two parts and that the finished
// key was used.
TEST(NFeXmlWriterTotalTest, ResponsavelTecnicoComHashDoCSRT)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.pag.NovoItem().vPag = 1.0;
    nfe.infRespTec.CNPJ = "11222333000181";
    nfe.infRespTec.xContato = "Fulano";
    nfe.infRespTec.email = "a@b.com.br";
    nfe.infRespTec.fone = "1133334444";
    const QString csrt = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

    Escrita e = Escrever(nfe, {}, 1, csrt);
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040402");
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash((csrt + chave).toUtf8(), QCryptographicHash::Sha1).toBase64());
    // SHA-1 gives 20 bytes, and Base64 turns each started group of 3 into 4 characters: 7 groups,
    // 28 characters.
    ASSERT_EQ(hash.size(), 28);
    EXPECT_EQ(S(Grupo(e.xml, "infRespTec")),
              "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>Fulano</xContato><email>a@b.com.br</email>"
              "<fone>1133334444</fone><idCSRT>01</idCSRT><hashCSRT>" +
                  S(hash) + "</hashCSRT></infRespTec>");
    // The CSRT is a shared secret: only its id and the hash may go into the document.
    EXPECT_FALSE(e.xml.contains(csrt));
    EXPECT_TRUE(e.alertas.isEmpty()) << S(e.alertas.join(u'\n'));

    // Id and CSRT count only as a pair. With either one missing, both elements are left out and
    // the group ends after the phone number.
    for (const auto& [id, codigo] : {std::pair{1, QString()}, std::pair{0, csrt}}) {
        const QString grupo = Grupo(Escrever(nfe, {}, id, codigo).xml, "infRespTec");
        EXPECT_TRUE(grupo.endsWith(u"<fone>1133334444</fone></infRespTec>")) << S(grupo);
    }

    // Only the last digit differs from the valid number. The second check digit comes from a
    // weighted sum of 120, with remainder 10 modulo 11, so it must be 11 - 10 = 1, and a 2 is
    // refused.
    nfe.infRespTec.CNPJ = "11222333000182";
    e = Escrever(nfe);
    EXPECT_TRUE(TemAlerta(e.alertas, "Conteúdo inválido")) << S(e.alertas.join(u'\n'));
}

// The protocol stands beside NFe under nfeProc, not inside it, so adding it leaves the NFe element
// alone.
TEST(NFeXmlWriterTotalTest, ProtocoloAoLadoDaNFe)
{
    const testutil::TFusoDoProcesso fuso("America/Sao_Paulo"); // a São Paulo till's clock
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.pag.NovoItem().vPag = 1.0;
    TProcNFe& p = nfe.procNFe;
    // The protocol has an environment of its own: it is written as 2 here, while the example
    // note's ide says 1.
    p.tpAmb = TDfeTipoAmbiente::taHomologacao;
    p.verAplic = "SP_NFCE_PL_009_V400";
    p.chNFe = "35240511222333000181650010000001231404040402";
    // The time has no offset in the model; the writer adds -03:00 from the zone set at the top of
    // the test.
    p.dhRecbto = core::DateTime::encodeDateTime(2024, 5, 10, 14, 31, 5, 0);
    // A filled protocol number is what makes the writer choose the nfeProc root and add protNFe.
    p.nProt = "135240000000001";
    p.digVal = "abc=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
    const QString xml = Escrever(nfe).xml;
    // On failure only the first 120 characters are printed, and for the end check below the last
    // 400, since the whole document would hide the difference.
    EXPECT_TRUE(xml.startsWith(u"<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe xmlns="
                                  u"\"http://www.portalfiscal.inf.br/nfe\">"))
        << S(xml.left(120));
    EXPECT_TRUE(xml.endsWith(
        u"</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
        u"<chNFe>35240511222333000181650010000001231404040402</chNFe><dhRecbto>2024-05-10T14:31:05-03:00</dhRecbto>"
        u"<nProt>135240000000001</nProt><digVal>abc=</digVal><cStat>100</cStat>"
        u"<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>"))
        << S(xml.right(400));
}

// Both groups come after everything else in ide, government purchase first and advance payments
// last. The test adds them step by step and finally exceeds the limit of references.
TEST(NFeXmlWriterTotalTest, CompraGovernamentalEPagamentoAntecipadoFechamIde)
{
    TNFe nfe;
    PreencherNFCe(nfe);
    nfe.pag.NovoItem().vPag = 1.0;
    nfe.ide.gCompraGov.tpEnteGov = TtpEnteGov::tcgUniao;
    // Set before the operation type to show that a reducer does not bring the group either. Once
    // the group is there it has four decimals: 12.5000.
    nfe.ide.gCompraGov.pRedutor = 12.5;
    QString ide = Grupo(Escrever(nfe).xml, "ide");
    // Only the entity is set: no operation type, no group.
    EXPECT_FALSE(ide.contains(u"gCompraGov"));

    nfe.ide.gCompraGov.tpOperGov = TtpOperGov::togFornecimento;
    const QString chave = QStringLiteral("35240511222333000181550010000000011000000015");
    nfe.ide.gPagAntecipado.NovoItem().refNFe = chave;
    Escrita e = Escrever(nfe);
    ide = Grupo(e.xml, "ide");
    // The check is on the end of ide, so any element written after the two groups would fail it.
    EXPECT_TRUE(ide.endsWith(QStringLiteral("<gCompraGov><tpEnteGov>1</tpEnteGov><pRedutor>12.5000</pRedutor>"
                                            "<tpOperGov>1</tpOperGov></gCompraGov><gPagAntecipado><refNFe>") +
                             chave + QStringLiteral("</refNFe></gPagAntecipado></ide>")))
        << S(ide);

    // Starts at 1 because one reference is already there: 99 more make 100, one above the limit of
    // 99. All of them are still written, with one alert.
    for (int i = 1; i < 100; ++i)
        nfe.ide.gPagAntecipado.NovoItem().refNFe = chave;
    e = Escrever(nfe);
    EXPECT_EQ(e.xml.count(u"<refNFe>"), 100);
    EXPECT_EQ(e.alertas.filter(u"Máximo 99").size(), 1) << S(e.alertas.join(u'\n'));
}

} // namespace
