// The taxes of an item besides ICMS: which groups `imposto` holds for each kind of note and
// item, the exact XML of each group under its conditions, and the alerts of mixed or lost
// values.
#include <gtest/gtest.h>

#include <QXmlStreamReader>
#include <functional>

#include "nfe_xml/NFeXmlWriter.h"
#include "tests/TestUtil.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// The element and the alerts of a single group writer. Both are kept because some cases expect an
// alert with no element, and others an element with an alert.
struct Saida
{
    std::string xml; // empty when no element came back
    // Starts after the alerts of the whole writing, so a message about the sparse note around the
    // item does not disturb the counts.
    QStringList alertas;
};

using Preencher = std::function<void(TNFe&, TDetCollectionItem&)>;
using Escrever = std::function<TDfeXmlNode(TNFeXmlWriter&)>;

// One item in a 4.00 note of the given model, written by one group writer after a whole
// writing has set the version's formats.
Saida Escreve(int modelo, const Preencher& preencher, const Escrever& escrever,
              const TNFeXmlWriterOptions& opcoes = {})
{
    TNFe nfe;
    nfe.infNFe.versao = 4.0;
    nfe.ide.mod = modelo;
    nfe.ide.cUF = 35;
    TDetCollectionItem& det = nfe.det.NovoItem();
    // A domestic code by default, which keeps the import group closed unless a case sets its
    // values or another CFOP.
    det.prod.CFOP = "5102";
    // Runs after the defaults so that a case can override them, as the ST cases do with the
    // version and the import cases with the CFOP.
    preencher(nfe, det);
    TNFeXmlWriter w(nfe);
    // Carries the options to the writer; the group writers called afterwards are given only the
    // item index.
    w.EscreverNFe(opcoes);
    // Remembers where the alerts of the group begin, as the list keeps growing across calls.
    const qsizetype antes = w.Alertas().size();
    TDfeXmlNode no = escrever(w);
    Saida s;
    s.alertas = w.Alertas().mid(antes);
    // For a null node the string stays empty, which the tables spell as an expected "".
    if (!no.IsNull()) {
        w.Documento().SetRoot(std::move(no));
        s.xml = S(w.Documento().Xml());
    }
    return s;
}

// The names of the root's direct children, in order.
std::vector<std::string> Filhos(const std::string& xml)
{
    std::vector<std::string> nomes;
    QXmlStreamReader r(QString::fromStdString(xml));
    // Depth of the element being read: 1 is the root and 2 its direct children. In
    // <imposto><ICMS><ICMS00>, imposto is 1, ICMS is recorded at 2 and ICMS00 is passed over at 3.
    int nivel = 0;
    // Also becomes true on a parse error, so malformed or empty text ends the loop with the names
    // found so far.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (++nivel == 2)
                nomes.push_back(S(r.name().toString()));
        } else if (r.isEndElement()) {
            // An empty element is reported as a start followed by an end, so the depth stays
            // balanced for it too.
            --nivel;
        }
    }
    return nomes;
}

// Joins alerts into one text, both for failure messages and for searching an identifier among
// several alerts.
std::string Juntos(const QStringList& alertas)
{
    return S(alertas.join(u'\n'));
}

