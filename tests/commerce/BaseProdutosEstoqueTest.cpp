// The stock operations of the product register on a real database (embedded, and through
// the server): the checks in their order with their messages, the silent services, the
// initialisation date, reservations and their release, the sector choice and the initial
// stock by product type.
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "MovimentosEstoqueFixture.h"
#include "commerce/BaseProdutos.h"
#include "core/Exceptions.h"
#include "data/Config.h"
#include "data/Empresas.h"
#include "platform/ContadoresSql.h"
#include "tests/TestUtil.h"

namespace {

using commerce::TBaseProdutos;
using core::DateTime;
using core::Variant;
using testutil::MessageOf;
using testutil::S;

// Several SQL strings and expected messages below spell out 123 and S1 themselves, so changing
// these constants alone breaks the tests that use them.
const QString k123 = QStringLiteral("123");
const QString kServico = QStringLiteral("S1");

// The tests compare these texts whole. kSetorInvalido is the short form; BaixaEstoque answers a
// Null sector with a longer sentence, which its own test spells out.
const QString kSemProduto = QStringLiteral("Não é possível executar operação: Produto não encontrado");
const QString kSetorInvalido = QStringLiteral("Setor inválido");
const QString kEmBalanco = QStringLiteral("Produto em balanço");

// A moment in March 2025, midnight unless an hour is given. The date tests pass an hour to show
// that the limit works by day: Dia(10, 18) falls before an initialisation on the 11th, and Dia(11,
// 9) does not.
DateTime Dia(int dia, int hora = 0)
{
    return DateTime::encodeDateTime(2025, 3, dia, hora, 0, 0, 0);
}

// Builds the module in steps a test can stop between: Abrir gives parameters and an unpositioned
// module, Com123 adds a stocked product and positions on it. A test that needs a service, other
// sectors or a product type starts from Abrir and makes its own rows.
class BaseProdutosEstoqueTest : public MovimentosEstoqueFixture
{
protected:
    void TearDown() override
    {
        // Teardown runs against the order of Abrir: the module goes before the configuration and
        // the companies that existed when it was made, and the base fixture goes last. The reset
        // does nothing when a test ended before Abrir.
        m_produtos.reset();
        data::FreeConfig();
        data::FreeEmpresas();
        MovimentosEstoqueFixture::TearDown();
    }

    // Company "01" with its parameters, then the till's products module.
    TBaseProdutos& Abrir(bool venderSemEstoque = false, bool romaneio = false)
    {
        // The company and parameter rows are written before CreateEmpresas, CreateConfig and the
        // module, so a test picks its parameters through the arguments here rather than by
        // changing the table later.
        ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('01', 'LOJA')"));
        ExecCommitted(QStringLiteral("insert into TABPARAM (ACODEMPRESA, LVENDERSEMESTOQUE, PERMITE_EMISSAO_ROMANEIO) "
                                     "values ('01', '%1', '%2')")
                          .arg(QLatin1String(venderSemEstoque ? "T" : "F"), QLatin1String(romaneio ? "T" : "F")));
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        m_produtos = std::make_shared<TBaseProdutos>();
        return *m_produtos;
    }

    // Product 123 with `quant` in sector 1 initialised on 11/03/2025, positioned.
    TBaseProdutos& Com123(double quant = 3, bool venderSemEstoque = false)
    {
        TBaseProdutos& p = Abrir(venderSemEstoque);
        Produto(k123, {{1, quant}});
        // Gives the initial row a fixed date, so the date tests have a known limit. The update
        // filters by product alone, which is enough while the product has this single row; a test
        // that adds sectors or companies dates their rows itself.
        Exec(QStringLiteral("update movestoq set dimplantacao = '2025-03-11' where acodproduto = '123'"));
        Confirmar();
        // The stock operations act on the product the module is positioned on, so the lookup comes
        // last. It is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(p.LocalizarPorCodigo(k123));
        return p;
    }

    // Counts the product's movestoq rows over all companies and sectors, the initial one included:
    // after Com123 a result of 1 means that no operation added a row.
    static int Movimentos(const QString& produto)
    {
        return Contar(QStringLiteral("movestoq where acodproduto = '%1'").arg(produto));
    }

