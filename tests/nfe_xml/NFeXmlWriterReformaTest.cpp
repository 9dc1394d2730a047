// The reform groups of one item: IS, IBSCBS with its sub-groups by code and model, and the
// referenced document, as exact XML texts and alerts, and the flag that turns the totals on.
#include <gtest/gtest.h>

#include "nfe_xml/NFeXmlWriter.h"
#include "tests/TestUtil.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// The element as text; an absent element is the empty text.
QString Texto(TNFeXmlWriter& w, TDfeXmlNode no)
{
    // Returns before touching the document, so the root of an earlier call stays in place.
    if (no.IsNull())
        return {};
    // The node is moved into the writer's document and replaces the previous root, which lets one
    // writer produce several texts in a test. The move leaves nothing usable in the argument.
    w.Documento().SetRoot(std::move(no));
    return w.Documento().Xml();
}

// One text for both uses: printing on failure and searching for a tag name.
QString Alertas(const TNFeXmlWriter& w)
{
    return w.Alertas().join(u'\n');
}

// The item of the till's road: state IBS and CBS over a base of 100.
TIBSCBS ItemDoCaixa()
{
    TIBSCBS i;
    i.CST = TCSTIBSCBS::cst000;
    i.cClassTrib = "000001";
    // The values agree with the base: 0.1% of 100 is 0.10 for the state and 0.9% of 100 is 0.90
    // for CBS. The municipal part is left at its defaults, so vIBS equals the state value.
    i.gIBSCBS.vBC = 100;
    i.gIBSCBS.gIBSUF.pIBSUF = 0.1;
    i.gIBSCBS.gIBSUF.vIBSUF = 0.10;
    i.gIBSCBS.vIBS = 0.10;
    i.gIBSCBS.gCBS.pCBS = 0.9;
    i.gIBSCBS.gCBS.vCBS = 0.90;
    return i;
}

TEST(NFeXmlWriterReformaTest, ItemDoCaixaByteAByte)
{
    TNFe nfe;
    nfe.ide.mod = 65;
    TNFeXmlWriter w(nfe);
    EXPECT_FALSE(w.GerouIBSCBS());
    // The municipal group was never filled and still appears with zeros, since it is a required
    // part of gIBSCBS. Rates carry four decimals and values two.
    EXPECT_EQ(S(Texto(w, w.EscreverIBSCBS(ItemDoCaixa()))),
              "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>100.00</vBC>"
              "<gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.10</vIBSUF></gIBSUF>"
              "<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun>"
              "<vIBS>0.10</vIBS>"
              "<gCBS><pCBS>0.9000</pCBS><vCBS>0.90</vCBS></gCBS></gIBSCBS></IBSCBS>");
    EXPECT_TRUE(w.Alertas().isEmpty()) << S(Alertas(w));
    // The flag is raised by building the group; it was false on the same writer before the call.
    EXPECT_TRUE(w.GerouIBSCBS());

    // A donation is stated between the classification and the tax sub-group.
    TIBSCBS doacao = ItemDoCaixa();
    // The same writer is reused: the new root replaces the first text, so the comparison sees the
    // donation item alone.
    doacao.indDoacao = TIndicadorOpcional::ioSim;
    EXPECT_TRUE(Texto(w, w.EscreverIBSCBS(doacao))
                    .startsWith(u"<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><indDoacao>1</indDoacao>"
                                "<gIBSCBS><vBC>100.00</vBC>"));
}

