// The written notes against the official schemas: a complete one-item NFC-e, every item-tax
// group as an NFC-e and as an NF-e, an NF-e with every closing group, a note with its
// protocol, and two NFC-e kept byte for byte; all of it again with the C locale writing
// decimals with a comma.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <functional>
#include <vector>

#include "nfe_xml/NFeXmlWriter.h"
#include "core/Rounding.h"
#include "platform/ValidadorXsd.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"
#include "tests/nfe_xml/LocalePtBR.h"
#include "tests/nfe_xml/NFCeExemplo.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// Both paths come from macros of the build. They must expand to string literals, since
// QStringLiteral takes nothing else.
const QString kSchemas = QStringLiteral(PDV_SCHEMAS_NFE_FONTE);
const QString kGolden = QStringLiteral(PDV_NFE_XML_GOLDEN);

// What one writing yields. Both parts are returned by value, so they can be checked after the
// writer inside Escrever is gone.
struct Escrita
{
    QByteArray xml;
    QStringList alertas;
};

// Well-formed stand-ins for what signing fills, the QR code of an online NFC-e carrying the key.
void Assinar(TNFe& n, const QString& chave)
{
    // A fixed text is hashed, so the digest is the same on each run; the byte-for-byte notes need
    // that. SHA-1 gives 20 bytes, which base64 turns into 28 characters.
    n.Signature.DigestValue = QCryptographicHash::hash("nota", QCryptographicHash::Sha1).toBase64();
    // The bytes are constant for the same reason. 64 of them make 88 base64 characters, and the 48
    // of the certificate below make 64.
    n.Signature.SignatureValue = QByteArray(64, '\x5a').toBase64();
    n.Signature.X509Certificate = QByteArray(48, '\x30').toBase64();
    // A note with a protocol must repeat its access key there. The key is known only after the
    // first writing, so the code that fills the note cannot set it and leaves it to this step.
    if (!n.procNFe.nProt.isEmpty())
        n.procNFe.chNFe = chave;
    // An NF-e stops here and keeps `infNFeSupl` as it was; the QR code and the lookup address are
    // for model 65 alone.
    if (n.ide.mod != 65)
        return;
    // The environment code is taken from the note, so the text follows `tpAmb`: for homologation
    // it ends in the key, then `|2|2|1|`, then forty letters A. The host is the same in both
    // environments.
    n.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + chave +
                          QStringLiteral("|2|") + TipoAmbienteParaTexto(n.ide.tpAmb) + QStringLiteral("|1|") +
                          QString(40, u'A');
    n.infNFeSupl.urlChave = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");
}

// The first writing gives the key the QR code carries; the second is the note.
Escrita Escrever(TNFe& n)
{
    // One writer serves both writings. Assinar changes `n` between them, so the second writing is
    // the one that has the signature, the QR code and the protocol's key to write.
    TNFeXmlWriter w(n);
    // The same identifier and code serve for each note written here; changing either may change
    // the stored notes that ConferirGolden compares.
    w.IdCSRT = 1;
    w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    TNFeXmlWriterOptions o;
    o.TimeZoneConf.ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
    o.QuebradeLinha = QStringLiteral("|"); // the configuration's, as the note list copies it in
    w.EscreverNFe(o);
    Assinar(n, w.ChaveAcesso());
    w.EscreverNFe(o);
    // The alerts are read after the second writing, together with the document it left.
    return {w.Documento().SaveToUtf8(), w.Alertas()};
}

::testing::AssertionResult Valida(const QString& schema, const QByteArray& xml)
{
    // Validar fills this list when it refuses the document. The failure message joins these errors
    // and the whole XML, so a failed check shows the note without another run.
    QList<platform::TErroSchema> erros;
    if (platform::TValidadorXsd(kSchemas + u'/' + schema).Validar(xml, &erros))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << S(platform::TextoErrosSchema(erros)) << "\n" << xml.constData();
}

// Fills a sale item whose taxable unit, quantity and price repeat the commercial ones. The
// discount is only recorded: `vProd` stays gross, so 2 x 8.99 less 1.98 gives `vProd` 17.98 and
// `vDesc` 1.98, and the caller works out the net 16.00 itself.
void PreencherItem(TDetCollectionItem& d, int nItem, const char* cProd, const char* gtin, const char* xProd,
                   double qCom, double vUnCom, double vDesc = 0)
{
    TProd& p = d.prod;
    p.nItem = nItem;
    p.cProd = cProd;
    p.cEAN = gtin;
    p.xProd = xProd;
    p.NCM = "10063021";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = qCom;
    p.vUnCom = vUnCom;
    // Rounded because a product of two doubles may miss the exact cent: 3 x 7.49 must be stored as
    // 22.47.
    p.vProd = core::RoundCents(qCom * vUnCom);
    p.cEANTrib = gtin;
    p.uTrib = "UN";
    p.qTrib = qCom;
    p.vUnTrib = vUnCom;
    p.vDesc = vDesc;
    // Defaults that suit the Simples Nacional issuer set by PreencherNFCe. The tax table clears
    // these three taxes before it applies a case.
    d.imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    d.imposto.PIS.CST = TCSTPIS::pis07;
    d.imposto.COFINS.CST = TCSTCofins::cof07;
}

// One item of 42,30 paid with 50,00 in cash.
void PreencherSimples(TNFe& n)
{
    nfe_exemplo::PreencherNFCe(n);
    // PreencherNFCe adds no items, so this one becomes `Items(0)`, the position the tax checks
    // change later. The payment below is likewise `pag.Items(0)`.
    TDetCollectionItem& d = n.det.NovoItem();
    PreencherItem(d, 1, "1", "7896000000019", "ARROZ TIPO 1 5KG", 1, 42.30);
    d.imposto.vTotTrib = 5.50;
    n.total.ICMSTot.vProd = 42.30;
    n.total.ICMSTot.vNF = 42.30;
    // Kept equal to the item's own `vTotTrib`; with a single item each total is simply that item's
    // value.
    n.total.ICMSTot.vTotTrib = 5.50;
    n.transp.modFrete = TModalidadeFrete::mfSemFrete;
    TpagCollectionItem& pag = n.pag.NovoItem();
    pag.indPag = TpcnIndicadorPagamento::ipVista;
    pag.tPag = TFormaPagamento::fpDinheiro;
    pag.vPag = 50.00;
    // Change is 50.00 - 42.30 = 7.70. Whoever alters the payment must alter this too, as the NF-e
    // with the closing groups does.
    n.pag.vTroco = 7.70;
}

