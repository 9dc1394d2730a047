// The document model: what a new note holds before the note store fills it, money beside real
// fields, the change on the payment list, and a note with lists nested in lists freed whole.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "core/DateTime.h"
#include "core/Exceptions.h"
#include "nfe_xml/NFe.h"

namespace {

using namespace nfe_xml;

// A field of a new note: its name, what it reads and what it must read.
template <typename T>
struct Campo
{
    // Streamed into the failure message, so a loop over a table still tells which field went
    // wrong.
    const char* nome;
    T lido;
    T esperado;
};

// The fields are grouped in tables by the type they can be compared in, and a loop checks each
// table. EXPECT does not stop the test, so a single run lists every default that differs.
TEST(NFeTest, ANewNoteHoldsTheDefaults)
{
    // The note is read through a const reference, so the checks below can use const members only
    // and cannot add an item or change a field while they look.
    const auto nfe = std::make_unique<TNFe>();
    const TNFe& n = *nfe;

    // Codes by the text they write: the empty text writes no element.
    const Campo<QString> codigos[] = {
        {"ide.indPag", IndicadorPagamentoParaTexto(n.ide.indPag), "0"},
        {"ide.tpNF", TipoNFParaTexto(n.ide.tpNF), "0"},
        {"ide.idDest", IdDestParaTexto(n.ide.idDest), "1"},
        {"ide.tpImp", TipoImpressaoParaTexto(n.ide.tpImp), "0"},
        {"ide.tpEmis", TipoEmissaoParaTexto(n.ide.tpEmis), "1"},
        {"ide.tpAmb", TipoAmbienteParaTexto(n.ide.tpAmb), "1"},
        {"ide.finNFe", FinNFeParaTexto(n.ide.finNFe), "1"},
        {"ide.indFinal", IndFinalParaTexto(n.ide.indFinal), "0"},
        {"ide.indPres", IndPresParaTexto(n.ide.indPres), "0"},
        {"ide.indIntermed", IndIntermedParaTexto(n.ide.indIntermed), ""},
        {"ide.procEmi", ProcessoEmissaoParaTexto(n.ide.procEmi), "0"},
        {"ide.tpNFDebito", TipoNFDebitoParaTexto(n.ide.tpNFDebito), ""},
        {"ide.tpNFCredito", TipoNFCreditoParaTexto(n.ide.tpNFCredito), ""},
        {"ide.gCompraGov.tpEnteGov", TipoEnteGovParaTexto(n.ide.gCompraGov.tpEnteGov), ""},
        {"ide.gCompraGov.tpOperGov", TipoOperGovParaTexto(n.ide.gCompraGov.tpOperGov), ""},
        {"emit.CRT", CRTParaTexto(n.Emit.CRT), "3"},
        {"dest.indIEDest", IndicadorIEDestinatarioParaTexto(n.dest.indIEDest), "1"},
        {"total.ISSQNtot.cRegTrib", RegimeTributarioISSQNParaTexto(n.total.ISSQNtot.cRegTrib), "1"},
        {"transp.modFrete", ModFreteParaTexto(n.transp.modFrete), "0"},
        {"agropecuario.guiaTransito.tpGuia", TipoGuiaParaTexto(n.agropecuario.guiaTransito.tpGuia), ""},
        {"procNFe.tpAmb", TipoAmbienteParaTexto(n.procNFe.tpAmb), "1"},
    };
    for (const auto& c : codigos)
        EXPECT_EQ(c.lido, c.esperado) << c.nome;

    // Integers and money are brought to double so that one row type serves them both. The expected
    // values are whole numbers that a double holds exactly, so no tolerance is needed. The
    // issuer's and recipient's addresses start at 1058, while `retirada` and `entrega` start at 0.
    const Campo<double> numeros[] = {
        {"infNFe.versao", n.infNFe.versao, 0},
        {"emit.enderEmit.cPais", static_cast<double>(n.Emit.enderEmit.cPais), 1058},
        {"dest.enderDest.cPais", static_cast<double>(n.dest.enderDest.cPais), 1058},
        {"retirada.cPais", static_cast<double>(n.retirada.cPais), 0},
        {"entrega.cPais", static_cast<double>(n.entrega.cPais), 0},
        {"ide.nNF", static_cast<double>(n.ide.nNF), 0},
        {"ide.cNF", static_cast<double>(n.ide.cNF), 0},
        {"pag.vTroco", n.pag.vTroco.ToDouble(), 0},
        {"total.ICMSTot.vNF", n.total.ICMSTot.vNF.ToDouble(), 0},
        {"total.ISTot.vIS", n.total.ISTot.vIS, 0},
        {"total.vNFTot", n.total.vNFTot, 0},
        {"procNFe.cStat", static_cast<double>(n.procNFe.cStat), 0},
    };
    for (const auto& c : numeros)
        EXPECT_EQ(c.lido, c.esperado) << c.nome;

    // The country name follows the same split as its code: filled for the issuer and the
    // recipient, empty for `retirada` and `entrega`.
    const Campo<QString> textos[] = {
        {"emit.enderEmit.xPais", n.Emit.enderEmit.xPais, "BRASIL"},
        {"dest.enderDest.xPais", n.dest.enderDest.xPais, "BRASIL"},
        {"retirada.xPais", n.retirada.xPais, ""},
        {"entrega.xPais", n.entrega.xPais, ""},
        {"infNFe.ID", n.infNFe.ID, ""},
        {"Signature.URI", n.Signature.URI, ""},
        {"Signature.DigestValue", n.Signature.DigestValue, ""},
        {"Signature.SignatureValue", n.Signature.SignatureValue, ""},
        {"Signature.X509Certificate", n.Signature.X509Certificate, ""},
        {"procNFe.nProt", n.procNFe.nProt, ""},
        {"procNFe.chNFe", n.procNFe.chNFe, ""},
        {"infNFeSupl.qrCode", n.infNFeSupl.qrCode, ""},
        {"infRespTec.CNPJ", n.infRespTec.CNPJ, ""},
    };
    for (const auto& c : textos)
        EXPECT_EQ(c.lido, c.esperado) << c.nome;

    // The rows hold pointers, so the optionals are looked at in place. A date that was not given
    // is an empty optional, which differs from a date that holds zero.
    const std::pair<const char*, const std::optional<core::DateTime>*> datas[] = {
        {"ide.dhEmi", &n.ide.dhEmi},
        {"ide.dhSaiEnt", &n.ide.dhSaiEnt},
        {"ide.hSaiEnt", &n.ide.hSaiEnt},
        {"ide.dhCont", &n.ide.dhCont},
        {"ide.dPrevEntrega", &n.ide.dPrevEntrega},
        {"avulsa.dEmi", &n.avulsa.dEmi},
        {"avulsa.dPag", &n.avulsa.dPag},
        {"total.ISSQNtot.dCompet", &n.total.ISSQNtot.dCompet},
        {"procNFe.dhRecbto", &n.procNFe.dhRecbto},
    };
    for (const auto& [nome, data] : datas)
        EXPECT_FALSE(data->has_value()) << nome;

    const std::pair<const char*, int> listas[] = {
        {"det", n.det.Count()},
        {"pag", n.pag.Count()},
        {"autXML", n.autXML.Count()},
        {"ide.NFref", n.ide.NFref.Count()},
        {"ide.gPagAntecipado", n.ide.gPagAntecipado.Count()},
        {"transp.vol", n.transp.vol.Count()},
        {"transp.reboque", n.transp.reboque.Count()},
        {"cobr.dup", n.cobr.dup.Count()},
        {"infAdic.obsCont", n.infAdic.obsCont.Count()},
        {"infAdic.obsFisco", n.infAdic.obsFisco.Count()},
        {"infAdic.procRef", n.infAdic.procRef.Count()},
        {"cana.forDia", n.cana.forDia.Count()},
        {"cana.deduc", n.cana.deduc.Count()},
        {"agropecuario.defensivo", n.agropecuario.defensivo.Count()},
    };
    for (const auto& [nome, quantos] : listas)
        EXPECT_EQ(quantos, 0) << nome;
}

// The same value goes into both kinds of field, so any difference read back comes from the field's
// type.
TEST(NFeTest, MoneyFieldsKeepFourDecimalsAndRealFieldsTheDouble)
{
    TNFe n;
    const double valor = 1.23456;
    // The pointers reach into list items as well as plain groups. Each list here gets a single
    // item, so nothing is added after its address was taken.
    Currency* dinheiro[] = {&n.total.ICMSTot.vNF, &n.avulsa.vDAR, &n.cobr.fat.vLiq, &n.pag.NovoItem().vPag,
                            &n.cobr.dup.NovoItem().vDup, &n.transp.retTransp.pICMSRet, &n.cana.forDia.NovoItem().qtde};
    double* reais[] = {&n.infNFe.versao, &n.total.vNFTot, &n.cana.qTotMes, &n.ide.gCompraGov.pRedutor};
    for (Currency* campo : dinheiro)
        *campo = valor;
    for (double* campo : reais)
        *campo = valor;

    for (const Currency* campo : dinheiro) {
        // 1.23456 is 12345.6 ten-thousandths, and the nearest whole number is 12346. Cutting the
        // fifth decimal instead of rounding would give 12345.
        EXPECT_EQ(campo->DecimosMilesimos(), 12346);
        // The comparison is exact: converting back must give the very double that the literal
        // 1.2346 gives.
        EXPECT_EQ(campo->ToDouble(), 1.2346);
    }
    // A real field is a plain double, so the fifth decimal survives and the value equals the
    // literal bit for bit.
    for (const double* campo : reais)
        EXPECT_EQ(*campo, 1.23456);
}

TEST(NFeTest, TheChangeBelongsToThePaymentListAndANewPaymentHasNoCardData)
{
    TNFe n;
    // The change is set on the list itself, before it has any item. It must still be there after
    // two payments are added.
    n.pag.vTroco = 5.5;
    // This reference is used for the last time before the next NovoItem, so the test does not
    // depend on items keeping their address when the list grows.
    TpagCollectionItem& dinheiro = n.pag.NovoItem();
    dinheiro.vPag = 50;
    TpagCollectionItem& cartao = n.pag.NovoItem();
    cartao.tPag = TFormaPagamento::fpCartaoCredito;
    cartao.tBand = TBandeiraCartao::bcVisa;
    cartao.vPag = 20;

    // A wrong count ends the test here, because the checks below reach for items 0 and 1.
    ASSERT_EQ(n.pag.Count(), 2);
    EXPECT_EQ(n.pag.vTroco, Currency(5.5));
    EXPECT_EQ(n.pag.Items(0).vPag, Currency(50));
    // The first payment was created before the second was given a brand.
    EXPECT_EQ(BandeiraCartaoParaTexto(n.pag.Items(0).tBand), "");
    // A new payment writes no `indPag`, unlike the note's own `ide.indPag`, which starts as "0".
    EXPECT_EQ(IndicadorPagamentoParaTexto(n.pag.Items(0).indPag), "");
    // The payment form was not set on this item: "01" is its default, and the credit card chosen
    // for the second payment must not show here.
    EXPECT_EQ(FormaPagamentoParaTexto(n.pag.Items(0).tPag), "01");
    EXPECT_EQ(BandeiraCartaoParaTexto(n.pag.Items(1).tBand), "01");
    // Indexes start at 0, so with two payments index 2 is the first one past the end. It must
    // throw instead of returning an item.
    EXPECT_THROW(n.pag.Items(2), core::EListError);
}

TEST(NFeTest, ANoteWithNestedListsIsBuiltDeepAndFreedWhole)
{
    // Held by a pointer so that the note can be freed at a chosen point inside the test. After the
    // reset, `n` and the references taken from it dangle and must not be read.
    auto nfe = std::make_unique<TNFe>();
    TNFe& n = *nfe;
    // The counter is also the day of May given to `dDI`, so the loop cannot go past 31. Most
    // values derive from it, which lets the checks tell one item from another.
    for (int i = 1; i <= 20; ++i) {
        TDetCollectionItem& item = n.det.NovoItem();
        item.prod.nItem = i;
        // Two declarations for each item with three additions in each: 40 declarations and 120
        // additions in the whole note, three lists deep.
        for (int d = 0; d < 2; ++d) {
            TDICollectionItem& di = item.prod.DI.NovoItem();
            di.dDI = core::DateTime::encodeDate(2024, 5, i);
            for (int a = 1; a <= 3; ++a)
                di.adi.NovoItem().nAdicao = a;
        }
        // A thousandth for each step, small enough to show the decimals kept: the tenth item gets
        // 0.010, which is 100 ten-thousandths.
        item.prod.rastro.NovoItem().qLote = i * 0.001;
        item.prod.med.NovoItem().vPMC = i;
        item.prod.arma.NovoItem().nSerie = QString::number(i);
        item.imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif = i;
        n.pag.NovoItem().vPag = i;
        TVolCollectionItem& vol = n.transp.vol.NovoItem();
        vol.qVol = i;
        vol.lacres.NovoItem().nLacre = QStringLiteral("LACRE%1").arg(i);
        n.ide.NFref.NovoItem().refNF.nNF = i;
        // Padded with zeros to three places in base 10, so 1 becomes "001" and 20 becomes "020".
        n.cobr.dup.NovoItem().nDup = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    }

    ASSERT_EQ(n.det.Count(), 20);
    // Indexes start at 0 and the counter at 1, so Items(9) is the item filled when the counter was
    // 10.
    const TDetCollectionItem& decimo = n.det.Items(9);
    EXPECT_EQ(decimo.prod.nItem, 10);
    ASSERT_EQ(decimo.prod.DI.Count(), 2);
    EXPECT_EQ(decimo.prod.DI.Items(1).adi.Count(), 3);
    EXPECT_EQ(decimo.prod.DI.Items(1).adi.Items(2).nAdicao, 3);
    EXPECT_EQ(*decimo.prod.DI.Items(0).dDI, core::DateTime::encodeDate(2024, 5, 10));
    EXPECT_EQ(decimo.prod.rastro.Items(0).qLote.DecimosMilesimos(), 100);
    EXPECT_EQ(decimo.imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif, 10.0);
    // The next item holds 11 where this one holds 10: each item has its own tax groups, even at
    // the deepest level.
    EXPECT_EQ(n.det.Items(10).imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif, 11.0);
    EXPECT_EQ(n.pag.Items(19).vPag, Currency(20));
    EXPECT_EQ(n.transp.vol.Items(4).lacres.Items(0).nLacre, "LACRE5");
    EXPECT_EQ(n.ide.NFref.Items(6).refNF.nNF, 7);
    EXPECT_EQ(n.cobr.dup.Items(0).nDup, "001");
    // Each volume got one seal, so index 1 is past the end. The inner lists check their range as
    // the outer ones do.
    EXPECT_THROW(n.transp.vol.Items(0).lacres.Items(1), core::EListError);
    // Freeing the note frees every list and item under it; the sanitizer run checks the leaks.
    nfe.reset();
}

} // namespace
