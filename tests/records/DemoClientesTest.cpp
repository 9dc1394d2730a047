// The demo customers (db/demo): each passes the register's checks (address numbers, tax
// numbers, no duplicate CPF), a person and a company are there, and the customer buying on
// account has its credit account with the limit checked.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "core/Validadores.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

// Reads the customers seeded in the demo database and holds them to the register's rules, without
// writing anything. One query loads all the customers, a loop checks each row and counts those
// with a CPF and those with a CNPJ, and further queries check rules that span several rows or
// tables.
class DemoClientesTest : public dbtest::DemoDbTest
{
};

INSTANTIATE_TEST_SUITE_P(Db, DemoClientesTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoClientesTest, PassamNaValidacao)
{
    auto db = Connect();
    // The coalesce turns a missing CPF or CNPJ into an empty text, which the loop takes as "not
    // given".
    const auto clientes = Linhas(*db, QStringLiteral("select acodcliente, coalesce(acpf, ''), coalesce(acgc, ''), "
                                                     "nnumero, nnumero2, acartao from cliente"));
    ASSERT_GE(clientes.size(), 2);
    int comCpf = 0;
    int comCnpj = 0;
    for (const QStringList& c : clientes) {
        EXPECT_GE(c[3].toInt(), 0) << c[0].toStdString();
        // Empty text converts to 0 and would pass the range checks, so blanks are tested apart.
        EXPECT_FALSE(c[3].isEmpty() || c[4].isEmpty()) << c[0].toStdString();
        EXPECT_GE(c[4].toInt(), 0) << c[0].toStdString();
        if (!c[1].isEmpty()) {
            EXPECT_TRUE(core::TCPF::IsValid(c[1], false)) << c[1].toStdString();
            ++comCpf;
        }
        if (!c[2].isEmpty()) {
            EXPECT_TRUE(core::TCNPJ::IsValid(c[2], false)) << c[2].toStdString();
            ++comCnpj;
        }
        EXPECT_TRUE(c[5].isEmpty()) << "no card number";
    }
    // The loop skips missing numbers, so these counts prove both kinds were really validated.
    EXPECT_GE(comCpf, 1);
    EXPECT_GE(comCnpj, 1);
    // Nulls are left out because grouping would gather them as one repeated value.
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from (select acpf from cliente where acpf is not null "
                                         "group by acpf having count(*) > 1)")),
              0);
    // Calling gen_id with 0 reads the generator without advancing it; every code must be strictly
    // below that value.
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from cliente where acodcliente >= gen_id(clientes_idgen, 0)")), 0);
    EXPECT_EQ(Linhas(*db, QStringLiteral("select c.tipo, cast(c.limite as integer), c.check_limite from contas c "
                                         "join cliente k on k.acodcliente = c.cliente_id where k.acpf = '52998224725'")),
              (QList<QStringList>{{"C", "800", "T"}}));
}

} // namespace
