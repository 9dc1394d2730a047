// The NF-e code tables: every member's code text by ordinal, the six readers in both forms
// (the ok flag and the one that raises), and the model and version names.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "nfe_xml/TabelasNFe.h"
#include "tests/TestUtil.h"
#include "tests/nfe_xml/ConfereTabelas.h"

namespace {

using namespace nfe_xml;
using testutil::MessageOf;
using testutil::S;

using confere_tabelas::ConfereParaTexto;

// Pins the code of each member in enum order, then uses those writers to exercise the readers.
// Every reader comes as two overloads: one reports through a flag and still returns a member, the
// other raises EDfeException for an unknown text. ConfereIdaEVolta sends the known codes through
// both, the table of unknown codes checks the fallback member beside the message, and the last
// test covers the texts that are easy to mistake, above all the empty one. A member added to an
// enum needs its code in the matching list and, for the six tables with readers, a higher count in
// the round trip.
TEST(TabelasNFeTest, CadaMembroEscreveOCodigoDaSuaPosicao)
{
    // The empty text stands last here, at ordinal 3, so a field left at the first member writes
    // "0" rather than nothing.
    ConfereParaTexto<TpcnIndicadorPagamento>("indPag", IndicadorPagamentoParaTexto, {"0", "1", "2", ""});
    ConfereParaTexto<TRegimeTributario>("CRT", CRTParaTexto, {"1", "2", "3", "4"});
    ConfereParaTexto<TDestinoOperacao>("idDest", IdDestParaTexto, {"1", "2", "3"});
    ConfereParaTexto<TConsumidorFinal>("indFinal", IndFinalParaTexto, {"0", "1"});
    // The codes jump from "5" to "9", which makes "9" ordinal 6.
    ConfereParaTexto<TPresencaComprador>("indPres", IndPresParaTexto, {"0", "1", "2", "3", "4", "5", "9"});
    ConfereParaTexto<TIndicadorIntermediador>("indIntermed", IndIntermedParaTexto, {"", "0", "1"});
    ConfereParaTexto<TFinalidadeNFe>("finNFe", FinNFeParaTexto, {"1", "2", "3", "4", "5", "6"});
    ConfereParaTexto<TtpNFDebito>("tpNFDebito", TipoNFDebitoParaTexto,
                                  {"", "01", "02", "03", "04", "05", "06", "07", "08"});
    ConfereParaTexto<TtpNFCredito>("tpNFCredito", TipoNFCreditoParaTexto, {"", "01", "02", "03", "04", "05"});
    ConfereParaTexto<TModeloECF>("refECF.mod", ModeloECFParaTexto, {"", "2B", "2C", "2D"});
    ConfereParaTexto<TModalidadeFrete>("modFrete", ModFreteParaTexto, {"0", "1", "2", "3", "4", "9"});
    ConfereParaTexto<TOrigemProcesso>("indProc", IndProcParaTexto, {"0", "1", "2", "3", "4", "9"});
    ConfereParaTexto<TTipoAtoConcessorio>("tpAto", TipoAtoParaTexto, {"", "08", "10", "12", "14", "15"});
    ConfereParaTexto<TtpGuia>("tpGuia", TipoGuiaParaTexto, {"", "1", "2", "3", "4", "5", "6", "7"});
    // The order is reversed against the digits: the first member writes "1", so an item nobody
    // touched carries "1".
    ConfereParaTexto<TIndicadorTotal>("indTot", IndTotParaTexto, {"1", "0"});
    ConfereParaTexto<TIndicadorEscala>("indEscala", IndEscalaParaTexto, {"S", "N", ""});
    ConfereParaTexto<TTpCredPresIBSZFM>("tpCredPresIBSZFM", TipoCredPresIBSZFMParaTexto,
                                        {"", "0", "1", "2", "3", "4"});
    ConfereParaTexto<TViaTransporte>("tpViaTransp", ViaTranspParaTexto,
                                     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"});
    ConfereParaTexto<TTipoIntermedio>("tpIntermedio", TipoIntermedioParaTexto, {"1", "2", "3"});
    // "0" comes last, at ordinal 3; ordinal 0 writes "1".
    ConfereParaTexto<TTipoOperacaoVeiculo>("veicProd.tpOp", TipoOperacaoVeiculoParaTexto, {"1", "2", "3", "0"});
    ConfereParaTexto<TCondicaoVeiculo>("condVeic", CondicaoVeiculoParaTexto, {"1", "2", "3"});
    ConfereParaTexto<TTipoArma>("tpArma", TipoArmaParaTexto, {"0", "1"});
    ConfereParaTexto<TIndicadorImportacao>("indImport", IndImportParaTexto, {"0", "1"});
    ConfereParaTexto<TDeterminacaoBaseICMS>("modBC", ModBCParaTexto, {"0", "1", "2", "3", ""});
    ConfereParaTexto<TDeterminacaoBaseICMSST>("modBCST", ModBCSTParaTexto, {"0", "1", "2", "3", "4", "5", "6", ""});
    // After "12" the codes go on with "16" and "90", at ordinals 12 and 13, and the empty text
    // closes the list at 14.
    ConfereParaTexto<TMotivoDesoneracaoICMS>(
        "motDesICMS", MotDesICMSParaTexto,
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "90", ""});
    ConfereParaTexto<TMotivoReducaoAdRem>("motRedAdRem", MotRedAdRemParaTexto, {"1", "9"});
    // The list is not in numeric order: "00", "49", "50" and "99" come first, then the remaining
    // codes. Sorting it would move "99" away from ordinal 3 and break the named checks below.
    ConfereParaTexto<TCSTIPI>("IPI.CST", CSTIPIParaTexto,
                              {"00", "49", "50", "99", "01", "02", "03", "04", "05", "51", "52", "53", "54", "55"});
    ConfereParaTexto<TIndicadorSomaST>("indSomaST", IndSomaSTParaTexto, {"", "0", "1"});
    ConfereParaTexto<TSituacaoTributariaISSQN>("cSitTrib", CSituacaoISSQNParaTexto, {"", "N", "R", "S", "I"});
    ConfereParaTexto<TIndicadorISS>("indISS", IndISSParaTexto, {"1", "2", "3", "4", "5", "6", "7"});
    ConfereParaTexto<TCSTIS>("CSTIS", CSTISParaTexto, {"", "000"});
    // "20", "21", "22" and "91" follow "99", so "20" is ordinal 18 and "91" is 21. The position in
    // the enum decides the order here, not the number.
    ConfereParaTexto<TFormaPagamento>("tPag", FormaPagamentoParaTexto,
                                      {"01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15",
                                       "16", "17", "18", "19", "90", "98", "99", "20", "21", "22", "91"});
    // "01" to "27" take ordinals 0 to 26, then come "99" at 27 and the empty text at 28.
    ConfereParaTexto<TBandeiraCartao>("tBand", BandeiraCartaoParaTexto,
                                      {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
                                       "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
                                       "21", "22", "23", "24", "25", "26", "27", "99", ""});
    ConfereParaTexto<TpcnModeloDF>("mod", ModeloDFParaTexto, {"55", "65"});
}

// A field nobody sets holds the first member, so these defaults and the members the
// writer names directly must sit where the layout puts them.
TEST(TabelasNFeTest, PrimeirosMembrosEMembrosNomeados)
{
    // The empty braces give ordinal 0, the same value a field has when it is initialised without a
    // choice.
    EXPECT_EQ(S(IndTotParaTexto(TIndicadorTotal{})), "1");
    EXPECT_EQ(S(CSTIPIParaTexto(TCSTIPI{})), "00");
    EXPECT_EQ(S(CSTIPIParaTexto(TCSTIPI::ipi99)), "99");
    EXPECT_EQ(static_cast<int>(TCSTIPI::ipi99), 3);
    EXPECT_EQ(S(CRTParaTexto(TRegimeTributario::crtRegimeNormal)), "3");
    // Unlike the two defaults at the top, none is not the first member here, so it has to be
    // assigned explicitly for the field to write nothing.
    EXPECT_EQ(S(IndicadorPagamentoParaTexto(TpcnIndicadorPagamento::ipNenhum)), "");
    EXPECT_EQ(S(BandeiraCartaoParaTexto(TBandeiraCartao::bcNenhum)), "");
    // The last of 29 members; a brand inserted before it changes this number and the count passed
    // to the round trip.
    EXPECT_EQ(static_cast<int>(TBandeiraCartao::bcNenhum), 28);
    EXPECT_EQ(static_cast<int>(TFormaPagamento::fpCodigo91), 21);
    EXPECT_EQ(S(FormaPagamentoParaTexto(TFormaPagamento::fpPagamentoInstantaneo)), "17");
    EXPECT_EQ(S(FormaPagamentoParaTexto(TFormaPagamento::fpPagamentoInstantaneoEstatico)), "20");
    EXPECT_EQ(S(IndEscalaParaTexto(TIndicadorEscala::ieNenhum)), "");
    EXPECT_EQ(S(CSTISParaTexto(TCSTIS::cstis000)), "000");
}

TEST(TabelasNFeTest, ModeloEVersao)
{
    EXPECT_EQ(S(ModeloDFParaTexto(TpcnModeloDF::moNFe)), "55");
    EXPECT_EQ(S(ModeloDFParaTexto(TpcnModeloDF::moNFCe)), "65");
    EXPECT_EQ(S(ModeloDFParaNome(TpcnModeloDF::moNFe)), "NFe");
    EXPECT_EQ(S(ModeloDFParaNome(TpcnModeloDF::moNFCe)), "NFCe");
    // Ordinal 2 lies past the two models, and the name falls back to "NFe" instead of raising.
    EXPECT_EQ(S(ModeloDFParaNome(static_cast<TpcnModeloDF>(2))), "NFe");
    // The comparison allows for the last bits of a double, so it holds whether the number is a
    // literal or computed.
    EXPECT_DOUBLE_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve200), 2.00);
    EXPECT_DOUBLE_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve300), 3.00);
    EXPECT_DOUBLE_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve310), 3.10);
    EXPECT_DOUBLE_EQ(VersaoDFParaNumero(TpcnVersaoDF::ve400), 4.00);
}

