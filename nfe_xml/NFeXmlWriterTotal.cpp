// The closing groups of infNFe: totals, billing, payments, intermediary, technical
// responsible, the protocol beside NFe, and the two reform groups that close ide.
#include <initializer_list>

#include "nfe_xml/NFeXmlWriter.h"
#include "nfe_xml/TimeZoneConf.h"
#include "nfe_xml/ValidacoesDfe.h"

namespace nfe_xml {

namespace {

using T = TTipoCampoXml;

// Only the prefix of the message. Each call site appends its own limit as text, so a limit changed
// in a test must also be changed in the string next to it.
const QString kMaximo = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");

// Money of the classic groups or doubles of the reform ones: any value above zero.
template <typename V>
bool AlgumPositivo(std::initializer_list<V> valores)
{
    // V() is the zero of the type, so the same test serves Currency and double. Zero and negative
    // values do not count: {0, -5} gives false and {0, 0.01} gives true. All values in one call
    // must have the same type, or V cannot be deduced.
    for (const V& v : valores)
        if (v > V())
            return true;
    return false;
}

} // namespace

// Copies the sums already held in m_nfe.total and adds nothing up itself. ICMSTot is written for
// every note, while the groups after it appear only when one of their tested values is above zero.
// The items must have been written before this runs, because m_gerouIBSCBS is read here to decide
// on the reform totals.
TDfeXmlNode TNFeXmlWriter::EscreverTotal()
{
    // The layout version as a whole number, so 3.10 compares as 310 and 4.00 as 400. The tests
    // below are minimums: a 4.00 note also gets what 3.10 introduced.
    const int versao = Versao();
    const TTotal& total = m_nfe.total;
    const TICMSTot& t = total.ICMSTot;
    TDfeXmlNode no = CreateElement(QStringLiteral("total"));

    // The layout's order, not the model's: the single-phase values sit before vProd.
    TDfeXmlNode icms = CreateElement(QStringLiteral("ICMSTot"));
    // After the tag come the smallest size, the largest size and a flag that is 1 for a required
    // value and 0 for an optional one. The flag is what separates a total the layout always wants
    // from one that may be absent.
    icms.AppendChild(AddNode(T::ctDecimal2, "W03", "vBC", 1, 15, 1, t.vBC, "Valor da BC do ICMS"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W04", "vICMS", 1, 15, 1, t.vICMS, "Valor do ICMS"));
    // These tags belong to the layout from 3.10 on. Only vICMSDeson is required among them; the
    // three interstate values are optional, so notes without such a share need not carry them.
    if (versao >= 310) {
        icms.AppendChild(
            AddNode(T::ctDecimal2, "W04a", "vICMSDeson", 1, 15, 1, t.vICMSDeson, "Valor do ICMS Desoneração"));
        icms.AppendChild(AddNode(T::ctDecimal2, "W04c", "vFCPUFDest", 1, 15, 0, t.vFCPUFDest, "Valor do ICMS"));
        icms.AppendChild(AddNode(T::ctDecimal2, "W04e", "vICMSUFDest", 1, 15, 0, t.vICMSUFDest, "Valor do ICMS"));
        icms.AppendChild(AddNode(T::ctDecimal2, "W04g", "vICMSUFRemet", 1, 15, 0, t.vICMSUFRemet, "Valor do ICMS"));
    }
    // Kept apart from the 3.10 block although both sit before vBCST, because the element exists
    // only from 4.00. A 3.10 note goes straight from vICMSUFRemet to vBCST.
    if (versao >= 400)
        icms.AppendChild(AddNode(T::ctDecimal2, "W04h", "vFCP", 1, 15, 1, t.vFCP,
                                 "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W05", "vBCST", 1, 15, 1, t.vBCST, "Valor da BC do ICMS ST"));
    icms.AppendChild(
        AddNode(T::ctDecimal2, "W06", "vST", 1, 15, 1, t.vST, "Valor TOTAL Icms substituição Tributária"));
    // The two FCP substitution sums are required from 4.00, while the single-phase quantities and
    // values that follow are optional. Each quantity comes just before the value it belongs to,
    // and that order must be kept when a pair is added.
    if (versao >= 400) {
        // One description shared by both FCP substitution tags, so in a message only the
        // identifier and the tag tell vFCPST from vFCPSTRet.
        const QString fcpst = QStringLiteral("Valor do FCP retido por Substituição Tributária");
        icms.AppendChild(AddNode(T::ctDecimal2, "W06a", "vFCPST", 1, 15, 1, t.vFCPST, fcpst));
        icms.AppendChild(AddNode(T::ctDecimal2, "W06b", "vFCPSTRet", 1, 15, 1, t.vFCPSTRet, fcpst));
        icms.AppendChild(AddNode(T::ctDecimal2, "W06b1", "qBCMono", 1, 15, 0, t.qBCMono, "Quantidade tributada"));
        icms.AppendChild(
            AddNode(T::ctDecimal2, "W06c", "vICMSMono", 1, 15, 0, t.vICMSMono, "Valor do ICMS próprio"));
        icms.AppendChild(AddNode(T::ctDecimal2, "W06c1", "qBCMonoReten", 1, 15, 0, t.qBCMonoReten,
                                 "Quantidade tributada sujeita a retenção"));
        icms.AppendChild(AddNode(T::ctDecimal2, "W06d", "vICMSMonoReten", 1, 15, 0, t.vICMSMonoReten,
                                 "Valor do ICMS com retenção"));
        icms.AppendChild(AddNode(T::ctDecimal2, "W06d1", "qBCMonoRet", 1, 15, 0, t.qBCMonoRet,
                                 "Quantidade tributada retida anteriormente"));
        icms.AppendChild(AddNode(T::ctDecimal2, "W06e", "vICMSMonoRet", 1, 15, 0, t.vICMSMonoRet,
                                 "Valor do ICMS retido anteriormente"));
    }
    icms.AppendChild(
        AddNode(T::ctDecimal2, "W07", "vProd", 1, 15, 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W08", "vFrete", 1, 15, 1, t.vFrete, "Valor Total do Frete"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W09", "vSeg", 1, 15, 1, t.vSeg, "Valor Total do Seguro"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W10", "vDesc", 1, 15, 1, t.vDesc, "Valor do desconto"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W11", "vII", 1, 15, 1, t.vII, "Valor do Imposto de Importação"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W12", "vIPI", 1, 15, 1, t.vIPI,
                             "Valor do Imposto sobre Produtos Industrializados"));
    // Required from 4.00 and placed directly after vIPI. Moving it into the earlier 4.00 block
    // would put it before vProd and break the element order.
    if (versao >= 400)
        icms.AppendChild(AddNode(T::ctDecimal2, "W12a", "vIPIDevol", 1, 15, 1, t.vIPIDevol, "Valor do IPI Devolvido"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W13", "vPIS", 1, 15, 1, t.vPIS, "Valor do PIS"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W14", "vCOFINS", 1, 15, 1, t.vCOFINS, "Valor do COFINS"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W15", "vOutro", 1, 15, 1, t.vOutro, "Outras Despesas Acessórias"));
    icms.AppendChild(AddNode(T::ctDecimal2, "W16", "vNF", 1, 15, 1, t.vNF, "Valor Total do DF-e"));
    // The one optional value in the part of ICMSTot common to all versions; the other
    // unconditional ones are required.
    icms.AppendChild(
        AddNode(T::ctDecimal2, "W16a", "vTotTrib", 1, 15, 0, t.vTotTrib, "Valor Aproximado Total de Tributos"));
    // The group is moved into its parent, so icms must be complete by now and must not be used
    // afterwards. The same holds for every group built in these methods.
    no.AppendChild(std::move(icms));

    const TISSQNtot& s = total.ISSQNtot;
    // Five amounts decide whether the service totals appear. With vServ at 200.00 and the other
    // four at zero the group is written; with all five at zero the note has no ISSQNtot at all.
    if (AlgumPositivo({s.vServ, s.vBC, s.vISS, s.vPIS, s.vCOFINS})) {
        TDfeXmlNode iss = CreateElement(QStringLiteral("ISSQNtot"));
        iss.AppendChild(AddNode(T::ctDecimal2, "W18", "vServ", 1, 15, 0, s.vServ,
                                "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do "
                                "Serviço"));
        iss.AppendChild(AddNode(T::ctDecimal2, "W19", "vBC", 1, 15, 0, s.vBC, "Valor da BC do ICMS"));
        iss.AppendChild(AddNode(T::ctDecimal2, "W20", "vISS", 1, 15, 0, s.vISS, "Valor do Imposto sobre Serviço"));
        iss.AppendChild(AddNode(T::ctDecimal2, "W21", "vPIS", 1, 15, 0, s.vPIS, "Valor do PIS"));
        iss.AppendChild(AddNode(T::ctDecimal2, "W22", "vCOFINS", 1, 15, 0, s.vCOFINS, "Valor do COFINS"));
        if (versao >= 310) {
            // The only required entry of this group: once a 3.10 or later note has service totals,
            // the date must come with them, while the amounts around it stay optional.
            iss.AppendChild(AddNode(T::ctData, "W22a", "dCompet", 10, 10, 1, s.dCompet, "Data da Prestação do Serviço"));
            iss.AppendChild(AddNode(T::ctDecimal2, "W22b", "vDeducao", 1, 15, 0, s.vDeducao, "Valor da Dedução"));
            iss.AppendChild(AddNode(T::ctDecimal2, "W22c", "vOutro", 1, 15, 0, s.vOutro, "Valor Outras Deduções"));
            iss.AppendChild(AddNode(T::ctDecimal2, "W22d", "vDescIncond", 1, 15, 0, s.vDescIncond,
                                    "Valor Desconto Incondicionado"));
            iss.AppendChild(
                AddNode(T::ctDecimal2, "W22e", "vDescCond", 1, 15, 0, s.vDescCond, "Valor Desconto Condicionado"));
            iss.AppendChild(AddNode(T::ctDecimal2, "W22f", "vISSRet", 1, 15, 0, s.vISSRet, "Valor Retenção ISS"));
            // The "none" value of the enumeration is filtered here, so it is never turned into
            // text and the element is left out.
            if (s.cRegTrib != TRegimeTributarioISSQN::RTISSNenhum)
                iss.AppendChild(AddNode(T::ctTexto, "W22g", "cRegTrib", 1, 1, 0,
                                        RegimeTributarioISSQNParaTexto(s.cRegTrib),
                                        "Código do Regime Especial de Tributação"));
        }
        no.AppendChild(std::move(iss));
    }

    const TretTrib& r = total.retTrib;
    // The calculation bases count as well as the withheld amounts: a vBCIRRF of 1000.00 with a
    // vIRRF of zero still opens the group. Every child is optional, so those without a value need
    // not appear beside it.
    if (AlgumPositivo({r.vRetPIS, r.vRetCOFINS, r.vRetCSLL, r.vBCIRRF, r.vIRRF, r.vBCRetPrev, r.vRetPrev})) {
        TDfeXmlNode ret = CreateElement(QStringLiteral("retTrib"));
        ret.AppendChild(AddNode(T::ctDecimal2, "W24", "vRetPIS", 1, 15, 0, r.vRetPIS, "Valor Retido do PIS"));
        ret.AppendChild(AddNode(T::ctDecimal2, "W25", "vRetCOFINS", 1, 15, 0, r.vRetCOFINS, "Valor Retido do COFINS"));
        ret.AppendChild(AddNode(T::ctDecimal2, "W26", "vRetCSLL", 1, 15, 0, r.vRetCSLL,
                                "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO"));
        ret.AppendChild(AddNode(T::ctDecimal2, "W27", "vBCIRRF", 1, 15, 0, r.vBCIRRF, "Base de Cálculo do IRRF"));
        ret.AppendChild(
            AddNode(T::ctDecimal2, "W28", "vIRRF", 1, 15, 0, r.vIRRF, "Valor do Imposto de Renda Retido na Fonte"));
        ret.AppendChild(AddNode(T::ctDecimal2, "W29", "vBCRetPrev", 1, 15, 0, r.vBCRetPrev,
                                "Base de Cálculo da Retenção da Previdência Social"));
        ret.AppendChild(AddNode(T::ctDecimal2, "W30", "vRetPrev", 1, 15, 0, r.vRetPrev,
                                "Valor da Retenção da Previdência Social"));
        no.AppendChild(std::move(ret));
    }

    // The group has a single value, so the test on that value decides for the whole group, and the
    // child can be required without ever being missing.
    if (total.ISTot.vIS > Currency()) {
        TDfeXmlNode is = CreateElement(QStringLiteral("ISTot"));
        is.AppendChild(AddNode(T::ctDecimal2, "W35", "vIS", 1, 15, 1, total.ISTot.vIS, "Valor Total do Imposto Seletivo"));
        no.AppendChild(std::move(is));
    }

    // Reform totals follow the items, not the model: a note whose items wrote no IBSCBS
    // carries none even when the model holds values.
    if (m_gerouIBSCBS)
        no.AppendChild(EscreverIBSCBSTot());

    // A direct child of total, not part of any group, and last in the order. It is optional and
    // does not depend on m_gerouIBSCBS.
    no.AppendChild(AddNode(T::ctDecimal2, "W60", "vNFTot", 1, 15, 0, total.vNFTot,
                           "Valor Total da NF considerando os impostos por fora IBS, CBS e IS"));
    return no;
}

// Called by EscreverTotal only when m_gerouIBSCBS is set. The node is always returned with its
// base, and gIBS, gCBS, gMono and gEstornoCred follow in that order, each one behind its own test.
// All children are required, so a sub-group that opens is written with its full set of values.
TDfeXmlNode TNFeXmlWriter::EscreverIBSCBSTot()
{
    const TIBSCBSTot& t = m_nfe.total.IBSCBSTot;
    const QString dif = QStringLiteral("Valor do Diferimento");
    const QString dev = QStringLiteral("Valor do tributo devolvido");
    const QString condSus = QStringLiteral("Valor do Crédito Presumido em condição suspensiva.");
    TDfeXmlNode no = CreateElement(QStringLiteral("IBSCBSTot"));
    no.AppendChild(
        AddNode(T::ctDecimal2, "W35", "vBCIBSCBS", 1, 15, 1, t.vBCIBSCBS, "Valor total da BC do IBS e da CBS"));

    // With nothing to total (an item whose IBSCBS had no sub-group) the sub-groups are left
    // out; only the base is required.
    const TgIBSTot& ibs = t.gIBS;
    // The deferred and returned amounts are tested beside vIBS because they can be present when
    // the tax itself comes to zero. With vIBS at 0 and the state's vDif at 5.00, for example, the
    // group is still written.
    if (AlgumPositivo({ibs.vIBS, ibs.gIBSUF.vDif, ibs.gIBSMun.vDif, ibs.gIBSUF.vDevTrib, ibs.gIBSMun.vDevTrib})) {
        TDfeXmlNode g = CreateElement(QStringLiteral("gIBS"));
        // State and municipal parts are both built once gIBS opens, even if only one of them has
        // amounts, since the test above covers the two together.
        TDfeXmlNode uf = CreateElement(QStringLiteral("gIBSUF"));
        uf.AppendChild(AddNode(T::ctDecimal2, "W38", "vDif", 1, 15, 1, ibs.gIBSUF.vDif, dif));
        uf.AppendChild(AddNode(T::ctDecimal2, "W39", "vDevTrib", 1, 15, 1, ibs.gIBSUF.vDevTrib, dev));
        uf.AppendChild(
            AddNode(T::ctDecimal2, "W41", "vIBSUF", 1, 15, 1, ibs.gIBSUF.vIBSUF, "Valor do IBS de competência da UF"));
        g.AppendChild(std::move(uf));
        TDfeXmlNode mun = CreateElement(QStringLiteral("gIBSMun"));
        mun.AppendChild(AddNode(T::ctDecimal2, "W43", "vDif", 1, 15, 1, ibs.gIBSMun.vDif, dif));
        mun.AppendChild(AddNode(T::ctDecimal2, "W44", "vDevTrib", 1, 15, 1, ibs.gIBSMun.vDevTrib, dev));
        mun.AppendChild(AddNode(T::ctDecimal2, "W46", "vIBSMun", 1, 15, 1, ibs.gIBSMun.vIBSMun,
                                "Valor do IBS de competência do Município"));
        g.AppendChild(std::move(mun));
        // The overall IBS amount and the presumed credits come after the two parts, directly under
        // gIBS. They are taken from the model as they stand, not added up from vIBSUF and vIBSMun.
        g.AppendChild(AddNode(T::ctDecimal2, "W48", "vIBS", 1, 15, 1, ibs.vIBS, "Valor da IBS"));
        g.AppendChild(
            AddNode(T::ctDecimal2, "W48", "vCredPres", 1, 15, 1, ibs.vCredPres, "Valor do Crédito Presumido"));
        g.AppendChild(AddNode(T::ctDecimal2, "W49", "vCredPresCondSus", 1, 15, 1, ibs.vCredPresCondSus, condSus));
        no.AppendChild(std::move(g));
    }

    const TgCBSTot& cbs = t.gCBS;
    // Independent of the gIBS test, so a note may carry either group without the other. CBS has no
    // state and municipal split, which is why its values sit directly under gCBS.
    if (AlgumPositivo({cbs.vCBS, cbs.vDif, cbs.vDevTrib})) {
        TDfeXmlNode g = CreateElement(QStringLiteral("gCBS"));
        g.AppendChild(AddNode(T::ctDecimal2, "W53", "vDif", 1, 15, 1, cbs.vDif, dif));
        g.AppendChild(AddNode(T::ctDecimal2, "W54", "vDevTrib", 1, 15, 1, cbs.vDevTrib, dev));
        g.AppendChild(AddNode(T::ctDecimal2, "W56", "vCBS", 1, 15, 1, cbs.vCBS, "Valor da CBS"));
        g.AppendChild(
            AddNode(T::ctDecimal2, "W56a", "vCredPres", 1, 15, 1, cbs.vCredPres, "Valor total do crédito presumido"));
        g.AppendChild(AddNode(T::ctDecimal2, "W56b", "vCredPresCondSus", 1, 15, 1, cbs.vCredPresCondSus, condSus));
        no.AppendChild(std::move(g));
    }

    const TgMono& m = t.gMono;
    // Three IBS and CBS pairs share one test: the plain single-phase values, those subject to
    // withholding and those withheld earlier. One positive amount among the six brings in all six
    // elements.
    if (AlgumPositivo(
            {m.vIBSMono, m.vCBSMono, m.vIBSMonoReten, m.vCBSMonoReten, m.vIBSMonoRet, m.vCBSMonoRet})) {
        TDfeXmlNode g = CreateElement(QStringLiteral("gMono"));
        g.AppendChild(AddNode(T::ctDecimal2, "W58", "vIBSMono", 1, 15, 1, m.vIBSMono, "Valor do IBS monofásico"));
        g.AppendChild(AddNode(T::ctDecimal2, "W59", "vCBSMono", 1, 15, 1, m.vCBSMono, "Valor da CBS monofásica"));
        g.AppendChild(AddNode(T::ctDecimal2, "W58", "vIBSMonoReten", 1, 15, 1, m.vIBSMonoReten,
                              "Valor do IBS monofásico sujeito a retenção"));
        g.AppendChild(AddNode(T::ctDecimal2, "W59", "vCBSMonoReten", 1, 15, 1, m.vCBSMonoReten,
                              "Valor total da CBS monofásica sujeita a retenção"));
        g.AppendChild(AddNode(T::ctDecimal2, "W58", "vIBSMonoRet", 1, 15, 1, m.vIBSMonoRet,
                              "Valor do IBS monofásico retido anteriormente"));
        g.AppendChild(AddNode(T::ctDecimal2, "W59", "vCBSMonoRet", 1, 15, 1, m.vCBSMonoRet,
                              "Valor da CBS monofásica retida anteriormente"));
        no.AppendChild(std::move(g));
    }

    const TgEstornoCred& e = t.gEstornoCred;
    // Either reversal is enough to open the group, and then both values are written: an IBS
    // reversal of 50.00 with no CBS one still gives two elements.
    if (AlgumPositivo({e.vIBSEstCred, e.vCBSEstCred})) {
        // Both reversal values take the layout's 15 positions; a size of 7 for the IBS one
        // would flag every reversal from 10 000.00 up.
        TDfeXmlNode g = CreateElement(QStringLiteral("gEstornoCred"));
        g.AppendChild(
            AddNode(T::ctDecimal2, "#1", "vIBSEstCred", 1, 15, 1, e.vIBSEstCred, "Valor do IBS a ser estornado"));
        g.AppendChild(
            AddNode(T::ctDecimal2, "#1", "vCBSEstCred", 1, 15, 1, e.vCBSEstCred, "Valor do CBS a ser estornado"));
        no.AppendChild(std::move(g));
    }
    return no;
}

// Builds the invoice part and the instalments, and returns an empty node when the note has
// neither. The two are independent: a note with instalments and no invoice data gets a cobr
// holding only dup elements.
TDfeXmlNode TNFeXmlWriter::EscreverCobr()
{
    const TCobr& cobr = m_nfe.cobr;
    const TFat& fat = cobr.fat;
    // A number made only of spaces counts as missing, but any positive amount is enough to write
    // fat without a number.
    const bool temFat = !fat.nFat.trimmed().isEmpty() || AlgumPositivo({fat.vOrig, fat.vDesc, fat.vLiq});
    if (!temFat && cobr.dup.Count() == 0)
        return {};

    const int versao = Versao();
    TDfeXmlNode no = CreateElement(QStringLiteral("cobr"));
    if (temFat) {
        // The invoice fields become required only when the option is on and the layout is 4.00 or
        // later. With the option on and version 310, oc is 0 and a missing field is accepted.
        const int oc = m_opcoesNFe.CamposFatObrigatorios && versao >= 400 ? 1 : 0;
        TDfeXmlNode f = CreateElement(QStringLiteral("fat"));
        f.AppendChild(AddNode(T::ctTexto, "Y03", "nFat", 1, 60, oc, fat.nFat, "Número da fatura"));
        f.AppendChild(AddNode(T::ctDecimal2, "Y04", "vOrig", 1, 15, oc, fat.vOrig, "Valor Original da Fatura"));
        f.AppendChild(AddNode(T::ctDecimal2, "Y05", "vDesc", 1, 15, oc, fat.vDesc, "Valor do desconto"));
        f.AppendChild(AddNode(T::ctDecimal2, "Y06", "vLiq", 1, 15, oc, fat.vLiq, "Valor Líquido da Fatura"));
        no.AppendChild(std::move(f));
    }
    // Number and due date of an instalment are required from 4.00 on, whatever
    // CamposFatObrigatorios says; the amount is required in every version.
    const int ocDup = versao >= 400 ? 1 : 0;
    for (int i = 0; i < cobr.dup.Count(); ++i) {
        const TDupCollectionItem& d = cobr.dup.Items(i);
        TDfeXmlNode dup = CreateElement(QStringLiteral("dup"));
        dup.AppendChild(AddNode(T::ctTexto, "Y08", "nDup", 1, 60, ocDup, d.nDup, "Número da duplicata"));
        dup.AppendChild(AddNode(T::ctData, "Y09", "dVenc", 10, 10, ocDup, d.dVenc, "Data de vencimento"));
        dup.AppendChild(AddNode(T::ctDecimal2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata"));
        no.AppendChild(std::move(dup));
    }
    // Checked after the loop and without cutting the list: 121 instalments are all written and one
    // alert is raised, while 120 raise none.
    if (cobr.dup.Count() > 120)
        AddAlert("Y07", "dup", "Numero do item", kMaximo + QStringLiteral("120"));
    return no;
}

// Writes one payment straight into destino, which is the pag element itself before 4.00 and a
// detPag from 4.00 on. EscreverPag passes comIndicador as true only in the second case, so indPag
// never reaches the older layouts.
void TNFeXmlWriter::EscreverPagamento(TDfeXmlNode& destino, const TpagCollectionItem& p, bool comIndicador)
{
    if (comIndicador)
        destino.AppendChild(AddNode(T::ctTexto, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoParaTexto(p.indPag),
                                    "Indicador da forma de pagamento"));
    destino.AppendChild(
        AddNode(T::ctTexto, "YA02", "tPag", 2, 2, 1, FormaPagamentoParaTexto(p.tPag), "Forma de Pagamento"));
    destino.AppendChild(AddNode(T::ctTexto, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento"));
    destino.AppendChild(AddNode(T::ctDecimal2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento"));
    destino.AppendChild(
        AddNode(T::ctData, "YA03a", "dPag", 10, 10, 0, p.dPag, "Data de pagamento do Documento de Arrecadação"));
    // CNPJPag and UFPag go together: if either one is filled, both are asked for as required, so
    // half a pair does not pass as complete. With both empty, neither element is attempted.
    if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
        destino.AppendChild(
            AddNode(T::ctTexto, "YA03c", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ Transacional do Pagamento"));
        destino.AppendChild(AddNode(
            T::ctTexto, "YA03d", "UFPag", 2, 2, 1, p.UFPag,
            "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido"));
    }
    // card is the last child and needs an integration type, so the method can stop here. Card data
    // in a payment with tiNaoInformado is not written. Anything added below this return would be
    // missing from those payments too.
    if (p.tpIntegra == TTipoIntegracaoPagamento::tiNaoInformado)
        return;
    TDfeXmlNode card = CreateElement(QStringLiteral("card"));
    // The only required child of card. The other details are optional, so a card payment may be
    // written with the integration type alone.
    card.AppendChild(AddNode(T::ctTexto, "YA04a", "tpIntegra", 1, 1, 1, TipoIntegracaoPagamentoParaTexto(p.tpIntegra),
                             "Tipo de Integração para pagamento"));
    card.AppendChild(AddNode(T::ctTexto, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)"));
    card.AppendChild(AddNode(T::ctTexto, "YA06", "tBand", 2, 2, 0, BandeiraCartaoParaTexto(p.tBand),
                             "Bandeira da Operadora de Cartão"));
    card.AppendChild(AddNode(T::ctTexto, "YA07", "cAut", 1, 128, 0, p.cAut, "Número da Autorização"));
    card.AppendChild(
        AddNode(T::ctTexto, "YA07a", "CNPJReceb", 14, 14, 0, p.CNPJReceb, "CNPJ do beneficiário do pagamento"));
    card.AppendChild(
        AddNode(T::ctTexto, "YA07b", "idTermPag", 0, 40, 0, p.idTermPag, "Identificador do terminal de pagamento"));
    destino.AppendChild(std::move(card));
}

// Returns a list because the shape depends on the version. Three payments give three pag elements
// before 4.00, but a single pag with three detPag children from 4.00 on. An older note without
// payments gives an empty list, while from 4.00 the list always holds exactly one node.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverPag()
{
    const TpagCollection& pag = m_nfe.pag;
    std::vector<TDfeXmlNode> lista;
    // Tested before the version split so that the limit covers both shapes. Nothing is dropped:
    // 101 payments are all written, with one alert.
    if (pag.Count() > 100)
        AddAlert("YA01", "pag", {}, kMaximo + QStringLiteral("100"));

    // In these layouts each payment is its own pag, so the method returns here and neither the
    // missing-payment alert nor vTroco applies.
    if (Versao() < 400) {
        for (int i = 0; i < pag.Count(); ++i) {
            TDfeXmlNode no = CreateElement(QStringLiteral("pag"));
            EscreverPagamento(no, pag.Items(i), false);
            lista.push_back(std::move(no));
        }
        return lista;
    }

    TDfeXmlNode no = CreateElement(QStringLiteral("pag"));
    // The layout wants at least one detPag; a note that reached the writer without payments
    // keeps its empty pag, but never silently (the sale's side writes "90" for none).
    if (pag.Count() == 0)
        AddAlert("YA01a", "detPag", QStringLiteral("Grupo Detalhamento do Pagamento"),
                 QStringLiteral("Nenhum valor informado"));
    for (int i = 0; i < pag.Count(); ++i) {
        TDfeXmlNode det = CreateElement(QStringLiteral("detPag"));
        EscreverPagamento(det, pag.Items(i), true);
        no.AppendChild(std::move(det));
    }
    // The change belongs to the whole collection, not to one payment, so it is written once after
    // the last detPag and only when above zero.
    if (pag.vTroco > Currency())
        no.AppendChild(AddNode(T::ctDecimal2, "YA09", "vTroco", 1, 15, 0, pag.vTroco, "Valor do Pagamento"));
    lista.push_back(std::move(no));
    return lista;
}

// Either the CNPJ or the seller's identifier, once it is more than spaces, opens the group, and
// then both are required. Before 4.00 the result is an empty node even if the model is filled.
TDfeXmlNode TNFeXmlWriter::EscreverInfIntermed()
{
    const TinfIntermed& i = m_nfe.infIntermed;
    if (Versao() < 400 || (i.CNPJ.trimmed().isEmpty() && i.idCadIntTran.trimmed().isEmpty()))
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("infIntermed"));
    no.AppendChild(AddNode(T::ctTexto, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação"));
    no.AppendChild(AddNode(T::ctTexto, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
                           "Nome do usuário ou identificação do perfil do vendedor no site do intermediador"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverInfRespTec()
{
    const TinfRespTec& r = m_nfe.infRespTec;
    // The CNPJ alone decides whether the group exists: a contact name, e-mail or phone without it
    // is not written. With it, all of those become required.
    if (r.CNPJ.isEmpty())
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("infRespTec"));
    no.AppendChild(AddNodeCNPJ("#82", r.CNPJ, true));
    no.AppendChild(AddNode(T::ctTexto, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada"));
    no.AppendChild(AddNode(T::ctTexto, "#084", "email", 6, 60, 1, r.email, "Endereço de E-mail"));
    no.AppendChild(AddNode(T::ctTexto, "#085", "fone", 7, 12, 1, r.fone, "Telefone"));
    // Only the hash of the code travels; the code itself stays in the configuration.
    if (IdCSRT != 0 && !CSRT.isEmpty()) {
        no.AppendChild(AddNode(T::ctInteiro, "#086", "idCSRT", 2, 2, 1, IdCSRT,
                               "Identificador do código de segurança do responsável técnico"));
        no.AppendChild(AddNode(T::ctTexto, "#087", "hashCSRT", 28, 28, 1, CalcularHashCSRT(CSRT, m_chaveAcesso),
                               "Hash do token do código de segurança do responsável técnico"));
    }
    return no;
}

// Does not test whether a protocol was received and always returns a full protNFe, so deciding
// when one is due is left to the caller.
TDfeXmlNode TNFeXmlWriter::EscreverProtNFe()
{
    const TProcNFe& p = m_nfe.procNFe;
    TDfeXmlNode no = CreateElement(QStringLiteral("protNFe"));
    no.SetAttribute(QStringLiteral("versao"), VersaoTexto());
    TDfeXmlNode inf = CreateElement(QStringLiteral("infProt"));
    // The protocol is what the tax office answered: copied as received, without checks.
    const auto filho = [&](const char* nome, const QString& valor) {
        TDfeXmlNode e = CreateElement(QString::fromLatin1(nome));
        e.SetText(valor);
        inf.AppendChild(std::move(e));
    };
    QString recebimento = DataHoraComFusoDaNota(p.dhRecbto);
    // Layouts before 3.10 take the time without an offset. An ISO date and time has 10 characters
    // for the date, 1 for the T and 8 for the time, so keeping 19 cuts off whatever follows the
    // seconds. A shorter text is left as it is.
    if (Versao() < 310)
        recebimento = recebimento.left(19);
    filho("tpAmb", TipoAmbienteParaTexto(p.tpAmb));
    filho("verAplic", p.verAplic);
    filho("chNFe", p.chNFe);
    filho("dhRecbto", recebimento);
    filho("nProt", p.nProt);
    filho("digVal", p.digVal);
    filho("cStat", QString::number(p.cStat));
    filho("xMotivo", p.xMotivo);
    no.AppendChild(std::move(inf));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverGCompraGov()
{
    const TgCompraGov& g = m_nfe.ide.gCompraGov;
    // Both enumerations must be set: if either one is still "none" the group is left out, even
    // when pRedutor has a value. The two conversions to text below therefore never receive the
    // "none" value.
    if (g.tpEnteGov == TtpEnteGov::tcgNenhum || g.tpOperGov == TtpOperGov::togNenhum)
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("gCompraGov"));
    no.AppendChild(AddNode(T::ctTexto, "B32", "tpEnteGov", 1, 1, 1, TipoEnteGovParaTexto(g.tpEnteGov),
                           "Tipo de Ente governamental"));
    no.AppendChild(AddNode(T::ctDecimal4, "B33", "pRedutor", 1, 7, 1, g.pRedutor,
                           "Percentual de redução de aliquota em compra governamental"));
    no.AppendChild(AddNode(T::ctTexto, "B34", "tpOperGov", 1, 1, 1, TipoOperGovParaTexto(g.tpOperGov),
                           "Tipo de Operação com o ente governamental"));
    return no;
}

// The returned list has no node or exactly one: all referenced keys are gathered under a single
// gPagAntecipado, with one refNFe for each item.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverGPagAntecipado()
{
    const TgPagAntecipadoCollection& lista = m_nfe.ide.gPagAntecipado;
    if (lista.Count() == 0)
        return {};
    const QString desc = QStringLiteral("Chave de acesso das NF-e referenciadas");
    // The same as more than 99, the limit named in the message: 99 keys pass and the 100th raises
    // the alert. The loop below still writes them all.
    if (lista.Count() >= 100)
        AddAlert("BB02", "refNFe", desc, kMaximo + QStringLiteral("99"));
    TDfeXmlNode no = CreateElement(QStringLiteral("gPagAntecipado"));
    for (int i = 0; i < lista.Count(); ++i)
        no.AppendChild(AddNode(T::ctTexto, "BB02", "refNFe", 44, 44, 1, lista.Items(i).refNFe, desc));
    // Filled with push_back because returning a braced list would copy the node: the elements of
    // an initializer list are const and cannot be moved from.
    std::vector<TDfeXmlNode> resultado;
    resultado.push_back(std::move(no));
    return resultado;
}

} // namespace nfe_xml
