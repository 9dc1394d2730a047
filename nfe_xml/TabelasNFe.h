#pragma once
// The code tables only the NF-e document uses: each enumeration with the code text its
// element carries, the conversions between member and text, and the model and version
// names the note list and the component need.
//
// A field nobody sets holds the first member, so the order of the members is part of each
// table; a member whose text is empty stands for none and writes no element. To-text never
// fails: a member no entry holds gives the empty text.
//
// The six readers of codes the note store takes from the sale record and the company
// parameters come in two forms: with an ok flag (an unknown text answers the table's first
// member and false), and without one, raising EDfeException
// "Valor string inválido para <tabela>: <texto>", so that a caller cannot write a code it
// never read.
#include <QString>
#include <cstdint>

#include "nfe_xml/DfeErros.h"

namespace nfe_xml {

// The document model.
enum class TpcnModeloDF : std::uint8_t {
    moNFe,  // "55", "NFe"
    moNFCe, // "65", "NFCe"
};

// The layout version.
enum class TpcnVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };

// The NFC-e QR-code version.
enum class TpcnVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200, veqr300 };

// When an optional element is written even without content.
enum class TForcarGeracaoTag : std::uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };

// ide.indPag, detPag.indPag.
enum class TpcnIndicadorPagamento : std::uint8_t {
    ipVista,  // "0"
    ipPrazo,  // "1"
    ipOutras, // "2"
    ipNenhum, // ""
};

// emit.CRT.
enum class TRegimeTributario : std::uint8_t {
    crtSimplesNacional,       // "1"
    crtSimplesExcessoReceita, // "2"
    crtRegimeNormal,          // "3"
    crtMEI,                   // "4"
};

// ide.idDest.
enum class TDestinoOperacao : std::uint8_t {
    doInterna,       // "1"
    doInterestadual, // "2"
    doExterior,      // "3"
};

// ide.indFinal.
enum class TConsumidorFinal : std::uint8_t {
    cfNao,             // "0"
    cfConsumidorFinal, // "1"
};

// ide.indPres.
enum class TPresencaComprador : std::uint8_t {
    pcNao,                           // "0"
    pcPresencial,                    // "1"
    pcInternet,                      // "2"
    pcTeleatendimento,               // "3"
    pcEntregaDomicilio,              // "4"
    pcPresencialForaEstabelecimento, // "5"
    pcOutros,                        // "9"
};

// ide.indIntermed.
enum class TIndicadorIntermediador : std::uint8_t {
    iiSemOperacao,              // ""
    iiOperacaoSemIntermediador, // "0"
    iiOperacaoComIntermediador, // "1"
};

// ide.finNFe.
enum class TFinalidadeNFe : std::uint8_t {
    fnNormal,       // "1"
    fnComplementar, // "2"
    fnAjuste,       // "3"
    fnDevolucao,    // "4"
    fnCredito,      // "5"
    fnDebito,       // "6"
};

// ide.tpNFDebito: none, then the layout's debit-note types "01" to "08".
enum class TtpNFDebito : std::uint8_t { tdNenhum, td01, td02, td03, td04, td05, td06, td07, td08 };

// ide.tpNFCredito: none, then the layout's credit-note types "01" to "05".
enum class TtpNFCredito : std::uint8_t { tcNenhum, tc01, tc02, tc03, tc04, tc05 };

// refECF.mod.
enum class TModeloECF : std::uint8_t {
    meNenhum, // ""
    meECR,    // "2B"
    mePDV,    // "2C"
    meECF,    // "2D"
};

// transp.modFrete.
enum class TModalidadeFrete : std::uint8_t {
    mfContaEmitente,       // "0"
    mfContaDestinatario,   // "1"
    mfContaTerceiros,      // "2"
    mfProprioRemetente,    // "3"
    mfProprioDestinatario, // "4"
    mfSemFrete,            // "9"
};

// procRef.indProc.
enum class TOrigemProcesso : std::uint8_t {
    opSEFAZ,           // "0"
    opJusticaFederal,  // "1"
    opJusticaEstadual, // "2"
    opSecexRFB,        // "3"
    opCONFAZ,          // "4"
    opOutros,          // "9"
};

