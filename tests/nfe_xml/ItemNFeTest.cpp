// An item of the note: what a new one writes nothing for, four-decimal amounts beside real unit
// values, and lists nested inside lists that keep their order and refuse a position outside.
#include <gtest/gtest.h>

#include <utility>

#include "core/Exceptions.h"
#include "nfe_xml/ItemNFe.h"

namespace {

using namespace nfe_xml;

// Defaults of coded fields are read through their text conversions, so an enumerator may be
// renamed or moved as long as a new item still gives the same text.
TEST(ItemNFeTest, ANewItemHasNothingOfItsOptionalGroups)
{
    TDetCollection det;
    // The list owns the item, so det has to outlive this reference and the ones taken from it.
    const TDetCollectionItem& item = det.NovoItem();
    const TProd& prod = item.prod;
    const TImposto& imposto = item.imposto;

    // Codes whose default must write nothing (empty text) or the layout's usual value.
    const std::pair<const char*, QString> codigos[] = {
        {"indEscala", IndEscalaParaTexto(prod.indEscala)},
        {"indBemMovelUsado", IndicadorOpcionalParaTexto(prod.indBemMovelUsado)},
        {"tpCredPresIBSZFM", TipoCredPresIBSZFMParaTexto(prod.tpCredPresIBSZFM)},
        {"ICMS.indDeduzDeson", IndicadorOpcionalParaTexto(imposto.ICMS.indDeduzDeson)},
        {"ICMS.CST", CSTIcmsParaTexto(imposto.ICMS.CST)},
        {"ICMS.CSOSN", CSOSNIcmsParaTexto(imposto.ICMS.CSOSN)},
        {"ISSQN.cSitTrib", CSituacaoISSQNParaTexto(imposto.ISSQN.cSitTrib)},
        {"PISST.indSomaPISST", IndSomaSTParaTexto(imposto.PISST.indSomaPISST)},
        {"COFINSST.indSomaCOFINSST", IndSomaSTParaTexto(imposto.COFINSST.indSomaCOFINSST)},
        {"IS.CSTIS", CSTISParaTexto(imposto.IS.CSTIS)},
        {"IBSCBS.indDoacao", IndicadorOpcionalParaTexto(imposto.IBSCBS.indDoacao)},
    };
    // Each failure carries the field's name, and the loop goes on, so one run shows all the wrong
    // defaults.
    for (const auto& [nome, texto] : codigos)
        EXPECT_EQ(texto, "") << nome;
    // A new line enters the note's total; its ICMS starts at the first member of each table.
    EXPECT_EQ(IndTotParaTexto(prod.indTot), "1");
    EXPECT_EQ(OrigemMercadoriaParaTexto(imposto.ICMS.orig), "0");
    EXPECT_EQ(CSTIPIParaTexto(imposto.IPI.CST), "00");

    EXPECT_EQ(prod.nItem, 0);
    EXPECT_TRUE(prod.veicProd.chassi.isEmpty());
    EXPECT_EQ(prod.comb.cProdANP, 0);
    EXPECT_EQ(imposto.ICMSUFDest.pICMSInterPart, Currency());
    EXPECT_TRUE(item.DFeReferenciado.chaveAcesso.isEmpty());
    EXPECT_EQ(item.pDevol, Currency());

    // Counts are read while the array is built, from an item nothing was added to; origComb sits
    // one level deeper, inside comb.
    const std::pair<const char*, int> listas[] = {
        {"DI", prod.DI.Count()},           {"detExport", prod.detExport.Count()},
        {"rastro", prod.rastro.Count()},   {"med", prod.med.Count()},
        {"arma", prod.arma.Count()},       {"NVE", prod.NVE.Count()},
        {"gCred", prod.gCred.Count()},     {"comb.origComb", prod.comb.origComb.Count()},
    };
    for (const auto& [nome, quantos] : listas)
        EXPECT_EQ(quantos, 0) << nome;
}

TEST(ItemNFeTest, AmountsKeepFourDecimalsWhileUnitValuesKeepTheDouble)
{
    TDetCollectionItem item;
    // A Currency field rounds on assignment: 1.23456 is 12345.6 units, stored as 12346 and read
    // back as 1.2346. The same number given to vUnCom, a plain double, stays whole.
    item.prod.qCom = 1.23456;
    item.prod.vUnCom = 1.23456;
    item.prod.qTrib = 2.00005; // the tie goes to the even unit
    item.prod.vUnTrib = 0.0123456789;
    // 179999.5 units is a tie between 179999 and 180000, and the even one is the upper, while the
    // tie in qTrib above goes down.
    item.imposto.ICMS.pICMS = 17.99995;
    // A percentage too, but kept as a double, unlike pICMS, so a field's name does not tell its
    // type.
    item.prod.gCred.NovoItem().pCredPresumido = 1.23456;

    EXPECT_EQ(item.prod.qCom.ToDouble(), 1.2346);
    EXPECT_EQ(item.prod.vUnCom, 1.23456);
    EXPECT_EQ(item.prod.qTrib.DecimosMilesimos(), 20000);
    EXPECT_EQ(item.prod.vUnTrib, 0.0123456789);
    EXPECT_EQ(item.imposto.ICMS.pICMS.DecimosMilesimos(), 180000);
    EXPECT_EQ(item.prod.gCred.Items(0).pCredPresumido, 1.23456);
}

TEST(ItemNFeTest, NestedListsKeepOrderAndEachItemItsOwnChildren)
{
    TDetCollection det;
    // Sizes differ at each level so that a child under the wrong parent shows up: item n gets n
    // import entries, and entry d gets d additions. Item 3 thus has three entries with 1, 2 and 3
    // additions.
    for (int n = 1; n <= 3; ++n) {
        TDetCollectionItem& item = det.NovoItem();
        item.prod.nItem = n;
        item.prod.AtribuirCFOP(QStringLiteral("510%1").arg(n));
        for (int d = 1; d <= n; ++d) {
            // This reference is used while the entry's own list grows, and the next entry is added
            // only after its additions are in.
            TDICollectionItem& di = item.prod.DI.NovoItem();
            di.nDI = QStringLiteral("DI%1-%2").arg(n).arg(d);
            for (int a = 1; a <= d; ++a) {
                TAdiCollectionItem& adi = di.adi.NovoItem();
                adi.nAdicao = a;
                // The number spells the path to the addition: item 3, entry 2, addition 1 gives
                // 321. One digit per level is enough, as no level goes past 3.
                adi.nSeqAdic = 100 * n + 10 * d + a;
            }
        }
        item.prod.rastro.NovoItem().nLote = QStringLiteral("L%1").arg(n);
        item.prod.comb.origComb.NovoItem().cUFOrig = 30 + n;
        // Pads the number with zeros to four places, so item 2 gives AB0002.
        item.prod.NVE.NovoItem().NVE = QStringLiteral("AB%1").arg(n, 4, 10, QLatin1Char('0'));
    }

    // Stops the test on a wrong count, as the positions read below depend on it.
    ASSERT_EQ(det.Count(), 3);
    for (int i = 0; i < det.Count(); ++i) {
        const int n = i + 1;
        SCOPED_TRACE(n);
        const TProd& prod = det.Items(i).prod;
        EXPECT_EQ(prod.nItem, n);
        EXPECT_EQ(prod.CFOP, QStringLiteral("510%1").arg(n));
        ASSERT_EQ(prod.DI.Count(), n);
        // Here d is a position from 0, while the filling loop counted from 1, hence the d + 1 in
        // the expected values.
        for (int d = 0; d < n; ++d) {
            const TDICollectionItem& di = prod.DI.Items(d);
            EXPECT_EQ(di.nDI, QStringLiteral("DI%1-%2").arg(n).arg(d + 1));
            ASSERT_EQ(di.adi.Count(), d + 1);
            // Looks at the last addition of the entry: for n = 3 and d = 1 it is the second one,
            // 300 + 20 + 2 = 322.
            EXPECT_EQ(di.adi.Items(d).nSeqAdic, 100 * n + 10 * (d + 1) + (d + 1));
            // The next position would exist in the following entry's list, so a refusal here also
            // shows that entries do not share their additions.
            EXPECT_THROW(di.adi.Items(d + 1), core::EListError);
        }
        EXPECT_EQ(prod.rastro.Items(0).nLote, QStringLiteral("L%1").arg(n));
        EXPECT_EQ(prod.comb.origComb.Items(0).cUFOrig, 30 + n);
        EXPECT_EQ(prod.NVE.Items(0).NVE, QStringLiteral("AB%1").arg(n, 4, 10, QLatin1Char('0')));
        EXPECT_THROW(prod.rastro.Items(1), core::EListError);
    }
    // The outer list refuses the position just past its end in the same way as the nested ones.
    EXPECT_THROW(det.Items(3), core::EListError);
}

} // namespace
