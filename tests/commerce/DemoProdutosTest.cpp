// The demo products (db/demo) agree with themselves: each has stock rows in sectors 1 and 2
// with their initial journal row, the product's totals are the sums of its sectors, and
// every price column is filled.
#include <gtest/gtest.h>

#include "../platform/DbTestSupport.h"

namespace {

class DemoProdutosTest : public dbtest::DbTest
{
protected:
    void CreateDatabase() override
    {
        platform::CreateDatabaseFromSchema(
            Location(), {QStringLiteral(PDV_DB_SCHEMA_DIR), QStringLiteral(PDV_DB_DEMO_DIR)}, Params());
    }

    int Contar(platform::TIBDatabase& db, const QString& select)
    {
        platform::TIBTransaction t(&db);
        t.StartTransaction();
        platform::TIBSQL q(&db, &t);
        q.SetSQL(select);
        q.ExecQuery();
        const int n = q.Field(0).toInt();
        q.Close();
        t.Commit();
        return n;
    }
};

// Making a database from every script takes seconds: the embedded engine is enough here.
INSTANTIATE_TEST_SUITE_P(Db, DemoProdutosTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoProdutosTest, SectorsTotalsAndJournalAgree)
{
    auto db = Connect();
    EXPECT_GE(Contar(*db, QStringLiteral("select count(*) from produtos where acodempresa = '01'")), 5);
    // Rows in sectors 1 and 2, and no other, for each product.
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from produtos p where (select count(*) from produtos_estoque e "
                                         "where e.acodproduto = p.acodproduto and e.acodempresa = p.acodempresa "
                                         "and e.setor_id in (1, 2)) <> 2 or exists (select 1 from produtos_estoque e "
                                         "where e.acodproduto = p.acodproduto and e.setor_id not in (1, 2))")),
              0);
    // Totals: the sums of the sectors.
    EXPECT_EQ(Contar(*db, QStringLiteral(
                              "select count(*) from produtos p join (select acodproduto, acodempresa, "
                              "sum(nestoqatual) a, sum(nestoqreserv) r, sum(nestoqbloq) b, sum(nestoqinicial) i "
                              "from produtos_estoque group by 1, 2) e on e.acodproduto = p.acodproduto and "
                              "e.acodempresa = p.acodempresa where p.nestoqatual <> e.a or p.nestoqreserv <> e.r or "
                              "p.nestoqbloq <> e.b or p.nestoqinicial <> e.i")),
              0);
    // Journal: one initial row per sector with the sector's initial stock, and the balance
    // (initial row plus later movements) the sector's available stock.
    EXPECT_EQ(Contar(*db, QStringLiteral(
                              "select count(*) from produtos_estoque e where e.nestoqinicial <> "
                              "(select max(m.nqtdemov) from movestoq m where m.atipomov = 'I' and m.acodproduto = "
                              "e.acodproduto and m.acodempresa = e.acodempresa and m.setor_id = e.setor_id) or "
                              "e.nestoqatual <> (select coalesce(sum(m.nqtdemov), -1) from movestoq m where "
                              "m.acodproduto = e.acodproduto and m.acodempresa = e.acodempresa and m.setor_id = "
                              "e.setor_id and m.icontador >= (select max(i.icontador) from movestoq i where "
                              "i.atipomov = 'I' and i.acodproduto = e.acodproduto and i.acodempresa = e.acodempresa "
                              "and i.setor_id = e.setor_id))")),
              0);
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from movestoq where atipomov = 'I'")),
              Contar(*db, QStringLiteral("select count(*) from produtos_estoque")));
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from produtos where not (nprecovenda > 0 and "
                                         "nprecovendaliq > 0 and npreco_a > 0 and npreco_b > 0 and nprecoatacado_ap > 0 "
                                         "and nprecoatacado_av > 0 and nprecocompra > 0 and nprecocusto > 0)")),
              0);
}

} // namespace
