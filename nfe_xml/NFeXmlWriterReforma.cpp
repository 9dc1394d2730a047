// The consumption-tax reform's groups of one item: the selective tax, IBS and CBS with their
// sub-groups, and the referenced document. Every number of these groups is a real; rates are
// always four decimals here, whatever the classic percentage format of the layout.
#include "nfe_xml/ChaveAcesso.h"
#include "nfe_xml/NFeXmlWriter.h"

namespace nfe_xml {

namespace {

using T = TTipoCampoXml;

// Shared by the three spheres of gTribRegular, with kAliquotaRegular for the rates and
// kValorTributo for the values, so the tag is what tells one description from another there.
const QString kValorTributo = QStringLiteral("Valor do Tributo");
const QString kAliquotaRegular = QStringLiteral("Valor da alíquota");
// This text, kValorReten and kQtdReten serve both gMonoReten and gMonoRet. Rewording one changes
// it in both groups: the rate and value texts are used four times, the quantity text twice.
const QString kAliquotaReten = QStringLiteral("Alíquota ad rem do imposto sujeito a retenção");
const QString kValorReten = QStringLiteral("Valor do IBS monofásico sujeito a retenção");
const QString kQtdReten = QStringLiteral("Quantidade tributada sujeita a retenção");

// The names and texts that tell one sphere (state IBS, municipal IBS, CBS) from another.
struct Esfera
{
    // The fields point at string literals, which live as long as the program, so nothing here is
    // owned or freed. The literals that carry accents are UTF-8 and go through QString::fromUtf8
    // on use.
    const char* grupo;
    const char* tagAliquota;
    const char* idAliquota;
    const char* descAliquota;
    const char* tagValor;
    const char* idValor;
    const char* descValor;
};

// The initializers are matched to the fields by position, and all seven have the same type. Two
// swapped strings would still compile and put a value under the wrong tag, so keep the order of
// the struct: group, then tag, id and text of the rate, then tag, id and text of the value.
const Esfera kIBSUF{"gIBSUF",
                    "pIBSUF",
                    "UB18",
                    "Alíquota do IBS de competência das UF",
                    "vIBSUF",
                    "UB35",
                    "Valor do IBS de competência da UF"};
const Esfera kIBSMun{"gIBSMun",
                     "pIBSMun",
                     "UB18",
                     "Alíquota do IBS de competência do Município",
                     "vIBSMun",
                     "UB35",
                     "Valor do IBS de competência da UF"};
const Esfera kCBS{"gCBS", "pCBS", "UB61", "Alíquota da CBS", "vCBS", "UB83", "Valor da CBS"};

// One sphere: rate, the deferral, refund and reduction that apply, value. A government
// purchase always states its reduction, zero or not.
TDfeXmlNode EscreverEsfera(TDfeXmlWriter& w, const Esfera& e, double aliquota, const TgDif& dif,
                           const TgDevTrib& devTrib, const TgRed& red, double valor, bool compraGov)
{
    // Children appear in the order they are appended: rate, gDif, gDevTrib, gRed, value. The
    // amounts are written as received; the taxable base is not even a parameter, so value and rate
    // must already agree when the caller passes them.
    TDfeXmlNode no = w.CreateElement(QString::fromUtf8(e.grupo));
    no.AppendChild(w.AddNode(T::ctDecimal4, e.idAliquota, e.tagAliquota, 1, 7, 1, aliquota,
                             QString::fromUtf8(e.descAliquota)));
    // The percentage alone decides. With pDif 100 and vDif 0 the group is written; with pDif 0 it
    // is left out, whatever vDif holds.
    if (dif.pDif > 0) {
        TDfeXmlNode g = w.CreateElement(QStringLiteral("gDif"));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB22", "pDif", 1, 7, 1, dif.pDif, "Percentual do diferimento"));
        g.AppendChild(w.AddNode(T::ctDecimal2, "UB23", "vDif", 1, 15, 1, dif.vDif, "Valor do Diferimento"));
        // The group is moved into its parent, so g has to be complete by now; a child appended to
        // it after this line would not reach the document. The same holds for the other groups
        // built this way.
        no.AppendChild(std::move(g));
    }
    // This group has no rate of its own, so the refunded value is the test. Zero leaves the group
    // out.
    if (devTrib.vDevTrib > 0) {
        TDfeXmlNode g = w.CreateElement(QStringLiteral("gDevTrib"));
        g.AppendChild(
            w.AddNode(T::ctDecimal2, "UB25", "vDevTrib", 1, 15, 1, devTrib.vDevTrib, "Valor do tributo devolvido"));
        no.AppendChild(std::move(g));
    }
    // Either number is enough, and then both nodes go in: a reduction of 100 percent has pAliqEfet
    // 0 and still writes the group through pRedAliq. Outside a government purchase, two zeros mean
    // no gRed.
    if (red.pRedAliq > 0 || red.pAliqEfet > 0 || compraGov) {
        TDfeXmlNode g = w.CreateElement(QStringLiteral("gRed"));
        g.AppendChild(
            w.AddNode(T::ctDecimal4, "UB27", "pRedAliq", 1, 7, 1, red.pRedAliq, "Percentual da redução de alíquota"));
        g.AppendChild(w.AddNode(
            T::ctDecimal4, "UB28", "pAliqEfet", 1, 7, 1, red.pAliqEfet,
            "Aliquota Efetiva do IBS de competência das UF que será aplicada a Base de Cálculo"));
        no.AppendChild(std::move(g));
    }
    // The sphere's value closes the group, after whichever optional groups were written. Moving it
    // up beside the rate would change the element order that the layout prescribes.
    no.AppendChild(
        w.AddNode(T::ctDecimal2, e.idValor, e.tagValor, 1, 15, 1, valor, QString::fromUtf8(e.descValor)));
    return no;
}

TDfeXmlNode EscreverGTribRegular(TDfeXmlWriter& w, const TgTribRegular& r)
{
    // Does no test of its own: EscreverGIBSCBS calls it when CSTReg is set. From then on every
    // field goes to the writer, zero rates and values included, as a rate and value pair for state
    // IBS, municipal IBS and CBS in turn.
    TDfeXmlNode no = w.CreateElement(QStringLiteral("gTribRegular"));
    no.AppendChild(w.AddNode(T::ctTexto, "#56", "CSTReg", 3, 3, 1, CSTIBSCBSParaTexto(r.CSTReg),
                             "Código da situação tributária "));
    no.AppendChild(w.AddNode(T::ctTexto, "#57", "cClassTribReg", 6, 6, 1, r.cClassTribReg,
                             "Código de Classificação Tributária do IBS e CBS"));
    no.AppendChild(w.AddNode(T::ctDecimal4, "#58", "pAliqEfetRegIBSUF", 1, 7, 1, r.pAliqEfetRegIBSUF, kAliquotaRegular));
    no.AppendChild(w.AddNode(T::ctDecimal2, "#59", "vTribRegIBSUF", 1, 15, 1, r.vTribRegIBSUF, kValorTributo));
    no.AppendChild(
        w.AddNode(T::ctDecimal4, "#60", "pAliqEfetRegIBSMun", 1, 7, 1, r.pAliqEfetRegIBSMun, kAliquotaRegular));
    no.AppendChild(w.AddNode(T::ctDecimal2, "#61", "vTribRegIBSMun", 1, 15, 1, r.vTribRegIBSMun, kValorTributo));
    no.AppendChild(w.AddNode(T::ctDecimal4, "#62", "pAliqEfetRegCBS", 1, 7, 1, r.pAliqEfetRegCBS, kAliquotaRegular));
    no.AppendChild(w.AddNode(T::ctDecimal2, "#63", "vTribRegCBS", 1, 15, 1, r.vTribRegCBS, kValorTributo));
    return no;
}

TDfeXmlNode EscreverGTribCompraGov(TDfeXmlWriter& w, const TgTribCompraGov& g)
{
    // The six numbers are passed on without a test, because the decision comes from the note's
    // header and not from the item. An item whose amounts are all zero still gets this group in a
    // government purchase.
    TDfeXmlNode no = w.CreateElement(QStringLiteral("gTribCompraGov"));
    no.AppendChild(w.AddNode(T::ctDecimal4, "#1", "pAliqIBSUF", 1, 7, 1, g.pAliqIBSUF, "Aliquota do IBS UF"));
    no.AppendChild(
        w.AddNode(T::ctDecimal2, "#1", "vTribIBSUF", 1, 15, 1, g.vTribIBSUF, "Valor da Tributação do IBS UF"));
    no.AppendChild(w.AddNode(T::ctDecimal4, "#1", "pAliqIBSMun", 1, 7, 1, g.pAliqIBSMun, "Aliquota do IBS Municipal"));
    no.AppendChild(w.AddNode(T::ctDecimal2, "#1", "vTribIBSMun", 1, 15, 1, g.vTribIBSMun,
                             "Valor da Tributação do IBS Municipal"));
    no.AppendChild(w.AddNode(T::ctDecimal4, "#1", "pAliqCBS", 1, 7, 1, g.pAliqCBS, "Aliquota do CBS"));
    no.AppendChild(w.AddNode(T::ctDecimal2, "#1", "vTribCBS", 1, 15, 1, g.vTribCBS, "Valor da Tributação do CBS"));
    return no;
}

// Builds the ordinary, percentage-based group. EscreverEsfera writes the three spheres from
// different model types, which is why their fields are unpacked here one by one. The compraGov
// flag has two effects: it forces gRed in all three spheres and adds gTribCompraGov at the end.
TDfeXmlNode EscreverGIBSCBS(TDfeXmlWriter& w, const TgIBSCBS& g, bool compraGov)
{
    TDfeXmlNode no = w.CreateElement(QStringLiteral("gIBSCBS"));
    no.AppendChild(w.AddNode(T::ctDecimal2, "UB16", "vBC", 1, 15, 1, g.vBC, "Valor da BC do ICMS"));
    const TgIBSUF& uf = g.gIBSUF;
    no.AppendChild(EscreverEsfera(w, kIBSUF, uf.pIBSUF, uf.gDif, uf.gDevTrib, uf.gRed, uf.vIBSUF, compraGov));
    const TgIBSMun& mun = g.gIBSMun;
    no.AppendChild(EscreverEsfera(w, kIBSMun, mun.pIBSMun, mun.gDif, mun.gDevTrib, mun.gRed, mun.vIBSMun, compraGov));
    // The IBS total stands between the municipal sphere and the CBS. It is read from the model,
    // not added up here: with vIBSUF 1.00 and vIBSMun 0.50, the 1.50 has to be in g.vIBS already.
    no.AppendChild(w.AddNode(T::ctDecimal2, "UB35", "vIBS", 1, 15, 1, g.vIBS, "Valor da IBS"));
    const TgCBS& cbs = g.gCBS;
    no.AppendChild(EscreverEsfera(w, kCBS, cbs.pCBS, cbs.gDif, cbs.gDevTrib, cbs.gRed, cbs.vCBS, compraGov));
    // The regular-taxation group hangs on its code, not on its amounts. With CSTReg at cstNenhum,
    // any rates or values left in gTribRegular are ignored.
    if (g.gTribRegular.CSTReg != TCSTIBSCBS::cstNenhum)
        no.AppendChild(EscreverGTribRegular(w, g.gTribRegular));
    if (compraGov)
        no.AppendChild(EscreverGTribCompraGov(w, g.gTribCompraGov));
    return no;
}

// Builds the single-phase group, taxed by quantity. The four sub-groups are tested independently,
// so an item may carry none, one or several of them, in this fixed order. Once a sub-group passes
// its test all its fields go in, the zero ones too.
TDfeXmlNode EscreverGIBSCBSMono(TDfeXmlWriter& w, const TgIBSCBSMono& m)
{
    TDfeXmlNode no = w.CreateElement(QStringLiteral("gIBSCBSMono"));
    const TgMonoPadrao& p = m.gMonoPadrao;
    // A quantity alone says nothing to tax: each group needs a rate or a value.
    if (p.adRemIBS > 0 || p.adRemCBS > 0 || p.vIBSMono > 0 || p.vCBSMono > 0) {
        TDfeXmlNode g = w.CreateElement(QStringLiteral("gMonoPadrao"));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB85", "qBCMono", 1, 15, 0, p.qBCMono, "Quantidade tributada"));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB86", "adRemIBS", 1, 7, 1, p.adRemIBS, "Alíquota ad rem do IBS"));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB87", "adRemCBS", 1, 7, 1, p.adRemCBS, "Alíqutoa ad rem da CBS"));
        g.AppendChild(w.AddNode(T::ctDecimal2, "UB88", "vIBSMono", 1, 15, 1, p.vIBSMono, "Valor do IBS monofásico"));
        g.AppendChild(w.AddNode(T::ctDecimal2, "UB89", "vCBSMono", 1, 15, 1, p.vCBSMono, "Valor da CBS monofásica"));
        no.AppendChild(std::move(g));
    }
    const TgMonoReten& r = m.gMonoReten;
    // Same rule as gMonoPadrao. A qBCMonoReten of 500 with both rates and both values at zero
    // writes nothing, while adding adRemIBSReten 0.10 brings in all five nodes.
    if (r.adRemIBSReten > 0 || r.vIBSMonoReten > 0 || r.adRemCBSReten > 0 || r.vCBSMonoReten > 0) {
        TDfeXmlNode g = w.CreateElement(QStringLiteral("gMonoReten"));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB91", "qBCMonoReten", 1, 15, 0, r.qBCMonoReten, kQtdReten));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB92", "adRemIBSReten", 1, 7, 1, r.adRemIBSReten, kAliquotaReten));
        g.AppendChild(w.AddNode(T::ctDecimal2, "UB93", "vIBSMonoReten", 1, 15, 1, r.vIBSMonoReten, kValorReten));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB92", "adRemCBSReten", 1, 7, 1, r.adRemCBSReten, kAliquotaReten));
        g.AppendChild(w.AddNode(T::ctDecimal2, "UB93", "vCBSMonoReten", 1, 15, 1, r.vCBSMonoReten, kValorReten));
        no.AppendChild(std::move(g));
    }
    const TgMonoRet& t = m.gMonoRet;
    // Same shape as gMonoReten, but with the fields of gMonoRet. The tags differ by two letters
    // and the ids and texts are identical, so check the tag when changing either block.
    if (t.adRemIBSRet > 0 || t.vIBSMonoRet > 0 || t.adRemCBSRet > 0 || t.vCBSMonoRet > 0) {
        TDfeXmlNode g = w.CreateElement(QStringLiteral("gMonoRet"));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB91", "qBCMonoRet", 1, 15, 0, t.qBCMonoRet, kQtdReten));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB92", "adRemIBSRet", 1, 7, 1, t.adRemIBSRet, kAliquotaReten));
        g.AppendChild(w.AddNode(T::ctDecimal2, "UB93", "vIBSMonoRet", 1, 15, 1, t.vIBSMonoRet, kValorReten));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB92", "adRemCBSRet", 1, 7, 1, t.adRemCBSRet, kAliquotaReten));
        g.AppendChild(w.AddNode(T::ctDecimal2, "UB93", "vCBSMonoRet", 1, 15, 1, t.vCBSMonoRet, kValorReten));
        no.AppendChild(std::move(g));
    }
    const TgMonoDif& d = m.gMonoDif;
    // The deferral has no quantity; any one of its four numbers opens the group. With pDifIBS 100
    // and the rest at zero, the CBS pair is passed along as zeros.
    if (d.pDifIBS > 0 || d.vIBSMonoDif > 0 || d.pDifCBS > 0 || d.vCBSMonoDif > 0) {
        const QString perc = QStringLiteral("Percentual do diferimento do imposto monofásico");
        TDfeXmlNode g = w.CreateElement(QStringLiteral("gMonoDif"));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB100", "pDifIBS", 1, 7, 1, d.pDifIBS, perc));
        g.AppendChild(
            w.AddNode(T::ctDecimal2, "UB101", "vIBSMonoDif", 1, 15, 1, d.vIBSMonoDif, "Valor do IBS mono diferido."));
        g.AppendChild(w.AddNode(T::ctDecimal4, "UB102", "pDifCBS", 1, 7, 1, d.pDifCBS, perc));
        g.AppendChild(
            w.AddNode(T::ctDecimal2, "UB103", "vCBSMonoDif", 1, 15, 1, d.vCBSMonoDif, "Valor do CBS Mono diferido."));
        no.AppendChild(std::move(g));
    }
    // The totals stand outside the tests above, so an item with no sub-group still yields
    // gIBSCBSMono with these two nodes. Both come from the model and are not summed from the
    // sub-groups.
    no.AppendChild(
        w.AddNode(T::ctDecimal2, "UB104", "vTotIBSMonoItem", 1, 15, 1, m.vTotIBSMonoItem, "Total de IBS Monofásico."));
    no.AppendChild(
        w.AddNode(T::ctDecimal2, "UB105", "vTotCBSMonoItem", 1, 15, 1, m.vTotCBSMonoItem, "Total da CBS Monofásica"));
    return no;
}

