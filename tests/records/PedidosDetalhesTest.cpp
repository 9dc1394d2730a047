// The detail modules of an order on real databases: items with the product's barcode joined
// in (of the item's company) and never written back, each item followed by its product; the
// sealed items and payments; cheques written through their own statements; the existence
// checks that leave their module closed. Then the order history writer and the type and
// status texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "PedidosFixture.h"
#include "commerce/Produtos.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "data/Usuarios.h"
#include "records/ItemsPedidoHist.h"
#include "records/Pedidos.h"
#include "records/Pedidos_Cheques.h"
#include "records/Pedidos_Items.h"
#include "records/Pedidos_Pgtos.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using records::TItemsPedidoHist;
using records::TPedidos_Cheques;
using records::TPedidos_Items;
using records::TPedidos_Pgtos;
using testutil::S;

class PedidosDetalhesTest : public PedidosFixture
{
protected:
    // Commits but keeps the transaction context, so the modules can carry on after it. It must
    // follow a Save before the stored rows are compared.
    static void Confirmar() { data::Connection().GetDefaultTransaction()->CommitRetaining(); }

    // Order 1 with items 1 to 3 (products P1, P2 and the service S1), order 2 with one item.
    void DoisPedidos()
    {
        // The products come first, then the orders, then their items. The service S1 gets no
        // barcode, which the test of the joined column uses.
        Produto(1, QStringLiteral("P1"), QStringLiteral("REFRIGERANTE"), QStringLiteral("0"),
                QStringLiteral("7890000000011"));
        Produto(2, QStringLiteral("P2"), QStringLiteral("SUCO"), QStringLiteral("0"), QStringLiteral("7890000000028"));
        Produto(3, QStringLiteral("S1"), QStringLiteral("INSTALACAO"), QStringLiteral("2"));
        Pedido(1, QStringLiteral("V"), 101, QStringLiteral("A"));
        Pedido(2, QStringLiteral("V"), 102, QStringLiteral("A"));
        // Items given no status are stored as "E". With the "F" and "C" below, order 1 has one
        // item of each, and IsCanceladoSoParaStatusC depends on that.
        Item(1, 1, QStringLiteral("P1"), 2);
        Item(1, 2, QStringLiteral("P2"), 1, QStringLiteral("F"));
        Item(1, 3, QStringLiteral("S1"), 1, QStringLiteral("C"));
        Item(2, 1, QStringLiteral("P1"), 5);
    }

    // A payment written through the module; its ID as the module holds it after the save.
    static int Pagamento(TPedidos_Pgtos& pgtos, int pedidoId, const QString& forma, double valor,
                         const QString& nsu = QString())
    {
        // Only saves; the caller has to commit before it compares committed rows. Insert is called
        // on the module in whatever position it stands, so one module can write several payments
        // in a row.
        pgtos.Insert();
        pgtos.SetPedidoID(pedidoId);
        pgtos.SetPgtoID(forma);
        pgtos.SetValor(valor);
        if (!nsu.isEmpty())
            pgtos.SetNsu(nsu);
        pgtos.Save();
        return pgtos.GetID();
    }

    // The values are sorted as text, so a comparison does not depend on the order of the query,
    // and expected lists must be sorted the same way ("10" comes before "9"). The module is left
    // at its end.
    static QStringList Coluna(data::TDataSetBizObj& modulo, const QString& coluna)
    {
        QStringList valores;
        for (modulo.First(); !modulo.GetEof(); modulo.Next())
            valores << modulo.FieldByName(coluna).AsString();
        valores.sort();
        return valores;
    }

    // The committed cheques, as "order|amount|generated|company|date", by amount.
    QStringList Cheques() const
    {
        // Joining with || gives Null for the whole row as soon as one part is Null. ACODEMPRESA is
        // the column expected to be empty, so it is wrapped in coalesce to stay readable.
        return CommittedRows(QStringLiteral("select PEDIDO_ID || '|' || VALOR || '|' || GERADO_CONTASRECEB || '|' || "
                                            "coalesce(ACODEMPRESA, '<null>') || '|' || DATA from PEDIDOS_CHEQUES "
                                            "order by VALOR"));
    }

    QString ItemGravado(int pedido, int item) const
    {
        // Numbers keep the decimals of their columns, so a quantity of 2 reads as 2.000. MD5 needs
        // the coalesce because an item without a seal would otherwise turn the whole text into
        // Null.
        return ValorGravado(QStringLiteral("select PRODUTO_ID || '|' || QTDE || '|' || QUANT_ATEND || '|' || STATUS || "
                                           "'|' || VALORUNIT || '|' || coalesce(MD5, '<null>') "
                                           "from ITEMSPEDIDO where PEDIDO_ID = %1 and ITEM_ID = %2")
                                .arg(pedido)
                                .arg(item));
    }

    // The seal of the stored item, as another station reading it would compute it.
    QString SeloDoItemGravado(int pedido, int item)
    {
        // A new module reads the row from the database, so the seal is worked out from stored
        // values and not from the buffer that was edited.
        TPedidos_Items lidos;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a method that returns one.
        EXPECT_TRUE(lidos.LocalizarPorPedido(pedido, item));
        return TPedidos_Items::CalcularMD5Registro(lidos.GetDataSet());
    }
};

PDV_DB_BACKENDS(PedidosDetalhesTest);