    // Null until Abrir. The references that Abrir and Com123 return point into this object and end
    // with TearDown.
    std::shared_ptr<TBaseProdutos> m_produtos;
};

PDV_DB_BACKENDS(BaseProdutosEstoqueTest);

// ---- BaixaEstoque -----------------------------------------------------------------------------

TEST_P(BaseProdutosEstoqueTest, BaixaEstoqueRunsItsChecksInOrder)
{
    TBaseProdutos& p = Com123(3);
    const QString semEstoque = QStringLiteral("Não há estoque suficiente do produto 123 no setor 1. Verifique o "
                                              "estoque do produto e dos insumos.");
    // The quantity is signed: negative takes stock out, positive puts it in. Taking 5 from 3 is
    // refused, and the checks after it show that the sector and the movement rows stayed as they
    // were.
    EXPECT_EQ(MessageOf<core::EArgumentoInvalido>([&] { p.BaixaEstoque(0); }),
              "BaixaEstoque: Quantidade não pode ser zero");
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.BaixaEstoque(-5); }), semEstoque);
    EXPECT_QTD(Setor(k123, 1), 3);
    EXPECT_EQ(Movimentos(k123), 1) << "the initial row only";

    // One unit would fit in the stock of 3, so the refusal can only come from the sector.
    p.SetSetorEstoque(Variant::null());
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.BaixaEstoque(-1); }),
              "Setor inválido. Não é possível baixar o estoque");
    p.SetSetorEstoque(Variant(1));

    Exec(QStringLiteral("update produtos set lbalanco = 'T' where acodproduto = '123'"));
    Confirmar();
    // Located again because the flag was changed by direct SQL, behind the row the module was
    // positioned on.
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    // This call breaks two rules at once, the count in progress and the stock of 3, so the text
    // that comes back tells which check runs first.
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.BaixaEstoque(-5); }), kEmBalanco) << "a count comes before stock";

    // The quantity is checked before the product: a failed lookup still says zero.
    EXPECT_FALSE(p.LocalizarPorCodigo(QStringLiteral("999")));
    EXPECT_EQ(MessageOf<core::EArgumentoInvalido>([&] { p.BaixaEstoque(0); }),
              "BaixaEstoque: Quantidade não pode ser zero");
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.BaixaEstoque(-1); }), kSemProduto);
}

TEST_P(BaseProdutosEstoqueTest, BaixaEstoqueJournalsWhatItTakes)
{
    TBaseProdutos& p = Com123(3);
    p.BaixaEstoque(-2);
    p.BaixaEstoque(4);
    // 3 - 2 + 4 = 5, in the sector and in the product's total alike.
    EXPECT_QTD(Setor(k123, 1), 5);
    EXPECT_QTD(Total(k123), 5);
    const auto diario = Diario(k123);
    // Diario leaves out the initial row: two movements give two entries, though Movimentos would
    // count the initial one as well.
    ASSERT_EQ(diario.size(), 2u);
    EXPECT_EQ(diario[0].tipo, "S");
    // The type letter and the sign both carry the direction: an outgoing entry is S and keeps its
    // negative quantity.
    EXPECT_QTD(diario[0].quantidade, -2);
    EXPECT_EQ(diario[1].tipo, "E");
    EXPECT_EQ(diario[0].setor, 1);
    // The balance has to count the initial 3, since the two entries alone add up to -2 + 4 = 2
    // while the sector holds 5.
    EXPECT_QTD(SaldoDoDiario(k123, 1), Setor(k123, 1)) << "the journal and the sector agree";
}

// The same withdrawal that BaixaEstoqueRunsItsChecksInOrder sees refused: with the parameter on, 3
// - 5 leaves -2 in the sector, the total and the journal.
TEST_P(BaseProdutosEstoqueTest, BaixaEstoqueBelowZeroPassesWhenSellingWithoutStock)
{
    TBaseProdutos& p = Com123(3, true);
    EXPECT_FALSE(p.GetVerificarEstoque());
    p.BaixaEstoque(-5);
    EXPECT_QTD(Setor(k123, 1), -2);
    EXPECT_QTD(Total(k123), -2);
    EXPECT_QTD(SaldoDoDiario(k123, 1), -2);
}

