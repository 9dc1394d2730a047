// The NCM register on real databases: the checks before a row is posted, in their order and
// with their texts; the CST lists compared as exact members; codes bound as parameters; the
// per-state FCP rates' validator; a change of code written against the code as read.
#include <gtest/gtest.h>

#include <functional>

#include "CommerceFixture.h"
#include "commerce/NCM.h"
#include "core/Exceptions.h"
#include "core/Validadores.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TNCM;
using core::Variant;
using testutil::S;

// Fixture for the tests that need a database. Rows reach the table either through TNCM, followed
// by Confirmar, or through Registrar, which writes them by plain SQL so that a test can start from
// a row that never went through the checks in Save.
class NCMTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
    }

    // Save and Delete work inside the default transaction, so a test calls this before it counts
    // or reads committed rows. The retaining commit keeps the transaction context open, which lets
    // the same TNCM object go on being used afterwards.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // A committed row with every CST filled.
    void Registrar(const QString& codigo, const QString& cstPis = "01", double percPis = 1.65)
    {
        // The two-argument arg fills %1 and %2 in one pass and the next arg fills %3, so
        // Registrar("00", "01", 0) ends in values ('00', ..., '01', ..., 0, 7.6). The texts are
        // pasted between quotes, so a code passed here must not contain one. The NAT_RECEITA
        // columns are not listed.
        ExecCommitted(QStringLiteral("insert into TABELA_NCM (CODIGO, DESCRICAO, CEST, CODIGO_CST_PIS, CODIGO_CST_COFINS, "
                                     "CODIGO_CST_PIS_ENTRADA, CODIGO_CST_COFINS_ENTRADA, PERC_PIS, PERC_COFINS) values "
                                     "('%1', 'CERVEJA', '0302100', '%2', '01', '50', '50', %3, 7.6)")
                          .arg(codigo, cstPis)
                          .arg(percPis));
    }
};

PDV_DB_BACKENDS(NCMTest);