// A Null second key opens every detail row of the order, a value at most the one row.
TEST_P(PedidosDetalhesTest, LocalizarPorPedidoTodasAsLinhasOuUma)
{
    DoisPedidos();
    // Item 1 has two history rows and item 2 has one, so looking up a single item can still give
    // several rows. The rows of order 2 must stay out of the results for order 1.
    ExecCommittedAll({QStringLiteral("insert into ITEMS_PEDIDO_HIST (PEDIDO_ID, ITEM_ID, ACODEMPRESA, STATUS) "
                                     "values (1, 1, '01', 'E')"),
                      QStringLiteral("insert into ITEMS_PEDIDO_HIST (PEDIDO_ID, ITEM_ID, ACODEMPRESA, STATUS) "
                                     "values (1, 1, '01', 'C')"),
                      QStringLiteral("insert into ITEMS_PEDIDO_HIST (PEDIDO_ID, ITEM_ID, ACODEMPRESA, STATUS) "
                                     "values (1, 2, '01', 'E')"),
                      QStringLiteral("insert into ITEMS_PEDIDO_HIST (PEDIDO_ID, ITEM_ID, ACODEMPRESA, STATUS) "
                                     "values (2, 1, '01', 'E')"),
                      QStringLiteral("insert into PEDIDOS_CHEQUES (ID, PEDIDO_ID, VALOR, ACODEMPRESA) "
                                     "values (10, 1, 50, '01')"),
                      QStringLiteral("insert into PEDIDOS_CHEQUES (ID, PEDIDO_ID, VALOR, ACODEMPRESA) "
                                     "values (11, 1, 60, '01')"),
                      QStringLiteral("insert into PEDIDOS_CHEQUES (ID, PEDIDO_ID, VALOR, ACODEMPRESA) "
                                     "values (12, 2, 70, '01')"),
                      QStringLiteral("insert into PEDIDOS_PGTOS (ID, PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) "
                                     "values (20, 1, '00', 10, '01')"),
                      QStringLiteral("insert into PEDIDOS_PGTOS (ID, PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) "
                                     "values (21, 1, '03', 20, '01')"),
                      QStringLiteral("insert into PEDIDOS_PGTOS (ID, PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) "
                                     "values (22, 2, '03', 30, '01')")});
    // The four modules serve all the cases, so each opening must also drop the rows left by the
    // one before.
    TPedidos_Items items;
    TItemsPedidoHist hist;
    TPedidos_Cheques cheques;
    TPedidos_Pgtos pgtos;

    struct Caso
    {
        const char* nome;
        // The lookup is kept as a function and runs inside the loop, just before its rows are
        // read. Run while the table is being built, the later openings would replace the rows of
        // the earlier ones.
        std::function<bool()> localizar;
        data::TDataSetBizObj& modulo;
        QString coluna;
        QStringList esperado;
    };
    // The second key differs by module: the item number for items and history, the ID for cheques
    // and the payment form for payments. Cheque 12 exists but belongs to order 2, so asking for it
    // under order 1 must find nothing.
    const std::vector<Caso> casos{
        {"itens do pedido", [&] { return items.LocalizarPorPedido(1, Variant::null()); }, items,
         QStringLiteral("ITEM_ID"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}},
        {"um item", [&] { return items.LocalizarPorPedido(1, 2); }, items, QStringLiteral("PRODUTO_ID"),
         {QStringLiteral("P2")}},
        {"item de outro pedido", [&] { return items.LocalizarPorPedido(2, 3); }, items, QStringLiteral("ITEM_ID"), {}},
        {"historico do pedido", [&] { return hist.LocalizarPorPedido(1, Variant::null()); }, hist,
         QStringLiteral("ITEM_ID"), {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2")}},
        {"historico de um item", [&] { return hist.LocalizarPorPedido(1, 1); }, hist, QStringLiteral("STATUS"),
         {QStringLiteral("C"), QStringLiteral("E")}},
        {"cheques do pedido", [&] { return cheques.LocalizarPorPedido(1, Variant::null()); }, cheques,
         QStringLiteral("ID"), {QStringLiteral("10"), QStringLiteral("11")}},
        {"um cheque", [&] { return cheques.LocalizarPorPedido(1, 11); }, cheques, QStringLiteral("ID"),
         {QStringLiteral("11")}},
        {"cheque de outro pedido", [&] { return cheques.LocalizarPorPedido(1, 12); }, cheques, QStringLiteral("ID"),
         {}},
        {"pagamentos do pedido", [&] { return pgtos.LocalizarPorPedido(1, Variant::null()); }, pgtos,
         QStringLiteral("PGTO_ID"), {QStringLiteral("00"), QStringLiteral("03")}},
        {"uma forma", [&] { return pgtos.LocalizarPorPedido(1, QStringLiteral("03")); }, pgtos, QStringLiteral("ID"),
         {QStringLiteral("21")}},
        {"pedido sem linhas", [&] { return pgtos.LocalizarPorPedido(3, Variant::null()); }, pgtos,
         QStringLiteral("ID"), {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The result of the call has to say whether there are rows, so it must be true exactly
        // when the expected list is not empty.
        EXPECT_EQ(caso.localizar(), !caso.esperado.isEmpty());
        EXPECT_EQ(Coluna(caso.modulo, caso.coluna), caso.esperado);
    }
    // The order's items in their order, each with its product's barcode.
    ASSERT_TRUE(items.LocalizarPorPedido(1, Variant::null()));
    // Read without sorting, unlike Coluna, because here the order of the items is part of the
    // check. Item 3 must appear with an empty barcode: a product without one does not drop the
    // item from the list.
    QStringList lidos;
    for (items.First(); !items.GetEof(); items.Next())
        lidos << QStringLiteral("%1:%2:%3").arg(items.GetItemID()).arg(items.GetProdutoID(), items.GetACodBarras());
    EXPECT_EQ(lidos, (QStringList{QStringLiteral("1:P1:7890000000011"), QStringLiteral("2:P2:7890000000028"),
                                  QStringLiteral("3:S1:")}));

    // One value does not name a detail row, since the order is part of the key, so the one-key
    // lookup is refused with an exception. Existe below answers false in the same situation, even
    // for 1 and 10, which are present in the tables. Payments are left out of that group because
    // their Existe does search by ID.
    EXPECT_THROW(items.Localizar(1), core::EOperacaoInvalida);
    EXPECT_THROW(hist.Localizar(1), core::EOperacaoInvalida);
    EXPECT_THROW(cheques.Localizar(10), core::EOperacaoInvalida);
    EXPECT_THROW(pgtos.Localizar(20), core::EOperacaoInvalida);
    EXPECT_FALSE(items.Existe(1));
    EXPECT_FALSE(hist.Existe(1));
    EXPECT_FALSE(cheques.Existe(10));
}

// Made on an order that does not exist: open and empty, ready for a new row.
TEST_P(PedidosDetalhesTest, CriadosAbertosEVazios)
{
    TPedidos_Items items;
    TItemsPedidoHist hist;
    TPedidos_Cheques cheques;
    TPedidos_Pgtos pgtos;
    // Goes through the base class, since being open and empty right after construction is asked of
    // all four alike. Pagamento relies on it when it calls Insert on a module that was never
    // located.
    for (data::TDataSetBizObj* modulo : std::vector<data::TDataSetBizObj*>{&items, &hist, &cheques, &pgtos}) {
        EXPECT_TRUE(modulo->GetDataSet().Active());
        EXPECT_TRUE(modulo->IsEmpty());
    }
}

// The Part's behaviour, kept: the existence checks close their module; it opens again by order.
TEST_P(PedidosDetalhesTest, ExisteItemEExisteChequeDeixamOModuloFechado)
{
    DoisPedidos();
    ExecCommittedAll({QStringLiteral("insert into ITEMS_PEDIDO_HIST (PEDIDO_ID, ITEM_ID, ACODEMPRESA) values (1, 2, '01')"),
                      QStringLiteral("insert into PEDIDOS_CHEQUES (ID, PEDIDO_ID, VALOR) values (10, 1, 50)")});
    TPedidos_Items items;
    TItemsPedidoHist hist;
    TPedidos_Cheques cheques;

    // Each case pairs a check with an opening known to find rows. The opening runs before the
    // check, to have something to close, and again after it.
    struct Caso
    {
        const char* nome;
        std::function<bool()> existe;
        bool esperado;
        data::TDataSetBizObj& modulo;
        std::function<bool()> reabrir;
    };
    // The absent cases use near misses: order 2 has no item 2, the history holds only item 2 of
    // order 1, and the only cheque is 10. The module must end up closed whether the answer is true
    // or false.
    const std::vector<Caso> casos{
        {"item existe", [&] { return items.ExisteItem(1, 3); }, true, items,
         [&] { return items.LocalizarPorPedido(1, Variant::null()); }},
        {"item de outro pedido", [&] { return items.ExisteItem(2, 2); }, false, items,
         [&] { return items.LocalizarPorPedido(2, Variant::null()); }},
        {"historico existe", [&] { return hist.ExisteItem(1, 2); }, true, hist,
         [&] { return hist.LocalizarPorPedido(1, Variant::null()); }},
        {"historico ausente", [&] { return hist.ExisteItem(1, 1); }, false, hist,
         [&] { return hist.LocalizarPorPedido(1, 2); }},
        {"cheque existe", [&] { return cheques.ExisteCheque(10); }, true, cheques,
         [&] { return cheques.LocalizarPorPedido(1, Variant::null()); }},
        {"cheque ausente", [&] { return cheques.ExisteCheque(11); }, false, cheques,
         [&] { return cheques.LocalizarPorPedido(1, 10); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Without this the closed state checked below could be left over from the case before, and
        // not be the work of the existence check.
        ASSERT_TRUE(caso.reabrir());
        EXPECT_EQ(caso.existe(), caso.esperado);
        EXPECT_FALSE(caso.modulo.GetDataSet().Active());
        EXPECT_TRUE(caso.reabrir());
        EXPECT_TRUE(caso.modulo.GetDataSet().Active());
    }
}

// The products module follows the current item; closed with the items, on nothing when
// there is no item.
TEST_P(PedidosDetalhesTest, ProdutoAcompanhaOItemAtual)
{
    DoisPedidos();
    TPedidos_Items items;
    ASSERT_TRUE(items.LocalizarPorPedido(1, Variant::null()));
    commerce::TProdutos& produto = items.GetProduto();
    // Asking twice gives the same object, so a reference can be kept while the items move, close
    // and open again, as the rest of the test does.
    EXPECT_EQ(&items.GetProduto(), &produto);
    EXPECT_EQ(S(produto.GetCodProduto()), "P1");
    // Moving the items is enough; nothing is called on the product, which must follow from P1 to
    // P2 by itself.
    items.Next();
    EXPECT_EQ(S(produto.GetCodProduto()), "P2");
    EXPECT_EQ(S(produto.GetCodBarras()), "7890000000028");
    items.Last();
    EXPECT_EQ(S(produto.GetDescricao()), "INSTALACAO");

    // Open and empty is a different state from closed. With no item there is no product to show,
    // but the products module stays active.
    EXPECT_FALSE(items.LocalizarPorPedido(5, Variant::null()));
    EXPECT_TRUE(produto.GetDataSet().Active());
    EXPECT_TRUE(produto.IsEmpty());

    // Called for its effect and not for its answer: it closes the items, and the product has to
    // close with them.
    items.ExisteItem(1, 1);
    EXPECT_FALSE(produto.GetDataSet().Active());
    // The reference taken at the start is still good and shows the product of the new current
    // item.
    ASSERT_TRUE(items.LocalizarPorPedido(2, 1));
    EXPECT_EQ(S(produto.GetCodProduto()), "P1");
}

// Made while the items are closed: closed too, until the items open again.
TEST_P(PedidosDetalhesTest, ProdutoFeitoComOsItensFechados)
{
    DoisPedidos();
    TPedidos_Items items;
    // Closes the items before the product is first asked for, the opposite order from the test
    // above. Creating the product then must not fail or open anything.
    items.ExisteItem(1, 1);
    commerce::TProdutos& produto = items.GetProduto();
    EXPECT_FALSE(produto.GetDataSet().Active());
    // Opening the items afterwards has to reach the product made in the meantime, which lands on
    // P2, the product of item 2.
    ASSERT_TRUE(items.LocalizarPorPedido(1, 2));
    EXPECT_EQ(S(produto.GetCodProduto()), "P2");
}

TEST_P(PedidosDetalhesTest, IsCanceladoSoParaStatusC)
{
    DoisPedidos();
    TPedidos_Items items;
    // The numbers are the items of order 1, whose statuses come from DoisPedidos.
    const std::vector<std::pair<int, bool>> casos{{1, false}, {2, false}, {3, true}}; // "E", "F", "C"
    for (const auto& [item, cancelado] : casos) {
        SCOPED_TRACE(item);
        ASSERT_TRUE(items.LocalizarPorPedido(1, item));
        EXPECT_EQ(items.IsCancelado(), cancelado);
    }
}

// A product code repeats in another company: the item is listed once, with the barcode of
// its own company's product.
TEST_P(PedidosDetalhesTest, ProdutoDeMesmoCodigoEmOutraEmpresaListadoUmaVez)
{
    DoisPedidos();
    // Same code as the P1 of company 01 but with its own barcode, so a join on the code alone
    // would show up both in the row count and in the barcode.
    ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO, "
                                 "ACODBARRAS) values (50, 'P1', '02', 'OUTRA LOJA', '0', '1111111111111')"));
    TPedidos_Items items;
    ASSERT_TRUE(items.LocalizarPorPedido(2, Variant::null()));
    // A join without the company would give this one item twice, once for each P1.
    EXPECT_EQ(items.RecordCount(), 1);
    EXPECT_EQ(S(items.GetACodBarras()), "7890000000011");
    ASSERT_TRUE(items.LocalizarPorPedido(1, Variant::null()));
    EXPECT_EQ(items.RecordCount(), 3);
    ASSERT_TRUE(items.AbrirTodos(QString(), 0));
    // Three items of order 1 and one of order 2. P1 is used in two of them, so a join on the code
    // alone would list 6 rows.
    EXPECT_EQ(items.RecordCount(), 4);
}

// The barcode comes from the product and never goes back: an item update changes the item's
// column and nothing else, neither in the item nor in PRODUTOS.
TEST_P(PedidosDetalhesTest, CodigoDeBarrasLidoDoProdutoENuncaGravado)
{
    DoisPedidos();
    // Both are taken before the edit, to compare the tables with themselves and not with texts
    // written by hand.
    const QString produtosAntes =
        CommittedRows(QStringLiteral("select ACODPRODUTO, ACODBARRAS from PRODUTOS order by ID")).join(u';');
    const QString item2 = ItemGravado(1, 2);
    // The same item number in another order: the key is both columns.
    const QString outroPedido = ItemGravado(2, 1);

    TPedidos_Items items;
    ASSERT_TRUE(items.LocalizarPorPedido(1, 1));
    EXPECT_EQ(S(items.GetACodBarras()), "7890000000011");
    items.Edit();
    items.SetQuantAtend(2);
    // The joined field accepts a value in the buffer, but that value must not reach any table. It
    // is set along with a real change so that Save does have something to write.
    items.FieldByName(QStringLiteral("ACODBARRAS")).SetAsString(QStringLiteral("9999999999999"));
    items.Save();
    Confirmar();

    // Just the quantity served changed. The item had no seal and still has none, as no sealed
    // column was touched.
    EXPECT_EQ(S(ItemGravado(1, 1)), "P1|2.000|2.000|E|10.00000000000000|<null>");
    EXPECT_EQ(S(ItemGravado(1, 2)), S(item2));
    EXPECT_EQ(S(ItemGravado(2, 1)), S(outroPedido));
    EXPECT_EQ(S(CommittedRows(QStringLiteral("select ACODPRODUTO, ACODBARRAS from PRODUTOS order by ID")).join(u';')),
              S(produtosAntes));
    // Opening again reads the barcode from the product, so the 9999999999999 typed into the buffer
    // is gone.
    ASSERT_TRUE(items.LocalizarPorPedido(1, 1));
    EXPECT_EQ(S(items.GetACodBarras()), "7890000000011");
}

// The quantity served is no sealed column: the stored seal stays, and still vouches for the
// stored row. A sealed column changed seals the stored row anew.
TEST_P(PedidosDetalhesTest, SeloDoItemAposQuantAtendEStatus)
{
    DoisPedidos();
    // The fixture stores items without a seal, so the right one is computed from the stored row
    // and written by hand below. The test then starts from a row whose seal matches.
    const QString selo = SeloDoItemGravado(1, 2);
    // An MD5 in hexadecimal has 32 characters; this stops the test if the calculation gave an
    // empty text, which would make the comparisons below meaningless.
    ASSERT_EQ(selo.size(), 32);
    ExecCommitted(QStringLiteral("update ITEMSPEDIDO set MD5 = '%1' where PEDIDO_ID = 1 and ITEM_ID = 2").arg(selo));

    TPedidos_Items items;
    ASSERT_TRUE(items.LocalizarPorPedido(1, 2));
    // The two ways to get the seal must agree: the method on the module's current row and the
    // static one over any dataset placed on the row.
    EXPECT_EQ(S(items.CalcularMD5()), S(selo));
    items.Edit();
    items.SetQuantAtend(1);
    items.Save();
    Confirmar();
    // QUANT_ATEND went to 1.000 while the seal stayed the same, and the line after confirms that
    // the stored row still computes to it.
    EXPECT_EQ(S(ItemGravado(1, 2)), S(QStringLiteral("P2|1.000|1.000|F|10.00000000000000|") + selo));
    EXPECT_EQ(S(SeloDoItemGravado(1, 2)), S(selo));

    // The module is still on item 2 after the save and the commit, so it can be edited again
    // without another lookup.
    items.Edit();
    items.FieldByName(QStringLiteral("STATUS")).SetAsString(QStringLiteral("E"));
    items.Save();
    Confirmar();
    const QString novo = SeloDoItemGravado(1, 2);
    // The status went from "F" to "E" and it is part of the seal, so the result must differ. The
    // next check requires the new seal to be the one stored, computed from the values after the
    // change.
    EXPECT_NE(novo, selo);
    EXPECT_EQ(S(ItemGravado(1, 2)), S(QStringLiteral("P2|1.000|1.000|E|10.00000000000000|") + novo));
}

// The database gives ID; the module reads it back and seals the row with the current company.
TEST_P(PedidosDetalhesTest, PagamentoIncluidoComIdEmpresaESelo)
{
    TPedidos_Pgtos pgtos;
    const int primeiro = Pagamento(pgtos, 7, QStringLiteral("03"), 25.5, QStringLiteral("123"));
    // The same module writes a second row right after the first. No NSU is given this time, so the
    // column must be Null and not keep the 123 of the payment before.
    const int segundo = Pagamento(pgtos, 7, QStringLiteral("00"), 4.5);
    EXPECT_GT(primeiro, 0);
    EXPECT_NE(primeiro, segundo);
    // Another company's row, as the back office writes it.
    ExecCommitted(QStringLiteral("insert into PEDIDOS_PGTOS (PEDIDO_ID, PGTO_ID, VALOR, ACODEMPRESA) "
                                 "values (8, '00', 1, '02')"));
    Confirmar();
    // The helper never sets ACODEMPRESA, so the 01 in both rows was put there by the module.
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID, PGTO_ID, NSU, ACODEMPRESA from PEDIDOS_PGTOS "
                                           "where PEDIDO_ID = 7 order by ID")),
              (QStringList{QStringLiteral("%1|03|123|01").arg(primeiro), QStringLiteral("%1|00|<null>|01").arg(segundo)}));

    TPedidos_Pgtos lidos;
    ASSERT_TRUE(lidos.LocalizarPorPedido(7, Variant::null()));
    // Recomputed from what the database gives back, so a seal taken before the ID or the company
    // was filled in would show here, if either is part of it.
    for (lidos.First(); !lidos.GetEof(); lidos.Next())
        EXPECT_EQ(S(lidos.FieldByName(QStringLiteral("MD5")).AsString()),
                  S(TPedidos_Pgtos::CalcularMD5Registro(lidos.GetDataSet())));

    // The order text is no column of the table, yet the opening works, so this module does not use
    // it. The count of 2 leaves out the payment of company 02.
    ASSERT_TRUE(lidos.AbrirTodos(QStringLiteral("ignorada"), 3));
    EXPECT_EQ(lidos.RecordCount(), 2);

    // The key is bound: an id given as text is found, anything else finds nothing.
    EXPECT_TRUE(pgtos.Existe(primeiro));
    EXPECT_TRUE(pgtos.Existe(QString::number(segundo)));
    // An ID far above the ones just generated, so no row can have it.
    EXPECT_FALSE(pgtos.Existe(segundo + 100));
    EXPECT_FALSE(pgtos.Existe(QStringLiteral("1' or '1' = '1")));
    EXPECT_FALSE(pgtos.Existe(Variant::null()));
}

// A new NSU gives a new seal, the one of the stored row; a row whose values did not change is
// not written, so it does not undo another station's change.
TEST_P(PedidosDetalhesTest, SeloDoPagamentoAposNsuERegistroSemMudancaNaoGravado)
{
    TPedidos_Pgtos pgtos;
    const int id = Pagamento(pgtos, 4, QStringLiteral("03"), 50, QStringLiteral("111"));
    Confirmar();
    // The first seal, read straight from the table, is kept to compare with the one made after the
    // change.
    const QString original = ValorGravado(QStringLiteral("select MD5 from PEDIDOS_PGTOS where ID = %1").arg(id));

    // No lookup is needed: the module stays on the payment it has just written.
    pgtos.Edit();
    pgtos.SetNsu(QStringLiteral("222"));
    pgtos.Save();
    Confirmar();
    // Read through a second module, so the seal compared is the stored one and not what the first
    // module has in memory.
    TPedidos_Pgtos lidos;
    ASSERT_TRUE(lidos.LocalizarPorPedido(4, QStringLiteral("03")));
    const QString novo = lidos.FieldByName(QStringLiteral("MD5")).AsString();
    EXPECT_NE(S(novo), S(original));
    EXPECT_EQ(S(novo), S(TPedidos_Pgtos::CalcularMD5Registro(lidos.GetDataSet())));

    // Another station changes the authorisation; this one posts its row as it read it.
    ExecCommitted(QStringLiteral("update PEDIDOS_PGTOS set NUM_AUT = 'OUTRA' where ID = %1").arg(id));
    pgtos.Edit();
    // The value is already 222, so nothing differs from the row as read and Save must send no
    // update. Had it written the whole row, NUM_AUT would go back to what this module read before
    // the other change.
    pgtos.SetNsu(QStringLiteral("222"));
    EXPECT_NO_THROW(pgtos.Save());
    Confirmar();
    // Three things together: the NSU of this module, the authorisation of the other station, and
    // the seal left as it was after the first change.
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select NSU || '|' || NUM_AUT || '|' || MD5 from PEDIDOS_PGTOS "
                                            "where ID = %1")
                                 .arg(id))),
              S(QStringLiteral("222|OUTRA|") + novo));
}

