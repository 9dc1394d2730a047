// The items of the note: `det` and `prod` in layout order, the GTIN rules, the homologation
// description, the list limits, the fuel percentages and the alerts of what the layout
// would not take as given.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "nfe_xml/NFeXmlWriter.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/FusoDoProcesso.h"
#include "tests/nfe_xml/NotaValidaExemplo.h"

namespace {

using namespace nfe_xml;
using testutil::S;

// A plain item: two units of coffee at 1.5.
TProd& NovoItem(TNFe& n, int nItem)
{
    // The reference points at the product inside the note's own list, so what a test sets through
    // it is what the writer finds. Callers use it to change a field of the item just added.
    TProd& p = n.det.NovoItem().prod;
    p.nItem = nItem;
    p.cProd = "001";
    p.xProd = "Cafe";
    p.NCM = "09012100";
    // Typed with its dot on purpose: the output must carry 5102. `vProd` is left unset, so a plain
    // item writes 0.00 there.
    p.CFOP = "5.102";
    p.uCom = "UN";
    p.qCom = 2.0;
    p.vUnCom = 1.5;
    p.uTrib = "UN";
    p.qTrib = 2.0;
    p.vUnTrib = 1.5;
    return p;
}

// An NFC-e 4.00 with one plain item, issued in 2024.
void PreencherNota(TNFe& n)
{
    // The version decides part of the layout, such as how many `med` entries are accepted, so
    // tests of the older layout overwrite it after this call.
    n.infNFe.versao = 4.0;
    n.ide.cUF = 35;
    n.ide.mod = 65;
    // A date in 2024 is well after the day from which an empty GTIN is written as "SEM GTIN", so a
    // plain item needs no barcode.
    n.ide.dhEmi = core::DateTime::encodeDateTime(2024, 5, 10, 14, 30, 0, 0);
    NovoItem(n, 1);
}

// What remains of a writing once the note and its writer are gone: the text and the alerts, both
// held by value.
struct Saida
{
    std::string xml;
    QStringList alertas;
};

// Builds the plain note, lets the caller change it, then writes it. The item exists before
// `ajustar` runs, so callers can use Items(0) straight away. An empty function counts as false and
// is skipped. The result is not checked against the schema, which lets tests write notes that a
// schema would refuse.
Saida Escreve(const std::function<void(TNFe&)>& ajustar = {})
{
    TNFe n;
    PreencherNota(n);
    if (ajustar)
        ajustar(n);
    TNFeXmlWriter w(n);
    w.EscreverNFe();
    return {S(w.Documento().Xml()), w.Alertas()};
}

// The first element of that name with its content, or "" when it is missing.
std::string Elemento(const std::string& xml, const std::string& nome)
{
    // The name must be followed by ">" or by a space and attributes, so "det" finds `<det
    // nItem="1">` but not `<detExport>`. The lazy `.*?` stops at the first closing tag. The dot
    // does not match a line break, so the element must be on one line, and one closed in its own
    // opening tag is not found. The name goes into the pattern unescaped.
    const QRegularExpression re(QString::fromStdString("<" + nome + "( [^>]*)?>.*?</" + nome + ">"));
    // Without a match, captured(0) is a null string, which becomes the empty text.
    return S(re.match(QString::fromStdString(xml)).captured(0));
}

// Counts plain text, not elements, so callers choose how much context to give: a tag with its
// value, or a longer stretch that also fixes the order of neighbours.
qsizetype Ocorrencias(const std::string& xml, const std::string& texto)
{
    return QString::fromStdString(xml).count(QString::fromStdString(texto));
}

// One text to search in and to print when a check fails. No alerts give an empty text, in which
// every search comes back empty.
std::string Juntos(const QStringList& alertas)
{
    return S(alertas.join(u'\n'));
}

TEST(NFeXmlWriterDetTest, ProdNaOrdemDoLayoutComFormatosEZerosOmitidos)
{
    // Written out here instead of through Escreve because the note itself is looked at after the
    // writing, and Escreve keeps it to itself.
    TNFe n;
    PreencherNota(n);
    TNFeXmlWriter w(n);
    w.EscreverNFe();
    const std::string xml = S(w.Documento().Xml());
    // The whole element is compared, so an extra or misplaced child fails as well. Quantities take
    // four decimals and unit prices ten. `vProd` is written as 0.00 although nobody set it, while
    // unset freight, insurance, discount and other costs leave no element.
    EXPECT_EQ(Elemento(xml, "prod"),
              "<prod><cProd>001</cProd><cEAN>SEM GTIN</cEAN><xProd>Cafe</xProd><NCM>09012100</NCM>"
              "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>1.5000000000</vUnCom>"
              "<vProd>0.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
              "<vUnTrib>1.5000000000</vUnTrib><indTot>1</indTot></prod>");
    // `prod` must come right after the opening of `det`, with nothing between them.
    EXPECT_EQ(Ocorrencias(xml, "<det nItem=\"1\"><prod>"), 1);
    // The note keeps what was typed: "SEM GTIN" lives in the output only.
    EXPECT_TRUE(n.det.Items(0).prod.cEAN.isEmpty());
    EXPECT_TRUE(n.det.Items(0).prod.cEANTrib.isEmpty());
    // "cEAN" is also the start of "cEANTrib", so this one search covers the alerts of both fields.
    EXPECT_EQ(Juntos(w.Alertas()).find("cEAN"), std::string::npos) << Juntos(w.Alertas());
}

TEST(NFeXmlWriterDetTest, ValoresAcessoriosSoQuandoPreenchidos)
{
    // Freight and discount are filled while insurance and other costs stay at zero, so the two
    // outcomes appear in the same product.
    const Saida s = Escreve([](TNFe& n) {
        TProd& p = n.det.Items(0).prod;
        p.vProd = 3.0;
        p.vFrete = 1.0;
        p.vDesc = 0.25;
    });
    const std::string prod = Elemento(s.xml, "prod");
    EXPECT_NE(prod.find("<vProd>3.00</vProd><cEANTrib>"), std::string::npos) << prod;
    // Adjacent tags are matched as one text: it proves that the two values follow `vUnTrib` in
    // this order and that nothing was written for the insurance between them.
    EXPECT_NE(prod.find("<vUnTrib>1.5000000000</vUnTrib><vFrete>1.00</vFrete><vDesc>0.25</vDesc><indTot>"),
              std::string::npos)
        << prod;
    EXPECT_EQ(prod.find("vSeg"), std::string::npos);
    EXPECT_EQ(prod.find("vOutro"), std::string::npos);
}

TEST(NFeXmlWriterDetTest, GTINsVerificadosEmCEANECEANTrib)
{
    // The cut is São Paulo's date: 23:00 of a São Paulo till's clock is still 01/12 there.
    const testutil::TFusoDoProcesso fuso("America/Sao_Paulo");
    // One typed code with what must be written and which alert it must raise.
    struct Caso
    {
        const char* nome;
        const char* gtin;
        bool antigo; // issued on 2018-12-01, before "SEM GTIN"
        const char* escrito;
        const char* mensagem; // "" when no alert
    };
    // The last digit is a check digit: the weighted sum of the first twelve digits of
    // 4006381333931 is 89, and 1 brings it to 90, so the same code ending in 2 is wrong. The row
    // with a letter has thirteen characters and the short row has digits only, so each breaks a
    // single rule. A bad code is still written as typed, and only the alert reports it.
    const Caso casos[] = {
        {"ean13 valido", "4006381333931", false, "4006381333931", ""},
        {"ean8 valido", "96385074", false, "96385074", ""},
        {"gtin14 valido", "14006381333938", false, "14006381333938", ""},
        {"digito errado", "4006381333932", false, "4006381333932", "Código GTIN inválido."},
        {"letras", "40063A1333931", false, "40063A1333931",
         "Código GTIN inválido, o código GTIN deve conter somente números."},
        {"tamanho", "1234567", false, "1234567",
         "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres."},
        {"vazio recente", "  ", false, "SEM GTIN", ""},
        {"sem gtin digitado", "SEM GTIN", false, "SEM GTIN", ""},
        {"vazio no dia do corte", "", true, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case runs twice, once for each field.
        for (const bool tributacao : {false, true}) {
            const Saida s = Escreve([&](TNFe& n) {
                if (c.antigo)
                    n.ide.dhEmi = core::DateTime::encodeDateTime(2018, 12, 1, 23, 0, 0, 0);
                // The field under test gets the case's code and the other one a valid GTIN, so an
                // alert or an odd value can come from the tested field alone.
                TProd& p = n.det.Items(0).prod;
                (tributacao ? p.cEANTrib : p.cEAN) = QString::fromUtf8(c.gtin);
                (tributacao ? p.cEAN : p.cEANTrib) = "4006381333931";
            });
            const std::string tag = tributacao ? "cEANTrib" : "cEAN";
            // Before the cut an empty code still writes its element, with nothing inside, so the
            // expected text has both tags and is not just missing.
            const std::string escrito = *c.escrito ? "<" + tag + ">" + c.escrito + "</" + tag + ">" : "<" + tag + "></" + tag + ">";
            // The tag is searched with its closing bracket, so `<cEAN>` does not count
            // `<cEANTrib>` too.
            EXPECT_EQ(Ocorrencias(s.xml, escrito), 1) << Elemento(s.xml, "prod");
            const std::string id = tributacao ? "ID:I12/cEANTrib(" : "ID:I03/cEAN(";
            const std::string alertas = Juntos(s.alertas);
            if (*c.mensagem) {
                EXPECT_NE(alertas.find(id), std::string::npos) << alertas;
                EXPECT_NE(alertas.find(c.mensagem), std::string::npos) << alertas;
            } else {
                // Looks for the bare word instead of the field's identifier, so a GTIN alert under
                // another identifier would fail as well.
                EXPECT_EQ(alertas.find("GTIN"), std::string::npos) << alertas;
            }
        }
    }
}

TEST(NFeXmlWriterDetTest, DescricaoDeHomologacaoNoPrimeiroItemEscrito)
{
    struct Caso
    {
        const char* nome;
        int modelo;
        TDfeTipoAmbiente ambiente;
        bool troca;
    };
    // The swap needs both conditions. The second row keeps the model and changes the environment,
    // the third keeps the environment and changes the model, and in both the typed description
    // must stay.
    const Caso casos[] = {
        {"nfce homologacao", 65, TDfeTipoAmbiente::taHomologacao, true},
        {"nfce producao", 65, TDfeTipoAmbiente::taProducao, false},
        {"nfe homologacao", 55, TDfeTipoAmbiente::taHomologacao, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe n;
        PreencherNota(n);
        n.ide.mod = c.modelo;
        n.ide.tpAmb = c.ambiente;
        // Numbered from 7: the first written item still carries the description.
        n.det.Items(0).prod.nItem = 7;
        // The second item has its own name, so a description put on every item would show up in
        // it.
        NovoItem(n, 8).xProd = "Leite";
        TNFeXmlWriter w(n);
        w.EscreverNFe();
        const std::string xml = S(w.Documento().Xml());
        const std::string primeiro =
            c.troca ? "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL" : "Cafe";
        // The match runs from the opening of `det` to the end of `xProd`, which ties the
        // description to item 7. Finding the sentence somewhere in the note would not prove that.
        EXPECT_EQ(Ocorrencias(xml, "<det nItem=\"7\"><prod><cProd>001</cProd><cEAN>SEM GTIN</cEAN><xProd>" +
                                       primeiro + "</xProd>"),
                  1)
            << xml;
        EXPECT_EQ(Ocorrencias(xml, "<det nItem=\"8\"><prod><cProd>001</cProd><cEAN>SEM GTIN</cEAN><xProd>Leite"), 1);
        // The swap is made in the output: the note in memory still has the typed name after the
        // writing.
        EXPECT_EQ(S(n.det.Items(0).prod.xProd), "Cafe");
    }
}

TEST(NFeXmlWriterDetTest, ListasAcimaDoLimiteEscritasInteirasComUmAlerta)
{
    struct Caso
    {
        const char* nome;
        // Adds its entries to a note that already has one plain item.
        std::function<void(TNFe&, int)> encher; // fills that many entries
        int limite;
        // The start of the opening tag, counted as plain text. "<det " keeps its space so that
        // `<detExport` is not counted with it. Closing tags begin with "</" and do not match.
        const char* elemento;
        // The full text with its limit, so an alert that names another maximum would not be
        // counted.
        const char* alerta;
    };
    const Caso casos[] = {
        {"nve", [](TNFe& n, int k) { for (int i = 0; i < k; ++i) n.det.Items(0).prod.NVE.NovoItem().NVE = "AA0001"; },
         8, "<NVE>", "ID:I05a/NVE(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 8."},
        {"med 4.00",
         [](TNFe& n, int k) {
             // The limit of one belongs to version 4.00, which the plain note has.
             for (int i = 0; i < k; ++i) n.det.Items(0).prod.med.NovoItem().cProdANVISA = "1234567890123";
         },
         1, "<med>", "ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1."},
        {"arma", [](TNFe& n, int k) { for (int i = 0; i < k; ++i) n.det.Items(0).prod.arma.NovoItem().nSerie = "1"; },
         500, "<arma>", "ID:L01/arma(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 500."},
        {"rastro", [](TNFe& n, int k) { for (int i = 0; i < k; ++i) n.det.Items(0).prod.rastro.NovoItem().nLote = "L"; },
         500, "<rastro>",
         "ID:I80/rastro(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 500."},
        {"di", [](TNFe& n, int k) { for (int i = 0; i < k; ++i) n.det.Items(0).prod.DI.NovoItem().nDI = "1"; },
         100, "<DI>", "ID:I18/DI(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 100."},
        {"adi",
         [](TNFe& n, int k) {
             // The additions all go under a single declaration, so the limit of 100 on `DI` does
             // not come into play.
             TDICollectionItem& di = n.det.Items(0).prod.DI.NovoItem();
             for (int i = 0; i < k; ++i) di.adi.NovoItem().nSeqAdic = i + 1;
         },
         999, "<adi>", "ID:I25/adi(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 999."},
        {"detExport",
         [](TNFe& n, int k) { for (int i = 0; i < k; ++i) n.det.Items(0).prod.detExport.NovoItem(); },
         500, "<detExport", "ID:I50/detExport(Numero do item) - Número de ocorrências maior que o máximo permitido - "
                            "Máximo 500."},
        {"origComb",
         [](TNFe& n, int k) {
             TComb& c = n.det.Items(0).prod.comb;
             c.cProdANP = 320102001;
             for (int i = 0; i < k; ++i) c.origComb.NovoItem().cUFOrig = 35;
         },
         30, "<origComb>", "ID:LA18/origComb() - Número de ocorrências maior que o máximo permitido - Máximo 30."},
        {"det",
         [](TNFe& n, int k) {
             // Starts at 1 because the plain note already has an item: for 990, the loop adds 989,
             // numbered 2 to 990.
             for (int i = 1; i < k; ++i)
                 NovoItem(n, i + 1);
         },
         990, "<det ", "ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 990."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Runs at the limit and then one above it. For `NVE` that is 8 entries without an alert
        // and 9 entries with one.
        for (const int extra : {0, 1}) {
            const int quantidade = c.limite + extra;
            const Saida s = Escreve([&](TNFe& n) { c.encher(n, quantidade); });
            // Nothing is cut at the limit: the entry above it is written too.
            EXPECT_EQ(Ocorrencias(s.xml, c.elemento), quantidade);
            const qsizetype alertas = Ocorrencias(Juntos(s.alertas), c.alerta);
            // `extra` doubles as the expected number of alerts: none at the limit, and a single
            // one above it.
            EXPECT_EQ(alertas, extra) << Juntos(s.alertas);
        }
    }
}

TEST(NFeXmlWriterDetTest, MedAntesDe400TemLimiteDe500)
{
    TNFe n;
    PreencherNota(n);
    // The version is changed before the writer runs. Two entries would pass the 4.00 limit of one,
    // so the missing alert shows that the older version follows another limit.
    n.infNFe.versao = 3.10;
    for (int i = 0; i < 2; ++i)
        n.det.Items(0).prod.med.NovoItem().nLote = "L1";
    TNFeXmlWriter w(n);
    w.EscreverNFe();
    EXPECT_EQ(Juntos(w.Alertas()).find("ID:K01/med"), std::string::npos);
    // The batch quantity was not set and is still written, as 0.000 with three decimals.
    EXPECT_EQ(Ocorrencias(S(w.Documento().Xml()), "<med><nLote>L1</nLote><qLote>0.000</qLote>"), 2);
}

TEST(NFeXmlWriterDetTest, CombustivelGLPComPercentuaisPorValor)
{
    struct Caso
    {
        double pGLP;
        const char* escrito;
    };
    // The number of decimals depends on the value: exactly 100 takes two, anything like 99.5 takes
    // four.
    for (const Caso& c : {Caso{100.0, "<pGLP>100.00</pGLP>"}, Caso{99.5, "<pGLP>99.5000</pGLP>"}}) {
        SCOPED_TRACE(c.escrito);
        const Saida s = Escreve([&](TNFe& n) {
            TComb& comb = n.det.Items(0).prod.comb;
            comb.cProdANP = 210203001;
            comb.descANP = "GLP";
            comb.pGLP = c.pGLP;
            // `pGNi` is left at zero on purpose: beside the other percentages it is still written,
            // as 0.0000.
            comb.pGNn = 0.5;
            comb.vPart = 80.0;
            comb.UFCons = "SP";
        });
        EXPECT_EQ(Elemento(s.xml, "comb"), std::string("<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP>") +
                                               c.escrito +
                                               "<pGNn>0.5000</pGNn><pGNi>0.0000</pGNi><vPart>80.00</vPart>"
                                               "<UFCons>SP</UFCons></comb>");
    }
}

TEST(NFeXmlWriterDetTest, CombustivelComCIDEEncerranteEUFInvalida)
{
    const Saida s = Escreve([](TNFe& n) {
        TComb& c = n.det.Items(0).prod.comb;
        c.cProdANP = 320102001;
        c.descANP = "GASOLINA C COMUM";
        c.CODIF = "123";
        c.qTemp = 10.5;
        // Not a Brazilian state. The text must reach the output as typed, with an alert beside it.
        c.UFCons = "XX";
        // One value is enough to bring in the whole `CIDE` group, and the two fields left unset
        // are written as 0.0000.
        c.CIDE.vCIDE = 1.0;
        c.encerrante.nBico = 3;
        c.encerrante.nTanque = 1;
        c.encerrante.vEncIni = 100.0;
        c.encerrante.vEncFin = 110.5;
        c.pBio = 12.0;
    });
    // No gas percentage was filled for this product, and none of the three is written, unlike in
    // the GLP case. The meter readings take three decimals, the temperature quantity and the
    // biofuel share four.
    EXPECT_EQ(Elemento(s.xml, "comb"),
              "<comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP><CODIF>123</CODIF>"
              "<qTemp>10.5000</qTemp><UFCons>XX</UFCons><CIDE><qBCProd>0.0000</qBCProd>"
              "<vAliqProd>0.0000</vAliqProd><vCIDE>1.00</vCIDE></CIDE><encerrante><nBico>3</nBico>"
              "<nTanque>1</nTanque><vEncIni>100.000</vEncIni><vEncFin>110.500</vEncFin></encerrante>"
              "<pBio>12.0000</pBio></comb>");
    EXPECT_NE(Juntos(s.alertas).find("ID:L120/UFcons(Sigla da UF de consumo) - Conteúdo inválido."),
              std::string::npos)
        << Juntos(s.alertas);
}

TEST(NFeXmlWriterDetTest, GruposAlternativosPreenchidosJuntosAlertam)
{
    struct Caso
    {
        const char* nome;
        std::function<void(TProd&)> encher;
        // How many of the alternative groups the case fills; more than one must raise the alert.
        int grupos;
    };
    // Each helper fills just enough for its group to count as present, so the pairs below can be
    // made by calling two of them.
    const auto veiculo = [](TProd& p) { p.veicProd.chassi = "9BWZZZ377VT004251"; };
    const auto remedio = [](TProd& p) { p.med.NovoItem().cProdANVISA = "1234567890123"; };
    const auto arma = [](TProd& p) { p.arma.NovoItem().nSerie = "1"; };
    const auto comb = [](TProd& p) { p.comb.cProdANP = 320102001; p.comb.UFCons = "SP"; };
    const auto recopi = [](TProd& p) { p.nRECOPI = "20130000000000000001"; };
    // The pairs hold references to the helpers above, which live until the end of the test and so
    // outlast this table.
    const Caso casos[] = {
        {"so veiculo", veiculo, 1},
        {"so comb", comb, 1},
        {"so recopi", recopi, 1},
        {"veiculo e med", [&](TProd& p) { veiculo(p); remedio(p); }, 2},
        {"arma e comb", [&](TProd& p) { arma(p); comb(p); }, 2},
        {"med e recopi", [&](TProd& p) { remedio(p); recopi(p); }, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Saida s = Escreve([&](TNFe& n) { c.encher(n.det.Items(0).prod); });
        const qsizetype alertas = Ocorrencias(Juntos(s.alertas), "ID:I01/prod(");
        // The alert belongs to the product, not to each group: two groups filled give one alert,
        // not two.
        EXPECT_EQ(alertas, c.grupos > 1 ? 1 : 0) << Juntos(s.alertas);
    }
    // Both groups are still written, in layout order.
    const Saida s = Escreve([&](TNFe& n) { veiculo(n.det.Items(0).prod); remedio(n.det.Items(0).prod); });
    const std::string prod = Elemento(s.xml, "prod");
    ASSERT_NE(prod.find("<veicProd>"), std::string::npos);
    // The vehicle must be closed before the medicine opens, so the groups are neighbours and
    // neither sits inside the other.
    EXPECT_LT(prod.find("</veicProd>"), prod.find("<med>"));
}

TEST(NFeXmlWriterDetTest, NumeroDoItemDoPedidoSoComDigitos)
{
    struct Caso
    {
        const char* digitado;
        const char* escrito;
        bool alerta;
    };
    // In "A12" the letter is dropped, 12 is written and an alert tells of the change. An empty
    // text is a field left out: no element and no alert.
    const Caso casos[] = {{"12", "<nItemPed>12</nItemPed>", false},
                          {"A12", "<nItemPed>12</nItemPed>", true},
                          {"", "", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        // Set on a fresh note for each case, so the alerts counted below come from this text.
        const Saida s = Escreve([&](TNFe& n) { n.det.Items(0).prod.nItemPed = c.digitado; });
        const std::string prod = Elemento(s.xml, "prod");
        if (*c.escrito)
            EXPECT_NE(prod.find(c.escrito), std::string::npos) << prod;
        else
            EXPECT_EQ(prod.find("nItemPed"), std::string::npos) << prod;
        EXPECT_EQ(Ocorrencias(Juntos(s.alertas), "ID:I31/nItemPed("), c.alerta ? 1 : 0) << Juntos(s.alertas);
    }
}

TEST(NFeXmlWriterDetTest, CESTSemDigitosLevaSoOBeneficio)
{
    struct Caso
    {
        const char* cest;
        // Runs from `NCM` to the opening of `CFOP`, so anything written between them that the case
        // does not expect breaks the match.
        const char* trecho;
    };
    // "abc" has no digit left once cleaned, and the scale indicator and the maker's CNPJ go away
    // with it. "01.003.00" becomes 0100300 and brings both along. The benefit code is written in
    // either case.
    const Caso casos[] = {
        {"abc", "<NCM>09012100</NCM><cBenef>SP123456</cBenef><CFOP>"},
        {"01.003.00", "<NCM>09012100</NCM><CEST>0100300</CEST><indEscala>S</indEscala>"
                      "<CNPJFab>11222333000181</CNPJFab><cBenef>SP123456</cBenef><CFOP>"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cest);
        // The other three fields are the same in both cases, so what is missing from the output
        // depends on `CEST` alone.
        const Saida s = Escreve([&](TNFe& n) {
            TProd& p = n.det.Items(0).prod;
            p.CEST = c.cest;
            p.indEscala = TIndicadorEscala::ieRelevante;
            p.CNPJFab = "11222333000181";
            p.cBenef = "SP123456";
        });
        EXPECT_NE(Elemento(s.xml, "prod").find(c.trecho), std::string::npos) << Elemento(s.xml, "prod");
    }
}

TEST(NFeXmlWriterDetTest, FilhosDoDetNaOrdemEDevolucaoSoAcimaDeZero)
{
    // The zero run shows the group left out, the other shows it in its place. The rest of the item
    // is the same in both.
    for (const double pDevol : {0.0, 50.0}) {
        SCOPED_TRACE(pDevol);
        const Saida s = Escreve([&](TNFe& n) {
            TDetCollectionItem& d = n.det.Items(0);
            d.pDevol = pDevol;
            d.infAdProd = "Lote 5";
            d.obsCont.xCampo = "Campo";
            d.obsCont.xTexto = "Texto";
            d.vItem = 3.0;
        });
        const std::string det = Elemento(s.xml, "det");
        const size_t imposto = det.find("</imposto>");
        // Not asserted with the others below, because in the zero run this element must be
        // missing.
        const size_t devol = det.find("<impostoDevol>");
        const size_t infAd = det.find("<infAdProd>Lote 5</infAdProd>");
        const size_t obs = det.find("<obsItem>");
        // Matched together with the closing of `det`, which makes it the last child of the item.
        const size_t vItem = det.find("<vItem>3.00</vItem></det>");
        // A missing element gives npos, the largest size_t, which would pass as coming after the
        // others. These checks stop the test before the positions are compared.
        ASSERT_NE(imposto, std::string::npos) << det;
        ASSERT_NE(infAd, std::string::npos) << det;
        ASSERT_NE(obs, std::string::npos) << det;
        ASSERT_NE(vItem, std::string::npos) << det;
        EXPECT_LT(imposto, infAd);
        EXPECT_LT(infAd, obs);
        EXPECT_LT(obs, vItem);
        if (pDevol > 0) {
            // Directly after the taxes, with no other element between them.
            EXPECT_NE(det.find("</imposto><impostoDevol><pDevol>50.00</pDevol>"), std::string::npos) << det;
        } else {
            EXPECT_EQ(devol, std::string::npos) << det;
        }
    }
}

TEST(NFeXmlWriterDetTest, DeclaracaoDeImportacaoComAdicao)
{
    const Saida s = Escreve([](TNFe& n) {
        TDICollectionItem& di = n.det.Items(0).prod.DI.NovoItem();
        // Letters are not a valid declaration number. The value is written as typed, and the alert
        // checked at the end reports it.
        di.nDI = "ABC";
        di.dDI = core::DateTime::encodeDateTime(2024, 5, 2, 0, 0, 0, 0);
        di.xLocDesemb = "SANTOS";
        di.UFDesemb = "SP";
        di.dDesemb = core::DateTime::encodeDateTime(2024, 5, 3, 0, 0, 0, 0);
        di.tpViaTransp = TViaTransporte::tvMaritima;
        di.vAFRMM = 10.0;
        di.cExportador = "EXP1";
        TAdiCollectionItem& a = di.adi.NovoItem();
        a.nAdicao = 1;
        a.nSeqAdic = 1;
        a.cFabricante = "FAB";
    });
    // The intermediation type was not set and comes out as 1. The dates were given with a time and
    // are written as dates alone. The addition has no discount, so it has no `vDescDI`.
    EXPECT_EQ(Elemento(s.xml, "DI"),
              "<DI><nDI>ABC</nDI><dDI>2024-05-02</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
              "<dDesemb>2024-05-03</dDesemb><tpViaTransp>1</tpViaTransp><vAFRMM>10.00</vAFRMM>"
              "<tpIntermedio>1</tpIntermedio><cExportador>EXP1</cExportador><adi><nAdicao>1</nAdicao>"
              "<nSeqAdic>1</nSeqAdic><cFabricante>FAB</cFabricante></adi></DI>");
    EXPECT_NE(Juntos(s.alertas).find("ID:I19/nDI(Numero do Documento de Importação DI/DSI/DA) - Conteúdo inválido."),
              std::string::npos)
        << Juntos(s.alertas);
}

// Midnight of that day, for fields whose output shows the date alone.
core::DateTime Dia(int ano, int mes, int dia)
{
    return core::DateTime::encodeDateTime(ano, mes, dia, 0, 0, 0, 0);
}

// Each specialised group byte for byte, and valid in place: the same group inside the item of
// a one-item NF-e the schema takes.
TEST(NFeXmlWriterDetTest, GruposEspecificosByteAByteEValidosNaNota)
{
    struct Caso
    {
        const char* nome;
        // Fills one group in the first item of a note that is otherwise complete and valid.
        std::function<void(TProd&)> encher;
        // The bare name: the search pattern adds the brackets.
        const char* elemento;
        std::string esperado; // every element of that name, one after the other
        // The drawback, export and import numbers are checked against today's year, so
        // their alerts are not this test's business.
        bool semAlertas = true;
    };
    const Caso casos[] = {
        {"veicProd",
         [](TProd& p) {
             // `tpOp` and `condVeic` are not set here, yet the expected text has both as 1: those
             // are their defaults.
             TveicProd& v = p.veicProd;
             v.chassi = "9BWZZZ377VT004251";
             v.cCor = "01";
             v.xCor = "BRANCO";
             v.pot = "110";
             v.cilin = "1600";
             v.pesoL = "1100";
             v.pesoB = "1500";
             v.nSerie = "123456";
             v.tpComb = "16";
             v.nMotor = "MOTOR123";
             v.CMT = "1500.0000";
             v.dist = "2500";
             v.anoMod = 2024;
             v.anoFab = 2023;
             v.tpPint = "S";
             v.tpVeic = 6;
             v.espVeic = 1;
             v.VIN = "N";
             v.cMod = "123456";
             v.cCorDENATRAN = "16";
             v.lota = 5;
             v.tpRest = 0;
         },
         "veicProd",
         "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor><xCor>BRANCO</xCor>"
         "<pot>110</pot><cilin>1600</cilin><pesoL>1100</pesoL><pesoB>1500</pesoB><nSerie>123456</nSerie>"
         "<tpComb>16</tpComb><nMotor>MOTOR123</nMotor><CMT>1500.0000</CMT><dist>2500</dist><anoMod>2024</anoMod>"
         "<anoFab>2023</anoFab><tpPint>S</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN>"
         "<condVeic>1</condVeic><cMod>123456</cMod><cCorDENATRAN>16</cCorDENATRAN><lota>5</lota>"
         "<tpRest>0</tpRest></veicProd>"},
        {"detExport com e sem exportInd",
         [](TProd& p) {
             // The first entry has just the drawback number and must come out without `exportInd`.
             // The second has the export data and no drawback number, so the group appears and
             // `nDraw` does not.
             p.detExport.NovoItem().nDraw = "20240000001";
             TdetExportCollectionItem& e = p.detExport.NovoItem();
             e.nRE = "240000000001";
             e.chNFe = "35240511222333000181550010000001231404040408";
             e.qExport = 1.0;
         },
         "detExport",
         "<detExport><nDraw>20240000001</nDraw></detExport>"
         "<detExport><exportInd><nRE>240000000001</nRE><chNFe>35240511222333000181550010000001231404040408</chNFe>"
         "<qExport>1.0000</qExport></exportInd></detExport>",
         false},
        {"rastro",
         [](TProd& p) {
             TRastroCollectionItem& r = p.rastro.NovoItem();
             r.nLote = "L2024A";
             r.qLote = 1.0;
             r.dFab = Dia(2024, 1, 15);
             r.dVal = Dia(2026, 1, 15);
             r.cAgreg = "AG1";
         },
         "rastro",
         "<rastro><nLote>L2024A</nLote><qLote>1.000</qLote><dFab>2024-01-15</dFab><dVal>2026-01-15</dVal>"
         "<cAgreg>AG1</cAgreg></rastro>"},
        {"arma",
         [](TProd& p) {
             TArmaCollectionItem& a = p.arma.NovoItem();
             a.tpArma = TTipoArma::taUsoRestrito;
             a.nSerie = "SER123";
             a.nCano = "CAN456";
             a.descr = "PISTOLA CALIBRE 380";
         },
         "arma",
         "<arma><tpArma>1</tpArma><nSerie>SER123</nSerie><nCano>CAN456</nCano><descr>PISTOLA CALIBRE 380</descr>"
         "</arma>"},
        {"comb GLP",
         [](TProd& p) {
             TComb& c = p.comb;
             c.cProdANP = 210203001;
             c.descANP = "GLP";
             c.pGLP = 100.0;
             c.vPart = 80.0;
             c.UFCons = "SP";
         },
         "comb",
         "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP><pGNn>0.0000</pGNn>"
         "<pGNi>0.0000</pGNi><vPart>80.00</vPart><UFCons>SP</UFCons></comb>"},
        {"DI com adi",
         [](TProd& p) {
             TDICollectionItem& di = p.DI.NovoItem();
             // Ten digits, since this note goes through the schema, unlike the letters used in the
             // declaration test above.
             di.nDI = "2412345678";
             di.dDI = Dia(2024, 5, 2);
             di.xLocDesemb = "SANTOS";
             di.UFDesemb = "SP";
             di.dDesemb = Dia(2024, 5, 3);
             di.tpViaTransp = TViaTransporte::tvMaritima;
             di.vAFRMM = 10.0;
             di.tpIntermedio = TTipoIntermedio::tiContaPropria;
             di.cExportador = "EXP1";
             // Both additions have the same number and differ in their sequence, 1 and 2, so the
             // output shows whether the list order is kept.
             for (int i = 1; i <= 2; ++i) {
                 TAdiCollectionItem& a = di.adi.NovoItem();
                 a.nAdicao = 1;
                 a.nSeqAdic = i;
                 a.cFabricante = "FAB";
             }
             // Only the second addition gets a discount: the first shows the element left out, the
             // second shows it as 0.50.
             di.adi.Items(1).vDescDI = 0.5;
         },
         "DI",
         "<DI><nDI>2412345678</nDI><dDI>2024-05-02</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
         "<dDesemb>2024-05-03</dDesemb><tpViaTransp>1</tpViaTransp><vAFRMM>10.00</vAFRMM>"
         "<tpIntermedio>1</tpIntermedio><cExportador>EXP1</cExportador>"
         "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB</cFabricante></adi>"
         "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>FAB</cFabricante><vDescDI>0.50</vDescDI></adi>"
         "</DI>",
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new note for each case, so that no group is left over from the case before.
        TNFe n;
        nfe_exemplo::PreencherNotaValida(n, 55);
        c.encher(n.det.Items(0).prod);
        // Writes the note and checks it against the schema in one step, giving back the text, the
        // alerts, the verdict and the schema errors.
        const nfe_exemplo::TNotaEscrita s = nfe_exemplo::EscreverEValidar(n);
        // `arg` replaces both places of %1, the opening and the closing tag. The lazy match ends
        // at the first closing tag, so two neighbouring groups are found as two matches instead of
        // one long one.
        const QRegularExpression re(QStringLiteral("<%1>.*?</%1>").arg(QString::fromUtf8(c.elemento)));
        std::string grupos;
        // The matches are joined in document order, so a group written twice, missing or out of
        // order changes the text compared below.
        for (const QRegularExpressionMatch& m : re.globalMatch(QString::fromUtf8(s.xml)))
            grupos += S(m.captured(0));
        EXPECT_EQ(grupos, c.esperado);
        // The bytes alone could agree with a wrong expectation; the schema confirms that the group
        // is allowed where it stands. Its errors are printed on failure.
        EXPECT_TRUE(s.valido) << S(platform::TextoErrosSchema(s.erros));
        if (c.semAlertas) {
            EXPECT_TRUE(s.alertas.isEmpty()) << Juntos(s.alertas);
        }
    }
}

// Before 4.00 the item follows the older layout: no `cBenef` and no `rastro`, `CEST` as the
// optional element of 3.10, `med` with its batch instead of the ANVISA code; the 3.10 schema
// takes it.
TEST(NFeXmlWriterDetTest, ItemDoLeiaute310)
{
    TNFe n;
    nfe_exemplo::PreencherNotaValida(n, 55);
    // Set after the valid note is filled, so it replaces whatever version the example gives.
    n.infNFe.versao = 3.10;
    TProd& p = n.det.Items(0).prod;
    // A real code in both fields, so the output does not depend on how an empty GTIN is written.
    p.cEAN = "7891000315507";
    p.cEANTrib = "7891000315507";
    p.CEST = "01.003.00";
    // The benefit code, the batch tracking and the ANVISA code are filled on purpose: their
    // absence below then comes from the layout and not from empty fields.
    p.cBenef = "SP123456";
    p.rastro.NovoItem().nLote = "L1";
    TMedCollectionItem& m = p.med.NovoItem();
    m.cProdANVISA = "1234567890123";
    // Differs from the "L1" of the tracking group, so the expected text tells which of the two
    // batches was written.
    m.nLote = "L2024";
    m.qLote = 1.0;
    m.dFab = Dia(2024, 1, 15);
    m.dVal = Dia(2026, 1, 15);
    m.vPMC = 12.5;
    const nfe_exemplo::TNotaEscrita s = nfe_exemplo::EscreverEValidar(n);
    // The comparison covers the product to its closing tag, so a 4.00 element slipping in anywhere
    // fails it. `med` comes last, after `indTot`, and `vPMC` has two decimals: 12.5 becomes 12.50.
    EXPECT_EQ(Elemento(s.xml.toStdString(), "prod"),
              "<prod><cProd>001</cProd><cEAN>7891000315507</cEAN><xProd>CAFE TORRADO</xProd><NCM>09012100</NCM>"
              "<CEST>0100300</CEST><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
              "<vUnCom>10.0000000000</vUnCom><vProd>10.00</vProd><cEANTrib>7891000315507</cEANTrib><uTrib>UN</uTrib>"
              "<qTrib>1.0000</qTrib><vUnTrib>10.0000000000</vUnTrib><indTot>1</indTot>"
              "<med><nLote>L2024</nLote><qLote>1.000</qLote><dFab>2024-01-15</dFab><dVal>2026-01-15</dVal>"
              "<vPMC>12.50</vPMC></med></prod>");
    EXPECT_TRUE(s.valido) << S(platform::TextoErrosSchema(s.erros));
}

} // namespace
