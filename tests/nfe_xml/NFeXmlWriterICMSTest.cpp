// The ICMS of an item: the group each regime and code gets, the exact children of each group
// under its conditions, and the alerts of codes no group takes.
#include <gtest/gtest.h>

#include <functional>

#include "nfe_xml/NFeXmlWriter.h"
#include "tests/TestUtil.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// Carries what one run of the group writer left behind. Tests compare the XML and the alerts
// separately, because a group can be written and still raise an alert, or be left out without one.
struct Saida
{
    std::string xml; // empty when no element came back
    // Holds just the alerts added by the group writer itself; those of the whole writing that ran
    // before it are cut off.
    QStringList alertas;
};

// Note-level inputs that steer the choice of ICMS group, as opposed to the item's own tax values.
// The defaults give a 4.00 note of the normal regime with both forcing options off, so a case sets
// only what it is about.
struct Cenario
{
    TRegimeTributario crt = TRegimeTributario::crtRegimeNormal;
    double versao = 4.0;
    // 35 is São Paulo. The state matters for CST 51, whose zeroed group has fewer children here
    // than under 41.
    int cUF = 35;
    TForcarGeracaoTag forca938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag forca906 = TForcarGeracaoTag::fgtNunca;
    TConsumidorFinal indFinal = TConsumidorFinal::cfConsumidorFinal;
    TDfeTipoAmbiente tpAmb = TDfeTipoAmbiente::taHomologacao;
};

// Builds a one-item note, writes it whole, then calls the ICMS writer again on that item so that
// its element and alerts can be seen alone.
Saida EscreverICMS(const Cenario& c, const std::function<void(TICMS&)>& preencher)
{
    TNFe nfe;
    nfe.infNFe.versao = c.versao;
    nfe.ide.cUF = c.cUF;
    nfe.ide.tpAmb = c.tpAmb;
    nfe.ide.indFinal = c.indFinal;
    nfe.Emit.CRT = c.crt;
    TICMS& icms = nfe.det.NovoItem().imposto.ICMS;
    // Runs before the writer is built, so both writings below see the case's values. Fields the
    // case leaves alone keep their defaults, which is where the zeros in the expected XML come
    // from.
    preencher(icms);
    TNFeXmlWriter w(nfe);
    TNFeXmlWriterOptions o;
    o.ForcarGerarTagRejeicao938 = c.forca938;
    o.ForcarGerarTagRejeicao906 = c.forca906;
    // This call must come first. It is the only one that receives the options, and the group
    // writer below takes nothing but an item index.
    w.EscreverNFe(o);
    // Alerts pile up over the writer's life, so the count is taken between the two writings. With
    // 3 alerts from the first and 1 from the second, mid(3) returns just the last one.
    const qsizetype antes = w.Alertas().size();
    TDfeXmlNode no = w.EscreverICMS(0);
    Saida s;
    s.alertas = w.Alertas().mid(antes);
    // A null node means that no group was written. The string then stays empty, and that is what
    // tests compare against.
    if (!no.IsNull()) {
        // The node is moved in as the document's root, so Xml() returns the ICMS element instead
        // of the whole note.
        w.Documento().SetRoot(std::move(no));
        s.xml = S(w.Documento().Xml());
    }
    return s;
}

// The designated initializer changes the regime alone; the other members keep the defaults
// declared in the struct.
Cenario Simples() { return Cenario{.crt = TRegimeTributario::crtSimplesNacional}; }

