/*
 * Fills the item lines and totals of an NF-e from a stored note. PreencherItensETotais reads the
 * parameters and the note's products once, then walks the item cursor: each line gets the shared
 * product fields, then service or goods taxes, then the tax reform group when it applies. ICMS is
 * driven by two tables that map a CST to groups of fields. TTotais gathers goods, services, PIS
 * and COFINS on the way, and Totais joins them with amounts stored on the note. Emitter, recipient
 * and environment must already be set in the document, since the parameters depend on them.
 */
#include "nfe/ItensNotaNFe.h"

#include <QHash>
#include <cmath>

#include "commerce/NCM.h"
#include "core/Exceptions.h"
#include "core/MensagensOperador.h"
#include "core/VarConst.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "nfe/Notas.h"
#include "nfe_xml/NFe.h"
#include "platform/IBSQL.h"
#include "records/Notas_Items.h"

namespace nfe {

using nfe_xml::Currency;
using nfe_xml::TCSOSNIcms;
using nfe_xml::TCSTIcms;

namespace {

constexpr int kLarguraLinha = 120;
// Serves twice: as the length at which LinhaDoProduto asks the operator, and as the cut applied in
// InformacaoAdicionalDaDescricao.
constexpr int kMaximoInfAdProd = 500;
const QString kCrLf = QStringLiteral("\r\n");

// The tolerance is absolute. The default suits amounts with four decimals; Servico passes 1e-9 so
// that a very small rate still counts as given.
bool Zero(double valor, double tolerancia = 0.0001) { return std::fabs(valor) < tolerancia; }

bool Quebravel(QChar c) { return c == u' ' || c == u'\t' || c == u'-'; }

// Breaks the text into lines of at most `largura` columns, each break placed
// after a blank, a tab or a hyphen; a word longer than a line stays whole up to
// the next such character.
QString Quebrar(const QString& texto, int largura)
{
    // Builds the result one character at a time and breaks only once the line has grown past the
    // width. With width 5, "ab cd ef" passes it at the second blank (6 columns), so the break goes
    // after the first blank, giving "ab " and "cd ef". `largura` must not be 0, as the reserve
    // divides by it.
    QString resultado;
    resultado.reserve(texto.size() + texto.size() / largura * 2 + 2);
    // Start of the current line, as a position in `resultado` and not in `texto`; the two drift
    // apart by two for each inserted break.
    qsizetype inicio = 0;
    QList<qsizetype> quebras; // positions right after a breakable character of the line
    for (QChar c : texto) {
        resultado += c;
        if (Quebravel(c))
            quebras.append(resultado.size());
        if (resultado.size() - inicio <= largura)
            continue;
        // The positions are in ascending order, so the loop keeps the last one that fits and may
        // stop at the first that does not.
        qsizetype escolhida = -1;
        for (qsizetype p : quebras) {
            if (p >= resultado.size())
                break; // the line after the break would be empty
            if (p - inicio <= largura)
                escolhida = p;
            else if (escolhida < 0) {
                // Nothing fits because the first word is longer than the line, so the break goes
                // right after that word. With width 5, an eight-letter word and its blank make a
                // first line of 9 columns.
                escolhida = p;
                break;
            } else
                break;
        }
        // No usable position yet: the line keeps growing and the test is repeated at the next
        // character.
        if (escolhida < 0)
            continue;
        // The insertion moves all later text by two, so the new line starts after the CR LF and
        // the positions kept below are shifted by the same amount. Without the shift, the next
        // break would land inside a word.
        resultado.insert(escolhida, kCrLf);
        inicio = escolhida + kCrLf.size();
        QList<qsizetype> restantes;
        for (qsizetype p : quebras) {
            if (p > escolhida)
                restantes.append(p + kCrLf.size());
        }
        quebras = restantes;
    }
    return resultado;
}

QString Numero(Currency valor) { return core::Format(QStringLiteral("%.2n"), valor.ToDouble()); }

// Puts the line break only between pieces, so the first text added to an empty field has none
// before it.
void Acrescentar(QString& infAdProd, const QString& texto)
{
    if (!infAdProd.isEmpty())
        infAdProd += kCrLf;
    infAdProd += texto;
}

// What the whole filling reads once: the company's parameters and the
// conditions of the optional groups.
struct TParametros
{
    // Taken from the emitter's CRT; it chooses the ICMS table and keeps PIS and COFINS amounts out
    // of the document.
    bool simplesNacional = false;
    bool colocarReferencia = false;
    bool equiparadaIndustria = false;
    bool totalTributos = false;
    // `reforma` decides whether the IBS/CBS groups are written at all, `reformaSomaNoItem` whether
    // their taxes also enter the item value.
    bool reforma = false;
    bool reformaSomaNoItem = false;
    double aliqCredSN = 0;
    double fat12Meses = 0;
    double limIsencaoSN = 0;
};

TParametros LerParametros(nfe_xml::TNFe& nfe, const TOpcoesItensNFe& opcoes)
{
    data::TConfig& config = data::Config();
    TParametros p;
    p.simplesNacional = nfe.Emit.CRT == nfe_xml::TRegimeTributario::crtSimplesNacional;
    p.colocarReferencia = config.GetColocarReferInfAdProd() && !opcoes.naoDestacarReferencia;
    p.equiparadaIndustria = data::Empresas().GetEquiparadaIndustria();
    // The approximate tax total is given only for a recipient without a state registration, and
    // only under method "C".
    p.totalTributos = nfe.dest.IE.trimmed().isEmpty() && config.GetMetodoLeiTransp() == QLatin1String("C");
    const core::IConfigurationPtr app = core::ConfigAplicacao();
    // Without an application configuration, or without the key in it, the reform groups count as
    // enabled.
    const bool enviarReforma =
        !app || app->GetBooleanDef(QStringLiteral("fiscal.enviar_tags_reforma_tributaria"), true);
    // Applies from 2026 on, or in any year in the test environment; the setting above can switch
    // off both cases.
    p.reforma =
        enviarReforma && (opcoes.hoje.year() > 2025 || nfe.ide.tpAmb == nfe_xml::TDfeTipoAmbiente::taHomologacao);
    // True from 2027 on, so in 2026 the groups are written while vItem stays without IBS, CBS and
    // IS.
    p.reformaSomaNoItem = opcoes.hoje.year() > 2026;
    p.aliqCredSN = config.GetAliqCredSN();
    p.fat12Meses = config.GetFat12Meses();
    p.limIsencaoSN = config.GetLimIsencaoSN();
    return p;
}

// The running totals of the note.
struct TTotais
{
    // Whole numbers keep the sums exact: 12.34 is added as 123400, so no binary rounding builds up
    // over many lines.
    int64_t mercadorias = 0; // ten-thousandths, as the model keeps them
    int64_t servicos = 0;
    int64_t pis = 0;
    int64_t cofins = 0;
};

// What the document needs of a product of the current company.
struct TProduto
{
    QString codigo, descricao, descricaoFiscal, referencia, codBarras, tipo, cest, classeServico;
    double aliquotaIss = 0;
};

// The products of the note's lines, by code, read with one statement on the note's
// transaction (a product per line would cost a statement each).
QHash<QString, TProduto> LerProdutos(TNotas& nota)
{
    // The query below and the caller's NCM lookups share the note's transaction.
    data::IniciarSeInativa(nota.GetTransaction());
    platform::TIBSQL sql(nota.GetDatabase(), nota.GetTransaction());
    // Fields are read below by position, so a column added or moved here must be matched there.
    // The inner select goes by the stored lines of the note: a line present only in memory would
    // find no product and stop the filling.
    sql.SetSQL(QStringLiteral("select p.acodproduto, p.adescricao, p.adescricao_fiscal, p.areferencia, "
                              "p.acodbarras, p.tipoproduto, p.cest, p.niss, p.class_fiscal_servico from produtos p "
                              "where p.acodempresa = :empresa and p.acodproduto in (select i.acodproduto from "
                              "notas_items i where i.nota_id = :nota)"));
    sql.ParamByName(QStringLiteral("empresa")).SetValue(core::Variant(data::EmpresaAtual()));
    sql.ParamByName(QStringLiteral("nota")).SetValue(core::Variant(nota.GetID()));
    sql.ExecQuery();
    QHash<QString, TProduto> produtos;
    for (; !sql.Eof(); sql.Next()) {
        TProduto p;
        p.codigo = core::VarToText(sql.Field(0));
        p.descricao = core::VarToText(sql.Field(1));
        p.descricaoFiscal = core::VarToText(sql.Field(2));
        p.referencia = core::VarToText(sql.Field(3));
        p.codBarras = core::VarToText(sql.Field(4));
        p.tipo = core::VarToText(sql.Field(5));
        p.cest = core::VarToText(sql.Field(6));
        // A null rate becomes 0, which is harmless for goods and is refused by Servico for a
        // service.
        p.aliquotaIss = sql.Field(7).isNull() ? 0.0 : sql.Field(7).toDouble();
        p.classeServico = core::VarToText(sql.Field(8));
        // The key is trimmed because the lookup trims the line's code too; the product's own
        // `codigo` keeps its blanks and goes to cProd as read.
        produtos.insert(p.codigo.trimmed(), p);
    }
    sql.Close();
    return produtos;
}

// The product of the line being filled, with the CEST looked up only when a
// situation asks.
class TProdutoLinha
{
public:
    // Keeps references only, so the product and the NCM object must outlive it;
    // PreencherItensETotais creates one for each goods line.
    TProdutoLinha(const TProduto& produto, commerce::TNCM& ncm) : m_produto(produto), m_ncm(ncm) {}

