// Stock movements, reservations and blocked stock of the three strategies on a real
// database: the guard inside the update, the journal rows, the order decrement, the
// reservations and their cancellation, the mirror sectors of the fiscal-and-physical
// strategy and the totals the excluding-products strategy leaves alone.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include "MovimentosEstoqueFixture.h"
#include "commerce/Estoque.h"
#include "commerce/EstrategiaEstoque.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "tests/TestUtil.h"

namespace {

using commerce::EEstoqueError;
using testutil::MessageOf;
using testutil::S;

const QString kP1 = QStringLiteral("P1");
const QString kP2 = QStringLiteral("P2");
const QString kP3 = QStringLiteral("P3");

// The expected text when the sector update changes no row. A missing row and a short quantity
// share it, so a test has to arrange its data to know which of the two it is seeing.
QString SemEstoqueNoSetor(const QString& produto, int setor)
{
    return QStringLiteral("Não foi possível atualizar o estoque do produto %1. Produto não encontrado no setor %2 ou "
                          "quantidade insuficiente")
        .arg(produto)
        .arg(setor);
}

// The expected cause when a reservation finds no usable row. It names the sector actually changed,
// which for the fiscal-and-physical strategy is the twin and not the sector that was passed.
QString SemReserva(const QString& produto, int setor, int pedido)
{
    return QStringLiteral("Não foi possível reservar a quantidade solicitada do produto %1 no setor %2 pedido id %3 "
                          "porque não há quantidade suficiente no estoque ou o registro não foi encontrado")
        .arg(produto)
        .arg(setor)
        .arg(pedido);
}

// The cause is joined on after the arg calls, so a percent sign inside it would not be taken for a
// marker. The result has two lines, the general error and then the cause.
QString ErroReserva(const QString& produto, int pedido, const QString& causa)
{
    return QStringLiteral("Ocorreu um erro tentando reservar o estoque do produto %1 pedido id %2\r\n")
               .arg(produto)
               .arg(pedido) +
           causa;
}

const QString kErroCancelar = QStringLiteral("Ocorreu um erro tentando cancelar as reservas do pedido.\r\n");

// Passed for the customer, invoice, supplier and return arguments when a movement has none, so
// that the journal columns can be checked for null.
const core::Variant kNulo = core::Variant::null();

// The stock's writes run per item of a sale: their trace text is built only when the log
// traces calls, and a scope leaves only what it entered.
TEST(RastreioTest, TheTextIsBuiltOnlyWhenCallsAreTraced)
{
    const core::ILoggerPtr log = core::Logger();
    // The logger is not created by this test, so its setting is saved here and put back at the
    // end, and depths are compared with the starting depth and not with 0.
    const bool antes = log->GetStackTraceEnabled();
    const int profundidade = log->GetDepth();
    int textos = 0;
    // Counts its own calls, which shows whether the scope asked for the text at all.
    const auto texto = [&textos] {
        ++textos;
        return QStringLiteral("TTeste.Operacao('1')");
    };
    for (const bool rastrear : {false, true}) {
        log->SetStackTraceEnabled(rastrear);
        {
            const commerce::TRastreio rastreio(texto);
            // Checked while the scope is alive: one level deeper with tracing on, unchanged with
            // it off. The check after the block shows that the level is given back.
            EXPECT_EQ(log->GetDepth(), profundidade + (rastrear ? 1 : 0));
        }
        EXPECT_EQ(log->GetDepth(), profundidade);
    }
    // Two scopes were made but only the second ran with tracing on, so the text was built once.
    EXPECT_EQ(textos, 1);
    // Tracing turned on inside a scope that did not enter.
    log->SetStackTraceEnabled(false);
    {
        // The scope starts with tracing off and ends with it on. Its end must go by what it did at
        // the start; if it looked at the current setting, it would lower the depth by a level that
        // it had not raised.
        const commerce::TRastreio rastreio(texto);
        log->SetStackTraceEnabled(true);
    }
    EXPECT_EQ(log->GetDepth(), profundidade);
    EXPECT_EQ(textos, 1);
    log->SetStackTraceEnabled(antes);
}

// Adds nothing to the fixture; it gives the parameterised tests below a suite name of their own.
class EstoqueTest : public MovimentosEstoqueFixture
{
};

PDV_DB_BACKENDS(EstoqueTest);

// ---- decrements and the guard ---------------------------------------------------------------

TEST_P(EstoqueTest, TheGuardIsPartOfTheSectorUpdate)
{
    Produto(kP1, {{1, 2}});
    const auto estoque = Criar(TEstrategia::Padrao);
    EXPECT_EQ(estoque->GetSetorPadrao(), 1);
    struct Caso
    {
        // Read as starting stock, signed movement, whether the check is on, whether the call
        // succeeds, and the stock expected in both the sector and the totals.
        double estoque;
        double quantidade;
        bool verificar;
        bool aceita;
        double depois;
    };
    // The two small quantities bracket the tolerance: -0.00005 passes at stock 0 and -0.001 is
    // refused. The expected 0 after the accepted one also means that the column keeps no trace of
    // so small an amount.
    const Caso casos[] = {
        {2, -2, true, true, 0},          // the last units
        {2, -3, true, false, 2},         // short: nothing changes
        {2, -3, false, true, -1},        // check off: goes negative
        {0, -0.00005, true, true, 0},    // not negative within the tolerance: no guard
        {0, -0.001, true, false, 0},     // negative: guarded
        {-1, 1.5, true, true, 0.5},      // an entry is never guarded
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.estoque << " " << c.quantidade << " " << c.verificar);
        // Sector and totals are both reset, so each case stands alone. No condition is needed
        // because P1 is the only product seeded.
        Exec(QStringLiteral("update produtos_estoque set nestoqatual = %1").arg(c.estoque));
        Exec(QStringLiteral("update produtos set nestoqatual = %1").arg(c.estoque));
        // MessageOf gives "<no exception>" when the call does not throw, so accepted and refused
        // cases go through the same comparison.
        const QString erro = MessageOf<core::Exception>(
            [&] { estoque->BaixarDisponivel(kP1, QStringLiteral("01"), c.quantidade, 1, c.verificar); });
        EXPECT_EQ(S(erro), c.aceita ? "<no exception>" : S(SemEstoqueNoSetor(kP1, 1)));
        EXPECT_QTD(Setor(kP1, 1), c.depois);
        EXPECT_QTD(Total(kP1), c.depois); // the totals follow, unguarded
    }
}