// A competence is a month: "yyyy-mm".
QString Competencia(const std::optional<core::DateTime>& data)
{
    // No date gives an empty text rather than a made-up month. Otherwise day and time are dropped:
    // 15 March 2026 becomes "2026-03", the seven characters that both competApur nodes ask for. In
    // Qt formats the month must be a capital MM, since a lower-case mm means minutes.
    if (!data)
        return {};
    return data->date().toString(QStringLiteral("yyyy-MM"));
}

// The caller supplies the element name, so one routine serves gIBSCredPres and gCBSCredPres. It
// does not test pCredPres; EscreverIBSCBS does that before calling.
TDfeXmlNode EscreverCredPres(TDfeXmlWriter& w, const QString& grupo, const TgIBSCBSCredPres& c)
{
    TDfeXmlNode no = w.CreateElement(grupo);
    no.AppendChild(
        w.AddNode(T::ctDecimal4, "UB57", "pCredPres", 1, 7, 1, c.pCredPres, "Percentual do Crédito Presumido"));
    // A credit under a suspensive condition replaces the plain one, never beside it.
    if (c.vCredPresCondSus > 0) {
        no.AppendChild(w.AddNode(T::ctDecimal2, "UB59", "vCredPresCondSus", 1, 15, 1, c.vCredPresCondSus,
                                 "Valor do Crédito Presumido em condição suspensiva."));
    } else {
        no.AppendChild(
            w.AddNode(T::ctDecimal2, "UB58", "vCredPres", 1, 15, 1, c.vCredPres, "Valor do Crédito Presumido"));
    }
    return no;
}