// Each code with its sub-group in an NF-e and an NFC-e. The flag follows the group, not the
// sub-group: an NFC-e item of "550" carries IBS/CBS all the same, so its totals must exist.
TEST(NFeXmlWriterReformaTest, SubgrupoPorCSTEModelo)
{
    struct Caso
    {
        // The code under test, followed by the sub-group expected in model 55 and in model 65. An
        // empty name means that only the code and the classification are written.
        TCSTIBSCBS cst;
        const char* em55;
        const char* em65;
    };
    const Caso casos[] = {
        {TCSTIBSCBS::cst000, "gIBSCBS", "gIBSCBS"},     {TCSTIBSCBS::cst200, "gIBSCBS", "gIBSCBS"},
        {TCSTIBSCBS::cst220, "gIBSCBS", "gIBSCBS"},     {TCSTIBSCBS::cst510, "gIBSCBS", "gIBSCBS"},
        {TCSTIBSCBS::cst515, "gIBSCBS", ""},            {TCSTIBSCBS::cst550, "gIBSCBS", ""},
        {TCSTIBSCBS::cst830, "gIBSCBS", ""},            {TCSTIBSCBS::cst620, "gIBSCBSMono", "gIBSCBSMono"},
        {TCSTIBSCBS::cst800, "gTransfCred", ""},        {TCSTIBSCBS::cst811, "gAjusteCompet", ""},
        {TCSTIBSCBS::cst010, "", ""},                   {TCSTIBSCBS::cst011, "", ""},
        {TCSTIBSCBS::cst221, "", ""},                   {TCSTIBSCBS::cst222, "", ""},
        {TCSTIBSCBS::cst400, "", ""},                   {TCSTIBSCBS::cst410, "", ""},
        {TCSTIBSCBS::cst810, "", ""},                   {TCSTIBSCBS::cst820, "", ""},
    };
    // All four names are searched in every case, so a wrong extra sub-group fails as well as a
    // missing one. The search includes the closing bracket, which keeps gIBSCBS from matching
    // gIBSCBSMono.
    const QString sub[] = {"gIBSCBS", "gIBSCBSMono", "gTransfCred", "gAjusteCompet"};
    for (const Caso& c : casos) {
        for (int mod : {55, 65}) {
            TNFe nfe;
            nfe.ide.mod = mod;
            TNFeXmlWriter w(nfe);
            // Only gIBSCBS is filled, whatever the code. The other sub-groups are expected even
            // though they hold defaults, which shows that the code and the model choose the
            // sub-group and not the data.
            TIBSCBS item = ItemDoCaixa();
            item.CST = c.cst;
            const QString cst = CSTIBSCBSParaTexto(c.cst);
            const QString xml = Texto(w, w.EscreverIBSCBS(item));
            const QString esperado = QString::fromUtf8(mod == 55 ? c.em55 : c.em65);
            SCOPED_TRACE(S(cst) + " modelo " + std::to_string(mod));
            EXPECT_TRUE(xml.startsWith(QStringLiteral("<IBSCBS><CST>") + cst +
                                       QStringLiteral("</CST><cClassTrib>000001</cClassTrib>")))
                << S(xml);
            for (const QString& s : sub)
                EXPECT_EQ(xml.contains(u'<' + s + u'>'), s == esperado) << S(xml);
            // The prefix check alone would let an unlisted group follow the classification, so a
            // case without sub-group is compared whole.
            if (esperado.isEmpty()) {
                EXPECT_EQ(S(xml), S(QStringLiteral("<IBSCBS><CST>") + cst +
                                    QStringLiteral("</CST><cClassTrib>000001</cClassTrib></IBSCBS>")));
            }
            // Checked for all codes and both models, including those that write nothing beyond the
            // classification.
            EXPECT_TRUE(w.GerouIBSCBS());
        }
    }
}

// The code and the classification are both needed. Lacking either, the item counts as having no
// IBS/CBS: no node, no alert and no flag, although the tax values are filled.
TEST(NFeXmlWriterReformaTest, SemCSTOuClassificacaoNadaEscritoNemSinalizado)
{
    TIBSCBS semCST = ItemDoCaixa();
    semCST.CST = TCSTIBSCBS::cstNenhum;
    TIBSCBS semClasse = ItemDoCaixa();
    semClasse.cClassTrib.clear();
    for (const TIBSCBS& item : {semCST, semClasse}) {
        TNFe nfe;
        nfe.ide.mod = 55;
        TNFeXmlWriter w(nfe);
        // The null node matters to callers: it means nothing to attach, as opposed to an empty
        // IBSCBS element.
        EXPECT_TRUE(w.EscreverIBSCBS(item).IsNull());
        EXPECT_FALSE(w.GerouIBSCBS());
        EXPECT_TRUE(w.Alertas().isEmpty());
    }
}

