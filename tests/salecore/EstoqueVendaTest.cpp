// The stock side of a sale on a real database (embedded, and through the server): the
// decrement of a closed document grouped by product and unit, with and without an order, the
// picking-list sector, the grouped decrement of the alternate closing, the return of a
// cancelled document and the decrement of the receipt made from the last document.
#include <gtest/gtest.h>

#include "ServicosEstoqueFixture.h"
#include "commerce/Produtos.h"
#include "core/Logger.h"
#include "data/Config.h"
#include "records/DocumentosFiscais.h"
#include "salecore/EstoqueVenda.h"
#include "tests/CapturaLog.h"
#include "tests/TestUtil.h"

namespace {

using core::DateTime;
using core::Variant;
using testutil::MessageOf;
using testutil::S;

// The one sale moment handed to the decrements and compared for equality with dultimavenda; it has
// no fraction of a second that a stored timestamp could round.
const DateTime kVenda = DateTime::encodeDateTime(2025, 3, 20, 10, 30, 0, 0);

// Holds one product module per test, so a test can call the decrement twice on the same module and
// see what the module remembers between the calls.
class EstoqueVendaTest : public ServicosEstoqueFixture
{
protected:
    void SetUp() override
    {
        ServicosEstoqueFixture::SetUp();
        Empresa();
        m_produtos = std::make_shared<commerce::TProdutosHack>();
    }
    void TearDown() override
    {
        // The module is released while the base fixture is still up, before the teardown of what
        // it worked on.
        m_produtos.reset();
        ServicosEstoqueFixture::TearDown();
    }

    // Builds the request for a decrement. The document number is the one the tests give their
    // Nota, hence "VDA 000000123" in the expected texts, and stage 4 is what comes back as "[E=4]"
    // in a failure message.
    salecore::TBaixaEstoqueDocumento Baixa(int nota, const Variant& pedido = Variant::null(), int setor = 1)
    {
        salecore::TBaixaEstoqueDocumento b;
        b.notaId = nota;
        b.documento = QStringLiteral("000000123");
        b.pedidoId = pedido;
        b.setor = setor;
        b.estagio = 4;
        return b;
    }

    // "sector:quantity:text" of each journal row of the product.
    static QStringList Movimentos(const QString& produto)
    {
        QStringList r;
        // Quantities print in their shortest form, -2 or -3.5, and decrements are negative. The
        // free text is substituted last, so a percent sign in it cannot be taken for a
        // placeholder.
        for (const TMov& m : Diario(produto))
            r << QStringLiteral("%1:%2:%3").arg(m.setor).arg(m.quantidade).arg(m.observacao.trimmed());
        return r;
    }

