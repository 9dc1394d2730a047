// The fiscal operations, document types and payment terms on real databases: the CFOP
// list filters, the description of a code for the documents, the lookups with their
// values bound, the writing through each module's own statements (generated keys, a
// changed key, untouched columns kept), and the sale type taken at start-up.
#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "records/CFOPs.h"
#include "records/Prazos.h"
#include "records/TiposNota.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TCFOPs;
using records::TPrazos;
using records::TTiposNota;
using testutil::S;

// Rows or codes one per line, readable in a failure.
std::string S(const QStringList& linhas)
{
    return linhas.join(u'\n').toStdString();
}

// With "5102-" in front this makes 59 characters (54 for the text, 5 for the prefix), so it stays
// whole under the 60-character limit that DescricaoDoCfopComESemCodigo checks. A longer text here
// would turn that case into a second cut one.
const QString kDesc5102 = QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros");
// Starts with the same 54 characters as kDesc5102 and goes well past 60, so this is the
// description that gets cut.
const QString kDesc5405 = QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros em operação com "
                                         "mercadoria sujeita ao regime de substituição tributária, na condição de "
                                         "contribuinte substituído");

class OperacoesTest : public RecordsFixture
{
protected:
    // The open transaction is rolled back before the fixture's own teardown, because Confirmar
    // commits but keeps the transaction going, and a lookup may leave one open too.
    void TearDown() override
    {
        Desfazer();
        RecordsFixture::TearDown();
    }

    // CommitRetaining makes the writes permanent and keeps the transaction context, so a module
    // can go on being used after it. The tests call it after Save or Delete and before they look
    // at the committed rows.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }
    static void Desfazer()
    {
        // Asked first because a test may reach this point with no transaction open, and then there
        // is nothing to roll back.
        if (data::Connection().GetDefaultTransaction()->InTransaction())
            data::Connection().GetDefaultTransaction()->Rollback();
    }

    void Cfop(const QString& codigo, const QString& descricao) const
    {
        // The text goes into the statement as a literal, so quotes are doubled: D'AGUA becomes
        // D''AGUA and does not end the literal early. The two-argument arg() below fills both
        // places in one pass, so a %1 inside the description would stay as it is.
        QString literal = descricao;
        literal.replace(u'\'', QStringLiteral("''"));
        ExecCommitted(QStringLiteral("insert into OPERACOES (ACODNATOPE, ADESCNATOPE) values ('%1', '%2')")
                          .arg(codigo, literal));
    }

    // Two codes starting with 1 and three starting with 5 or 6. The filter test relies on that
    // split and on the codes rising in this order.
    void CfopsDeEntradaESaida() const
    {
        Cfop("1102", "Compra para comercialização");
        Cfop("1202", "Devolução de venda");
        Cfop("5102", kDesc5102);
        Cfop("5405", kDesc5405);
        Cfop("6102", "Venda interestadual");
    }

    // Starts from First, so it does not matter where the cursor stood, and leaves the module at
    // its end. The order of the rows is kept, which lets the caller check the sorting as well.
    static QStringList Codigos(TCFOPs& cfops)
    {
        QStringList codigos;
        for (cfops.First(); !cfops.GetEof(); cfops.Next())
            codigos << cfops.FieldByName("ACODNATOPE").AsString();
        return codigos;
    }
};

PDV_DB_BACKENDS(OperacoesTest);

TEST_P(OperacoesTest, CfopsFiltradosPorEntradaESaida)
{
    CfopsDeEntradaESaida();
    const QStringList todos = {"1102", "1202", "5102", "5405", "6102"};
    struct Caso
    {
        int flags;
        const char* ordem;
        QStringList esperados;
    };
    // Flag 1 lists the codes starting with 1, flag 2 those starting with 5 and 6, and 3 is both
    // together. With -1 and 0 no filter applies and all five rows come back. The last case shows
    // that a direction after the column name is accepted and works along with the filter.
    const Caso casos[] = {
        {1, "acodnatope", {"1102", "1202"}},
        {2, "acodnatope", {"5102", "5405", "6102"}},
        {3, "acodnatope", todos},
        {-1, "acodnatope", todos},
        {0, "acodnatope", todos},
        {2, "acodnatope desc", {"6102", "5405", "5102"}},
    };
    // One module serves all the cases, so each opening must also replace the filter and order of
    // the one before.
    TCFOPs cfops;
    for (const Caso& c : casos) {
        EXPECT_TRUE(cfops.AbrirTodos(c.ordem, c.flags)) << c.flags;
        EXPECT_EQ(S(Codigos(cfops)), S(c.esperados)) << c.flags << " " << c.ordem;
    }
    // The order text cannot be bound as a value, so anything beyond column names must be refused
    // with an exception. The two calls use different flags, showing the refusal with the filter
    // and without it.
    EXPECT_THROW(cfops.AbrirTodos("acodnatope; delete from OPERACOES", 3), core::EArgumentoInvalido);
    EXPECT_THROW(cfops.AbrirTodos("(select 1 from rdb$database)", -1), core::EArgumentoInvalido);
}