TEST(NFeXmlWriterReformaTest, CadaEscritaDaNotaComecaSemOSinal)
{
    TNFe nfe;
    nfe.ide.mod = 65;
    TNFeXmlWriter w(nfe);
    // The returned node is discarded; the call is there to raise the flag, which does not depend
    // on the node being attached to a document.
    w.EscreverIBSCBS(ItemDoCaixa());
    ASSERT_TRUE(w.GerouIBSCBS());
    // The note has no items, so nothing raises the flag again during the write. A flag still true
    // here would be left over from the earlier call and would turn on totals for a note without
    // IBS/CBS.
    w.EscreverNFe();
    EXPECT_FALSE(w.GerouIBSCBS());
}

TEST(NFeXmlWriterReformaTest, CompraGovernamentalReduzCadaEsferaEFechaOGrupo)
{
    TNFe nfe;
    nfe.ide.mod = 55;
    // Entity and operation are both set, which is what makes the note a government purchase. They
    // belong to the note, yet they change how each item's group is written.
    nfe.ide.gCompraGov.tpEnteGov = TtpEnteGov::tcgUniao;
    nfe.ide.gCompraGov.tpOperGov = TtpOperGov::togFornecimento;
    TNFeXmlWriter w(nfe);
    TIBSCBS item = ItemDoCaixa();
    // Only the CBS part is filled, 8.8% of 100 being 8.80. The state and municipal parts are
    // expected as zeros, because the group is written in full once it is opened.
    item.gIBSCBS.gTribCompraGov.pAliqCBS = 8.8;
    item.gIBSCBS.gTribCompraGov.vTribCBS = 8.8;
    const QString xml = Texto(w, w.EscreverIBSCBS(item));
    // The item has no reduction at all, so an ordinary note would omit gRed. In a government
    // purchase it is written with zeros in each of the three spheres, between the rate and the
    // value.
    const QString gRed = QStringLiteral("<gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed>");
    EXPECT_TRUE(xml.contains(QStringLiteral("<pIBSUF>0.1000</pIBSUF>") + gRed + QStringLiteral("<vIBSUF>"))) << S(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<pIBSMun>0.0000</pIBSMun>") + gRed + QStringLiteral("<vIBSMun>"))) << S(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<pCBS>0.9000</pCBS>") + gRed + QStringLiteral("<vCBS>"))) << S(xml);
    EXPECT_TRUE(xml.endsWith(u"</gCBS><gTribCompraGov><pAliqIBSUF>0.0000</pAliqIBSUF><vTribIBSUF>0.00</vTribIBSUF>"
                             "<pAliqIBSMun>0.0000</pAliqIBSMun><vTribIBSMun>0.00</vTribIBSMun>"
                             "<pAliqCBS>8.8000</pAliqCBS><vTribCBS>8.80</vTribCBS></gTribCompraGov></gIBSCBS></IBSCBS>"))
        << S(xml);

    // Only one of the two government fields is no purchase.
    nfe.ide.gCompraGov.tpOperGov = TtpOperGov::togNenhum;
    // The writer was built before the field changed and still follows it, so it reads the note at
    // the time of writing. The item keeps its gTribCompraGov values, and they are ignored without
    // a purchase.
    const QString sem = Texto(w, w.EscreverIBSCBS(item));
    EXPECT_FALSE(sem.contains(u"gRed")) << S(sem);
    EXPECT_FALSE(sem.contains(u"gTribCompraGov")) << S(sem);
}

