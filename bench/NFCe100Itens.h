/*
 * Fills a TNFe with 100 items whose quantities, prices and taxes are computed from the item index.
 * The example's base data goes in first; one loop then writes each item and adds it to running
 * sums, and those sums become the note's totals and set the cash payment. The benchmarks pass a
 * newly built note and write it to XML; those that sign it clear Signature and infNFeSupl
 * beforehand.
 */
#pragma once
// A 100-item NFC-e of a shop on the normal regime, with a signature and supplement of
// well-formed values: the note the NF-e benchmarks time.
#include <QString>

#include "nfe_xml/NFe.h"
#include "tests/nfe_xml/NFCeExemplo.h"

namespace bench_nfce {

using namespace nfe_xml;

inline void PreencherNFCe(nfe_xml::TNFe& n)
{
    // Must run before the assignments below, which replace the values they share with it.
    nfe_exemplo::PreencherNFCe(n);
    n.ide.tpAmb = TDfeTipoAmbiente::taHomologacao;
    n.ide.verProc = "pdv 1.0";
    n.Emit.xNome = "Supermercado Exemplo Ltda";
    n.Emit.xFant = "Mercado Exemplo";
    n.Emit.enderEmit.fone = "1133334444";
    n.Emit.CRT = TRegimeTributario::crtRegimeNormal;

    Currency vProd, vBC, vICMS, vPIS, vCOFINS;
    double vBCIBSCBS = 0, vIBSUF = 0, vCBS = 0;
    for (int i = 0; i < 100; ++i) {
        TDetCollectionItem& item = n.det.NovoItem();
        TProd& p = item.prod;
        p.nItem = i + 1;
        p.cProd = QString::number(1000 + i);
        p.cEAN = "SEM GTIN";
        p.xProd = QStringLiteral("PRODUTO DE MERCEARIA NUMERO %1 EMBALAGEM 500G").arg(i + 1);
        p.NCM = "19053100";
        p.CFOP = "5102";
        p.uCom = "UN";
        p.qCom = Currency(1 + i % 3);
        p.vUnCom = 4.99 + i % 7;
        // The price is taken to whole cents, the 0.5 rounding it before the cast truncates, and
        // the rest is integer arithmetic in ten-thousandths. For i = 1, 2 units are 20000 and 5.99
        // gives 599: 20000 * 599 / 100 = 119800, or 11.98.
        p.vProd = Currency::DeDecimosMilesimos(p.qCom.DecimosMilesimos() * qint64(p.vUnCom * 100 + 0.5) / 100);
        p.cEANTrib = "SEM GTIN";
        p.uTrib = p.uCom;
        p.qTrib = p.qCom;
        p.vUnTrib = p.vUnCom;
        vProd = Currency::DeDecimosMilesimos(vProd.DecimosMilesimos() + p.vProd.DecimosMilesimos());

        TImposto& imp = item.imposto;
        imp.ICMS.orig = TOrigemMercadoria::oeNacional;
        // Even indexes are taxed at 18% and odd ones get CST 40 with no base or value, so vBC and
        // vICMS sum 50 items while vProd sums all 100.
        if (i % 2 == 0) {
            imp.ICMS.CST = TCSTIcms::cst00;
            imp.ICMS.modBC = TDeterminacaoBaseICMS::dbiValorOperacao;
            imp.ICMS.vBC = p.vProd;
            imp.ICMS.pICMS = 18;
            imp.ICMS.vICMS = Currency(p.vProd.ToDouble() * 0.18);
            vBC = Currency::DeDecimosMilesimos(vBC.DecimosMilesimos() + imp.ICMS.vBC.DecimosMilesimos());
            vICMS = Currency::DeDecimosMilesimos(vICMS.DecimosMilesimos() + imp.ICMS.vICMS.DecimosMilesimos());
        } else {
            imp.ICMS.CST = TCSTIcms::cst40;
        }
        imp.PIS.CST = TCSTPIS::pis01;
        imp.PIS.vBC = p.vProd;
        imp.PIS.pPIS = 1.65;
        imp.PIS.vPIS = Currency(p.vProd.ToDouble() * 0.0165);
        imp.COFINS.CST = TCSTCofins::cof01;
        imp.COFINS.vBC = p.vProd;
        imp.COFINS.pCOFINS = 7.6;
        imp.COFINS.vCOFINS = Currency(p.vProd.ToDouble() * 0.076);
        vPIS = Currency::DeDecimosMilesimos(vPIS.DecimosMilesimos() + imp.PIS.vPIS.DecimosMilesimos());
        vCOFINS = Currency::DeDecimosMilesimos(vCOFINS.DecimosMilesimos() + imp.COFINS.vCOFINS.DecimosMilesimos());

        TIBSCBS& r = imp.IBSCBS;
        r.CST = TCSTIBSCBS::cst000;
        r.cClassTrib = "000001";
        r.gIBSCBS.vBC = p.vProd.ToDouble();
        // Rates are percentages, so the factors are a hundredth of them: 0.1 becomes 0.001 here
        // and 0.9 becomes 0.009 for the CBS.
        r.gIBSCBS.gIBSUF.pIBSUF = 0.1;
        r.gIBSCBS.gIBSUF.vIBSUF = r.gIBSCBS.vBC * 0.001;
        r.gIBSCBS.gIBSMun.pIBSMun = 0;
        // With the municipal rate at zero, the IBS is the state part alone; the totals rely on
        // this too.
        r.gIBSCBS.vIBS = r.gIBSCBS.gIBSUF.vIBSUF;
        r.gIBSCBS.gCBS.pCBS = 0.9;
        r.gIBSCBS.gCBS.vCBS = r.gIBSCBS.vBC * 0.009;
        vBCIBSCBS += r.gIBSCBS.vBC;
        vIBSUF += r.gIBSCBS.gIBSUF.vIBSUF;
        vCBS += r.gIBSCBS.gCBS.vCBS;
    }
    TICMSTot& t = n.total.ICMSTot;
    t.vBC = vBC;
    t.vICMS = vICMS;
    t.vProd = vProd;
    t.vPIS = vPIS;
    t.vCOFINS = vCOFINS;
    t.vNF = vProd;
    TIBSCBSTot& rt = n.total.IBSCBSTot;
    rt.vBCIBSCBS = vBCIBSCBS;
    rt.gIBS.gIBSUF.vIBSUF = vIBSUF;
    rt.gIBS.vIBS = vIBSUF;
    rt.gCBS.vCBS = vCBS;

    n.transp.modFrete = TModalidadeFrete::mfSemFrete;
    TpagCollectionItem& cartao = n.pag.NovoItem();
    cartao.tPag = TFormaPagamento::fpCartaoDebito;
    cartao.vPag = Currency(100);
    cartao.tpIntegra = TTipoIntegracaoPagamento::tiPagNaoIntegrado;
    TpagCollectionItem& dinheiro = n.pag.NovoItem();
    dinheiro.tPag = TFormaPagamento::fpDinheiro;
    // Cash covers what the card's 100.00 leaves, plus 50.00 that returns as change. The items sum
    // to 1578.01, so cash is 1528.01, and 100.00 + 1528.01 - 50.00 gives the note's value again.
    dinheiro.vPag = Currency::DeDecimosMilesimos(vProd.DecimosMilesimos() - 1000000 + 500000);
    n.pag.vTroco = Currency(50);
    n.infAdic.infCpl = "Troca em 7 dias|Obrigado pela preferencia";

    // Repeated bytes, not computed from the note: only their Base64 form and length (28, 344 and
    // 1600 characters) matter.
    n.Signature.DigestValue = QByteArray(20, '\x5a').toBase64();
    n.Signature.SignatureValue = QByteArray(256, '\x3c').toBase64();
    n.Signature.X509Certificate = QByteArray(1200, '\x30').toBase64();
    n.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
}

} // namespace bench_nfce