// Every code the six readers know reads back as the member that writes it, in both forms,
// in any letter case.
template <typename E>
void ConfereIdaEVolta(const char* tabela, QString (*paraTexto)(E), E (*comFlag)(const QString&, bool&),
                      E (*semFlag)(const QString&), int quantos)
{
    SCOPED_TRACE(tabela);
    // The cast relies on ordinals from 0 to quantos - 1 without gaps. A count that is too small
    // skips the last members without a failure.
    for (int i = 0; i < quantos; ++i) {
        SCOPED_TRACE(i);
        const auto membro = static_cast<E>(i);
        const QString texto = paraTexto(membro);
        // Starts false, so the first check shows that the reader itself sets the flag for a known
        // code.
        bool ok = false;
        EXPECT_EQ(comFlag(texto, ok), membro);
        EXPECT_TRUE(ok);
        EXPECT_EQ(comFlag(texto.toLower(), ok), membro);
        EXPECT_TRUE(ok);
        // The form without a flag must agree with the other one, and an exception here would fail
        // the test.
        EXPECT_EQ(semFlag(texto), membro);
    }
}

TEST(TabelasNFeTest, LeitoresDevolvemOMembroDeCadaCodigo)
{
    // The reader's name is passed twice: the parameter types of the helper pick the overload with
    // the flag for the first and the one that raises for the second.
    ConfereIdaEVolta<TRegimeTributario>("CRT", CRTParaTexto, CRTDeTexto, CRTDeTexto, 4);
    ConfereIdaEVolta<TPresencaComprador>("indPres", IndPresParaTexto, IndPresDeTexto, IndPresDeTexto, 7);
    ConfereIdaEVolta<TFormaPagamento>("tPag", FormaPagamentoParaTexto, FormaPagamentoDeTexto,
                                      FormaPagamentoDeTexto, 22);
    ConfereIdaEVolta<TBandeiraCartao>("tBand", BandeiraCartaoParaTexto, BandeiraCartaoDeTexto,
                                      BandeiraCartaoDeTexto, 29);
    ConfereIdaEVolta<TModalidadeFrete>("modFrete", ModFreteParaTexto, ModFreteDeTexto, ModFreteDeTexto, 6);
    ConfereIdaEVolta<TIndicadorIntermediador>("indIntermed", IndIntermedParaTexto, IndIntermedDeTexto,
                                              IndIntermedDeTexto, 3);
}

