#pragma once
// A one-item note the schema takes whole, for the tests that show a group valid in place or
// a fault refused: the example NFC-e (or, as model 55, an NF-e) with one item of 10.00 paid in
// cash, its totals, and a signature and QR code of well-formed values.
#include <QByteArray>
#include <QList>
#include <QStringList>

#include "nfe_xml/NFeXmlWriter.h"
#include "platform/ValidadorXsd.h"
#include "tests/nfe_xml/NFCeExemplo.h"

namespace nfe_exemplo {

inline const QString& PastaSchemas()
{
    static const QString pasta = QStringLiteral(PDV_SCHEMAS_NFE_FONTE);
    return pasta;
}

// One unit of coffee at 10.00, under the Simples Nacional, exempt from PIS and COFINS.
inline void PreencherItemValido(nfe_xml::TDetCollectionItem& d, int nItem)
{
    using namespace nfe_xml;
    TProd& p = d.prod;
    p.nItem = nItem;
    p.cProd = "001";
    p.xProd = "CAFE TORRADO";
    p.NCM = "09012100";
    p.CFOP = "5102";
    p.uCom = "UN";
    p.qCom = 1.0;
    p.vUnCom = 10.0;
    p.vProd = 10.0;
    p.uTrib = "UN";
    p.qTrib = 1.0;
    p.vUnTrib = 10.0;
    d.imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    d.imposto.PIS.CST = TCSTPIS::pis07;
    d.imposto.COFINS.CST = TCSTCofins::cof07;
}

// Without the payment the note is valid all but its empty pag.
inline void PreencherNotaValida(nfe_xml::TNFe& n, int modelo = 65, bool pagamento = true)
{
    using namespace nfe_xml;
    PreencherNFCe(n);
    if (modelo == 55) {
        n.ide.mod = 55;
        n.ide.tpImp = TDfeTipoImpressao::tiRetrato;
        // An NF-e always names its customer.
        n.dest.CNPJCPF = "11222333000181";
        n.dest.xNome = "CLIENTE EXEMPLO LTDA";
        n.dest.enderDest.xLgr = "RUA DAS PALMAS";
        n.dest.enderDest.nro = "200";
        n.dest.enderDest.xBairro = "CENTRO";
        n.dest.enderDest.cMun = 3550308;
        n.dest.enderDest.xMun = "SAO PAULO";
        n.dest.enderDest.UF = "SP";
        n.dest.indIEDest = TIndicadorIEDestinatario::inNaoContribuinte;
    }
    PreencherItemValido(n.det.NovoItem(), 1);
    n.total.ICMSTot.vProd = 10.0;
    n.total.ICMSTot.vNF = 10.0;
    n.transp.modFrete = TModalidadeFrete::mfSemFrete;
    if (pagamento) {
        TpagCollectionItem& pag = n.pag.NovoItem();
        pag.indPag = TpcnIndicadorPagamento::ipVista;
        pag.tPag = TFormaPagamento::fpDinheiro;
        pag.vPag = 10.0;
    }
    n.Signature.DigestValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    n.Signature.SignatureValue = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    n.Signature.X509Certificate = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    if (modelo == 65)
        n.infNFeSupl.urlChave = "https://www.nfce.fazenda.sp.gov.br/consulta";
}

struct TNotaEscrita
{
    QByteArray xml;
    QStringList alertas;
    QList<platform::TErroSchema> erros;
    bool valido = false;
};

// Writes the note and validates it. An NFC-e is written twice: its QR code carries the key
// of the first writing.
inline TNotaEscrita EscreverEValidar(nfe_xml::TNFe& n, const nfe_xml::TNFeXmlWriterOptions& opcoes = {})
{
    nfe_xml::TNFeXmlWriter w(n);
    w.EscreverNFe(opcoes);
    if (n.ide.mod == 65) {
        n.infNFeSupl.qrCode = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?p=%1|2|1|1|%2")
                                  .arg(w.ChaveAcesso(), QString(40, u'A'));
        w.EscreverNFe(opcoes);
    }
    TNotaEscrita s;
    s.xml = w.Documento().Xml().toUtf8();
    s.alertas = w.Alertas();
    s.valido = platform::ValidarXmlDfe(PastaSchemas(), s.xml, &s.erros);
    return s;
}

} // namespace nfe_exemplo