// Kept out of PreencherSimples, so the tax table and the protocol note are written without this
// group, while the complete notes call it and cover the other form.
void PreencherRespTec(TNFe& n)
{
    n.infRespTec.CNPJ = "11222333000181";
    n.infRespTec.xContato = "Suporte Exemplo";
    n.infRespTec.email = "suporte@exemplo.com.br";
    n.infRespTec.fone = "1133334444";
}

// The till's IBS/CBS: state IBS and CBS over the item's net value.
void PreencherIBSCBS(TDetCollectionItem& d, double vBC, double vIBSUF, double vCBS)
{
    // The amounts come ready from the caller and are not computed from the rates. For a base of
    // 42.30, 0.1% is 0.0423, passed as 0.04, and 0.9% is 0.3807, passed as 0.38.
    TIBSCBS& i = d.imposto.IBSCBS;
    i.CST = TCSTIBSCBS::cst000;
    i.cClassTrib = "000001";
    i.gIBSCBS.vBC = vBC;
    i.gIBSCBS.gIBSUF.pIBSUF = 0.1;
    i.gIBSCBS.gIBSUF.vIBSUF = vIBSUF;
    // The municipal part is not filled here, so the item's whole IBS equals the state's part.
    i.gIBSCBS.vIBS = vIBSUF;
    i.gIBSCBS.gCBS.pCBS = 0.9;
    i.gIBSCBS.gCBS.vCBS = vCBS;
}

// Three items, one discounted, a consumer by CPF, a card payment, notes over two lines, IBS/CBS.
void PreencherCompleta(TNFe& n)
{
    nfe_exemplo::PreencherNFCe(n);
    n.ide.nNF = 124;
    n.dest.CNPJCPF = "12345678909";
    n.dest.indIEDest = TIndicadorIEDestinatario::inNaoContribuinte;
    // Items must be added in this order: the IBS/CBS calls below reach them by position, 0 to 2,
    // while `nItem` counts from 1.
    PreencherItem(n.det.NovoItem(), 1, "1", "7896000000019", "ARROZ TIPO 1 5KG", 1, 42.30);
    PreencherItem(n.det.NovoItem(), 2, "2", "", "FEIJAO CARIOCA 1KG", 2, 8.99, 1.98);
    PreencherItem(n.det.NovoItem(), 3, "3", "", "OLEO DE SOJA 900ML", 3, 7.49);
    PreencherIBSCBS(n.det.Items(0), 42.30, 0.04, 0.38);
    // The base is net of the discount: 17.98 - 1.98 = 16.00. Then 0.1% gives 0.016, kept as 0.02,
    // and 0.9% gives 0.144, kept as 0.14.
    PreencherIBSCBS(n.det.Items(1), 16.00, 0.02, 0.14);
    PreencherIBSCBS(n.det.Items(2), 22.47, 0.02, 0.20);
    // Gross sum of the items: 42.30 + 17.98 + 22.47 = 82.75. Taking off the 1.98 discount leaves
    // the 80.77 used for the note, the IBS/CBS base and the payment.
    n.total.ICMSTot.vProd = 82.75;
    n.total.ICMSTot.vDesc = 1.98;
    n.total.ICMSTot.vNF = 80.77;
    n.total.IBSCBSTot.vBCIBSCBS = 80.77;
    // Sum of the items' rounded amounts, 0.04 + 0.02 + 0.02 = 0.08; the CBS below is 0.38 + 0.14 +
    // 0.20 = 0.72.
    n.total.IBSCBSTot.gIBS.gIBSUF.vIBSUF = 0.08;
    n.total.IBSCBSTot.gIBS.vIBS = 0.08;
    n.total.IBSCBSTot.gCBS.vCBS = 0.72;
    // The same 80.77 as `vNF`: the 0.08 of IBS and 0.72 of CBS are not added on top.
    n.total.vNFTot = 80.77;
    n.transp.modFrete = TModalidadeFrete::mfSemFrete;
    TpagCollectionItem& pag = n.pag.NovoItem();
    pag.indPag = TpcnIndicadorPagamento::ipVista;
    pag.tPag = TFormaPagamento::fpCartaoCredito;
    // The card pays the exact total, so unlike the cash note this one sets no change.
    pag.vPag = 80.77;
    pag.tpIntegra = TTipoIntegracaoPagamento::tiPagNaoIntegrado;
    pag.CNPJ = "11444777000161";
    pag.tBand = TBandeiraCartao::bcVisa;
    pag.cAut = "123456";
    // The text holds a line break, so the writer has one to deal with under the `QuebradeLinha`
    // option that Escrever sets.
    n.infAdic.infCpl = "Troca em 7 dias\r\nObrigado";
    PreencherRespTec(n);
}

// An NF-e (model 55) for a company: the same shop, a recipient with an address.
void TornarNFe(TNFe& n)
{
    // Meant to be laid over a note already filled as an NFC-e: it overwrites the header fields
    // that differ and adds the recipient, leaving items, totals and payment alone. It must come
    // before Escrever, because Assinar looks at the model to decide on the QR code.
    n.ide.mod = 55;
    n.ide.tpImp = TDfeTipoImpressao::tiRetrato;
    n.ide.indFinal = TConsumidorFinal::cfNao;
    n.dest.CNPJCPF = "11444777000161";
    n.dest.xNome = "Cliente Exemplo Ltda";
    n.dest.enderDest.xLgr = "AVENIDA PAULISTA";
    n.dest.enderDest.nro = "1000";
    n.dest.enderDest.xBairro = "BELA VISTA";
    n.dest.enderDest.cMun = 3550308;
    n.dest.enderDest.xMun = "SAO PAULO";
    n.dest.enderDest.UF = "SP";
    n.dest.enderDest.CEP = 1310100;
    n.dest.indIEDest = TIndicadorIEDestinatario::inNaoContribuinte;
}

