#pragma once
// One item of an NF-e (`det`): the product line with its specialised groups and the taxes of
// the line. Amounts and quantities are money of four decimals; unit values are reals, since
// the writer prints them with ten. Groups are owned by value and lists own their items, so an
// item frees its whole tree with itself.
#include <QString>
#include <optional>

#include "core/DateTime.h"
#include "nfe_xml/Currency.h"
#include "nfe_xml/DfeObjectList.h"
#include "nfe_xml/ReformaTributariaNFe.h"
#include "nfe_xml/TabelasDfe.h"
#include "nfe_xml/TabelasNFe.h"

namespace nfe_xml {

// `adi`: one addition of an import declaration.
struct TAdiCollectionItem
{
    int nAdicao = 0;
    int nSeqAdic = 0;
    QString cFabricante;
    Currency vDescDI;
    QString nDraw;
};

using TAdiCollection = TDfeObjectList<TAdiCollectionItem>;

// `DI`: an import declaration.
struct TDICollectionItem
{
    QString nDI;
    std::optional<core::DateTime> dDI;
    QString xLocDesemb;
    QString UFDesemb;
    std::optional<core::DateTime> dDesemb;
    TViaTransporte tpViaTransp = TViaTransporte::tvMaritima;
    Currency vAFRMM;
    TTipoIntermedio tpIntermedio = TTipoIntermedio::tiContaPropria;
    QString CNPJ; // written as CNPJ or CPF
    QString UFTerceiro;
    QString cExportador;
    TAdiCollection adi;
};

using TDICollection = TDfeObjectList<TDICollectionItem>;

struct TNVECollectionItem
{
    QString NVE;
};

using TNVECollection = TDfeObjectList<TNVECollectionItem>;

// `detExport`: the last three fields form `exportInd`.
struct TdetExportCollectionItem
{
    QString nDraw;
    QString nRE;
    QString chNFe;
    Currency qExport;
};

using TdetExportCollection = TDfeObjectList<TdetExportCollectionItem>;

// `rastro`: a traceability batch.
struct TRastroCollectionItem
{
    QString nLote;
    Currency qLote;
    std::optional<core::DateTime> dFab;
    std::optional<core::DateTime> dVal;
    QString cAgreg;
};

using TRastroCollection = TDfeObjectList<TRastroCollectionItem>;

// `veicProd`: written only when `chassi` is set.
struct TveicProd
{
    TTipoOperacaoVeiculo tpOp = TTipoOperacaoVeiculo::tovVendaConcessionaria;
    QString chassi;
    QString cCor;
    QString xCor;
    QString pot;
    QString cilin;
    QString pesoL;
    QString pesoB;
    QString nSerie;
    QString tpComb;
    QString nMotor;
    QString CMT;
    QString dist;
    int anoMod = 0;
    int anoFab = 0;
    QString tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    QString VIN;
    TCondicaoVeiculo condVeic = TCondicaoVeiculo::cvAcabado;
    QString cMod;
    QString cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;
};

// `med`.
struct TMedCollectionItem
{
    QString cProdANVISA;
    QString xMotivoIsencao;
    QString nLote;
    Currency qLote;
    std::optional<core::DateTime> dFab;
    std::optional<core::DateTime> dVal;
    Currency vPMC;
};

using TMedCollection = TDfeObjectList<TMedCollectionItem>;

// `arma`.
struct TArmaCollectionItem
{
    TTipoArma tpArma = TTipoArma::taUsoPermitido;
    QString nSerie;
    QString nCano;
    QString descr;
};

using TArmaCollection = TDfeObjectList<TArmaCollectionItem>;

// `CIDE` of the fuel.
struct TCIDE
{
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCIDE;
};

// `ICMSComb`.
struct TICMSComb
{
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
};

// `ICMSInter`.
struct TICMSInter
{
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
};

// `ICMSCons`.
struct TICMSCons
{
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    QString UFCons;
};

// `encerrante`: the pump meter readings.
struct Tencerrante
{
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    Currency vEncIni;
    Currency vEncFin;
};

// `origComb`.
struct TorigCombCollectionItem
{
    TIndicadorImportacao indImport = TIndicadorImportacao::iiNacional;
    int cUFOrig = 0;
    Currency pOrig;
};

using TorigCombCollection = TDfeObjectList<TorigCombCollectionItem>;

// `comb`: written only when `cProdANP` is greater than 0.
struct TComb
{
    int cProdANP = 0;
    Currency pMixGN;
    QString descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    QString CODIF;
    Currency qTemp;
    QString UFCons;
    TCIDE CIDE;
    TICMSComb ICMSComb;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Currency pBio;
    TorigCombCollection origComb;
};

// `gCred`: a presumed ICMS credit.
struct TCredPresumidoCollectionItem
{
    QString cCredPresumido;
    double pCredPresumido = 0.0;
    double vCredPresumido = 0.0;
};

using TCredPresumidoCollection = TDfeObjectList<TCredPresumidoCollectionItem>;

// `prod`: the product line.
struct TProd
{
    QString cProd;
    int nItem = 0; // attribute of `det`, numbered by the caller
    QString cEAN;
    QString xProd;
    QString NCM;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    Currency qCom;
    double vUnCom = 0.0;
    Currency vProd;
    QString cEANTrib;
    QString uTrib;
    Currency qTrib;
    double vUnTrib = 0.0;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    TIndicadorTotal indTot = TIndicadorTotal::itSomaTotalNFe;
    TDICollection DI;
    QString xPed;
    QString nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TMedCollection med;
    TArmaCollection arma;
    TComb comb;
    QString nRECOPI;
    QString nFCI;
    TNVECollection NVE;
    QString CEST;
    TIndicadorEscala indEscala = TIndicadorEscala::ieNenhum;
    QString CNPJFab;
    QString cBenef;
    QString cBarra;
    QString cBarraTrib;
    TCredPresumidoCollection gCred;
    TIndicadorOpcional indBemMovelUsado = TIndicadorOpcional::ioNenhum;
    TTpCredPresIBSZFM tpCredPresIBSZFM = TTpCredPresIBSZFM::tcpNenhum;