// A form code is text: one with a quote in it is bound, found, and breaks nothing.
TEST_P(PedidosDetalhesTest, FormaDePagamentoComAspasLocalizada)
{
    TPedidos_Pgtos pgtos;
    // The quote comes first in the code and is part of it. The search for "1'" below, with the
    // quote last, must not match this row.
    Pagamento(pgtos, 9, QStringLiteral("'1"), 5);
    Pagamento(pgtos, 9, QStringLiteral("01"), 6);
    Confirmar();
    ASSERT_TRUE(pgtos.LocalizarPorPedido(9, QStringLiteral("'1")));
    EXPECT_EQ(pgtos.RecordCount(), 1);
    EXPECT_EQ(S(pgtos.GetPgtoID()), "'1");
    EXPECT_FALSE(pgtos.LocalizarPorPedido(9, QStringLiteral("1'")));
    // A number given as the form is compared as its text.
    EXPECT_FALSE(pgtos.LocalizarPorPedido(9, 1));
    // The leading zero counts: "01" is found as text, while the number 1 just above was not.
    // Exactly one row comes back, so "'1" is not mixed in.
    ASSERT_TRUE(pgtos.LocalizarPorPedido(9, QStringLiteral("01")));
    EXPECT_EQ(pgtos.RecordCount(), 1);
}

