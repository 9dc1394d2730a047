// The taxes of one item besides ICMS and the reform groups: IPI, import tax, PIS and COFINS
// with their substitution forms, the service tax, the interstate sharing, and the groups the
// item and product writers place around them (returned tax, observations, presumed credit).
#include "nfe_xml/NFeXmlWriter.h"
#include "nfe_xml/ValidacoesDfe.h"

namespace nfe_xml {

namespace {

using T = TTipoCampoXml;

// Adds the raw DecimosMilesimos counts and tests the sum, so one call answers whether either
// amount of a pair is filled when neither is negative. Amounts of opposite sign cancel: 5 and -5
// give false. With one argument, the second counts as zero.
bool Positivo(Currency a, Currency b = {})
{
    return a.DecimosMilesimos() + b.DecimosMilesimos() > 0;
}

// This is not the opposite of Positivo: a negative amount fails both tests. In
// EscreverContribuicao a negative value therefore keeps the group, while in EscreverContribuicaoST
// a negative base or rate on its own does not create one.
bool Zero(Currency a)
{
    return a.DecimosMilesimos() == 0;
}

const QString kDescCST = QStringLiteral("Código da situação tributária ");
const QString kDescVBC = QStringLiteral("Valor da BC do ICMS");
const QString kDescQBCProd = QStringLiteral("BC da CIDE");
const QString kDescVAliqProd = QStringLiteral("Valor da alíquota (em reais)");

// What tells PIS from COFINS: the element names and the layout identifiers of each field.
struct Contribuicao
{
    const char* grupo;     // "PIS"
    const char* tagAliq;   // "pPIS"
    const char* tagValor;  // "vPIS"
    const char* descAliq;
    const char* descValor;
    // CST, vBC, rate, qBCProd, vAliqProd, value.
    const char* ids[6];
    const char* idMisto;   // the alert of both forms in the "other" group
    const char* descOutr;
    // The substitution group: vBC, rate, qBCProd, vAliqProd, value, sum indicator.
    const char* idsST[6];
    const char* idMistoST;
    const char* descST;
    const char* tagIndSoma;
    const char* descIndSoma;
};

// The initialiser is positional, so its order has to follow the fields of Contribuicao. The
// identifiers are listed by role and not by number, which is why Q09, the value, comes after Q10
// and Q11.
const Contribuicao kPIS{
    "PIS",
    "pPIS",
    "vPIS",
    "Alíquota do PIS (em percentual)",
    "Valor do PIS",
    {"Q06", "Q07", "Q08", "Q10", "Q11", "Q09"},
    "Q05",
    "Grupo PIS outras operações",
    {"R02", "R03", "R04", "R05", "R06", "R07"},
    "R01",
    "Grupo de PIS Substituição Tributária",
    "indSomaPISST",
    "Indica se o valor do PIS ST compõe o valor total da NF-e",
};

// Must stay parallel to kPIS, because both writers pick identifiers by array index without knowing
// which tax they are handling. Here the roles happen to run in numeric order, with the value at
// S11.
const Contribuicao kCOFINS{
    "COFINS",
    "pCOFINS",
    "vCOFINS",
    "Alíquota da COFINS (em percentual)",
    "Valor do COFINS",
    {"S06", "S07", "S08", "S09", "S10", "S11"},
    "S05",
    "Grupo COFINS outras operações",
    {"T02", "T03", "T04", "T05", "T06", "T07"},
    "T01",
    "Grupo de COFINS Substituição Tributária",
    "indSomaCOFINSST",
    "Indica se o valor da COFINS ST compõe o valor total da NF-e",
};

// Only the rate tag differs between the two taxes, so with kPIS the text names <vBC> and <pPIS>.
// The ordinary "Outr" group and the substitution group share this message.
QString MensagemMisto(const Contribuicao& c)
{
    return QStringLiteral("As TAG <vBC> e <%1> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>")
        .arg(QString::fromUtf8(c.tagAliq));
}

// The values of one PIS or COFINS group, read from either model class.
struct ValoresContribuicao
{
    // The code as text; FormaDoCST parses it as a number, and the list of exceptions in
    // EscreverContribuicao compares it as a string, so the leading zero of "04" matters.
    QString cst;
    // EscreverPIS and EscreverCOFINS fill these by position. All five share one type, so swapping
    // two of them would still compile and would put amounts under the wrong tags.
    Currency vBC, aliquota, valor, qBCProd, vAliqProd;
};

// The same amounts in the same positional order as ValoresContribuicao, without a CST, since the
// form of a substitution group follows from which amounts are filled. EscreverPISST and
// EscreverCOFINSST build it.
struct ValoresST
{
    Currency vBC, aliquota, valor, qBCProd, vAliqProd;
    TIndicadorSomaST indSoma;
};

// Each form matches the suffix of the inner element: grupo plus Aliq, Qtde, NT or Outr, as in
// PISAliq or COFINSNT.
enum class FormaContribuicao { Aliq, Qtde, NT, Outr };

// Picks the form by numeric range: "01" and "02" go by rate, "03" by quantity, "04" to "09" carry
// the CST alone, and higher codes such as "49" or "99" use the "other" group. The tests run in
// ascending order, so each one relies on the earlier ones having failed.
FormaContribuicao FormaDoCST(const QString& cst)
{
    // toInt gives 0 for text that is not a number, including an empty string, and 0 falls into the
    // rate form.
    const int n = cst.toInt();
    if (n <= 2)
        return FormaContribuicao::Aliq;
    if (n == 3)
        return FormaContribuicao::Qtde;
    if (n <= 9)
        return FormaContribuicao::NT;
    return FormaContribuicao::Outr;
}

// Writes the ordinary PIS or COFINS group: an outer element named after the tax, holding one inner
// element whose name and fields follow from the CST. Returns an empty node when the group is left
// out, which EscreverImposto hands to AppendChild without testing it.
TDfeXmlNode EscreverContribuicao(TDfeXmlWriter& w, const TFormatoPercentual& fp, const Contribuicao& c,
                                 const ValoresContribuicao& v, int modelo)
{
    static const QStringList kSempre = {"04", "05", "06", "07", "08", "09", "49", "99"};
    // Model 55 gets the group even when each amount is zero. For other models an all-zero group is
    // dropped unless its CST is in kSempre: with zeros throughout, "01" yields nothing while "07"
    // is still written.
    if (modelo != 55 && Zero(v.vBC) && Zero(v.aliquota) && Zero(v.valor) && Zero(v.qBCProd) && Zero(v.vAliqProd) &&
        !kSempre.contains(v.cst))
        return {};

    const QString grupo = QString::fromUtf8(c.grupo);
    // These lambdas put off the AddNode calls, so just the fields of the chosen form are built.
    // The element order in the XML is the order in which the switch below calls them, not the
    // order in which they are defined here.
    const auto cst = [&] { return w.AddNode(T::ctTexto, c.ids[0], "CST", 2, 2, 1, v.cst, kDescCST); };
    const auto vBC = [&] { return w.AddNode(T::ctDecimal2, c.ids[1], "vBC", 1, 15, 1, v.vBC, kDescVBC); };
    const auto aliq = [&] {
        return w.AddNode(fp.Tipo, c.ids[2], c.tagAliq, 1, fp.TamanhoMaximo, 1, v.aliquota,
                         QString::fromUtf8(c.descAliq));
    };
    const auto qBC = [&] { return w.AddNode(T::ctDecimal4, c.ids[3], "qBCProd", 1, 16, 1, v.qBCProd, kDescQBCProd); };
    const auto vAliq = [&] {
        return w.AddNode(T::ctDecimal4, c.ids[4], "vAliqProd", 1, 15, 1, v.vAliqProd, kDescVAliqProd);
    };
    const auto valor = [&] {
        return w.AddNode(T::ctDecimal2, c.ids[5], c.tagValor, 1, 15, 1, v.valor, QString::fromUtf8(c.descValor));
    };

    TDfeXmlNode sub;
    switch (FormaDoCST(v.cst)) {
    case FormaContribuicao::Aliq:
        sub = w.CreateElement(grupo + QStringLiteral("Aliq"));
        sub.AppendChild(cst());
        sub.AppendChild(vBC());
        sub.AppendChild(aliq());
        sub.AppendChild(valor());
        break;
    case FormaContribuicao::Qtde:
        sub = w.CreateElement(grupo + QStringLiteral("Qtde"));
        sub.AppendChild(cst());
        sub.AppendChild(qBC());
        sub.AppendChild(vAliq());
        sub.AppendChild(valor());
        break;
    case FormaContribuicao::NT:
        sub = w.CreateElement(grupo + QStringLiteral("NT"));
        sub.AppendChild(cst());
        break;
    case FormaContribuicao::Outr: {
        // One positive amount of the pair is enough to choose the quantity form. When both are
        // zero the group falls back to base and rate, so a CST of 99 with no amounts still gets a
        // zero vBC and a zero rate.
        const bool porQuantidade = Positivo(v.qBCProd, v.vAliqProd);
        // The alert does not stop the writing. With both pairs filled, the quantity pair wins and
        // the base and rate are left out of the XML, so the alert is the trace of what was
        // dropped.
        if (porQuantidade && Positivo(v.vBC, v.aliquota))
            w.AddAlert(c.idMisto, grupo + QStringLiteral("Outr"), QString::fromUtf8(c.descOutr), MensagemMisto(c));
        sub = w.CreateElement(grupo + QStringLiteral("Outr"));
        sub.AppendChild(cst());
        if (porQuantidade) {
            sub.AppendChild(qBC());
            sub.AppendChild(vAliq());
        } else {
            sub.AppendChild(vBC());
            sub.AppendChild(aliq());
        }
        sub.AppendChild(valor());
        break;
    }
    }
    // The inner element is moved into its parent, so sub must not be used after this point.
    TDfeXmlNode no = w.CreateElement(grupo);
    no.AppendChild(std::move(sub));
    return no;
}

// Writes the substitution group, PISST or COFINSST, with its fields directly under it and no inner
// element. Unlike the ordinary group, it is left out for each model when neither pair of amounts
// is positive.
TDfeXmlNode EscreverContribuicaoST(TDfeXmlWriter& w, const TFormatoPercentual& fp, const Contribuicao& c,
                                   const ValoresST& v, int versao)
{
    const QString grupo = QString::fromUtf8(c.grupo) + QStringLiteral("ST");
    const bool porQuantidade = Positivo(v.qBCProd, v.vAliqProd);
    const bool porAliquota = Positivo(v.vBC, v.aliquota);
    if (!porQuantidade && !porAliquota) {
        // A value with neither base nor quantity has no form the layout takes; say so rather
        // than lose it without a word.
        if (Positivo(v.valor)) {
            w.AddAlert(c.idMistoST, grupo, QString::fromUtf8(c.descST),
                       QStringLiteral("Valor informado sem base de cálculo nem quantidade; grupo não gerado"));
        }
        return {};
    }
    // As in the "other" group, the quantity form takes precedence and the base and rate are not
    // written; the alert reports the conflict and processing goes on.
    if (porQuantidade && porAliquota)
        w.AddAlert(c.idMistoST, grupo, QString::fromUtf8(c.descST), MensagemMisto(c));

    TDfeXmlNode no = w.CreateElement(grupo);
    if (porQuantidade) {
        // The idsST indexes follow the roles listed in Contribuicao: 2 and 3 for quantity, 0 and 1
        // for base and rate, 4 for the value. For PIS the quantity therefore carries R04.
        no.AppendChild(w.AddNode(T::ctDecimal4, c.idsST[2], "qBCProd", 1, 16, 1, v.qBCProd, kDescQBCProd));
        no.AppendChild(w.AddNode(T::ctDecimal4, c.idsST[3], "vAliqProd", 1, 15, 1, v.vAliqProd, kDescVAliqProd));
    } else {
        no.AppendChild(w.AddNode(T::ctDecimal2, c.idsST[0], "vBC", 1, 15, 1, v.vBC, kDescVBC));
        no.AppendChild(w.AddNode(fp.Tipo, c.idsST[1], c.tagAliq, 1, fp.TamanhoMaximo, 1, v.aliquota,
                                 QString::fromUtf8(c.descAliq)));
    }
    no.AppendChild(
        w.AddNode(T::ctDecimal2, c.idsST[4], c.tagValor, 1, 15, 1, v.valor, QString::fromUtf8(c.descValor)));
    // The sum indicator needs both a layout version of 400 or later and a value set by the caller.
    // isNenhum means that none was given, and the element is then omitted.
    if (versao >= 400 && v.indSoma != TIndicadorSomaST::isNenhum) {
        no.AppendChild(w.AddNode(T::ctTexto, c.idsST[5], c.tagIndSoma, 1, 1, 1, IndSomaSTParaTexto(v.indSoma),
                                 QString::fromUtf8(c.descIndSoma)));
    }
    return no;
}

// Lists the taxed codes and treats the rest as not taxed, so a value added to TCSTIPI lands in the
// IPINT form unless it is added here. EscreverIPI uses it twice: to skip the group by option and
// to choose between IPINT and IPITrib.
bool IPINaoTributado(TCSTIPI cst)
{
    switch (cst) {
    case TCSTIPI::ipi00:
    case TCSTIPI::ipi49:
    case TCSTIPI::ipi50:
    case TCSTIPI::ipi99:
        return false;
    default:
        return true;
    }
}

// Subitems per item of the national list of services of the municipal service tax (items 1 to
// 40, with the sub-items added up to 2021), so "01.09" exists and "01.10" does not. Only read
// when the caller asks for the check, which the note list leaves off.
constexpr int kSubitensServico[] = {9, 1, 5, 23, 9, 6, 22, 2, 3, 10, 5, 17, 5, 14, 18, 2, 25, 1, 1, 3,
                                    1, 1, 1, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Splits the code into hundreds and remainder: 109 is item 1, subitem 9, which the table accepts,
// while 110 asks for subitem 10 of an item that has 9 and is refused. Zero, which toInt also
// yields for unreadable text, is refused as item 0.
bool ServicoDaLista(int codigo)
{
    const int item = codigo / 100;
    const int subitem = codigo % 100;
    // The item range has to be tested before the table is read; the short circuit keeps item 0 or
    // 41 from indexing outside the array.
    return item >= 1 && item <= static_cast<int>(std::size(kSubitensServico)) && subitem >= 1 &&
           subitem <= kSubitensServico[item - 1];
}

// Builds one observation with its name as an attribute and its text as a child element.
// EscreverObsItem calls it for both kinds, passing the element name and the identifiers used in
// alerts.
TDfeXmlNode EscreverObs(TDfeXmlWriter& w, const QString& nome, const TobsItem& obs, const char* idCampo,
                        const char* idTexto)
{
    TDfeXmlNode no = w.CreateElement(nome);
    no.SetAttribute(QStringLiteral("xCampo"), obs.xCampo);
    // The base checks elements only; the attribute is checked here.
    const qsizetype tamanho = obs.xCampo.trimmed().size();
    const QString desc = QStringLiteral("Identificação do Campo");
    // The length is taken after trimming, so a name made only of blanks is reported as missing.
    // Either alert leaves the node in place, and the attribute was already set with the untrimmed
    // text.
    if (tamanho > 20)
        w.AddAlert(idCampo, "xCampo", desc, QStringLiteral("Tamanho maior que o máximo permitido"));
    else if (tamanho == 0)
        w.AddAlert(idCampo, "xCampo", desc, QStringLiteral("Nenhum valor informado"));
    no.AppendChild(w.AddNode(T::ctTexto, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Conteúdo do Campo"));
    return no;
}

} // namespace

// Assembles the whole imposto element by appending the groups in output order, so moving a call
// moves the group in the XML. The writers called here decide for themselves whether they have
// something to write, except for the interstate sharing and IS, which are tested here first.
TDfeXmlNode TNFeXmlWriter::EscreverImposto(int indice)
{
    const TImposto& imp = m_nfe.det.Items(indice).imposto;
    const int versao = Versao();
    TDfeXmlNode no = CreateElement(QStringLiteral("imposto"));
    no.AppendChild(
        AddNode(T::ctDecimal2, "M02", "vTotTrib", 1, 15, 0, imp.vTotTrib, "Valor Aproximado Total de Tributos"));

    const TFinalidadeNFe fin = m_nfe.ide.finNFe;
    // Credit and debit notes skip the older taxes altogether: their imposto holds vTotTrib, IS
    // when it is set, and whatever EscreverIBSCBS returns.
    if (fin != TFinalidadeNFe::fnCredito && fin != TFinalidadeNFe::fnDebito) {
        // An item counts as a service when its ISSQN tax situation is set or, above version 300,
        // when it has a service code. At exactly 300 a service code alone is not enough, and the
        // item takes the ICMS branch.
        const bool servico = imp.ISSQN.cSitTrib != TSituacaoTributariaISSQN::ISSQNcSitTribVazio ||
                             (versao > 300 && !imp.ISSQN.cListServ.isEmpty());
        if (servico) {
            // A service item has ISSQN in place of ICMS and II, but from version 300 it may carry
            // IPI too, placed before ISSQN.
            if (versao >= 300)
                no.AppendChild(EscreverIPI(indice));
            no.AppendChild(EscreverISSQN(indice));
        } else {
            no.AppendChild(EscreverICMS(indice));
            no.AppendChild(EscreverIPI(indice));
            no.AppendChild(EscreverII(indice));
        }
        no.AppendChild(EscreverPIS(indice));
        no.AppendChild(EscreverPISST(indice));
        no.AppendChild(EscreverCOFINS(indice));
        no.AppendChild(EscreverCOFINSST(indice));
        // The partition percentage alone decides on this group. EscreverICMSUFDest has no test of
        // its own, so the other sharing amounts are not written while this one is zero.
        if (Positivo(imp.ICMSUFDest.pICMSInterPart))
            no.AppendChild(EscreverICMSUFDest(indice));
    }
    if (imp.IS.CSTIS != TCSTIS::cstisNenhum)
        no.AppendChild(EscreverIS(imp.IS));
    no.AppendChild(EscreverIBSCBS(imp.IBSCBS));
    return no;
}

// Filters out the cases with no IPI, writes the common fields, and then closes with either IPINT,
// which holds just the CST, or IPITrib with the amounts.
TDfeXmlNode TNFeXmlWriter::EscreverIPI(int indice)
{
    const TIPI& ipi = m_nfe.det.Items(indice).imposto.IPI;
    if (m_nfe.ide.mod != 55)
        return {};
    // With the option off, an item whose CST is not taxed has no IPI element at all, even if cEnq
    // or other fields are filled.
    if (!m_opcoesNFe.GerarIPINaoTributado && IPINaoTributado(ipi.CST))
        return {};
    // Recognises an IPI nobody filled in: ipi00 with no cEnq and zero amounts. Setting cEnq alone
    // is enough to have the group written, with zero base and rate. The test has to look at the
    // model's cEnq, before 999 stands in for an empty one below.
    if (ipi.cEnq.isEmpty() && ipi.CST == TCSTIPI::ipi00 && Zero(ipi.vBC) && Zero(ipi.qUnid) && Zero(ipi.vUnid) &&
        Zero(ipi.pIPI) && Zero(ipi.vIPI))
        return {};

    TDfeXmlNode no = CreateElement(QStringLiteral("IPI"));
    // The class field belongs to layouts before 400; from there on the value is ignored even when
    // the model has one.
    if (Versao() < 400) {
        no.AppendChild(AddNode(T::ctTexto, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
                               "Classe de enquadramento do IPI para Cigarros e Bebidas"));
    }
    no.AppendChild(AddNode(T::ctTexto, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
                           "CNPJ do produtor da mercadoria, quando diferente do emitente"));
    no.AppendChild(AddNode(T::ctTexto, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo"));
    no.AppendChild(AddNode(T::ctInteiro, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle"));
    // The default belongs to the output: the model keeps what the caller gave it.
    const QString cEnq = ipi.cEnq.isEmpty() ? QStringLiteral("999") : ipi.cEnq;
    no.AppendChild(AddNode(T::ctTexto, "O06", "cEnq", 3, 3, 1, cEnq, "Código de Enquadramento Legal do IPI"));

    const QString cst = CSTIPIParaTexto(ipi.CST);
    if (IPINaoTributado(ipi.CST)) {
        TDfeXmlNode nt = CreateElement(QStringLiteral("IPINT"));
        nt.AppendChild(AddNode(T::ctTexto, "O09", "CST", 2, 2, 1, cst, kDescCST));
        no.AppendChild(std::move(nt));
        return no;
    }

    // The same rule as for PIS and COFINS: the per-unit pair wins over base and rate, and filling
    // both raises an alert without stopping the group.
    const bool porUnidade = Positivo(ipi.qUnid, ipi.vUnid);
    if (porUnidade && Positivo(ipi.vBC, ipi.pIPI)) {
        AddAlert("O07", "IPITrib", "IPI Tributável",
                 "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    }
    TDfeXmlNode trib = CreateElement(QStringLiteral("IPITrib"));
    trib.AppendChild(AddNode(T::ctTexto, "O09", "CST", 2, 2, 1, cst, kDescCST));
    if (porUnidade) {
        trib.AppendChild(AddNode(T::ctDecimal4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                                 "Quantidade total na unidade padrão para tributação (somente para os produtos "
                                 "tributados por unidade)"));
        trib.AppendChild(AddNode(T::ctDecimal4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável"));
    } else {
        trib.AppendChild(AddNode(T::ctDecimal2, "O10", "vBC", 1, 15, 1, ipi.vBC, kDescVBC));
        trib.AppendChild(AddNode(m_formatoPercentual.Tipo, "O13", "pIPI", 1, m_formatoPercentual.TamanhoMaximo, 1,
                                 ipi.pIPI, "Alíquota do IPI"));
    }
    trib.AppendChild(AddNode(T::ctDecimal2, "O14", "vIPI", 1, 15, 1, ipi.vIPI,
                             "Valor do Imposto sobre Produtos Industrializados"));
    no.AppendChild(std::move(trib));
    return no;
}

// Import tax is written when one of its four amounts is positive, or when the CFOP begins with 3.
// An item with CFOP 3102 and no amounts thus gets an II group full of zeros, while one with 5102
// gets none.
TDfeXmlNode TNFeXmlWriter::EscreverII(int indice)
{
    const TDetCollectionItem& det = m_nfe.det.Items(indice);
    const TII& ii = det.imposto.II;
    if (!Positivo(ii.vBC) && !Positivo(ii.vDespAdu) && !Positivo(ii.vII) && !Positivo(ii.vIOF) &&
        !det.prod.CFOP.startsWith(u'3'))
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("II"));
    no.AppendChild(AddNode(T::ctDecimal2, "P02", "vBC", 1, 15, 1, ii.vBC, kDescVBC));
    no.AppendChild(AddNode(T::ctDecimal2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras"));
    no.AppendChild(AddNode(T::ctDecimal2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação"));
    no.AppendChild(
        AddNode(T::ctDecimal2, "P04", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras"));
    return no;
}

// Maps the PIS model class onto the shared structure and leaves the rules to EscreverContribuicao.
// The braces are positional: CST, base, rate, value, quantity, amount per unit.
TDfeXmlNode TNFeXmlWriter::EscreverPIS(int indice)
{
    const TPIS& p = m_nfe.det.Items(indice).imposto.PIS;
    return EscreverContribuicao(*this, m_formatoPercentual, kPIS,
                                {CSTPISParaTexto(p.CST), p.vBC, p.pPIS, p.vPIS, p.qBCProd, p.vAliqProd}, m_nfe.ide.mod);
}

TDfeXmlNode TNFeXmlWriter::EscreverCOFINS(int indice)
{
    const TCOFINS& c = m_nfe.det.Items(indice).imposto.COFINS;
    return EscreverContribuicao(*this, m_formatoPercentual, kCOFINS,
                                {CSTCofinsParaTexto(c.CST), c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd},
                                m_nfe.ide.mod);
}

// Passes the layout version where EscreverPIS passes the document model, because the substitution
// form depends on the version for its sum indicator and does not look at the model.
TDfeXmlNode TNFeXmlWriter::EscreverPISST(int indice)
{
    const TPISST& p = m_nfe.det.Items(indice).imposto.PISST;
    return EscreverContribuicaoST(*this, m_formatoPercentual, kPIS,
                                  {p.vBC, p.pPIS, p.vPIS, p.qBCProd, p.vAliqProd, p.indSomaPISST}, Versao());
}

TDfeXmlNode TNFeXmlWriter::EscreverCOFINSST(int indice)
{
    const TCOFINSST& c = m_nfe.det.Items(indice).imposto.COFINSST;
    return EscreverContribuicaoST(*this, m_formatoPercentual, kCOFINS,
                                  {c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd, c.indSomaCOFINSST}, Versao());
}

// Writes the service tax, whose field set changes with the layout: cSitTrib from 200 up to but not
// including 300, and the deduction, withholding and incentive fields from 310.
TDfeXmlNode TNFeXmlWriter::EscreverISSQN(int indice)
{
    const TISSQN& s = m_nfe.det.Items(indice).imposto.ISSQN;
    // The tax situation is not among these tests. An item that EscreverImposto took for a service
    // through cSitTrib alone gets no ISSQN group if the amounts, the municipality and the service
    // code are empty.
    if (!Positivo(s.vBC) && !Positivo(s.vAliq) && !Positivo(s.vISSQN) && s.cMunFG < 1 && s.cListServ.isEmpty())
        return {};
    const int versao = Versao();
    const TFormatoPercentual& fp = m_formatoPercentual;
    TDfeXmlNode no = CreateElement(QStringLiteral("ISSQN"));
    no.AppendChild(AddNode(T::ctDecimal2, "U02", "vBC", 1, 15, 1, s.vBC, "Valor da Base de Cálculo do ISSQN"));
    no.AppendChild(AddNode(fp.Tipo, "U03", "vAliq", 1, fp.TamanhoMaximo, 1, s.vAliq, "Alíquota"));
    no.AppendChild(AddNode(T::ctDecimal2, "U04", "vISSQN", 1, 15, 1, s.vISSQN,
                           "Valor do Imposto sobre Serviço de Qualquer Natureza"));
    no.AppendChild(AddNode(T::ctInteiro, "U05", "cMunFG", 7, 7, 1, s.cMunFG, "Código do Município FG"));
    // AddNode is given the length limits, seven digits here; the municipality code itself is
    // checked by this separate call, after the node has been added.
    AlertarSeInvalido(ValidarMunicipio(s.cMunFG), "U05", "cMunFG", "Código do Município FG");

    const bool desde310 = versao >= 310;
    // From 310 the code has exactly five characters, the dot included, as in "14.01"; earlier
    // layouts take three or four digits without a dot, as in "1401".
    no.AppendChild(AddNode(T::ctTexto, "U06", "cListServ", desde310 ? 5 : 3, desde310 ? 5 : 4, 1, s.cListServ,
                           "Lista Prestação de Serviços"));
    // An empty code skips the list check. Otherwise "14.01" loses its dot by position, becomes
    // 1401 and is looked up as item 14, subitem 1.
    if (m_opcoesNFe.ValidarCodigoServico && !s.cListServ.isEmpty()) {
        // From 3.10 the code is written "01.02", which stands for item 102.
        const QString texto = desde310 ? s.cListServ.mid(0, 2) + s.cListServ.mid(3, 2) : s.cListServ;
        AlertarSeInvalido(ServicoDaLista(texto.toInt()), "U06", "cListServ", "Lista Prestação de Serviços");
    }
    if (versao >= 200 && versao < 300) {
        no.AppendChild(AddNode(T::ctTexto, "U07", "cSitTrib", 1, 1, 1, CSituacaoISSQNParaTexto(s.cSitTrib),
                               "Código de Tributação do ISSQN"));
    }
    if (desde310) {
        no.AppendChild(AddNode(T::ctDecimal2, "U07", "vDeducao", 1, 15, 0, s.vDeducao, "Valor da Dedução"));
        no.AppendChild(AddNode(T::ctDecimal2, "U08", "vOutro", 1, 15, 0, s.vOutro, "Valor Outras Deduções"));
        no.AppendChild(
            AddNode(T::ctDecimal2, "U09", "vDescIncond", 1, 15, 0, s.vDescIncond, "Valor Desconto Incondicionado"));
        no.AppendChild(
            AddNode(T::ctDecimal2, "U10", "vDescCond", 1, 15, 0, s.vDescCond, "Valor Desconto Condicionado"));
        no.AppendChild(AddNode(T::ctDecimal2, "U12", "vISSRet", 1, 15, 0, s.vISSRet, "Valor Retenção ISS"));
        no.AppendChild(AddNode(T::ctTexto, "U13", "indISS", 1, 1, 1, IndISSParaTexto(s.indISS),
                               "Indicador da Exigibilidade do ISS"));
        no.AppendChild(AddNode(T::ctTexto, "U14", "cServico", 1, 20, 0, s.cServico, "Código do Serviço"));
        no.AppendChild(AddNode(T::ctInteiro, "U15", "cMun", 1, 7, 0, s.cMun, "Código IBGE do município"));
        no.AppendChild(AddNode(T::ctInteiro, "U16", "cPais", 1, 4, 0, s.cPais, "Código do País"));
        no.AppendChild(AddNode(T::ctTexto, "U17", "nProcesso", 1, 30, 0, s.nProcesso, "Número do Processo"));
        no.AppendChild(AddNode(T::ctTexto, "U18", "indIncentivo", 1, 1, 1, IndicadorIncentivoParaTexto(s.indIncentivo),
                               "Indicador de Incentivo Fiscal"));
    }
    return no;
}

// Writes the interstate sharing without checking whether there is anything to share;
// EscreverImposto calls it just for a positive pICMSInterPart.
TDfeXmlNode TNFeXmlWriter::EscreverICMSUFDest(int indice)
{
    const TICMSUFDest& u = m_nfe.det.Items(indice).imposto.ICMSUFDest;
    const TFormatoPercentual& fp = m_formatoPercentual;
    const QString descBC = QStringLiteral("Valor da BC do ICMS na UF do destinatário");
    TDfeXmlNode no = CreateElement(QStringLiteral("ICMSUFDest"));
    no.AppendChild(AddNode(T::ctDecimal2, "NA03", "vBCUFDest", 1, 15, 1, u.vBCUFDest, descBC));
    if (Versao() >= 400)
        no.AppendChild(AddNode(T::ctDecimal2, "NA04", "vBCFCPUFDest", 1, 15, 1, u.vBCFCPUFDest, descBC));
    no.AppendChild(AddNode(fp.Tipo, "NA05", "pFCPUFDest", 1, fp.TamanhoMaximo, 1, u.pFCPUFDest,
                           "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza"));
    no.AppendChild(AddNode(fp.Tipo, "NA07", "pICMSUFDest", 1, fp.TamanhoMaximo, 1, u.pICMSUFDest,
                           "Alíquota interna da UF do destinatário"));
    // The interstate rate has a fixed type and a limit of five characters, whereas the other
    // percentages in this group follow m_formatoPercentual.
    no.AppendChild(AddNode(T::ctDecimal2, "NA09", "pICMSInter", 1, 5, 1, u.pICMSInter,
                           "Alíquota interestadual das UF envolvidas"));
    no.AppendChild(AddNode(fp.Tipo, "NA11", "pICMSInterPart", 1, fp.TamanhoMaximo, 1, u.pICMSInterPart,
                           "Percentual provisório de partilha entre os Estados"));
    no.AppendChild(AddNode(T::ctDecimal2, "NA13", "vFCPUFDest", 1, 15, 1, u.vFCPUFDest,
                           "Valor do ICMS realtivo ao Fundo de Combate à Pobreza"));
    no.AppendChild(AddNode(T::ctDecimal2, "NA15", "vICMSUFDest", 1, 15, 1, u.vICMSUFDest,
                           "Valor do ICMS de partilha para a UF do destinatário"));
    no.AppendChild(AddNode(T::ctDecimal2, "NA17", "vICMSUFRemet", 1, 15, 1, u.vICMSUFRemet,
                           "Valor do ICMS de partilha para a UF do remetente"));
    return no;
}

// Builds the returned-tax group unconditionally, zeros included, so the decision to include it
// rests with the caller. The amounts come from the item itself and not from its imposto.
TDfeXmlNode TNFeXmlWriter::EscreverImpostoDevol(int indice)
{
    const TDetCollectionItem& det = m_nfe.det.Items(indice);
    TDfeXmlNode no = CreateElement(QStringLiteral("impostoDevol"));
    no.AppendChild(
        AddNode(T::ctDecimal2, "U51", "pDevol", 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida"));
    // This IPI element shares its name with the one from EscreverIPI but holds just the returned
    // value, and it sits inside impostoDevol.
    TDfeXmlNode ipi = CreateElement(QStringLiteral("IPI"));
    ipi.AppendChild(AddNode(T::ctDecimal2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido"));
    no.AppendChild(std::move(ipi));
    return no;
}

// The text decides whether an observation exists: one with a field name but no text is left out
// without an alert. With neither text present the obsItem wrapper is omitted as well, and
// otherwise obsCont comes before obsFisco.
TDfeXmlNode TNFeXmlWriter::EscreverObsItem(int indice)
{
    const TDetCollectionItem& det = m_nfe.det.Items(indice);
    const bool cont = !det.obsCont.xTexto.isEmpty();
    const bool fisco = !det.obsFisco.xTexto.isEmpty();
    if (!cont && !fisco)
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("obsItem"));
    if (cont)
        no.AppendChild(EscreverObs(*this, QStringLiteral("obsCont"), det.obsCont, "VA03", "VA04"));
    if (fisco)
        no.AppendChild(EscreverObs(*this, QStringLiteral("obsFisco"), det.obsFisco, "VA06", "VA07"));
    return no;
}

// Returns a list because gCred repeats, one node per entry in the order of the collection; the
// caller places them. An empty collection gives an empty vector.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverCredPresumido(int indice)
{
    const TCredPresumidoCollection& lista = m_nfe.det.Items(indice).prod.gCred;
    const TFormatoPercentual& fp = m_formatoPercentual;
    std::vector<TDfeXmlNode> nos;
    for (int i = 0; i < lista.Count(); ++i) {
        const TCredPresumidoCollectionItem& c = lista.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("gCred"));
        no.AppendChild(AddNode(T::ctTexto, "I05h", "cCredPresumido", 8, 10, 1, c.cCredPresumido,
                               "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item"));
        no.AppendChild(AddNode(fp.Tipo, "I05i", "pCredPresumido", 1, fp.TamanhoMaximo, 1, c.pCredPresumido,
                               "Percentual do Crédito Presumido"));
        no.AppendChild(
            AddNode(T::ctDecimal2, "I05j", "vCredPresumido", 1, 15, 1, c.vCredPresumido, "Valor do Crédito Presumido"));
        nos.push_back(std::move(no));
    }
    // Checked after the loop, so the excess is reported once and nothing is cut: five entries give
    // five nodes and a single alert.
    if (lista.Count() > 4) {
        AddAlert("I05g", "gCred", "Grupo de Crédito Presumido",
                 "Número de ocorrências maior que o máximo permitido - Máximo 4");
    }
    return nos;
}

} // namespace nfe_xml