    std::shared_ptr<commerce::TProdutosHack> m_produtos;
};

PDV_DB_BACKENDS(EstoqueVendaTest);

// The grouping key is product plus unit. P1 has 2 + 1.5 in one unit, so one row of -3.5 and 20 -
// 3.5 = 16.5 left; P2 is sold in UN and CX, so it keeps two rows, -1 and -4, although both come
// off the same stock.
TEST_P(EstoqueVendaTest, OneMovementPerProductAndUnitOfTheItemsInForce)
{
    Produto(QStringLiteral("P1"), {{1, 20}});
    Produto(QStringLiteral("P2"), {{1, 20}});
    Nota(7, QStringLiteral("000000123"));
    ItemNota(7, 1, QStringLiteral("P1"), 2);
    ItemNota(7, 2, QStringLiteral("P1"), 3, "UN", "C"); // cancelled: never left the shop
    ItemNota(7, 3, QStringLiteral("P1"), 1.5);
    ItemNota(7, 4, QStringLiteral("P2"), 1, "UN");
    ItemNota(7, 5, QStringLiteral("P2"), 4, "CX");
    Confirmar();

    salecore::BaixarEstoqueDocumento(*m_produtos, Baixa(7), kVenda);

    EXPECT_EQ(Movimentos(QStringLiteral("P1")), QStringList({"1:-3.5:VDA 000000123"}));
    QStringList p2 = Movimentos(QStringLiteral("P2"));
    // Sorted because the test does not fix which unit is moved first.
    p2.sort();
    EXPECT_EQ(p2, QStringList({"1:-1:VDA 000000123", "1:-4:VDA 000000123"}));
    EXPECT_QTD(Setor(QStringLiteral("P1"), 1), 16.5);
    for (const TMov& m : Diario(QStringLiteral("P1")))
        EXPECT_EQ(m.nota.toInt(), 7);
    EXPECT_EQ(Valor(QStringLiteral("select dultimavenda from produtos where acodproduto = 'P1'")).toDateTime(), kVenda);
}

// A document of more products than one statement reads: each product moved once by its
// quantity and stamped, in the products' order.
TEST_P(EstoqueVendaTest, ProductsBeyondOneBlockEachMovedOnce)
{
    // Three products more than one read takes, so the last three can only be moved if a second
    // block is read.
    const int quantos = commerce::TBaseProdutos::kCodigosPorLeitura + 3;
    Nota(11, QStringLiteral("000000123"));
    for (int i = 1; i <= quantos; ++i) {
        // Padding to three digits makes the text order of the codes follow their numbers: P002
        // comes before P010.
        const QString codigo = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        Produto(codigo, {{1, 50}});
        // Quantities cycle from 1 to 7 (i = 1 gives 2, i = 6 gives 7, i = 7 gives 1), so
        // neighbouring products differ and a quantity credited to the wrong one shows up.
        ItemNota(11, i, codigo, i % 7 + 1);
    }
    // The first product returns as the very last item in another unit, far from its first line,
    // and must still get both its movements.
    ItemNota(11, quantos + 1, QStringLiteral("P001"), 2, "CX");
    Confirmar();

    salecore::BaixarEstoqueDocumento(*m_produtos, Baixa(11), kVenda);

    for (int i = 1; i <= quantos; ++i) {
        const QString codigo = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        SCOPED_TRACE(S(codigo));
        QStringList movimentos = Movimentos(codigo);
        movimentos.sort();
        const QString esperado = QStringLiteral("1:-%1:VDA 000000123").arg(i % 7 + 1);
        // For P001 both rows read "1:-2", one for each unit, so the list must hold the same text
        // twice; its stock ends at 50 - 2 - 2 = 46.
        EXPECT_EQ(movimentos, i == 1 ? QStringList({esperado, QStringLiteral("1:-2:VDA 000000123")})
                                     : QStringList({esperado}));
        EXPECT_QTD(Setor(codigo, 1), 50 - (i % 7 + 1) - (i == 1 ? 2 : 0));
        EXPECT_EQ(Valor(QStringLiteral("select dultimavenda from produtos where acodproduto = '%1'").arg(codigo))
                      .toDateTime(),
                  kVenda);
    }
}

// A product the decrement moves first is initialised once for both its units; a decrement
// undone by a later failure and run again on the same module initialises it again.
TEST_P(EstoqueVendaTest, AProductFirstMovedHereIsInitialisedOnceAlsoWhenTheStageRunsAgain)
{
    // N1 gets a stock row but no journal row of type 'I', which is the state in which the
    // decrement has to initialise it.
    Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual) values "
                        "('N1', '01', 1, 8)"));
    for (const char* codigo : {"N1", "P9"})
        Exec(QStringLiteral("insert into produtos (id, acodproduto, acodempresa, adescricao, tipoproduto) values "
                            "(gen_id(produtos_idgen, 1), '%1', '01', 'PRODUTO', '1')")
                 .arg(QLatin1String(codigo)));
    Nota(12, QStringLiteral("000000123"));
    ItemNota(12, 1, QStringLiteral("N1"), 2, "UN");
    ItemNota(12, 2, QStringLiteral("N1"), 1, "CX");
    ItemNota(12, 3, QStringLiteral("P9"), 1); // no stock row yet: the stage fails after N1
    // Confirmed before the stage runs, so that the later Desfazer takes back the stage's own
    // writes and leaves the products and items for the second run.
    Confirmar();
    const auto iniciais = [](const char* produto) {
        return Contar(QStringLiteral("movestoq where acodproduto = '%1' and atipomov = 'I'").arg(QLatin1String(produto)));
    };

    EXPECT_THROW(salecore::BaixarEstoqueDocumento(*m_produtos, Baixa(12), kVenda), core::Exception);
    // One initial row although N1 has two units to move; initialising per movement would give 2.
    EXPECT_EQ(iniciais("N1"), 1);
    // The database goes back but m_produtos lives on. If the module still counted N1 as
    // initialised, the second run would skip it and the count further down would stay at 0.
    Desfazer();
    EXPECT_EQ(iniciais("N1"), 0);

    Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual) values "
                        "('P9', '01', 1, 4)"));
    Confirmar();
    salecore::BaixarEstoqueDocumento(*m_produtos, Baixa(12), kVenda);
    EXPECT_EQ(iniciais("N1"), 1);
    EXPECT_EQ(iniciais("P9"), 1);
    QStringList n1 = Movimentos(QStringLiteral("N1"));
    n1.sort();
    EXPECT_EQ(n1, QStringList({"1:-1:VDA 000000123", "1:-2:VDA 000000123"}));
    // The 8 inserted by hand does not carry over: initialising starts the balance from zero, so N1
    // ends at 0 - 2 - 1 = -3 and P9, inserted with 4, at 0 - 1 = -1.
    EXPECT_QTD(Setor(QStringLiteral("N1"), 1), -3);
    EXPECT_QTD(Setor(QStringLiteral("P9"), 1), -1);
}