TEST_P(EstoqueTest, AMissingRowIsAnError)
{
    Produto(kP1, {{1, 5}});
    // A sector row without a matching row in produtos, so the sector update can succeed and only
    // the totals have nothing to change.
    Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual) "
                        "values ('SEMTOTAL', '01', 1, 5)"));
    const auto estoque = Criar(TEstrategia::Padrao);
    // The check is off in all three calls, so the errors come from the missing rows and not from
    // the guard: first an unknown sector, then a company that does not have the product.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->BaixarDisponivel(kP1, "01", -1, 7, false); })),
              S(SemEstoqueNoSetor(kP1, 7)));
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->BaixarDisponivel(kP1, "02", -1, 1, false); })),
              S(SemEstoqueNoSetor(kP1, 1)));
    // The sector row is found here and the totals row is not; this text names no sector, which
    // tells the two failures apart.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->BaixarDisponivel("SEMTOTAL", "01", -1, 1, false); })),
              "Não foi possível atualizar o estoque do produto SEMTOTAL. Produto não encontrado ou quantidade "
              "insuficiente");
}

TEST_P(EstoqueTest, MovimentarJournalsEveryMovement)
{
    Produto(kP1, {{1, 10}});
    const auto estoque = Criar(TEstrategia::Padrao);
    // A fixed time with minutes and seconds, so the journal's date can be compared exactly and
    // cannot be mistaken for the time of the run.
    const core::DateTime quando = core::DateTime::encodeDateTime(2024, 5, 6, 14, 30, 15, 0);
    // Customer, invoice, supplier and return each get a different value, so a swap between their
    // columns would show when the row is read back.
    estoque->Movimentar(kP1, "01", quando, 5, 1, true, 42, "NF123", 7, 99, QStringLiteral("ENTRADA NF"), 3, false, 0);
    estoque->Movimentar(kP1, "01", quando, -2, 1, true, kNulo, kNulo, kNulo, kNulo, QStringLiteral("VENDA"), 4,
                        false, 0);
    estoque->Movimentar(kP1, "01", quando, 0, 1, true, kNulo, kNulo, kNulo, kNulo, QStringLiteral("NADA"), 4, false,
                        0);
    // 10 + 5 - 2 + 0 = 13, in the sector and in the totals alike.
    EXPECT_QTD(Setor(kP1, 1), 13);
    EXPECT_QTD(Total(kP1), 13);

    const std::vector<TMov> diario = Diario(kP1);
    // Fatal if the count is wrong, because the lines below index the rows.
    ASSERT_EQ(diario.size(), 3u);
    EXPECT_EQ(S(diario[0].tipo), "E");
    EXPECT_QTD(diario[0].quantidade, 5);
    EXPECT_EQ(diario[0].cliente.toInt(), 42);
    EXPECT_EQ(S(diario[0].nota.toString()), "NF123");
    EXPECT_EQ(diario[0].fornecedor.toInt(), 7);
    EXPECT_EQ(diario[0].devolucao.toInt(), 99);
    EXPECT_EQ(S(diario[0].observacao), "ENTRADA NF");
    EXPECT_EQ(diario[0].usuario, 3);
    EXPECT_EQ(S(diario[0].ajuste), "F");
    EXPECT_EQ(diario[0].data.toQDateTime(), quando.toQDateTime());
    EXPECT_EQ(S(diario[1].tipo), "S");
    EXPECT_QTD(diario[1].quantidade, -2);
    EXPECT_TRUE(diario[1].cliente.isNull());
    EXPECT_TRUE(diario[1].nota.isNull());
    EXPECT_TRUE(diario[1].fornecedor.isNull());
    EXPECT_TRUE(diario[1].devolucao.isNull());
    EXPECT_EQ(S(diario[2].tipo), "S"); // a movement of 0 is an exit of 0
    EXPECT_QTD(diario[2].quantidade, 0);
    // Adds up the journal from its initial row of 10 and compares it with the sector: the two
    // agree only if each change of stock left a row with the same signed quantity.
    EXPECT_QTD(SaldoDoDiario(kP1, 1), Setor(kP1, 1));

    // Short with the check on: no stock change, no journal row.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] {
                  // The sector holds 13, so taking 20 is refused.
                  estoque->Movimentar(kP1, "01", quando, -20, 1, true, kNulo, kNulo, kNulo, kNulo, "", 4, false, 0);
              })),
              S(SemEstoqueNoSetor(kP1, 1)));
    EXPECT_EQ(Diario(kP1).size(), 3u);
}

TEST_P(EstoqueTest, MovimentarOfReservedStockLowersTheOrdersReservation)
{
    Produto(kP1, {{1, 10}});
    Pedido(10, 110);
    const auto estoque = Criar(TEstrategia::Padrao);
    // Leaves 6 available and 4 reserved, with the order's row at 4.
    estoque->_Reservar(kP1, "01", 4, 1, 10, true);
    // With the reserved flag on, the 3 units come out of the reserved stock, 4 - 3 = 1, and the
    // available stock stays at 6 because the reservation had already lowered it.
    estoque->Movimentar(kP1, "01", core::DateTime::now(), -3, 1, true, kNulo, "C1", kNulo, kNulo, "VENDA", 1, true,
                        10);
    EXPECT_QTD(Setor(kP1, 1), 6);
    EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), 1);
    EXPECT_QTD(Total(kP1, "nestoqreserv"), 1);
    EXPECT_EQ(Reserva(10, kP1), 1.0);
    // One row only: the sale is journaled, the reservation before it is not.
    ASSERT_EQ(Diario(kP1).size(), 1u);
    EXPECT_QTD(Diario(kP1)[0].quantidade, -3);
}

