// The demo till takes cards through its POS terminal: the card forms go without TEF, the
// terminal names the demo acquirer, whose receivables account exists, and a rate is in force
// for every enabled brand, debit and credit up to 12 instalments; ids stay below the
// generators.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

class DemoCartoesTest : public dbtest::DemoDbTest
{
};

INSTANTIATE_TEST_SUITE_P(Db, DemoCartoesTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoCartoesTest, TheDemoTillTakesCardsThroughItsTerminal)
{
    auto db = Connect();
    EXPECT_EQ(Linhas(*db, QStringLiteral("select codigo, permite_tef from formas_pgto where codigo in ('02', '04') "
                                         "order by codigo")),
              (QList<QStringList>{{"02", "F"}, {"04", "F"}}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select p.serial, c.tipo_cadastro from pos p join cliente c "
                                         "on (c.acodcliente = p.adm_cartao_id) where p.inativo = 'F'")),
              (QList<QStringList>{{"POS-0001", "A"}}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select count(*) from contas where cliente_id = 3")), (QList<QStringList>{{"1"}}));
    // Every enabled brand has the acquirer's table with debit and 1 to 12 instalments.
    EXPECT_TRUE(Linhas(*db, QStringLiteral("select b.id from cartoes_bandeiras b where b.habilitado = 'T' and "
                                           "(select count(*) from cartoes_parcelas p join cartoes_parcelas_tx t on "
                                           "(t.cartoes_parcelas_id = p.id) where p.adm_id = 3 and p.bandeira_id = b.id "
                                           "and t.num_parcelas between 0 and 12) <> 13"))
                    .isEmpty());
    EXPECT_TRUE(Linhas(*db, QStringLiteral("select id from cartoes_parcelas where id > gen_id(gen_cartoes_parcelas_id, 0) "
                                           "union all select id from cartoes_parcelas_tx "
                                           "where id > gen_id(gen_cartoes_parcelas_tx_id, 0) "
                                           "union all select id from pos where id > gen_id(gen_pos_id, 0)"))
                    .isEmpty());
}

} // namespace