// procRef.tpAto.
enum class TTipoAtoConcessorio : std::uint8_t {
    tacNenhum,                // ""
    tacTermoAcordo,           // "08"
    tacRegimeEspecial,        // "10"
    tacAutorizacaoEspecifica, // "12"
    tacAjusteSINIEF,          // "14"
    tacConvenioICMS,          // "15"
};

// guiaTransito.tpGuia: none, then the layout's transit-guide types "1" to "7".
enum class TtpGuia : std::uint8_t { tgNenhum, tg1, tg2, tg3, tg4, tg5, tg6, tg7 };

// prod.indTot: a new line enters the note's total.
enum class TIndicadorTotal : std::uint8_t {
    itSomaTotalNFe,    // "1"
    itNaoSomaTotalNFe, // "0"
};

// prod.indEscala.
enum class TIndicadorEscala : std::uint8_t {
    ieRelevante,    // "S"
    ieNaoRelevante, // "N"
    ieNenhum,       // ""
};

// prod.tpCredPresIBSZFM, gCredPresIBSZFM.tpCredPresIBSZFM: none, then the layout's
// Manaus free-zone presumed-credit types "0" to "4".
enum class TTpCredPresIBSZFM : std::uint8_t { tcpNenhum, tcp0, tcp1, tcp2, tcp3, tcp4 };

// DI.tpViaTransp, "1" to "13".
enum class TViaTransporte : std::uint8_t {
    tvMaritima,
    tvFluvial,
    tvLacustre,
    tvAerea,
    tvPostal,
    tvFerroviaria,
    tvRodoviaria,
    tvConduto,
    tvMeiosProprios,
    tvEntradaSaidaFicta,
    tvCourier,
    tvEmMaos,
    tvPorReboque,
};

// DI.tpIntermedio.
enum class TTipoIntermedio : std::uint8_t {
    tiContaPropria, // "1"
    tiContaOrdem,   // "2"
    tiEncomenda,    // "3"
};

// veicProd.tpOp.
enum class TTipoOperacaoVeiculo : std::uint8_t {
    tovVendaConcessionaria, // "1"
    tovFaturamentoDireto,   // "2"
    tovVendaDireta,         // "3"
    tovOutros,              // "0"
};

// veicProd.condVeic.
enum class TCondicaoVeiculo : std::uint8_t {
    cvAcabado,     // "1"
    cvInacabado,   // "2"
    cvSemiAcabado, // "3"
};

// arma.tpArma.
enum class TTipoArma : std::uint8_t {
    taUsoPermitido, // "0"
    taUsoRestrito,  // "1"
};

// origComb.indImport.
enum class TIndicadorImportacao : std::uint8_t {
    iiNacional,  // "0"
    iiImportado, // "1"
};

// ICMS.modBC.
enum class TDeterminacaoBaseICMS : std::uint8_t {
    dbiMargemValorAgregado, // "0"
    dbiPauta,               // "1"
    dbiPrecoTabelado,       // "2"
    dbiValorOperacao,       // "3"
    dbiNenhum,              // ""
};

// ICMS.modBCST.
enum class TDeterminacaoBaseICMSST : std::uint8_t {
    dbisPrecoTabelado,       // "0"
    dbisListaNegativa,       // "1"
    dbisListaPositiva,       // "2"
    dbisListaNeutra,         // "3"
    dbisMargemValorAgregado, // "4"
    dbisPauta,               // "5"
    dbisValorOperacao,       // "6"
    dbisNenhum,              // ""
};

// ICMS.motDesICMS, ICMS.motDesICMSST: "1" to "12", "16", "90", then none.
enum class TMotivoDesoneracaoICMS : std::uint8_t {
    mdiTaxi,                   // "1"
    mdiDeficienteFisico,       // "2"
    mdiProdutorAgropecuario,   // "3"
    mdiFrotistaLocadora,       // "4"
    mdiDiplomaticoConsular,    // "5"
    mdiAmazoniaLivreComercio,  // "6"
    mdiSuframa,                // "7"
    mdiVendaOrgaoPublico,      // "8"
    mdiOutros,                 // "9"
    mdiDeficienteCondutor,     // "10"
    mdiDeficienteNaoCondutor,  // "11"
    mdiOrgaoFomento,           // "12"
    mdiOlimpiadas,             // "16"
    mdiSolicitadoFisco,        // "90"
    mdiNenhum,                 // ""
};