TEST_P(EstoqueTest, AjustarEstoqueIsAlwaysGuardedAndMarkedAsAdjustment)
{
    Produto(kP1, {{1, 1}});
    const auto estoque = Criar(TEstrategia::Padrao);
    const core::DateTime quando = core::DateTime::now();
    // AjustarEstoque takes no check argument; with 1 in stock, an exit of 2 is refused and leaves
    // no journal row.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->AjustarEstoque(kP1, "01", quando, -2, 1, "AJUSTE", 5); })),
              S(SemEstoqueNoSetor(kP1, 1)));
    EXPECT_TRUE(Diario(kP1).empty());
    estoque->AjustarEstoque(kP1, "01", quando, -1, 1, "AJUSTE", 5);
    estoque->AjustarEstoque(kP1, "01", quando, 3, 1, "SOBRA", 5);
    // 1 - 1 + 3 = 3. Going down to exactly 0 is allowed.
    EXPECT_QTD(Setor(kP1, 1), 3);
    EXPECT_QTD(Total(kP1), 3);
    const std::vector<TMov> diario = Diario(kP1);
    ASSERT_EQ(diario.size(), 2u);
    EXPECT_EQ(S(diario[0].tipo), "S");
    // Adjustments carry "T" here where the rows of Movimentar carry "F"; customer, invoice,
    // supplier and return stay null.
    EXPECT_EQ(S(diario[0].ajuste), "T");
    EXPECT_TRUE(diario[0].cliente.isNull() && diario[0].nota.isNull() && diario[0].fornecedor.isNull() &&
                diario[0].devolucao.isNull());
    EXPECT_EQ(S(diario[1].tipo), "E");
    EXPECT_EQ(S(diario[1].observacao), "SOBRA");
}

// ---- reserved stock ---------------------------------------------------------------------------

// The order's row moves with the reserved stock by the signed quantity; order id 0 leaves
// the rows of ESTOQ_RESERV alone.
TEST_P(EstoqueTest, BaixarReservadoMovesTheOrdersRowWithTheReservedStock)
{
    Produto(kP1, {{1, 20}});
    Pedido(10, 110);
    const auto estoque = Criar(TEstrategia::Padrao);
    // Starts the cases from 15 available, 5 reserved and an order row of 5.
    estoque->_Reservar(kP1, "01", 5, 1, 10, true);
    struct Caso
    {
        double quantidade;
        int pedido;
        double reservado; // sector and totals afterwards
        double linha;     // ESTOQ_RESERV afterwards
    };
    // The cases build on each other, so their order matters. Reserved stock goes 5, 3, 1, 3 while
    // the order's row goes 5, 5, 3, 5; the gap of 2 opened by order id 0 remains to the end.
    const Caso casos[] = {
        {-2, 0, 3, 5},  // order 0: the row stays
        {-2, 10, 1, 3}, // lowered by the size of a negative quantity
        {2, 10, 3, 5},  // raised by a positive one, as the reserved stock is
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.quantidade << " " << c.pedido);
        estoque->BaixarReservado(kP1, "01", c.quantidade, 1, c.pedido);
        EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), c.reservado);
        EXPECT_QTD(Total(kP1, "nestoqreserv"), c.reservado);
        EXPECT_EQ(Reserva(10, kP1), c.linha);
        EXPECT_QTD(Setor(kP1, 1), 15); // the available stock is not touched
    }
    // Order 11 has no reservation row, and unlike order id 0 a real id must find one.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->BaixarReservado(kP1, "01", -1, 1, 11); })),
              "Não foi possível baixar os reservados porque o registro não foi encontrado");
}

// ---- the order decrement ----------------------------------------------------------------------

TEST_P(EstoqueTest, BaixarPedidoDecrementsEachProductOfTheOrderOnce)
{
    Produto(kP1, {{1, 10}, {2, 4}});
    Produto(kP2, {{1, 5}});
    // The last argument is the product type; this one and type "3" further down are passed over by
    // the stock operations on orders.
    Produto(QStringLiteral("SERV"), {{1, 0}}, QStringLiteral("01"), QStringLiteral("2"));
    Produto(kP1, {{1, 30}}, QStringLiteral("02")); // the same code in another company
    Pedido(7, 123);
    // P1 is on two lines of the order. Their 2 + 1 must become a single decrement of 3 with a
    // single journal row.
    Item(7, kP1, 2);
    Item(7, kP1, 1);
    Item(7, kP2, 1.5);
    Item(7, QStringLiteral("SERV"), 1);
    const auto estoque = Criar(TEstrategia::Padrao);
    estoque->BaixarPedido(7, true, 9);

    EXPECT_QTD(Setor(kP1, 1), 7);
    // The order is taken from the default sector alone, so sector 2 keeps its 4 and the total
    // falls from 14 to 11.
    EXPECT_QTD(Setor(kP1, 2), 4);
    EXPECT_QTD(Total(kP1), 11);
    EXPECT_QTD(Setor(kP2, 1), 3.5);
    EXPECT_QTD(Setor(QStringLiteral("SERV"), 1), 0); // services have no stock
    EXPECT_TRUE(Diario(QStringLiteral("SERV")).empty());
    EXPECT_QTD(Setor(kP1, 1, "nestoqatual", QStringLiteral("02")), 30);
    EXPECT_QTD(Total(kP1, "nestoqatual", QStringLiteral("02")), 30);
    EXPECT_TRUE(Diario(kP1, QStringLiteral("02")).empty());

    const std::vector<TMov> diario = Diario(kP1);
    ASSERT_EQ(diario.size(), 1u);
    // The text carries the order's number, 123, padded to six digits, and not its id, 7.
    EXPECT_EQ(S(diario[0].observacao), "FINAL. OF. PED. Nº 000123");
    EXPECT_EQ(S(diario[0].tipo), "S");
    EXPECT_QTD(diario[0].quantidade, -3);
    EXPECT_EQ(diario[0].setor, 1);
    EXPECT_EQ(diario[0].usuario, 9);
    EXPECT_EQ(S(diario[0].ajuste), "F");
    // The strategy supplies this time itself, so the test can only ask that it lies within two
    // minutes of now.
    EXPECT_LT(std::abs(diario[0].data.toQDateTime().secsTo(QDateTime::currentDateTime())), 120);
    ASSERT_EQ(Diario(kP2).size(), 1u);
    EXPECT_QTD(Diario(kP2)[0].quantidade, -1.5);

    // Checked and short: the sector's text.
    Pedido(8, 124);
    // P2 has 3.5 left, so 4 is too much when checked. The unchecked call then reaches 3.5 - 4 =
    // -0.5, which also shows that the refused call had taken nothing.
    Item(8, kP2, 4);
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->BaixarPedido(8, true, 9); })),
              S(SemEstoqueNoSetor(kP2, 1)));
    estoque->BaixarPedido(8, false, 9);
    EXPECT_QTD(Setor(kP2, 1), -0.5);
    // An order that does not exist has nothing to decrement.
    estoque->BaixarPedido(999, true, 9);
}