// First checks the choice of sector by itself, then a decrement made with the chosen sector.
TEST_P(EstoqueVendaTest, PickingListModeDecrementsSector1001)
{
    struct Caso
    {
        int modo;
        bool romaneio;
        int setor;
    };
    // Both conditions are needed for sector 1001: mode 0 and the picking list on. Mode 3 stays in
    // sector 1 even with the list on.
    for (const Caso& c : {Caso{0, true, 1001}, Caso{0, false, 1}, Caso{3, true, 1}, Caso{3, false, 1}})
        EXPECT_EQ(salecore::SetorEstoqueVenda(c.modo, c.romaneio), c.setor) << c.modo << ' ' << c.romaneio;

    // Equal stock in both sectors makes the one touched plain: 1001 drops to 8 while sector 1
    // keeps its 10.
    Produto(QStringLiteral("P1"), {{1, 10}, {1001, 10}});
    Nota(8, QStringLiteral("000000123"));
    ItemNota(8, 1, QStringLiteral("P1"), 2);
    Confirmar();
    salecore::BaixarEstoqueDocumento(*m_produtos, Baixa(8, Variant::null(), salecore::SetorEstoqueVenda(0, true)), kVenda);
    EXPECT_EQ(Movimentos(QStringLiteral("P1")), QStringList({"1001:-2:VDA 000000123"}));
    EXPECT_QTD(Setor(QStringLiteral("P1"), 1), 10);
    EXPECT_QTD(Setor(QStringLiteral("P1"), 1001), 8);
}

TEST_P(EstoqueVendaTest, WithAnOrderTheTextNamesItAndItsCancelledItemStays)
{
    // Order 31 carries the number 452, and the movement's text must show that number padded to ten
    // digits, not the id.
    Produto(QStringLiteral("P1"), {{1, 10}});
    Produto(QStringLiteral("P2"), {{1, 10}});
    Pedido(31, 452);
    Exec(QStringLiteral("update pedidos set tipo = 'P' where id = 31"));
    Nota(9, QStringLiteral("000000123"), 1, QStringLiteral("null"), QStringLiteral("31"));
    ItemNota(9, 1, QStringLiteral("P1"), 2);
    ItemNota(9, 2, QStringLiteral("P2"), 5, "UN", "C");
    Confirmar();

    salecore::BaixarEstoqueDocumento(*m_produtos, Baixa(9, Variant(31)), kVenda);

    EXPECT_EQ(Movimentos(QStringLiteral("P1")), QStringList({"1:-2:VDA 000000123 PV0000000452"}));
    EXPECT_TRUE(Movimentos(QStringLiteral("P2")).isEmpty());
    // The module is left without the order for the next sale.
    EXPECT_EQ(m_produtos->GetPedidoId(), 0);
}

// SUMIU is sold in the document but has no product row, and that must raise an error rather than
// pass the item over.
TEST_P(EstoqueVendaTest, AProductNoLongerRegisteredStopsTheDecrement)
{
    Nota(10, QStringLiteral("000000123"));
    ItemNota(10, 1, QStringLiteral("SUMIU"), 1);
    Confirmar();
    // Without this flag the test would pass when nothing is thrown, since the message is checked
    // only inside the catch.
    bool falhou = false;
    try {
        salecore::BaixarEstoqueDocumento(*m_produtos, Baixa(10), kVenda);
    } catch (const salecore::EFalhaAssercao& e) {
        falhou = true;
        EXPECT_EQ(S(e.message()), "[E=4] Falha ao baixar o estoque. Produto 'SUMIU' não encontrado");
    }
    EXPECT_TRUE(falhou);
}