// Each check below runs as it is and again under the pt_BR locale.
void ConferirNFCeCompletaDeUmItem()
{
    // The demo's homologation writes its own product text and QR code environment.
    for (TDfeTipoAmbiente ambiente : {TDfeTipoAmbiente::taProducao, TDfeTipoAmbiente::taHomologacao}) {
        // Adds the environment's code to each failure inside this turn, so it is clear which of
        // the two notes failed.
        SCOPED_TRACE(S(TipoAmbienteParaTexto(ambiente)));
        // A new note for each environment, since Escrever leaves the signature and QR code of the
        // previous writing in the note it is given.
        TNFe n;
        PreencherSimples(n);
        n.ide.tpAmb = ambiente;
        n.infAdic.infCpl = "Troca em 7 dias\r\nObrigado";
        PreencherRespTec(n);
        const Escrita e = Escrever(n);
        EXPECT_TRUE(Valida(QStringLiteral("nfe_v4.00.xsd"), e.xml));
        // Alerts are checked apart from the schema: they are the writer's own complaints, and a
        // document can validate and still have raised some.
        EXPECT_TRUE(e.alertas.isEmpty()) << S(e.alertas.join(u'\n'));
        // Validation alone would not notice an optional group such as `infAdic` left out, so
        // presence is checked by text. `<Signature ` ends in a space because that tag carries
        // attributes.
        for (const char* grupo : {"<det nItem=\"1\">", "<transp>", "<pag>", "<infAdic>", "<infRespTec>",
                                  "<infNFeSupl>", "<Signature "})
            EXPECT_TRUE(e.xml.contains(grupo)) << grupo;
    }
}

// The check lives in a function of its own, as with the other tests here, so that
// TudoIgualSobLocalePtBR can repeat it.
TEST(NFeSchemaTest, NFCeCompletaDeUmItemValidaSemAlertas)
{
    ConferirNFCeCompletaDeUmItem();
}

// Every value of the ICMS groups, so that each block a group may hold is written.
void PreencherICMSCheio(TICMS& i)
{
    // The code itself, CST or CSOSN, is not set here; the caller adds it. Filling fields that
    // belong to different groups is intended: the writer must take those of the group in hand and
    // leave out the rest.
    i.modBC = TDeterminacaoBaseICMS::dbiValorOperacao;
    i.pRedBC = 10;
    i.cBenefRBC = "SP123456";
    i.vBC = 42.30;
    i.pICMS = 18;
    i.vICMS = 7.61;
    // 18% of 42.30 is 7.614, hence 7.61; the deferral further down is 12.5% of that, 0.95.
    i.vICMSOp = 7.61;
    i.pDif = 12.5;
    i.vICMSDif = 0.95;
    i.vBCFCP = 42.30;
    i.pFCP = 2;
    i.vFCP = 0.85;
    i.pFCPDif = 1;
    i.vFCPDif = 0.42;
    i.vFCPEfet = 0.43;
    i.modBCST = TDeterminacaoBaseICMSST::dbisMargemValorAgregado;
    i.pMVAST = 40;
    i.pRedBCST = 5;
    // The margin applied to the base: 42.30 x 1.40 = 59.22. Then 18% of it is 10.66, and less the
    // item's own 7.61 that leaves the 3.05 of `vICMSST`.
    i.vBCST = 59.22;
    i.pICMSST = 18;
    i.vICMSST = 3.05;
    i.vBCFCPST = 59.22;
    i.pFCPST = 2;
    i.vFCPST = 1.18;
    i.UFST = "SP";
    i.pBCOp = 50;
    // For tax already withheld, 18% of 40 is 7.20, split into 4.20 of `vICMSSubstituto` and 3 of
    // `vICMSSTRet`.
    i.vBCSTRet = 40;
    i.pST = 18;
    i.vICMSSubstituto = 4.20;
    i.vICMSSTRet = 3;
    i.vBCFCPSTRet = 40;
    i.pFCPSTRet = 2;
    i.vFCPSTRet = 0.80;
    i.vICMSDeson = 3;
    i.motDesICMS = TMotivoDesoneracaoICMS::mdiOutros;
    i.indDeduzDeson = TIndicadorOpcional::ioNao;
    i.vICMSSTDeson = 1;
    i.motDesICMSST = TMotivoDesoneracaoICMS::mdiOutros;
    i.pCredSN = 1.25;
    i.vCredICMSSN = 0.53;
    i.vBCSTDest = 30;
    i.vICMSSTDest = 2;
    i.pRedBCEfet = 10;
    // 42.30 reduced by 10% gives 38.07, and 18% of that gives the 6.85 of `vICMSEfet`.
    i.vBCEfet = 38.07;
    i.pICMSEfet = 18;
    i.vICMSEfet = 6.85;
    i.qBCMono = 10;
    i.adRemICMS = 1.5;
    // Quantity times rate per unit: 10 x 1.5 = 15. Further down the same 15 is also reached as 17
    // less the deferred 2.
    i.vICMSMono = 15;
    i.qBCMonoReten = 10;
    i.adRemICMSReten = 1.5;
    i.vICMSMonoReten = 15;
    i.pRedAdRem = 5;
    i.motRedAdRem = TMotivoReducaoAdRem::motOutros;
    i.vICMSMonoOp = 17;
    i.vICMSMonoDif = 2;
    i.qBCMonoRet = 10;
    i.adRemICMSRet = 1.5;
    i.vICMSMonoRet = 15;
}

// One row of the tax table. `nome` identifies it in failure messages, `crt` becomes the issuer's
// regime, and `preencher` changes an item whose ICMS, PIS and COFINS were just reset.
struct CasoImposto
{
    std::string nome;
    TRegimeTributario crt;
    std::function<void(TDetCollectionItem&)> preencher;
};