TEST_P(EstoqueTest, BaixarPedidoOfTheFiscalAndPhysicalStrategyUsesItsDefaultSector)
{
    // Both sectors start at 10, so it is visible which one the order uses.
    Produto(kP1, {{1, 10}, {1001, 10}});
    Pedido(7, 5);
    Item(7, kP1, 2);
    const auto estoque = Criar(TEstrategia::FiscalEFisico);
    estoque->BaixarPedido(7, true, 1);
    // Sector 1 stays as it was: an exit from 1001 is not copied back to its fiscal sector, neither
    // in the stock nor in the journal.
    EXPECT_QTD(Setor(kP1, 1), 10);
    EXPECT_QTD(Setor(kP1, 1001), 8);
    EXPECT_EQ(SetoresDoDiario(kP1), std::vector<int>{1001});
    EXPECT_EQ(S(Diario(kP1)[0].observacao), "FINAL. OF. PED. Nº 000005");
}

// ---- reservations ----------------------------------------------------------------------------

TEST_P(EstoqueTest, ReservarMovesAvailableToReservedAndKeepsTheOrdersRow)
{
    Produto(kP1, {{1, 10}});
    Pedido(10, 110, 3);
    const auto estoque = Criar(TEstrategia::Padrao);
    estoque->_Reservar(kP1, "01", 4, 1, 10, true);
    // The 4 units move from one column to the other, in the sector and in the totals, so available
    // plus reserved is still 10.
    EXPECT_QTD(Setor(kP1, 1), 6);
    EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), 4);
    EXPECT_QTD(Total(kP1), 6);
    EXPECT_QTD(Total(kP1, "nestoqreserv"), 4);
    EXPECT_EQ(Reserva(10, kP1), 4.0);
    // The row takes its station from the order, which was seeded with station 3.
    EXPECT_EQ(Valor(QStringLiteral("select sestacao from estoq_reserv where pedido_id = 10")).toInt(), 3);

    estoque->_Reservar(kP1, "01", 2, 1, 10, true); // adds to the row
    EXPECT_EQ(Reserva(10, kP1), 6.0);
    EXPECT_EQ(Contar(QStringLiteral("estoq_reserv")), 1);

    // A negative id marks a requisition. The stock goes from 4 available and 6 reserved to 3 and
    // 7, and no row is added to ESTOQ_RESERV.
    estoque->_Reservar(kP1, "01", 1, 1, -5, true); // a requisition: the stock only
    EXPECT_QTD(Setor(kP1, 1), 3);
    EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), 7);
    EXPECT_EQ(Contar(QStringLiteral("estoq_reserv")), 1);

    // Only 3 are available; with the check off the sector and the totals both go to 3 - 5 = -2.
    estoque->_Reservar(kP1, "01", 5, 1, 10, false); // unchecked: below zero
    EXPECT_QTD(Setor(kP1, 1), -2);
    EXPECT_QTD(Total(kP1), -2);
}

TEST_P(EstoqueTest, ReservarFailuresAreStockErrorsOfTwoLines)
{
    Produto(kP1, {{1, 3}});
    Pedido(10, 110);
    Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual) "
                        "values ('SEMTOTAL', '01', 1, 5)"));
    // The rollback after each case must return to this state, with the order and the odd sector
    // row still in place.
    Confirmar();
    const auto estoque = Criar(TEstrategia::Padrao);
    struct Caso
    {
        const char* nome;
        QString produto;
        double quantidade;
        int pedido;
        QString causa;
    };
    // Each case fails for a different reason but must arrive as the same exception type with the
    // same first line, even the invalid order id. Order 77 was not seeded, so its reservation row
    // cannot be inserted although P1 has stock.
    const Caso casos[] = {
        {"short", kP1, 4, 10, SemReserva(kP1, 1, 10)},
        {"no sector row", kP2, 1, 10, SemReserva(kP2, 1, 10)},
        // The totals must change with the sector, or the two disagree.
        {"no product row", QStringLiteral("SEMTOTAL"), 1, 10, SemReserva(QStringLiteral("SEMTOTAL"), 1, 10)},
        {"order id 0", kP1, 1, 0, QStringLiteral("Pedido_ID não pode ser zero")},
        {"no order", kP1, 1, 77, QStringLiteral("_Reservar: Não foi possível inserir registro na tabela ESTOQ_RESERV")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(S(MessageOf<EEstoqueError>([&] { estoque->_Reservar(c.produto, "01", c.quantidade, 1, c.pedido, true); })),
                  S(ErroReserva(c.produto, c.pedido, c.causa)));
        // A failed reservation may have changed some rows before it stopped; the rollback keeps
        // that out of the next case.
        Desfazer();
    }
    // Totals lower than the sector: the guard on the totals refuses too.
    Exec(QStringLiteral("update produtos set nestoqatual = 1 where acodproduto = 'P1'"));
    EXPECT_EQ(S(MessageOf<EEstoqueError>([&] { estoque->_Reservar(kP1, "01", 2, 1, 10, true); })),
              S(ErroReserva(kP1, 10, SemReserva(kP1, 1, 10))));
}

