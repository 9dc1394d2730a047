// The demo chart of accounts and money accounts (db/demo): every CICC code the postings
// look for is there once, each account hangs under the account whose code is its own
// without the last part, and company "01" has its cash account and a bank account of type
// "D", below the generator's value so that new accounts never collide with it.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

class DemoContasTest : public dbtest::DemoDbTest
{
};

// Making a database from every script takes seconds: the embedded engine is enough here.
INSTANTIATE_TEST_SUITE_P(Db, DemoContasTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoContasTest, PlanoComOsCICCDosLancamentosEContaCaixa)
{
    auto db = Connect();
    for (const char* cicc : {"1.1.01.01", "1.1.01.07", "1.1.02", "2.1.01", "4.1.02", "4.1.03"}) {
        const auto contas = Linhas(*db, QStringLiteral("select codigo from contas_contabeis where codigo_cicc = '%1'")
                                            .arg(QString::fromUtf8(cicc)));
        EXPECT_EQ(contas.size(), 1) << cicc;
    }
    // Parents: the code without its last part; the roots have none.
    EXPECT_TRUE(Linhas(*db, QStringLiteral("select c.codigo from contas_contabeis c "
                                           "left join contas_contabeis m on m.row_id = c.conta_mae_id "
                                           "where (position('.' in c.codigo) = 0 and c.conta_mae_id is not null) or "
                                           "(position('.' in c.codigo) > 0 and (m.codigo is null or "
                                           "c.codigo not starting with m.codigo || '.' or "
                                           "position('.' in substring(c.codigo from char_length(m.codigo) + 2)) > 0)) "
                                           "or c.uid is null"))
                    .isEmpty());
    EXPECT_EQ(Linhas(*db, QStringLiteral("select nome, acodempresa, bloqueada, cast(saldo as varchar(20)) from contas "
                                         "where tipo = 'D' and cliente_id is null and fornecedor_id is null order by id")),
              (QList<QStringList>{{"CAIXA GERAL", "01", "F", "500.00"}, {"BANCO - CONTA MOVIMENTO", "01", "F", "0.00"}}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select count(*) from contas where id > gen_id(contasidgen, 0)")),
              (QList<QStringList>{{"0"}}));
}

} // namespace
