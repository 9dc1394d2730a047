// The demo seller has its own credit account in the "VENDEDORES" group account of
// company "01", and the demo has a delivery person; new codes never collide with them.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"

namespace {

class DemoVendedoresTest : public dbtest::DemoDbTest
{
};

INSTANTIATE_TEST_SUITE_P(Db, DemoVendedoresTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoVendedoresTest, VendedorComContaNoGrupoEEntregador)
{
    auto db = Connect();
    EXPECT_EQ(Linhas(*db, QStringLiteral("select v.anome, c.nome, c.tipo, g.nome, g.tipo, g.acodempresa "
                                         "from vendedores v join contas c on c.id = v.conta_id "
                                         "join contas g on g.id = c.grupo_id where v.acodempresa = '01'")),
              (QList<QStringList>{{"MARIA SILVA", "MARIA SILVA", "C", "VENDEDORES", "G", "01"}}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select anome from entregadores where acodempresa = '01'")),
              (QList<QStringList>{{"JOSE SANTOS"}}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select count(*) from vendedores where acodvendedor > gen_id(vendedores_idgen, 0)")),
              (QList<QStringList>{{"0"}}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select count(*) from contas where id > gen_id(contasidgen, 0)")),
              (QList<QStringList>{{"0"}}));
}

} // namespace