    void AtribuirCFOP(const QString& cfop) { CFOP = cfop; }
};

// `ICMS`: one class for every ICMS situation; the writer picks the group from `CST` or
// `CSOSN` and the issuer's regime.
struct TICMS
{
    TOrigemMercadoria orig = TOrigemMercadoria::oeNacional;
    TCSTIcms CST = TCSTIcms::cstVazio;
    TCSOSNIcms CSOSN = TCSOSNIcms::csosnVazio;
    TDeterminacaoBaseICMS modBC = TDeterminacaoBaseICMS::dbiMargemValorAgregado;
    Currency pRedBC;
    Currency vBC;
    Currency pICMS;
    Currency vICMS;
    TDeterminacaoBaseICMSST modBCST = TDeterminacaoBaseICMSST::dbisPrecoTabelado;
    Currency pMVAST;
    Currency pRedBCST;
    Currency vBCST;
    Currency pICMSST;
    Currency vICMSST;
    QString UFST;
    Currency pBCOp;
    Currency vBCSTRet;
    Currency vICMSSTRet;
    TMotivoDesoneracaoICMS motDesICMS = TMotivoDesoneracaoICMS::mdiTaxi;
    Currency pCredSN;
    Currency vCredICMSSN;
    Currency vBCSTDest;
    Currency vICMSSTDest;
    Currency vICMSDeson;
    Currency vICMSOp;
    Currency pDif;
    Currency vICMSDif;
    Currency vBCFCP;
    Currency pFCP;
    Currency vFCP;
    Currency vBCFCPST;
    Currency pFCPST;
    Currency vFCPST;
    Currency vBCFCPSTRet;
    Currency pFCPSTRet;
    Currency vFCPSTRet;
    Currency pST;
    Currency pRedBCEfet;
    Currency vBCEfet;
    Currency pICMSEfet;
    Currency vICMSEfet;
    Currency vICMSSubstituto;
    Currency vICMSSTDeson;
    TMotivoDesoneracaoICMS motDesICMSST = TMotivoDesoneracaoICMS::mdiTaxi;
    Currency vFCPDif;
    Currency vFCPEfet;
    Currency pFCPDif;
    Currency adRemICMS;
    Currency vICMSMono;
    Currency adRemICMSReten;
    Currency vICMSMonoReten;
    Currency vICMSMonoDif;
    Currency adRemICMSRet;
    Currency vICMSMonoRet;
    Currency qBCMono;
    Currency qBCMonoReten;
    Currency pRedAdRem;
    TMotivoReducaoAdRem motRedAdRem = TMotivoReducaoAdRem::motTranspColetivo;
    Currency vICMSMonoOp;
    Currency qBCMonoRet;
    TIndicadorOpcional indDeduzDeson = TIndicadorOpcional::ioNenhum;
    QString cBenefRBC;
};

// `IPI`: the writer stores "999" in an empty `cEnq`.
struct TIPI
{
    QString clEnq;
    QString CNPJProd;
    QString cSelo;
    int qSelo = 0;
    QString cEnq;
    TCSTIPI CST = TCSTIPI::ipi00;
    Currency vBC;
    Currency qUnid;
    Currency vUnid;
    Currency pIPI;
    Currency vIPI;
};

// `II`: import tax.
struct TII
{
    Currency vBC;
    Currency vDespAdu;
    Currency vII;
    Currency vIOF;
};

// `PIS`.
struct TPIS
{
    TCSTPIS CST = TCSTPIS::pis01;
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
};

// `PISST`.
struct TPISST
{
    Currency vBC;
    Currency pPIS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
    TIndicadorSomaST indSomaPISST = TIndicadorSomaST::isNenhum;
};

// `COFINS`.
struct TCOFINS
{
    TCSTCofins CST = TCSTCofins::cof01;
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    Currency vAliqProd;
    Currency qBCProd;
};

// `COFINSST`.
struct TCOFINSST
{
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
    TIndicadorSomaST indSomaCOFINSST = TIndicadorSomaST::isNenhum;
};

// `ISSQN`: a line whose `cSitTrib` or `cListServ` is set is a service, written with ISSQN
// in place of ICMS and import tax.
struct TISSQN
{
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int cMunFG = 0;
    QString cListServ;
    TSituacaoTributariaISSQN cSitTrib = TSituacaoTributariaISSQN::ISSQNcSitTribVazio;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    Currency vISSRet;
    TIndicadorISS indISS = TIndicadorISS::iiExigivel;
    QString cServico;
    int cMun = 0;
    int cPais = 0;
    QString nProcesso;
    TIndicadorIncentivo indIncentivo = TIndicadorIncentivo::iiSim;
};

// `ICMSUFDest`: written when `pICMSInterPart` is greater than 0.
struct TICMSUFDest
{
    Currency vBCUFDest;
    Currency vBCFCPUFDest;
    Currency pFCPUFDest;
    Currency pICMSUFDest;
    Currency pICMSInter;
    Currency pICMSInterPart;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
};

// `imposto`: the taxes of the line.
struct TImposto
{
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
    TgIS IS;
    TIBSCBS IBSCBS;
};

// `obsCont`, `obsFisco` of an item.
struct TobsItem
{
    QString xCampo; // attribute
    QString xTexto;
};

// `DFeReferenciado`: written only when `chaveAcesso` is set.
struct TDFeReferenciado
{
    QString chaveAcesso;
    int nItem = 0;
};

// `det`: one item of the note.
struct TDetCollectionItem
{
    TProd prod;
    TImposto imposto;
    Currency pDevol;
    Currency vIPIDevol;
    QString infAdProd;
    TobsItem obsCont;
    TobsItem obsFisco;
    Currency vItem;
    TDFeReferenciado DFeReferenciado;
};

using TDetCollection = TDfeObjectList<TDetCollectionItem>;

} // namespace nfe_xml