// Cheques go through the module's own statements: the four columns, addressed by ID.
TEST_P(PedidosDetalhesTest, ChequesIncluidosAlteradosEExcluidosPelasInstrucoes)
{
    const core::DateTime dia = core::DateTime::encodeDate(2026, 12, 20);
    TPedidos_Cheques cheques;
    // Two cheques with different amounts, so that Cheques, which sorts by amount, lists them in a
    // fixed order.
    for (double valor : {100.0, 200.0}) {
        cheques.Insert();
        cheques.FieldByName(QStringLiteral("PEDIDO_ID")).SetAsInteger(3);
        cheques.FieldByName(QStringLiteral("DATA")).SetAsDateTime(dia);
        cheques.FieldByName(QStringLiteral("VALOR")).SetAsFloat(valor);
        cheques.FieldByName(QStringLiteral("GERADO_CONTASRECEB")).SetAsString(QStringLiteral("F"));
        // Not one of the four: never written.
        cheques.FieldByName(QStringLiteral("ACODEMPRESA")).SetAsString(QStringLiteral("01"));
        cheques.Save();
    }
    Confirmar();
    // ACODEMPRESA was set in the buffer but reads as Null, since it is not among the columns the
    // insert writes. The other four come back as given.
    EXPECT_EQ(Cheques(), (QStringList{QStringLiteral("3|100.0000000000000|F|<null>|2026-12-20 00:00:00.0000"),
                                      QStringLiteral("3|200.0000000000000|F|<null>|2026-12-20 00:00:00.0000")}));
    // Without a company the rows are no company's.
    EXPECT_FALSE(cheques.AbrirTodos(QString(), 0));

    ASSERT_TRUE(cheques.LocalizarPorPedido(3, Variant::null()));
    EXPECT_EQ(cheques.RecordCount(), 2);
    // Coluna sorts as text, so with IDs 9 and 10 it gives "10" first. Taking the smaller as
    // numbers picks the cheque saved first whatever the count of digits.
    const QStringList ids = Coluna(cheques, QStringLiteral("ID"));
    const int primeiro = std::min(ids[0].toInt(), ids[1].toInt());
    ASSERT_TRUE(cheques.LocalizarPorPedido(3, primeiro));
    // Confirms that the smaller ID is the cheque of 100, which the rest of the test depends on.
    EXPECT_DOUBLE_EQ(cheques.GetValor(), 100);
    EXPECT_EQ(cheques.GetDataCheque(), dia);
    cheques.Edit();
    cheques.FieldByName(QStringLiteral("VALOR")).SetAsFloat(150);
    cheques.FieldByName(QStringLiteral("GERADO_CONTASRECEB")).SetAsString(QStringLiteral("T"));
    // Even the order can change, because the update finds the row by its ID. The other cheque of
    // order 3 must stay as it is.
    cheques.FieldByName(QStringLiteral("PEDIDO_ID")).SetAsInteger(4);
    cheques.Save();
    Confirmar();
    EXPECT_EQ(Cheques(), (QStringList{QStringLiteral("4|150.0000000000000|T|<null>|2026-12-20 00:00:00.0000"),
                                      QStringLiteral("3|200.0000000000000|F|<null>|2026-12-20 00:00:00.0000")}));

    // The first cheque has moved to order 4, so this finds only the one of 200, and that is the
    // row deleted.
    ASSERT_TRUE(cheques.LocalizarPorPedido(3, Variant::null()));
    cheques.Delete();
    Confirmar();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID from PEDIDOS_CHEQUES")),
              QStringList{QString::number(primeiro)});

    // The module does not write the company, so it is set directly in the table. The same
    // AbrirTodos that found nothing before now lists the remaining cheque.
    ExecCommitted(QStringLiteral("update PEDIDOS_CHEQUES set ACODEMPRESA = '01'"));
    ASSERT_TRUE(cheques.AbrirTodos(QString(), 0));
    EXPECT_EQ(cheques.RecordCount(), 1);
}