// ---- services and missing products ----------------------------------------------------------

struct TOperacao
{
    // Labels the failures, and ANullSectorIsRefusedBeforeTheStrategy also picks entries by this
    // text, so renaming one changes what that test skips.
    const char* nome;
    std::function<void(TBaseProdutos&)> executar;
};

// One well-formed call per operation, each with a quantity other than zero, so that a refusal
// comes from the state the test put the module in and not from the arguments. Three tests run the
// whole table; an entry added here must hold in all of them.
std::vector<TOperacao> Operacoes()
{
    // A day after the initialisation that Com123 sets, so the date check does not get in the way.
    // The lambdas capture this and the Null by copy because they outlive the function; a capture
    // by reference would dangle.
    const DateTime d = Dia(12);
    const Variant n = Variant::null();
    return {
        {"BaixaEstoque", [](TBaseProdutos& p) { p.BaixaEstoque(-1); }},
        {"BaixarReserv", [](TBaseProdutos& p) { p.BaixarReserv(1); }},
        {"MovimentarEstoqueFornecedor",
         [=](TBaseProdutos& p) { p.MovimentarEstoqueFornecedor(Variant(QStringLiteral("10")), Variant(4), d, 1, n, "NF"); }},
        {"MovimentarEstoqueCliente",
         [=](TBaseProdutos& p) { p.MovimentarEstoqueCliente(Variant(QStringLiteral("10")), Variant(4), d, 1, "DEV"); }},
        {"MovimentarEstoque", [=](TBaseProdutos& p) { p.MovimentarEstoque("AJ", d, -1, false); }},
        {"MovimentarEstoqueDocumento",
         [=](TBaseProdutos& p) { p.MovimentarEstoqueDocumento("VDA 10", Variant(10), d, -1, false); }},
        {"Reservar", [](TBaseProdutos& p) { p.Reservar(1); }},
        {"RecupReserv", [](TBaseProdutos& p) { p.RecupReserv(1); }},
        {"EntradaEstoqueBloqueado",
         [=](TBaseProdutos& p) { p.EntradaEstoqueBloqueado(Variant(QStringLiteral("10")), Variant(4), d, 1, "BL"); }},
        {"SaidaEstoqueBloqueado",
         [=](TBaseProdutos& p) { p.SaidaEstoqueBloqueado(Variant(QStringLiteral("10")), Variant(4), d, 1, "BL"); }},
    };
}

TEST_P(BaseProdutosEstoqueTest, AServiceMovesNothingSilently)
{
    TBaseProdutos& p = Abrir();
    // No sectors are given, so the product starts without stock rows, and the zero counts at the
    // end show that no operation created one.
    Produto(kServico, {}, QStringLiteral("01"), QStringLiteral("2"));
    ASSERT_TRUE(p.LocalizarPorCodigo(kServico));
    p.SetPedidoId(7);
    for (const TOperacao& op : Operacoes())
        EXPECT_NO_THROW(op.executar(p)) << op.nome;
    EXPECT_NO_THROW(p.BaixaEstoque(0)) << "a service ends before the quantity check";
    // Second round with a Null sector. A stocked product is refused in this state, so the silence
    // shows that the service check comes before the sector check.
    p.SetSetorEstoque(Variant::null());
    for (const TOperacao& op : Operacoes())
        EXPECT_NO_THROW(op.executar(p)) << op.nome << " without a sector";
    EXPECT_EQ(Movimentos(kServico), 0);
    EXPECT_EQ(Contar(QStringLiteral("produtos_estoque where acodproduto = 'S1'")), 0);
    EXPECT_EQ(Contar(QStringLiteral("estoq_reserv")), 0);
    // Reading is as quiet as moving: a service answers 0 even for a Null sector, where a missing
    // product raises an error.
    EXPECT_QTD(p.GetEstoqueSetor(Variant::null(), commerce::teAtual), 0);
    EXPECT_QTD(p.GetEstoqueDisponivel(), 0);
    EXPECT_QTD(p.GetEstoqueReservado(), 0);
}