TEST_P(EstoqueTest, ReservarPeloPedidoReservesTheOrdersOpenItems)
{
    Produto(kP1, {{1, 10}});
    Produto(kP2, {{1, 6}});
    Produto(kP3, {{1, 10}});
    // Negative stock to start with, which shows whether the limit stops at nothing or carries the
    // sign into the reservation.
    Produto(QStringLiteral("NEG"), {{1, -3}});
    Produto(QStringLiteral("SERV"), {{1, 10}}, QStringLiteral("01"), QStringLiteral("3"));
    Produto(kP1, {{1, 10}}, QStringLiteral("02"));
    Pedido(20, 200);
    Item(20, kP1, 4);
    Item(20, kP2, 10);
    Item(20, kP3, 2, "C"); // not an open item
    Item(20, QStringLiteral("NEG"), 2);
    Item(20, QStringLiteral("SERV"), 1);
    // Order 20 and its items are committed so that the rollback after each case removes the
    // reservations and keeps the order.
    Confirmar();

    struct Caso
    {
        bool limitar;
        double p1, p2, neg;
    };
    // Limited to the default sector's stock: P2 takes its 6, NEG (stock -3) nothing.
    const Caso casos[] = {{true, 4, 6, 0}, {false, 4, 10, 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.limitar);
        const auto estoque = Criar(TEstrategia::Padrao);
        estoque->ReservarPeloPedido(20, false, c.limitar);
        EXPECT_EQ(Reserva(20, kP1), c.p1);
        EXPECT_EQ(Reserva(20, kP2), c.p2);
        EXPECT_EQ(Reserva(20, kP3), std::nullopt);
        // An item limited to nothing must leave no row at all, not a row of 0.
        EXPECT_EQ(Reserva(20, QStringLiteral("NEG")), c.neg > 0 ? std::optional<double>(c.neg) : std::nullopt);
        EXPECT_QTD(Setor(QStringLiteral("NEG"), 1), -3 - c.neg);
        EXPECT_EQ(Reserva(20, QStringLiteral("SERV")), std::nullopt);
        EXPECT_QTD(Setor(kP1, 1), 6);
        EXPECT_QTD(Setor(kP1, 1, "nestoqatual", QStringLiteral("02")), 10); // the other company's row
        EXPECT_EQ(Reserva(20, kP1, QStringLiteral("02")), std::nullopt);
        Desfazer();
    }

    // Checked: an item short of stock stops with the stock error.
    Pedido(23, 203);
    // P1 alone would pass; P2 asks for 10 of 6, and with the check on and no limit this ends the
    // whole call.
    Item(23, kP1, 1);
    Item(23, kP2, 10);
    const auto estoque = Criar(TEstrategia::Padrao);
    EXPECT_EQ(S(MessageOf<EEstoqueError>([&] { estoque->ReservarPeloPedido(23, true, false); })),
              S(ErroReserva(kP2, 23, SemReserva(kP2, 1, 23))));
    // Order 23 was not committed, so this removes it along with anything reserved for P1 before
    // the error.
    Desfazer();

    // Invoiced orders and orders of other statuses reserve nothing.
    Pedido(21, 201, 3, "A", "T");
    Item(21, kP1, 1);
    Pedido(22, 202, 3, "X");
    Item(22, kP1, 1);
    // Both modes are tried, because neither the limit nor its absence may let such an order
    // through. The call returns quietly and does not raise an error.
    for (const int pedido : {21, 22})
        for (const bool limitar : {true, false})
            estoque->ReservarPeloPedido(pedido, true, limitar);
    EXPECT_QTD(Setor(kP1, 1), 10);
    EXPECT_EQ(Contar(QStringLiteral("estoq_reserv")), 0);

    // Here id 0 is refused as an invalid argument with its own text, without the two-line stock
    // error that _Reservar gives for the same id.
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { estoque->ReservarPeloPedido(0, true, true); })),
              "pPedidoId não pode ser zero");
}

TEST_P(EstoqueTest, ReservarPeloPedidoOfARequisitionChangesTheStockOnly)
{
    Produto(kP1, {{1, 10}});
    Produto(QStringLiteral("SERV"), {{1, 10}}, QStringLiteral("01"), QStringLiteral("2"));
    // Requisitions live in their own tables under a negative id, and the quantity reserved is
    // qtde_atendida.
    Exec(QStringLiteral("insert into requisicoes (id, acodempresa) values (-9, '01')"));
    Exec(QStringLiteral("insert into requisicoes_items (requisicao_id, acodproduto, qtde_atendida) values (-9, 'P1', 3)"));
    Exec(QStringLiteral("insert into requisicoes_items (requisicao_id, acodproduto, qtde_atendida) values (-9, 'SERV', 3)"));
    const auto estoque = Criar(TEstrategia::Padrao);
    estoque->ReservarPeloPedido(-9, true, true);
    EXPECT_QTD(Setor(kP1, 1), 7);
    EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), 3);
    // The service item is passed over, as it is for an order.
    EXPECT_QTD(Setor(QStringLiteral("SERV"), 1), 10);
    EXPECT_EQ(Contar(QStringLiteral("estoq_reserv")), 0);
}

TEST_P(EstoqueTest, CancelarReservasDoPedidoGivesTheStockBack)
{
    Produto(kP1, {{1, 10}});
    Produto(kP2, {{1, 10}});
    Pedido(30, 300);
    Pedido(31, 301);
    const auto estoque = Criar(TEstrategia::Padrao);
    // P2 is reserved by two orders, 3 and 1, leaving 6 available and 4 reserved, so the
    // cancellation has to give back only the share of order 30.
    estoque->_Reservar(kP1, "01", 2, 1, 30, true);
    estoque->_Reservar(kP2, "01", 3, 1, 30, true);
    estoque->_Reservar(kP2, "01", 1, 1, 31, true);
    estoque->CancelarReservasDoPedido("01", 30);
    EXPECT_QTD(Setor(kP1, 1), 10);
    EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), 0);
    EXPECT_QTD(Total(kP1), 10);
    // 6 + 3 = 9 available; the 1 still reserved belongs to order 31.
    EXPECT_QTD(Setor(kP2, 1), 9);
    EXPECT_QTD(Total(kP2, "nestoqreserv"), 1);
    EXPECT_EQ(Contar(QStringLiteral("estoq_reserv where pedido_id = 30")), 0);
    EXPECT_EQ(Reserva(31, kP2), 1.0);

    estoque->CancelarReservasDoPedido("01", 30); // nothing left: nothing to do
    // Order 31 was reserved under company 01, so asking with 02 matches nothing and its row stays.
    estoque->CancelarReservasDoPedido("02", 31); // another company's order
    EXPECT_EQ(Reserva(31, kP2), 1.0);
}