TEST(NCMListas, CstsSaoMembrosExatosDaLista)
{
    struct Caso
    {
        const char* cst;
        bool aliquotaZero;
        bool exigeNatureza;
    };
    // Spaces around a code are ignored, as " 04 " shows, but the rest must match a whole member.
    // "4", "," and "4,0" all lie inside a text such as "04,06", so a plain substring search would
    // wrongly accept them. 05, 07 and 09 ask for a revenue nature without forcing a zero rate, so
    // the two answers are checked separately.
    const Caso casos[] = {
        {"04", true, true},   {"06", true, true},   {" 04 ", true, true}, {"05", false, true}, {"07", false, true},
        {"09", false, true},  {"01", false, false}, {"50", false, false}, {"4", false, false}, {"0", false, false},
        {",", false, false},  {"4,0", false, false}, {"04,06", false, false}, {"", false, false},
        {"6,", false, false}, {"0,", false, false}, {"10", false, false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(TNCM::CstAliquotaZero(c.cst), c.aliquotaZero) << c.cst;
        EXPECT_EQ(TNCM::CstExigeNaturezaReceita(c.cst), c.exigeNatureza) << c.cst;
    }
}

TEST(NCMListas, FormatoDasAliquotasPorEstado)
{
    // The field name is matched without regard to case, and the suffix must be a known state:
    // PERC_FCP alone and the suffix XX get no format.
    EXPECT_EQ(S(TNCM::FormatoExibicao("PERC_FCP_SP")), "##0.00##");
    EXPECT_EQ(S(TNCM::FormatoExibicao("perc_fcp_to")), "##0.00##");
    EXPECT_EQ(S(TNCM::FormatoExibicao("PERC_FCP")), "");
    EXPECT_EQ(S(TNCM::FormatoExibicao("PERC_FCP_XX")), "");
    // Brazil's 26 states plus the Federal District.
    EXPECT_EQ(TNCM::UFs().size(), 27);
}

TEST_P(NCMTest, ChecagensAntesDeGravarNaOrdemComSeusTextos)
{
    // The NCM check itself refuses the dotted form.
    EXPECT_FALSE(core::TValidador::ValidarNCM("2203.00.00"));

    using Preencher = std::function<void(TNCM&)>;
    // Builds a function that assigns the fields later, in list order. The pairs are copied into a
    // vector because the array behind an initializer_list dies with the full expression that
    // created it, while the returned function runs only in the loop below.
    auto valores = [](std::initializer_list<std::pair<const char*, Variant>> lista) {
        std::vector<std::pair<QString, Variant>> copia;
        for (const auto& [campo, valor] : lista)
            copia.emplace_back(QString::fromLatin1(campo), valor);
        return Preencher([copia](TNCM& ncm) {
            for (const auto& [campo, valor] : copia)
                ncm.FieldByName(campo).SetValue(valor);
        });
    };
    // A row that passes: valid code, the four CSTs filled.
    auto completo = [&](std::initializer_list<std::pair<const char*, Variant>> extra) {
        // The two outgoing CSTs are not set here; they come from the defaults that Insert gives,
        // 01 for both.
        Preencher preencherBase = valores({{"CODIGO", Variant("22030000")},
                                           {"CODIGO_CST_PIS_ENTRADA", Variant("50")},
                                           {"CODIGO_CST_COFINS_ENTRADA", Variant("50")}});
        Preencher preencherExtra = valores(extra);
        // The extra values are written after the base ones, so they win for the same field:
        // "codigo curto" first sets 22030000 and then replaces it with 2203. Capturing by value
        // keeps both functions alive after completo returns.
        return Preencher([=](TNCM& ncm) {
            preencherBase(ncm);
            preencherExtra(ncm);
        });
    };
    struct Caso
    {
        const char* nome;
        Preencher preencher;
        QString mensagem; // empty: posts
    };
    // Several cases break two rules at once to pin the order: "pis saida vazio" also blanks the
    // outgoing COFINS CST, yet the PIS text must come first. The cases that post use three
    // different codes, so they can stand together in the table.
    const std::vector<Caso> casos = {
        {"sem nada", valores({}), TNCM::kMsgCodigoVazio},
        {"codigo em branco", valores({{"CODIGO", Variant("  ")}}), TNCM::kMsgCodigoVazio},
        {"codigo com pontos", completo({{"CODIGO", Variant("2203.00.00")}}), TNCM::kMsgCodigoInvalido},
        {"codigo curto", completo({{"CODIGO", Variant("2203")}}), TNCM::kMsgCodigoInvalido},
        {"pis 04 com aliquota", completo({{"CODIGO_CST_PIS", Variant("04")}, {"PERC_PIS", Variant(1.65)}}),
         TNCM::kMsgAliquotaPis},
        // The rate check comes before the missing-CST checks.
        {"pis 06 com aliquota e sem entrada",
         completo({{"CODIGO_CST_PIS", Variant("06")}, {"PERC_PIS", Variant(0.01)}, {"CODIGO_CST_PIS_ENTRADA", Variant("")}}),
         TNCM::kMsgAliquotaPis},
        {"cofins 06 com aliquota", completo({{"CODIGO_CST_COFINS", Variant("06")}, {"PERC_COFINS", Variant(7.6)}}),
         TNCM::kMsgAliquotaCofins},
        {"pis saida vazio", completo({{"CODIGO_CST_PIS", Variant(" ")}, {"CODIGO_CST_COFINS", Variant("")}}),
         TNCM::kMsgCstPisSaida},
        {"pis entrada vazio", completo({{"CODIGO_CST_PIS_ENTRADA", Variant::null()}, {"CODIGO_CST_COFINS", Variant("")}}),
         TNCM::kMsgCstPisEntrada},
        {"cofins saida vazio", completo({{"CODIGO_CST_COFINS", Variant("")}, {"CODIGO_CST_COFINS_ENTRADA", Variant("")}}),
         TNCM::kMsgCstCofinsSaida},
        {"cofins entrada vazio", completo({{"CODIGO_CST_COFINS_ENTRADA", Variant(" ")}}), TNCM::kMsgCstCofinsEntrada},
        {"pis 04 sem natureza", completo({{"CODIGO_CST_PIS", Variant("04")}, {"PERC_PIS", Variant(0.0)}}),
         TNCM::kMsgNaturezaPis},
        {"cofins 05 sem natureza", completo({{"CODIGO_CST_COFINS", Variant("05")}, {"NAT_RECEITA_COFINS", Variant(" ")}}),
         TNCM::kMsgNaturezaCofins},
        // Substrings of the lists are no members: rates stay, nothing is asked.
        {"pis 4 com aliquota", completo({{"CODIGO", Variant("22030001")}, {"CODIGO_CST_PIS", Variant("4")}, {"PERC_PIS", Variant(1.65)}}),
         QString()},
        {"cofins 0 com aliquota", completo({{"CODIGO", Variant("22030002")}, {"CODIGO_CST_COFINS", Variant("0")}, {"PERC_COFINS", Variant(7.6)}}),
         QString()},
        {"importado com natureza", completo({{"CODIGO", Variant("22030000-1")}, {"CODIGO_CST_PIS", Variant("04")},
                                             {"PERC_PIS", Variant(0.0)}, {"NAT_RECEITA_PIS", Variant("201")},
                                             {"CODIGO_CST_COFINS", Variant("06")}, {"PERC_COFINS", Variant(0.0)},
                                             {"NAT_RECEITA_COFINS", Variant("202")}}),
         QString()},
    };
    for (const Caso& caso : casos) {
        TNCM ncm;
        ncm.Insert();
        caso.preencher(ncm);
        const QString mensagem = MensagemDe<core::EValidationError>([&] { ncm.Save(); });
        // MensagemDe is expected to give "<nada>" when Save throws nothing, so an empty expected
        // text is turned into that marker before comparing.
        EXPECT_EQ(S(mensagem), S(caso.mensagem.isEmpty() ? QStringLiteral("<nada>") : caso.mensagem)) << caso.nome;
        // A refused Save leaves the inserted row pending, so it is dropped before the object goes
        // away.
        if (!caso.mensagem.isEmpty())
            ncm.Cancel();
    }
    Confirmar();
    // One row for each case with an empty message; the refused ones left nothing behind.
    EXPECT_EQ(CommittedCount("TABELA_NCM"), 3);
    EXPECT_EQ(ValorGravado("select NAT_RECEITA_PIS || '/' || NAT_RECEITA_COFINS from TABELA_NCM where CODIGO = '22030000-1'"),
              "201/202");
    EXPECT_EQ(CommittedCount("TABELA_NCM where CODIGO = '22030001' and PERC_PIS = 1.65"), 1);
}

TEST_P(NCMTest, NovaLinhaTemOsPadroesENaturezaForaDaListaEApagada)
{
    TNCM ncm;
    ncm.Insert();
    EXPECT_EQ(S(ncm.GetCodigoCstPis()), "01");
    EXPECT_EQ(S(ncm.GetCodigoCstCofins()), "01");
    // Null is tested apart from the value, so a null that reads as 0.0 could not pass for a
    // default.
    for (const char* campo : {"PERC_FCP", "PERC_PIS", "PERC_COFINS", "PERC_MVA_ORIGINAL", "PERC_IPI", "PERC_FCP_AC",
                              "PERC_FCP_SP", "PERC_FCP_TO"}) {
        EXPECT_FALSE(ncm.FieldByName(campo).IsNull()) << campo;
        EXPECT_EQ(ncm.FieldByName(campo).AsFloat(), 0.0) << campo;
    }
    ncm.FieldByName("CODIGO").SetAsString("22030000");
    ncm.FieldByName("CODIGO_CST_PIS_ENTRADA").SetAsString("50");
    ncm.FieldByName("CODIGO_CST_COFINS_ENTRADA").SetAsString("50");
    // CST 01 is outside the list that asks for a revenue nature, so Save must clear both values
    // instead of storing 999 and 998.
    ncm.FieldByName("NAT_RECEITA_PIS").SetAsString("999");
    ncm.FieldByName("NAT_RECEITA_COFINS").SetAsString("998");
    ncm.Save();
    Confirmar();
    EXPECT_EQ(ValorGravado("select NAT_RECEITA_PIS from TABELA_NCM where CODIGO = '22030000'"), "<null>");
    EXPECT_EQ(ValorGravado("select NAT_RECEITA_COFINS from TABELA_NCM where CODIGO = '22030000'"), "<null>");

    // The per-state rates hold percentages.
    ASSERT_TRUE(ncm.Localizar("22030000"));
    ncm.Edit();
    // The validator refuses the value at assignment, before any Save. 101 is above the percentage
    // range, and Clear is refused too, so these rates cannot become null. The row stays in edit,
    // and the valid 2 still posts.
    EXPECT_THROW(ncm.FieldByName("PERC_FCP_SP").SetAsFloat(101), core::EValidationError);
    EXPECT_THROW(ncm.FieldByName("PERC_FCP_RJ").Clear(), core::EValidationError);
    ncm.FieldByName("PERC_FCP_RJ").SetAsFloat(2);
    ncm.Save();
    Confirmar();
    EXPECT_EQ(CommittedCount("TABELA_NCM where CODIGO = '22030000' and PERC_FCP_RJ = 2"), 1);
}

TEST_P(NCMTest, CodigosVaoComoParametrosEOsGettersLeemALinha)
{
    ExecCommitted("insert into CLASS_TRIB_IBS_CBS (CODIGO, DESCRICAO) values ('000001', 'TRIBUTACAO INTEGRAL')");
    Registrar("22030000");
    ExecCommitted("update TABELA_NCM set CLASS_TRIB_IBS_CBS = '000001' where CODIGO = '22030000'");
    TNCM ncm;
    ASSERT_TRUE(ncm.Localizar("22030000"));
    EXPECT_EQ(S(ncm.GetCodigoCstPis()), "01");
    EXPECT_EQ(S(ncm.GetCodigoCstCofins()), "01");
    EXPECT_EQ(S(ncm.GetCest()), "0302100");
    // The row holds only the code 000001; the description comes from CLASS_TRIB_IBS_CBS.
    EXPECT_EQ(S(ncm.FieldByName("descr_class_trib_ibs_cbs").AsString()), "TRIBUTACAO INTEGRAL");
    EXPECT_TRUE(ncm.Existe("22030000"));

    // A quote in a code is a character of the code: nothing breaks, nothing more is found.
    for (const char* codigo : {"2203'0000", "' or '1'='1", "x'; delete from TABELA_NCM; --", "99999999"}) {
        EXPECT_FALSE(ncm.Localizar(codigo)) << codigo;
        // The object held 22030000 before the loop, so this also shows that a failed search does
        // not leave the earlier row loaded.
        EXPECT_TRUE(ncm.IsEmpty()) << codigo;
        EXPECT_FALSE(ncm.Existe(codigo)) << codigo;
    }
    EXPECT_FALSE(ncm.Localizar(Variant::null()));
    EXPECT_FALSE(ncm.Existe(Variant::null()));
    EXPECT_EQ(CommittedCount("TABELA_NCM"), 1);

    Registrar("00", "01", 0);
    ASSERT_TRUE(ncm.AbrirTodos("n.codigo desc", 0));
    // Codes sort as text, so in descending order 22030000 comes before 00.
    EXPECT_EQ(S(ncm.FieldByName("CODIGO").AsString()), "22030000");
    EXPECT_EQ(ncm.FetchAllCount(), 2);
    // A sort expression cannot be bound as a parameter the way a code can, so text that is not a
    // plain ordering is refused with an exception.
    EXPECT_THROW(ncm.AbrirTodos("codigo; delete from TABELA_NCM", 0), core::EArgumentoInvalido);
}

TEST_P(NCMTest, MudarOCodigoGravaSobreOCodigoLido)
{
    Registrar("22030000");
    Registrar("22021000");
    TNCM ncm;
    ASSERT_TRUE(ncm.Localizar("22030000"));
    ncm.Edit();
    // The update has to look for 22030000, the code as read; searching for the new 22030010 would
    // match no row. The total of 2 below shows that the row was changed and not inserted a second
    // time.
    ncm.FieldByName("CODIGO").SetAsString("22030010");
    ncm.Save();
    Confirmar();
    EXPECT_EQ(CommittedCount("TABELA_NCM where CODIGO = '22030000'"), 0);
    EXPECT_EQ(CommittedCount("TABELA_NCM where CODIGO = '22030010'"), 1);
    EXPECT_EQ(CommittedCount("TABELA_NCM"), 2);

    ASSERT_TRUE(ncm.Localizar("22021000"));
    ncm.Delete();
    Confirmar();
    EXPECT_EQ(CommittedCount("TABELA_NCM"), 1);
}

} // namespace