// Deferral, refund and reduction sit between the rate and the value, in that order, each only
// when its own value says so; the regular taxation closes gIBSCBS.
TEST(NFeXmlWriterReformaTest, SubgruposDaEsferaEmOrdem)
{
    TNFe nfe;
    nfe.ide.mod = 55;
    TNFeXmlWriter w(nfe);
    TIBSCBS item = ItemDoCaixa();
    item.CST = TCSTIBSCBS::cst510;
    // Only the municipal sphere receives all three groups, so the expected text can show their
    // order there and their absence in CBS.
    TgIBSMun& mun = item.gIBSCBS.gIBSMun;
    mun.pIBSMun = 0.05;
    // Full deferral: 0.05% of 100 is 0.05, all of it deferred, which is why vIBSMun stays at 0.00.
    mun.gDif.pDif = 100;
    mun.gDif.vDif = 0.05;
    mun.gDevTrib.vDevTrib = 0.01;
    // The effective rate alone opens the reduction group; the reduction percentage is left at 0
    // and written as 0.0000.
    mun.gRed.pAliqEfet = 0.025;
    item.gIBSCBS.gCBS.gDif.vDif = 3; // a value with no rate is no deferral
    item.gIBSCBS.gTribRegular.CSTReg = TCSTIBSCBS::cst000;
    item.gIBSCBS.gTribRegular.cClassTribReg = "000001";
    // The regular taxation is opened with its code and classification, and the rates and values
    // not given here are written as zeros.
    item.gIBSCBS.gTribRegular.vTribRegCBS = 0.9;
    const QString xml = Texto(w, w.EscreverIBSCBS(item));
    // The text runs from the municipal group to the end of gIBSCBS without gaps, so it also proves
    // that the CBS deferral without a rate was left out and that nothing follows gTribRegular.
    EXPECT_TRUE(xml.contains(u"<gIBSMun><pIBSMun>0.0500</pIBSMun><gDif><pDif>100.0000</pDif><vDif>0.05</vDif></gDif>"
                             "<gDevTrib><vDevTrib>0.01</vDevTrib></gDevTrib>"
                             "<gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0250</pAliqEfet></gRed>"
                             "<vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.10</vIBS>"
                             "<gCBS><pCBS>0.9000</pCBS><vCBS>0.90</vCBS></gCBS>"
                             "<gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg>"
                             "<pAliqEfetRegIBSUF>0.0000</pAliqEfetRegIBSUF><vTribRegIBSUF>0.00</vTribRegIBSUF>"
                             "<pAliqEfetRegIBSMun>0.0000</pAliqEfetRegIBSMun><vTribRegIBSMun>0.00</vTribRegIBSMun>"
                             "<pAliqEfetRegCBS>0.0000</pAliqEfetRegCBS><vTribRegCBS>0.90</vTribRegCBS>"
                             "</gTribRegular></gIBSCBS>"))
        << S(xml);
    EXPECT_TRUE(w.Alertas().isEmpty()) << S(Alertas(w));
}

