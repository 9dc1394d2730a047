// The general code tables: every member's layout text by ordinal, the exact readers of the
// stored tax codes with their refusals, and the generic lookups over parallel lists.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "nfe_xml/TabelasDfe.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/ConfereTabelas.h"

namespace {

using namespace nfe_xml;
using testutil::MessageOf;
using testutil::S;

using confere_tabelas::ConfereParaTexto;

// Checks the tables in both directions without shared state, so the tests can run in any order.
// The first test compares each writer with a list given in enum order, and the second ties member
// names to those positions. ConfereIdaEVolta then feeds the readers with what the writers produce,
// so it relies on the first test for the codes themselves. The refusal cases run bad texts through
// reader and writer together and compare the message raised. The last two tests use a small local
// enum whose lists repeat values on purpose, to show which pair wins.
TEST(TabelasDfeTest, CadaMembroEscreveOTextoDaSuaPosicao)
{
    ConfereParaTexto<TDfeTipoImpressao>("TDfeTipoImpressao", TipoImpressaoParaTexto, {"0", "1", "2", "3", "4", "5"});
    ConfereParaTexto<TDfeTipoAmbiente>("TDfeTipoAmbiente", TipoAmbienteParaTexto, {"1", "2"});
    ConfereParaTexto<TDfeTipoEmissao>("TDfeTipoEmissao", TipoEmissaoParaTexto,
                                      {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    ConfereParaTexto<TTipoNF>("TTipoNF", TipoNFParaTexto, {"0", "1"});
    ConfereParaTexto<TProcessoEmissao>("TProcessoEmissao", ProcessoEmissaoParaTexto, {"0", "1", "2", "3"});
    // The text is not the ordinal here: "1" is member 1 but "0" is member 2, because the empty
    // text takes the first place for a field nobody set.
    ConfereParaTexto<TIndicadorOpcional>("TIndicadorOpcional", IndicadorOpcionalParaTexto, {"", "1", "0"});
    ConfereParaTexto<TIndicadorIEDestinatario>("TIndicadorIEDestinatario", IndicadorIEDestinatarioParaTexto,
                                               {"1", "2", "9"});
    ConfereParaTexto<TTipoIntegracaoPagamento>("TTipoIntegracaoPagamento", TipoIntegracaoPagamentoParaTexto,
                                               {"", "1", "2"});
    // "0" stands last, at ordinal 6, so casting the code to the enum would give the wrong member.
    ConfereParaTexto<TRegimeTributarioISSQN>("TRegimeTributarioISSQN", RegimeTributarioISSQNParaTexto,
                                             {"1", "2", "3", "4", "5", "6", "0"});
    ConfereParaTexto<TIndicadorIncentivo>("TIndicadorIncentivo", IndicadorIncentivoParaTexto, {"1", "2"});
    ConfereParaTexto<TtpEnteGov>("TtpEnteGov", TipoEnteGovParaTexto, {"", "1", "2", "3", "4"});
    ConfereParaTexto<TtpOperGov>("TtpOperGov", TipoOperGovParaTexto, {"", "1", "2"});
    // The ten digits match their ordinals and the empty text comes after them, at 10.
    ConfereParaTexto<TOrigemMercadoria>("TOrigemMercadoria", OrigemMercadoriaParaTexto,
                                        {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""});
    // Several codes repeat: "90" is written by ordinals 14, 15 and 18, "10" by 2 and 17, "41" by 6
    // and 19, "60" by 10 and 20. The code alone therefore does not name one member, and this table
    // could not pass the round trip used for others below.
    ConfereParaTexto<TCSTIcms>("TCSTIcms", CSTIcmsParaTexto,
                               {"",   "00", "10", "20", "30", "40", "41", "45", "50", "51", "60",
                                "70", "80", "81", "90", "90", "SN", "10", "90", "41", "60", "02",
                                "15", "53", "61", "01", "12", "13", "14", "21", "72", "73", "74"});
    ConfereParaTexto<TCSOSNIcms>("TCSOSNIcms", CSOSNIcmsParaTexto,
                                 {"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"});
    // This is the same enum through another function, which merges codes into the group that
    // carries them: 103, 300 and 400 give "102", 203 gives "202", and the rest keep their own.
    ConfereParaTexto<TCSOSNIcms>("grupo ICMSSN", CSOSNParaGrupoICMSSN,
                                 {"", "101", "102", "102", "201", "202", "202", "102", "102", "500", "900"});
    // PIS and Cofins share one list of 33 codes. The codes have gaps, so ordinal and number part
    // ways: "49" sits at 9 and "99" at 32.
    const std::vector<const char*> pisCofins{"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                                             "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
                                             "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
    ConfereParaTexto<TCSTPIS>("TCSTPIS", CSTPISParaTexto, pisCofins);
    ConfereParaTexto<TCSTCofins>("TCSTCofins", CSTCofinsParaTexto, pisCofins);
    ConfereParaTexto<TCSTIBSCBS>("TCSTIBSCBS", CSTIBSCBSParaTexto,
                                 {"",    "000", "010", "011", "200", "220", "221", "222", "400", "410",
                                  "510", "515", "550", "620", "800", "810", "811", "820", "830"});
    ConfereParaTexto<TcCredPres>("TcCredPres", CredPresParaTexto,
                                 {"", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13"});
}

// The members the writer and the access key name directly sit at the right ordinals.
TEST(TabelasDfeTest, MembrosNomeadosNasPosicoesDoLayout)
{
    // The first test goes by position and would not notice two names swapped inside an enum; these
    // lines tie the names to the positions.
    EXPECT_EQ(S(TipoEmissaoParaTexto(TDfeTipoEmissao::teNormal)), "1");
    EXPECT_EQ(S(TipoEmissaoParaTexto(TDfeTipoEmissao::teOffLine)), "9");
    EXPECT_EQ(S(IndicadorOpcionalParaTexto(TIndicadorOpcional::ioNao)), "0");
    EXPECT_EQ(S(RegimeTributarioISSQNParaTexto(TRegimeTributarioISSQN::RTISSNenhum)), "0");
    EXPECT_EQ(static_cast<int>(TRegimeTributarioISSQN::RTISSNenhum), 6);
    // This member and the next both write "90", so the ordinals are what distinguishes them.
    EXPECT_EQ(static_cast<int>(TCSTIcms::cst90), 14);
    EXPECT_EQ(static_cast<int>(TCSTIcms::cstICMSOutraUF), 15);
    EXPECT_EQ(static_cast<int>(TCSTIcms::cstICMSSN), 16);
    EXPECT_EQ(static_cast<int>(TCSTIcms::cstPart90), 18);
    // The last position of a table of 33, so a member inserted or removed before it moves this
    // number.
    EXPECT_EQ(static_cast<int>(TCSTIcms::cst74), 32);
    EXPECT_EQ(static_cast<int>(TOrigemMercadoria::oeVazio), 10);
    EXPECT_EQ(static_cast<int>(TCSTPIS::pis49), 9);
    EXPECT_EQ(static_cast<int>(TCSTCofins::cof99), 32);
    EXPECT_EQ(static_cast<int>(TCSTIBSCBS::cst830), 18);
    EXPECT_EQ(static_cast<int>(TcCredPres::cp13), 13);
}

// Each stored code reads back as the member that writes it.
template <typename E>
void ConfereIdaEVolta(const char* tabela, QString (*paraTexto)(E), E (*deTexto)(const QString&), int quantos)
{
    SCOPED_TRACE(tabela);
    // The ordinals must run from 0 without gaps, and quantos must equal the number of members: a
    // smaller number leaves the last ones unchecked without any failure, a larger one casts
    // ordinals that name no member.
    for (int i = 0; i < quantos; ++i) {
        SCOPED_TRACE(i);
        const auto membro = static_cast<E>(i);
        // Holds only for tables in which no code repeats, since a reader can return just one
        // member per text.
        EXPECT_EQ(deTexto(paraTexto(membro)), membro);
    }
}

TEST(TabelasDfeTest, LeitoresDevolvemOMembroDeCadaCodigo)
{
    // The counts are the lengths of the lists in the first test and must grow with them.
    ConfereIdaEVolta<TOrigemMercadoria>("TOrigemMercadoria", OrigemMercadoriaParaTexto, OrigemMercadoriaDeTexto, 11);
    ConfereIdaEVolta<TCSTPIS>("TCSTPIS", CSTPISParaTexto, CSTPISDeTexto, 33);
    ConfereIdaEVolta<TCSTCofins>("TCSTCofins", CSTCofinsParaTexto, CSTCofinsDeTexto, 33);
    ConfereIdaEVolta<TCSTIBSCBS>("TCSTIBSCBS", CSTIBSCBSParaTexto, CSTIBSCBSDeTexto, 19);

    // The empty text is a code of its own for the origin and for IBSCBS, whereas the refusal cases
    // below show PIS rejecting it.
    EXPECT_EQ(OrigemMercadoriaDeTexto(QString()), TOrigemMercadoria::oeVazio);
    EXPECT_EQ(OrigemMercadoriaDeTexto(QStringLiteral("9")), TOrigemMercadoria::oeReservado);
    EXPECT_EQ(CSTPISDeTexto(QStringLiteral("49")), TCSTPIS::pis49);
    EXPECT_EQ(CSTIBSCBSDeTexto(QString()), TCSTIBSCBS::cstNenhum);
    EXPECT_EQ(CSTIBSCBSDeTexto(QStringLiteral("000")), TCSTIBSCBS::cst000);
}

// A stored code must be the layout's text exactly: no trimming, no missing zeros, no other
// case; the message names the table and carries the text as it came.
TEST(TabelasDfeTest, CodigoForaDaTabelaERecusadoComOTextoRecebido)
{
    struct Caso {
        const char* leitor;
        QString texto;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        QString (*ler)(const QString&);
        const char* mensagem;
    };
    // The reader raises before the writer is reached; the writer is there to turn the different
    // enum types into one signature that fits the table.
    const auto origem = [](const QString& t) { return OrigemMercadoriaParaTexto(OrigemMercadoriaDeTexto(t)); };
    const auto pis = [](const QString& t) { return CSTPISParaTexto(CSTPISDeTexto(t)); };
    const auto cofins = [](const QString& t) { return CSTCofinsParaTexto(CSTCofinsDeTexto(t)); };
    const auto ibscbs = [](const QString& t) { return CSTIBSCBSParaTexto(CSTIBSCBSDeTexto(t)); };
    // The text is repeated unchanged in the message: " 0" leaves two blanks after the colon, and
    // "%s" shows that it is not taken as a format. "00" and "099" are refused although their
    // numeric values would match a code.
    const std::vector<Caso> casos{
        {"origem letra", QStringLiteral("a"), origem, "Valor string inválido para TOrigemMercadoria: a"},
        {"origem branco antes", QStringLiteral(" 0"), origem, "Valor string inválido para TOrigemMercadoria:  0"},
        {"origem branco depois", QStringLiteral("0 "), origem, "Valor string inválido para TOrigemMercadoria: 0 "},
        {"origem dois digitos", QStringLiteral("00"), origem, "Valor string inválido para TOrigemMercadoria: 00"},
        {"origem com porcento", QStringLiteral("%s"), origem, "Valor string inválido para TOrigemMercadoria: %s"},
        {"pis sem zero", QStringLiteral("1"), pis, "Valor string inválido para TCSTPIS: 1"},
        {"pis vazio", QString(), pis, "Valor string inválido para TCSTPIS: "},
        {"pis fora", QStringLiteral("76"), pis, "Valor string inválido para TCSTPIS: 76"},
        {"cofins sem zero", QStringLiteral("7"), cofins, "Valor string inválido para TCSTCofins: 7"},
        {"cofins tres digitos", QStringLiteral("099"), cofins, "Valor string inválido para TCSTCofins: 099"},
        {"ibscbs curto", QStringLiteral("0"), ibscbs, "Valor string inválido para TCSTIBSCBS: 0"},
        {"ibscbs branco", QStringLiteral(" "), ibscbs, "Valor string inválido para TCSTIBSCBS:  "},
        {"ibscbs fora", QStringLiteral("001"), ibscbs, "Valor string inválido para TCSTIBSCBS: 001"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.leitor);
        EXPECT_EQ(S(MessageOf<EDfeException>([&] { caso.ler(caso.texto); })), caso.mensagem);
    }
}

// Three members suffice: two appear twice in the lists below, and Rosa is left out of the first
// one to stand for a value without a pair.
enum class Cor : std::uint8_t { Azul, Verde, Rosa };

TEST(TabelasDfeTest, ParaTextoGenericoFicaComOUltimoParDoValor)
{
    // Position i of one list pairs with position i of the other, so both need the same length and
    // order. Verde has "V" at 1 and "VD" at 3, and the later one is returned.
    constexpr std::array<QStringView, 4> textos{u"A", u"V", u"", u"VD"};
    constexpr std::array<Cor, 4> valores{Cor::Azul, Cor::Verde, Cor::Azul, Cor::Verde};
    EXPECT_EQ(S(EnumeradoParaTexto<Cor>(Cor::Verde, textos, valores)), "VD");
    // Here the empty text is Azul's last pair, at position 2. For Rosa below the same result means
    // that nothing matched, so the two cannot be told apart by the return value.
    EXPECT_EQ(S(EnumeradoParaTexto<Cor>(Cor::Azul, textos, valores)), "");
    EXPECT_EQ(S(EnumeradoParaTexto<Cor>(Cor::Rosa, textos, valores)), "");
}

TEST(TabelasDfeTest, DeTextoGenericoIgnoraCaixaEFicaComOUltimo)
{
    // "sn" and "SN" differ just in case and lead to different members. Without regard to case,
    // "sN" matches both, and the later pair gives Rosa.
    constexpr std::array<QStringView, 4> textos{u"az", u"sn", u"SN", u"ve"};
    constexpr std::array<Cor, 4> valores{Cor::Verde, Cor::Azul, Cor::Rosa, Cor::Verde};
    struct Caso {
        QString texto;
        Cor esperado;
        bool ok;
    };
    const std::vector<Caso> casos{
        {QStringLiteral("SN"), Cor::Rosa, true},
        {QStringLiteral("sN"), Cor::Rosa, true},
        {QStringLiteral("AZ"), Cor::Verde, true},
        {QStringLiteral("ve"), Cor::Verde, true},
        // No pair: the first listed value, told apart only by the flag.
        {QStringLiteral("xx"), Cor::Verde, false},
        {QStringLiteral(" sn"), Cor::Verde, false},
        {QString(), Cor::Verde, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(S(caso.texto));
        // Starts as the opposite of what is expected, so the check passes only if the lookup sets
        // the flag, on success as well as on failure.
        bool ok = !caso.ok;
        EXPECT_EQ(EnumeradoDeTexto<Cor>(caso.texto, textos, valores, ok), caso.esperado);
        EXPECT_EQ(ok, caso.ok);
    }

    // With "sn" as the only entry, an upper-case text can match just by ignoring case; the list
    // above holds "SN" itself and would not prove that.
    constexpr std::array<QStringView, 1> soSn{u"sn"};
    constexpr std::array<Cor, 1> soRosa{Cor::Rosa};
    bool ok = false;
    EXPECT_EQ(EnumeradoDeTexto<Cor>(QStringLiteral("SN"), soSn, soRosa, ok), Cor::Rosa);
    EXPECT_TRUE(ok);
}

} // namespace