// ICMS.motRedAdRem.
enum class TMotivoReducaoAdRem : std::uint8_t {
    motTranspColetivo, // "1"
    motOutros,         // "9"
};

// IPI.CST; the order is the layout's, not the codes' numeric order.
enum class TCSTIPI : std::uint8_t {
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55,
};

// PISST.indSomaPISST, COFINSST.indSomaCOFINSST.
enum class TIndicadorSomaST : std::uint8_t {
    isNenhum,  // ""
    isNaoSoma, // "0"
    isSoma,    // "1"
};

// ISSQN.cSitTrib.
enum class TSituacaoTributariaISSQN : std::uint8_t {
    ISSQNcSitTribVazio,       // ""
    ISSQNcSitTribNORMAL,      // "N"
    ISSQNcSitTribRETIDA,      // "R"
    ISSQNcSitTribSUBSTITUTA,  // "S"
    ISSQNcSitTribISENTA,      // "I"
};

// ISSQN.indISS, "1" to "7".
enum class TIndicadorISS : std::uint8_t {
    iiExigivel,
    iiNaoIncidencia,
    iiIsencao,
    iiExportacao,
    iiImunidade,
    iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm,
};

// IS.CSTIS.
enum class TCSTIS : std::uint8_t {
    cstisNenhum, // ""
    cstis000,    // "000"
};

// detPag.tPag; the codes from "20" on follow "99".
enum class TFormaPagamento : std::uint8_t {
    fpDinheiro,                     // "01"
    fpCheque,                       // "02"
    fpCartaoCredito,                // "03"
    fpCartaoDebito,                 // "04"
    fpCreditoLoja,                  // "05"
    fpValeAlimentacao,              // "10"
    fpValeRefeicao,                 // "11"
    fpValePresente,                 // "12"
    fpValeCombustivel,              // "13"
    fpDuplicataMercantil,           // "14"
    fpBoletoBancario,               // "15"
    fpDepositoBancario,             // "16"
    fpPagamentoInstantaneo,         // "17"
    fpTransfBancario,               // "18"
    fpProgramaFidelidade,           // "19"
    fpSemPagamento,                 // "90"
    fpCodigo98,                     // "98"
    fpOutro,                        // "99"
    fpPagamentoInstantaneoEstatico, // "20"
    fpCreditoEmLojaPorDevolucao,    // "21"
    fpFalhaHardware,                // "22"
    fpCodigo91,                     // "91"
};

// detPag.tBand; a payment item starts at none, which writes no tBand.
enum class TBandeiraCartao : std::uint8_t {
    bcVisa,            // "01"
    bcMasterCard,      // "02"
    bcAmericanExpress, // "03"
    bcSorocred,        // "04"
    bcDinersClub,      // "05"
    bcElo,             // "06"
    bcHipercard,       // "07"
    bcAura,            // "08"
    bcCabal,           // "09"
    bcAlelo,           // "10"
    bcBanesCard,       // "11"
    bcCalCard,         // "12"
    bcCredz,           // "13"
    bcDiscover,        // "14"
    bcGoodCard,        // "15"
    bcGreenCard,       // "16"
    bcHiper,           // "17"
    bcJCB,             // "18"
    bcMais,            // "19"
    bcMaxVan,          // "20"
    bcPolicard,        // "21"
    bcRedeCompras,     // "22"
    bcSodexo,          // "23"
    bcValeCard,        // "24"
    bcVerocheque,      // "25"
    bcVR,              // "26"
    bcTicket,          // "27"
    bcOutros,          // "99"
    bcNenhum,          // ""
};