// ---- the order history writer and the type and status texts --------------------------------

class PedidosHistoricoTest : public PedidosFixture
{
protected:
    // Differs from the 9 and the 0 that the tests pass as explicit users, so a 5 in the history
    // can only come from the logged user.
    static constexpr int kUsuario = 5;

    void TearDown() override
    {
        // The logged user lives outside the test object and would carry over to the next test.
        // UsuarioMenosUmSemNinguemLogadoFicaNulo needs nobody logged in.
        data::FreeUsuarios();
        PedidosFixture::TearDown();
    }

    void Login()
    {
        ExecCommitted(QStringLiteral("insert into USUARIOS (ACODUSUARIO, ANOMEUSUARIO, ACODEMPRESA, TIPO) "
                                     "values (%1, 'OPERADOR', '01', 'U')")
                          .arg(kUsuario));
        auto usuarios = data::CreateUsuarios();
        // Set before Localizar, because moving to the user would otherwise load the permissions,
        // which this test has no use for.
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        // Being placed on the user is what counts as logged in here: the history written later
        // with user -1 gets this ID.
        ASSERT_TRUE(usuarios->Localizar(Variant(kUsuario)));
    }

    // porId tells how idOuNumero is read: as the order's ID, with the type left empty by the
    // callers, or as its number within the given type.
    static void Historico(bool porId, const QString& tipo, int idOuNumero, const QString& texto,
                          const QString& status, int usuario)
    {
        records::TBasePedidos::InserirHistorico(porId, tipo, idOuNumero, texto, status, usuario, nullptr);
        data::Connection().GetDefaultTransaction()->CommitRetaining();
    }