TEST_P(BaseProdutosEstoqueTest, EveryOperationNeedsAProduct)
{
    TBaseProdutos& p = Com123(3);
    // A failed lookup leaves the module without a product instead of staying on 123. Were it to
    // stay, the table below would move the stock of 123, which the final count would show.
    EXPECT_FALSE(p.LocalizarPorCodigo(QStringLiteral("999")));
    for (const TOperacao& op : Operacoes())
        EXPECT_EQ(MessageOf<core::Exception>([&] { op.executar(p); }), kSemProduto) << op.nome;
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.GetEstoqueSetor(Variant(1), 0); }), kSemProduto);
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.GetEstoqueDisponivel(); }), kSemProduto);
    EXPECT_EQ(Movimentos(k123), 1);
}

// A Null sector is refused by its own message before anything reaches the strategy, also
// by the operations that once let it through to a conversion error.
TEST_P(BaseProdutosEstoqueTest, ANullSectorIsRefusedBeforeTheStrategy)
{
    TBaseProdutos& p = Com123(3);
    // The tests use -1 where they create no order row.
    p.SetPedidoId(-1);
    p.SetSetorEstoque(Variant::null());
    for (const TOperacao& op : Operacoes()) {
        // BaixaEstoque words its refusal of a Null sector differently, so comparing it with the
        // short text would fail.
        if (QLatin1String(op.nome) == QLatin1String("BaixaEstoque") ||
            QLatin1String(op.nome) == QLatin1String("BaixarReserv"))
            continue;
        EXPECT_EQ(MessageOf<core::Exception>([&] { op.executar(p); }), kSetorInvalido) << op.nome;
    }
    // Not in the Operacoes table, so it is checked on its own.
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.ReservarQuantidade(1); }), kSetorInvalido);
    EXPECT_EQ(Movimentos(k123), 1);
    EXPECT_QTD(Setor(k123, 1), 3);
}

// ---- the initialisation date ----------------------------------------------------------------

TEST_P(BaseProdutosEstoqueTest, AMovementBeforeTheSectorsInitialisationIsRefused)
{
    TBaseProdutos& p = Com123(3);
    // The message gives days without hours, although the refused movements are at 18:00. The first
    // date is the one Com123 sets, the second comes from Dia(10, 18).
    const QString recusa = QStringLiteral("Não foi possível movimentar o estoque,\r\nA data de inicialização "
                                          "(11/03/2025) de estoque do produto (Código: 123) é posterior à data da "
                                          "movimentação (10/03/2025)");
    const Variant nota(QStringLiteral("55"));
    const Variant fornecedor(4);
    const Variant n = Variant::null();
    EXPECT_EQ(MessageOf<core::EValidationError>(
                  [&] { p.MovimentarEstoqueFornecedor(nota, fornecedor, Dia(10, 18), 2, n, "NF 55"); }),
              recusa);
    EXPECT_EQ(MessageOf<core::EValidationError>(
                  [&] { p.EntradaEstoqueBloqueado(nota, fornecedor, Dia(10, 18), 2, "NF 55"); }),
              recusa);
    // Nothing is blocked in this sector, yet the answer is still the one about the date.
    EXPECT_EQ(MessageOf<core::EValidationError>(
                  [&] { p.SaidaEstoqueBloqueado(nota, fornecedor, Dia(10, 18), 2, "NF 55"); }),
              recusa);
    EXPECT_EQ(Movimentos(k123), 1);

    // The limit includes its own day: a movement on the 11th passes, and 3 + 2 = 5.
    p.MovimentarEstoqueFornecedor(nota, fornecedor, Dia(11, 9), 2, n, "NF 55");
    EXPECT_QTD(Setor(k123, 1), 5);
    const auto diario = Diario(k123);
    // The single entry is the accepted movement; the three refused ones left nothing in the
    // journal.
    ASSERT_EQ(diario.size(), 1u);
    EXPECT_EQ(diario[0].nota.toString(), "55");
    EXPECT_EQ(diario[0].fornecedor.toInt(), 4);
    EXPECT_EQ(diario[0].observacao, "NF 55");
}