    // The product's own CEST wins. The NCM table is consulted only when that is blank and there is
    // an NCM code; an NCM not found gives an empty text.
    QString Cest(const QString& codigoNcm)
    {
        const QString cest = m_produto.cest.trimmed();
        if (!cest.isEmpty() || codigoNcm.isEmpty())
            return cest;
        if (m_ncm.Localizar(core::Variant(codigoNcm)))
            return m_ncm.GetCest().trimmed();
        return {};
    }

private:
    const TProduto& m_produto;
    commerce::TNCM& m_ncm;
};

// The ICMS field groups a situation writes.
enum Grupo : unsigned {
    // One bit for each group, so that a table row can combine them with | and AplicarGrupos can
    // test them one by one.
    kModBC = 1u << 0,      // modBC "3" (operation value)
    kProprios = 1u << 1,   // vBC, pICMS, vICMS
    kReducao = 1u << 2,    // pRedBC
    kModBCST = 1u << 3,    // modBCST "4" (margin)
    kST = 1u << 4,         // pMVAST, vBCST, pICMSST, vICMSST
    kSemRedBCST = 1u << 5, // pRedBCST 0
    kFCP = 1u << 6,
    kFCPST = 1u << 7,
    kZeraST = 1u << 8,     // vBCST, vICMSST, vBCFCPST, vFCPST zero
    kCest = 1u << 9,       // the line carries the CEST
    // Depends on a value that kST writes, so a row using it needs kST as well.
    kCestComST = 1u << 10, // ... when vICMSST is not zero
};

// One row of the tables below. `cst` holds the last two digits of the line's CST, and only the
// enum of the row's own regime is read; the other stays at its default.
struct TSituacaoIcms
{
    QStringView cst;
    TCSTIcms normal;
    TCSOSNIcms simples;
    unsigned grupos;
};

// To support another situation, add a row: a CST that is not listed raises in Situacao. "00"
// writes own ICMS and FCP, while "40" writes nothing besides the CST itself.
constexpr TSituacaoIcms kSituacoesNormal[] = {
    {u"00", TCSTIcms::cst00, {}, kModBC | kProprios | kFCP},
    {u"10", TCSTIcms::cst10, {}, kModBC | kProprios | kModBCST | kST | kFCP | kFCPST | kCest},
    {u"20", TCSTIcms::cst20, {}, kModBC | kProprios | kReducao | kFCP},
    {u"30", TCSTIcms::cst30, {}, kModBCST | kST | kFCPST},
    {u"40", TCSTIcms::cst40, {}, 0},
    {u"41", TCSTIcms::cst41, {}, kZeraST},
    {u"60", TCSTIcms::cst60, {}, kZeraST | kCest},
    {u"70", TCSTIcms::cst70, {}, kModBC | kProprios | kReducao | kModBCST | kST | kSemRedBCST | kFCP | kFCPST | kCest},
    {u"90", TCSTIcms::cst90, {}, kProprios | kST | kSemRedBCST | kFCP | kFCPST | kCestComST},
};

// "41" is chosen apart (CFOP and revenue) but listed so that it is known.
constexpr TSituacaoIcms kSituacoesSimples[] = {
    {u"41", {}, TCSOSNIcms::csosnVazio, 0},
    {u"40", {}, TCSOSNIcms::csosn400, 0},
    {u"60", {}, TCSOSNIcms::csosn500, kCest},
    {u"30", {}, TCSOSNIcms::csosn202, kModBCST | kST | kSemRedBCST | kCest},
    {u"90", {}, TCSOSNIcms::csosn900, kModBC | kProprios | kReducao | kModBCST | kST | kSemRedBCST | kCestComST},
};

// The reference returned points into a constant table with static lifetime, so callers may keep
// it. There is no fallback row: an unknown CST ends the filling with an exception naming the
// product.
template <std::size_t N>
const TSituacaoIcms& Situacao(const TSituacaoIcms (&tabela)[N], const QString& cst, const records::TNotas_Items& item)
{
    for (const TSituacaoIcms& s : tabela) {
        if (s.cst == cst)
            return s;
    }
    throw core::Exception(QStringLiteral("Erro: Atenção, o sistema não esta preparado para CST do produto %s: '%s'"),
                          item.GetACodProduto(), cst);
}

// Writes the groups; true when the line carries the CEST.
bool AplicarGrupos(nfe_xml::TICMS& icms, unsigned grupos, const records::TNotas_Items& item)
{
    // A group whose bit is missing leaves its fields untouched, so they keep what the document had
    // before.
    if (grupos & kModBC)
        icms.modBC = nfe_xml::TDeterminacaoBaseICMS::dbiValorOperacao;
    if (grupos & kProprios) {
        icms.vBC = item.GetVrBaseIcms();
        icms.pICMS = item.GetNPercICMS();
        icms.vICMS = item.GetVrIcms();
    }
    // The item stores the fraction of the base that remains, the document wants the percentage
    // taken off: a factor of 0.6 gives (1 - 0.6) * 100 = 40.
    if (grupos & kReducao)
        icms.pRedBC = (1 - item.GetNFatorRed()) * 100;
    if (grupos & kModBCST)
        icms.modBCST = nfe_xml::TDeterminacaoBaseICMSST::dbisMargemValorAgregado;
    if (grupos & kST) {
        icms.pMVAST = item.GetMva();
        icms.vBCST = item.GetVrBaseIcmsSt();
        icms.pICMSST = item.GetPercIcmsSt();
        icms.vICMSST = item.GetVrIcmsSt();
    }
    if (grupos & kSemRedBCST)
        icms.pRedBCST = Currency();
    if (grupos & kFCP) {
        icms.vBCFCP = item.GetVrBaseFcp();
        icms.pFCP = item.GetPercFcp();
        icms.vFCP = item.GetVrFcp();
    }
    if (grupos & kFCPST) {
        icms.vBCFCPST = item.GetVrBaseFcpSt();
        icms.pFCPST = item.GetPercFcpSt();
        icms.vFCPST = item.GetVrFcpSt();
    }
    // Runs after kST and kFCPST and would erase their amounts, so a row must not combine it with
    // them.
    if (grupos & kZeraST) {
        icms.vBCST = Currency();
        icms.vICMSST = Currency();
        icms.vBCFCPST = Currency();
        icms.vFCPST = Currency();
    }
    // Evaluated last because the second case looks at the vICMSST just written: CST "90" carries
    // the CEST with an ST amount of 5.00 and not with 0.
    return (grupos & kCest) || ((grupos & kCestComST) && icms.vICMSST != Currency());
}

bool IcmsRegimeNormal(nfe_xml::TICMS& icms, const QString& cst, const records::TNotas_Items& item)
{
    const TSituacaoIcms& s = Situacao(kSituacoesNormal, cst, item);
    icms.CST = s.normal;
    return AplicarGrupos(icms, s.grupos, item);
}

// CSOSN "101" to "103" and "300" for the exempt situation: an export, the
// revenue under the exemption limit, or the credit rate.
TCSOSNIcms CsosnIsento(nfe_xml::TICMS& icms, const records::TNotas_Items& item, const nfe_xml::TProd& prod,
                       const TParametros& p)
{
    // The order decides. An export wins over everything; then revenue below the limit, where
    // 150000 against a limit of 180000 gives 103 and exactly 180000 goes on; then the rate, where
    // zero gives 102. Only the last case writes the credit fields.
    if (item.GetCfop().startsWith(u'7'))
        return TCSOSNIcms::csosn300;
    if (p.limIsencaoSN - p.fat12Meses > 0.0001)
        return TCSOSNIcms::csosn103;
    if (Zero(p.aliqCredSN))
        return TCSOSNIcms::csosn102;
    icms.pCredSN = p.aliqCredSN;
    // The credit is taken on the value after discount: 2.5 percent of 200.00 - 20.00 gives 4.50.
    // It relies on LinhaDoProduto having set vProd and vDesc.
    icms.vCredICMSSN = p.aliqCredSN * (prod.vProd.ToDouble() - prod.vDesc.ToDouble()) / 100;
    return TCSOSNIcms::csosn101;
}

bool IcmsSimplesNacional(nfe_xml::TICMS& icms, const QString& cst, const records::TNotas_Items& item,
                         const nfe_xml::TProd& prod, const TParametros& p)
{
    const TSituacaoIcms& s = Situacao(kSituacoesSimples, cst, item);
    // csosnVazio in the table marks the situation whose code cannot be read from the CST alone.
    icms.CSOSN = s.simples == TCSOSNIcms::csosnVazio ? CsosnIsento(icms, item, prod, p) : s.simples;
    return AplicarGrupos(icms, s.grupos, item);
}

// The text depends on the FCP amounts that AplicarGrupos wrote. With both amounts zero it is
// empty, and the caller then adds nothing to infAdProd.
QString TextoFCP(const nfe_xml::TICMS& icms)
{
    QStringList partes;
    if (icms.vFCP != Currency())
        partes << core::Format(QStringLiteral("Base FCP = %s / Percentual FCP = %s / Valor FCP = %s"),
                               Numero(icms.vBCFCP), Numero(icms.pFCP), Numero(icms.vFCP));
    if (!partes.isEmpty())
        partes << QStringLiteral(" / ");
    if (icms.vFCPST != Currency())
        partes << core::Format(QStringLiteral("Base FCP ST = %s / Percentual FCP ST = %s / Valor FCP ST = %s"),
                               Numero(icms.vBCFCPST), Numero(icms.pFCPST), Numero(icms.vFCPST));
    return partes.join(u' ');
}

// PIS and COFINS are decided separately, each by its own CST: 04 and 06 to 09 carry the code
// without amounts, 05 is refused, and the others copy base, rate and value. Only values written to
// a line enter the totals, so the sums agree with the lines.
void PisCofins(nfe_xml::TImposto& imposto, const records::TNotas_Items& item, TTotais& totais)
{
    using nfe_xml::TCSTCofins;
    using nfe_xml::TCSTPIS;
    imposto.PIS.CST = nfe_xml::CSTPISDeTexto(item.GetCstPis());
    switch (imposto.PIS.CST) {
    case TCSTPIS::pis04:
    case TCSTPIS::pis06:
    case TCSTPIS::pis07:
    case TCSTPIS::pis08:
    case TCSTPIS::pis09:
        break;
    case TCSTPIS::pis05:
        throw core::Exception(QStringLiteral("Erro: Código CST PIS do item %d inválido ou não informado."),
                              item.GetItemID());
    default:
        imposto.PIS.vBC = item.GetVrBasePis();
        imposto.PIS.pPIS = item.GetPercPis();
        imposto.PIS.vPIS = item.GetVrPis();
        totais.pis += imposto.PIS.vPIS.DecimosMilesimos();
    }
    imposto.COFINS.CST = nfe_xml::CSTCofinsDeTexto(item.GetCstCofins());
    switch (imposto.COFINS.CST) {
    case TCSTCofins::cof04:
    case TCSTCofins::cof06:
    case TCSTCofins::cof07:
    case TCSTCofins::cof08:
    case TCSTCofins::cof09:
        break;
    case TCSTCofins::cof05:
        throw core::Exception(QStringLiteral("Erro: Código CST COFINS do item %s não informado."),
                              QString::number(item.GetItemID()));
    default:
        imposto.COFINS.vBC = item.GetVrBaseCofins();
        imposto.COFINS.pCOFINS = item.GetPercCofins();
        imposto.COFINS.vCOFINS = item.GetVrCofins();
        totais.cofins += imposto.COFINS.vCOFINS.DecimosMilesimos();
    }
}

void Mercadoria(nfe_xml::TDetCollectionItem& det, const records::TNotas_Items& item, const TProduto& cadastro,
                TProdutoLinha& produto, const TParametros& p, TTotais& totais)
{
    nfe_xml::TProd& prod = det.prod;
    nfe_xml::TICMS& icms = det.imposto.ICMS;
    // Added before discount, unlike the services total, which is net.
    totais.mercadorias += prod.vProd.DecimosMilesimos();

    const QString barras = cadastro.codBarras;
    const qsizetype tamanho = barras.size();
    // Judged by length only, and a barcode equal to the product code is not taken for a GTIN. A
    // 13-character barcode that differs from cProd is sent; a 10-character one gives "SEM GTIN".
    const bool gtin = (tamanho == 8 || tamanho == 12 || tamanho == 13 || tamanho == 14) && barras != prod.cProd;
    prod.cEAN = gtin ? barras : QStringLiteral("SEM GTIN");
    prod.cEANTrib = prod.cEAN;

    const QString codNcm = item.GetCodNcm();
    if (!codNcm.isEmpty())
        prod.NCM = codNcm.left(8);

    // The first character is the origin of the goods and the next two are the tax situation: "060"
    // splits into origin 0 and CST "60".
    const QString cstItem = item.GetCst();
    icms.orig = nfe_xml::OrigemMercadoriaDeTexto(cstItem.left(1));
    const QString cst = cstItem.mid(1, 2);

    const bool comCest =
        p.simplesNacional ? IcmsSimplesNacional(icms, cst, item, prod, p) : IcmsRegimeNormal(icms, cst, item);
    // Must come after the NCM is set, because the fallback search uses prod.NCM, already cut to 8
    // characters.
    if (comCest)
        prod.CEST = produto.Cest(prod.NCM);

    // Under Simples Nacional both contributions get code 99 without amounts, and the early return
    // also skips the FCP text and the NCM requirement below.
    if (p.simplesNacional) {
        det.imposto.PIS.CST = nfe_xml::TCSTPIS::pis99;
        det.imposto.COFINS.CST = nfe_xml::TCSTCofins::cof99;
        return;
    }
    const QString fcp = TextoFCP(icms);
    if (!fcp.isEmpty())
        Acrescentar(det.infAdProd, fcp);
    if (codNcm.isEmpty())
        throw core::EValidationError(
            QStringLiteral("Código NCM do produto %s não informado. Impossível obter o CST PIS/COFINS"), prod.cProd);
    PisCofins(det.imposto, item, totais);
}

void Servico(nfe_xml::TDetCollectionItem& det, const TProduto& produto, TTotais& totais)
{
    nfe_xml::TISSQN& issqn = det.imposto.ISSQN;
    // Subtracted in ten-thousandths to stay exact. A service of 100.00 with a discount of 10.00
    // has a base of 90.00, and at 5 percent an ISS of 4.50.
    issqn.vBC = Currency::DeDecimosMilesimos(det.prod.vProd.DecimosMilesimos() - det.prod.vDesc.DecimosMilesimos());
    const double aliquota = produto.aliquotaIss;
    if (Zero(aliquota, 1e-9))
        throw core::EValidationError(QStringLiteral("Erro: Percentual de ISS inválido: %s-%s"), det.prod.cProd,
                                     produto.descricao);
    issqn.vAliq = aliquota;
    issqn.vISSQN = aliquota * issqn.vBC.ToDouble() / 100;
    const QString classe = produto.classeServico.trimmed();
    if (classe.isEmpty())
        throw core::EValidationError(QStringLiteral("Erro: Classificação do serviço inválido: %s-%s"), det.prod.cProd,
                                     produto.descricao);
    issqn.cListServ = classe;
    totais.servicos += issqn.vBC.DecimosMilesimos();
}

// Runs after the goods or service step because the item value adds the PIS and COFINS written
// there.
void Reforma(nfe_xml::TDetCollectionItem& det, const records::TNotas_Items& item, const TParametros& p)
{
    nfe_xml::TIBSCBS& grupo = det.imposto.IBSCBS;
    grupo.CST = nfe_xml::CSTIBSCBSDeTexto(item.GetCstIbsCbs());
    grupo.cClassTrib = item.GetClassTribIbsCbs();
    nfe_xml::TgIBSCBS& g = grupo.gIBSCBS;
    g.vBC = item.GetVrBaseIbsCbs();
    g.gIBSUF.pIBSUF = item.GetPercIbsUf();
    g.gIBSUF.vIBSUF = item.GetVrIbsUf();
    g.gIBSMun.pIBSMun = item.GetPercIbsMun();
    g.gIBSMun.vIBSMun = item.GetVrIbsMun();
    g.vIBS = g.gIBSUF.vIBSUF + g.gIBSMun.vIBSMun;
    g.gCBS.pCBS = item.GetPercCbs();
    g.gCBS.vCBS = item.GetVrCbs();

    const nfe_xml::TProd& prod = det.prod;
    const nfe_xml::TImposto& imp = det.imposto;
    // vProd 100.00, discount 10.00, freight 5.00, PIS 1.65 and COFINS 7.60 give 104.25, with the
    // other parts at zero.
    int64_t classicos = prod.vProd.DecimosMilesimos() - prod.vDesc.DecimosMilesimos() + prod.vFrete.DecimosMilesimos() +
                        prod.vSeg.DecimosMilesimos() + prod.vOutro.DecimosMilesimos() +
                        imp.IPI.vIPI.DecimosMilesimos() + imp.PIS.vPIS.DecimosMilesimos() +
                        imp.COFINS.vCOFINS.DecimosMilesimos();
    double vItem = Currency::DeDecimosMilesimos(classicos).ToDouble();
    if (p.reformaSomaNoItem)
        vItem += g.vIBS + g.gCBS.vCBS + imp.IS.vIS;
    det.vItem = vItem;
}

// The line's product, its descriptions and amounts (steps shared by goods and
// services).
void LinhaDoProduto(nfe_xml::TDetCollectionItem& det, const records::TNotas_Items& item,
                    const TProduto& produto, const TParametros& p)
{
    nfe_xml::TProd& prod = det.prod;
    prod.nItem = item.GetItemID();
    prod.cProd = produto.codigo;

    const QString fiscal = produto.descricaoFiscal;
    // The length is measured on the whole fiscal description, before the part that repeats the
    // product's name is dropped. A refusal raises, which ends the filling of the whole note and
    // not just of this line.
    if (fiscal.size() > kMaximoInfAdProd) {
        const QString pergunta = core::Format(
            QStringLiteral(
                "Descrição maior que o máximo permitido para emissão da NF-e/NFC-e. Produto: %s. \r (Obsevação se "
                "continuar a descrição será cortada para o tamanho maximo permitido pela NF-e que é de 620 "
                "caracteres). \rDeseja continuar mesmo assim?"),
            item.GetACodProduto());
        if (!core::MensagensOperador().Perguntar(pergunta, QStringLiteral("Validar descricao de itens")))
            throw core::EOperacaoInvalida(
                QStringLiteral("Emissão cancelada: a descrição fiscal do produto %s passa de %d caracteres."),
                item.GetACodProduto(), kMaximoInfAdProd);
    }
    prod.xProd = produto.descricao;
    det.infAdProd = InformacaoAdicionalDaDescricao(prod.xProd, fiscal);
    if (p.colocarReferencia)
        Acrescentar(det.infAdProd, QStringLiteral("REF: ") + produto.referencia);

    prod.CFOP = item.GetCfop();
    prod.uCom = item.GetAUnidade();
    prod.qCom = item.GetNQtde();
    prod.vUnCom = item.GetNPreco();
    prod.vProd = item.GetNSubTotal();
    prod.uTrib = item.GetAUnidade();
    prod.qTrib = item.GetNQtde();
    prod.vUnTrib =
        prod.uTrib != prod.uCom && !Zero(item.GetNQtde()) ? item.GetNSubTotal() / item.GetNQtde() : item.GetNPreco();
    // The line's own discount plus its share of the discount given on the note.
    prod.vDesc = item.GetNValorDesc() + item.GetVrRateioDesc();
    // For a company treated as industry the IPI stays out of vOutro; for others it is added:
    // expenses of 3.00 and IPI of 2.00 give 5.00.
    prod.vOutro = p.equiparadaIndustria ? item.GetVrDespesas() : item.GetVrDespesas() + item.GetNValorIPI();
    prod.vFrete = item.GetVrFrete();
    prod.vSeg = item.GetVrSeguro();
    prod.indTot = nfe_xml::TIndicadorTotal::itSomaTotalNFe;
    prod.nFCI = item.GetNumFci();

    if (p.totalTributos)
        det.imposto.vTotTrib = item.GetVrTotImp();

    const QString anp = item.GetCodAnp().toString().trimmed();
    // The fuel group is filled only for a product with an ANP code, and a code that is not a whole
    // number is refused rather than sent as 0.
    if (!anp.isEmpty()) {
        bool ok = false;
        prod.comb.cProdANP = anp.toInt(&ok);
        if (!ok)
            throw core::EConvertError(QStringLiteral("Código ANP do produto %s inválido: '%s'"), prod.cProd, anp);
        prod.comb.descANP = item.GetDescAnp().toString();
        prod.comb.UFCons = item.GetUfConsumo().toString();
    }
}

// Draws on two sources: goods, services, PIS and COFINS come from the sums over the lines, the
// rest from amounts stored on the note. A change to how a line is computed therefore reaches only
// the first kind by itself.
void Totais(TNotas& nota, nfe_xml::TNFe& nfe, const TParametros& p, const TTotais& totais)
{
    nfe_xml::TICMSTot& icms = nfe.total.ICMSTot;
    icms.vBC = nota.GetBaseICMSNormal();
    icms.vICMS = nota.GetVrICMSNormal();
    icms.vBCST = nota.GetBaseICMSSubst();
    icms.vST = nota.GetVrICMSSubst();
    icms.vProd = Currency::DeDecimosMilesimos(totais.mercadorias);
    icms.vFrete = nota.GetValorFrete();
    icms.vSeg = nota.GetValorSeguro();
    icms.vDesc = nota.GetNValorDesc() + nota.GetNTotDescIt();
    icms.vFCP = nota.GetVrFcp();
    icms.vFCPST = nota.GetVrFcpSt();
    icms.vFCPSTRet = Currency();
    icms.vPIS = p.simplesNacional ? Currency() : Currency::DeDecimosMilesimos(totais.pis);
    icms.vCOFINS = p.simplesNacional ? Currency() : Currency::DeDecimosMilesimos(totais.cofins);
    icms.vOutro = nota.GetValorIPI() + nota.GetOutrasDespesas();
    icms.vNF = nota.GetValorContabil();
    if (p.totalTributos)
        icms.vTotTrib = nota.GetVrTotImp();

    // A note with goods only gets no ISS totals. vServ is the sum of the service lines after
    // discount, while base and tax come from the note.
    if (totais.servicos > 0) {
        nfe_xml::TISSQNtot& iss = nfe.total.ISSQNtot;
        iss.vServ = Currency::DeDecimosMilesimos(totais.servicos);
        iss.vBC = nota.GetBaseISS();
        iss.vISS = nota.GetVrISS();
        iss.vPIS = Currency();
        iss.vCOFINS = Currency();
    }

    if (p.reforma) {
        nfe_xml::TIBSCBSTot& r = nfe.total.IBSCBSTot;
        r.vBCIBSCBS = nota.GetVrBaseIbsCbs();
        r.gIBS.gIBSUF.vIBSUF = nota.GetVrIbsUf();
        r.gIBS.gIBSMun.vIBSMun = nota.GetVrIbsMun();
        r.gIBS.vIBS = nota.GetVrIbsUf() + nota.GetVrIbsMun();
        r.gCBS.vCBS = nota.GetVrCbs();
        nfe.total.vNFTot = nota.GetVrNfTot();
    }
}

} // namespace

QString InformacaoAdicionalDaDescricao(const QString& descricao, const QString& descricaoFiscal)
{
    QString resto = descricaoFiscal;
    // Drops the beginning that only repeats the product's description, ignoring case: "CAFE" and
    // "Cafe torrado 500g" leave "torrado 500g". A fiscal text that starts differently is kept
    // whole.
    if (QStringView(descricaoFiscal).left(descricao.size()).compare(descricao, Qt::CaseInsensitive) == 0)
        resto = descricaoFiscal.mid(descricao.size());
    resto = resto.trimmed();
    if (resto.isEmpty())
        return {};
    // Done before wrapping so that words on either side of an original line break stay separated
    // once the breaks are removed.
    resto.replace(kCrLf, QStringLiteral(" "));
    // The cut counts the inserted breaks, which are then removed: with four of them inside the 500
    // characters, 492 characters of text remain.
    QString cortado = Quebrar(resto, kLarguraLinha).left(kMaximoInfAdProd);
    cortado.remove(u'\r');
    cortado.remove(u'\n');
    return cortado;
}

// Stops at the first invalid line by exception; lines already added to the document are not taken
// back here.
void PreencherItensETotais(TNotas& nota, nfe_xml::TNFe& nfe, const TOpcoesItensNFe& opcoes)
{
    const TParametros p = LerParametros(nfe, opcoes);
    const QHash<QString, TProduto> produtos = LerProdutos(nota);
    commerce::TNCM ncm(nota.GetDatabase(), nota.GetTransaction());
    TTotais totais;

    records::TNotas_Items& items = nota.Items();
    // The helpers receive the cursor itself as `item` and read its current row, so none of them
    // may move it.
    items.First();
    while (!items.GetEof()) {
        const auto achado = produtos.constFind(items.GetACodProduto().trimmed());
        if (achado == produtos.cend())
            throw core::EValidationError(
                QStringLiteral("Erro: O produto %s do item %d não foi encontrado no cadastro."), items.GetACodProduto(),
                items.GetItemID());
        const TProduto& cadastro = achado.value();
        nfe_xml::TDetCollectionItem& det = nfe.det.NovoItem();
        // Has to come first: the tax steps read the cProd, vProd and vDesc set here.
        LinhaDoProduto(det, items, cadastro, p);
        // Type "3" is a service and gets ISS; any other type, including an empty one, is handled
        // as goods.
        if (cadastro.tipo == u"3")
            Servico(det, cadastro, totais);
        else {
            TProdutoLinha produto(cadastro, ncm);
            Mercadoria(det, items, cadastro, produto, p, totais);
        }
        if (p.reforma)
            Reforma(det, items, p);
        items.Next();
    }
    Totais(nota, nfe, p, totais);
}

} // namespace nfe