// The item-tax rows: each ICMS group by code under its regime, with no more than the code
// and with every value; each PIS and COFINS sub-group (the Simples' ICMS beside them).
std::vector<CasoImposto> CasosImposto()
{
    // The list comes to 81 cases: 38 by CST, 20 by CSOSN, 13 of PIS/COFINS, 3 of their ST groups
    // and 7 of other taxes.
    std::vector<CasoImposto> casos;
    // Every code with a layout group; the others are alerted and write none.
    const TCSTIcms csts[] = {
        TCSTIcms::cst00,    TCSTIcms::cst10,    TCSTIcms::cst20,     TCSTIcms::cst30,     TCSTIcms::cst40,
        TCSTIcms::cst41,    TCSTIcms::cst50,    TCSTIcms::cst51,     TCSTIcms::cst60,     TCSTIcms::cst70,
        TCSTIcms::cst90,    TCSTIcms::cstPart10, TCSTIcms::cstPart90, TCSTIcms::cstRep41, TCSTIcms::cstRep60,
        TCSTIcms::cst02,    TCSTIcms::cst15,    TCSTIcms::cst53,     TCSTIcms::cst61,
    };
    for (TCSTIcms cst : csts) {
        for (bool cheio : {false, true}) {
            // The ordinal tells apart values whose code text may coincide, such as `cst10` and
            // `cstPart10`.
            const std::string nome = "ICMS CST " + S(CSTIcmsParaTexto(cst)) + " (ordinal " +
                                     std::to_string(static_cast<int>(cst)) + (cheio ? ") cheio" : ") so o codigo");
            // `cst` and `cheio` are captured by value because the function is called long after
            // these loops end; references would dangle.
            casos.push_back({nome, TRegimeTributario::crtRegimeNormal, [cst, cheio](TDetCollectionItem& d) {
                             TImposto& i = d.imposto;
                                 if (cheio)
                                     PreencherICMSCheio(i.ICMS);
                                 else if (cst == TCSTIcms::cstPart10 || cst == TCSTIcms::cstPart90)
                                     i.ICMS.UFST = "SP"; // the sharing group names its state
                                 // Set in both forms, since PreencherICMSCheio leaves the code
                                 // alone.
                                 i.ICMS.CST = cst;
                             }});
        }
    }
    const TCSOSNIcms csosns[] = {TCSOSNIcms::csosn101, TCSOSNIcms::csosn102, TCSOSNIcms::csosn103,
                                 TCSOSNIcms::csosn201, TCSOSNIcms::csosn202, TCSOSNIcms::csosn203,
                                 TCSOSNIcms::csosn300, TCSOSNIcms::csosn400, TCSOSNIcms::csosn500,
                                 TCSOSNIcms::csosn900};
    // No state is needed in the code-only form here, unlike the sharing groups of the CST list.
    for (TCSOSNIcms csosn : csosns) {
        for (bool cheio : {false, true}) {
            const std::string nome = "ICMS CSOSN " + S(CSOSNIcmsParaTexto(csosn)) + (cheio ? " cheio" : " so o codigo");
            casos.push_back({nome, TRegimeTributario::crtSimplesNacional, [csosn, cheio](TDetCollectionItem& d) {
                             TImposto& i = d.imposto;
                                 if (cheio)
                                     PreencherICMSCheio(i.ICMS);
                                 i.ICMS.CSOSN = csosn;
                             }});
        }
    }
    // One row feeds PIS and COFINS alike, so each sub-group is tried in both taxes by the same
    // case.
    struct Pis
    {
        const char* nome;
        int cst; // ordinal of the CST lists, the same for both taxes
        double vBC, aliq, valor, qBCProd, vAliqProd;
    };
    // Values follow the rate or the quantity: 1.65% of 42.30 is 0.698, kept as 0.70; 2.10% is
    // 0.888, kept as 0.89; by quantity, 1 x 0.5 = 0.50. The zeroed rows check that a group taking
    // a base and a rate is still valid with nothing in them, and ordinal 32 appears twice, once by
    // rate and once by quantity.
    const Pis pis[] = {
        {"Aliq 01", 0, 42.30, 1.65, 0.70, 0, 0},   {"Aliq 02", 1, 42.30, 2.10, 0.89, 0, 0},
        {"Aliq 01 zerada", 0, 0, 0, 0, 0, 0},      {"Qtde 03", 2, 0, 0, 0.50, 1, 0.5},
        {"NT 04", 3, 0, 0, 0, 0, 0},               {"NT 05", 4, 0, 0, 0, 0, 0},
        {"NT 06", 5, 0, 0, 0, 0, 0},               {"NT 07", 6, 0, 0, 0, 0, 0},
        {"NT 08", 7, 0, 0, 0, 0, 0},               {"NT 09", 8, 0, 0, 0, 0, 0},
        {"Outr 49 zerada", 9, 0, 0, 0, 0, 0},      {"Outr 99 aliquota", 32, 42.30, 1.65, 0.70, 0, 0},
        {"Outr 99 quantidade", 32, 0, 0, 0.50, 1, 0.5},
    };
    for (const Pis& p : pis) {
        // `p` is copied into the function, as the table it comes from is local and ends with this
        // call.
        casos.push_back({std::string("PIS/COFINS ") + p.nome, TRegimeTributario::crtSimplesNacional, [p](TDetCollectionItem& d) {
                             TImposto& i = d.imposto;
                             i.ICMS.CSOSN = TCSOSNIcms::csosn102;
                             // Filled by position, with the value ahead of the two quantity
                             // fields. COFINS below is filled field by field from the same row.
                             i.PIS = {static_cast<TCSTPIS>(p.cst), p.vBC, p.aliq, p.valor, p.qBCProd, p.vAliqProd};
                             i.COFINS.CST = static_cast<TCSTCofins>(p.cst);
                             i.COFINS.vBC = p.vBC;
                             i.COFINS.pCOFINS = p.aliq;
                             i.COFINS.vCOFINS = p.valor;
                             i.COFINS.qBCProd = p.qBCProd;
                             i.COFINS.vAliqProd = p.vAliqProd;
                         }});
    }
    // Rows for the ST groups, which carry an indicator besides the amounts; the three rows cover
    // its sum, do-not-sum and unset values.
    struct St
    {
        const char* nome;
        double vBC, aliq, valor, qBCProd, vAliqProd;
        TIndicadorSomaST indSoma;
    };
    const St sts[] = {
        {"ST aliquota", 42.30, 1.65, 0.70, 0, 0, TIndicadorSomaST::isSoma},
        {"ST quantidade", 0, 0, 0.50, 1, 0.5, TIndicadorSomaST::isNaoSoma},
        {"ST sem indicador", 42.30, 1.65, 0.70, 0, 0, TIndicadorSomaST::isNenhum},
    };
    for (const St& t : sts) {
        casos.push_back({std::string("PIS/COFINS ") + t.nome, TRegimeTributario::crtSimplesNacional, [t](TDetCollectionItem& d) {
                             TImposto& i = d.imposto;
                             i.ICMS.CSOSN = TCSOSNIcms::csosn102;
                             // Both taxes take code 05 beside their ST groups, and every other
                             // field of theirs stays at its default.
                             i.PIS.CST = TCSTPIS::pis05;
                             i.COFINS.CST = TCSTCofins::cof05;
                             // Here the value comes after the quantity fields, while in the PIS
                             // row above it comes before them. All five are doubles, so a swapped
                             // order would still compile.
                             i.PISST = {t.vBC, t.aliq, t.qBCProd, t.vAliqProd, t.valor, t.indSoma};
                             i.COFINSST = {t.vBC, t.aliq, t.qBCProd, t.vAliqProd, t.valor, t.indSoma};
                         }});
    }
    // The taxes an NF-e item may carry besides those; the NFC-e leaves out what it never takes.
    const auto simples = [](TDetCollectionItem& d, const std::function<void(TImposto&)>& f) {
        // Gives the item a plain Simples ICMS before the tax under test is added, so these cases
        // differ in that tax alone.
        d.imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
        f(d.imposto);
    };
    // `simples` is captured by copy: it is a local of this function, and the case is run after the
    // function has returned.
    casos.push_back({"IPI por aliquota", TRegimeTributario::crtSimplesNacional, [simples](TDetCollectionItem& d) {
                         simples(d, [](TImposto& i) {
                             i.IPI.cEnq = "999";
                             i.IPI.CST = TCSTIPI::ipi50;
                             i.IPI.vBC = 42.30;
                             i.IPI.pIPI = 10;
                             // 10% of 42.30.
                             i.IPI.vIPI = 4.23;
                         });
                     }});
    casos.push_back({"IPI por unidade", TRegimeTributario::crtSimplesNacional, [simples](TDetCollectionItem& d) {
                         simples(d, [](TImposto& i) {
                             i.IPI.cEnq = "999";
                             i.IPI.CST = TCSTIPI::ipi99;
                             // Taxed by unit, so no base or rate is given: 1 x 1.5 = 1.5.
                             i.IPI.qUnid = 1;
                             i.IPI.vUnid = 1.5;
                             i.IPI.vIPI = 1.5;
                         });
                     }});
    casos.push_back({"IPI nao tributado", TRegimeTributario::crtSimplesNacional, [simples](TDetCollectionItem& d) {
                         // The code alone is set, to cover the sub-group that has no amounts.
                         simples(d, [](TImposto& i) { i.IPI.CST = TCSTIPI::ipi52; });
                     }});
    casos.push_back({"importacao", TRegimeTributario::crtRegimeNormal, [](TDetCollectionItem& d) {
                         // Replaces the 5102 that PreencherItem gave, so that the operation code
                         // goes with the case; the interstate and service cases do the same.
                         d.prod.CFOP = "3102";
                         d.imposto.ICMS.CST = TCSTIcms::cst00;
                         d.imposto.II = {42.30, 5, 4.23, 1};
                     }});
    casos.push_back({"partilha interestadual", TRegimeTributario::crtRegimeNormal, [](TDetCollectionItem& d) {
                         d.prod.CFOP = "6108";
                         d.imposto.ICMS.CST = TCSTIcms::cst00;
                         // base, FCP base, FCP and destination rates, interstate rate, share, FCP, destination's ICMS
                         d.imposto.ICMSUFDest = {42.30, 42.30, 2, 18, 12, 100, 0.85, 2.54, 0};
                     }});
    casos.push_back({"servico municipal", TRegimeTributario::crtSimplesNacional, [](TDetCollectionItem& d) {
                         d.prod.CFOP = "5933";
                         // This case sets no ICMS code at all: the caller has just cleared that
                         // tax, and the item is to carry the municipal one in its place.
                         TISSQN& s = d.imposto.ISSQN;
                         s.vBC = 42.30;
                         s.vAliq = 5;
                         // 5% of 42.30 is 2.115, kept as 2.12.
                         s.vISSQN = 2.12;
                         s.cMunFG = 3550308;
                         s.cListServ = "01.01";
                         s.indISS = TIndicadorISS::iiExigivel;
                         s.indIncentivo = TIndicadorIncentivo::iiNao;
                     }});
    casos.push_back({"imposto seletivo", TRegimeTributario::crtSimplesNacional, [simples](TDetCollectionItem& d) {
                         simples(d, [](TImposto& i) {
                             i.IS.CSTIS = TCSTIS::cstis000;
                             i.IS.cClassTribIS = "000001";
                             i.IS.vBCIS = 42.30;
                             i.IS.pIS = 1;
                             // 1% of 42.30 is 0.423, kept as 0.42.
                             i.IS.vIS = 0.42;
                         });
                     }});
    return casos;
}

