#pragma once
// The general code tables of the electronic fiscal documents: each enumeration with the
// layout text of every member, and the conversions both ways.
//
// Ordinals are stored in the document model and compared, so the members keep exactly the
// layout's order, even where it is not the numeric order of the codes or where two members
// share a text (`TCSTIcms` 14, 15 and 18 all write "90"). Texts are exact: leading zeros,
// the empty text (not informed) and letter case are part of the code.
//
// To-text never fails: a value outside its table gives the empty text. The four readers of
// stored tax codes compare exactly and raise EDfeException for a text not in the table.
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <span>

#include "nfe_xml/DfeErros.h"

namespace nfe_xml {

// tpImp, the DANFE print format.
enum class TDfeTipoImpressao : std::uint8_t {
    tiSemGeracao,    // "0"
    tiRetrato,       // "1"
    tiPaisagem,      // "2"
    tiSimplificado,  // "3"
    tiNFCe,          // "4"
    tiMsgEletronica, // "5"
};

// tpAmb, and the environment digit of the protocol record.
enum class TDfeTipoAmbiente : std::uint8_t {
    taProducao,    // "1"
    taHomologacao, // "2"
};

// tpEmis, and the emission-type digit of the access key.
enum class TDfeTipoEmissao : std::uint8_t {
    teNormal,       // "1"
    teContingencia, // "2"
    teSCAN,         // "3"
    teDPEC,         // "4"
    teFSDA,         // "5"
    teSVCAN,        // "6"
    teSVCRS,        // "7"
    teSVCSP,        // "8"
    teOffLine,      // "9"
};

// tpNF.
enum class TTipoNF : std::uint8_t {
    tnEntrada, // "0"
    tnSaida,   // "1"
};

// procEmi.
enum class TProcessoEmissao : std::uint8_t {
    peAplicativoContribuinte,  // "0"
    peAvulsaFisco,             // "1"
    peAvulsaContribuinteSite,  // "2"
    peContribuinteAplicativoFisco, // "3"
};

// A yes/no that may be absent (indBemMovelUsado, indDeduzDeson, indDoacao): "no" writes "0".
enum class TIndicadorOpcional : std::uint8_t {
    ioNenhum, // ""
    ioSim,    // "1"
    ioNao,    // "0"
};

// indIEDest.
enum class TIndicadorIEDestinatario : std::uint8_t {
    inContribuinte,    // "1"
    inIsento,          // "2"
    inNaoContribuinte, // "9"
};

// tpIntegra of a card payment.
enum class TTipoIntegracaoPagamento : std::uint8_t {
    tiNaoInformado,    // ""
    tiPagIntegrado,    // "1"
    tiPagNaoIntegrado, // "2"
};

// cRegTrib of the ISSQN totals; "none" is last and writes "0".
enum class TRegimeTributarioISSQN : std::uint8_t {
    RTISSMicroempresaMunicipal, // "1"
    RTISSEstimativa,            // "2"
    RTISSSociedadeProfissionais, // "3"
    RTISSCooperativa,           // "4"
    RTISSMEI,                   // "5"
    RTISSMEEPP,                 // "6"
    RTISSNenhum,                // "0"
};

// indIncentivo of the item ISSQN.
enum class TIndicadorIncentivo : std::uint8_t {
    iiSim, // "1"
    iiNao, // "2"
};

// tpEnteGov of a government purchase.
enum class TtpEnteGov : std::uint8_t {
    tcgNenhum,          // ""
    tcgUniao,           // "1"
    tcgEstados,         // "2"
    tcgDistritoFederal, // "3"
    tcgMunicipios,      // "4"
};

// tpOperGov of a government purchase.
enum class TtpOperGov : std::uint8_t {
    togNenhum,               // ""
    togFornecimento,         // "1"
    togRecebimentoPagamento, // "2"
};

// orig of the item ICMS: "0" to "9", then not informed.
enum class TOrigemMercadoria : std::uint8_t {
    oeNacional,                              // "0"
    oeEstrangeiraImportacaoDireta,           // "1"
    oeEstrangeiraAdquiridaBrasil,            // "2"
    oeNacionalConteudoImportacaoSuperior40,  // "3"
    oeNacionalProcessosBasicos,              // "4"
    oeNacionalConteudoImportacaoInferiorIgual40, // "5"
    oeEstrangeiraImportacaoDiretaSemSimilar, // "6"
    oeEstrangeiraAdquiridaBrasilSemSimilar,  // "7"
    oeNacionalConteudoImportacaoSuperior70,  // "8"
    oeReservado,                             // "9"
    oeVazio,                                 // ""
};

// CST of the item ICMS. Members sharing a text differ in the group the writer builds.
// 25 to 32 are kept because ordinals are stored, but no ICMS group exists for them: the
// writer reports such an item instead of writing a group.
enum class TCSTIcms : std::uint8_t {
    cstVazio,       // ""
    cst00,          // "00"
    cst10,          // "10"
    cst20,          // "20"
    cst30,          // "30"
    cst40,          // "40"
    cst41,          // "41"
    cst45,          // "45"
    cst50,          // "50"
    cst51,          // "51"
    cst60,          // "60"
    cst70,          // "70"
    cst80,          // "80"
    cst81,          // "81"
    cst90,          // "90"
    cstICMSOutraUF, // "90", due to the state where the service starts
    cstICMSSN,      // "SN"
    cstPart10,      // "10", shared between states
    cstPart90,      // "90", shared between states
    cstRep41,       // "41", tax-substitution transfer
    cstRep60,       // "60", transfer
    cst02,          // "02"
    cst15,          // "15"
    cst53,          // "53"
    cst61,          // "61"
    cst01,          // "01"
    cst12,          // "12"
    cst13,          // "13"
    cst14,          // "14"
    cst21,          // "21"
    cst72,          // "72"
    cst73,          // "73"
    cst74,          // "74"
};

// CSOSN of the item ICMS under Simples Nacional.
enum class TCSOSNIcms : std::uint8_t {
    csosnVazio, // ""
    csosn101,
    csosn102,
    csosn103,
    csosn201,
    csosn202,
    csosn203,
    csosn300,
    csosn400,
    csosn500,
    csosn900,
};

// CST of the item PIS; the same 33 codes as COFINS.
enum class TCSTPIS : std::uint8_t {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09,
    pis49, pis50, pis51, pis52, pis53, pis54, pis55, pis56,
    pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67,
    pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99,
};

// CST of the item COFINS.
enum class TCSTCofins : std::uint8_t {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09,
    cof49, cof50, cof51, cof52, cof53, cof54, cof55, cof56,
    cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67,
    cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99,
};

// CST of the item IBS/CBS group and CSTReg.
enum class TCSTIBSCBS : std::uint8_t {
    cstNenhum, // ""
    cst000, cst010, cst011, cst200, cst220, cst221, cst222, cst400, cst410,
    cst510, cst515, cst550, cst620, cst800, cst810, cst811, cst820, cst830,
};

// cCredPres of the presumed-credit group.
enum class TcCredPres : std::uint8_t {
    cpNenhum, // ""
    cp01, cp02, cp03, cp04, cp05, cp06, cp07, cp08, cp09, cp10, cp11, cp12, cp13,
};

QString TipoImpressaoParaTexto(TDfeTipoImpressao valor);
QString TipoAmbienteParaTexto(TDfeTipoAmbiente valor);
QString TipoEmissaoParaTexto(TDfeTipoEmissao valor);
QString TipoNFParaTexto(TTipoNF valor);
QString ProcessoEmissaoParaTexto(TProcessoEmissao valor);
QString IndicadorOpcionalParaTexto(TIndicadorOpcional valor);
QString IndicadorIEDestinatarioParaTexto(TIndicadorIEDestinatario valor);
QString TipoIntegracaoPagamentoParaTexto(TTipoIntegracaoPagamento valor);
QString RegimeTributarioISSQNParaTexto(TRegimeTributarioISSQN valor);
QString IndicadorIncentivoParaTexto(TIndicadorIncentivo valor);
QString TipoEnteGovParaTexto(TtpEnteGov valor);
QString TipoOperGovParaTexto(TtpOperGov valor);
QString OrigemMercadoriaParaTexto(TOrigemMercadoria valor);
QString CSTIcmsParaTexto(TCSTIcms valor);
QString CSOSNIcmsParaTexto(TCSOSNIcms valor);
// The suffix of the ICMSSN group the writer builds for the code ("103" is written as
// ICMSSN102, "203" as ICMSSN202).
QString CSOSNParaGrupoICMSSN(TCSOSNIcms valor);
QString CSTPISParaTexto(TCSTPIS valor);
QString CSTCofinsParaTexto(TCSTCofins valor);
QString CSTIBSCBSParaTexto(TCSTIBSCBS valor);
QString CredPresParaTexto(TcCredPres valor);

// Readers of the tax codes stored per sale item. The text must equal a code exactly (no
// trimming, "1" is not "01"); otherwise EDfeException "Valor string inválido para <tabela>: <texto>".
TOrigemMercadoria OrigemMercadoriaDeTexto(const QString& texto);
TCSTPIS CSTPISDeTexto(const QString& texto);
TCSTCofins CSTCofinsDeTexto(const QString& texto);
TCSTIBSCBS CSTIBSCBSDeTexto(const QString& texto);

// Lookups over two parallel lists, pair i of `textos` going with pair i of `valores`.
//
// The text of the last pair holding `valor`; the empty text when none does.
template <typename E>
QString EnumeradoParaTexto(E valor, std::span<const QStringView> textos, std::span<const E> valores)
{
    const std::size_t pares = textos.size() < valores.size() ? textos.size() : valores.size();
    QStringView achado;
    for (std::size_t i = 0; i < pares; ++i) {
        if (valores[i] == valor)
            achado = textos[i];
    }
    return achado.toString();
}

// The value of the last pair whose text equals `texto` ignoring letter case, with `ok` true.
// No such pair: `ok` false and the first listed value, which the caller must not take for
// a read code. Never raises.
template <typename E>
[[nodiscard]] E EnumeradoDeTexto(const QString& texto, std::span<const QStringView> textos,
                                 std::span<const E> valores, bool& ok)
{
    const std::size_t pares = textos.size() < valores.size() ? textos.size() : valores.size();
    ok = false;
    E resultado = valores.empty() ? E{} : valores.front();
    for (std::size_t i = 0; i < pares; ++i) {
        if (QStringView(texto).compare(textos[i], Qt::CaseInsensitive) == 0) {
            resultado = valores[i];
            ok = true;
        }
    }
    return resultado;
}

} // namespace nfe_xml