// The movements go to the server together; a product short of stock in the middle still
// stops the decrement with its own message, the products before it moved and stamped, those
// after it untouched (the stage then rolls back).
TEST_P(EstoqueVendaTest, AProductShortOfStockStopsTheDecrementWhereItIs)
{
    Exec(QStringLiteral("update TABPARAM set LVENDERSEMESTOQUE = 'F'"));
    Confirmar();
    data::Config().Recarregar();
    // The module from SetUp was made under the earlier setting, so a new one is made after the
    // reload; the assertion below stops the test if stock checking is still off, as the shortage
    // would then go unnoticed.
    m_produtos = std::make_shared<commerce::TProdutosHack>();
    ASSERT_TRUE(m_produtos->GetVerificarEstoque());
    Produto(QStringLiteral("P1"), {{1, 20}});
    Produto(QStringLiteral("P2"), {{1, 1}});
    Produto(QStringLiteral("P3"), {{1, 20}});
    Nota(12, QStringLiteral("000000123"));
    ItemNota(12, 1, QStringLiteral("P1"), 2);
    ItemNota(12, 2, QStringLiteral("P2"), 3);
    ItemNota(12, 3, QStringLiteral("P3"), 1);
    Confirmar();

    // P2 has 1 and needs 3. Nothing is undone after the exception, so the checks that follow read
    // exactly what the decrement left behind.
    EXPECT_EQ(MessageOf<core::Exception>([&] { salecore::BaixarEstoqueDocumento(*m_produtos, Baixa(12), kVenda); }),
              "Não foi possível atualizar o estoque do produto P2. Produto não encontrado no setor 1 ou quantidade "
              "insuficiente");

    EXPECT_EQ(Movimentos(QStringLiteral("P1")), QStringList({"1:-2:VDA 000000123"}));
    EXPECT_QTD(Setor(QStringLiteral("P1"), 1), 18);
    EXPECT_TRUE(Valor(QStringLiteral("select dultimavenda from produtos where acodproduto = 'P1'")).toDateTime() ==
                kVenda);
    EXPECT_TRUE(Movimentos(QStringLiteral("P2")).isEmpty());
    EXPECT_QTD(Setor(QStringLiteral("P2"), 1), 1);
    EXPECT_TRUE(Movimentos(QStringLiteral("P3")).isEmpty());
    EXPECT_QTD(Setor(QStringLiteral("P3"), 1), 20);
    // P3 was never sold before, so a null date shows that it was not stamped, besides not being
    // moved.
    EXPECT_TRUE(Valor(QStringLiteral("select dultimavenda from produtos where acodproduto = 'P3'")).isNull());
}

// Here a shortage is only logged. Two items of 2 and 3 make one movement of -5: a stock of 4 goes
// to -1 with a warning, while a stock of 5 goes to 0 without one, so exact stock is not short.
TEST_P(EstoqueVendaTest, GroupedDecrementTakesTheWholeQuantityEvenShortOfStock)
{
    struct Caso
    {
        double estoque;
        bool aviso;
    };
    for (const Caso& c : {Caso{4, true}, Caso{5, false}}) {
        SCOPED_TRACE(c.estoque);
        // Both cases reuse the same document and product codes, so the rows of the previous round
        // are cleared, items before their documents and stock before its products.
        Exec(QStringLiteral("delete from notas_items"));
        Exec(QStringLiteral("delete from notas"));
        Exec(QStringLiteral("delete from movestoq"));
        Exec(QStringLiteral("delete from produtos_estoque"));
        Exec(QStringLiteral("delete from produtos"));
        Produto(QStringLiteral("P1"), {{1, c.estoque}});
        Nota(11, QStringLiteral("000000777"));
        ItemNota(11, 1, QStringLiteral("P1"), 2);
        ItemNota(11, 2, QStringLiteral("P1"), 3);
        // An unregistered product does not stop this decrement, unlike BaixarEstoqueDocumento,
        // which throws for one.
        ItemNota(11, 3, QStringLiteral("NAOHA"), 1);
        Confirmar();
        // Installed anew in each round, after the data is set up, so that the warnings counted
        // belong to this case's decrement alone.
        auto log = InstalarCapturaLog();

        salecore::BaixarEstoqueAgrupado(11, QStringLiteral("000000777"), kVenda);

        EXPECT_EQ(Movimentos(QStringLiteral("P1")), QStringList({"1:-5:VDA 000000777"}));
        EXPECT_QTD(Setor(QStringLiteral("P1"), 1), c.estoque - 5);
        int avisos = 0;
        for (const auto& [nivel, texto] : log->Linhas())
            if (nivel == core::LogLevel::Warn && texto.contains(QLatin1String("\"P1\"")))
                ++avisos;
        EXPECT_EQ(avisos, c.aviso ? 1 : 0);
        EXPECT_TRUE(log->Contem(core::LogLevel::Debug, QStringLiteral("Baixando estoque do produto \"P1\". Quant = 5,00")));
        // Ends this round's capture before the next one installs its own.
        core::ShutdownLogger();
    }
}