// The first failure stops the cancellation: every reservation row stays, for the caller's
// rollback.
TEST_P(EstoqueTest, CancelarReservasDoPedidoStopsAtTheFirstErrorKeepingEveryReservation)
{
    Produto(kP1, {{1, 10}});
    Produto(kP2, {{1, 10}});
    Pedido(30, 300);
    const auto estoque = Criar(TEstrategia::Padrao);
    estoque->_Reservar(kP1, "01", 2, 1, 30, true);
    estoque->_Reservar(kP2, "01", 3, 1, 30, true);
    // Each case breaks P2 and is then rolled back to this point, where both reservations are
    // whole.
    Confirmar();
    struct Caso
    {
        const char* nome;
        // The statement that breaks P2 just before the cancellation, followed by the cause
        // expected on the second line of the error.
        QString antes;
        QString mensagem;
    };
    const QString maisQueReservado = QStringLiteral("Houve uma tentativa de retirar do ESTOQUE RESERVADO do produto P2 "
                                                    "uma quantidade superior à quantidade disponível");
    // In the first two cases 1 - 3 would take the reserved column to -2; the named database
    // constraint refuses it and its error arrives as a readable text. The other two remove the row
    // that the cancellation has to update.
    const Caso casos[] = {
        {"CHK_PRODUTOS_ESTOQ_RESERV", QStringLiteral("update produtos set nestoqreserv = 1 where acodproduto = 'P2'"),
         maisQueReservado + QStringLiteral(" ou atribuir um valor desconhecido")},
        {"CHK_PRODUTOS_ESTOQUE_RESERV",
         QStringLiteral("update produtos_estoque set nestoqreserv = 1 where acodproduto = 'P2'"), maisQueReservado},
        {"no sector row", QStringLiteral("delete from produtos_estoque where acodproduto = 'P2'"),
         QStringLiteral("CancelarReservasDoPedido: Não foi possível atualizar a tabela PRODUTOS_ESTOQUE")},
        {"no product row", QStringLiteral("delete from produtos where acodproduto = 'P2'"),
         QStringLiteral("CancelarReservasDoPedido: Não foi possível atualizar a tabela PRODUTOS")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Exec(c.antes);
        EXPECT_EQ(S(MessageOf<EEstoqueError>([&] { estoque->CancelarReservasDoPedido("01", 30); })),
                  S(kErroCancelar + c.mensagem));
        // P1 is intact in each case, but its row must stay as well: the order's rows are kept or
        // removed together.
        EXPECT_EQ(Reserva(30, kP1), 2.0);
        EXPECT_EQ(Reserva(30, kP2), 3.0);
        Desfazer();
    }
}

// ---- blocked stock ----------------------------------------------------------------------------

TEST_P(EstoqueTest, BlockedStockEntersLeavesAndBecomesAvailable)
{
    Produto(kP1, {{1, 10}});
    // The product was committed once and the rollback at the end of the loop restores it, so both
    // strategies start from the same stock.
    for (const TEstrategia estrategia : {TEstrategia::Padrao, TEstrategia::ExcetoProdutos}) {
        SCOPED_TRACE(NomeEstrategia(estrategia));
        const auto estoque = Criar(estrategia);
        const core::DateTime quando = core::DateTime::now();
        estoque->EntrarEstoqueBloqueado(kP1, "01", 1, quando, 5, "NF9", 12, "RECEBIMENTO", 2);
        estoque->SairEstoqueBloqueado(kP1, "01", 1, quando, 1, kNulo, kNulo, "DEVOLVIDO", 2);
        // 5 in and 1 out leave 4, with the available stock not involved.
        EXPECT_QTD(Setor(kP1, 1, "nestoqbloq"), 4);
        EXPECT_QTD(Total(kP1, "nestoqbloq"), 4); // in every strategy
        std::vector<TMov> diario = Diario(kP1);
        ASSERT_EQ(diario.size(), 2u);
        EXPECT_EQ(S(diario[0].tipo), "E");
        EXPECT_QTD(diario[0].quantidade, 5);
        EXPECT_EQ(S(diario[0].nota.toString()), "NF9");
        EXPECT_EQ(diario[0].fornecedor.toInt(), 12);
        EXPECT_TRUE(diario[0].cliente.isNull() && diario[0].devolucao.isNull());
        EXPECT_EQ(S(diario[1].tipo), "S");
        EXPECT_QTD(diario[1].quantidade, -1);

        // The sign comes from the method and not from the caller: both take a positive quantity,
        // and even -0.001 is refused, with no tolerance as in the stock guard.
        for (const double negativa : {-1.0, -0.001}) {
            EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>(
                          [&] { estoque->EntrarEstoqueBloqueado(kP1, "01", 1, quando, negativa, kNulo, kNulo, "", 2); })),
                      "Quantidade inválida");
            EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>(
                          [&] { estoque->SairEstoqueBloqueado(kP1, "01", 1, quando, negativa, kNulo, kNulo, "", 2); })),
                      "Quantidade inválida");
        }
        EXPECT_EQ(Diario(kP1).size(), 2u);

        // Moves 3 from blocked to available, leaving 4 - 3 = 1 and 10 + 3 = 13 in the sector and
        // in the totals.
        estoque->DisponibilizarEstoque(kP1, "01", 3, 1);
        EXPECT_QTD(Setor(kP1, 1, "nestoqbloq"), 1);
        EXPECT_QTD(Setor(kP1, 1), 13);
        EXPECT_QTD(Total(kP1, "nestoqbloq"), 1);
        EXPECT_QTD(Total(kP1), 13);
        EXPECT_EQ(Diario(kP1).size(), 2u); // no journal row

        // Only 1 is still blocked in the sector, so 2 is refused with the text that names the
        // sector.
        EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->DisponibilizarEstoque(kP1, "01", 2, 1); })),
                  "Não foi possível disponibilizar a quantidade solicitada do produto P1 no setor 1 porque não há "
                  "quantidade suficiente no estoque \"Ag. marcação de preços\" ou o registro não foi encontrado");
        // Now the sector has 1 blocked and the totals 0. The sector can give the unit but the
        // totals cannot, and this second text points the user to synchronising the two.
        Exec(QStringLiteral("update produtos set nestoqbloq = 0"));
        EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->DisponibilizarEstoque(kP1, "01", 1, 1); })),
                  "Não foi possível disponibilizar a quantidade solicitada do produto P1 porque não há quantidade "
                  "suficiente no estoque \"Ag. marcação de preços\" ou o registro não foi encontrado. Tente "
                  "sincronizar os estoques usando a ferramenta especial pra isso no menu Ferramentas");
        Desfazer();
    }
}

// ---- transfers ----------------------------------------------------------------------------

