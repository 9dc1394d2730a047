// The demo products (db/demo) agree with themselves: each has a valid EAN-13 barcode of its
// own and a reference; goods have stock rows in sectors 1 and 2 with their initial journal
// row, the product's totals are the sums of its sectors, and every price column is filled;
// one product is sold by weight and one is a service, without stock.
#include <gtest/gtest.h>

#include <QSet>

#include "../platform/DemoDbTest.h"

namespace {

// Thirteen digits whose last is the check digit: weights 1 and 3 alternate from the left.
bool Ean13Valido(const QString& codigo)
{
    if (codigo.size() != 13)
        return false;
    int soma = 0;
    for (int i = 0; i < 13; ++i) {
        if (!codigo[i].isDigit())
            return false;
        if (i < 12)
            soma += codigo[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    }
    return (10 - soma % 10) % 10 == codigo[12].digitValue();
}

class DemoProdutosTest : public dbtest::DemoDbTest
{
};

// Making a database from every script takes seconds: the embedded engine is enough here.
INSTANTIATE_TEST_SUITE_P(Db, DemoProdutosTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoProdutosTest, SectorsTotalsAndJournalAgree)
{
    auto db = Connect();
    EXPECT_GE(Contar(*db, QStringLiteral("select count(*) from produtos where acodempresa = '01'")), 5);
    // Rows in sectors 1 and 2, and no other, for each product but the services.
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from produtos p where p.tipoproduto not in ('2', '3') and "
                                         "((select count(*) from produtos_estoque e "
                                         "where e.acodproduto = p.acodproduto and e.acodempresa = p.acodempresa "
                                         "and e.setor_id in (1, 2)) <> 2 or exists (select 1 from produtos_estoque e "
                                         "where e.acodproduto = p.acodproduto and e.setor_id not in (1, 2)))")),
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

TEST_P(DemoProdutosTest, BarcodesReferencesWeighedProductAndService)
{
    ASSERT_TRUE(Ean13Valido(QStringLiteral("7896000000019")));
    ASSERT_FALSE(Ean13Valido(QStringLiteral("7896000000018")));

    auto db = Connect();
    QSet<QString> barras;
    QSet<QString> referencias;
    const auto produtos = Linhas(*db, QStringLiteral("select acodproduto, acodbarras, areferencia from produtos"));
    ASSERT_GE(produtos.size(), 7);
    for (const QStringList& p : produtos) {
        EXPECT_TRUE(Ean13Valido(p[1])) << qPrintable(p[0]) << " " << qPrintable(p[1]);
        EXPECT_FALSE(p[2].trimmed().isEmpty()) << qPrintable(p[0]);
        barras << p[1];
        referencias << p[2];
    }
    EXPECT_EQ(barras.size(), produtos.size());
    EXPECT_EQ(referencias.size(), produtos.size());

    // A product sold by weight, in kilograms, with stock.
    EXPECT_EQ(Linhas(*db, QStringLiteral("select aunidade from produtos where lpesavel = 'T' and nestoqatual > 0")),
              QList<QStringList>{{QStringLiteral("KG")}});
    // A service: no stock rows, no journal, zero totals.
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from produtos where tipoproduto = '2'")), 1);
    const QString servicos = QStringLiteral("(select acodproduto from produtos where tipoproduto = '2')");
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from produtos_estoque where acodproduto in ") + servicos), 0);
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from movestoq where acodproduto in ") + servicos), 0);
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from produtos where tipoproduto = '2' and (nestoqatual <> 0 "
                                         "or nestoqreserv <> 0 or nestoqbloq <> 0 or nestoqinicial <> 0)")),
              0);
}

} // namespace