QString IndicadorPagamentoParaTexto(TpcnIndicadorPagamento valor);
QString CRTParaTexto(TRegimeTributario valor);
QString IdDestParaTexto(TDestinoOperacao valor);
QString IndFinalParaTexto(TConsumidorFinal valor);
QString IndPresParaTexto(TPresencaComprador valor);
QString IndIntermedParaTexto(TIndicadorIntermediador valor);
QString FinNFeParaTexto(TFinalidadeNFe valor);
QString TipoNFDebitoParaTexto(TtpNFDebito valor);
QString TipoNFCreditoParaTexto(TtpNFCredito valor);
QString ModeloECFParaTexto(TModeloECF valor);
QString ModFreteParaTexto(TModalidadeFrete valor);
QString IndProcParaTexto(TOrigemProcesso valor);
QString TipoAtoParaTexto(TTipoAtoConcessorio valor);
QString TipoGuiaParaTexto(TtpGuia valor);
QString IndTotParaTexto(TIndicadorTotal valor);
QString IndEscalaParaTexto(TIndicadorEscala valor);
QString TipoCredPresIBSZFMParaTexto(TTpCredPresIBSZFM valor);
QString ViaTranspParaTexto(TViaTransporte valor);
QString TipoIntermedioParaTexto(TTipoIntermedio valor);
QString TipoOperacaoVeiculoParaTexto(TTipoOperacaoVeiculo valor);
QString CondicaoVeiculoParaTexto(TCondicaoVeiculo valor);
QString TipoArmaParaTexto(TTipoArma valor);
QString IndImportParaTexto(TIndicadorImportacao valor);
QString ModBCParaTexto(TDeterminacaoBaseICMS valor);
QString ModBCSTParaTexto(TDeterminacaoBaseICMSST valor);
QString MotDesICMSParaTexto(TMotivoDesoneracaoICMS valor);
QString MotRedAdRemParaTexto(TMotivoReducaoAdRem valor);
QString CSTIPIParaTexto(TCSTIPI valor);
QString IndSomaSTParaTexto(TIndicadorSomaST valor);
QString CSituacaoISSQNParaTexto(TSituacaoTributariaISSQN valor);
QString IndISSParaTexto(TIndicadorISS valor);
QString CSTISParaTexto(TCSTIS valor);
QString FormaPagamentoParaTexto(TFormaPagamento valor);
QString BandeiraCartaoParaTexto(TBandeiraCartao valor);

// Letter case is ignored and the last matching entry wins. The empty text reads as the
// normal regime (CRT) and as none (indIntermed), with ok true.
[[nodiscard]] TRegimeTributario CRTDeTexto(const QString& texto, bool& ok);
[[nodiscard]] TPresencaComprador IndPresDeTexto(const QString& texto, bool& ok);
[[nodiscard]] TFormaPagamento FormaPagamentoDeTexto(const QString& texto, bool& ok);
[[nodiscard]] TBandeiraCartao BandeiraCartaoDeTexto(const QString& texto, bool& ok);
[[nodiscard]] TModalidadeFrete ModFreteDeTexto(const QString& texto, bool& ok);
[[nodiscard]] TIndicadorIntermediador IndIntermedDeTexto(const QString& texto, bool& ok);

// The same readers for a code that must be in its table: an unknown text raises
// EDfeException naming the table and the text.
TRegimeTributario CRTDeTexto(const QString& texto);
TPresencaComprador IndPresDeTexto(const QString& texto);
TFormaPagamento FormaPagamentoDeTexto(const QString& texto);
TBandeiraCartao BandeiraCartaoDeTexto(const QString& texto);
TModalidadeFrete ModFreteDeTexto(const QString& texto);
TIndicadorIntermediador IndIntermedDeTexto(const QString& texto);

// "55" or "65": the note list turns it into the number of ide.mod.
QString ModeloDFParaTexto(TpcnModeloDF valor);
// "NFCe" for moNFCe, "NFe" for every other member.
QString ModeloDFParaNome(TpcnModeloDF valor);
// 2.00, 3.00, 3.10 or 4.00, for infNFe.versao.
double VersaoDFParaNumero(TpcnVersaoDF valor);

} // namespace nfe_xml