// Every CST under the normal regime: the group, or none for the codes no layout group takes.
TEST(NFeXmlWriterICMSTest, GrupoDeCadaCSTNoRegimeNormal)
{
    // Indexed by the ordinal of TCSTIcms, with nullptr for a code that has no group. A new
    // enumerator before cst74 shifts the entries after it, so the table has to change together
    // with the enum. Ordinals 17 and 18, for example, both expect ICMSPart.
    const char* const grupos[] = {
        nullptr,   "ICMS00",  "ICMS10",   "ICMS20",   "ICMS30", "ICMS40", "ICMS40", nullptr, "ICMS40",
        "ICMS51",  "ICMS60",  "ICMS70",   nullptr,    nullptr,  "ICMS90", nullptr,  nullptr, "ICMSPart",
        "ICMSPart", "ICMSST", "ICMSST",   "ICMS02",   "ICMS15", "ICMS53", "ICMS61", nullptr, nullptr,
        nullptr,   nullptr,   nullptr,    nullptr,    nullptr,  nullptr};
    // The table must have an entry for ordinal cst74 too, since the bound is inclusive: its 33
    // entries serve ordinals 0 to 32.
    for (int ordinal = 0; ordinal <= static_cast<int>(TCSTIcms::cst74); ++ordinal) {
        // The Simples regime with excess revenue is expected to choose its groups by CST, exactly
        // as the normal regime does.
        for (auto crt : {TRegimeTributario::crtRegimeNormal, TRegimeTributario::crtSimplesExcessoReceita}) {
            SCOPED_TRACE(ordinal);
            const auto cst = static_cast<TCSTIcms>(ordinal);
            Cenario c;
            c.crt = crt;
            const Saida s = EscreverICMS(c, [&](TICMS& i) { i.CST = cst; });
            if (!grupos[ordinal]) {
                // No empty or nameless group: an alert on the code instead, and no element.
                EXPECT_EQ(s.xml, "");
                // An ASSERT and not an EXPECT, because the next lines index the first alert. A
                // failure here ends the whole test, so later ordinals are not reached.
                ASSERT_EQ(s.alertas.size(), 1);
                EXPECT_TRUE(s.alertas[0].contains("/CST(")) << S(s.alertas[0]);
                EXPECT_TRUE(s.alertas[0].contains("Conteúdo inválido")) << S(s.alertas[0]);
                // Skips the group checks, which would otherwise build a string from a null
                // pointer.
                continue;
            }
            // The group name comes from the table but the code text from the enum conversion, so
            // codes that share a group are still told apart. For cst41 the prefix is
            // <ICMS><ICMS40><orig>0</orig><CST>41</CST>.
            const std::string abre = std::string("<ICMS><") + grupos[ordinal] + "><orig>0</orig><CST>" +
                                     S(CSTIcmsParaTexto(cst)) + "</CST>";
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test. The children after CST are left to the exact cases further down.
            EXPECT_EQ(s.xml.rfind(abre, 0), 0u) << s.xml;
            // The group's end tag must touch the end tag of ICMS, so nothing may follow the group.
            EXPECT_TRUE(s.xml.ends_with(std::string("</") + grupos[ordinal] + "></ICMS>")) << s.xml;
        }
    }
}

// Every CSOSN under each Simples regime; a CST carried along is ignored unless single-phase.
TEST(NFeXmlWriterICMSTest, GrupoDeCadaCSOSNNoSimples)
{
    struct Caso
    {
        TCSOSNIcms csosn;
        // Several codes share a group: 102, 103, 300 and 400 all go to ICMSSN102, and 202 and 203
        // to ICMSSN202. The CSOSN element is what keeps them distinct.
        const char* grupo;
    };
    const Caso casos[] = {
        {TCSOSNIcms::csosn101, "ICMSSN101"}, {TCSOSNIcms::csosn102, "ICMSSN102"}, {TCSOSNIcms::csosn103, "ICMSSN102"},
        {TCSOSNIcms::csosn201, "ICMSSN201"}, {TCSOSNIcms::csosn202, "ICMSSN202"}, {TCSOSNIcms::csosn203, "ICMSSN202"},
        {TCSOSNIcms::csosn300, "ICMSSN102"}, {TCSOSNIcms::csosn400, "ICMSSN102"}, {TCSOSNIcms::csosn500, "ICMSSN500"},
        {TCSOSNIcms::csosn900, "ICMSSN900"}, {TCSOSNIcms::csosnVazio, "ICMSSN"},
    };
    // MEI is expected to follow the same table as the Simples Nacional regime.
    for (auto crt : {TRegimeTributario::crtSimplesNacional, TRegimeTributario::crtMEI}) {
        for (const Caso& k : casos) {
            SCOPED_TRACE(k.grupo);
            Cenario c;
            c.crt = crt;
            const Saida s = EscreverICMS(c, [&](TICMS& i) {
                // Set on purpose: this code has a group of its own under the normal regime, so a
                // choice made by CST would show up as ICMS00 and fail.
                i.CST = TCSTIcms::cst00;
                i.CSOSN = k.csosn;
            });
            // The closing bracket belongs to the prefix. Without it the nameless-code entry ICMSSN
            // would also accept ICMSSN102 or any other longer name.
            EXPECT_EQ(s.xml.rfind(std::string("<ICMS><") + k.grupo + ">", 0), 0u) << s.xml;
            EXPECT_NE(s.xml.find("<CSOSN>" + S(CSOSNIcmsParaTexto(k.csosn)) + "</CSOSN>"), std::string::npos) << s.xml;
            EXPECT_EQ(s.xml.find("<CST>"), std::string::npos) << s.xml;
        }
    }
}