TEST(NFeXmlWriterReformaTest, TransferenciaEAjusteEscrevemIBSAntesDaCBS)
{
    TNFe nfe;
    nfe.ide.mod = 55;
    TNFeXmlWriter w(nfe);
    TIBSCBS item = ItemDoCaixa();
    item.CST = TCSTIBSCBS::cst800;
    // CBS is assigned first and the two values differ, so swapped elements or swapped values would
    // show in the text.
    item.gTransfCred.vCBS = 1;
    item.gTransfCred.vIBS = 2;
    // Ending right after the classification proves that the filled gIBSCBS is not written for this
    // code.
    EXPECT_TRUE(Texto(w, w.EscreverIBSCBS(item))
                    .endsWith(u"</cClassTrib><gTransfCred><vIBS>2.00</vIBS><vCBS>1.00</vCBS></gTransfCred></IBSCBS>"));

    // The transfer values stay in the item; the new code alone has to keep them out.
    item.CST = TCSTIBSCBS::cst811;
    // The last hour of a month: a shift forward of one hour or more would give 2026-04. Only year
    // and month are written, so "2026-03" shows the date was taken as it stands.
    item.gAjusteCompet.competApur = core::DateTime::encodeDateTime(2026, 3, 31, 23, 0, 0, 0);
    item.gAjusteCompet.vCBS = 4.5;
    item.gAjusteCompet.vIBS = 0.5;
    EXPECT_TRUE(Texto(w, w.EscreverIBSCBS(item))
                    .endsWith(u"</cClassTrib><gAjusteCompet><competApur>2026-03</competApur><vIBS>0.50</vIBS>"
                              "<vCBS>4.50</vCBS></gAjusteCompet></IBSCBS>"));
    // Has to come before the next step, which provokes an alert on this same writer.
    EXPECT_TRUE(w.Alertas().isEmpty()) << S(Alertas(w));

    // The competence is required: none written empty, with its alert.
    item.gAjusteCompet.competApur.reset();
    // The element is kept, empty, so the group retains its shape and the gap is reported by the
    // alert instead of being hidden.
    EXPECT_TRUE(Texto(w, w.EscreverIBSCBS(item)).contains(u"<gAjusteCompet><competApur></competApur>"));
    EXPECT_TRUE(Alertas(w).contains(u"competApur")) << S(Alertas(w));
}

TEST(NFeXmlWriterReformaTest, MonofasicoSoComGruposQueTributam)
{
    TNFe nfe;
    nfe.ide.mod = 65;
    TNFeXmlWriter w(nfe);
    TIBSCBS item = ItemDoCaixa();
    item.CST = TCSTIBSCBS::cst620;
    // A reference into the item, so the assignments below, and the later reset of m, change what
    // the next write sees.
    TgIBSCBSMono& m = item.gIBSCBSMono;
    // Figures that agree: 10 units at 0.5 give 5 of IBS, and at 1.25 give 12.5 of CBS.
    m.gMonoPadrao.qBCMono = 10;
    m.gMonoPadrao.adRemIBS = 0.5;
    m.gMonoPadrao.adRemCBS = 1.25;
    m.gMonoPadrao.vIBSMono = 5;
    m.gMonoPadrao.vCBSMono = 12.5;
    // Must not open gMonoReten: the expected text goes straight from gMonoPadrao to gMonoDif. A
    // quantity without a rate or value taxes nothing.
    m.gMonoReten.qBCMonoReten = 10; // a quantity alone
    // One value is enough to open this group, and its other fields are then written as zeros.
    m.gMonoDif.vCBSMonoDif = 1;
    m.vTotIBSMonoItem = 5;
    // The standard CBS less the deferred part: 12.5 - 1 = 11.5.
    m.vTotCBSMonoItem = 11.5;
    EXPECT_EQ(S(Texto(w, w.EscreverIBSCBS(item))),
              "<IBSCBS><CST>620</CST><cClassTrib>000001</cClassTrib><gIBSCBSMono>"
              "<gMonoPadrao><qBCMono>10.0000</qBCMono><adRemIBS>0.5000</adRemIBS><adRemCBS>1.2500</adRemCBS>"
              "<vIBSMono>5.00</vIBSMono><vCBSMono>12.50</vCBSMono></gMonoPadrao>"
              "<gMonoDif><pDifIBS>0.0000</pDifIBS><vIBSMonoDif>0.00</vIBSMonoDif><pDifCBS>0.0000</pDifCBS>"
              "<vCBSMonoDif>1.00</vCBSMonoDif></gMonoDif>"
              "<vTotIBSMonoItem>5.00</vTotIBSMonoItem><vTotCBSMonoItem>11.50</vTotCBSMonoItem>"
              "</gIBSCBSMono></IBSCBS>");

    // Retention groups written in full, the optional quantity left out when 0.
    m = {};
    // After the reset, a value alone opens the first group here and a rate alone opens the second,
    // so either kind of field is enough.
    m.gMonoReten.vIBSMonoReten = 2;
    m.gMonoRet.adRemCBSRet = 0.1;
    // The text begins at the parent's opening tag, which proves that the standard group from the
    // first part is gone. The totals still follow, even at zero.
    EXPECT_TRUE(Texto(w, w.EscreverIBSCBS(item))
                    .contains(u"<gIBSCBSMono><gMonoReten><adRemIBSReten>0.0000</adRemIBSReten>"
                              "<vIBSMonoReten>2.00</vIBSMonoReten><adRemCBSReten>0.0000</adRemCBSReten>"
                              "<vCBSMonoReten>0.00</vCBSMonoReten></gMonoReten>"
                              "<gMonoRet><adRemIBSRet>0.0000</adRemIBSRet><vIBSMonoRet>0.00</vIBSMonoRet>"
                              "<adRemCBSRet>0.1000</adRemCBSRet><vCBSMonoRet>0.00</vCBSMonoRet></gMonoRet>"
                              "<vTotIBSMonoItem>"));
    EXPECT_TRUE(w.Alertas().isEmpty()) << S(Alertas(w));
}