// Three initialisations are set up: sector 1 of company 01 on the 11th, sector 5 of company 01 on
// the 20th, and sector 1 of company 02 on the 20th. A movement on the 12th in the first passes
// only if the check looks at both sector and company.
TEST_P(BaseProdutosEstoqueTest, OnlyThisSectorsAndCompanysInitialisationBoundsAMovement)
{
    TBaseProdutos& p = Com123(3);
    Produto(k123, {{1, 9}}, QStringLiteral("02"));
    Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id) values ('123', '01', 5)"));
    Exec(QStringLiteral("insert into movestoq (dimplantacao, acodempresa, acodproduto, nqtdemov, atipomov, setor_id) "
                        "values ('2025-03-20', '01', '123', 0, 'I', 5)"));
    Exec(QStringLiteral("update movestoq set dimplantacao = '2025-03-20' where acodempresa = '02'"));
    Confirmar();
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    p.MovimentarEstoqueFornecedor(Variant(QStringLiteral("56")), Variant(4), Dia(12), 1, Variant::null(), "NF 56");
    EXPECT_QTD(Setor(k123, 1), 4);

    // The counterpart: the same day is refused in sector 5, which shows that the rows inserted
    // above do count as a limit.
    p.SetSetorEstoque(Variant(5));
    EXPECT_THROW(p.EntradaEstoqueBloqueado(Variant::null(), Variant::null(), Dia(12), 1, "BL"), core::EValidationError);
}

// A sector's first movement initialises it on the movement's day, so the same day passes.
TEST_P(BaseProdutosEstoqueTest, AFirstMovementInitialisesTheSectorOnItsDay)
{
    TBaseProdutos& p = Com123(3);
    // A stock row without an initial movement row, so sector 4 counts as not yet initialised.
    Exec(QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual) values "
                        "('123', '01', 4, 0)"));
    Confirmar();
    p.SetSetorEstoque(Variant(4));
    p.EntradaEstoqueBloqueado(Variant::null(), Variant::null(), Dia(15, 16), 2, "BL");
    EXPECT_EQ(Valor(QStringLiteral("select dimplantacao from movestoq where atipomov = 'I' and "
                                   "setor_id = 4"))
                  .toDateTime()
                  .date(),
              QDate(2025, 3, 15));
    EXPECT_QTD(Setor(k123, 4, "nestoqbloq"), 2);
}

// The codes of a document prepared on the module reach its stock strategy, made later: the
// sector's available stock is read a block at a time, again after the module moved stock, and
// one code at a time once the codes are dropped.
TEST_P(BaseProdutosEstoqueTest, APreparedDocumentsStockIsReadABlockAtATime)
{
    TBaseProdutos& p = Abrir();
    const QString k124 = QStringLiteral("124");
    Produto(k123, {{1, 3}});
    Produto(k124, {{1, 5}});
    // Reads the running count of SQL executions. The test compares differences, so each new value
    // of antes must be taken right before the reads it measures.
    const auto execucoes = [] { return platform::ContadoresSql().Agora().execucoes; };
    p.PrepararCodigos({k123, k124});
    uint64_t antes = execucoes();
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    EXPECT_QTD(p.GetEstoqueSetor(Variant(1), commerce::teAtual), 3);
    ASSERT_TRUE(p.LocalizarPorCodigo(k124));
    EXPECT_QTD(p.GetEstoqueSetor(Variant(1), commerce::teAtual), 5);
    EXPECT_EQ(execucoes() - antes, 2u) << "the products' block and the stock's";

    antes = execucoes();
    EXPECT_QTD(p.GetEstoqueSetor(Variant(1), commerce::teReservado), 0);
    EXPECT_EQ(execucoes() - antes, 1u) << "another kind asks alone";

    // The module is still on 124, located last, so this is 5 - 2 = 3. From here both products hold
    // 3, and the execution counts, not the quantities, tell a fresh read from a kept one.
    p.BaixaEstoque(-2);
    antes = execucoes();
    EXPECT_QTD(p.GetEstoqueSetor(Variant(1), commerce::teAtual), 3);
    EXPECT_EQ(execucoes() - antes, 1u) << "read again after the module moved its stock";
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    EXPECT_QTD(p.GetEstoqueSetor(Variant(1), commerce::teAtual), 3);
    // Counted from the same starting point, so the single execution is the one already seen for
    // 124: going back to 123 and reading its stock added none.
    EXPECT_EQ(execucoes() - antes, 1u) << "the other product's from the block";

    p.DescartarCodigos();
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    // Taken after the lookup of 123, which is left out. The three executions are the stock of 123,
    // the lookup of 124 and the stock of 124.
    antes = execucoes();
    EXPECT_QTD(p.GetEstoqueSetor(Variant(1), commerce::teAtual), 3);
    ASSERT_TRUE(p.LocalizarPorCodigo(k124));
    EXPECT_QTD(p.GetEstoqueSetor(Variant(1), commerce::teAtual), 3);
    EXPECT_EQ(execucoes() - antes, 3u);
}

