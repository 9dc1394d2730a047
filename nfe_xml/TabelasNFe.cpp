/*
 * Turns the enumerations of the NF-e document into the code texts its elements carry, and some of
 * those texts back into members. Each conversion rests on a constant table, built in one of two
 * shapes: a Tabela, searched for the member or the text, or a plain array indexed by the member's
 * ordinal. The public functions are thin wrappers that choose a table, so changing a code means
 * changing its table and not its function. Reading back comes in two overloads over the same
 * table, one reporting through a flag and one throwing. The tables are compile-time constants, so
 * the conversions share no changing state and need no order of calls.
 */
#include "nfe_xml/TabelasNFe.h"

#include <QStringView>
#include <array>
#include <cstddef>
#include <utility>

#include "core/Format.h"
#include "nfe_xml/TabelasDfe.h"

namespace nfe_xml {

namespace {

// A table of code texts with the member of each; most pair entry i with member i.
template <typename E, std::size_t N>
struct Tabela {
    // Parallel to valores: the text at position i belongs to the member at position i. A text or a
    // member may appear at more than one position, as crtRegimeNormal does in kCRT.
    std::array<QStringView, N> textos;
    std::array<E, N> valores;

    // Both directions search the same two arrays, so one edit to a table changes writing and
    // reading together.
    QString ParaTexto(E valor) const { return EnumeradoParaTexto<E>(valor, textos, valores); }
    E DeTexto(const QString& texto, bool& ok) const { return EnumeradoDeTexto<E>(texto, textos, valores, ok); }
};

// Casts 0 to N-1 to the enumeration: with N = 3 the result holds the members of ordinals 0, 1 and
// 2. This is right only while the enumeration numbers its members from zero without gaps, so
// giving one an explicit value would shift the pairing.
template <typename E, std::size_t N, std::size_t... I>
constexpr std::array<E, N> Sequencia(std::index_sequence<I...>)
{
    return {static_cast<E>(I)...};
}

// N is written out at each use. Too many texts fail to compile, but too few compile and leave
// empty views at the end, so the last members would silently write no code. Adding a member
// therefore means raising N and adding its text at the same position.
template <typename E, std::size_t N>
constexpr Tabela<E, N> EmOrdem(const std::array<QStringView, N>& textos)
{
    return {textos, Sequencia<E, N>(std::make_index_sequence<N>())};
}

// The arrays indexed by the member.
template <typename E, std::size_t N>
QString PorOrdinal(E valor, const std::array<QStringView, N>& textos)
{
    // The ordinal is the index, so no search is made and the array must follow the declaration
    // order of the enumeration.
    const auto i = static_cast<std::size_t>(valor);
    // A value beyond the array gives the empty text instead of reading past its end: with the four
    // entries of kIndicadorPagamento, ordinal 3 gives the empty entry and ordinal 4 the default
    // QString.
    return i < N ? textos[i].toString() : QString();
}

// The reader whose failure cannot pass unnoticed: the note store must not write a code it
// never read.
template <typename E, std::size_t N>
E DeTextoOuFalha(const Tabela<E, N>& tabela, const QString& texto, const char* nome)
{
    // Starts false, so a text counts as read only when the table search says so.
    bool ok = false;
    const E valor = tabela.DeTexto(texto, ok);
    // The test must come before the return, because a failed search still answers a member that
    // looks like a real code. For example, "7" is not in kModFrete, so it raises an error naming
    // TModalidadeFrete and "7".
    if (!ok)
        throw EDfeException(core::Format(QStringLiteral("Valor string inválido para %s: %s"), nome, texto));
    return valor;
}

// Used only for writing and indexed by ordinal; the empty last entry belongs to ipNenhum, ordinal
// 3.
constexpr std::array<QStringView, 4> kIndicadorPagamento{u"0", u"1", u"2", u""};

// The empty text ahead of the codes reads as the normal regime; writing the normal regime
// still gives "3", the last entry of that member.
constexpr Tabela<TRegimeTributario, 5> kCRT{
    {u"", u"1", u"2", u"3", u"4"},
    {TRegimeTributario::crtRegimeNormal, TRegimeTributario::crtSimplesNacional,
     TRegimeTributario::crtSimplesExcessoReceita, TRegimeTributario::crtRegimeNormal, TRegimeTributario::crtMEI}};

// The codes start at 1 and the ordinals at 0, so doInterna, ordinal 0, writes "1". Casting a
// member to a number does not give its code.
constexpr auto kIdDest = EmOrdem<TDestinoOperacao, 3>({u"1", u"2", u"3"});
constexpr auto kIndFinal = EmOrdem<TConsumidorFinal, 2>({u"0", u"1"});
// The codes jump from "5" to "9": pcOutros has ordinal 6 but writes "9".
constexpr auto kIndPres = EmOrdem<TPresencaComprador, 7>({u"0", u"1", u"2", u"3", u"4", u"5", u"9"});
// The empty text comes first, so a zero-initialized field means no indicator and writes nothing,
// and the code "0" belongs to ordinal 1.
constexpr auto kIndIntermed = EmOrdem<TIndicadorIntermediador, 3>({u"", u"0", u"1"});
constexpr auto kFinNFe = EmOrdem<TFinalidadeNFe, 6>({u"1", u"2", u"3", u"4", u"5", u"6"});
// The empty entry at position 0 makes each later ordinal equal its code: td01 is 1 and gives "01".
constexpr std::array<QStringView, 9> kTipoNFDebito{u"", u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08"};
constexpr std::array<QStringView, 6> kTipoNFCredito{u"", u"01", u"02", u"03", u"04", u"05"};
constexpr auto kModeloECF = EmOrdem<TModeloECF, 4>({u"", u"2B", u"2C", u"2D"});
constexpr auto kModFrete = EmOrdem<TModalidadeFrete, 6>({u"0", u"1", u"2", u"3", u"4", u"9"});
constexpr auto kIndProc = EmOrdem<TOrigemProcesso, 6>({u"0", u"1", u"2", u"3", u"4", u"9"});
constexpr auto kTipoAto = EmOrdem<TTipoAtoConcessorio, 6>({u"", u"08", u"10", u"12", u"14", u"15"});
constexpr std::array<QStringView, 8> kTipoGuia{u"", u"1", u"2", u"3", u"4", u"5", u"6", u"7"};
// Deliberately not in numeric order: itSomaTotalNFe is ordinal 0 and writes "1". Sorting these
// texts would invert which lines enter the total.
constexpr auto kIndTot = EmOrdem<TIndicadorTotal, 2>({u"1", u"0"});
// None comes last here, so a zero-initialized field holds ieRelevante and writes "S"; a field
// meant to stay out of the document must be set to ieNenhum.
constexpr auto kIndEscala = EmOrdem<TIndicadorEscala, 3>({u"S", u"N", u""});
// Codes lag the ordinals by one because of the empty entry: tcp0 is ordinal 1 and writes "0".
constexpr std::array<QStringView, 6> kTipoCredPresIBSZFM{u"", u"0", u"1", u"2", u"3", u"4"};
constexpr auto kViaTransp = EmOrdem<TViaTransporte, 13>(
    {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12", u"13"});
constexpr auto kTipoIntermedio = EmOrdem<TTipoIntermedio, 3>({u"1", u"2", u"3"});
// "0" closes the list because tovOutros is the last member, ordinal 3.
constexpr auto kTipoOperacaoVeiculo = EmOrdem<TTipoOperacaoVeiculo, 4>({u"1", u"2", u"3", u"0"});
constexpr auto kCondicaoVeiculo = EmOrdem<TCondicaoVeiculo, 3>({u"1", u"2", u"3"});
constexpr auto kTipoArma = EmOrdem<TTipoArma, 2>({u"0", u"1"});
constexpr auto kIndImport = EmOrdem<TIndicadorImportacao, 2>({u"0", u"1"});
constexpr auto kModBC = EmOrdem<TDeterminacaoBaseICMS, 5>({u"0", u"1", u"2", u"3", u""});
constexpr auto kModBCST = EmOrdem<TDeterminacaoBaseICMSST, 8>({u"0", u"1", u"2", u"3", u"4", u"5", u"6", u""});
// The codes equal ordinal plus one only up to "12", ordinal 11; then "16" is ordinal 12, "90" is
// 13 and none is 14.
constexpr auto kMotDesICMS = EmOrdem<TMotivoDesoneracaoICMS, 15>(
    {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12", u"16", u"90", u""});
constexpr auto kMotRedAdRem = EmOrdem<TMotivoReducaoAdRem, 2>({u"1", u"9"});
// The four codes "00", "49", "50" and "99" take ordinals 0 to 3, so "01" is ordinal 4. Putting the
// texts in numeric order without moving the members would write wrong codes.
constexpr auto kCSTIPI = EmOrdem<TCSTIPI, 14>(
    {u"00", u"49", u"50", u"99", u"01", u"02", u"03", u"04", u"05", u"51", u"52", u"53", u"54", u"55"});
constexpr auto kIndSomaST = EmOrdem<TIndicadorSomaST, 3>({u"", u"0", u"1"});
constexpr auto kCSituacaoISSQN = EmOrdem<TSituacaoTributariaISSQN, 5>({u"", u"N", u"R", u"S", u"I"});
constexpr auto kIndISS = EmOrdem<TIndicadorISS, 7>({u"1", u"2", u"3", u"4", u"5", u"6", u"7"});
constexpr std::array<QStringView, 2> kCSTIS{u"", u"000"};
// Follows the members, not the numbers: "99" is ordinal 17, "20" is 18 and "91" is 21. A new code
// goes at the position of its new member.
constexpr auto kFormaPagamento = EmOrdem<TFormaPagamento, 22>(
    {u"01", u"02", u"03", u"04", u"05", u"10", u"11", u"12", u"13", u"14", u"15",
     u"16", u"17", u"18", u"19", u"90", u"98", u"99", u"20", u"21", u"22", u"91"});
// "01" to "27" are ordinals 0 to 26, "99" is 27 and none is 28. A zero-initialized field would
// therefore mean bcVisa, so whoever holds one must start it at bcNenhum.
constexpr auto kBandeiraCartao = EmOrdem<TBandeiraCartao, 29>(
    {u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08", u"09", u"10", u"11", u"12", u"13", u"14", u"15",
     u"16", u"17", u"18", u"19", u"20", u"21", u"22", u"23", u"24", u"25", u"26", u"27", u"99", u""});
constexpr auto kModeloDF = EmOrdem<TpcnModeloDF, 2>({u"55", u"65"});

} // namespace

// The functions using PorOrdinal have no reader here, since their arrays carry no list of members
// to search.
QString IndicadorPagamentoParaTexto(TpcnIndicadorPagamento valor) { return PorOrdinal(valor, kIndicadorPagamento); }
QString CRTParaTexto(TRegimeTributario valor) { return kCRT.ParaTexto(valor); }
QString IdDestParaTexto(TDestinoOperacao valor) { return kIdDest.ParaTexto(valor); }
QString IndFinalParaTexto(TConsumidorFinal valor) { return kIndFinal.ParaTexto(valor); }
QString IndPresParaTexto(TPresencaComprador valor) { return kIndPres.ParaTexto(valor); }
QString IndIntermedParaTexto(TIndicadorIntermediador valor) { return kIndIntermed.ParaTexto(valor); }
QString FinNFeParaTexto(TFinalidadeNFe valor) { return kFinNFe.ParaTexto(valor); }
QString TipoNFDebitoParaTexto(TtpNFDebito valor) { return PorOrdinal(valor, kTipoNFDebito); }
QString TipoNFCreditoParaTexto(TtpNFCredito valor) { return PorOrdinal(valor, kTipoNFCredito); }
QString ModeloECFParaTexto(TModeloECF valor) { return kModeloECF.ParaTexto(valor); }
QString ModFreteParaTexto(TModalidadeFrete valor) { return kModFrete.ParaTexto(valor); }
QString IndProcParaTexto(TOrigemProcesso valor) { return kIndProc.ParaTexto(valor); }
QString TipoAtoParaTexto(TTipoAtoConcessorio valor) { return kTipoAto.ParaTexto(valor); }
QString TipoGuiaParaTexto(TtpGuia valor) { return PorOrdinal(valor, kTipoGuia); }
QString IndTotParaTexto(TIndicadorTotal valor) { return kIndTot.ParaTexto(valor); }
QString IndEscalaParaTexto(TIndicadorEscala valor) { return kIndEscala.ParaTexto(valor); }
QString TipoCredPresIBSZFMParaTexto(TTpCredPresIBSZFM valor) { return PorOrdinal(valor, kTipoCredPresIBSZFM); }
QString ViaTranspParaTexto(TViaTransporte valor) { return kViaTransp.ParaTexto(valor); }
QString TipoIntermedioParaTexto(TTipoIntermedio valor) { return kTipoIntermedio.ParaTexto(valor); }
QString TipoOperacaoVeiculoParaTexto(TTipoOperacaoVeiculo valor) { return kTipoOperacaoVeiculo.ParaTexto(valor); }
QString CondicaoVeiculoParaTexto(TCondicaoVeiculo valor) { return kCondicaoVeiculo.ParaTexto(valor); }
QString TipoArmaParaTexto(TTipoArma valor) { return kTipoArma.ParaTexto(valor); }
QString IndImportParaTexto(TIndicadorImportacao valor) { return kIndImport.ParaTexto(valor); }
QString ModBCParaTexto(TDeterminacaoBaseICMS valor) { return kModBC.ParaTexto(valor); }
QString ModBCSTParaTexto(TDeterminacaoBaseICMSST valor) { return kModBCST.ParaTexto(valor); }
QString MotDesICMSParaTexto(TMotivoDesoneracaoICMS valor) { return kMotDesICMS.ParaTexto(valor); }
QString MotRedAdRemParaTexto(TMotivoReducaoAdRem valor) { return kMotRedAdRem.ParaTexto(valor); }
QString CSTIPIParaTexto(TCSTIPI valor) { return kCSTIPI.ParaTexto(valor); }
QString IndSomaSTParaTexto(TIndicadorSomaST valor) { return kIndSomaST.ParaTexto(valor); }
QString CSituacaoISSQNParaTexto(TSituacaoTributariaISSQN valor) { return kCSituacaoISSQN.ParaTexto(valor); }
QString IndISSParaTexto(TIndicadorISS valor) { return kIndISS.ParaTexto(valor); }
QString CSTISParaTexto(TCSTIS valor) { return PorOrdinal(valor, kCSTIS); }
QString FormaPagamentoParaTexto(TFormaPagamento valor) { return kFormaPagamento.ParaTexto(valor); }
QString BandeiraCartaoParaTexto(TBandeiraCartao valor) { return kBandeiraCartao.ParaTexto(valor); }

// These overloads leave the failure to the caller, who must test ok before using the member.
TRegimeTributario CRTDeTexto(const QString& texto, bool& ok) { return kCRT.DeTexto(texto, ok); }
TPresencaComprador IndPresDeTexto(const QString& texto, bool& ok) { return kIndPres.DeTexto(texto, ok); }
TFormaPagamento FormaPagamentoDeTexto(const QString& texto, bool& ok) { return kFormaPagamento.DeTexto(texto, ok); }
TBandeiraCartao BandeiraCartaoDeTexto(const QString& texto, bool& ok) { return kBandeiraCartao.DeTexto(texto, ok); }
TModalidadeFrete ModFreteDeTexto(const QString& texto, bool& ok) { return kModFrete.DeTexto(texto, ok); }
TIndicadorIntermediador IndIntermedDeTexto(const QString& texto, bool& ok) { return kIndIntermed.DeTexto(texto, ok); }

// The throwing overloads differ from the ones above only by the missing flag, so leaving out ok at
// a call changes a reported failure into an exception. The literal passed is just the name shown
// in the message.
TRegimeTributario CRTDeTexto(const QString& texto) { return DeTextoOuFalha(kCRT, texto, "TRegimeTributario"); }
TPresencaComprador IndPresDeTexto(const QString& texto)
{
    return DeTextoOuFalha(kIndPres, texto, "TPresencaComprador");
}
TFormaPagamento FormaPagamentoDeTexto(const QString& texto)
{
    return DeTextoOuFalha(kFormaPagamento, texto, "TFormaPagamento");
}
TBandeiraCartao BandeiraCartaoDeTexto(const QString& texto)
{
    return DeTextoOuFalha(kBandeiraCartao, texto, "TBandeiraCartao");
}
TModalidadeFrete ModFreteDeTexto(const QString& texto) { return DeTextoOuFalha(kModFrete, texto, "TModalidadeFrete"); }
TIndicadorIntermediador IndIntermedDeTexto(const QString& texto)
{
    return DeTextoOuFalha(kIndIntermed, texto, "TIndicadorIntermediador");
}

QString ModeloDFParaTexto(TpcnModeloDF valor) { return kModeloDF.ParaTexto(valor); }

QString ModeloDFParaNome(TpcnModeloDF valor)
{
    return valor == TpcnModeloDF::moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

double VersaoDFParaNumero(TpcnVersaoDF valor)
{
    // There is no default case, which lets compilers warn when a new version has no number here.
    switch (valor) {
    case TpcnVersaoDF::ve200: return 2.00;
    case TpcnVersaoDF::ve300: return 3.00;
    case TpcnVersaoDF::ve310: return 3.10;
    case TpcnVersaoDF::ve400: return 4.00;
    }
    // Reached only by a value outside the four members; 0 matches no layout version.
    return 0;
}

} // namespace nfe_xml
