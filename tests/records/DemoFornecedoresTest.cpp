// The demo supplier (db/demo): a company of company "01" with a valid CNPJ, a contact and
// a supplied class, and its money account "F/0001" linked to it; new codes and detail ids
// never collide with the demo's.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "core/Validadores.h"

namespace {

// Connects to the demo database and checks the one supplier of company "01" through its own row,
// its joined contact and class, and its money account. The first query feeds the account check:
// its first column, the supplier's code, goes into the filter on contas. The closing counts
// compare stored keys with their generators.
class DemoFornecedoresTest : public dbtest::DemoDbTest
{
};

INSTANTIATE_TEST_SUITE_P(Db, DemoFornecedoresTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoFornecedoresTest, FornecedorComContatoClasseEConta)
{
    auto db = Connect();
    const auto fornecedores = Linhas(*db, QStringLiteral("select acodfornecedor, acgc, atipo, atipocadastro, cod_pais "
                                                         "from fornecedor where acodempresa = '01'"));
    // Stops the test unless there is exactly one row, because the checks below index
    // fornecedores[0].
    ASSERT_EQ(fornecedores.size(), 1);
    EXPECT_TRUE(core::TCNPJ::IsValid(fornecedores[0][1], false));
    EXPECT_EQ(fornecedores[0].mid(2), (QStringList{"J", "F", "1058"}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select c.nome, k.adescricao from fornecedores_contatos c "
                                         "join fornecedores_classes fc on fc.fornecedor_id = c.fornecedor_id "
                                         "join classes k on k.acodclasse = fc.classe_id")),
              (QList<QStringList>{{"JOAO PEREIRA", "BEBIDAS"}}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select c.nome, c.numero, c.tipo, c.acodempresa from contas c "
                                         "where c.fornecedor_id = %1").arg(fornecedores[0][0])),
              (QList<QStringList>{{"F/0001", "1", "C", "01"}}));
    // gen_id with a step of 0 reads the generator without advancing it. A count of 0 with >= means
    // that every stored code lies strictly below the generator's current value.
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from fornecedor where acodfornecedor >= "
                                         "gen_id(fornecedores_idgen, 0)")),
              0);
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from fornecedores_contatos where id >= "
                                         "gen_id(gen_fornecedores_contatos_id, 0)")),
              0);
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from fornecedores_classes where id >= "
                                         "gen_id(gen_fornecedores_classes_id, 0)")),
              0);
}

} // namespace
