// The demo operations (db/demo): a sale document type that the till takes at start-up,
// the sale CFOPs with the descriptions the documents carry, a payment term, and the
// generators above the demo's keys so that new types and terms never collide with them.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"

namespace {

class DemoOperacoesTest : public dbtest::DemoDbTest
{
};

// Making a database from every script takes seconds: the embedded engine is enough here.
INSTANTIATE_TEST_SUITE_P(Db, DemoOperacoesTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoOperacoesTest, TipoDeVendaCfopsDeVendaEPrazo)
{
    auto db = Connect();
    EXPECT_EQ(Linhas(*db, QStringLiteral("select t.id, t.adescricao from tipos_nota t where t.id = "
                                         "(select min(id) from tipos_nota where atipo = '01')")),
              (QList<QStringList>{{"1", "VENDA"}}));
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from tipos_nota where atipo = '02'")), 1);
    EXPECT_EQ(Linhas(*db, QStringLiteral("select adescnatope from operacoes where acodnatope = '5102'")),
              (QList<QStringList>{{QStringLiteral("Venda de mercadoria adquirida ou recebida de terceiros")}}));
    for (const char* cfop : {"5405", "5929", "1102", "1202", "5202"})
        EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from operacoes where acodnatope = '%1' and "
                                             "char_length(adescnatope) > 0")
                                  .arg(QString::fromUtf8(cfop))),
                  1)
            << cfop;
    EXPECT_EQ(Linhas(*db, QStringLiteral("select adescricao, sprazo1, sprazo2, sprazo3 from prazos "
                                         "where acodprazo = 1")),
              (QList<QStringList>{{"30/60/90 DIAS", "30", "60", "90"}}));
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from tipos_nota where id >= gen_id(tipos_nota_idgen, 0)")), 0);
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from prazos where acodprazo >= gen_id(prazosidgen, 0)")), 0);
}

} // namespace