// Writes each case four times, by model and with or without IBS/CBS: 81 cases make 324 notes. Each
// starts from a fresh PreencherSimples, so nothing passes from one case to the next.
void ConferirTabelaDeImpostos()
{
    for (const CasoImposto& c : CasosImposto()) {
        for (int modelo : {65, 55}) {
            for (bool ibscbs : {false, true}) {
                const std::string caso = c.nome + ", modelo " + std::to_string(modelo) +
                                         (ibscbs ? ", com IBS/CBS" : ", sem IBS/CBS");
                TNFe n;
                PreencherSimples(n);
                // The regime must match the code the case sets: the CST cases come with the normal
                // regime and the CSOSN ones with Simples Nacional.
                n.Emit.CRT = c.crt;
                if (modelo == 55)
                    TornarNFe(n);
                TDetCollectionItem& d = n.det.Items(0);
                // PreencherItem left CSOSN 102 and the 07 codes in place. Without this reset a CST
                // case would keep the old CSOSN beside its own code.
                d.imposto.ICMS = TICMS{};
                d.imposto.PIS = TPIS{};
                d.imposto.COFINS = TCOFINS{};
                // Put back so that cases about ICMS alone still have PIS and COFINS to write; a
                // case about those taxes replaces them in the next step.
                d.imposto.PIS.CST = TCSTPIS::pis07;
                d.imposto.COFINS.CST = TCSTCofins::cof07;
                c.preencher(d);
                if (ibscbs) {
                    PreencherIBSCBS(d, 42.30, 0.04, 0.38);
                    // The totals go in along with the item's group and repeat its figures, as the
                    // note has a single item.
                    n.total.IBSCBSTot.vBCIBSCBS = 42.30;
                    n.total.IBSCBSTot.gIBS.gIBSUF.vIBSUF = 0.04;
                    n.total.IBSCBSTot.gIBS.vIBS = 0.04;
                    n.total.IBSCBSTot.gCBS.vCBS = 0.38;
                    n.total.vNFTot = 42.30;
                }
                const Escrita e = Escrever(n);
                EXPECT_TRUE(Valida(QStringLiteral("nfe_v4.00.xsd"), e.xml)) << caso;
                EXPECT_TRUE(e.alertas.isEmpty()) << caso << "\n" << S(e.alertas.join(u'\n'));
                // Checked both ways: the total must appear when the item has IBS/CBS and must be
                // absent when it has not.
                EXPECT_EQ(e.xml.contains("<IBSCBSTot>"), ibscbs) << caso;
            }
        }
    }
}