// One exact-output case. The full string is compared, so the order of children, the number of
// decimals and the absence of an element are all part of what is checked.
struct CasoXml
{
    const char* nome;
    Cenario cenario;
    // Receives an item still at its defaults and sets only the fields that the case needs.
    std::function<void(TICMS&)> preencher;
    const char* xml;
    int alertas; // how many alert lines the writing adds (a zero amount is a value, not an absence)
};

// Exact output of groups and their conditional blocks.
TEST(NFeXmlWriterICMSTest, GruposComSeusBlocosByteAByte)
{
    const Cenario normal;
    Cenario rj = normal;
    // With 41 (Paraná) a zeroed CST 51 writes its whole calculation, from pRedBC to vICMS, as
    // zeros. With 35 the same item yields only orig, CST and modBC.
    rj.cUF = 41;
    Cenario sempre938 = normal;
    // Makes an all-zero CST 60 write its withheld ST run, including vICMSSubstituto, which is
    // otherwise left out when zero.
    sempre938.forca938 = TForcarGeracaoTag::fgtSempre;
    Cenario v310 = normal;
    // Moves cstRep60 from group ICMSST to ICMS60 while the CST text stays 60.
    v310.versao = 3.10;
    Cenario v300 = normal;
    // Below 3.10 rates carry two decimals, so a pICMS of 18 becomes 18.00 instead of 18.0000.
    v300.versao = 3.00;
    Cenario sn = Simples();

    const CasoXml casos[] = {
        {"SN102", sn, [](TICMS& i) { i.CST = TCSTIcms::cst00; i.CSOSN = TCSOSNIcms::csosn102; },
         "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>", 0},
        {"SN com CST 61", sn,
         [](TICMS& i) {
             // A single-phase CST wins over the CSOSN even under Simples: the result is ICMS61
             // with a CST element and no CSOSN.
             i.CST = TCSTIcms::cst61;
             i.CSOSN = TCSOSNIcms::csosn102;
             i.qBCMonoRet = 10;
             i.adRemICMSRet = 1.2345;
             i.vICMSMonoRet = 12.35;
         },
         "<ICMS><ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>10.0000</qBCMonoRet>"
         "<adRemICMSRet>1.2345</adRemICMSRet><vICMSMonoRet>12.35</vICMSMonoRet></ICMS61></ICMS>",
         0},
        {"40 sem desoneracao", normal, [](TICMS& i) { i.CST = TCSTIcms::cst40; },
         "<ICMS><ICMS40><orig>0</orig><CST>40</CST></ICMS40></ICMS>", 0},
        {"40 com desoneracao", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst41;
             // The relief value brings in the whole run of three elements; the preceding case,
             // without it, ends right after CST.
             i.vICMSDeson = 3;
             i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
             i.indDeduzDeson = TIndicadorOpcional::ioNao;
         },
         "<ICMS><ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>3.00</vICMSDeson><motDesICMS>9</motDesICMS>"
         "<indDeduzDeson>0</indDeduzDeson></ICMS40></ICMS>",
         0},
        {"00 FCP sem valor", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst00;
             i.vBC = 100;
             i.pICMS = 18;
             i.vICMS = 18;
             i.vBCFCP = 100; // never written in this group
             // A non-zero rate is enough to open the FCP run, so vFCP follows as 0.00 although it
             // was never set.
             i.pFCP = 2;
         },
         "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
         "<vICMS>18.00</vICMS><pFCP>2.0000</pFCP><vFCP>0.00</vFCP></ICMS00></ICMS>",
         0},
        {"00 sem FCP", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst00;
             i.vBC = 100;
             i.pICMS = 18;
             i.vICMS = 18;
             // The FCP base alone opens nothing: with pFCP and vFCP at zero, the group ends at
             // vICMS.
             i.vBCFCP = 100;
         },
         "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
         "<vICMS>18.00</vICMS></ICMS00></ICMS>",
         0},
        {"00 taxa antes de 3.10", v300,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst00;
             i.vBC = 100;
             i.pICMS = 18;
             i.vICMS = 18;
         },
         "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>0</modBC><vBC>100.00</vBC><pICMS>18.00</pICMS>"
         "<vICMS>18.00</vICMS></ICMS00></ICMS>",
         0},
        {"51 zerado em SP", normal, [](TICMS& i) { i.CST = TCSTIcms::cst51; },
         "<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC></ICMS51></ICMS>", 0},
        {"51 sem modBC em SP", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst51;
             // The default modBC is a real choice and is written as 0. Only this explicit none
             // value removes the element.
             i.modBC = TDeterminacaoBaseICMS::dbiNenhum;
         },
         "<ICMS><ICMS51><orig>0</orig><CST>51</CST></ICMS51></ICMS>", 0},
        {"51 zerado no PR", rj, [](TICMS& i) { i.CST = TCSTIcms::cst51; },
         "<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
         "<pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif><vICMSDif>0.00</vICMSDif>"
         "<vICMS>0.00</vICMS></ICMS51></ICMS>",
         0},
        {"60 zerado", normal, [](TICMS& i) { i.CST = TCSTIcms::cst60; },
         "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>", 0},
        {"60 zerado com 938", sempre938, [](TICMS& i) { i.CST = TCSTIcms::cst60; },
         "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
         "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS>",
         0},
        {"60 retido sem 938", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst60;
             i.vBCSTRet = 50;
             i.pST = 18;
             i.vICMSSTRet = 9;
             // One non-zero FCP field brings all three, hence the 0.00 base and value around the
             // rate of 2. vICMSSubstituto is zero and stays out, as the 938 option is off in this
             // case.
             i.pFCPSTRet = 2;
         },
         "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST>"
         "<vICMSSTRet>9.00</vICMSSTRet><vBCFCPSTRet>0.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet>"
         "<vFCPSTRet>0.00</vFCPSTRet></ICMS60></ICMS>",
         0},
        {"ST 60 em 4.00", normal,
         [](TICMS& i) {
             // Prints the same text 60 as cst60 but belongs to another group, so the text alone
             // does not tell which enumerator was used.
             i.CST = TCSTIcms::cstRep60;
             i.vBCSTRet = 50;
             i.vICMSSTRet = 9;
             i.vBCSTDest = 40;
             i.vICMSSTDest = 7;
             i.vFCPSTRet = 1; // the whole withheld FCP run comes with it
         },
         "<ICMS><ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"
         "<vBCFCPSTRet>0.00</vBCFCPSTRet><pFCPSTRet>0.0000</pFCPSTRet><vFCPSTRet>1.00</vFCPSTRet>"
         "<vBCSTDest>40.00</vBCSTDest><vICMSSTDest>7.00</vICMSSTDest></ICMSST></ICMS>",
         0},
        {"ST 60 em 3.10", v310,
         [](TICMS& i) {
             // No FCP value is set here, so the withheld FCP run is absent and the destination
             // amounts follow vICMSSTRet directly.
             i.CST = TCSTIcms::cstRep60;
             i.vBCSTRet = 50;
             i.vICMSSTRet = 9;
             i.vBCSTDest = 40;
             i.vICMSSTDest = 7;
         },
         "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"
         "<vBCSTDest>40.00</vBCSTDest><vICMSSTDest>7.00</vICMSSTDest></ICMS60></ICMS>",
         0},
        {"10 com partilha antiga", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst10;
             i.vBC = 100;
             i.pICMS = 12;
             i.vICMS = 12;
             // ICMS10 has no place for a base reduction, so this value must not appear in the
             // output, and no alert is raised for it.
             i.pRedBC = 10;
             // A filled state and pBCOp do not turn plain CST 10 into the shared group. Only the
             // cstPart10 enumerator leads to ICMSPart.
             i.UFST = "SP";
             i.pBCOp = 50;
             i.modBCST = TDeterminacaoBaseICMSST::dbisMargemValorAgregado;
             i.vBCST = 150;
             i.pICMSST = 18;
             i.vICMSST = 15;
         },
         "<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>100.00</vBC><pICMS>12.0000</pICMS>"
         "<vICMS>12.00</vICMS><modBCST>4</modBCST><vBCST>150.00</vBCST><pICMSST>18.0000</pICMSST>"
         "<vICMSST>15.00</vICMSST></ICMS10></ICMS>",
         0},
        {"Part 10 sem partilha nem FCP", normal,
         [](TICMS& i) {
             // The state is left empty, so UFST is written without text and gives the one alert
             // expected. The next case sets SP, with pBCOp equally zero, and expects none.
             i.CST = TCSTIcms::cstPart10;
             i.pFCP = 2; // no own FCP in this group
             i.vBC = 100;
             i.pRedBC = 10;
         },
         "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>100.00</vBC><pRedBC>10.00</pRedBC>"
         "<pICMS>0.0000</pICMS><vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST>"
         "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST></UFST></ICMSPart></ICMS>",
         1},
        // The shared group has no ST relief, and its own ICMS and ST are required.
        {"Part 10 sem desoneracao de ST", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cstPart10;
             i.UFST = "SP";
             i.vICMSSTDeson = 1;
             i.motDesICMSST = TMotivoDesoneracaoICMS::mdiOutros;
         },
         "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
         "<vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
         "<vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST>SP</UFST></ICMSPart></ICMS>",
         0},
        {"Part 90 zerado", normal,
         [](TICMS& i) {
             // The shared group writes its own ICMS and its ST as zeros, whereas plain cst90 with
             // those amounts at zero stops after CST.
             i.CST = TCSTIcms::cstPart90;
             i.UFST = "SP";
         },
         "<ICMS><ICMSPart><orig>0</orig><CST>90</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
         "<vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
         "<vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST>SP</UFST></ICMSPart></ICMS>",
         0},
        {"90 FCP parcial sem ICMS proprio", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst90;
             // FCP sits inside the own-ICMS block and FCP-ST inside the ST block. Neither rate
             // opens its enclosing block, so with both blocks closed nothing follows CST.
             i.pFCP = 2;
             i.pFCPST = 2;
             i.UFST = "SP";
         },
         "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>", 0},
        {"90 FCP inteiro dentro do ICMS proprio", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst90;
             // Opens the own-ICMS block, which makes room for the FCP run. Here the run includes
             // vBCFCP, unlike in ICMS00, and the unset pICMS is written as 0.0000.
             i.vBC = 100;
             i.vICMS = 7;
             i.pFCP = 2;
             // Opens the ST block, within which vFCPST of 1 brings its zero base and rate along.
             i.vICMSST = 5;
             i.pMVAST = 40;
             i.vFCPST = 1;
         },
         "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>0</modBC><vBC>100.00</vBC><pICMS>0.0000</pICMS>"
         "<vICMS>7.00</vICMS><vBCFCP>0.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.00</vFCP><modBCST>0</modBCST>"
         "<pMVAST>40.00</pMVAST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>5.00</vICMSST>"
         "<vBCFCPST>0.00</vBCFCPST><pFCPST>0.0000</pFCPST><vFCPST>1.00</vFCPST></ICMS90></ICMS>",
         0},
        {"SN900 FCP-ST sem ST", sn,
         [](TICMS& i) {
             i.CSOSN = TCSOSNIcms::csosn900;
             i.vFCPST = 1;
             // The credit value alone does not open the credit run. The next case sets pCredSN
             // instead and gets both elements.
             i.vCredICMSSN = 1;
         },
         "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900></ICMS>", 0},
        {"SN900 com ST e credito", sn,
         [](TICMS& i) {
             i.CSOSN = TCSOSNIcms::csosn900;
             // The empty origin removes the orig element altogether, so CSOSN becomes the first
             // child.
             i.orig = TOrigemMercadoria::oeVazio;
             // A non-zero ST base is enough to write modBCST, the rate and the value, the last two
             // as zeros.
             i.vBCST = 10;
             i.pCredSN = 1.5;
         },
         "<ICMS><ICMSSN900><CSOSN>900</CSOSN><modBCST>0</modBCST><vBCST>10.00</vBCST>"
         "<pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST><pCredSN>1.5000</pCredSN>"
         "<vCredICMSSN>0.00</vCredICMSSN></ICMSSN900></ICMS>",
         0},
        {"15 sem reducao do ad rem", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst15;
             i.qBCMono = 1;
             i.adRemICMS = 1;
             i.vICMSMono = 1;
             i.qBCMonoReten = 1;
             i.adRemICMSReten = 1;
             i.vICMSMonoReten = 1;
         },
         "<ICMS><ICMS15><orig>0</orig><CST>15</CST><qBCMono>1.0000</qBCMono><adRemICMS>1.0000</adRemICMS>"
         "<vICMSMono>1.00</vICMSMono><qBCMonoReten>1.0000</qBCMonoReten><adRemICMSReten>1.0000</adRemICMSReten>"
         "<vICMSMonoReten>1.00</vICMSMonoReten></ICMS15></ICMS>",
         0},
        {"15 com reducao do ad rem", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst15;
             // A zero quantity is still written, as 0.0000, and raises no alert.
             i.qBCMono = 0;
             i.adRemICMS = 1;
             i.vICMSMono = 1;
             i.qBCMonoReten = 1;
             i.adRemICMSReten = 1;
             i.vICMSMonoReten = 1;
             // Opens the reduction pair at the end of the group. The percentage has two decimals,
             // while the ad rem rates around it have four.
             i.pRedAdRem = 5;
             i.motRedAdRem = TMotivoReducaoAdRem::motOutros;
         },
         "<ICMS><ICMS15><orig>0</orig><CST>15</CST><qBCMono>0.0000</qBCMono><adRemICMS>1.0000</adRemICMS>"
         "<vICMSMono>1.00</vICMSMono><qBCMonoReten>1.0000</qBCMonoReten><adRemICMSReten>1.0000</adRemICMSReten>"
         "<vICMSMonoReten>1.00</vICMSMonoReten><pRedAdRem>5.00</pRedAdRem><motRedAdRem>9</motRedAdRem>"
         "</ICMS15></ICMS>",
         0},
        {"53 diferimento de 12.5", normal,
         [](TICMS& i) {
             i.CST = TCSTIcms::cst53;
             i.qBCMono = 2;
             // The deferral keeps four decimals, 12.5000. Amounts of this group that stay at zero,
             // such as the ad rem rate, are left out.
             i.pDif = 12.5;
             i.vICMSMono = 3;
         },
         "<ICMS><ICMS53><orig>0</orig><CST>53</CST><qBCMono>2.0000</qBCMono><pDif>12.5000</pDif>"
         "<vICMSMono>3.00</vICMSMono></ICMS53></ICMS>",
         0},
    };
    for (const CasoXml& k : casos) {
        SCOPED_TRACE(k.nome);
        const Saida s = EscreverICMS(k.cenario, k.preencher);
        EXPECT_EQ(s.xml, k.xml);
        // Only the number of alerts is compared; their text is printed on failure to show which
        // one was unexpected.
        EXPECT_EQ(s.alertas.size(), k.alertas) << S(s.alertas.join(u'\n'));
    }
}

