// The demo order (db/demo): one open DAV of the demo customer and seller with two demo goods,
// whose total is its items' and whose rows carry the seals the order modules compute, so the
// till loads it as the back office left it.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "platform/Database.h"
#include "platform/IBQuery.h"
#include "records/Pedidos.h"
#include "records/Pedidos_Items.h"
#include "tests/TestUtil.h"

namespace {

using testutil::S;

class DemoPedidosTest : public dbtest::DemoDbTest
{
protected:
    // The stored seal and the one computed from the row, for every row of the select.
    template <typename Selo>
    QList<QStringList> Selos(platform::TIBDatabase& db, const QString& select, Selo selo)
    {
        platform::TIBTransaction t(&db);
        platform::TIBQuery q(&db, &t);
        q.SQL().SetText(select);
        q.Open();
        QList<QStringList> selos;
        for (; !q.Eof(); q.Next())
            selos << QStringList{q.FieldByName(QStringLiteral("MD5")).AsString(), selo(q)};
        q.Close();
        t.Commit();
        return selos;
    }
};

INSTANTIATE_TEST_SUITE_P(Db, DemoPedidosTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoPedidosTest, DavAbertoDoClienteDemoComDoisProdutos)
{
    auto db = Connect();
    EXPECT_EQ(Linhas(*db, QStringLiteral("select p.tipo, p.numero, p.status, p.lfaturado, c.anome, p.nomecliente, "
                                         "v.anome, cast(p.valorpedido * 100 as integer) from pedidos p "
                                         "join cliente c on c.acodcliente = p.cliente_id and c.acodempresa = p.acodempresa "
                                         "join vendedores v on v.acodvendedor = p.vendedor_id "
                                         "and v.acodempresa = p.acodempresa where p.acodempresa = '01'")),
              (QList<QStringList>{{"V", "1", "A", "F", "MARIA DA SILVA", "MARIA DA SILVA", "MARIA SILVA", "7527"}}));
    // Each item once, with its product's barcode; the total is the items'.
    EXPECT_EQ(Linhas(*db, QStringLiteral("select ip.item_id, pr.adescricao, pr.acodbarras, ip.qtde, ip.status "
                                         "from itemspedido ip join produtos pr on pr.acodproduto = ip.produto_id "
                                         "and pr.acodempresa = ip.acodempresa where ip.pedido_id = 1 order by ip.item_id")),
              (QList<QStringList>{{"1", "ARROZ TIPO 1 5KG", "7896000000019", "2", "E"},
                                  {"2", "FEIJAO CARIOCA 1KG", "7896000000026", "3", "E"}}));
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from pedidos p where abs(p.valorpedido - "
                                         "(select sum(ip.qtde * ip.valorunit) from itemspedido ip "
                                         "where ip.pedido_id = p.id)) > 0.001")),
              0);
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from pedidos where id > gen_id(pedidos_idgen, 0)")), 0);
}

TEST_P(DemoPedidosTest, LinhasComOsSelosDosModulos)
{
    auto db = Connect();
    const auto pedidos = Selos(*db, QStringLiteral("select * from pedidos"), [](const platform::TDataSet& d) {
        return records::TBasePedidos::CalcularMD5Registro(d);
    });
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(S(pedidos[0][0]), S(pedidos[0][1]));
    const auto itens = Selos(*db, QStringLiteral("select * from itemspedido"), [](const platform::TDataSet& d) {
        return records::TPedidos_Items::CalcularMD5Registro(d);
    });
    ASSERT_EQ(itens.size(), 2);
    for (const QStringList& item : itens)
        EXPECT_EQ(S(item[0]), S(item[1]));
}

} // namespace