    QStringList Gravados() const
    {
        // Sorted by ID so that the rows come in the order they were written.
        return CommittedRows(
            QStringLiteral("select PEDIDO_ID, OBSERVACOES, STATUS, USUARIO_ID from PEDIDOS_HIST order by ID"));
    }
};

PDV_DB_BACKENDS(PedidosHistoricoTest);

TEST_P(PedidosHistoricoTest, HistoricoPorIdOuPorTipoENumero)
{
    // Both orders have the number 123 and differ in type and status, so the number alone cannot
    // tell which one is meant.
    Pedido(1, QStringLiteral("V"), 123, QStringLiteral("A"));
    Pedido(2, QStringLiteral("T"), 123, QStringLiteral("B"));
    Login();

    // With no status given, the history takes the order's own, "B" for order 2. The user 9 is
    // written as given, although only user 5 was added to USUARIOS.
    Historico(true, QString(), 2, QStringLiteral("POR ID\r\n"), QString(), 9);
    // Type V and number 123 lead to order 1. The given status X is used in place of the order's
    // "A", and -1 stands for the logged user.
    Historico(false, QStringLiteral("V"), 123, QStringLiteral("POR NUMERO"), QStringLiteral("X"), -1);
    // Only a final CR LF goes; a lone LF stays.
    Historico(false, QStringLiteral("T"), 123, QStringLiteral("DUAS\r\nLINHAS\n"), QString(), 0);
    // The last row has user 0, not 5: only -1 is replaced by the logged user. The CR LF in the
    // middle of its text is kept too.
    EXPECT_EQ(Gravados(), (QStringList{QStringLiteral("2|POR ID|B|9"), QStringLiteral("1|POR NUMERO|X|5"),
                                       QStringLiteral("2|DUAS\r\nLINHAS\n|B|0")}));
}

