// The items of the note: one `det` per item, its product group `prod` with the specialised
// groups (vehicle, medicine, weapon, fuel), the import and export details and the batches,
// then the item's taxes by the tax writers.
#include <QDate>

#include "nfe_xml/ChaveAcesso.h"
#include "nfe_xml/NFeXmlWriter.h"
#include "nfe_xml/ValidacoesDfe.h"

namespace nfe_xml {

namespace {

using T = TTipoCampoXml;

// The trailing space matters: AlertarLimite appends the bare number, giving for instance "...
// Máximo 990".
const QString kMaximo = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");
// Description shared by the list-length alerts, origComb excepted. The text is the same for items,
// batches, weapons and so on, so the id and tag passed next to it are what tell the lists apart.
const QString kNumeroItem = QStringLiteral("Numero do item");
// GTINEscrito produces this text and ValidarGTIN skips it. Both must use the same constant, or the
// placeholder would be reported as a code with letters in it.
const QString kSemGTIN = QStringLiteral("SEM GTIN");
// The one cProdANP value for which EscreverComb writes pGLP, pGNn, pGNi and vPart.
constexpr int kProdutoGLP = 210203001;

// Presence test for amounts: zero and negative values both count as not filled, so a group gated
// by it is left out for either.
bool Positivo(Currency valor)
{
    return valor.DecimosMilesimos() > 0;
}

// Empty when the GTIN passes; otherwise the message that says why. Every GS1 prefix is taken,
// since the published ranges change and a refused valid code would stop a sale.
QString ProblemaGTIN(const QString& gtin)
{
    // Compares with the plain digits 0 to 9 instead of using QChar's wider digit test, because the
    // sum below subtracts u'0' and needs a result between 0 and 9.
    for (QChar c : gtin) {
        if (c < u'0' || c > u'9')
            return QStringLiteral("Código GTIN inválido, o código GTIN deve conter somente números.");
    }
    // Runs before any indexing: with at least 8 characters left, both n - 1 and n - 2 are valid
    // positions.
    const qsizetype n = gtin.size();
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return QStringLiteral("Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.");
    int soma = 0;
    // Weights 3 and 1 alternate leftwards from the digit before the check digit.
    for (qsizetype i = n - 2, peso = 3; i >= 0; --i, peso = 4 - peso)
        soma += (gtin[i].unicode() - u'0') * static_cast<int>(peso);
    // For 96385074 the sum is 7*3 + 0*1 + 5*3 + 8*1 + 3*3 + 6*1 + 9*3 = 86, and 10 - 6 gives 4,
    // the last digit. The outer remainder covers sums that end in zero: 12345670 sums to 60, where
    // 10 - 0 must become 0 and not 10.
    const int digito = (10 - soma % 10) % 10;
    if (digito != gtin[n - 1].unicode() - u'0')
        return QStringLiteral("Código GTIN inválido.");
    return {};
}

} // namespace

// The comparison is strict, so a list of exactly the limit passes: 990 items raise nothing, 991
// raise one alert. Callers run it once after their loop, which keeps it to a single alert per list
// however far the limit is exceeded.
void TNFeXmlWriter::AlertarLimite(qsizetype quantidade, int limite, const QString& id, const QString& tag,
                                  const QString& descricao)
{
    if (quantidade > limite)
        AddAlert(id, tag, descricao, kMaximo + QString::number(limite));
}

// Builds one det per item in list order. The part writers get the position in the list, not the
// item, and look the item up again in m_nfe.det, so the collection must not change while this
// runs. The order of the AppendChild calls is the order of the elements in the XML; moving one
// changes the document.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverDet()
{
    std::vector<TDfeXmlNode> lista;
    const TDetCollection& itens = m_nfe.det;
    for (int i = 0; i < itens.Count(); ++i) {
        const TDetCollectionItem& det = itens.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("det"));
        // The number comes from the model and not from the loop, so a list numbered from 2 is
        // written as 2, 3 and so on. Only the index i may be passed to the part writers.
        no.SetAttribute(QStringLiteral("nItem"), QString::number(det.prod.nItem));
        no.AppendChild(EscreverProd(i));
        no.AppendChild(EscreverImposto(i));
        // A return percentage of zero or less leaves the whole impostoDevol group out. The test
        // sits here, so the decision to call that writer depends on pDevol alone.
        if (Positivo(det.pDevol))
            no.AppendChild(EscreverImpostoDevol(i));
        no.AppendChild(AddNode(T::ctTexto, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
                               "Informações adicionais do Produto"));
        no.AppendChild(EscreverObsItem(i));
        no.AppendChild(AddNode(T::ctDecimal2, "V01", "vItem", 1, 15, 0, det.vItem, "Valor total do Item"));
        no.AppendChild(EscreverDFeReferenciado(det.DFeReferenciado));
        lista.push_back(std::move(no));
    }
    // Counts the items and does not look at their nItem values; a single item numbered 991 raises
    // nothing here.
    AlertarLimite(itens.Count(), 990, "H02", "nItem", kNumeroItem);
    return lista;
}