// ---- reservations -----------------------------------------------------------------------------

TEST_P(BaseProdutosEstoqueTest, ReservarTakesTheAbsoluteQuantityAndRecupReservGivesItBack)
{
    TBaseProdutos& p = Com123(5);
    Pedido(7, 1);
    Confirmar();
    p.SetPedidoId(7);
    EXPECT_EQ(p.GetPedidoId(), 7);

    // The sign is ignored: 2 units leave the available stock (5 to 3) and enter the reserved one
    // (0 to 2).
    p.Reservar(-2);
    EXPECT_QTD(Setor(k123, 1), 3);
    EXPECT_QTD(Setor(k123, 1, "nestoqreserv"), 2);
    EXPECT_QTD(Total(k123, "nestoqreserv"), 2);
    EXPECT_EQ(Reserva(7, k123), 2.0);
    EXPECT_QTD(p.GetEstoqueSetores(Variant::null()), 2);

    p.RecupReserv(-2);
    EXPECT_QTD(Setor(k123, 1), 5);
    EXPECT_QTD(Setor(k123, 1, "nestoqreserv"), 0);
    // Releasing everything keeps the order's row with 0, unlike CancelarReservasDoPedido, after
    // which there is no row.
    EXPECT_EQ(Reserva(7, k123), 0.0);

    p.Reservar(3);
    p.RecupReserv(2);
    EXPECT_QTD(Setor(k123, 1, "nestoqreserv"), 1);

    for (const char* op : {"Reservar", "RecupReserv"}) {
        const QString texto = QString::fromLatin1(op) + QStringLiteral(": Quantidade não pode ser zero");
        EXPECT_EQ(MessageOf<core::EArgumentoInvalido>([&] {
                      // A quantity as small as 0.000001 already counts as zero, so the check is
                      // not an exact comparison with 0.
                      if (QLatin1String(op) == QLatin1String("Reservar"))
                          p.Reservar(0.000001);
                      else
                          p.RecupReserv(0);
                  }),
                  texto);
    }
}

TEST_P(BaseProdutosEstoqueTest, AProductInACountCannotBeReservedButItsReservationCanBeReleased)
{
    TBaseProdutos& p = Com123(5);
    p.SetPedidoId(-1);
    // Reserved before the count begins, because Reservar is refused once the flag is set.
    p.Reservar(2);
    Exec(QStringLiteral("update produtos set lbalanco = 'T' where acodproduto = '123'"));
    Confirmar();
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.Reservar(1); }), kEmBalanco);
    EXPECT_EQ(MessageOf<core::Exception>([&] { p.BaixarReserv(1); }), kEmBalanco);
    // The release is the one of the three that passes during a count: 3 available + 2 released =
    // 5.
    p.RecupReserv(2);
    EXPECT_QTD(Setor(k123, 1), 5);
    EXPECT_QTD(Setor(k123, 1, "nestoqreserv"), 0);
}

