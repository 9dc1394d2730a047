// The demo customer with titles to receive at the till: the search of titles lists its open
// ones (one late by ten days from the day the database was made, two splits of one document
// not yet due) and leaves out its card title and, by default, its paid one; its account holds
// what the titles owe, and the company charges 3 % interest a month and a 2 % fine.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "payments/PesquisaTitulos.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

class DemoTitulosTest : public dbtest::DemoDbTest
{
protected:
    // "documento/desdobramento" of each title the search lists, in its order.
    QStringList Pesquisar(platform::TIBDatabase& db, int campo, const QString& texto, const QString& opcoes)
    {
        core::IConfigurationPtr o = payments::TPesquisaTitulos::OpcoesIniciais();
        o->Merge(payments::TPesquisaTitulos::Opcoes(opcoes, false));
        const payments::TConsultaTitulos c = payments::TPesquisaTitulos::ContasReceber().Montar(campo, texto, o);
        platform::TIBTransaction t(&db);
        t.StartTransaction();
        platform::TIBSQL q(&db, &t);
        q.SetSQL(QStringLiteral("select %1 from %2 where %3 order by %4").arg(c.selectList, c.fromClause, c.where, c.orderBy));
        for (const data::TBoundValue& v : c.valores)
            q.ParamByName(v.name).SetValue(v.value);
        QStringList titulos;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            titulos << q.FieldByName(QStringLiteral("desc_documento")).toString();
        q.Close();
        t.Commit();
        return titulos;
    }
};

INSTANTIATE_TEST_SUITE_P(Db, DemoTitulosTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoTitulosTest, TheDemoCustomersTitlesAsTheSearchAndTheReceiptFindThem)
{
    auto db = Connect();
    const QStringList abertos{"900000501/1", "900000502/1", "900000502/2"};
    EXPECT_EQ(Pesquisar(*db, 1, "4", "ExibirAbertos=True"), abertos);
    EXPECT_EQ(Pesquisar(*db, 0, "502", "ExibirAbertos=True"), (QStringList{"900000502/1", "900000502/2"}));
    EXPECT_EQ(Pesquisar(*db, 3, "390.533.447-05", "ExibirAbertos=True"), abertos);
    EXPECT_EQ(Pesquisar(*db, 2, "JOAO", "ExibirAbertos=True;ExibirBaixados=True;ExibirCancelados=True").size(), 4);
    EXPECT_EQ(Pesquisar(*db, 0, "503", "ExibirAbertos=True;ExibirBaixados=True;ExibirCancelados=True"), QStringList());
    EXPECT_EQ(Pesquisar(*db, 0, "500", "ExibirAbertos=False;ExibirBaixados=True"), QStringList{"900000500/1"});

    // Late by ten days; the others not yet due.
    EXPECT_EQ(Linhas(*db, QStringLiteral("select documento || '/' || desdobramento, "
                                         "datediff(day from current_date to cast(data_vencto_real as date)) "
                                         "from contasreceber where cliente_id = 4 and status = 'A' and tipo_doc <> 'T' "
                                         "order by 1")),
              (QList<QStringList>{{"900000501/1", "-10"}, {"900000502/1", "20"}, {"900000502/2", "50"}}));
    // The account the receipt debits holds what the open titles owe.
    EXPECT_EQ(Linhas(*db, QStringLiteral("select cast(cast(c.saldo as numeric(15,2)) as varchar(20)), "
                                         "(select cast(cast(sum(valor_nominal) as numeric(15,2)) as varchar(20)) from "
                                         "contasreceber where cliente_id = 4 and status = 'A' and tipo_doc <> 'T') "
                                         "from contas c where c.cliente_id = 4")),
              (QList<QStringList>{{"400.00", "400.00"}}));
    EXPECT_EQ(Linhas(*db, QStringLiteral("select cast(njurosmora as integer), cast(npercmulta as integer) from tabparam "
                                         "where acodempresa = '01'")),
              (QList<QStringList>{{"3", "2"}}));
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from contasreceber where id > gen_id(cr_idgen, 0)")), 0);
}

} // namespace