TEST_P(OperacoesTest, DescricaoDoCfopComESemCodigo)
{
    CfopsDeEntradaESaida();
    struct Caso
    {
        const char* codigo;
        bool comCodigo;
        QString esperado;
    };
    // An unknown code still yields "9999-" when the code is asked for, but an empty code yields
    // nothing in either form. The code with quotes comes back as plain text followed by "-",
    // matching no row. The 20-character code is simply not found, with no error from the database.
    const Caso casos[] = {
        {"5102", true, "5102-" + kDesc5102},
        {"5102", false, kDesc5102},
        // Cut to 60 characters in all, the code and "-" included.
        {"5405", true, ("5405-" + kDesc5405).left(60)},
        {"5405", false, kDesc5405.left(60)},
        {"", true, ""},
        {"", false, ""},
        {"9999", true, "9999-"},
        {"9999", false, ""},
        {"5102' or '1'='1", true, "5102' or '1'='1-"},
        {"51025102510251025102", false, ""},
    };
    for (const Caso& c : casos) {
        // The output starts with other text, so the cases that expect an empty result prove that
        // the function clears it and does not just leave it alone.
        QString texto = QStringLiteral("anterior");
        TCFOPs::DescricaoCFOP(QString::fromUtf8(c.codigo), c.comCodigo, texto);
        EXPECT_EQ(S(texto), S(c.esperado)) << c.codigo << " " << c.comCodigo;
        // Checks the limit apart from the expected texts. For 5405 with its code, 5 characters of
        // prefix leave 55 for the description: its first 54 and the space after "terceiros". The
        // cut does not trim that space.
        EXPECT_LE(texto.size(), 60);
    }
}

TEST_P(OperacoesTest, CfopLocalizadoPeloCodigoLigado)
{
    CfopsDeEntradaESaida();
    TCFOPs cfops;
    ASSERT_TRUE(cfops.Localizar("5405"));
    EXPECT_EQ(S(cfops.GetADescNatope()), S(kDesc5405));
    EXPECT_TRUE(cfops.Existe("1102"));
    // None of these may match a row or raise an error: Null, the empty text, an absent code,
    // conditions written inside quotes, and a text of 20 characters. Localizar and Existe must
    // agree on each.
    for (const Variant& codigo : {Variant::null(), Variant(""), Variant("9999"), Variant("5102' or '1'='1"),
                                  Variant("' or acodnatope > '0"), Variant("51025102510251025102")}) {
        EXPECT_FALSE(cfops.Localizar(codigo)) << codigo.toString().toStdString();
        EXPECT_FALSE(cfops.Existe(codigo)) << codigo.toString().toStdString();
    }
}

TEST_P(OperacoesTest, CfopGravadoPelasInstrucoesProprias)
{
    TCFOPs cfops;
    cfops.Insert();
    cfops.FieldByName("ACODNATOPE").SetAsString("5102");
    cfops.FieldByName("ADESCNATOPE").SetAsString(kDesc5102);
    cfops.FieldByName("APLICACAO").SetAsString("Revenda");
    cfops.FieldByName("CALC_ICMS_INTER").SetAsString("F");
    cfops.Save();
    Confirmar();
    // The four columns are read back joined with "|", in the order of the select, which is how the
    // expected text is built.
    EXPECT_EQ(S(CommittedRows("select acodnatope, adescnatope, aplicacao, calc_icms_inter from OPERACOES")),
              S(QStringList{"5102|" + kDesc5102 + "|Revenda|F"}));

    // The row is found by the code as read, so the code itself may change.
    ASSERT_TRUE(cfops.Localizar("5102"));
    cfops.Edit();
    // Changes the key of the row being edited. The update has to look for the old value, 5102,
    // while writing the new one, 6102; looking for 6102 would touch no row.
    cfops.FieldByName("ACODNATOPE").SetAsString("6102");
    cfops.FieldByName("CALC_ICMS_INTER").SetAsString("T");
    cfops.Save();
    Confirmar();
    EXPECT_EQ(S(CommittedRows("select acodnatope, adescnatope, aplicacao, calc_icms_inter from OPERACOES")),
              S(QStringList{"6102|" + kDesc5102 + "|Revenda|T"}));

    // Located again under the new code, so the delete works from the key as it is now stored.
    ASSERT_TRUE(cfops.Localizar("6102"));
    cfops.Delete();
    Confirmar();
    EXPECT_EQ(CommittedCount("OPERACOES"), 0);
}

