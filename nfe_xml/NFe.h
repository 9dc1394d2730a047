#pragma once
// The in-memory NF-e/NFC-e of layout 4.00: one plain group per XML group, one field per
// element, named as the layout names them. The model only composes: it validates, computes and
// formats nothing, all of which is the writer's. Groups are owned by value, so none is ever
// absent or shared, and lists own their items: freeing the note frees the whole tree.
#include <QString>
#include <optional>

#include "core/DateTime.h"
#include "nfe_xml/Currency.h"
#include "nfe_xml/DfeObjectList.h"
#include "nfe_xml/ItemNFe.h"
#include "nfe_xml/ReformaTributariaNFe.h"
#include "nfe_xml/Signature.h"
#include "nfe_xml/TabelasDfe.h"
#include "nfe_xml/TabelasNFe.h"

namespace nfe_xml {

// `infNFe`: the attributes Id and versao; the writer sets `ID` each time it writes.
struct TinfNFe
{
    QString ID;
    double versao = 0.0;
};

// `refNF`: a model 1/1A paper note; written when `nNF` is greater than 0.
struct TRefNF
{
    int cUF = 0;
    QString AAMM;
    QString CNPJ;
    int mod = 0;
    int serie = 0;
    int nNF = 0;
};

// `refNFP`: a rural producer's note; written when `nNF` is greater than 0.
struct TRefNFP
{
    int cUF = 0;
    QString AAMM;
    QString CNPJCPF;
    QString IE;
    QString mod;
    int serie = 0;
    int nNF = 0;
};

// `refECF`: a fiscal-printer coupon; written when `nCOO` is set.
struct TRefECF
{
    TModeloECF mod = TModeloECF::meNenhum;
    QString nECF;
    QString nCOO;
};

// `NFref`: one referenced document, of one kind only.
struct TNFrefCollectionItem
{
    QString refNFe;
    QString refNFeSig;
    QString refCTe;
    TRefNF refNF;
    TRefECF refECF;
    TRefNFP refNFP;
};

using TNFrefCollection = TDfeObjectList<TNFrefCollectionItem>;

// `gCompraGov`.
struct TgCompraGov
{
    TtpEnteGov tpEnteGov = TtpEnteGov::tcgNenhum;
    double pRedutor = 0.0;
    TtpOperGov tpOperGov = TtpOperGov::togNenhum;
};

// `gPagAntecipado`: a note of an advance payment.
struct TgPagAntecipadoCollectionItem
{
    QString refNFe;
};

using TgPagAntecipadoCollection = TDfeObjectList<TgPagAntecipadoCollectionItem>;

// `ide`: `cNF` and `cDV` are overwritten by the writer from the key it builds.
struct TIde
{
    int cUF = 0;
    int cNF = 0;
    QString natOp;
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipVista;
    int mod = 0;
    int serie = 0;
    int nNF = 0;
    std::optional<core::DateTime> dhEmi;
    std::optional<core::DateTime> dhSaiEnt;
    std::optional<core::DateTime> hSaiEnt;
    TTipoNF tpNF = TTipoNF::tnEntrada;
    TDestinoOperacao idDest = TDestinoOperacao::doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TDfeTipoImpressao tpImp = TDfeTipoImpressao::tiSemGeracao;
    TDfeTipoEmissao tpEmis = TDfeTipoEmissao::teNormal;
    int cDV = 0;
    TDfeTipoAmbiente tpAmb = TDfeTipoAmbiente::taProducao;
    TFinalidadeNFe finNFe = TFinalidadeNFe::fnNormal;
    TConsumidorFinal indFinal = TConsumidorFinal::cfNao;
    TPresencaComprador indPres = TPresencaComprador::pcNao;
    TIndicadorIntermediador indIntermed = TIndicadorIntermediador::iiSemOperacao;
    TProcessoEmissao procEmi = TProcessoEmissao::peAplicativoContribuinte;
    QString verProc;
    std::optional<core::DateTime> dhCont;
    QString xJust;
    int cMunFGIBS = 0;
    TtpNFDebito tpNFDebito = TtpNFDebito::tdNenhum;
    TtpNFCredito tpNFCredito = TtpNFCredito::tcNenhum;
    TgCompraGov gCompraGov;
    TgPagAntecipadoCollection gPagAntecipado;
    std::optional<core::DateTime> dPrevEntrega;
};

// The fields the issuer's and the recipient's addresses share; a new note's parties are in
// Brazil. Two types all the same: the writer's sizes differ (xBairro, cPais).
struct TEnderecoParte
{
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 1058;
    QString xPais = QStringLiteral("BRASIL");
    QString fone;
};

// `enderEmit`.
struct TenderEmit : TEnderecoParte
{
};

// `enderDest`.
struct TEnderDest : TEnderecoParte
{
};

// `emit`: `CNPJCPF` is written as CNPJ or CPF and enters the access key.
struct TEmit
{
    QString CNPJCPF;
    QString xNome;
    QString xFant;
    TenderEmit enderEmit;
    QString IE;
    QString IEST;
    QString IM;
    QString CNAE;
    TRegimeTributario CRT = TRegimeTributario::crtRegimeNormal;
};

// `avulsa`: the tax office of a note the authority issues; its `CNPJ` replaces the issuer's
// in the access key.
struct TAvulsa
{
    QString CNPJ;
    QString xOrgao;
    QString matr;
    QString xAgente;
    QString fone;
    QString UF;
    QString nDAR;
    std::optional<core::DateTime> dEmi;
    Currency vDAR;
    QString repEmi;
    std::optional<core::DateTime> dPag;
};

// `dest`.
struct TDest
{
    QString CNPJCPF;
    QString idEstrangeiro;
    QString xNome;
    TEnderDest enderDest;
    TIndicadorIEDestinatario indIEDest = TIndicadorIEDestinatario::inContribuinte;
    QString IE;
    QString ISUF;
    QString IM;
    QString email;
};

// The fields the pick-up and the delivery places share.
struct TLocalParte
{
    QString CNPJCPF;
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun = 0;
    QString xMun;
    QString UF;
    int CEP = 0;
    int cPais = 0;
    QString xPais;
    QString fone;
    QString email;
    QString IE;
};

// `retirada`: the pick-up place, when it is not the issuer's.
struct TRetirada : TLocalParte
{
};

// `entrega`: the delivery place, when it is not the recipient's.
struct TEntrega : TLocalParte
{
};

// `autXML`: a party authorised to download the XML.
struct TautXMLCollectionItem
{
    QString CNPJCPF;
};

using TautXMLCollection = TDfeObjectList<TautXMLCollectionItem>;

// `ICMSTot`.
struct TICMSTot
{
    Currency vBC;
    Currency vICMS;
    Currency vICMSDeson;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    Currency vFCP;
    Currency vBCST;
    Currency vST;
    Currency vFCPST;
    Currency vFCPSTRet;
    Currency vProd;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vII;
    Currency vIPI;
    Currency vIPIDevol;
    Currency vPIS;
    Currency vCOFINS;
    Currency vOutro;
    Currency vNF;
    Currency vTotTrib;
    Currency vICMSMono;
    Currency vICMSMonoReten;
    Currency vICMSMonoRet;
    Currency qBCMono;
    Currency qBCMonoReten;
    Currency qBCMonoRet;
};

// `ISSQNtot`: `cRegTrib`'s last member means none and is not written.
struct TISSQNtot
{
    Currency vServ;
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    std::optional<core::DateTime> dCompet;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    Currency vISSRet;
    TRegimeTributarioISSQN cRegTrib = TRegimeTributarioISSQN::RTISSMicroempresaMunicipal;
};

// `retTrib`: withheld taxes.
struct TretTrib
{
    Currency vRetPIS;
    Currency vRetCOFINS;
    Currency vRetCSLL;
    Currency vBCIRRF;
    Currency vIRRF;
    Currency vBCRetPrev;
    Currency vRetPrev;
};

// `total`: `vNFTot` includes the reform taxes.
struct TTotal
{
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    TISTot ISTot;
    TIBSCBSTot IBSCBSTot;
    double vNFTot = 0.0;
};

// `transporta`: the carrier.
struct TTransporta
{
    QString CNPJCPF;
    QString xNome;
    QString IE;
    QString xEnder;
    QString xMun;
    QString UF;
};

// `retTransp`: ICMS withheld on transport.
struct TretTransp
{
    Currency vServ;
    Currency vBCRet;
    Currency pICMSRet;
    Currency vICMSRet;
    QString CFOP;
    int cMunFG = 0;
};

// `veicTransp`.
struct TveicTransp
{
    QString placa;
    QString UF;
    QString RNTC;
};

// `reboque`: a trailer, with the vehicle's fields.
struct TReboqueCollectionItem
{
    QString placa;
    QString UF;
    QString RNTC;
};

using TReboqueCollection = TDfeObjectList<TReboqueCollectionItem>;

// `lacres`: a seal of a volume.
struct TLacresCollectionItem
{
    QString nLacre;
};

using TLacresCollection = TDfeObjectList<TLacresCollectionItem>;

// `vol`.
struct TVolCollectionItem
{
    int qVol = 0;
    QString esp;
    QString marca;
    QString nVol;
    Currency pesoL;
    Currency pesoB;
    TLacresCollection lacres;
};

using TVolCollection = TDfeObjectList<TVolCollectionItem>;

// `transp`.
struct TTransp
{
    TModalidadeFrete modFrete = TModalidadeFrete::mfContaEmitente;
    TTransporta transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection vol;
    TReboqueCollection reboque;
    QString vagao;
    QString balsa;
};

// `fat`: the invoice.
struct TFat
{
    QString nFat;
    Currency vOrig;
    Currency vDesc;
    Currency vLiq;
};

// `dup`: an instalment.
struct TDupCollectionItem
{
    QString nDup;
    std::optional<core::DateTime> dVenc;
    Currency vDup;
};

using TDupCollection = TDfeObjectList<TDupCollectionItem>;

// `cobr`.
struct TCobr
{
    TFat fat;
    TDupCollection dup;
};

// `detPag`: a payment without card data writes neither `tBand` nor `indPag`.
struct TpagCollectionItem
{
    TFormaPagamento tPag = TFormaPagamento::fpDinheiro;
    QString xPag;
    Currency vPag;
    TTipoIntegracaoPagamento tpIntegra = TTipoIntegracaoPagamento::tiNaoInformado;
    QString CNPJ;
    TBandeiraCartao tBand = TBandeiraCartao::bcNenhum;
    QString cAut;
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipNenhum;
    std::optional<core::DateTime> dPag;
    QString CNPJPag;
    QString UFPag;
    QString CNPJReceb;
    QString idTermPag;
};

// `pag`: the change belongs to the list, not to a payment.
class TpagCollection : public TDfeObjectList<TpagCollectionItem>
{
public:
    Currency vTroco;
};

// `infIntermed`: the marketplace.
struct TinfIntermed
{
    QString CNPJ;
    QString idCadIntTran;
};

// `obsCont` of the note.
struct TobsContCollectionItem
{
    QString xCampo; // attribute
    QString xTexto;
};

using TobsContCollection = TDfeObjectList<TobsContCollectionItem>;

// `obsFisco` of the note.
struct TobsFiscoCollectionItem
{
    QString xCampo; // attribute
    QString xTexto;
};

using TobsFiscoCollection = TDfeObjectList<TobsFiscoCollectionItem>;

// `procRef`: a process the note refers to.
struct TprocRefCollectionItem
{
    QString nProc;
    TOrigemProcesso indProc = TOrigemProcesso::opSEFAZ;
    TTipoAtoConcessorio tpAto = TTipoAtoConcessorio::tacNenhum;
};

using TprocRefCollection = TDfeObjectList<TprocRefCollectionItem>;

// `infAdic`.
struct TInfAdic
{
    QString infAdFisco;
    QString infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

// `exporta`: the first two are written before layout 3.10, the last three from it on.
struct TExporta
{
    QString UFEmbarq;
    QString xLocEmbarq;
    QString UFSaidaPais;
    QString xLocExporta;
    QString xLocDespacho;
};

// `compra`: public purchase.
struct TCompra
{
    QString xNEmp;
    QString xPed;
    QString xCont;
};

// `forDia`: the supply of one day; `dia` is an attribute.
struct TForDiaCollectionItem
{
    int dia = 0;
    Currency qtde;
};

using TForDiaCollection = TDfeObjectList<TForDiaCollectionItem>;

// `deduc`.
struct TDeducCollectionItem
{
    QString xDed;
    Currency vDed;
};

using TDeducCollection = TDfeObjectList<TDeducCollectionItem>;

// `cana`: sugar-cane supply.
struct Tcana
{
    QString safra;
    QString ref;
    TForDiaCollection forDia;
    double qTotMes = 0.0;
    double qTotAnt = 0.0;
    double qTotGer = 0.0;
    TDeducCollection deduc;
    Currency vFor;
    Currency vTotDed;
    Currency vLiqFor;
};

// `infNFeSupl`: written only when `qrCode` is set.
struct TinfNFeSupl
{
    QString qrCode;
    QString urlChave;
};

// `infRespTec`: the writer takes `idCSRT` and `hashCSRT` from its own configuration, never
// from these two fields.
struct TinfRespTec
{
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT = 0;
    QString hashCSRT;
};

// `defensivo`: an agronomic prescription.
struct TdefensivoCollectionItem
{
    QString nReceituario;
    QString CPFRespTec;
};

using TdefensivoCollection = TDfeObjectList<TdefensivoCollectionItem>;

// `guiaTransito`.
struct TguiaTransito
{
    QString UFGuia;
    TtpGuia tpGuia = TtpGuia::tgNenhum;
    QString serieGuia;
    QString nGuia;
};

// `agropecuario`.
struct Tagropecuario
{
    TdefensivoCollection defensivo;
    TguiaTransito guiaTransito;
};

// The document. The issuer's group is `Emit`, not `emit`: Qt defines `emit` as a macro.
struct TNFe
{
    TinfNFe infNFe;
    TIde ide;
    TEmit Emit;
    TAvulsa avulsa;
    TDest dest;
    TRetirada retirada;
    TEntrega entrega;
    TDetCollection det;
    TTotal total;
    TTransp transp;
    TCobr cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TInfAdic infAdic;
    TExporta exporta;
    TCompra compra;
    Tcana cana;
    TSignature Signature;
    TProcNFe procNFe;
    TautXMLCollection autXML;
    TinfNFeSupl infNFeSupl;
    TinfRespTec infRespTec;
    Tagropecuario agropecuario;
};

} // namespace nfe_xml