TEST_P(EstoqueTest, TransferirEstoqueMovesBetweenInitialisedSectors)
{
    Produto(kP1, {{1, 10}, {2, 0}});
    // This row is inserted without stock values, a closing date or an initial journal row, unlike
    // the ones that Produto makes, and counts as a sector that is not initialised.
    Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id) values ('P1', '01', 5)"));
    const auto estoque = Criar(TEstrategia::Padrao);
    estoque->TransferirEstoque(kP1, "01", 1, 2, 3, 4, QStringLiteral("TRANSFERENCIA"), false);
    EXPECT_QTD(Setor(kP1, 1), 7);
    EXPECT_QTD(Setor(kP1, 2), 3);
    // -3 and +3 cancel out, so a transfer leaves the product total as it was.
    EXPECT_QTD(Total(kP1), 10);
    const std::vector<TMov> diario = Diario(kP1);
    // One exit and one entry, the source sector first.
    ASSERT_EQ(diario.size(), 2u);
    EXPECT_EQ(diario[0].setor, 1);
    EXPECT_QTD(diario[0].quantidade, -3);
    EXPECT_EQ(S(diario[0].tipo), "S");
    EXPECT_EQ(diario[1].setor, 2);
    EXPECT_QTD(diario[1].quantidade, 3);
    EXPECT_EQ(S(diario[1].tipo), "E");
    EXPECT_EQ(S(diario[1].observacao), "TRANSFERENCIA");
    EXPECT_EQ(diario[1].usuario, 4);

    // Unchecked: the source may go below zero.
    estoque->TransferirEstoque(kP1, "01", 1, 2, 8, 4, QStringLiteral("TRANSFERENCIA"), false);
    // 7 - 8 = -1: a transfer does not apply the guard to its source.
    EXPECT_QTD(Setor(kP1, 1), -1);

    // Reserved stock moves between the reserved columns.
    Exec(QStringLiteral("update produtos_estoque set nestoqreserv = 1 where setor_id = 2"));
    Exec(QStringLiteral("update produtos set nestoqreserv = 1"));
    estoque->TransferirEstoque(kP1, "01", 2, 1, 1, 4, QStringLiteral("RESERVA"), true);
    EXPECT_QTD(Setor(kP1, 2, "nestoqreserv"), 0);
    EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), 1);
    EXPECT_QTD(Total(kP1, "nestoqreserv"), 1);

    // Sector 5 is tried as source and then as destination; the error names it in both positions.
    for (const auto& setores : {std::pair{5, 1}, std::pair{1, 5}})
        EXPECT_EQ(S(MessageOf<core::EValidationError>([&] {
                      estoque->TransferirEstoque(kP1, "01", setores.first, setores.second, 1, 4, "", false);
                  })),
                  "Estoque 5 não inicializado");
}

// ---- the fiscal-and-physical strategy ---------------------------------------------------------

TEST_P(EstoqueTest, FiscalAndPhysicalMovementsMirrorFiscalSectors)
{
    // Includes 1000 and 2000, which lie at the edges of the range of twins, to show that they are
    // not touched by movements of other sectors.
    const std::vector<int> setores{1, 2, 3, 1000, 1001, 1002, 1003, 2000};
    struct Caso
    {
        // mudam lists the sectors whose available stock changes, and diario those that get a
        // journal row; the two lists differ for sectors 2 and 3.
        int setor;
        std::vector<int> mudam;
        std::vector<int> diario;
    };
    // A fiscal sector's twin is its number plus 1000. All the fiscal sectors tried here change
    // their twin, but only the pair 1 and 1001 is journaled on both sides.
    const Caso casos[] = {
        {1, {1, 1001}, {1, 1001}},
        {2, {2, 1002}, {2}},
        {3, {3, 1003}, {3}},
        {1001, {1001}, {1001}},
        {1000, {1000}, {1000}}, // 1000 is itself physical: no twin
    };
    const auto estoque = Criar(TEstrategia::FiscalEFisico);
    EXPECT_EQ(estoque->GetSetorPadrao(), 1001);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.setor);
        std::vector<std::pair<int, double>> linhas;
        for (int s : setores)
            linhas.push_back({s, 10});
        Produto(kP1, linhas);
        // Eight sectors of 10 make a total of 80. It must end at 78: the twin's change is not
        // counted a second time.
        const double totalAntes = Total(kP1);
        estoque->Movimentar(kP1, "01", core::DateTime::now(), -2, c.setor, true, kNulo, "CF1", kNulo, kNulo, "VENDA", 1,
                            false, 0);
        for (int s : setores) {
            const bool muda = std::find(c.mudam.begin(), c.mudam.end(), s) != c.mudam.end();
            EXPECT_QTD(Setor(kP1, s), muda ? 8 : 10) << "sector " << s;
        }
        EXPECT_QTD(Total(kP1), totalAntes - 2);
        EXPECT_EQ(SetoresDoDiario(kP1), c.diario);
        for (const TMov& m : Diario(kP1)) {
            EXPECT_QTD(m.quantidade, -2);
            EXPECT_EQ(S(m.nota.toString()), "CF1");
        }
        // Produto commits, so a rollback could not undo it. The three tables are emptied and
        // committed before the next case seeds the same product again.
        Exec(QStringLiteral("delete from produtos_estoque"));
        Exec(QStringLiteral("delete from produtos"));
        Exec(QStringLiteral("delete from movestoq"));
        Confirmar();
    }
}

TEST_P(EstoqueTest, FiscalAndPhysicalReservationsLiveOnThePhysicalTwin)
{
    Produto(kP1, {{1, 10}, {1001, 10}});
    Pedido(10, 110);
    const auto estoque = Criar(TEstrategia::FiscalEFisico);
    // Sector 1 is requested but 1001 gives the units, 10 - 4 = 6 available and 4 reserved, while
    // the fiscal sector keeps its 10.
    estoque->_Reservar(kP1, "01", 4, 1, 10, true);
    EXPECT_QTD(Setor(kP1, 1), 10);
    EXPECT_QTD(Setor(kP1, 1001), 6);
    EXPECT_QTD(Setor(kP1, 1001, "nestoqreserv"), 4);
    EXPECT_QTD(Total(kP1, "nestoqreserv"), 4);
    EXPECT_EQ(Reserva(10, kP1), 4.0);

    // The reserved units sold from fiscal sector 1: the twin's reservation and the fiscal
    // sector's available stock both take them.
    estoque->Movimentar(kP1, "01", core::DateTime::now(), -3, 1, true, kNulo, kNulo, kNulo, kNulo, "VENDA", 1, true,
                        10);
    EXPECT_QTD(Setor(kP1, 1001, "nestoqreserv"), 1);
    // Sector 1 held no reservation, so its 3 units leave the available stock: 10 - 3 = 7.
    EXPECT_QTD(Setor(kP1, 1), 7);
    EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), 0);
    EXPECT_QTD(Total(kP1, "nestoqreserv"), 1);
    EXPECT_EQ(Reserva(10, kP1), 1.0);
    EXPECT_EQ(SetoresDoDiario(kP1), (std::vector<int>{1, 1001}));

    estoque->CancelarReservasDoPedido("01", 10); // on the default sector, 1001
    EXPECT_QTD(Setor(kP1, 1001, "nestoqreserv"), 0);
    // The 1 unit still reserved goes back, 6 + 1 = 7, which brings the physical sector level with
    // the fiscal one again.
    EXPECT_QTD(Setor(kP1, 1001), 7);
    EXPECT_EQ(Reserva(10, kP1), std::nullopt);

    // Its errors are not wrapped.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->_Reservar(kP1, "01", 50, 1, 10, true); })),
              S(SemReserva(kP1, 1001, 10)));
    EXPECT_EQ(S(MessageOf<core::EArgumentoInvalido>([&] { estoque->_Reservar(kP1, "01", 1, 1, 0, true); })),
              "Pedido_ID não pode ser zero");
}