TEST(NFeSchemaTest, ImpostosDoItemEmNFCeENFe)
{
    ConferirTabelaDeImpostos();
}

// IBS/CBS by code, every sub-group the code takes filled, and the optional runs of the
// general sub-group: deferral, refund, reduction, the regular taxation, reversal, presumed credit.
void ConferirReforma()
{
    struct Caso
    {
        const char* nome;
        TCSTIBSCBS cst;
        std::function<void(TIBSCBS&)> mais;
    };
    // Does nothing, but must be there: calling an empty std::function throws, and the loop below
    // calls `mais` for each case without testing it.
    const auto nada = [](TIBSCBS&) {};
    std::vector<Caso> casos;
    // These 18 codes and the three fuller cases below make 21, written in both models: 42 notes.
    for (TCSTIBSCBS cst : {TCSTIBSCBS::cst000, TCSTIBSCBS::cst010, TCSTIBSCBS::cst011, TCSTIBSCBS::cst200,
                           TCSTIBSCBS::cst220, TCSTIBSCBS::cst221, TCSTIBSCBS::cst222, TCSTIBSCBS::cst400,
                           TCSTIBSCBS::cst410, TCSTIBSCBS::cst510, TCSTIBSCBS::cst515, TCSTIBSCBS::cst550,
                           TCSTIBSCBS::cst620, TCSTIBSCBS::cst800, TCSTIBSCBS::cst810, TCSTIBSCBS::cst811,
                           TCSTIBSCBS::cst820, TCSTIBSCBS::cst830})
        casos.push_back({"so o codigo", cst, nada});
    casos.push_back({"diferimento, devolucao e reducao", TCSTIBSCBS::cst510, [](TIBSCBS& i) {
                         // Pointers let one loop write the same figures into the state IBS, the
                         // municipal IBS and the CBS. Assigning a braced list replaces the whole
                         // group, so a member not named goes back to its default.
                         for (TgDif* g : {&i.gIBSCBS.gIBSUF.gDif, &i.gIBSCBS.gIBSMun.gDif, &i.gIBSCBS.gCBS.gDif})
                             *g = {.pDif = 10, .vDif = 0.01};
                         for (TgDevTrib* g :
                              {&i.gIBSCBS.gIBSUF.gDevTrib, &i.gIBSCBS.gIBSMun.gDevTrib, &i.gIBSCBS.gCBS.gDevTrib})
                             g->vDevTrib = 0.01;
                         for (TgRed* g : {&i.gIBSCBS.gIBSUF.gRed, &i.gIBSCBS.gIBSMun.gRed, &i.gIBSCBS.gCBS.gRed})
                             *g = {.pRedAliq = 60, .pAliqEfet = 0.04};
                     }});
    casos.push_back({"tributacao regular", TCSTIBSCBS::cst550, [](TIBSCBS& i) {
                         // The tax as it would be under code 000 on the same base: 0.1% of 42.30
                         // gives 0.04 and 0.9% gives 0.38.
                         i.gIBSCBS.gTribRegular = {.CSTReg = TCSTIBSCBS::cst000,
                                                   .cClassTribReg = "000001",
                                                   .pAliqEfetRegIBSUF = 0.1,
                                                   .vTribRegIBSUF = 0.04,
                                                   .pAliqEfetRegIBSMun = 0,
                                                   .vTribRegIBSMun = 0,
                                                   .pAliqEfetRegCBS = 0.9,
                                                   .vTribRegCBS = 0.38};
                     }});
    casos.push_back({"estorno e credito presumido", TCSTIBSCBS::cst000, [](TIBSCBS& i) {
                         i.gEstornoCred = {.vIBSEstCred = 0.04, .vCBSEstCred = 0.38};
                         i.gCredPresOper.vBCCredPres = 42.30;
                         i.gCredPresOper.cCredPres = static_cast<TcCredPres>(1);
                         // 1% of the 42.30 base is 0.423, kept as 0.42; the conditional amount
                         // stays at zero.
                         i.gCredPresOper.gIBSCredPres = {.pCredPres = 1, .vCredPres = 0.42, .vCredPresCondSus = 0};
                         i.gCredPresOper.gCBSCredPres = {.pCredPres = 1, .vCredPres = 0.42, .vCredPresCondSus = 0};
                     }});
    for (const Caso& c : casos) {
        for (int modelo : {65, 55}) {
            const std::string caso = std::string(c.nome) + ", CST " + S(CSTIBSCBSParaTexto(c.cst)) + ", modelo " +
                                     std::to_string(modelo);
            TNFe n;
            PreencherSimples(n);
            if (modelo == 55)
                TornarNFe(n);
            TDetCollectionItem& d = n.det.Items(0);
            PreencherIBSCBS(d, 42.30, 0.04, 0.38);
            TIBSCBS& i = d.imposto.IBSCBS;
            // Replaces the code 000 that PreencherIBSCBS has just set, keeping the amounts it
            // filled.
            i.CST = c.cst;
            // This group and the two after it are filled whatever the code, so it is left to the
            // writer to pick those the code takes; a group in the wrong place would fail the
            // schema. Amounts are quantity times rate: 10 x 0.5 = 5 and 10 x 1.25 = 12.5.
            i.gIBSCBSMono.gMonoPadrao = {.qBCMono = 10, .adRemIBS = 0.5, .adRemCBS = 1.25, .vIBSMono = 5,
                                         .vCBSMono = 12.5};
            i.gIBSCBSMono.vTotIBSMonoItem = 5;
            i.gIBSCBSMono.vTotCBSMonoItem = 12.5;
            i.gTransfCred = {.vCBS = 0.38, .vIBS = 0.04};
            i.gAjusteCompet = {.competApur = core::DateTime::encodeDateTime(2026, 3, 31, 0, 0, 0, 0), .vCBS = 0.38,
                               .vIBS = 0.04};
            // Applied last, so that what a case sets wins over the common figures above.
            c.mais(i);
            n.total.IBSCBSTot.vBCIBSCBS = 42.30;
            n.total.IBSCBSTot.gIBS.vIBS = 0.04;
            n.total.IBSCBSTot.gCBS.vCBS = 0.38;
            const Escrita e = Escrever(n);
            EXPECT_TRUE(Valida(QStringLiteral("nfe_v4.00.xsd"), e.xml)) << caso;
            EXPECT_TRUE(e.alertas.isEmpty()) << caso << "\n" << S(e.alertas.join(u'\n'));
        }
    }
}