// The forcing options: in force by environment, and the effective block also only for a final consumer.
TEST(NFeXmlWriterICMSTest, OpcoesDeForcarPorAmbienteEConsumidorFinal)
{
    struct Caso
    {
        TForcarGeracaoTag opcao;
        TDfeTipoAmbiente ambiente;
        TConsumidorFinal indFinal;
        // Whether the block of effective values is expected, which takes both an option in force
        // and a final consumer.
        bool efetivo;
    };
    using F = TForcarGeracaoTag;
    using A = TDfeTipoAmbiente;
    const auto fim = TConsumidorFinal::cfConsumidorFinal;
    // The third row is the one that isolates the consumer: the option is always on, yet no block
    // is expected because the buyer is not a final consumer.
    const Caso casos[] = {
        {F::fgtNunca, A::taHomologacao, fim, false},
        {F::fgtSempre, A::taHomologacao, fim, true},
        {F::fgtSempre, A::taProducao, TConsumidorFinal::cfNao, false},
        {F::fgtSomenteProducao, A::taProducao, fim, true},
        {F::fgtSomenteProducao, A::taHomologacao, fim, false},
        {F::fgtSomenteHomologacao, A::taHomologacao, fim, true},
        {F::fgtSomenteHomologacao, A::taProducao, fim, false},
    };
    for (const Caso& k : casos) {
        // Computes the row number from the element's address. It works only because the loop
        // variable is a reference into the array; a copy would give a meaningless difference.
        SCOPED_TRACE(static_cast<int>(&k - casos));
        Cenario c;
        c.forca906 = k.opcao;
        c.tpAmb = k.ambiente;
        c.indFinal = k.indFinal;
        // Only the code is set, so an effective block can come from nothing but the forcing
        // option.
        const Saida s = EscreverICMS(c, [](TICMS& i) { i.CST = TCSTIcms::cst60; });
        const std::string esperado =
            k.efetivo ? "<ICMS><ICMS60><orig>0</orig><CST>60</CST><pRedBCEfet>0.0000</pRedBCEfet>"
                        "<vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet><vICMSEfet>0.00</vICMSEfet>"
                        "</ICMS60></ICMS>"
                      : "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>";
        EXPECT_EQ(s.xml, esperado);

        // The 938 option ignores the consumer.
        Cenario c938 = c;
        // The same rows are run on CSOSN 500, which covers the 938 option on the Simples side
        // while environment and consumer stay those of the row.
        c938.crt = TRegimeTributario::crtSimplesNacional;
        c938.forca906 = F::fgtNunca;
        c938.forca938 = k.opcao;
        // Recovers whether the option is in force for the environment. On the cfNao row efetivo is
        // false merely because of the consumer, so the second operand turns it back to true. A new
        // cfNao row must therefore have its option in force, or this line would expect too much.
        const bool emVigor = k.efetivo || k.indFinal != fim;
        const Saida r = EscreverICMS(c938, [](TICMS& i) { i.CSOSN = TCSOSNIcms::csosn500; });
        // Compares presence with expectation as two booleans, so an element that appears without
        // the option fails just like one that is absent.
        EXPECT_EQ(r.xml.find("<vICMSSubstituto>0.00</vICMSSubstituto>") != std::string::npos, emVigor) << r.xml;
    }
}

} // namespace
