// The demo holidays (db/demo): company "01" only, weights within 0..1, no two on one day,
// and every id below the generator's value, so that new holidays never collide with them.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

class DemoFeriadosTest : public dbtest::DemoDbTest
{
};

// Making a database from every script takes seconds: the embedded engine is enough here.
INSTANTIATE_TEST_SUITE_P(Db, DemoFeriadosTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoFeriadosTest, FeriadosDaEmpresaAbaixoDoGerador)
{
    auto db = Connect();
    EXPECT_EQ(Linhas(*db, QStringLiteral("select acodempresa, count(*) from feriados group by acodempresa")),
              (QList<QStringList>{{"01", "10"}}));
    EXPECT_TRUE(Linhas(*db, QStringLiteral("select id from feriados where peso_dia not between 0 and 1 "
                                           "or id > gen_id(gen_feriados_id, 0)"))
                    .isEmpty());
    EXPECT_TRUE(Linhas(*db, QStringLiteral("select data from feriados group by acodempresa, data having count(*) > 1"))
                    .isEmpty());
}

} // namespace