TEST(NFeSchemaTest, ReformaDoItemEmNFCeENFe)
{
    ConferirReforma();
}

// An NF-e with every closing group it may carry: places, authorised parties, carrier with
// vehicle, trailer and volumes, invoice and instalments, a marketplace, notes with fields and
// processes, export, public purchase and sugar cane.
void ConferirNFeComTodosOsGrupos(TDfeTipoAmbiente ambiente)
{
    SCOPED_TRACE(S(TipoAmbienteParaTexto(ambiente)));
    TNFe n;
    PreencherSimples(n);
    TornarNFe(n);
    n.ide.tpAmb = ambiente;
    n.ide.indPres = TPresencaComprador::pcInternet;
    // Declaring an intermediary goes together with the `infIntermed` group filled further down and
    // with the sale made over the internet.
    n.ide.indIntermed = TIndicadorIntermediador::iiOperacaoComIntermediador;
    // Pickup and delivery share one type and, here, one address; only the CNPJ differs between
    // them.
    const auto local = [](TLocalParte& l, const char* cnpj) {
        l.CNPJCPF = cnpj;
        l.xNome = "Deposito Exemplo";
        l.xLgr = "RUA DO PORTO";
        l.nro = "5";
        l.xBairro = "CENTRO";
        l.cMun = 3550308;
        l.xMun = "SAO PAULO";
        l.UF = "SP";
        l.CEP = 1001000;
        l.IE = "123456789110";
    };
    local(n.retirada, "11222333000181");
    local(n.entrega, "11444777000161");
    n.autXML.NovoItem().CNPJCPF = "11444777000161";
    n.transp.modFrete = TModalidadeFrete::mfContaEmitente;
    // Filled by position, like the other braced lists in this function; inserting or reordering a
    // member in those types would shift the values.
    n.transp.transporta = {"11444777000161", "Transportes Exemplo", "ISENTO", "RUA DA CARGA 1", "SAO PAULO", "SP"};
    // The retained tax is 12% of 100, hence the 12 that follows the rate.
    n.transp.retTransp = {100, 100, 12, 12, "5352", 3550308};
    n.transp.veicTransp = {"ABC1D23", "SP", "12345678"};
    // NovoItem returns a reference to the item in the list, so the assignment below fills the note
    // itself; a copy would be lost.
    TReboqueCollectionItem& reboque = n.transp.reboque.NovoItem();
    reboque = {"XYZ9A87", "SP", ""};
    // Two volumes, so that repetition is covered: quantities 1 and 2, with one seal each, L000 and
    // L001.
    for (int i = 0; i < 2; ++i) {
        TVolCollectionItem& v = n.transp.vol.NovoItem();
        v.qVol = i + 1;
        v.esp = "CAIXA";
        v.marca = "EXEMPLO";
        v.nVol = QString::number(i + 1);
        v.pesoL = 1.5;
        v.pesoB = 1.75;
        v.lacres.NovoItem().nLacre = "L00" + QString::number(i);
    }
    // Original value, discount and net value of the invoice, the net being what the two
    // instalments must add up to: 21.15 + 21.15 = 42.30.
    n.cobr.fat = {"123", 42.30, 0, 42.30};
    for (int i = 0; i < 2; ++i) {
        TDupCollectionItem& dup = n.cobr.dup.NovoItem();
        dup.nDup = QStringLiteral("00%1").arg(i + 1);
        // The loop index moves the month, giving due dates of 10 June and 10 July 2024 for
        // instalments 001 and 002.
        dup.dVenc = core::DateTime::encodeDateTime(2024, 6 + i, 10, 0, 0, 0, 0);
        dup.vDup = 21.15;
    }
    // Changes the cash payment PreencherSimples made instead of adding a second one, which would
    // have the note paid twice.
    TpagCollectionItem& pag = n.pag.Items(0);
    pag.indPag = TpcnIndicadorPagamento::ipPrazo;
    pag.tPag = TFormaPagamento::fpBoletoBancario;
    pag.vPag = 42.30;
    // The payment is now the exact 42.30, so the 7.70 of change from the cash sale has to go.
    n.pag.vTroco = 0;
    n.infIntermed = {"11444777000161", "LOJA-EXEMPLO"};
    n.infAdic.infAdFisco = "Regime especial 123";
    n.infAdic.infCpl = "Entrega em horario comercial";
    TobsContCollectionItem& cont = n.infAdic.obsCont.NovoItem();
    cont = {"Pedido", "4711"};
    TobsFiscoCollectionItem& fisco = n.infAdic.obsFisco.NovoItem();
    fisco = {"Processo", "99"};
    TprocRefCollectionItem& proc = n.infAdic.procRef.NovoItem();
    proc = {"0001234-56.2024", TOrigemProcesso::opSEFAZ, TTipoAtoConcessorio::tacTermoAcordo};
    n.exporta = {"", "", "SP", "PORTO DE SANTOS", "SANTOS"};
    n.compra = {"NE 123", "P 456", "C 789"};
    n.cana.safra = "2023/2024";
    n.cana.ref = "04/2024";
    TForDiaCollectionItem& dia = n.cana.forDia.NovoItem();
    dia.dia = 1;
    dia.qtde = 10;
    n.cana.qTotMes = 10;
    n.cana.qTotAnt = 5;
    // The month's 10 plus the earlier 5.
    n.cana.qTotGer = 15;
    TDeducCollectionItem& deduc = n.cana.deduc.NovoItem();
    deduc = {"FRETE", 1};
    n.cana.vFor = 100;
    n.cana.vTotDed = 1;
    // 100 less the deduction of 1.
    n.cana.vLiqFor = 99;
    PreencherRespTec(n);
    const Escrita e = Escrever(n);
    EXPECT_TRUE(Valida(QStringLiteral("nfe_v4.00.xsd"), e.xml));
    EXPECT_TRUE(e.alertas.isEmpty()) << S(e.alertas.join(u'\n'));
    // These groups are optional in the layout, so a note that lost one would still validate; hence
    // the search for each by its tag.
    for (const char* grupo : {"<retirada>", "<entrega>", "<autXML>", "<transporta>", "<retTransp>", "<veicTransp>",
                              "<reboque>", "<lacres>", "<cobr>", "<infIntermed>", "<procRef>", "<exporta>",
                              "<compra>", "<cana>"})
        EXPECT_TRUE(e.xml.contains(grupo)) << grupo;
}