TEST(NFeXmlWriterReformaTest, EstornoDeCreditoComOValorDaCBSNoMesmoTamanho)
{
    TNFe nfe;
    nfe.ide.mod = 55;
    TNFeXmlWriter w(nfe);
    TIBSCBS item = ItemDoCaixa();
    item.CST = TCSTIBSCBS::cst010;
    // The code brings no sub-group and the reversal values are zero, so the group is absent. It is
    // opened by a value and not by the code.
    EXPECT_FALSE(Texto(w, w.EscreverIBSCBS(item)).contains(u"gEstornoCred"));

    // A reversal of six integer digits once raised a size alert on the IBS side only.
    item.gEstornoCred.vIBSEstCred = 123456.78;
    // Only the IBS side has a value; the CBS side is written as 0.00 because both elements belong
    // to the opened group.
    EXPECT_TRUE(Texto(w, w.EscreverIBSCBS(item))
                    .endsWith(u"</cClassTrib><gEstornoCred><vIBSEstCred>123456.78</vIBSEstCred>"
                              "<vCBSEstCred>0.00</vCBSEstCred></gEstornoCred></IBSCBS>"));
    EXPECT_TRUE(w.Alertas().isEmpty()) << S(Alertas(w));

    // Sixteen integer digits, more than the field takes. The preceding check has already shown
    // that six digits pass quietly, so the alert seen below comes from this value.
    item.gEstornoCred.vIBSEstCred = 1e15;
    // The text itself is not examined; writing the item is what produces the alert.
    Texto(w, w.EscreverIBSCBS(item));
    EXPECT_TRUE(Alertas(w).contains(u"vIBSEstCred")) << S(Alertas(w));
}