TEST_P(PedidosHistoricoTest, UsuarioMenosUmSemNinguemLogadoFicaNulo)
{
    Pedido(1, QStringLiteral("V"), 1, QStringLiteral("A"));
    // Login is not called in this test, so -1 has nobody to stand for and the column is left Null,
    // with the entry still written.
    Historico(true, QString(), 1, QStringLiteral("X"), QString(), -1);
    EXPECT_EQ(Gravados(), QStringList{QStringLiteral("1|X|A|<null>")});
}

TEST_P(PedidosHistoricoTest, PedidoDesconhecidoNaoEncontrado)
{
    Pedido(1, QStringLiteral("V"), 5, QStringLiteral("A"));
    // Each case misses in one way: an ID that does not exist, number 5 with the wrong type, and
    // type V with the wrong number. The last two show that type and number must both match.
    const std::vector<std::function<void()>> casos{
        [] { Historico(true, QString(), 2, QStringLiteral("X"), QString(), 0); },
        [] { Historico(false, QStringLiteral("T"), 5, QStringLiteral("X"), QString(), 0); },
        [] { Historico(false, QStringLiteral("V"), 6, QStringLiteral("X"), QString(), 0); },
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(S(MensagemDe<core::ERecNotFoundError>(casos[i])), "Pedido/OS não encontrado");
    }
    // The three failures must leave no entry behind.
    EXPECT_TRUE(Gravados().isEmpty());
}

