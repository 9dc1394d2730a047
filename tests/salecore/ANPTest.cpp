// The ANP fuel codes on a real database: a code found with its description, the rows
// without a code found by Null, the existence test with a quote in the code (bound, so it
// neither breaks the statement nor matches other rows), the order of the list, and the
// module's own write statements.
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "salecore/ANP.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using testutil::S;

class ANPTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
        ExecCommittedAll({
            "insert into anp (id, codigo, descricao) values (1, '320102001', 'GASOLINA C COMUM')",
            "insert into anp (id, codigo, descricao) values (2, '810101001', 'ETANOL HIDRATADO COMUM')",
            "insert into anp (id, codigo, descricao) values (3, null, 'SEM CODIGO')",
            "insert into anp (id, codigo, descricao) values (4, 'AB''C', 'CODIGO COM ASPAS')",
        });
    }

    void TearDown() override
    {
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }
};

PDV_DB_BACKENDS(ANPTest);

TEST_P(ANPTest, LocalizarFindsTheCodeWithItsDescriptionAndNullFindsTheRowsWithoutCode)
{
    salecore::TANP anp;
    ASSERT_TRUE(anp.Localizar(Variant(QStringLiteral("810101001"))));
    EXPECT_EQ(S(anp.Descricao()), "ETANOL HIDRATADO COMUM");
    EXPECT_EQ(anp.RecordCount(), 1);

    ASSERT_TRUE(anp.Localizar(Variant::null()));
    EXPECT_EQ(S(anp.Descricao()), "SEM CODIGO");
    EXPECT_EQ(anp.RecordCount(), 1);

    EXPECT_FALSE(anp.Localizar(Variant(QStringLiteral("999999999"))));
    EXPECT_TRUE(anp.IsEmpty());
    // Longer than the column: nothing found, no truncation error.
    EXPECT_FALSE(anp.Localizar(Variant(QStringLiteral("3201020010000"))));
}

TEST_P(ANPTest, ExisteBindsTheCode)
{
    struct Caso
    {
        const char* codigo;
        bool existe;
    };
    const Caso casos[] = {
        {"320102001", true},
        {"AB'C", true},             // the quote is part of the value
        {"X' or '1'='1", false},    // pasted into the text it would match every row
        {"'", false},
        {"320102001' --", false},
        {"", false},
    };
    salecore::TANP anp;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        EXPECT_EQ(anp.Existe(Variant(QString::fromUtf8(caso.codigo))), caso.existe);
    }
    EXPECT_FALSE(anp.Existe(Variant::null()));
}

TEST_P(ANPTest, AbrirTodosOrdersAndRefusesAnythingButColumnNames)
{
    salecore::TANP anp;
    ASSERT_TRUE(anp.AbrirTodos(QStringLiteral("descricao desc")));
    QStringList descricoes;
    for (anp.First(); !anp.GetEof(); anp.Next())
        descricoes << anp.Descricao();
    EXPECT_EQ(descricoes, QStringList({"SEM CODIGO", "GASOLINA C COMUM", "ETANOL HIDRATADO COMUM", "CODIGO COM ASPAS"}));
    EXPECT_THROW(anp.AbrirTodos(QStringLiteral("1; delete from anp")), core::EArgumentoInvalido);
}

TEST_P(ANPTest, RowsAreWrittenThroughTheModuleStatements)
{
    salecore::TANP anp;
    anp.Insert();
    anp.FieldByName("ID").SetAsInteger(10);
    anp.FieldByName("CODIGO").SetAsString("820101012");
    anp.FieldByName("DESCRICAO").SetAsString("OLEO DIESEL B S10");
    anp.Save();
    ASSERT_TRUE(anp.Localizar(Variant(QStringLiteral("820101012"))));
    // The key itself may change: the row is found by its old id.
    anp.Edit();
    anp.FieldByName("ID").SetAsInteger(11);
    anp.FieldByName("DESCRICAO").SetAsString("OLEO DIESEL B S10 COMUM");
    anp.Save();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedRows("select id, descricao from anp where codigo = '820101012'"),
              QStringList({"11|OLEO DIESEL B S10 COMUM"}));
    ASSERT_TRUE(anp.Localizar(Variant(QStringLiteral("820101012"))));
    anp.Delete();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedRows("select id from anp where codigo = '820101012'"), QStringList());
    EXPECT_EQ(CommittedCount("anp"), 4);
}

} // namespace