TEST_P(OperacoesTest, TipoNotaDeVendaEOMenorIdDoTipo01OuNulo)
{
    struct Caso
    {
        const char* linha; // inserted before the lookup, when given
        Variant esperado;
    };
    // The rows add up from case to case, so the order matters. Type 02 alone gives Null; then 9 is
    // the first of type 01; then 3 wins as the lower ID although it was inserted later; and 1,
    // lower still, is passed over because its type is 03.
    const Caso casos[] = {
        {nullptr, Variant::null()},
        {"(5, 'COMPRA', '02')", Variant::null()},
        {"(9, 'VENDA 9', '01')", Variant(9)},
        {"(3, 'VENDA 3', '01')", Variant(3)},
        {"(1, 'DEVOLUÇÃO', '03')", Variant(3)},
    };
    for (const Caso& c : casos) {
        if (c.linha)
            ExecCommitted(QStringLiteral("insert into TIPOS_NOTA (ID, ADESCRICAO, ATIPO) values %1")
                              .arg(QString::fromUtf8(c.linha)));
        const Variant tipo = TTiposNota::ObterTipoNotaVenda();
        // Null is compared first and apart, so a missing type cannot pass for an ID of 0 in the
        // comparison that follows.
        EXPECT_EQ(tipo.isNull(), c.esperado.isNull()) << (c.linha ? c.linha : "vazia");
        if (!c.esperado.isNull())
            EXPECT_EQ(tipo.toInt(), c.esperado.toInt()) << c.linha;
        // Ends the transaction the lookup may have left open, so the next case reads in a new one,
        // begun after its row was committed.
        Desfazer();
    }
}

TEST_P(OperacoesTest, TipoNotaGravadoComIdGeradoEColunasPreservadas)
{
    // The last three columns get values here that the module is not asked to change, so the later
    // update can show whether it keeps them.
    ExecCommitted("insert into TIPOS_NOTA (ID, ADESCRICAO, ATIPO, CST_PIS, SERIE_DEFAULT_NFE, PRIORIDADE) "
                  "values (7, 'COMPRA', '02', '50', '2', 4)");
    // The test counts on the next generated ID being 42, well away from the 7 inserted by hand.
    ExecCommitted("alter sequence TIPOS_NOTA_IDGEN restart with 41");

    TTiposNota tipos;
    EXPECT_EQ(S(tipos.GetCampoChave()), "ID");
    tipos.Insert();
    tipos.SetDescricao("VENDA");
    tipos.FieldByName("ATIPO").SetAsString("01");
    tipos.FieldByName("LBAIXA_ESTOQUE").SetAsString("T");
    // The ID is still Null before Save. It is filled during the save, and the module then holds
    // the generated value without being opened again.
    EXPECT_TRUE(tipos.FieldByName("ID").IsNull());
    tipos.Save();
    Confirmar();
    EXPECT_EQ(tipos.FieldByName("ID").AsInteger(), 42);
    EXPECT_EQ(S(CommittedRows("select id, adescricao, atipo, lbaixa_estoque from TIPOS_NOTA where id = 42")),
              S(QStringList{"42|VENDA|01|T"}));
    // The flags not set keep the table's default, although the insert names every column.
    EXPECT_EQ(S(CommittedRows("select atualizar || latlz_frete || latlz_icms || latlz_ipi || latlz_precocompra || "
                              "limprime_nobs || emergencia_nacional || emitir_dev_proprio_nome || "
                              "excluir_icms_pis_cofins from TIPOS_NOTA where id = 42")),
              S(QStringList{"FFFFFFFFF"}));
    // Row 42 is the one with type 01; row 7 is of type 02, so its lower ID does not count.
    EXPECT_EQ(TTiposNota::ObterTipoNotaVenda().toInt(), 42);

    // Columns this program never reads are written back as read.
    ASSERT_TRUE(tipos.Localizar("7"));
    // The key was given as the text "7" and still finds the integer ID.
    EXPECT_EQ(S(tipos.GetDescricao()), "COMPRA");
    tipos.Edit();
    tipos.SetDescricao("COMPRA PARA REVENDA");
    tipos.Save();
    Confirmar();
    // Row 7 keeps 50, 2 and 4 with just its description changed. Row 42 shows Null in the same
    // columns, as they were not set at its insert.
    EXPECT_EQ(S(CommittedRows("select id, adescricao, atipo, cst_pis, serie_default_nfe, prioridade from TIPOS_NOTA "
                            "order by id")),
              S(QStringList{"7|COMPRA PARA REVENDA|02|50|2|4", "42|VENDA|01|<null>|<null>|<null>"}));

    EXPECT_TRUE(tipos.Existe(42));
    // A text that is no number finds nothing and raises no error, even "7 or 1=1", which starts
    // with an existing ID. The last value, 8, is a proper ID with no row.
    for (const Variant& chave : {Variant::null(), Variant(""), Variant("x"), Variant("7 or 1=1"), Variant(8)}) {
        EXPECT_FALSE(tipos.Localizar(chave)) << chave.toString().toStdString();
        EXPECT_FALSE(tipos.Existe(chave)) << chave.toString().toStdString();
    }
    ASSERT_TRUE(tipos.AbrirTodos("ID desc"));
    // No First is needed: after opening, the module stands on the first row of the order asked
    // for, which is 42 when descending.
    EXPECT_EQ(tipos.FieldByName("ID").AsInteger(), 42);
    EXPECT_THROW(tipos.AbrirTodos("ID; delete from TIPOS_NOTA"), core::EArgumentoInvalido);

    // Located again by its key, so that the delete acts on 42; row 7 must survive it.
    ASSERT_TRUE(tipos.Localizar(42));
    tipos.Delete();
    Confirmar();
    EXPECT_EQ(S(CommittedRows("select id from TIPOS_NOTA")), "7");
    // With 42 gone no row of type 01 is left, so the lookup goes back to Null.
    EXPECT_TRUE(TTiposNota::ObterTipoNotaVenda().isNull());
}