// 55 is the model number of the NF-e. Any other number gives false, including 65, the consumer
// note (NFC-e).
bool Modelo55(int mod)
{
    return mod == 55;
}

} // namespace

// Writes the code and classification first, then the amounts if the item has any. An item without
// amounts or unit still returns an IS element holding those two nodes, unlike EscreverIBSCBS,
// which can return an empty node.
TDfeXmlNode TNFeXmlWriter::EscreverIS(const TgIS& is)
{
    TDfeXmlNode no = CreateElement(QStringLiteral("IS"));
    no.AppendChild(
        AddNode(T::ctTexto, "UB03", "CSTIS", 3, 3, 1, CSTISParaTexto(is.CSTIS), "Código da situação tributária "));
    no.AppendChild(AddNode(T::ctTexto, "UB04", "cClassTribIS", 6, 6, 1, is.cClassTribIS,
                           "Código de Classificação Tributária do IBS e CBS"));
    // Unit and quantity go together: uTrib "KG" with qTrib 0, or qTrib 3 with no unit, sends both
    // nodes to the writer. Both conditions are repeated in the test below, so a unit alone also
    // gets past the early return.
    const bool temUnidade = !is.uTrib.isEmpty() || is.qTrib > 0;
    if (!(is.vBCIS > 0 || is.pIS > 0 || is.qTrib > 0 || is.vIS > 0 || !is.uTrib.isEmpty()))
        return no;
    no.AppendChild(
        AddNode(T::ctDecimal2, "UB06", "vBCIS", 1, 15, 1, is.vBCIS, "Valor da Base de Cálculo do Imposto Seletivo"));
    no.AppendChild(AddNode(T::ctDecimal2, "UB07", "pIS", 1, 5, 1, is.pIS, "Alíquota do Imposto Seletivo"));
    no.AppendChild(AddNode(T::ctDecimal2, "UB08", "pISEspec", 1, 5, 0, is.pISEspec,
                           "Alíquota específica por unidade de medida apropriada"));
    if (temUnidade) {
        no.AppendChild(AddNode(T::ctTexto, "UB09", "uTrib", 1, 6, 1, is.uTrib, "Unidade Tributável"));
        no.AppendChild(AddNode(T::ctDecimal4, "UB10", "qTrib", 1, 15, 0, is.qTrib, "Quantidade Tributável"));
    }
    no.AppendChild(AddNode(T::ctDecimal2, "UB11", "vIS", 1, 15, 1, is.vIS, "Valor do Imposto Seletivo"));
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverIBSCBS(const TIBSCBS& ibscbs)
{
    // Both the code and its classification are required. If either is missing, the method returns
    // an empty node before touching m_gerouIBSCBS, so such an item does not make the note count as
    // carrying IBS/CBS.
    if (ibscbs.CST == TCSTIBSCBS::cstNenhum || ibscbs.cClassTrib.isEmpty())
        return {};
    // Set even when the code has no tax sub-group here: the item still carries IBS/CBS, so
    // the note's totals must too.
    m_gerouIBSCBS = true;
    const bool modelo55 = Modelo55(m_nfe.ide.mod);
    const TgCompraGov& gov = m_nfe.ide.gCompraGov;
    // Read from the note's header, so it holds for all items of the note alike. The kind of entity
    // and the kind of operation must both be given; one alone does not make it a government
    // purchase.
    const bool compraGov = gov.tpEnteGov != TtpEnteGov::tcgNenhum && gov.tpOperGov != TtpOperGov::togNenhum;

    TDfeXmlNode no = CreateElement(QStringLiteral("IBSCBS"));
    no.AppendChild(
        AddNode(T::ctTexto, "UB12", "CST", 3, 3, 1, CSTIBSCBSParaTexto(ibscbs.CST), "Código da situação tributária "));
    no.AppendChild(AddNode(T::ctTexto, "UB13", "cClassTrib", 6, 6, 1, ibscbs.cClassTrib,
                           "Código de Classificação Tributária do IBS e CBS"));
    no.AppendChild(AddNode(T::ctTexto, "#3", "indDoacao", 1, 1, 0, IndicadorOpcionalParaTexto(ibscbs.indDoacao),
                           "Informar quando doação"));

    // The code picks at most one tax group. The amounts of the others are ignored even when
    // filled: with cst620, whatever gIBSCBS holds stays out. A new code must be added here, or it
    // falls to the default and gets no tax group.
    switch (ibscbs.CST) {
    case TCSTIBSCBS::cst000:
    case TCSTIBSCBS::cst200:
    case TCSTIBSCBS::cst220:
    case TCSTIBSCBS::cst510:
        no.AppendChild(EscreverGIBSCBS(*this, ibscbs.gIBSCBS, compraGov));
        break;
    case TCSTIBSCBS::cst515:
    case TCSTIBSCBS::cst550:
    case TCSTIBSCBS::cst830:
        // These three codes write their group in model 55 only. In another model the item keeps
        // the code, the classification and any of the credit groups further down.
        if (modelo55)
            no.AppendChild(EscreverGIBSCBS(*this, ibscbs.gIBSCBS, compraGov));
        break;
    case TCSTIBSCBS::cst620:
        no.AppendChild(EscreverGIBSCBSMono(*this, ibscbs.gIBSCBSMono));
        break;
    case TCSTIBSCBS::cst800:
        if (modelo55) {
            // IBS first, whatever the order the model declares them in.
            TDfeXmlNode g = CreateElement(QStringLiteral("gTransfCred"));
            g.AppendChild(AddNode(T::ctDecimal2, "UB85", "vIBS", 1, 15, 1, ibscbs.gTransfCred.vIBS, "Valor da IBS"));
            g.AppendChild(AddNode(T::ctDecimal2, "UB86", "vCBS", 1, 15, 1, ibscbs.gTransfCred.vCBS, "Valor da CBS"));
            no.AppendChild(std::move(g));
        }
        break;
    case TCSTIBSCBS::cst811:
        // An adjustment of competence is also limited to model 55. Once there, the month and both
        // values go in without a test for zero.
        if (modelo55) {
            const TgAjusteCompet& a = ibscbs.gAjusteCompet;
            TDfeXmlNode g = CreateElement(QStringLiteral("gAjusteCompet"));
            g.AppendChild(AddNode(T::ctTexto, "UB112", "competApur", 7, 7, 1, Competencia(a.competApur)));
            g.AppendChild(AddNode(T::ctDecimal2, "UB113", "vIBS", 1, 15, 1, a.vIBS, "Valor da IBS"));
            g.AppendChild(AddNode(T::ctDecimal2, "UB114", "vCBS", 1, 15, 1, a.vCBS, "Valor da CBS"));
            no.AppendChild(std::move(g));
        }
        break;
    default:
        break;
    }

    const TgEstornoCred& est = ibscbs.gEstornoCred;
    // Placed after the switch, so a reversal is written whatever the code or the model. One
    // positive value is enough for both nodes: 150,000.00 of IBS with no CBS passes the CBS as
    // zero.
    if (est.vIBSEstCred > 0 || est.vCBSEstCred > 0) {
        // Sized as its CBS twin: a reversal of 100,000 or more is as valid for IBS as for CBS.
        TDfeXmlNode g = CreateElement(QStringLiteral("gEstornoCred"));
        g.AppendChild(
            AddNode(T::ctDecimal2, "#1", "vIBSEstCred", 1, 15, 1, est.vIBSEstCred, "Valor do IBS a ser estornado"));
        g.AppendChild(
            AddNode(T::ctDecimal2, "#1", "vCBSEstCred", 1, 15, 1, est.vCBSEstCred, "Valor do CBS a ser estornado"));
        no.AppendChild(std::move(g));
    }

    const TgCredPresOper& op = ibscbs.gCredPresOper;
    const TCredPresIBSZFM& zfm = ibscbs.gCredPresIBSZFM;
    // The two presumed-credit groups exclude each other, and the one of the operation wins. If
    // cCredPres and tpCredPresIBSZFM are both set, gCredPresIBSZFM is not written. The choice
    // rests on the codes, not on the amounts.
    if (op.cCredPres != TcCredPres::cpNenhum) {
        TDfeXmlNode g = CreateElement(QStringLiteral("gCredPresOper"));
        g.AppendChild(AddNode(T::ctDecimal2, "#1", "vBCCredPres", 1, 15, 1, op.vBCCredPres,
                              "Valor da Base de Cálculo do Crédito Presumido da Operação "));
        g.AppendChild(AddNode(T::ctTexto, "#1", "cCredPres", 2, 2, 1, CredPresParaTexto(op.cCredPres),
                              "Valor do CBS a ser estornado"));
        // IBS and CBS are tested separately, each by its percentage. With neither above zero,
        // gCredPresOper holds just its base and its code; a credit value without a percentage is
        // not written.
        if (op.gIBSCredPres.pCredPres > 0)
            g.AppendChild(EscreverCredPres(*this, QStringLiteral("gIBSCredPres"), op.gIBSCredPres));
        if (op.gCBSCredPres.pCredPres > 0)
            g.AppendChild(EscreverCredPres(*this, QStringLiteral("gCBSCredPres"), op.gCBSCredPres));
        no.AppendChild(std::move(g));
    } else if (zfm.tpCredPresIBSZFM != TTpCredPresIBSZFM::tcpNenhum) {
        TDfeXmlNode g = CreateElement(QStringLiteral("gCredPresIBSZFM"));
        g.AppendChild(AddNode(T::ctTexto, "UB132", "competApur", 7, 7, 1, Competencia(zfm.competApur)));
        g.AppendChild(AddNode(T::ctTexto, "UB133", "tpCredPresIBSZFM", 1, 15, 1,
                              TipoCredPresIBSZFMParaTexto(zfm.tpCredPresIBSZFM),
                              "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do "
                              "crédito presumido na ZFM"));
        g.AppendChild(AddNode(T::ctDecimal2, "UB134", "vCredPresIBSZFM", 1, 15, 1, zfm.vCredPresIBSZFM,
                              "Valor do crédito presumido calculado sobre o saldo devedor apurado"));
        no.AppendChild(std::move(g));
    }
    return no;
}

TDfeXmlNode TNFeXmlWriter::EscreverDFeReferenciado(const TDFeReferenciado& ref)
{
    // Spaces around the key are trimmed before anything else, so a key of blanks counts as empty
    // and yields an empty node. The trimmed text is what gets both written and validated.
    const QString chave = ref.chaveAcesso.trimmed();
    if (chave.isEmpty())
        return {};
    const QString descricao = QStringLiteral("Chave de acesso do DF-e referenciado");
    TDfeXmlNode no = CreateElement(QStringLiteral("DFeReferenciado"));
    no.AppendChild(AddNode(T::ctTexto, "VB02", "chaveAcesso", 44, 44, 1, chave, descricao));
    // The result goes to AlertarSeInvalido and is not tested here, so this method has no branch
    // that leaves out the group for a bad key. The id, tag and description repeat those of the
    // node above so that the alert names the same field; change them together.
    AlertarSeInvalido(ValidarChaveAcesso(chave), "VB02", "chaveAcesso", descricao);
    no.AppendChild(AddNode(T::ctInteiro, "VB03", "nItem", 1, 3, 0, ref.nItem, "Numero do item"));
    return no;
}

} // namespace nfe_xml
