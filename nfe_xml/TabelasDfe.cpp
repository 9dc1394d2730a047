/*
 * Holds the code texts of the fiscal enumerations and converts between them and the enumeration
 * members. Most tables are indexed directly by a member's ordinal, so entry order must match the
 * declaration order of the enumeration; the environment and emission types instead use paired text
 * and value lists. Writing a code falls back to the empty text, while reading one searches the
 * same table and raises an error when nothing matches.
 */
#include "nfe_xml/TabelasDfe.h"

#include <array>

#include "core/Format.h"

namespace nfe_xml {

namespace {

// Texts indexed by ordinal; a value outside the table writes nothing.
template <typename E, std::size_t N>
QString PorOrdinal(E valor, const std::array<QStringView, N>& textos)
{
    // The bound is checked before indexing, so a number cast to an enumeration beyond its members
    // is harmless: ordinal 2 against the two entries of kTipoNF gives the empty text.
    const auto i = static_cast<std::size_t>(valor);
    return i < N ? textos[i].toString() : QString();
}

// Exact comparison, first equal entry: a stored code must be written as the layout writes it.
template <typename E, std::size_t N>
E DeTextoExato(const QString& texto, const std::array<QStringView, N>& textos, const char* tabela)
{
    // The position found becomes the ordinal. Whether an empty text is accepted therefore depends
    // on the table holding an empty entry.
    for (std::size_t i = 0; i < N; ++i) {
        if (texto == textos[i])
            return static_cast<E>(i);
    }
    // The table name goes into the message: "1" read as a PIS code gives "Valor string inválido
    // para TCSTPIS: 1".
    throw EDfeException(core::Format(QStringLiteral("Valor string inválido para %s: %s"), tabela, texto));
}

constexpr std::array<QStringView, 6> kTipoImpressao{u"0", u"1", u"2", u"3", u"4", u"5"};

// Entry i here pairs with entry i of the value list below. Add to both together, because the
// lookup stops at the end of the shorter one.
constexpr std::array<QStringView, 2> kTipoAmbienteTextos{u"1", u"2"};
constexpr std::array<TDfeTipoAmbiente, 2> kTipoAmbienteValores{TDfeTipoAmbiente::taProducao,
                                                               TDfeTipoAmbiente::taHomologacao};

constexpr std::array<QStringView, 9> kTipoEmissaoTextos{u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
// Same order as the texts above: teOffLine is ninth in both lists and so writes "9".
constexpr std::array<TDfeTipoEmissao, 9> kTipoEmissaoValores{
    TDfeTipoEmissao::teNormal, TDfeTipoEmissao::teContingencia, TDfeTipoEmissao::teSCAN,
    TDfeTipoEmissao::teDPEC,   TDfeTipoEmissao::teFSDA,         TDfeTipoEmissao::teSVCAN,
    TDfeTipoEmissao::teSVCRS,  TDfeTipoEmissao::teSVCSP,        TDfeTipoEmissao::teOffLine};

constexpr std::array<QStringView, 2> kTipoNF{u"0", u"1"};
constexpr std::array<QStringView, 4> kProcessoEmissao{u"0", u"1", u"2", u"3"};
// "1" comes before "0" because ioSim is declared before ioNao; sorting the entries would swap yes
// and no.
constexpr std::array<QStringView, 3> kIndicadorOpcional{u"", u"1", u"0"};
// Ordinal and code part ways here: inNaoContribuinte has ordinal 2 but writes "9".
constexpr std::array<QStringView, 3> kIndicadorIEDestinatario{u"1", u"2", u"9"};
constexpr std::array<QStringView, 3> kTipoIntegracaoPagamento{u"", u"1", u"2"};
// The first six codes are the ordinal plus one, and RTISSNenhum, ordinal 6, writes "0".
constexpr std::array<QStringView, 7> kRegimeTributarioISSQN{u"1", u"2", u"3", u"4", u"5", u"6", u"0"};
constexpr std::array<QStringView, 2> kIndicadorIncentivo{u"1", u"2"};
constexpr std::array<QStringView, 5> kTipoEnteGov{u"", u"1", u"2", u"3", u"4"};
constexpr std::array<QStringView, 3> kTipoOperGov{u"", u"1", u"2"};
// The empty text sits last, at position 10, so that ordinals 0 to 9 equal their codes.
constexpr std::array<QStringView, 11> kOrigemMercadoria{u"0", u"1", u"2", u"3", u"4", u"5",
                                                        u"6", u"7", u"8", u"9", u""};

// Repeated texts make this table one-way: a search for "90" would stop at position 14 and could
// never give cstICMSOutraUF (15) or cstPart90 (18).
constexpr std::array<QStringView, 33> kCSTIcms{
    u"",   u"00", u"10", u"20", u"30", u"40", u"41", u"45", u"50", u"51", u"60",
    u"70", u"80", u"81", u"90", u"90", u"SN", u"10", u"90", u"41", u"60", u"02",
    u"15", u"53", u"61", u"01", u"12", u"13", u"14", u"21", u"72", u"73", u"74"};

constexpr std::array<QStringView, 11> kCSOSNIcms{u"",    u"101", u"102", u"103", u"201", u"202",
                                                 u"203", u"300", u"400", u"500", u"900"};
// Parallel to kCSOSNIcms, position by position, but several codes share a group: 102, 103, 300 and
// 400 give "102", and 202 and 203 give "202". A new code needs an entry in both tables.
constexpr std::array<QStringView, 11> kGrupoICMSSN{u"",    u"101", u"102", u"102", u"201", u"202",
                                                   u"202", u"102", u"102", u"500", u"900"};

// PIS and COFINS share their codes.
constexpr std::array<QStringView, 33> kCSTPisCofins{
    u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08", u"09", u"49", u"50",
    u"51", u"52", u"53", u"54", u"55", u"56", u"60", u"61", u"62", u"63", u"64",
    u"65", u"66", u"67", u"70", u"71", u"72", u"73", u"74", u"75", u"98", u"99"};

// Position 0 is the empty text, so cst000 has ordinal 1 and "not informed" stays distinct from
// code "000".
constexpr std::array<QStringView, 19> kCSTIBSCBS{u"",    u"000", u"010", u"011", u"200", u"220", u"221",
                                                 u"222", u"400", u"410", u"510", u"515", u"550", u"620",
                                                 u"800", u"810", u"811", u"820", u"830"};

// With the empty text at position 0, each ordinal equals its code number: cp13 is entry 13.
constexpr std::array<QStringView, 14> kCredPres{u"",   u"01", u"02", u"03", u"04", u"05", u"06",
                                                u"07", u"08", u"09", u"10", u"11", u"12", u"13"};

} // namespace

QString TipoImpressaoParaTexto(TDfeTipoImpressao valor)
{
    return PorOrdinal(valor, kTipoImpressao);
}

QString TipoAmbienteParaTexto(TDfeTipoAmbiente valor)
{
    // The type argument is written out because it cannot be deduced from a std::array passed where
    // a span is expected; once given, both arrays convert to spans.
    return EnumeradoParaTexto<TDfeTipoAmbiente>(valor, kTipoAmbienteTextos, kTipoAmbienteValores);
}

QString TipoEmissaoParaTexto(TDfeTipoEmissao valor)
{
    return EnumeradoParaTexto<TDfeTipoEmissao>(valor, kTipoEmissaoTextos, kTipoEmissaoValores);
}

QString TipoNFParaTexto(TTipoNF valor)
{
    return PorOrdinal(valor, kTipoNF);
}

QString ProcessoEmissaoParaTexto(TProcessoEmissao valor)
{
    return PorOrdinal(valor, kProcessoEmissao);
}

QString IndicadorOpcionalParaTexto(TIndicadorOpcional valor)
{
    return PorOrdinal(valor, kIndicadorOpcional);
}

QString IndicadorIEDestinatarioParaTexto(TIndicadorIEDestinatario valor)
{
    return PorOrdinal(valor, kIndicadorIEDestinatario);
}

QString TipoIntegracaoPagamentoParaTexto(TTipoIntegracaoPagamento valor)
{
    return PorOrdinal(valor, kTipoIntegracaoPagamento);
}

QString RegimeTributarioISSQNParaTexto(TRegimeTributarioISSQN valor)
{
    return PorOrdinal(valor, kRegimeTributarioISSQN);
}

QString IndicadorIncentivoParaTexto(TIndicadorIncentivo valor)
{
    return PorOrdinal(valor, kIndicadorIncentivo);
}

QString TipoEnteGovParaTexto(TtpEnteGov valor)
{
    return PorOrdinal(valor, kTipoEnteGov);
}

QString TipoOperGovParaTexto(TtpOperGov valor)
{
    return PorOrdinal(valor, kTipoOperGov);
}

QString OrigemMercadoriaParaTexto(TOrigemMercadoria valor)
{
    return PorOrdinal(valor, kOrigemMercadoria);
}

QString CSTIcmsParaTexto(TCSTIcms valor)
{
    return PorOrdinal(valor, kCSTIcms);
}

QString CSOSNIcmsParaTexto(TCSOSNIcms valor)
{
    return PorOrdinal(valor, kCSOSNIcms);
}

QString CSOSNParaGrupoICMSSN(TCSOSNIcms valor)
{
    return PorOrdinal(valor, kGrupoICMSSN);
}

QString CSTPISParaTexto(TCSTPIS valor)
{
    return PorOrdinal(valor, kCSTPisCofins);
}

// Reads the same table as PIS, so TCSTCofins and TCSTPIS must keep the same order: cof49 and pis49
// are both ordinal 9. A change to the table affects both taxes, in both directions.
QString CSTCofinsParaTexto(TCSTCofins valor)
{
    return PorOrdinal(valor, kCSTPisCofins);
}

QString CSTIBSCBSParaTexto(TCSTIBSCBS valor)
{
    return PorOrdinal(valor, kCSTIBSCBS);
}

QString CredPresParaTexto(TcCredPres valor)
{
    return PorOrdinal(valor, kCredPres);
}

// An empty text is valid here and gives oeVazio, from the table's last entry.
TOrigemMercadoria OrigemMercadoriaDeTexto(const QString& texto)
{
    return DeTextoExato<TOrigemMercadoria>(texto, kOrigemMercadoria, "TOrigemMercadoria");
}

// The table has no empty entry, so an empty text raises instead of becoming pis01, the member with
// ordinal 0.
TCSTPIS CSTPISDeTexto(const QString& texto)
{
    return DeTextoExato<TCSTPIS>(texto, kCSTPisCofins, "TCSTPIS");
}

TCSTCofins CSTCofinsDeTexto(const QString& texto)
{
    return DeTextoExato<TCSTCofins>(texto, kCSTPisCofins, "TCSTCofins");
}

// An empty text gives cstNenhum. All three digits are needed otherwise: "000" gives cst000, while
// "0" raises.
TCSTIBSCBS CSTIBSCBSDeTexto(const QString& texto)
{
    return DeTextoExato<TCSTIBSCBS>(texto, kCSTIBSCBS, "TCSTIBSCBS");
}

} // namespace nfe_xml