// PIS and COFINS share their rules; each case runs on both, with the names swapped in.
TEST(NFeXmlWriterImpostoTest, PISECOFINSPorCSTEModelo)
{
    struct Caso
    {
        const char* nome;
        int modelo;
        // Cast to both enums, so the two lists must keep the same order. The expected XML shows
        // the mapping: ordinal 6 prints as 07 and ordinal 32 as 99.
        int cst; // ordinal of the CST lists, the same for both taxes
        double vBC, aliq, valor, qBCProd, vAliqProd;
        const char* esperado; // "X" stands for PIS or COFINS, "" for no group
        // In this test only its being empty or not matters; the identifiers of both taxes are
        // spelled out in the checks below.
        const char* alerta;   // the identifier of PIS's alert, "" for none
    };
    // A zeroed group is dropped on an NFC-e for ordinals 0 and 10, but kept for ordinal 9, the CST
    // 49. The NF-e keeps the zeros for ordinal 0. When both forms are filled, the quantity form is
    // written and the rate form is given up with an alert.
    const Caso casos[] = {
        {"NFC-e nao tributado", 65, 6, 0, 0, 0, 0, 0, "<X><XNT><CST>07</CST></XNT></X>", ""},
        {"NFC-e aliquota zerada", 65, 0, 0, 0, 0, 0, 0, "", ""},
        {"NFC-e outras 50 zerada", 65, 10, 0, 0, 0, 0, 0, "", ""},
        {"NFC-e outras 49 zerada", 65, 9, 0, 0, 0, 0, 0,
         "<X><XOutr><CST>49</CST><vBC>0.00</vBC><pX>0.0000</pX><vX>0.00</vX></XOutr></X>", ""},
        {"NF-e aliquota zerada", 55, 0, 0, 0, 0, 0, 0,
         "<X><XAliq><CST>01</CST><vBC>0.00</vBC><pX>0.0000</pX><vX>0.00</vX></XAliq></X>", ""},
        {"NFC-e aliquota", 65, 1, 10, 1.65, 0.17, 0, 0,
         "<X><XAliq><CST>02</CST><vBC>10.00</vBC><pX>1.6500</pX><vX>0.17</vX></XAliq></X>", ""},
        {"quantidade", 65, 2, 0, 0, 1.5, 3, 0.5,
         "<X><XQtde><CST>03</CST><qBCProd>3.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vX>1.50</vX></XQtde></X>",
         ""},
        {"outras as duas formas", 65, 32, 10, 1.65, 1.5, 3, 0.5,
         "<X><XOutr><CST>99</CST><qBCProd>3.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vX>1.50</vX></XOutr></X>",
         "Q05"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Saida pis = Escreve(
            c.modelo,
            [&](TNFe&, TDetCollectionItem& d) {
                TPIS& p = d.imposto.PIS;
                // The cast trusts the table; an ordinal outside the enum would not be caught here.
                p.CST = static_cast<TCSTPIS>(c.cst);
                p.vBC = c.vBC;
                p.pPIS = c.aliq;
                p.vPIS = c.valor;
                p.qBCProd = c.qBCProd;
                p.vAliqProd = c.vAliqProd;
            },
            [](TNFeXmlWriter& w) { return w.EscreverPIS(0); });
        // Repeats the case with the same numbers on the other tax, through a fresh note and
        // writer, so no alert of the first can leak into the second.
        const Saida cofins = Escreve(
            c.modelo,
            [&](TNFe&, TDetCollectionItem& d) {
                TCOFINS& p = d.imposto.COFINS;
                p.CST = static_cast<TCSTCofins>(c.cst);
                p.vBC = c.vBC;
                p.pCOFINS = c.aliq;
                p.vCOFINS = c.valor;
                p.qBCProd = c.qBCProd;
                p.vAliqProd = c.vAliqProd;
            },
            [](TNFeXmlWriter& w) { return w.EscreverCOFINS(0); });
        const QString esperado = QString::fromUtf8(c.esperado);
        // QString::replace changes the string in place, so a copy is made to leave the
        // placeholders for the COFINS line. The capital X is replaced wherever it stands: XQtde
        // becomes PISQtde and pX becomes pPIS.
        EXPECT_EQ(pis.xml, S(QString(esperado).replace(u'X', QStringLiteral("PIS"))));
        EXPECT_EQ(cofins.xml, S(QString(esperado).replace(u'X', QStringLiteral("COFINS"))));
        if (*c.alerta) {
            // Stops the test before the first alert is indexed when the list does not hold exactly
            // one.
            ASSERT_EQ(pis.alertas.size(), 1) << Juntos(pis.alertas);
            EXPECT_TRUE(pis.alertas[0].contains(u"ID:Q05/PISOutr")) << Juntos(pis.alertas);
            // The message names the rate pair first and the quantity pair second; the XML of the
            // same case holds only the second pair.
            EXPECT_TRUE(pis.alertas[0].contains(
                u"As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"));
            ASSERT_EQ(cofins.alertas.size(), 1) << Juntos(cofins.alertas);
            EXPECT_TRUE(cofins.alertas[0].contains(u"ID:S05/COFINSOutr")) << Juntos(cofins.alertas);
            // Makes sure the message was built with the tax's own tag name and not with the one of
            // PIS.
            EXPECT_TRUE(cofins.alertas[0].contains(u"<pCOFINS>"));
        } else {
            EXPECT_TRUE(pis.alertas.isEmpty()) << Juntos(pis.alertas);
            EXPECT_TRUE(cofins.alertas.isEmpty()) << Juntos(cofins.alertas);
        }
    }
}

// The ST groups carry no CST, so the amounts alone decide between the rate form, the quantity form
// and no group.
TEST(NFeXmlWriterImpostoTest, SubstituicaoTributariaUmaFormaSo)
{
    struct Caso
    {
        const char* nome;
        // Varies by case because the sum indicator is expected in 4.00 but not in 3.10, even when
        // it is set.
        double versao;
        double vBC, aliq, valor, qBCProd, vAliqProd;
        // isSoma prints as 1 in a 4.00 note, while isNenhum leaves the element out.
        TIndicadorSomaST indSoma;
        const char* esperado; // "X" stands for PIS or COFINS
        const char* alerta;   // identifier of PIS's alert
    };
    // The last two rows differ in one field: a value of 1.65 with neither base nor quantity cannot
    // be written and is reported, whereas a wholly zero group is skipped silently.
    const Caso casos[] = {
        {"aliquota com indicador", 4.0, 100, 1.65, 1.65, 0, 0, TIndicadorSomaST::isSoma,
         "<XST><vBC>100.00</vBC><pX>1.6500</pX><vX>1.65</vX><indSomaXST>1</indSomaXST></XST>", ""},
        {"indicador antes de 4.00", 3.1, 100, 1.65, 1.65, 0, 0, TIndicadorSomaST::isNaoSoma,
         "<XST><vBC>100.00</vBC><pX>1.6500</pX><vX>1.65</vX></XST>", ""},
        {"as duas formas", 4.0, 100, 1.65, 1.5, 3, 0.5, TIndicadorSomaST::isNenhum,
         "<XST><qBCProd>3.0000</qBCProd><vAliqProd>0.5000</vAliqProd><vX>1.50</vX></XST>", "R01"},
        {"so o valor", 4.0, 0, 0, 1.65, 0, 0, TIndicadorSomaST::isSoma, "", "R01"},
        {"nada", 4.0, 0, 0, 0, 0, 0, TIndicadorSomaST::isSoma, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Applied from inside the filling step, so it replaces the 4.0 set by Escreve before the
        // writer exists.
        const auto versao = [&](TNFe& n) { n.infNFe.versao = c.versao; };
        const Saida pis = Escreve(
            55,
            [&](TNFe& n, TDetCollectionItem& d) {
                versao(n);
                // Filled by position, and not in the order of Caso: the quantity and its rate come
                // before the value. All five are doubles, so a change in the order of the struct's
                // fields would still compile and swap amounts.
                d.imposto.PISST = {c.vBC, c.aliq, c.qBCProd, c.vAliqProd, c.valor, c.indSoma};
            },
            [](TNFeXmlWriter& w) { return w.EscreverPISST(0); });
        const Saida cofins = Escreve(
            55,
            [&](TNFe& n, TDetCollectionItem& d) {
                versao(n);
                d.imposto.COFINSST = {c.vBC, c.aliq, c.qBCProd, c.vAliqProd, c.valor, c.indSoma};
            },
            [](TNFeXmlWriter& w) { return w.EscreverCOFINSST(0); });
        const QString esperado = QString::fromUtf8(c.esperado);
        EXPECT_EQ(pis.xml, S(QString(esperado).replace(u'X', QStringLiteral("PIS"))));
        EXPECT_EQ(cofins.xml, S(QString(esperado).replace(u'X', QStringLiteral("COFINS"))));
        // Tests for a non-empty string by its first character. The COFINS identifier differs from
        // that of PIS, so both are written out below.
        if (*c.alerta) {
            ASSERT_EQ(pis.alertas.size(), 1) << Juntos(pis.alertas);
            EXPECT_TRUE(pis.alertas[0].contains(u"ID:R01/PISST")) << Juntos(pis.alertas);
            ASSERT_EQ(cofins.alertas.size(), 1) << Juntos(cofins.alertas);
            EXPECT_TRUE(cofins.alertas[0].contains(u"ID:T01/COFINSST")) << Juntos(cofins.alertas);
        } else {
            EXPECT_TRUE(pis.alertas.isEmpty()) << Juntos(pis.alertas);
            EXPECT_TRUE(cofins.alertas.isEmpty()) << Juntos(cofins.alertas);
        }
    }
}

// The group appears either because of the CFOP or because of a non-zero amount; the rows try each
// reason alone and then neither.
TEST(NFeXmlWriterImpostoTest, ImportacaoPorValorOuCFOP)
{
    struct Caso
    {
        const char* cfop;
        double vIOF;
        const char* esperado;
    };
    // Under 3102 the group is written even when all its amounts are zero. Under 5102 it takes an
    // amount, here the 1.50 of IOF, and the other three children then follow as zeros.
    const Caso casos[] = {
        {"3102", 0, "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"},
        {"5102", 0, ""},
        {"5102", 1.5, "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>1.50</vIOF></II>"},
    };
    for (const Caso& c : casos) {
        const Saida s = Escreve(
            55,
            [&](TNFe&, TDetCollectionItem& d) {
                // Replaces the CFOP that Escreve sets by default.
                d.prod.CFOP = c.cfop;
                d.imposto.II.vIOF = c.vIOF;
            },
            [](TNFeXmlWriter& w) { return w.EscreverII(0); });
        EXPECT_EQ(s.xml, c.esperado) << c.cfop;
        EXPECT_TRUE(s.alertas.isEmpty()) << Juntos(s.alertas);
    }
}

// Fixes the order and decimals of the interstate sharing group, including an amount that is never
// set.
TEST(NFeXmlWriterImpostoTest, PartilhaInterestadual)
{
    const Saida s = Escreve(
        55,
        [](TNFe&, TDetCollectionItem& d) {
            TICMSUFDest& u = d.imposto.ICMSUFDest;
            u.vBCUFDest = 100;
            u.vBCFCPUFDest = 100;
            u.pFCPUFDest = 2;
            u.pICMSUFDest = 18;
            // The interstate rate is the one percentage here printed with two decimals, 12.00; the
            // other rates and the share use four.
            u.pICMSInter = 12;
            u.pICMSInterPart = 100;
            u.vFCPUFDest = 2;
            // The figures agree with each other: 100 at 18 less 12 percent is 6, all of it for the
            // destination with a share of 100. The sender's amount is left unset and still comes
            // out as 0.00.
            u.vICMSUFDest = 6;
        },
        [](TNFeXmlWriter& w) { return w.EscreverICMSUFDest(0); });
    EXPECT_EQ(s.xml, "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>100.00</vBCFCPUFDest>"
                     "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest>"
                     "<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>"
                     "<vFCPUFDest>2.00</vFCPUFDest><vICMSUFDest>6.00</vICMSUFDest>"
                     "<vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>");
    EXPECT_TRUE(s.alertas.isEmpty()) << Juntos(s.alertas);
}

// The model, the CST and the option decide together whether IPI is written, and the first row
// shows that a fully filled IPI stays out of an NFC-e.
TEST(NFeXmlWriterImpostoTest, IPIPorModeloECST)
{
    struct Caso
    {
        const char* nome;
        int modelo;
        TCSTIPI cst;
        // An empty value means different things by CST: a non-taxed code falls back to 999, while
        // a zeroed taxed code writes no group at all.
        QString cEnq;
        double vBC, pIPI, qUnid, vUnid, vIPI;
        // Switches the group for non-taxed codes. With it off, ipi01 gives nothing, and no alert
        // either.
        bool gerarNaoTributado;
        const char* esperado;
        const char* alerta;
    };
    // In the last row both forms are filled; as with PIS, the quantity pair is written and the
    // base and rate are dropped with an alert.
    const Caso casos[] = {
        {"NFC-e nunca", 65, TCSTIPI::ipi50, "101", 100, 10, 0, 0, 10, true, "", ""},
        {"tributado zerado sem enquadramento", 55, TCSTIPI::ipi00, "", 0, 0, 0, 0, 0, true, "", ""},
        {"nao tributado com enquadramento padrao", 55, TCSTIPI::ipi52, "", 0, 0, 0, 0, 0, true,
         "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>", ""},
        {"nao tributado desligado", 55, TCSTIPI::ipi01, "", 0, 0, 0, 0, 0, false, "", ""},
        {"aliquota", 55, TCSTIPI::ipi50, "101", 100, 10, 0, 0, 10, true,
         "<IPI><cEnq>101</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.0000</pIPI>"
         "<vIPI>10.00</vIPI></IPITrib></IPI>",
         ""},
        {"as duas formas", 55, TCSTIPI::ipi99, "101", 100, 10, 2, 1.5, 3, true,
         "<IPI><cEnq>101</cEnq><IPITrib><CST>99</CST><qUnid>2.0000</qUnid><vUnid>1.5000</vUnid>"
         "<vIPI>3.00</vIPI></IPITrib></IPI>",
         "ID:O07/IPITrib"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFeXmlWriterOptions o;
        // Reaches the IPI writer through the whole writing inside Escreve, which is why it is
        // passed as the last argument and not to EscreverIPI.
        o.GerarIPINaoTributado = c.gerarNaoTributado;
        const Saida s = Escreve(
            c.modelo,
            [&](TNFe&, TDetCollectionItem& d) {
                TIPI& i = d.imposto.IPI;
                i.CST = c.cst;
                i.cEnq = c.cEnq;
                i.vBC = c.vBC;
                i.pIPI = c.pIPI;
                i.qUnid = c.qUnid;
                i.vUnid = c.vUnid;
                i.vIPI = c.vIPI;
            },
            [](TNFeXmlWriter& w) { return w.EscreverIPI(0); },
            o);
        EXPECT_EQ(s.xml, c.esperado);
        if (*c.alerta) {
            ASSERT_EQ(s.alertas.size(), 1) << Juntos(s.alertas);
            // Here the table's text itself is searched, unlike in the PIS test, so a row can name
            // whichever identifier it expects.
            EXPECT_TRUE(s.alertas[0].contains(QString::fromUtf8(c.alerta))) << Juntos(s.alertas);
        } else {
            EXPECT_TRUE(s.alertas.isEmpty()) << Juntos(s.alertas);
        }
    }
}

// The fallback code 999 belongs to the output only; writing must not store it in the note's data.
TEST(NFeXmlWriterImpostoTest, EnquadramentoPadraoSoNaSaida)
{
    TNFe nfe;
    nfe.infNFe.versao = 4.0;
    nfe.ide.mod = 55;
    // A reference into the note, kept so that the field can be read again after the writing.
    TIPI& ipi = nfe.det.NovoItem().imposto.IPI;
    ipi.CST = TCSTIPI::ipi53;
    TNFeXmlWriter w(nfe);
    w.EscreverNFe();
    // Two passes, so that a default stored by the first one would be noticed and the second is
    // shown to give the same XML.
    for (int vez = 0; vez < 2; ++vez) {
        w.Documento().SetRoot(w.EscreverIPI(0));
        EXPECT_EQ(S(w.Documento().Xml()), "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>");
        // The note's own field must still be empty although 999 has just been written.
        EXPECT_TRUE(ipi.cEnq.isEmpty());
    }
}

// Which groups `imposto` holds: goods or service, NF-e or NFC-e, and notes of credit or debit.
TEST(NFeXmlWriterImpostoTest, GruposDoImposto)
{
    using V = std::vector<std::string>;
    struct Caso
    {
        const char* nome;
        int modelo;
        TFinalidadeNFe fin;
        // Fills the service fields. On an NF-e or NFC-e of normal purpose this puts ISSQN in the
        // place of ICMS and removes II, despite the import CFOP.
        bool servico;
        // Sets the share percentage, the single value on which the sharing group depends in these
        // cases.
        bool partilha;
        V esperado;
    };
    // Notes of credit and debit keep only vTotTrib, IS and IBSCBS, even with the share or the
    // service filled in. An NF-e for a service still holds IPI, between vTotTrib and ISSQN.
    const Caso casos[] = {
        // The import tax follows the CFOP whatever the model; IPI never reaches an NFC-e.
        {"NFC-e de mercadoria", 65, TFinalidadeNFe::fnNormal, false, false,
         V{"vTotTrib", "ICMS", "II", "PIS", "COFINS", "IS", "IBSCBS"}},
        {"NF-e de mercadoria importada", 55, TFinalidadeNFe::fnNormal, false, true,
         V{"vTotTrib", "ICMS", "IPI", "II", "PIS", "COFINS", "ICMSUFDest", "IS", "IBSCBS"}},
        {"NF-e de servico", 55, TFinalidadeNFe::fnNormal, true, false,
         V{"vTotTrib", "IPI", "ISSQN", "PIS", "COFINS", "IS", "IBSCBS"}},
        {"NFC-e de servico", 65, TFinalidadeNFe::fnNormal, true, false,
         V{"vTotTrib", "ISSQN", "PIS", "COFINS", "IS", "IBSCBS"}},
        {"nota de credito", 55, TFinalidadeNFe::fnCredito, false, true, V{"vTotTrib", "IS", "IBSCBS"}},
        {"nota de debito", 55, TFinalidadeNFe::fnDebito, true, true, V{"vTotTrib", "IS", "IBSCBS"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Saida s = Escreve(
            c.modelo,
            [&](TNFe& n, TDetCollectionItem& d) {
                n.ide.finNFe = c.fin;
                TImposto& i = d.imposto;
                i.vTotTrib = 1.23;
                // ICMS, IPI, PIS, COFINS, IS and IBSCBS get a code in all the cases, so a group
                // absent from the result was left out by the selection and not for lack of data.
                i.ICMS.CST = TCSTIcms::cst00;
                i.IPI.CST = TCSTIPI::ipi52;
                i.PIS.CST = TCSTPIS::pis07;
                i.COFINS.CST = TCSTCofins::cof07;
                i.IS.CSTIS = TCSTIS::cstis000;
                i.IS.cClassTribIS = "000001";
                i.IBSCBS.CST = TCSTIBSCBS::cst000;
                i.IBSCBS.cClassTrib = "000001";
                // These two fields are all that separates a service from goods in this test; the
                // ICMS code stays set in both.
                if (c.servico) {
                    i.ISSQN.cListServ = "01.01";
                    i.ISSQN.cMunFG = 3550308;
                }
                // An import code for all the rows, so the absence of II shows a rule about
                // services or the note's purpose and not an empty group.
                d.prod.CFOP = "3102";
                // Every value but the share: without it the sharing group stays out.
                i.ICMSUFDest.vBCUFDest = 100;
                i.ICMSUFDest.pICMSInter = 12;
                if (c.partilha)
                    i.ICMSUFDest.pICMSInterPart = 100;
            },
            [](TNFeXmlWriter& w) { return w.EscreverImposto(0); });
        // Compares names and order together, since the children are collected as they appear in
        // the XML.
        EXPECT_EQ(Filhos(s.xml), c.esperado) << s.xml;
        EXPECT_TRUE(s.xml.starts_with("<imposto><vTotTrib>1.23</vTotTrib>")) << s.xml;
    }
}

// A municipal code that fails its check is reported but still written, so the output keeps what
// the note holds.
TEST(NFeXmlWriterImpostoTest, ServicoMunicipal)
{
    const Saida s = Escreve(
        55,
        [](TNFe&, TDetCollectionItem& d) {
            TISSQN& i = d.imposto.ISSQN;
            i.vBC = 100;
            i.vAliq = 5;
            i.vISSQN = 5;
            i.cMunFG = 3550309; // wrong check digit
            i.cListServ = "01.01";
            i.vISSRet = 1;
            i.indISS = TIndicadorISS::iiExigivel;
            // Prints as 2, not 0, while iiExigivel above prints as 1. The expected text pins both
            // conversions.
            i.indIncentivo = TIndicadorIncentivo::iiNao;
        },
        [](TNFeXmlWriter& w) { return w.EscreverISSQN(0); });
    EXPECT_EQ(s.xml, "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550309</cMunFG>"
                     "<cListServ>01.01</cListServ><vISSRet>1.00</vISSRet><indISS>1</indISS>"
                     "<indIncentivo>2</indIncentivo></ISSQN>");
    ASSERT_EQ(s.alertas.size(), 1) << Juntos(s.alertas);
    EXPECT_TRUE(s.alertas[0].contains(u"ID:U05/cMunFG")) << Juntos(s.alertas);

    // An item with no service data yields no element. Only the XML is checked for it.
    const Saida vazio = Escreve(
        55, [](TNFe&, TDetCollectionItem&) {}, [](TNFeXmlWriter& w) { return w.EscreverISSQN(0); });
    EXPECT_EQ(vazio.xml, "");
}

// The service code is checked against the known list only when the option asks for it, and a code
// that fails is meant to raise an alert.
TEST(NFeXmlWriterImpostoTest, CodigoDeServicoConferidoSoQuandoPedido)
{
    struct Caso
    {
        const char* codigo;
        bool valido;
    };
    // The rows go around the edges of the list: 01.09 is accepted and 01.10 is not, 40.01 is
    // accepted and 41.01 is not. 00.00 and letters cover codes with the right shape but no entry.
    const Caso casos[] = {{"01.01", true}, {"01.09", true}, {"01.10", false}, {"40.01", true},
                          {"41.01", false}, {"00.00", false}, {"ab.cd", false}};
    for (const Caso& c : casos) {
        // Each code runs with the check off and on, so an invalid code is also shown to pass
        // quietly when no check was requested.
        for (bool conferir : {false, true}) {
            TNFeXmlWriterOptions o;
            o.ValidarCodigoServico = conferir;
            const Saida s = Escreve(
                55,
                [&](TNFe&, TDetCollectionItem& d) {
                    d.imposto.ISSQN.cListServ = c.codigo;
                    d.imposto.ISSQN.cMunFG = 3550308;
                },
                [](TNFeXmlWriter& w) { return w.EscreverISSQN(0); }, o);
            // Looks for this one identifier instead of counting, so other alerts of the group
            // cannot change the outcome.
            const bool alertou = Juntos(s.alertas).find("ID:U06/cListServ") != std::string::npos;
            // An alert is due only when both conditions hold: 01.10 alerts with the check on, and
            // neither 01.10 unchecked nor 01.01 checked does.
            EXPECT_EQ(alertou, conferir && !c.valido) << c.codigo << Juntos(s.alertas);
        }
    }
}

// The percentage alone opens the group, and the returned IPI is then written as 0.00 inside its
// own IPI element.
TEST(NFeXmlWriterImpostoTest, DevolucaoIntegral)
{
    const Saida s = Escreve(
        55, [](TNFe&, TDetCollectionItem& d) { d.pDevol = 100; },
        [](TNFeXmlWriter& w) { return w.EscreverImpostoDevol(0); });
    EXPECT_EQ(s.xml, "<impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>0.00</vIPIDevol></IPI></impostoDevol>");
    EXPECT_TRUE(s.alertas.isEmpty()) << Juntos(s.alertas);
}

TEST(NFeXmlWriterImpostoTest, ObservacoesDoItem)
{
    struct Caso
    {
        const char* nome;
        // Each pair is the field name followed by its text. The name becomes the xCampo attribute
        // and the text the xTexto element.
        TobsItem cont, fisco;
        const char* esperado;
        const char* alerta;
    };
    // A name without text counts as no observation, as the first row shows. The last two rows are
    // written in full despite their alerts: a name of 21 characters is not cut, and one of two
    // blanks is kept although it is reported as having no value.
    const Caso casos[] = {
        {"nenhuma", {"campo", ""}, {"campo", ""}, "", ""},
        {"so do fisco", {"campo", ""}, {"Lote", "42"},
         "<obsItem><obsFisco xCampo=\"Lote\"><xTexto>42</xTexto></obsFisco></obsItem>", ""},
        {"as duas", {"A", "x"}, {"B", "y"},
         "<obsItem><obsCont xCampo=\"A\"><xTexto>x</xTexto></obsCont>"
         "<obsFisco xCampo=\"B\"><xTexto>y</xTexto></obsFisco></obsItem>",
         ""},
        {"campo longo", {"", ""}, {"123456789012345678901", "y"},
         "<obsItem><obsFisco xCampo=\"123456789012345678901\"><xTexto>y</xTexto></obsFisco></obsItem>",
         "ID:VA06/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido"},
        {"campo vazio", {"  ", "x"}, {"", ""},
         "<obsItem><obsCont xCampo=\"  \"><xTexto>x</xTexto></obsCont></obsItem>",
         "ID:VA03/xCampo(Identificação do Campo) - Nenhum valor informado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Saida s = Escreve(
            65,
            [&](TNFe&, TDetCollectionItem& d) {
                d.obsCont = c.cont;
                d.obsFisco = c.fisco;
            },
            [](TNFeXmlWriter& w) { return w.EscreverObsItem(0); });
        // An empty expected string covers the case where neither observation has text and the
        // enclosing obsItem must not appear either.
        EXPECT_EQ(s.xml, c.esperado);
        if (*c.alerta) {
            ASSERT_EQ(s.alertas.size(), 1) << Juntos(s.alertas);
            EXPECT_TRUE(s.alertas[0].contains(QString::fromUtf8(c.alerta))) << Juntos(s.alertas);
        } else {
            EXPECT_TRUE(s.alertas.isEmpty()) << Juntos(s.alertas);
        }
    }
}

// Does not go through Escreve, because this writer returns a list of nodes instead of one.
TEST(NFeXmlWriterImpostoTest, CreditoPresumidoTodosEscritosEUmAlerta)
{
    // Four is the highest number allowed and five the first that exceeds it, so the two runs sit
    // on both sides of the limit.
    for (int quantos : {4, 5}) {
        TNFe nfe;
        nfe.infNFe.versao = 4.0;
        nfe.ide.mod = 55;
        TDetCollectionItem& d = nfe.det.NovoItem();
        for (int i = 0; i < quantos; ++i) {
            TCredPresumidoCollectionItem& c = d.prod.gCred.NovoItem();
            // The index goes into the code and the value, which makes the groups distinguishable
            // when only one of them is serialized.
            c.cCredPresumido = QStringLiteral("SP00000%1").arg(i);
            c.pCredPresumido = 1.5;
            c.vCredPresumido = i;
        }
        TNFeXmlWriter w(nfe);
        w.EscreverNFe();
        // Taken after the whole writing, which may already have reported the same excess once.
        const qsizetype antes = w.Alertas().size();
        std::vector<TDfeXmlNode> nos = w.EscreverCredPresumido(0);
        const QStringList alertas = w.Alertas().mid(antes);
        // Must hold before the last node is taken; calling back() on an empty vector is undefined.
        // It also shows that the group over the limit is not dropped.
        ASSERT_EQ(static_cast<int>(nos.size()), quantos);
        // Only the last node is serialized. In the run of five that is the one beyond the limit,
        // with code SP000004 and value 4.00. A single arg call fills both %1 places.
        w.Documento().SetRoot(std::move(nos.back()));
        EXPECT_EQ(S(w.Documento().Xml()),
                  S(QStringLiteral("<gCred><cCredPresumido>SP00000%1</cCredPresumido><pCredPresumido>1.5000"
                                   "</pCredPresumido><vCredPresumido>%1.00</vCredPresumido></gCred>")
                        .arg(quantos - 1)));
        // Exceeding the limit is expected to give exactly one alert, on the group as a whole, with
        // the maximum in its text.
        if (quantos > 4) {
            ASSERT_EQ(alertas.size(), 1) << Juntos(alertas);
            EXPECT_TRUE(alertas[0].contains(
                u"ID:I05g/gCred(Grupo de Crédito Presumido) - Número de ocorrências maior que o máximo permitido - "
                u"Máximo 4"))
                << Juntos(alertas);
        } else {
            EXPECT_TRUE(alertas.isEmpty()) << Juntos(alertas);
        }
    }
}

} // namespace