TEST_P(EstoqueTest, FiscalAndPhysicalBlockedStockMirrorsFiscalSectors)
{
    Produto(kP1, {{1, 10}, {2, 10}, {1001, 10}, {1002, 10}});
    const auto estoque = Criar(TEstrategia::FiscalEFisico);
    const core::DateTime quando = core::DateTime::now();
    // Sector 1 takes 5 and later gives 1, and 1001 does the same; sector 2 takes 4 by itself.
    estoque->EntrarEstoqueBloqueado(kP1, "01", 1, quando, 5, "NF1", 3, "RECEBIMENTO", 1);
    estoque->EntrarEstoqueBloqueado(kP1, "01", 2, quando, 4, "NF2", 3, "RECEBIMENTO", 1);
    estoque->SairEstoqueBloqueado(kP1, "01", 1, quando, 1, "NF1", 3, "DEVOLUCAO", 1);
    EXPECT_QTD(Setor(kP1, 1, "nestoqbloq"), 4);
    EXPECT_QTD(Setor(kP1, 1001, "nestoqbloq"), 4);
    EXPECT_QTD(Setor(kP1, 2, "nestoqbloq"), 4);
    EXPECT_QTD(Setor(kP1, 1002, "nestoqbloq"), 0); // sector 2 is never mirrored
    // 4 from sector 1 and 4 from sector 2; the 4 in the twin are not added.
    EXPECT_QTD(Total(kP1, "nestoqbloq"), 8);
    EXPECT_EQ(SetoresDoDiario(kP1), (std::vector<int>{1, 1001, 2, 1, 1001}));

    // The release is applied to both sectors of the pair, so each ends with 1 blocked and 13
    // available.
    estoque->DisponibilizarEstoque(kP1, "01", 3, 1);
    EXPECT_QTD(Setor(kP1, 1, "nestoqbloq"), 1);
    EXPECT_QTD(Setor(kP1, 1), 13);
    EXPECT_QTD(Setor(kP1, 1001, "nestoqbloq"), 1);
    EXPECT_QTD(Setor(kP1, 1001), 13);

    // The twin's change is not guarded, but its row must exist.
    Exec(QStringLiteral("update produtos_estoque set nestoqbloq = 0 where setor_id = 1001"));
    // Sector 1 still has its 1 blocked and passes the guard; the twin has 0 and is allowed to
    // reach -1.
    estoque->DisponibilizarEstoque(kP1, "01", 1, 1);
    EXPECT_QTD(Setor(kP1, 1001, "nestoqbloq"), -1);
    // Entering blocked stock in sector 2 left 1002 alone, but releasing it does reach for 1002:
    // sector 2 has 4 blocked, enough for the 1 requested, and the call still fails because the
    // twin's row is gone.
    Exec(QStringLiteral("delete from produtos_estoque where setor_id = 1002"));
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { estoque->DisponibilizarEstoque(kP1, "01", 1, 2); })),
              "Não foi possível disponibilizar a quantidade solicitada do produto P1 no setor 1002 porque não há "
              "quantidade suficiente no estoque \"Ag. marcação de preços\" ou o registro não foi encontrado");
}

// ---- the excluding-products strategy -----------------------------------------------------------

TEST_P(EstoqueTest, ExcludingProductsMovementsLeaveTheTotals)
{
    Produto(kP1, {{1, 10}});
    Pedido(10, 110);
    const auto estoque = Criar(TEstrategia::ExcetoProdutos);
    EXPECT_EQ(estoque->GetSetorPadrao(), 1);
    estoque->BaixarDisponivel(kP1, "01", -2, 1, true);
    estoque->Movimentar(kP1, "01", core::DateTime::now(), -1, 1, true, kNulo, kNulo, kNulo, kNulo, "VENDA", 1, false,
                        0);
    // 10 - 2 - 1 = 7 in the sector, with the product total still at its seeded 10.
    EXPECT_QTD(Setor(kP1, 1), 7);
    EXPECT_QTD(Total(kP1), 10);

    // Reservations change the totals in every strategy; their guard is the sector's only,
    // since movements do not keep these totals.
    Exec(QStringLiteral("update produtos set nestoqatual = 0"));
    estoque->_Reservar(kP1, "01", 3, 1, 10, true);
    EXPECT_QTD(Setor(kP1, 1), 4);
    // 0 - 3 = -3: the total is changed but does not stop the reservation.
    EXPECT_QTD(Total(kP1), -3);
    EXPECT_QTD(Total(kP1, "nestoqreserv"), 3);
    // Lowers the sector's reserved stock and the order's row from 3 to 2, and leaves the reserved
    // total at 3.
    estoque->BaixarReservado(kP1, "01", -1, 1, 10);
    EXPECT_QTD(Setor(kP1, 1, "nestoqreserv"), 2);
    EXPECT_QTD(Total(kP1, "nestoqreserv"), 3);
    EXPECT_EQ(Reserva(10, kP1), 2.0);
    estoque->CancelarReservasDoPedido("01", 10);
    // The 2 units left on the order's row go back: the sector has 4 + 2 = 6, the total -3 + 2 =
    // -1, and the reserved total 3 - 2 = 1, still holding the unit that BaixarReservado did not
    // take from it.
    EXPECT_QTD(Setor(kP1, 1), 6);
    EXPECT_QTD(Total(kP1), -1);
    EXPECT_QTD(Total(kP1, "nestoqreserv"), 1);

    // The product row must still be there.
    Exec(QStringLiteral("delete from produtos"));
    // The sector has 6 available, so the error comes from the missing product row; dropping the
    // guard on the totals does not drop the need for the row.
    EXPECT_EQ(S(MessageOf<EEstoqueError>([&] { estoque->_Reservar(kP1, "01", 1, 1, 10, true); })),
              S(ErroReserva(kP1, 10, SemReserva(kP1, 1, 10))));
}

} // namespace