// The return goes to the sector recorded on the document, 1001, and carries its customer, 77. The
// cancelled 9 never left the stock, so only 2 come back: 10 + 2 = 12, as a positive movement.
TEST_P(EstoqueVendaTest, ReturnPutsBackTheItemsInForceIntoTheDocumentsSector)
{
    Produto(QStringLiteral("P1"), {{1, 10}, {1001, 10}});
    Nota(12, QStringLiteral("000000555"), 1001, QStringLiteral("77"));
    ItemNota(12, 1, QStringLiteral("P1"), 2);
    ItemNota(12, 2, QStringLiteral("P1"), 9, "UN", "C");
    Confirmar();

    salecore::RetornarEstoque(12, 0x2D37, kVenda);

    const std::vector<TMov> diario = Diario(QStringLiteral("P1"));
    // An assertion that ends the test, because the lines below index the first row.
    ASSERT_EQ(diario.size(), 1u);
    EXPECT_EQ(diario[0].setor, 1001);
    EXPECT_QTD(diario[0].quantidade, 2);
    EXPECT_EQ(S(diario[0].observacao.trimmed()), "CAN 000000555");
    EXPECT_EQ(diario[0].cliente.toInt(), 77);
    EXPECT_EQ(diario[0].nota.toInt(), 12);
    EXPECT_QTD(Setor(QStringLiteral("P1"), 1001), 12);
}

// The error for a missing product has its own wording here, with no stage prefix, since a return
// is given no stage.
TEST_P(EstoqueVendaTest, ReturnOfAProductGoneStopsTheCancellation)
{
    Nota(13, QStringLiteral("000000556"));
    ItemNota(13, 1, QStringLiteral("SUMIU"), 1);
    Confirmar();
    EXPECT_EQ(S(MessageOf<salecore::EFalhaAssercao>([] { salecore::RetornarEstoque(13, 0, kVenda); })), "Erro: Produto: SUMIU não encontrado");
}

// This return takes the located document record instead of an id, and a day that differs from the
// sale's: the movement must fall on the 21st, not on the 20th of kVenda.
TEST_P(EstoqueVendaTest, ComplementaryReturnIsDatedOnTheTillsDay)
{
    Produto(QStringLiteral("P1"), {{1, 10}});
    Nota(14, QStringLiteral("000000557"));
    ItemNota(14, 1, QStringLiteral("P1"), 3);
    Confirmar();
    records::TDocumentosFiscais documento;
    ASSERT_TRUE(documento.Localizar(Variant(14)));

    salecore::RetornarEstoqueComplementar(documento, DateTime::encodeDateTime(2025, 3, 21, 0, 0, 0, 0));

    const std::vector<TMov> diario = Diario(QStringLiteral("P1"));
    ASSERT_EQ(diario.size(), 1u);
    EXPECT_QTD(diario[0].quantidade, 3);
    EXPECT_EQ(diario[0].data.toQDateTime().date(), QDate(2025, 3, 21));
    EXPECT_QTD(Setor(QStringLiteral("P1"), 1), 13);
}

// The document says sector 1001, yet the stock leaves sector 1. Items are not grouped here: P1
// gives -2 and then -1, leaving 10 - 3 = 7.
TEST_P(EstoqueVendaTest, LastDocumentReceiptDecrementsSector1AndSkipsUnknownProducts)
{
    Produto(QStringLiteral("P1"), {{1, 10}});
    Nota(15, QStringLiteral("000000558"), 1001);
    ItemNota(15, 1, QStringLiteral("P1"), 2);
    // The unknown product sits between the two P1 items, so the second of them is moved only if
    // the loop goes on after skipping it.
    ItemNota(15, 2, QStringLiteral("NAOHA"), 1);
    ItemNota(15, 3, QStringLiteral("P1"), 1);
    Confirmar();
    records::TDocumentosFiscais documento;
    ASSERT_TRUE(documento.Localizar(Variant(15)));

    salecore::BaixarEstoqueUltimoDocumento(documento);

    // Compared unsorted, so the movements must also follow the order of the items.
    EXPECT_EQ(Movimentos(QStringLiteral("P1")), QStringList({"1:-2:VDA 000000558", "1:-1:VDA 000000558"}));
    EXPECT_QTD(Setor(QStringLiteral("P1"), 1), 7);
}

} // namespace