// Texts no entry holds: the flag form answers the first member of the value list with ok
// false (for CRT the normal regime, paired with the empty text ahead of the codes);
// the other form refuses, naming the table and the stored code.
TEST(TabelasNFeTest, CodigoDesconhecidoNoFlagERecusadoNaOutraForma)
{
    // The readers are wrapped so that their results come back as code text, which lets six
    // different enum types share one table.
    struct Caso {
        const char* nome;
        QString texto;
        std::function<QString(const QString&, bool&)> comFlag;
        std::function<QString(const QString&)> semFlag;
        // The code of the member that the flag form returns for an unknown text, which is a usable
        // value and not a sign of failure.
        const char* primeiro;
        const char* mensagem;
    };
    // The flag passes through by reference, so the test sees what the reader stored in it.
    const auto crt = [](const QString& t, bool& ok) { return CRTParaTexto(CRTDeTexto(t, ok)); };
    const auto pres = [](const QString& t, bool& ok) { return IndPresParaTexto(IndPresDeTexto(t, ok)); };
    const auto pag = [](const QString& t, bool& ok) { return FormaPagamentoParaTexto(FormaPagamentoDeTexto(t, ok)); };
    const auto band = [](const QString& t, bool& ok) { return BandeiraCartaoParaTexto(BandeiraCartaoDeTexto(t, ok)); };
    const auto frete = [](const QString& t, bool& ok) { return ModFreteParaTexto(ModFreteDeTexto(t, ok)); };
    const auto inter = [](const QString& t, bool& ok) { return IndIntermedParaTexto(IndIntermedDeTexto(t, ok)); };
    // The second set wraps the raising overloads; their return value is not used, as the exception
    // comes before the writer runs.
    const auto crtF = [](const QString& t) { return CRTParaTexto(CRTDeTexto(t)); };
    const auto presF = [](const QString& t) { return IndPresParaTexto(IndPresDeTexto(t)); };
    const auto pagF = [](const QString& t) { return FormaPagamentoParaTexto(FormaPagamentoDeTexto(t)); };
    const auto bandF = [](const QString& t) { return BandeiraCartaoParaTexto(BandeiraCartaoDeTexto(t)); };
    const auto freteF = [](const QString& t) { return ModFreteParaTexto(ModFreteDeTexto(t)); };
    const auto interF = [](const QString& t) { return IndIntermedParaTexto(IndIntermedDeTexto(t)); };
    // Several of these texts are valid ordinals but not codes: "28" is the position of bcNenhum,
    // "6" that of the buyer presence "9", and "5" that of the freight "9". A reader that cast the
    // number would accept them. "03", "1" and " 01" show that zeros are neither dropped nor added
    // and blanks are not trimmed.
    const std::vector<Caso> casos{
        {"CRT 7", QStringLiteral("7"), crt, crtF, "3", "Valor string inválido para TRegimeTributario: 7"},
        {"CRT 03", QStringLiteral("03"), crt, crtF, "3", "Valor string inválido para TRegimeTributario: 03"},
        {"indPres 6", QStringLiteral("6"), pres, presF, "0", "Valor string inválido para TPresencaComprador: 6"},
        {"indPres vazio", QString(), pres, presF, "0", "Valor string inválido para TPresencaComprador: "},
        {"tPag 06", QStringLiteral("06"), pag, pagF, "01", "Valor string inválido para TFormaPagamento: 06"},
        {"tPag 1", QStringLiteral("1"), pag, pagF, "01", "Valor string inválido para TFormaPagamento: 1"},
        {"tPag branco", QStringLiteral(" 01"), pag, pagF, "01", "Valor string inválido para TFormaPagamento:  01"},
        {"tBand 28", QStringLiteral("28"), band, bandF, "01", "Valor string inválido para TBandeiraCartao: 28"},
        {"modFrete 5", QStringLiteral("5"), frete, freteF, "0", "Valor string inválido para TModalidadeFrete: 5"},
        {"modFrete vazio", QString(), frete, freteF, "0", "Valor string inválido para TModalidadeFrete: "},
        {"indIntermed 2", QStringLiteral("2"), inter, interF, "",
         "Valor string inválido para TIndicadorIntermediador: 2"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Starts true, so the check below proves that the reader clears it.
        bool ok = true;
        // For CRT "7" this yields "3", which looks like an ordinary code. A caller of this form
        // has to test the flag before using the member.
        EXPECT_EQ(S(caso.comFlag(caso.texto, ok)), caso.primeiro);
        EXPECT_FALSE(ok);
        // The same text goes to the other form, which must raise; the message carries the text as
        // received, even when it is empty.
        EXPECT_EQ(S(MessageOf<EDfeException>([&] { caso.semFlag(caso.texto); })), caso.mensagem);
    }
}

// The empty text is a known code for CRT (the normal regime) and for indIntermed (none),
// and a brand-less payment reads as none.
TEST(TabelasNFeTest, TextoVazioConhecido)
{
    bool ok = false;
    // Returns the member that unknown texts also get, but here with the flag true: the flag is
    // what separates a known empty text from an unknown one.
    EXPECT_EQ(CRTDeTexto(QString(), ok), TRegimeTributario::crtRegimeNormal);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CRTDeTexto(QString()), TRegimeTributario::crtRegimeNormal);

    // Cleared again, since the success above left it true and would hide a reader that does not
    // set it.
    ok = false;
    EXPECT_EQ(IndIntermedDeTexto(QString(), ok), TIndicadorIntermediador::iiSemOperacao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(IndIntermedDeTexto(QString()), TIndicadorIntermediador::iiSemOperacao);

    ok = false;
    // The empty text matches the last entry of the brand list, while "99" below is a brand code of
    // its own and must not read as none.
    EXPECT_EQ(BandeiraCartaoDeTexto(QString(), ok), TBandeiraCartao::bcNenhum);
    EXPECT_TRUE(ok);
    EXPECT_EQ(BandeiraCartaoDeTexto(QStringLiteral("99")), TBandeiraCartao::bcOutros);

    // "17" and "20" are the two PIX payments, not one.
    EXPECT_EQ(FormaPagamentoDeTexto(QStringLiteral("17")), TFormaPagamento::fpPagamentoInstantaneo);
    // This code sits at ordinal 18, after "99", and "17" at 12; a round trip through text keeps
    // them apart as two members.
    EXPECT_EQ(FormaPagamentoDeTexto(QStringLiteral("20")), TFormaPagamento::fpPagamentoInstantaneoEstatico);
}

} // namespace