// This overload takes no argument, so that the plain test and the locale test cover the same two
// environments.
void ConferirNFeComTodosOsGrupos()
{
    // Homologation also writes its own recipient name.
    ConferirNFeComTodosOsGrupos(TDfeTipoAmbiente::taProducao);
    ConferirNFeComTodosOsGrupos(TDfeTipoAmbiente::taHomologacao);
}

TEST(NFeSchemaTest, NFeComTodosOsGruposDeFechamento)
{
    ConferirNFeComTodosOsGrupos();
}

// Covers the note wrapped with its authorisation: the protocol data makes the writer produce an
// `nfeProc` root, which has a schema of its own.
void ConferirNotaComProtocolo()
{
    TNFe n;
    PreencherSimples(n);
    n.procNFe.tpAmb = TDfeTipoAmbiente::taProducao;
    n.procNFe.verAplic = "SP_NFCE_PL_009_V400";
    n.procNFe.dhRecbto = core::DateTime::encodeDateTime(2024, 5, 10, 14, 30, 5, 0);
    // A protocol number that is not empty is also what makes Assinar copy the access key into the
    // protocol.
    n.procNFe.nProt = "135240000000001";
    // Hashes the same text as Assinar, so the digest in the protocol equals the one in the
    // signature.
    n.procNFe.digVal = QCryptographicHash::hash("nota", QCryptographicHash::Sha1).toBase64();
    n.procNFe.cStat = 100;
    n.procNFe.xMotivo = "Autorizado o uso da NF-e";
    const Escrita e = Escrever(n);
    // With another root the checks below would mean nothing, so this one stops the function. It
    // leaves this function only: a caller carries on with its next check.
    ASSERT_TRUE(e.xml.startsWith("<nfeProc ")) << e.xml.constData();
    EXPECT_TRUE(Valida(QStringLiteral("procNFe_v4.00.xsd"), e.xml));
    EXPECT_TRUE(e.alertas.isEmpty()) << S(e.alertas.join(u'\n'));
    // The package picks the same schema by the root.
    QList<platform::TErroSchema> erros;
    EXPECT_TRUE(platform::ValidarXmlDfe(kSchemas, e.xml, &erros)) << S(platform::TextoErrosSchema(erros));
}

TEST(NFeSchemaTest, NotaComProtocoloValida)
{
    ConferirNotaComProtocolo();
}

// The note byte for byte as kept in the file, and valid. A differing output is left in the
// temporary folder, to be compared and, when right, copied over the file.
void ConferirGolden(const char* arquivo, const std::function<void(TNFe&)>& preencher)
{
    SCOPED_TRACE(arquivo);
    TNFe n;
    preencher(n);
    const Escrita e = Escrever(n);
    // Validity is checked apart from the bytes, which tells a note that is wrong from a stored
    // file that merely needs updating.
    EXPECT_TRUE(Valida(QStringLiteral("nfe_v4.00.xsd"), e.xml));
    EXPECT_TRUE(e.alertas.isEmpty()) << S(e.alertas.join(u'\n'));
    QFile f(kGolden + u'/' + QString::fromLatin1(arquivo));
    // A missing file ends the check for this note only; ConferirGoldens still goes on to the next
    // one.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << S(f.fileName());
    const QByteArray esperado = f.readAll();
    // Both sides are raw bytes and the file is opened without text mode, so even a difference in
    // line endings counts.
    if (e.xml != esperado) {
        QFile saida(QDir::temp().filePath(QString::fromLatin1(arquivo)));
        if (saida.open(QIODevice::WriteOnly))
            saida.write(e.xml);
        // The failure is reported even when the output could not be saved, in which case the path
        // named may hold nothing or an older file.
        ADD_FAILURE() << "differs from " << S(f.fileName()) << "; written: " << S(saida.fileName());
    }
}

void ConferirGoldens()
{
    // The stored notes are a São Paulo till's: its clock's 14:30 is 14:30-03:00.
    const testutil::TFusoDoProcesso fuso("America/Sao_Paulo");
    // `fuso` stays in scope for both calls, so both notes are written under the same time zone.
    ConferirGolden("nfce-simples.xml", PreencherSimples);
    ConferirGolden("nfce-completa.xml", PreencherCompleta);
}

TEST(NFeSchemaTest, NFCeGuardadasByteAByte)
{
    ConferirGoldens();
}

// A station running with decimals written with a comma writes the same notes.
TEST(NFeSchemaTest, TudoIgualSobLocalePtBR)
{
    // Must be made before UsarLocalePtBR, as it keeps the locale and LOCPATH it finds. Its
    // destructor puts them back on each way out, the skip and the failed assertions included, so
    // later tests do not inherit the comma.
    const locale_teste::TRestauraLocale restaura;
    QTemporaryDir pasta;
    // The folder has to last until the end of the test, since a locale built by localedef lives
    // inside it and LOCPATH points there.
    ASSERT_TRUE(pasta.isValid());
    if (!locale_teste::UsarLocalePtBR(pasta))
        GTEST_SKIP() << "no pt_BR.UTF-8 locale on this machine, and localedef could not build one";
    // Confirms that the comma is really in force; otherwise the checks below would pass without
    // showing anything about the locale.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    ConferirNFCeCompletaDeUmItem();
    ConferirTabelaDeImpostos();
    ConferirReforma();
    ConferirNFeComTodosOsGrupos();
    ConferirNotaComProtocolo();
    // The strictest of the repeated checks: the stored files are the same ones used under the
    // default locale, so a single comma in place of a point shows up as a difference.
    ConferirGoldens();
}

} // namespace