TEST_P(PedidosHistoricoTest, TipoESiglaPorLetra)
{
    struct Caso
    {
        const char* tipo;
        const char* descricao;
        const char* sigla;
    };
    // Unknown and empty types leave the output as it was, which is why both texts start as
    // "antes". S and R share the wording and differ in what is in brackets and in the
    // abbreviation.
    const std::vector<Caso> casos{
        {"V", "DAV (Pedido)", "DAV"},
        {"T", "DAT (Pedido)", "DAT"},
        {"P", "Pré-venda (Pedido)", "PV"},
        {"S", "Ordem de Serviço (Pedido)", "DAV-OS"},
        {"O", "Orçamento (Pedido)", "DAV-ORC"},
        {"R", "Ordem de Serviço (Service)", "SERV-OS"},
        {"X", "Orçamento (Service)", "SERV-ORC"},
        {"C", "Pedido de Compra", "antes"}, // a purchase order has no abbreviation
        {"Z", "antes", "antes"},
        {"", "antes", "antes"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.tipo);
        // Set anew for each case; otherwise the text of the case before would remain where the
        // call changes nothing.
        QString descricao = QStringLiteral("antes");
        QString sigla = QStringLiteral("antes");
        records::TBasePedidos::DescricaoTipo(QString::fromUtf8(caso.tipo), descricao);
        records::TBasePedidos::SiglaTipo(QString::fromUtf8(caso.tipo), sigla);
        EXPECT_EQ(S(descricao), caso.descricao);
        EXPECT_EQ(S(sigla), caso.sigla);
    }
}

TEST_P(PedidosHistoricoTest, StatusPorLetra)
{
    struct Caso
    {
        const char* status;
        bool flag;
        const char* longo;
        const char* abreviado;
    };
    // The flag matters for "P" alone among the cases tried with it, and then only in the long
    // text; "A" and the unknown "Q" give the same with it on or off. "D" and "Y" have a long text
    // but no short one, so the short output keeps "antes".
    const std::vector<Caso> casos{
        {"A", false, "Em aberto", "Em aberto"},
        {"G", false, "Ag. Aprovação", "Ag. aprovação"},
        {"D", false, "Aprovado", "antes"},
        {"F", false, "Aguardando conferência", "Ag. conferência"},
        {"P", false, "Aguardando pagamento", "Ag. pagamento"},
        {"P", true, "Aguardando aprovação", "Ag. pagamento"},
        {"A", true, "Em aberto", "Em aberto"},
        {"E", false, "Aguardando envio p/ transportadora", "Ag. envio transp."},
        {"X", false, "Baixando no caixa", "Baixando no cx"},
        {"B", false, "Baixado", "Baixado"},
        {"Y", false, "Aguardando pagamento dos serviços", "antes"},
        {"U", false, "Aguardando unificação", "Ag. unificação"},
        {"C", false, "Cancelado", "Cancelado"},
        {"Q", false, "antes", "antes"},
        {"Q", true, "antes", "antes"},
        {"", false, "antes", "antes"},
    };
    for (const Caso& caso : casos) {
        // The flag goes into the trace because "P", "A" and "Q" appear twice, and the letter alone
        // would not tell which case failed.
        SCOPED_TRACE(std::string(caso.status) + (caso.flag ? " com flag" : ""));
        QString longo = QStringLiteral("antes");
        QString abreviado = QStringLiteral("antes");
        records::TBasePedidos::DescricaoStatus(QString::fromUtf8(caso.status), caso.flag, longo);
        // Takes no flag, so "P" is "Ag. pagamento" in both of its cases, even where the long text
        // speaks of approval.
        records::TBasePedidos::DescricaoStatusAbreviada(QString::fromUtf8(caso.status), abreviado);
        EXPECT_EQ(S(longo), caso.longo);
        EXPECT_EQ(S(abreviado), caso.abreviado);
    }
}

} // namespace