// BaixarReserv lowers the reserved stock (and the order's row) whatever the sign.
TEST_P(BaseProdutosEstoqueTest, BaixarReservLowersTheReservedStock)
{
    TBaseProdutos& p = Com123(10);
    Pedido(7, 1);
    Confirmar();
    p.SetPedidoId(7);
    p.Reservar(6);
    // Both signs lower the reservation: 6 - 2 - 1 = 3. The available stock stays at the 10 - 6 = 4
    // that Reservar left, since this does not give units back as RecupReserv does.
    p.BaixarReserv(2);
    p.BaixarReserv(-1);
    EXPECT_QTD(Setor(k123, 1, "nestoqreserv"), 3);
    EXPECT_QTD(Total(k123, "nestoqreserv"), 3);
    EXPECT_EQ(Reserva(7, k123), 3.0);
    EXPECT_QTD(Setor(k123, 1), 4) << "the available stock stays";
    EXPECT_EQ(MessageOf<core::EArgumentoInvalido>([&] { p.BaixarReserv(0); }),
              "BaixarReserv: Quantidade não pode ser zero");
}

TEST_P(BaseProdutosEstoqueTest, AnOrdersReservationsAreCancelledWithoutAProduct)
{
    TBaseProdutos& p = Com123(10);
    Pedido(7, 1);
    Confirmar();
    p.SetPedidoId(7);
    p.Reservar(4);
    // Leaves the module without a product. The cancellation works from the order number alone,
    // where the operations in the table would answer that no product was found.
    EXPECT_FALSE(p.LocalizarPorCodigo(QStringLiteral("999")));
    p.CancelarReservasDoPedido(7);
    EXPECT_QTD(Setor(k123, 1), 10);
    EXPECT_QTD(Setor(k123, 1, "nestoqreserv"), 0);
    EXPECT_FALSE(Reserva(7, k123).has_value());
}

// ---- sector ------------------------------------------------------------------------------------

TEST_P(BaseProdutosEstoqueTest, SetSetorEstoqueTakesTheStrategysDefaultBelowZero)
{
    TBaseProdutos& p = Abrir();
    EXPECT_EQ(p.GetSetorEstoque().toInt(), 1) << "after creation";
    struct Caso
    {
        Variant dado;
        Variant esperado;
    };
    // Only values below zero are replaced by the default; 0 is kept. Null is accepted and kept
    // too, and it is the stock operations that refuse it later.
    for (const Caso& c : std::vector<Caso>{{Variant(-1), Variant(1)},
                                           {Variant(0), Variant(0)},
                                           {Variant(7), Variant(7)},
                                           {Variant::null(), Variant::null()}}) {
        p.SetSetorEstoque(c.dado);
        EXPECT_EQ(p.GetSetorEstoque(), c.esperado) << S(c.dado.toString());
    }
    p.SetSetorEstoque(Variant(3));
    // An empty Variant is not the same as Null here: it is refused at once, and the sector set
    // before stays.
    EXPECT_EQ(MessageOf<core::EValidationError>([&] { p.SetSetorEstoque(Variant()); }), kSetorInvalido);
    EXPECT_EQ(p.GetSetorEstoque().toInt(), 3);
}

// The same -1 gives 1 when the picking-list parameter is off, so the default depends on what Abrir
// wrote before creating the module.
TEST_P(BaseProdutosEstoqueTest, SetSetorEstoqueBelowZeroGivesThePhysicalSectorWithPickingLists)
{
    TBaseProdutos& p = Abrir(false, true);
    p.SetSetorEstoque(Variant(-1));
    EXPECT_EQ(p.GetSetorEstoque().toInt(), 1001);
}

// ---- initial stock ------------------------------------------------------------------------------