TEST(NFeXmlWriterReformaTest, CreditoPresumido)
{
    struct Caso
    {
        const char* nome;
        TcCredPres cCredPres;
        double vCredPres;
        // When not zero, this is written in the place of vCredPres and never beside it: the second
        // row fills 1.5 and 2.25 and only 2.25 appears.
        double vCredPresCondSus;
        TTpCredPresIBSZFM zfm;
        // Compared with the end of the text, so it also shows that no other group comes after the
        // expected one.
        const char* fim;
    };
    const Caso casos[] = {
        {"credito comum", TcCredPres::cp01, 1.5, 0, TTpCredPresIBSZFM::tcpNenhum,
         "<gCredPresOper><vBCCredPres>100.00</vBCCredPres><cCredPres>01</cCredPres>"
         "<gIBSCredPres><pCredPres>1.5000</pCredPres><vCredPres>1.50</vCredPres></gIBSCredPres>"
         "</gCredPresOper></IBSCBS>"},
        {"condicao suspensiva no lugar", TcCredPres::cp13, 1.5, 2.25, TTpCredPresIBSZFM::tcpNenhum,
         "<gCredPresOper><vBCCredPres>100.00</vBCCredPres><cCredPres>13</cCredPres>"
         "<gIBSCredPres><pCredPres>1.5000</pCredPres><vCredPresCondSus>2.25</vCredPresCondSus></gIBSCredPres>"
         "</gCredPresOper></IBSCBS>"},
        {"operacao vence a zona franca", TcCredPres::cp01, 1.5, 0, TTpCredPresIBSZFM::tcp1,
         "<gCredPresOper><vBCCredPres>100.00</vBCCredPres><cCredPres>01</cCredPres>"
         "<gIBSCredPres><pCredPres>1.5000</pCredPres><vCredPres>1.50</vCredPres></gIBSCredPres>"
         "</gCredPresOper></IBSCBS>"},
        {"zona franca", TcCredPres::cpNenhum, 1.5, 0, TTpCredPresIBSZFM::tcp0,
         "<gCredPresIBSZFM><competApur>2026-01</competApur><tpCredPresIBSZFM>0</tpCredPresIBSZFM>"
         "<vCredPresIBSZFM>7.00</vCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>"},
        {"nenhum", TcCredPres::cpNenhum, 1.5, 0, TTpCredPresIBSZFM::tcpNenhum, "</cClassTrib></IBSCBS>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        nfe.ide.mod = 55;
        TNFeXmlWriter w(nfe);
        TIBSCBS item = ItemDoCaixa();
        // A code without sub-group, so the credit groups come directly after the classification
        // and can be checked by the ending alone.
        item.CST = TCSTIBSCBS::cst410;
        TgCredPresOper& op = item.gCredPresOper;
        op.vBCCredPres = 100;
        // This code decides whether the operation credit exists. With cpNenhum the base and the
        // rate below are still filled, and the group must be left out all the same.
        op.cCredPres = c.cCredPres;
        // 1.5% of the base of 100 gives the 1.50 used in the table.
        op.gIBSCredPres.pCredPres = 1.5;
        op.gIBSCredPres.vCredPres = c.vCredPres;
        op.gIBSCredPres.vCredPresCondSus = c.vCredPresCondSus;
        op.gCBSCredPres.vCredPres = 9; // no rate: not written
        // Filled in every row, so the free-zone group can depend only on its type and on there
        // being no operation credit. The day is dropped: 15 January is written as 2026-01.
        item.gCredPresIBSZFM.competApur = core::DateTime::encodeDateTime(2026, 1, 15, 0, 0, 0, 0);
        // tcp0 is a real type, written as "0", and differs from tcpNenhum, which means no group.
        // Testing the type for zero would confuse the two.
        item.gCredPresIBSZFM.tpCredPresIBSZFM = c.zfm;
        item.gCredPresIBSZFM.vCredPresIBSZFM = 7;
        const QString xml = Texto(w, w.EscreverIBSCBS(item));
        EXPECT_TRUE(xml.endsWith(QString::fromUtf8(c.fim))) << S(xml);
        EXPECT_TRUE(w.Alertas().isEmpty()) << S(Alertas(w));
    }
}

TEST(NFeXmlWriterReformaTest, ImpostoSeletivo)
{
    struct Caso
    {
        const char* nome;
        double vBCIS;
        double pIS;
        QString uTrib;
        double qTrib;
        const char* esperado;
        // Concerns the unit only: it says whether an alert naming uTrib is expected.
        bool alerta;
    };
    // With base, rate and quantity at zero only the two codes are written. Base and rate bring in
    // the values, and the pair uTrib and qTrib joins them when there is a unit or a quantity.
    const Caso casos[] = {
        {"so o codigo", 0, 0, {}, 0, "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS></IS>", false},
        {"valores sem unidade", 50, 10, {}, 0,
         "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>50.00</vBCIS><pIS>10.00</pIS>"
         "<vIS>5.00</vIS></IS>",
         false},
        {"com unidade", 50, 10, "LT", 2.5,
         "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>50.00</vBCIS><pIS>10.00</pIS>"
         "<uTrib>LT</uTrib><qTrib>2.5000</qTrib><vIS>5.00</vIS></IS>",
         false},
        // A quantity without its unit still opens the values; the unit is required there.
        {"quantidade sem unidade", 0, 0, {}, 3,
         "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>0.00</vBCIS><pIS>0.00</pIS>"
         "<uTrib></uTrib><qTrib>3.0000</qTrib><vIS>0.00</vIS></IS>",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe;
        TNFeXmlWriter w(nfe);
        TgIS is;
        is.CSTIS = TCSTIS::cstis000;
        is.cClassTribIS = "000001";
        is.vBCIS = c.vBCIS;
        is.pIS = c.pIS;
        is.uTrib = c.uTrib;
        is.qTrib = c.qTrib;
        // 10% of 50 gives the 5.00 of the middle rows; the rows with no base give 0.00.
        is.vIS = c.vBCIS * c.pIS / 100;
        // The whole element is compared, which fixes the formats too: the rate has two decimals
        // here, unlike the four of the IBS/CBS rates, and the quantity has four.
        EXPECT_EQ(S(Texto(w, w.EscreverIS(is))), c.esperado);
        EXPECT_EQ(Alertas(w).contains(u"uTrib"), c.alerta) << S(Alertas(w));
        // The selective tax is a separate group and must not turn on the IBS/CBS totals.
        EXPECT_FALSE(w.GerouIBSCBS());
    }
}

TEST(NFeXmlWriterReformaTest, DocumentoReferenciado)
{
    // An access key of 44 digits whose last one, 2, is the check digit; the final case changes
    // only that digit.
    const QString chave = QStringLiteral("35240511222333000181650010000001231404040402");
    TNFe nfe;
    TNFeXmlWriter w(nfe);
    TDFeReferenciado ref;
    // A key of blanks counts as no key, so there is no element and no alert about an invalid one.
    ref.chaveAcesso = "   ";
    EXPECT_TRUE(w.EscreverDFeReferenciado(ref).IsNull());

    // The outer blanks must not reach the document or make the key invalid: the expected text
    // holds the bare key and there is no alert.
    ref.chaveAcesso = u' ' + chave + u' ';
    EXPECT_EQ(S(Texto(w, w.EscreverDFeReferenciado(ref))),
              S(QStringLiteral("<DFeReferenciado><chaveAcesso>") + chave + QStringLiteral("</chaveAcesso></DFeReferenciado>")));
    EXPECT_TRUE(w.Alertas().isEmpty()) << S(Alertas(w));

    // The item number was 0 in the text above and was left out; any other number, such as 12,
    // follows the key.
    ref.nItem = 12;
    EXPECT_TRUE(Texto(w, w.EscreverDFeReferenciado(ref)).endsWith(u"</chaveAcesso><nItem>12</nItem></DFeReferenciado>"));

    // A wrong check digit is written as given, with its alert.
    ref.chaveAcesso = chave.left(43) + u'3';
    // Written unchanged, so the document shows what the caller gave and the alert is the only sign
    // of the error.
    EXPECT_TRUE(Texto(w, w.EscreverDFeReferenciado(ref)).contains(ref.chaveAcesso));
    // Compares the joined alerts of this writer whole, so the earlier writes must have added none
    // and the bad key must be reported once.
    EXPECT_EQ(S(Alertas(w)),
              "TAG:%TAGNIVEL% ID:VB02/chaveAcesso(Chave de acesso do DF-e referenciado) - Conteúdo inválido.");
}

} // namespace