TEST_P(OperacoesTest, PrazoGravadoComCodigoGerado)
{
    ExecCommitted("alter sequence PRAZOSIDGEN restart with 9");
    // The inner cast fixes two decimals and the outer one turns the number into text, so 150 reads
    // as 150.00 and 2.5 as 2.50 whatever the type of the column.
    const QString colunas = QStringLiteral("select acodprazo, adescricao, sprazo1, sprazo2, sprazo3, sprazo4, "
                                           "sprazo5, sprazo6, cast(cast(vr_min as numeric(15,2)) as varchar(20)), "
                                           "cast(cast(perc_desc as numeric(15,2)) as varchar(20)) from PRAZOS "
                                           "order by acodprazo");
    TPrazos prazos;
    prazos.Insert();
    prazos.FieldByName("ADESCRICAO").SetAsString("30/60/90 DIAS");
    // Gives 30, 60 and 90 to the first three terms. The other three are not set and must be stored
    // as Null, not as 0.
    int dias = 30;
    for (const char* coluna : {"SPRAZO1", "SPRAZO2", "SPRAZO3"}) {
        prazos.FieldByName(coluna).SetAsInteger(dias);
        dias += 30;
    }
    prazos.FieldByName("VR_MIN").SetAsFloat(150);
    prazos.FieldByName("PERC_DESC").SetAsFloat(2.5);
    prazos.Save();
    Confirmar();
    // The sequence was restarted with 9, and the save takes 10 from it and leaves it in the
    // module's key field.
    EXPECT_EQ(prazos.FieldByName("ACODPRAZO").AsInteger(), 10);
    EXPECT_EQ(S(CommittedRows(colunas)),
              S(QStringList{"10|30/60/90 DIAS|30|60|90|<null>|<null>|<null>|150.00|2.50"}));

    // The code is given as text here, and as a number in Existe further down; both must find the
    // row.
    ASSERT_TRUE(prazos.Localizar(Variant("10")));
    prazos.Edit();
    prazos.FieldByName("SPRAZO4").SetAsInteger(120);
    prazos.FieldByName("ADESCRICAO").SetAsString("30/60/90/120 DIAS");
    // Clear must reach the table as Null. A percentage of 0 would read back as 0.00 and fail the
    // check.
    prazos.FieldByName("PERC_DESC").Clear();
    prazos.Save();
    Confirmar();
    EXPECT_EQ(S(CommittedRows(colunas)),
              S(QStringList{"10|30/60/90/120 DIAS|30|60|90|120|<null>|<null>|150.00|<null>"}));

    EXPECT_TRUE(prazos.Existe(10));
    for (const Variant& chave : {Variant::null(), Variant(""), Variant("10' or '1'='1"), Variant(11)}) {
        EXPECT_FALSE(prazos.Localizar(chave)) << chave.toString().toStdString();
        EXPECT_FALSE(prazos.Existe(chave)) << chave.toString().toStdString();
    }
    // The first term is a valid column, so the whole order text has to be checked and not just its
    // beginning.
    EXPECT_THROW(prazos.AbrirTodos("ADESCRICAO, (select 1 from rdb$database)"), core::EArgumentoInvalido);
    ASSERT_TRUE(prazos.AbrirTodos("ADESCRICAO"));
    // Works on the row AbrirTodos stands on. There is just one, code 10, so no Localizar is needed
    // first.
    prazos.Delete();
    Confirmar();
    EXPECT_EQ(CommittedCount("PRAZOS"), 0);
}

} // namespace