TEST_P(BaseProdutosEstoqueTest, AFixedAssetIsInitialisedInSectorFiveAndTheModulesSectorStays)
{
    TBaseProdutos& p = Abrir();
    Produto(k123, {{1, 3}, {5, 0}}, QStringLiteral("01"), QStringLiteral("5"));
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    p.SetSetorEstoque(Variant(1));
    // With product type 5 the quantity goes to sector 5 although the module is on sector 1, and
    // the module's own sector is the same afterwards.
    p.InicializarEstoque(10, Dia(11));
    EXPECT_EQ(p.GetSetorEstoque().toInt(), 1);
    EXPECT_QTD(Setor(k123, 5), 10);
    EXPECT_QTD(Setor(k123, 5, "nestoqinicial"), 10);
    EXPECT_QTD(Setor(k123, 1), 3);
    // Exactly one initial row for the sector, now with 10: the one made with the product is
    // replaced, not joined by a second.
    EXPECT_EQ(Contar(QStringLiteral("movestoq where atipomov = 'I' and setor_id = 5 and nqtdemov = 10")), 1);
    EXPECT_EQ(Contar(QStringLiteral("movestoq where atipomov = 'I' and setor_id = 1")), 1);
}

// While the caller edits the row, the initialisation waits for its post and still lands
// in the sector chosen for it, not in the one current by then.
TEST_P(BaseProdutosEstoqueTest, APendingInitialisationKeepsItsSector)
{
    TBaseProdutos& p = Abrir();
    Produto(k123, {{1, 3}, {5, 0}}, QStringLiteral("01"), QStringLiteral("5"));
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    p.Edit();
    p.InicializarEstoque(8, Dia(11));
    EXPECT_EQ(Contar(QStringLiteral("movestoq where setor_id = 5")), 1) << "nothing before the post";
    // Changed between the request and the post on purpose: if the sector were read only at the
    // post, the 8 units would go to sector 2.
    p.SetSetorEstoque(Variant(2));
    p.Save();
    EXPECT_QTD(Setor(k123, 5), 8);
    EXPECT_QTD(Setor(k123, 1), 3);
    EXPECT_EQ(Contar(QStringLiteral("movestoq where atipomov = 'I' and setor_id = 5 and nqtdemov = 8")), 1);

    // A cancel drops it.
    p.Edit();
    p.InicializarEstoqueSetor(Variant(1), 4, Dia(12));
    EXPECT_EQ(p.GetSetorEstoque().toInt(), 2);
    p.Cancel();
    // A second edit and post shows that the cancelled request is gone and not merely waiting;
    // otherwise sector 1 would now hold 4.
    p.Edit();
    p.Save();
    EXPECT_QTD(Setor(k123, 1), 3);
}

TEST_P(BaseProdutosEstoqueTest, AnInitialisationIsRefusedWithReservationsOrForAService)
{
    TBaseProdutos& p = Abrir();
    // The reservation is made in sector 3 and the initialisation asked for sector 1, so the
    // refusal shows that a reservation in another sector of the product is enough.
    Produto(k123, {{1, 3}, {3, 4}});
    // Type 3 here and type 2 in AServiceMovesNothingSilently: both are treated as services.
    // Initialising one raises an error, whereas the movements on one pass in silence.
    Produto(kServico, {}, QStringLiteral("01"), QStringLiteral("3"));
    ASSERT_TRUE(p.LocalizarPorCodigo(k123));
    p.SetPedidoId(-1);
    p.SetSetorEstoque(Variant(3));
    p.Reservar(1);
    p.SetSetorEstoque(Variant(1));
    EXPECT_EQ(MessageOf<core::EOperacaoInvalida>([&] { p.InicializarEstoqueSetor(Variant(1), 9, Dia(12)); }),
              "Não é possível inicializar o estoque de um produto que tenha produtos reservados.\rRecupere os "
              "produtos reservados e tente novamente");
    EXPECT_QTD(Setor(k123, 1), 3);
    ASSERT_TRUE(p.LocalizarPorCodigo(kServico));
    EXPECT_EQ(MessageOf<core::EOperacaoInvalida>([&] { p.InicializarEstoque(9, Dia(12)); }),
              "Não é possível inicializar o estoque de um serviço");
}

} // namespace