QString TNFeXmlWriter::GTINEscrito(const QString& gtin) const
{
    const QString limpo = gtin.trimmed();
    const TIde& ide = m_nfe.ide;
    if (limpo.isEmpty() && Versao() >= 400 && ide.dhEmi && HoraDaNota(ide.dhEmi).date() > QDate(2018, 12, 1))
        return kSemGTIN;
    return gtin;
}

// Checks the value as it will be written, after GTINEscrito. A blank code and the placeholder are
// both accepted; anything else goes trimmed through ProblemaGTIN, whose message becomes the alert.
// The element itself is written by the caller whatever the result.
void TNFeXmlWriter::ValidarGTIN(const QString& gtin, const char* id, const char* tag, const QString& descricao)
{
    const QString limpo = gtin.trimmed();
    if (limpo.isEmpty() || limpo == kSemGTIN)
        return;
    const QString problema = ProblemaGTIN(limpo);
    if (!problema.isEmpty())
        AddAlert(id, tag, descricao, problema);
}

// Writes the product group in layout order, so each call's place is part of the result. Fields
// that depend on the layout version are chosen by comparing hundredths, for example 400 for 4.00.
// Validations only add alerts next to the element just written; none of them stops the group or
// changes a value.
TDfeXmlNode TNFeXmlWriter::EscreverProd(int indice)
{
    const int versao = Versao();
    const TProd& p = m_nfe.det.Items(indice).prod;
    TDfeXmlNode no = CreateElement(QStringLiteral("prod"));

    // "SEM GTIN" and the homologation description go to the output only: the note keeps
    // what the shop typed, so a second writing starts from the same model.
    const QString cEAN = GTINEscrito(p.cEAN);
    const QString cEANTrib = GTINEscrito(p.cEANTrib);
    // The first written item, whatever its number: a list numbered from 2 still gets it.
    const bool homologacao = indice == 0 && m_nfe.ide.mod == 65 &&
                             m_nfe.ide.tpAmb == TDfeTipoAmbiente::taHomologacao;
    // Replaces the text only for the first item of a model 65 note in the homologation
    // environment; the following items and other models keep their own description.
    const QString xProd = homologacao ? kDescricaoHomologacao : p.xProd;

    // In these calls the two numbers after the tag bound the size of the content, and the next one
    // marks the element as required (1) or optional (0). The id names the layout field and is what
    // an alert points to.
    no.AppendChild(AddNode(T::ctTexto, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço"));
    const QString descEAN = QStringLiteral("Código de Barra do Item");
    no.AppendChild(AddNode(T::ctTexto, "I03", "cEAN", 0, 14, 1, cEAN, descEAN));
    ValidarGTIN(cEAN, "I03", "cEAN", descEAN);
    no.AppendChild(AddNode(T::ctTexto, "I03a", "cBarra", 3, 30, 0, p.cBarra, "Código de Barras próprio ou de terceiros"));
    no.AppendChild(AddNode(T::ctTexto, "I04", "xProd", 1, 120, 1, xProd, "Descrição do Produto ou Serviço"));
    // NCM becomes required from layout 2.00; before that it is optional.
    no.AppendChild(AddNode(T::ctTexto, "I05", "NCM", 2, 8, versao >= 200 ? 1 : 0, p.NCM, "Código NCM"));
    // The range-for keeps the returned vector alive until the loop ends, so its nodes can be moved
    // out one by one. The same pattern is used for the other lists below.
    for (TDfeXmlNode& nve : EscreverNVE(indice))
        no.AppendChild(std::move(nve));

    // CEST is reduced to digits first, so a typed 28.038.00 becomes 2803800 and fits the fixed
    // size of 7. The emptiness test below works on this reduced text.
    const QString cest = SoDigitos(p.CEST);
    const QString descCEST = QStringLiteral("Código Identificador da Substitução Tributária");
    // From 4.00 the CEST opens a small run of its own: indEscala and CNPJFab are written only when
    // there is a CEST, even if the model has them filled. Earlier layouts have the CEST alone, as
    // an optional field under another id.
    if (versao >= 400) {
        if (!cest.isEmpty()) {
            no.AppendChild(AddNode(T::ctTexto, "I05c", "CEST", 7, 7, 1, cest, descCEST));
            no.AppendChild(AddNode(T::ctTexto, "I05d", "indEscala", 1, 1, 0, IndEscalaParaTexto(p.indEscala),
                                   "Indicador de Escala de Produção"));
            no.AppendChild(AddNode(T::ctTexto, "I05e", "CNPJFab", 14, 14, 0, p.CNPJFab,
                                   "CNPJ do Fabricante da Mercadoria"));
        }
        // Outside the CEST test on purpose of order only: cBenef and the presumed credits follow
        // the CEST run but do not depend on it.
        no.AppendChild(AddNode(T::ctTexto, "I05f", "cBenef", 8, 10, 0, p.cBenef,
                               "Código de Benefício Fiscal na UF aplicado ao item"));
        for (TDfeXmlNode& cred : EscreverCredPresumido(indice))
            no.AppendChild(std::move(cred));
    } else {
        no.AppendChild(AddNode(T::ctTexto, "I05w", "CEST", 7, 7, 0, cest, descCEST));
    }
    no.AppendChild(AddNode(T::ctTexto, "I06", "tpCredPresIBSZFM", 1, 1, 0,
                           TipoCredPresIBSZFMParaTexto(p.tpCredPresIBSZFM),
                           "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito "
                           "presumido na ZFM"));
    no.AppendChild(AddNode(T::ctTexto, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI"));
    // Punctuation is dropped, so 5.102 is written as 5102, the four digits the field takes.
    no.AppendChild(AddNode(T::ctDigitos, "I08", "CFOP", 4, 4, 1, SoDigitos(p.CFOP), "CFOP"));
    no.AppendChild(AddNode(T::ctTexto, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial"));
    no.AppendChild(AddNode(T::ctDecimal4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade Comercial"));
    // The unit price format is a member rather than a constant, and vUnTrib below uses the same
    // one. It must hold its value for this writing before the items are written, so both unit
    // prices come out with the same number of decimals.
    no.AppendChild(AddNode(m_formatoValorUnitario, "I10a", "vUnCom", 0, 21, 1, p.vUnCom,
                           "Valor Unitário de Comercialização"));
    no.AppendChild(AddNode(T::ctDecimal2, "I11", "vProd", 0, 15, 1, p.vProd,
                           "Valor Total Bruto dos Produtos ou Serviços"));
    const QString descEANTrib = QStringLiteral("Código de Barra do Item Tributação");
    no.AppendChild(AddNode(T::ctTexto, "I12", "cEANTrib", 0, 14, 1, cEANTrib, descEANTrib));
    ValidarGTIN(cEANTrib, "I12", "cEANTrib", descEANTrib);
    no.AppendChild(AddNode(T::ctTexto, "I12a", "cBarraTrib", 3, 30, 0, p.cBarraTrib,
                           "Código de Barras próprio ou de terceiros (Tributação)"));
    no.AppendChild(AddNode(T::ctTexto, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável"));
    no.AppendChild(AddNode(T::ctDecimal4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade Tributável"));
    no.AppendChild(AddNode(m_formatoValorUnitario, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib,
                           "Valor unitário de Tributação"));
    no.AppendChild(AddNode(T::ctDecimal2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor Total do Frete"));
    no.AppendChild(AddNode(T::ctDecimal2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor Total do Seguro"));
    no.AppendChild(AddNode(T::ctDecimal2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do desconto"));
    no.AppendChild(AddNode(T::ctDecimal2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras Despesas Acessórias"));
    if (versao >= 200) {
        no.AppendChild(AddNode(T::ctTexto, "I17b", "indTot", 1, 1, 1, IndTotParaTexto(p.indTot),
                               "Indicador de soma no total da NFe"));
    }
    // Written only for an explicit yes; the other values of the indicator leave the element out
    // instead of writing a negative.
    if (versao >= 400 && p.indBemMovelUsado == TIndicadorOpcional::ioSim) {
        no.AppendChild(AddNode(T::ctTexto, "I17c", "indBemMovelUsado", 1, 1, 1,
                               IndicadorOpcionalParaTexto(p.indBemMovelUsado),
                               "Indicador de fornecimento de bem móvel usado"));
    }
    for (TDfeXmlNode& di : EscreverDI(indice))
        no.AppendChild(std::move(di));
    for (TDfeXmlNode& exp : EscreverDetExport(indice))
        no.AppendChild(std::move(exp));
    no.AppendChild(AddNode(T::ctTexto, "I30", "xPed", 1, 15, 0, p.xPed, "Pedido"));
    const QString descItemPed = QStringLiteral("Item do Pedido de Compra da DI – adição");
    // A typed "12A" gives "12", which differs from the trimmed original and raises the alert
    // below. " 12 " also gives "12", but trimming makes the two equal, so outer spaces alone raise
    // nothing.
    const QString itemPed = SoDigitos(p.nItemPed);
    no.AppendChild(AddNode(T::ctTexto, "I31", "nItemPed", 1, 6, 0, itemPed, descItemPed));
    // Only the digits fit the element: a number typed with letters is written changed, so say so.
    AlertarSeInvalido(itemPed == p.nItemPed.trimmed(), "I31", "nItemPed", descItemPed);
    no.AppendChild(AddNode(T::ctTexto, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de Controle da FCI"));
    // Batches have their own rastro group only from 4.00. In earlier layouts the batch number,
    // quantity and dates are written by EscreverMed inside each med.
    if (versao >= 400) {
        for (TDfeXmlNode& r : EscreverRastro(indice))
            no.AppendChild(std::move(r));
    }

    // The layout takes one of these groups per item; every filled one is still written.
    const int especificos = (p.veicProd.chassi.trimmed().isEmpty() ? 0 : 1) + (p.med.Count() > 0 ? 1 : 0) +
                            (p.arma.Count() > 0 ? 1 : 0) + (p.comb.cProdANP > 0 ? 1 : 0) +
                            (p.nRECOPI.trimmed().isEmpty() ? 0 : 1);
    // Each kind adds at most 1, whatever its length: three weapons alone count 1 and pass, three
    // weapons and one medicine count 2 and raise the alert. The conditions for chassi and cProdANP
    // repeat those by which EscreverVeicProd and EscreverComb decide to write, so keep them in
    // step.
    if (especificos > 1) {
        AddAlert("I01", "prod", QStringLiteral("Detalhamento Específico de Produtos"),
                 QStringLiteral("Informe apenas um dos grupos veicProd, med, arma, comb ou nRECOPI"));
    }
    no.AppendChild(EscreverVeicProd(indice));
    for (TDfeXmlNode& m : EscreverMed(indice))
        no.AppendChild(std::move(m));
    for (TDfeXmlNode& a : EscreverArma(indice))
        no.AppendChild(std::move(a));
    no.AppendChild(EscreverComb(indice));
    const QString descRECOPI = QStringLiteral("Número do RECOPI");
    no.AppendChild(AddNode(T::ctTexto, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, descRECOPI));
    // The number is optional, so the format check runs only on a filled one.
    if (!p.nRECOPI.trimmed().isEmpty())
        AlertarSeInvalido(ValidarNumeroRECOPI(p.nRECOPI), "L109", "nRECOPI", descRECOPI);
    return no;
}

// Each entry is written and checked on its own, so two bad codes give two alerts, plus one for the
// list if it has more than 8.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverNVE(int indice)
{
    std::vector<TDfeXmlNode> lista;
    const TNVECollection& nves = m_nfe.det.Items(indice).prod.NVE;
    const QString desc = QStringLiteral("Nomenclatura de Valor Aduaneiro e Estatística");
    for (int i = 0; i < nves.Count(); ++i) {
        const QString& nve = nves.Items(i).NVE;
        lista.push_back(AddNode(T::ctTexto, "I05a", "NVE", 6, 6, 0, nve, desc));
        AlertarSeInvalido(ValidarNVE(nve), "I05a", "NVE", desc);
    }
    AlertarLimite(nves.Count(), 8, "I05a", "NVE", kNumeroItem);
    return lista;
}

// Each import declaration becomes a DI holding its own additions. The transport, intermediation
// and third-party fields sit between the clearance date and the exporter, and exist only from
// 3.00.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverDI(int indice)
{
    const int versao = Versao();
    std::vector<TDfeXmlNode> lista;
    const TDICollection& dis = m_nfe.det.Items(indice).prod.DI;
    for (int i = 0; i < dis.Count(); ++i) {
        const TDICollectionItem& di = dis.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("DI"));
        const QString descDI = QStringLiteral("Numero do Documento de Importação DI/DSI/DA");
        no.AppendChild(AddNode(T::ctTexto, "I19", "nDI", 1, 15, 1, di.nDI, descDI));
        // Two forms of the number are accepted, and the alert comes only when both checks refuse
        // it.
        AlertarSeInvalido(ValidarNumeroDI(di.nDI) || ValidarNumeroDIComDigito(di.nDI), "I19", "nDI", descDI);
        no.AppendChild(AddNode(T::ctData, "I20", "dDI", 10, 10, 1, di.dDI, "Data de registro da DI/DSI/DA"));
        no.AppendChild(AddNode(T::ctTexto, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço"));
        const QString descUF = QStringLiteral("Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
        no.AppendChild(AddNode(T::ctTexto, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, descUF));
        AlertarSeInvalido(ValidarUF(di.UFDesemb), "I22", "UFDesemb", descUF);
        no.AppendChild(AddNode(T::ctData, "I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do Desembaraço Aduaneiro"));
        if (versao >= 300) {
            no.AppendChild(AddNode(T::ctTexto, "I23a", "tpViaTransp", 2, 2, 1, ViaTranspParaTexto(di.tpViaTransp),
                                   "Via de Transporte Internacional"));
            // The AFRMM amount is required when the goods came by sea and optional for the other
            // transport routes.
            const bool maritima = di.tpViaTransp == TViaTransporte::tvMaritima;
            no.AppendChild(AddNode(T::ctDecimal2, "I23b", "vAFRMM", 0, 15, maritima ? 1 : 0, di.vAFRMM,
                                   "Valor da AFRMM"));
            no.AppendChild(AddNode(T::ctTexto, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioParaTexto(di.tpIntermedio),
                                   "Forma de Importação"));
            no.AppendChild(AddNodeCNPJCPF("I23d", "I23d1", di.CNPJ, 0, true));
            no.AppendChild(AddNode(T::ctTexto, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF"));
            // The third party's state is optional, unlike UFDesemb above, so only a filled one is
            // checked.
            if (!di.UFTerceiro.trimmed().isEmpty())
                AlertarSeInvalido(ValidarUF(di.UFTerceiro), "I23e", "UFTerceiro", QStringLiteral("Sigla da UF"));
        }
        no.AppendChild(AddNode(T::ctTexto, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador"));
        for (TDfeXmlNode& adi : EscreverAdi(di))
            no.AppendChild(std::move(adi));
        lista.push_back(std::move(no));
    }
    AlertarLimite(dis.Count(), 100, "I18", "DI", kNumeroItem);
    return lista;
}

// Takes the declaration itself instead of an index, because its caller already holds it. The limit
// of 999 is therefore counted per DI: two declarations with 600 additions each raise no alert.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverAdi(const TDICollectionItem& di)
{
    std::vector<TDfeXmlNode> lista;
    for (int i = 0; i < di.adi.Count(); ++i) {
        const TAdiCollectionItem& a = di.adi.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("adi"));
        no.AppendChild(AddNode(T::ctInteiro, "I26", "nAdicao", 1, 3, 0, a.nAdicao, "Numero da Adição"));
        no.AppendChild(AddNode(T::ctInteiro, "I27", "nSeqAdic", 1, 3, 1, a.nSeqAdic,
                               "Numero seqüencial do item dentro da adição"));
        no.AppendChild(AddNode(T::ctTexto, "I28", "cFabricante", 1, 60, 1, a.cFabricante, "Fabricante"));
        no.AppendChild(AddNode(T::ctDecimal2, "I29", "vDescDI", 0, 15, 0, a.vDescDI,
                               "Valor do desconto do item da DI – adição"));
        const QString descDraw = QStringLiteral("Número do Drawback");
        no.AppendChild(AddNode(T::ctTexto, "I29a", "nDraw", 9, 20, 0, a.nDraw, descDraw));
        // A drawback number is checked only when filled, as the element is optional.
        if (!a.nDraw.trimmed().isEmpty())
            AlertarSeInvalido(ValidarNumeroDrawback(a.nDraw), "I29a", "nDraw", descDraw);
        lista.push_back(std::move(no));
    }
    AlertarLimite(di.adi.Count(), 999, "I25", "adi", kNumeroItem);
    return lista;
}

// One detExport per entry, holding an optional drawback number and, when there is an indirect
// export, the nested exportInd.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverDetExport(int indice)
{
    std::vector<TDfeXmlNode> lista;
    const TdetExportCollection& exps = m_nfe.det.Items(indice).prod.detExport;
    for (int i = 0; i < exps.Count(); ++i) {
        const TdetExportCollectionItem& e = exps.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("detExport"));
        const QString descDraw = QStringLiteral("Número do Drawback");
        no.AppendChild(AddNode(T::ctTexto, "I51", "nDraw", 9, 20, 0, e.nDraw, descDraw));
        if (!e.nDraw.trimmed().isEmpty())
            AlertarSeInvalido(ValidarNumeroDrawback(e.nDraw), "I51", "nDraw", descDraw);
        // Either the export registration or the note key is enough to open exportInd, and inside
        // it both are required and both are checked. A qExport without either of them does not
        // open the group and is not written.
        if (!e.nRE.trimmed().isEmpty() || !e.chNFe.trimmed().isEmpty()) {
            TDfeXmlNode ind = CreateElement(QStringLiteral("exportInd"));
            const QString descRE = QStringLiteral("Número do Registro de Exportação");
            ind.AppendChild(AddNode(T::ctTexto, "I53", "nRE", 12, 12, 1, e.nRE, descRE));
            AlertarSeInvalido(ValidarNumeroRE(e.nRE), "I53", "nRE", descRE);
            const QString descChave = QStringLiteral("Chave de acesso das NF-e referenciadas");
            ind.AppendChild(AddNode(T::ctDigitos, "I54", "chNFe", 44, 44, 1, SoDigitos(e.chNFe), descChave));
            AlertarSeInvalido(ValidarChaveAcesso(e.chNFe), "I54", "chNFe", descChave);
            ind.AppendChild(AddNode(T::ctDecimal4, "I55", "qExport", 0, 15, 1, e.qExport, "Qtde Exportada"));
            no.AppendChild(std::move(ind));
        }
        lista.push_back(std::move(no));
    }
    AlertarLimite(exps.Count(), 500, "I50", "detExport", kNumeroItem);
    return lista;
}

// Called by EscreverProd only from 4.00, so it makes no version test of its own. The limit of 500
// applies to each item separately.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverRastro(int indice)
{
    std::vector<TDfeXmlNode> lista;
    const TRastroCollection& lotes = m_nfe.det.Items(indice).prod.rastro;
    for (int i = 0; i < lotes.Count(); ++i) {
        const TRastroCollectionItem& r = lotes.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("rastro"));
        no.AppendChild(AddNode(T::ctTexto, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento"));
        no.AppendChild(AddNode(T::ctDecimal3, "I82", "qLote", 0, 11, 1, r.qLote,
                               "Quantidade de produto no Lote do medicamento"));
        no.AppendChild(AddNode(T::ctData, "I83", "dFab", 10, 10, 1, r.dFab, "Data de fabricação"));
        no.AppendChild(AddNode(T::ctData, "I84", "dVal", 10, 10, 1, r.dVal, "Data de validade"));
        no.AppendChild(AddNode(T::ctTexto, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação"));
        lista.push_back(std::move(no));
    }
    AlertarLimite(lotes.Count(), 500, "I80", "rastro", kNumeroItem);
    return lista;
}

// The chassis decides whether the item is a vehicle: with a blank one nothing is written, even if
// other vehicle fields are filled. With one present the group is written in full, in layout order.
TDfeXmlNode TNFeXmlWriter::EscreverVeicProd(int indice)
{
    const TveicProd& v = m_nfe.det.Items(indice).prod.veicProd;
    if (v.chassi.trimmed().isEmpty())
        return {};
    const bool v200 = Versao() >= 200;
    TDfeXmlNode no = CreateElement(QStringLiteral("veicProd"));
    no.AppendChild(AddNode(T::ctTexto, "J02", "tpOp", 1, 1, 1, TipoOperacaoVeiculoParaTexto(v.tpOp), "Tipo da operação"));
    no.AppendChild(AddNode(T::ctTexto, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi"));
    no.AppendChild(AddNode(T::ctTexto, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo"));
    no.AppendChild(AddNode(T::ctTexto, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor"));
    no.AppendChild(AddNode(T::ctTexto, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor"));
    // Same model field under two tag names: CM3 before 2.00 and cilin from then on. The id J07
    // stays, and CMKG/CMT below follows the same scheme.
    no.AppendChild(AddNode(T::ctTexto, "J07", v200 ? "cilin" : "CM3", 4, 4, 1, v.cilin, "Cilindradas"));
    no.AppendChild(AddNode(T::ctTexto, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)"));
    no.AppendChild(AddNode(T::ctTexto, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)"));
    no.AppendChild(AddNode(T::ctTexto, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série"));
    no.AppendChild(AddNode(T::ctTexto, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível"));
    no.AppendChild(AddNode(T::ctTexto, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor"));
    no.AppendChild(AddNode(T::ctTexto, "J13", v200 ? "CMT" : "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração"));
    no.AppendChild(AddNode(T::ctTexto, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos"));
    no.AppendChild(AddNode(T::ctInteiro, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação"));
    no.AppendChild(AddNode(T::ctInteiro, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação"));
    no.AppendChild(AddNode(T::ctTexto, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura"));
    no.AppendChild(AddNode(T::ctInteiro, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo"));
    no.AppendChild(AddNode(T::ctInteiro, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo"));
    no.AppendChild(AddNode(T::ctTexto, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN"));
    no.AppendChild(AddNode(T::ctTexto, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoParaTexto(v.condVeic),
                           "Condições do Veículo"));
    no.AppendChild(AddNode(T::ctTexto, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo"));
    // These three fields came with layout 2.00 and close the group, so earlier notes end at cMod.
    if (v200) {
        no.AppendChild(AddNode(T::ctTexto, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN"));
        no.AppendChild(AddNode(T::ctInteiro, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação"));
        no.AppendChild(AddNode(T::ctInteiro, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição"));
    }
    return no;
}

// The content depends on the layout: from 4.00 a medicine carries its ANVISA code and the reason
// for exemption, while earlier layouts carry the batch data here. The maximum consumer price
// closes both forms.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverMed(int indice)
{
    const bool v400 = Versao() >= 400;
    std::vector<TDfeXmlNode> lista;
    const TMedCollection& meds = m_nfe.det.Items(indice).prod.med;
    for (int i = 0; i < meds.Count(); ++i) {
        const TMedCollectionItem& m = meds.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("med"));
        if (v400) {
            no.AppendChild(AddNode(T::ctTexto, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA,
                                   "Código de Produto da ANVISA"));
            no.AppendChild(AddNode(T::ctTexto, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao,
                                   "Código de Produto da ANVISA"));
        } else {
            no.AppendChild(AddNode(T::ctTexto, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento"));
            no.AppendChild(AddNode(T::ctDecimal3, "K03", "qLote", 0, 11, 1, m.qLote,
                                   "Quantidade de produto no Lote do medicamento"));
            no.AppendChild(AddNode(T::ctData, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação"));
            no.AppendChild(AddNode(T::ctData, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade"));
        }
        no.AppendChild(AddNode(T::ctDecimal2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor"));
        lista.push_back(std::move(no));
    }
    // From 4.00 an item takes a single med, before that up to 500. Two medicines in a 4.00 note
    // are both written, with one alert.
    AlertarLimite(meds.Count(), v400 ? 1 : 500, "K01", "med", kNumeroItem);
    return lista;
}

// One arma per weapon, all of its four fields required. An item with several weapons still counts
// as one specialised group in EscreverProd.
std::vector<TDfeXmlNode> TNFeXmlWriter::EscreverArma(int indice)
{
    std::vector<TDfeXmlNode> lista;
    const TArmaCollection& armas = m_nfe.det.Items(indice).prod.arma;
    for (int i = 0; i < armas.Count(); ++i) {
        const TArmaCollectionItem& a = armas.Items(i);
        TDfeXmlNode no = CreateElement(QStringLiteral("arma"));
        no.AppendChild(AddNode(T::ctTexto, "L02", "tpArma", 1, 1, 1, TipoArmaParaTexto(a.tpArma),
                               "Indicador do tipo de arma de fogo"));
        no.AppendChild(AddNode(T::ctTexto, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série"));
        no.AppendChild(AddNode(T::ctTexto, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano"));
        no.AppendChild(AddNode(T::ctTexto, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa"));
        lista.push_back(std::move(no));
    }
    AlertarLimite(armas.Count(), 500, "L01", "arma", kNumeroItem);
    return lista;
}

// Writes the fuel group when the item has an ANP product code. Up to UFCons the parts vary by
// field and version; after it the method splits, and old layouts with ICMS amounts leave early by
// their own branch.
TDfeXmlNode TNFeXmlWriter::EscreverComb(int indice)
{
    const TComb& c = m_nfe.det.Items(indice).prod.comb;
    if (c.cProdANP < 1)
        return {};
    const int versao = Versao();
    TDfeXmlNode no = CreateElement(QStringLiteral("comb"));
    no.AppendChild(AddNode(T::ctInteiro, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP"));
    if (versao >= 400) {
        no.AppendChild(AddNode(T::ctTexto, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP"));
        if (c.cProdANP == kProdutoGLP) {
            // A share of exactly 100 is the one the layout takes with two decimals.
            auto percentual = [&](const char* id, const char* tag, Currency valor, const char* desc) {
                // With four decimals 100 would read 100.0000, eight characters against the maximum
                // of 7; with two it is 100.00 and fits. The highest share below it, 99.9999, takes
                // exactly 7. The same test also turns the field from required to optional.
                const bool cem = valor == Currency(100.0);
                return AddNode(cem ? T::ctDecimal2 : T::ctDecimal4, id, tag, 1, 7, cem ? 0 : 1, valor, desc);
            };
            no.AppendChild(percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP"));
            no.AppendChild(percentual("LA03b", "pGNn", c.pGNn,
                                      "Percentual de Gás Natural Nacional – GLGNn para o produto GLP"));
            no.AppendChild(percentual("LA03c", "pGNi", c.pGNi,
                                      "Percentual de Gás Natural Importado – GLGNi para o produto GLP"));
            no.AppendChild(AddNode(T::ctDecimal2, "LA03d", "vPart", 1, 15, 0, c.vPart, "Valor de partida"));
        }
    } else {
        // The natural gas share exists only before 4.00, the layouts that have neither descANP nor
        // the GLP shares.
        no.AppendChild(AddNode(T::ctDecimal4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural"));
    }
    // The element is marked required in the call, so this test is what keeps a blank CODIF out of
    // the group.
    if (!c.CODIF.trimmed().isEmpty()) {
        no.AppendChild(AddNode(T::ctDigitos, "L103", "CODIF", 0, 21, 1, c.CODIF,
                               "Código de autorização / registro do CODIF"));
    }
    // Tests for anything other than zero and not with Positivo, so a negative quantity is written
    // too.
    if (c.qTemp.DecimosMilesimos() != 0) {
        no.AppendChild(AddNode(T::ctDecimal4, "L104", "qTemp", 1, 16, 1, c.qTemp,
                               "Quantidade de combustível faturada à temperatura ambiente."));
    }
    const QString descUF = QStringLiteral("Sigla da UF de consumo");
    no.AppendChild(AddNode(T::ctTexto, "L120", "UFCons", 2, 2, 1, c.UFCons, descUF));
    AlertarSeInvalido(ValidarUF(c.UFCons), "L120", "UFcons", descUF);

    // True when at least one of the eight amounts in the three old ICMS groups is above zero. The
    // UFCons of ICMSCons has no say here.
    const bool icmsAntigo = Positivo(c.ICMSComb.vBCICMS) || Positivo(c.ICMSComb.vICMS) ||
                            Positivo(c.ICMSComb.vBCICMSST) || Positivo(c.ICMSComb.vICMSST) ||
                            Positivo(c.ICMSInter.vBCICMSSTDest) || Positivo(c.ICMSInter.vICMSSTDest) ||
                            Positivo(c.ICMSCons.vBCICMSSTCons) || Positivo(c.ICMSCons.vICMSSTCons);
    // Before 2.00 the fuel group carries its own ICMS groups and ends with them, so this branch
    // returns without the nozzle readings, pBio or origComb. From 2.00 these ICMS values are not
    // written here even if filled. An older note with all eight amounts at zero goes on to the
    // common ending below.
    if (versao < 200 && icmsAntigo) {
        no.AppendChild(EscreverCIDE(c.CIDE));
        no.AppendChild(EscreverICMSComb(c.ICMSComb));
        no.AppendChild(EscreverICMSInter(c.ICMSInter));
        no.AppendChild(EscreverICMSCons(c.ICMSCons));
        return no;
    }
    no.AppendChild(EscreverCIDE(c.CIDE));
    no.AppendChild(EscreverEncerrante(c.encerrante));
    no.AppendChild(AddNode(T::ctDecimal4, "LA17", "pBio", 1, 7, 0, c.pBio,
                           "Percentual do índice de mistura do Biodiesel"));
    // One origComb per origin of the fuel, each with its three fields required. These calls pass
    // no description, and neither does the limit alert after the loop.
    for (int i = 0; i < c.origComb.Count(); ++i) {
        const TorigCombCollectionItem& o = c.origComb.Items(i);
        TDfeXmlNode orig = CreateElement(QStringLiteral("origComb"));
        orig.AppendChild(AddNode(T::ctTexto, "LA19", "indImport", 1, 1, 1, IndImportParaTexto(o.indImport)));
        orig.AppendChild(AddNode(T::ctInteiro, "LA20", "cUFOrig", 2, 2, 1, o.cUFOrig));
        orig.AppendChild(AddNode(T::ctDecimal4, "LA21", "pOrig", 1, 7, 1, o.pOrig));
        no.AppendChild(std::move(orig));
    }
    AlertarLimite(c.origComb.Count(), 30, "LA18", "origComb", {});
    return no;
}

// Any one of the three amounts above zero opens the group, and then all three elements are
// required. With only vCIDE filled, qBCProd and vAliqProd are still passed on as zero.
TDfeXmlNode TNFeXmlWriter::EscreverCIDE(const TCIDE& cide)
{
    if (!Positivo(cide.qBCProd) && !Positivo(cide.vAliqProd) && !Positivo(cide.vCIDE))
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("CIDE"));
    no.AppendChild(AddNode(T::ctDecimal4, "L106", "qBCProd", 1, 16, 1, cide.qBCProd, "BC da CIDE"));
    no.AppendChild(AddNode(T::ctDecimal4, "L107", "vAliqProd", 1, 15, 1, cide.vAliqProd, "Valor da alíquota (em reais)"));
    no.AppendChild(AddNode(T::ctDecimal2, "L108", "vCIDE", 1, 15, 1, cide.vCIDE, "Valor da CIDE"));
    return no;
}

// The nozzle number marks the reading as present; zero or less leaves the group out. Of the fields
// inside, only the pump number is optional, and the two meter readings keep three decimals.
TDfeXmlNode TNFeXmlWriter::EscreverEncerrante(const Tencerrante& e)
{
    if (e.nBico <= 0)
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("encerrante"));
    no.AppendChild(AddNode(T::ctInteiro, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico"));
    no.AppendChild(AddNode(T::ctInteiro, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba"));
    no.AppendChild(AddNode(T::ctInteiro, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque"));
    no.AppendChild(AddNode(T::ctDecimal3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni,
                           "Valor do Encerrante no início do abastecimento"));
    no.AppendChild(AddNode(T::ctDecimal3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin,
                           "Valor do Encerrante no final do abastecimento"));
    return no;
}

// Has no emptiness test, unlike its two siblings: EscreverComb calls it only after finding some
// old ICMS amount. If that amount was in ICMSInter or ICMSCons, this group is still created with
// its own values at zero.
TDfeXmlNode TNFeXmlWriter::EscreverICMSComb(const TICMSComb& i)
{
    TDfeXmlNode no = CreateElement(QStringLiteral("ICMSComb"));
    no.AppendChild(AddNode(T::ctDecimal2, "L110", "vBCICMS", 1, 15, 1, i.vBCICMS, "BC do ICMS"));
    no.AppendChild(AddNode(T::ctDecimal2, "L111", "vICMS", 1, 15, 1, i.vICMS, "Valor do ICMS"));
    no.AppendChild(AddNode(T::ctDecimal2, "L112", "vBCICMSST", 1, 15, 1, i.vBCICMSST, "BC do ICMS ST retido"));
    no.AppendChild(AddNode(T::ctDecimal2, "L113", "vICMSST", 1, 15, 1, i.vICMSST,
                           "Valor do ICMS Substituição Tributaria"));
    return no;
}

// Left out unless the base or the tax of the destination state is above zero; with just one of
// them filled, both elements are written.
TDfeXmlNode TNFeXmlWriter::EscreverICMSInter(const TICMSInter& i)
{
    if (!Positivo(i.vBCICMSSTDest) && !Positivo(i.vICMSSTDest))
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("ICMSInter"));
    no.AppendChild(AddNode(T::ctDecimal2, "L115", "vBCICMSSTDest", 1, 15, 1, i.vBCICMSSTDest,
                           "BC do ICMS ST da UF de destino"));
    no.AppendChild(AddNode(T::ctDecimal2, "L116", "vICMSSTDest", 1, 15, 1, i.vICMSSTDest,
                           "Valor do ICMS Substituição Tributaria da UF de Destino"));
    return no;
}

// A filled UFCons also opens this group, besides the two amounts. By the time EscreverComb calls
// it, however, at least one of the eight old ICMS amounts is positive, so the state alone never
// brings the old groups out.
TDfeXmlNode TNFeXmlWriter::EscreverICMSCons(const TICMSCons& i)
{
    if (!Positivo(i.vBCICMSSTCons) && !Positivo(i.vICMSSTCons) && i.UFCons.trimmed().isEmpty())
        return {};
    TDfeXmlNode no = CreateElement(QStringLiteral("ICMSCons"));
    no.AppendChild(AddNode(T::ctDecimal2, "L118", "vBCICMSSTCons", 1, 15, 1, i.vBCICMSSTCons,
                           "Valor do ICMS ST da UF de consumo"));
    no.AppendChild(AddNode(T::ctDecimal2, "L119", "vICMSSTCons", 1, 15, 1, i.vICMSSTCons,
                           "Valor do ICMS Substituição Tributaria da UF de Consumo"));
    const QString descUF = QStringLiteral("Sigla da UF de consumo");
    no.AppendChild(AddNode(T::ctTexto, "L120", "UFCons", 2, 2, 1, i.UFCons, descUF));
    AlertarSeInvalido(ValidarUF(i.UFCons), "L120", "UFcons", descUF);
    return no;
}

} // namespace nfe_xml
