/*
 * Exercises a sale document held in memory: items go in, discounts and surcharges are set on items
 * or on the subtotal, payments are added, and the sale is closed or cleared. Each fixture test
 * drives one fresh document through its own calls and checks the amounts, messages and events that
 * result. The state is a set of bits: 1 while a sale is open, 2 while the payments fall short, 4
 * once they cover the total, so 3 is partly paid and 5 is paid. Changes to items, discounts or
 * surcharges alter the total, and once there are payments that moves the two payment bits. The
 * order of calls matters: an open sale must be cleared before it can be opened again, and event
 * recording starts after the setup whose events are not wanted.
 */
#include "commerce/DocFiscal.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <ostream>

#include "core/Bundle.h"

using namespace commerce;
using core::Extended;

namespace {

// Most decimal cents have no exact binary form, so computed amounts are compared within this
// margin. It is far below a cent, so a result cut or rounded the wrong way still fails. Exact
// comparison is kept for zeros, whole rates and values stored unchanged.
constexpr Extended kTol = 1e-9L;

// Runs the call and returns the message of the exception of type E it raises ("" when
// nothing or something else is raised).
template <typename E, typename F>
QString MensagemDe(F&& f)
{
    // The return value tells three outcomes apart: the message of an E, a fixed marker for any
    // other exception, and an empty string when the call completes. Tests that expect acceptance
    // compare with the empty string, so the marker keeps an unexpected exception from passing as
    // success.
    try {
        f();
    } catch (const E& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<outra exceção>");
    }
    return QString();
}

// Builds a bundle with the four entries that the payment checks demand, all as text, so that the
// conversion to numbers is part of what is tested. Tests for absent entries start from this
// complete bundle and remove one.
core::IBundlePtr Pagamento(const QString& codigo, const QString& descricao, const QString& valor,
                           const QString& parcelas = QStringLiteral("1"))
{
    auto b = core::TBundle::Create();
    b->SetString(QStringLiteral("Codigo"), codigo);
    b->SetString(QStringLiteral("Descricao"), descricao);
    b->SetString(QStringLiteral("Valor"), valor);
    b->SetString(QStringLiteral("QtdeParcelas"), parcelas);
    return b;
}

// Each test gets its own document, so nothing carries over from one to the next. Tests that loop
// over cases on the same document clear it themselves.
class DocFiscalTest : public ::testing::Test
{
protected:
    QStringList eventos; // outlives the document: its destruction still fires handlers
    TzvDocFiscal doc;

    // Replaces the document's handlers with ones that append a short text per event, so a test can
    // compare the exact sequence. Call it after the setup, since whatever happens earlier is not
    // recorded.
    void Gravar()
    {
        doc.OnItemInsertion = [this](TzvDocFiscal* d, TDFItem* i) {
            EXPECT_EQ(d, &doc);
            eventos << QStringLiteral("ins:%1:%2").arg(i->Numero()).arg(i->GetCodigo());
        };
        doc.OnItemDeletion = [this](TzvDocFiscal*, TDFItem* i) {
            eventos << QStringLiteral("del:%1:%2").arg(i->Numero()).arg(i->GetCodigo());
        };
        doc.OnTotalChange = [this](TzvDocFiscal*) { eventos << QStringLiteral("total"); };
        // The state is read while the event is firing, so values the document only passes through
        // are recorded too, not just the final one.
        doc.OnStateChange = [this](TzvDocFiscal* d) { eventos << QStringLiteral("estado:%1").arg(d->Estado()); };
    }

    // Fills the item while it is detached and only then hands it to the document, so the insertion
    // event already sees the code, price and quantity. The list owns the item from then on; the
    // returned pointer is borrowed and is valid only while the item exists.
    TDFItem* Item(Extended preco, Extended quant, const QString& codigo = QString(),
                  const QString& legenda = QString())
    {
        auto item = std::make_unique<TDFItem>(nullptr);
        item->SetCodigo(codigo);
        item->SetLegenda(legenda);
        item->SetValorUnit(preco);
        item->SetQuant(quant);
        return doc.Itens().Adicionar(std::move(item));
    }

    // An open sale whose total is 100.00.
    void VendaDeCem()
    {
        // Opening is refused while a sale is open, so a test that calls this helper more than once
        // has to call Limpar in between. The codes A and B let later checks pick one item out.
        doc.Abrir();
        Item(60, 1, QStringLiteral("A"));
        Item(40, 1, QStringLiteral("B"));
    }
};

// ---------------------------------------------------------------------------------------
// New document, Abrir, Limpar

TEST_F(DocFiscalTest, NewDocumentStartsEmptyWithItsDefaults)
{
    EXPECT_EQ(doc.Estado(), 0);
    EXPECT_EQ(doc.ICMSLocal(), 17.0L);
    EXPECT_EQ(doc.ISSLocal(), 5.0L);
    EXPECT_TRUE(doc.AcumularPgtos());
    EXPECT_TRUE(doc.Truncar());
    EXPECT_EQ(doc.Itens().Count(), 0);
    EXPECT_EQ(doc.Pagamentos().Count(), 0);
    EXPECT_EQ(doc.Itens().Documento(), &doc);
    EXPECT_EQ(doc.Pagamentos().Documento(), &doc);
    // With no items and no payments each total has to be exactly zero, so no tolerance is used.
    for (Extended v : {doc.GetSubtotal(), doc.GetTotal(), doc.GetTotalBruto(), doc.GetTotalDescontosItens(),
                       doc.GetTotalMercadorias(), doc.GetTotalServicos(), doc.Pagamentos().GetTotal(),
                       doc.GetPercDesconto(), doc.GetValorDesconto(), doc.GetPercAcrescimo(),
                       doc.GetValorAcrescimo()})
        EXPECT_EQ(v, 0.0L);
}

// The refusal must come before anything is cleared. The open sale keeps its item and discount, and
// its total stays 10 x 2 - 1 = 19.00.
TEST_F(DocFiscalTest, AbrirTwiceIsRefusedAndKeepsTheOpenSale)
{
    doc.Abrir();
    Item(10, 2);
    doc.SetValorDesconto(1);
    const QString msg = MensagemDe<EDocFiscalError>([&] { doc.Abrir(); });
    EXPECT_EQ(msg, QStringLiteral("Operação inválida: Há uma venda aberta, no momento!"));
    EXPECT_EQ(doc.Estado(), 1);
    EXPECT_EQ(doc.Itens().Count(), 1);
    EXPECT_NEAR(doc.GetValorDesconto(), 1.0L, kTol);
    EXPECT_NEAR(doc.GetTotal(), 19.0L, kTol);
}

// The cast goes through a base pointer, so it tests the real type. Code that catches only
// EAplicacaoLocalError will not catch a document error.
TEST_F(DocFiscalTest, DocumentErrorDerivesFromTheBaseExceptionOnly)
{
    EDocFiscalError e(QStringLiteral("x"));
    core::Exception* base = &e;
    EXPECT_EQ(dynamic_cast<core::EAplicacaoLocalError*>(base), nullptr);
}

TEST_F(DocFiscalTest, NumbersFollowInsertionSurviveCancellingAndRestartAfterAbrir)
{
    doc.Abrir();
    TDFItem* a = Item(1, 1);
    TDFItem* b = Item(1, 1);
    TDFItem* c = Item(1, 1);
    EXPECT_EQ(a->Numero(), 1);
    EXPECT_EQ(b->Numero(), 2);
    EXPECT_EQ(c->Numero(), 3);
    // Cancelling only marks the item. It stays in the list with its number, so item 3 does not
    // move down to 2.
    b->SetCancelado(true);
    EXPECT_EQ(doc.Itens().Count(), 3);
    EXPECT_EQ(doc.Itens().LocalizarPorNumero(2), b);
    EXPECT_EQ(doc.Itens().LocalizarPorNumero(3), c);
    EXPECT_EQ(doc.Itens().LocalizarPorNumero(4), nullptr);

    // Removing keeps the others' numbers and does not reuse the number.
    doc.Itens().Remover(a);
    // An item's number is not its position: with item 1 gone, index 0 holds number 2. The next
    // item gets 4 although only two are left, so a number seen earlier in the sale never points to
    // a different item.
    EXPECT_EQ(doc.Itens().GetItem(0)->Numero(), 2);
    EXPECT_EQ(Item(1, 1)->Numero(), 4);

    // Limpar has to come first because Abrir refuses while the sale is open. After the two calls
    // numbering starts at 1 again.
    doc.Limpar();
    doc.Abrir();
    EXPECT_EQ(Item(1, 1)->Numero(), 1);
}

TEST_F(DocFiscalTest, LimparResetsEverythingWhateverTheState)
{
    VendaDeCem();
    doc.SetValorAcrescimo(5);
    doc.SetValorDesconto(2);
    // The total is 100 + 5 - 2 = 103.00, so 200 covers it and the state is 5. Limpar then has to
    // undo a paid sale, the furthest state before closing.
    doc.Pagamentos().Adicionar(1, QStringLiteral("Dinheiro"), 200, 1);
    ASSERT_EQ(doc.Estado(), 5);
    doc.Limpar();
    EXPECT_EQ(doc.Estado(), 0);
    EXPECT_EQ(doc.Itens().Count(), 0);
    EXPECT_EQ(doc.Pagamentos().Count(), 0);
    EXPECT_EQ(doc.GetValorDesconto(), 0.0L);
    EXPECT_EQ(doc.GetPercDesconto(), 0.0L);
    EXPECT_EQ(doc.GetValorAcrescimo(), 0.0L);
    EXPECT_EQ(doc.GetPercAcrescimo(), 0.0L);
    doc.Limpar(); // never refused
    EXPECT_EQ(doc.Estado(), 0);
}

TEST_F(DocFiscalTest, ListsRaiseTheIndexErrorOutsideTheirBounds)
{
    doc.Abrir();
    // An empty list raises the error from Last instead of returning null, so callers must check
    // Count first.
    EXPECT_THROW(doc.Itens().Last(), core::EListError);
    EXPECT_THROW(doc.Pagamentos().Last(), core::EListError);
    TDFItem* a = Item(1, 1);
    EXPECT_EQ(doc.Itens().Last(), a);
    // With one item the only valid index is 0. The message carries the index that was asked for.
    EXPECT_EQ(MensagemDe<core::EListError>([&] { doc.Itens().GetItem(1); }),
              QStringLiteral("List index out of bounds (1)"));
    EXPECT_THROW(doc.Itens().GetItem(-1), core::EListError);
    EXPECT_THROW(doc.Pagamentos().GetItem(0), core::EListError);
}

// ---------------------------------------------------------------------------------------
// Items: named values, rounding, totals, discounts

TEST(DFItemTest, NamedValuesStartNullInTheirOrder)
{
    TDFItem item(nullptr);
    // The position of a name in this list is the index of its value, so inserting a name in the
    // middle shifts the index of those after it.
    const QStringList nomes = {"Codigo", "DisplayText", "Descricao", "ValorUnit", "Quant",
                               "Unidade", "Taxa", "TipoProduto", "Desconto", "Legenda",
                               "FatorReducao", "ICMS", "ISS", "Isento", "ValorDesconto"};
    // Stops the test if the count differs, because the loop below would otherwise ask for
    // positions that do not exist.
    ASSERT_EQ(item.FieldCount(), nomes.size());
    for (int i = 0; i < nomes.size(); ++i) {
        EXPECT_EQ(item.GetField(i)->Name(), nomes[i]);
        EXPECT_EQ(item.GetField(i)->Index(), i);
        EXPECT_EQ(item.GetField(i)->Item(), &item);
        EXPECT_TRUE(item.GetField(i)->Value().isNull()) << nomes[i].toStdString();
    }
    // The typed getters turn a null value into an empty text, zero or false. Callers that must
    // tell "not set" from zero have to look at the named value itself.
    EXPECT_EQ(item.GetCodigo(), QString());
    EXPECT_EQ(item.GetLegenda(), QString());
    EXPECT_EQ(item.GetValorUnit(), 0.0L);
    EXPECT_EQ(item.GetValorDesconto(), 0.0L);
    EXPECT_EQ(item.GetTipoProduto(), 0);
    EXPECT_FALSE(item.GetIsento());
    EXPECT_FALSE(item.GetCancelado());
    EXPECT_EQ(item.Lista(), nullptr);
    // Outside a document an item has no total.
    item.SetValorUnit(10);
    // The total follows the document's rule for cutting or rounding, and a detached item has no
    // document, so even 10 x 2 reads as zero.
    item.SetQuant(2);
    EXPECT_EQ(item.GetValorTotal(), 0.0L);
    EXPECT_EQ(item.GetValorLiquido(), 0.0L);

    item.SetIsento(true);
    item.SetTaxa(3);
    EXPECT_TRUE(item.GetIsento());
    EXPECT_EQ(item.FindField(QStringLiteral("Taxa"))->AsInteger(), 3);
    // An unknown name gives a null pointer rather than an exception, so the result must be checked
    // before use when the name is not fixed.
    EXPECT_EQ(item.FindField(QStringLiteral("Nada")), nullptr);
}

TEST_F(DocFiscalTest, PriceIsCutToCentsAndQuantityToThousandths)
{
    // The cut allows for values a hair below the next step. 9.9999 becomes 10.00, but 2.999 is cut
    // to 2.99; for quantities 2.99996 becomes 3.000, but 2.9999 is cut to 2.999. The 1.15 case
    // guards against a plain cut, which could lose a cent because binary numbers hold 1.15
    // inexactly.
    struct Caso { bool preco; Extended entrada; Extended guardado; };
    const Caso casos[] = {
        {true, 2.999L, 2.99L}, {true, 1.15L, 1.15L}, {true, 0.333L, 0.33L}, {true, 9.9999L, 10.00L},
        {false, 1.2345L, 1.234L}, {false, 0.5L, 0.5L}, {false, 2.9999L, 2.999L}, {false, 2.99996L, 3.0L},
    };
    doc.Abrir();
    TDFItem* item = Item(0, 0);
    for (const auto& c : casos) {
        if (c.preco) {
            item->SetValorUnit(c.entrada);
            EXPECT_NEAR(item->GetValorUnit(), c.guardado, kTol) << static_cast<double>(c.entrada);
        } else {
            item->SetQuant(c.entrada);
            EXPECT_NEAR(item->GetQuant(), c.guardado, kTol) << static_cast<double>(c.entrada);
        }
    }
}

TEST_F(DocFiscalTest, ItemAndDocumentTotalsUnderBothRules)
{
    // The flag chooses between cutting and rounding to cents. 1.35 x 0.5 = 0.675 gives 0.67 when
    // cut and 0.68 when rounded, while 1.25 x 0.5 = 0.625 gives 0.62 both ways because the half
    // goes to the even cent. 0.33 x 0.35 = 0.1155 gives 0.11 or 0.12.
    struct Caso { Extended preco, quant; bool truncar; Extended total; };
    const Caso casos[] = {
        {3.33L, 3, true, 9.99L},  {3.33L, 3, false, 9.99L},
        {1.25L, 0.5L, true, 0.62L}, {1.25L, 0.5L, false, 0.62L}, // half to even
        {1.35L, 0.5L, true, 0.67L}, {1.35L, 0.5L, false, 0.68L},
        {0.33L, 0.35L, true, 0.11L}, {0.33L, 0.35L, false, 0.12L},
        {0.99L, 0.5L, true, 0.49L}, {0.99L, 0.5L, false, 0.50L},
        // The price the item keeps (cut to the cent) and the quantity (to the thousandth)
        // make the total, not the ones typed: 1,23 x 3, 1,23 x 3 (not 3,72), 10 x 1,234.
        {1.23456L, 3, true, 3.69L}, {1.23456L, 3, false, 3.69L},
        {1.23856L, 3, true, 3.69L}, {1.23856L, 3, false, 3.69L},
        {10, 1.2345L, true, 12.34L}, {10, 1.2345L, false, 12.34L},
    };
    for (const auto& c : casos) {
        // Each case needs an empty sale, and Abrir would refuse to start over the one left by the
        // case before.
        doc.Limpar();
        doc.Abrir();
        doc.SetTruncar(c.truncar);
        TDFItem* item = Item(c.preco, c.quant);
        const auto rotulo = QStringLiteral("%1 x %2 truncar=%3").arg(double(c.preco)).arg(double(c.quant)).arg(c.truncar);
        EXPECT_NEAR(item->GetValorTotal(), c.total, kTol) << rotulo.toStdString();
        // The same total from the price and quantity as typed, before any item holds them.
        EXPECT_EQ(doc.TotalDoItem(c.preco, c.quant), item->GetValorTotal()) << rotulo.toStdString();
        // With a single item and no discount or surcharge, the net amount, gross total, subtotal
        // and total must all equal the item's total, so one expected value serves for each.
        EXPECT_NEAR(item->GetValorLiquido(), c.total, kTol) << rotulo.toStdString();
        EXPECT_NEAR(doc.GetTotalBruto(), c.total, kTol);
        EXPECT_NEAR(doc.GetSubtotal(), c.total, kTol);
        EXPECT_NEAR(doc.GetTotal(), c.total, kTol);
    }
}

TEST_F(DocFiscalTest, ItemDiscountByPercentage)
{
    doc.Abrir();
    TDFItem* item = Item(9.99L, 1);
    // 10 % of 9.99 is 0.999, which is cut to 0.99, not rounded to 1.00, so the net amount is 9.00.
    item->SetDesconto(10);
    EXPECT_NEAR(item->GetValorDesconto(), 0.99L, kTol);
    EXPECT_NEAR(item->GetDesconto(), 10.0L, kTol);
    EXPECT_NEAR(item->GetValorLiquido(), 9.00L, kTol);
    EXPECT_NEAR(doc.GetTotalDescontosItens(), 0.99L, kTol);
    EXPECT_NEAR(doc.GetSubtotal(), 9.00L, kTol);
    EXPECT_NEAR(doc.GetTotalBruto(), 9.99L, kTol);

    // Computed from the stored price and quantity, not from the rounded total.
    TDFItem* b = Item(1.35L, 0.5L);
    // The rule is switched after the item was added, and the total still follows it: 0.675 now
    // reads as 0.68. The full discount is cut from the same 0.675 to 0.67, so a 100 % discount
    // leaves a net amount of 0.01.
    doc.SetTruncar(false);
    b->SetDesconto(100);
    EXPECT_NEAR(b->GetValorDesconto(), 0.67L, kTol);
    EXPECT_NEAR(b->GetValorLiquido(), 0.01L, kTol);

    // The range has a very small margin: -0.000001 passes as zero, but 100.00005 is already
    // refused. The subtotal discount accepts that same 100.00005, so the two checks do not share
    // one limit.
    struct Caso { Extended p; bool aceito; };
    const Caso casos[] = {{-0.000001L, true}, {0, true}, {100, true}, {100.5L, false},
                          {-0.01L, false}, {100.00005L, false}};
    for (const auto& c : casos) {
        // Starting each case from 10 % makes a refused call visible as unchanged: both the
        // percentage and the 0.99 it produced must still be there.
        item->SetDesconto(10);
        const QString msg = MensagemDe<core::Exception>([&] { item->SetDesconto(c.p); });
        if (c.aceito) {
            EXPECT_EQ(msg, QString()) << static_cast<double>(c.p);
        } else {
            EXPECT_TRUE(msg.startsWith(QStringLiteral("Percentual inválido (0..100): "))) << msg.toStdString();
            EXPECT_NEAR(item->GetDesconto(), 10.0L, kTol); // refused: unchanged
            EXPECT_NEAR(item->GetValorDesconto(), 0.99L, kTol);
        }
    }
    // The message shows the refused percentage with two decimals and a decimal comma.
    EXPECT_EQ(MensagemDe<core::Exception>([&] { item->SetDesconto(100.5L); }),
              QStringLiteral("Percentual inválido (0..100): 100,50"));
}

TEST_F(DocFiscalTest, ItemDiscountByAmountIsBoundedByTheItemTotal)
{
    doc.Abrir();
    TDFItem* item = Item(5, 2); // total 10.00
    // The bounds are zero and the item's total of 10.00, with a margin smaller than a cent:
    // 10.00005 and -0.00005 pass, 10.01 and -0.01 do not. An accepted amount is stored uncut and
    // the percentage is derived from it, so 10.00005 over 10.00 gives 100.0005, beyond what the
    // percentage setter itself would take.
    struct Caso { Extended v; bool aceito; Extended perc; };
    const Caso casos[] = {
        {2, true, 20}, {10, true, 100}, {10.00005L, true, 100.0005L}, {0, true, 0},
        {10.01L, false, 0}, {-0.01L, false, 0}, {-0.00005L, true, -0.0005L},
    };
    for (const auto& c : casos) {
        // Goes back to zero before each case, so that a refused amount must leave both the amount
        // and the percentage at exactly zero.
        item->SetDesconto(0);
        const QString msg = MensagemDe<core::Exception>([&] { item->SetValorDesconto(c.v); });
        if (c.aceito) {
            EXPECT_EQ(msg, QString()) << static_cast<double>(c.v);
            EXPECT_NEAR(item->GetValorDesconto(), c.v, 1e-7L);
            EXPECT_NEAR(item->GetDesconto(), c.perc, 1e-7L);
        } else {
            EXPECT_FALSE(msg.isEmpty()) << static_cast<double>(c.v);
            EXPECT_EQ(item->GetValorDesconto(), 0.0L);
            EXPECT_EQ(item->GetDesconto(), 0.0L);
        }
    }
    EXPECT_EQ(MensagemDe<core::Exception>([&] { item->SetValorDesconto(10.01L); }),
              QStringLiteral("Valor do desconto inválido: 10,01"));
    item->SetValorDesconto(2);
    EXPECT_NEAR(item->GetValorLiquido(), 8.0L, kTol);

    // A zero total takes no discount but zero, and then the percentage is 0.
    TDFItem* gratis = Item(0, 1);
    EXPECT_THROW(gratis->SetValorDesconto(2), core::Exception);
    EXPECT_EQ(gratis->GetValorDesconto(), 0.0L);
    gratis->SetValorDesconto(0);
    EXPECT_EQ(gratis->GetDesconto(), 0.0L);
    // A percentage worked out as 0 / 0 would be NaN and would spread into each sum that includes
    // the item. The subtotal is checked to show that none got in.
    EXPECT_FALSE(std::isnan(static_cast<double>(doc.GetSubtotal())));

    // An item still being filled in is bounded by its own price and quantity.
    TDFItem solto(nullptr);
    solto.SetValorUnit(5);
    solto.SetQuant(2);
    // Detached, the item's total reads as zero, so a bound taken from that total would refuse any
    // discount here. The limit comes from 5 x 2 = 10.00 instead, which is why 2 passes and 10.01
    // does not.
    EXPECT_NO_THROW(solto.SetValorDesconto(2));
    EXPECT_NEAR(solto.GetValorDesconto(), 2.0L, kTol);
    EXPECT_EQ(solto.GetDesconto(), 0.0L); // no total outside a document
    EXPECT_THROW(solto.SetValorDesconto(10.01L), core::Exception);
}

TEST_F(DocFiscalTest, ProductTypeSetsTheTaxValues)
{
    doc.Abrir();
    doc.SetICMSLocal(18);
    doc.SetISSLocal(3);
    TDFItem* item = Item(1, 1);
    auto valor = [&](const char* nome) { return item->FindField(QLatin1String(nome))->Value(); };

    // Given a value other than zero beforehand, so the test can tell whether a change of type
    // resets it or leaves it alone.
    item->FindField(QStringLiteral("FatorReducao"))->SetAsFloat(0.5);
    // Type 2 copies the document's ISS rate and sets ICMS to zero. Type 0 does the reverse and
    // also resets FatorReducao. The document's rates must therefore be set before the type, as
    // they are here.
    item->SetTipoProduto(2);
    EXPECT_EQ(item->GetTipoProduto(), 2);
    EXPECT_EQ(valor("ISS").toDouble(), 3.0);
    EXPECT_EQ(valor("ICMS").toDouble(), 0.0);
    EXPECT_EQ(valor("FatorReducao").toDouble(), 0.5); // services leave it

    item->SetTipoProduto(0);
    EXPECT_EQ(valor("ICMS").toDouble(), 18.0);
    EXPECT_EQ(valor("ISS").toDouble(), 0.0);
    EXPECT_EQ(valor("FatorReducao").toDouble(), 0.0);

    item->SetTipoProduto(7); // other types leave the three values
    EXPECT_EQ(item->GetTipoProduto(), 7);
    EXPECT_EQ(valor("ICMS").toDouble(), 18.0);

    // The rate comes from the document, so a detached item has none to copy and its ICMS stays
    // null. An item that needs its rate must get its type after it joins the list.
    TDFItem solto(nullptr);
    solto.SetTipoProduto(0);
    EXPECT_TRUE(solto.FindField(QStringLiteral("ICMS"))->Value().isNull());
    EXPECT_EQ(solto.FindField(QStringLiteral("ISS"))->Value().toDouble(), 0.0);
    solto.SetTipoProduto(2);
    EXPECT_EQ(solto.FindField(QStringLiteral("ICMS"))->Value().toDouble(), 0.0);
}

TEST_F(DocFiscalTest, CancelledItemCountsOnlyInCountAndQuantity)
{
    VendaDeCem();
    // Its total of 50.00 and its 10 % discount must vanish from the sums below once it is
    // cancelled. It shares code A with the first item so that the quantity check can show both
    // being counted.
    TDFItem* c = Item(25, 2, QStringLiteral("A"));
    c->SetDesconto(10);
    c->SetCancelado(true);
    c->SetDescontoRateado(7); // kept as it is by the apportionment
    EXPECT_EQ(doc.Itens().Count(), 3);
    // One unit from the first item plus two from the cancelled one. Callers that want only the
    // quantity actually sold cannot use this sum as it is.
    EXPECT_NEAR(doc.Itens().SomaQuantidade(QStringLiteral("A")), 3.0L, kTol);
    EXPECT_EQ(doc.Itens().SomaQuantidade(QStringLiteral("a")), 0.0L); // exact code
    EXPECT_EQ(doc.Itens().SomaQuantidade(QStringLiteral("Z")), 0.0L);
    EXPECT_NEAR(doc.GetSubtotal(), 100.0L, kTol);
    EXPECT_NEAR(doc.GetTotalBruto(), 100.0L, kTol);
    EXPECT_EQ(doc.GetTotalDescontosItens(), 0.0L);
    EXPECT_NEAR(doc.GetTotalMercadorias(), 100.0L, kTol);

    // The discount is shared between the two live items alone, 6.00 and 4.00. Were the cancelled
    // item given a part, the shares in force would no longer add up to 10.00.
    doc.SetValorDesconto(10);
    EXPECT_NEAR(c->GetDescontoRateado(), 7.0L, kTol);
    EXPECT_NEAR(doc.Itens().GetItem(0)->GetDescontoRateado() + doc.Itens().GetItem(1)->GetDescontoRateado(),
                10.0L, kTol);

    // 100 - 10 leaves 90.00 to pay, so this payment settles the sale exactly.
    doc.Pagamentos().Adicionar(1, QStringLiteral("Dinheiro"), 90, 1);
    EXPECT_EQ(doc.Estado(), 5); // the cancelled 50.00 is not owed
}

// ---------------------------------------------------------------------------------------
// Subtotal discount and surcharge

TEST_F(DocFiscalTest, SubtotalDiscountByPercentage)
{
    doc.Abrir();
    Item(33.33L, 1);
    // 10 % of 33.33 is 3.333, cut to 3.33, so the total is 30.00.
    doc.SetPercDesconto(10);
    EXPECT_NEAR(doc.GetValorDesconto(), 3.33L, kTol);
    EXPECT_NEAR(doc.GetPercDesconto(), 10.0L, kTol);
    EXPECT_NEAR(doc.GetTotal(), 30.0L, kTol);
    EXPECT_EQ(doc.Itens().GetItem(0)->GetDescontoRateado(), 0.0L); // not shared out here

    // The upper limit lies between 100.00005, accepted here, and 100.0002, refused below. The
    // refused -1 in between must leave the accepted percentage in place.
    EXPECT_NO_THROW(doc.SetPercDesconto(100.00005L));
    EXPECT_EQ(MensagemDe<core::Exception>([&] { doc.SetPercDesconto(-1); }),
              QStringLiteral("Percentual inválido (0..100): -1,00"));
    EXPECT_NEAR(doc.GetPercDesconto(), 100.00005L, kTol);
    EXPECT_THROW(doc.SetPercDesconto(100.0002L), core::Exception);

    // The handler's amount stands, unrounded.
    Extended recebidoSubtotal = -1, recebidoPerc = -1, anterior = -1;
    // The handler replaces the built-in calculation. The amount is passed by reference and arrives
    // holding the discount in force, 33.33, not 5 % of the subtotal; what the handler leaves in it
    // is stored as it is, without a cut to cents.
    doc.OnCalcDesc = [&](TzvDocFiscal* d, Extended subtotal, Extended perc, Extended& valor) {
        EXPECT_EQ(d, &doc);
        recebidoSubtotal = subtotal;
        recebidoPerc = perc;
        anterior = valor;
        valor = 1.2345L;
    };
    doc.SetPercDesconto(5);
    EXPECT_NEAR(recebidoSubtotal, 33.33L, kTol);
    EXPECT_NEAR(recebidoPerc, 5.0L, kTol);
    EXPECT_NEAR(anterior, 33.33L, kTol);
    EXPECT_EQ(doc.GetValorDesconto(), 1.2345L);
}

TEST_F(DocFiscalTest, SubtotalDiscountByAmount)
{
    doc.Abrir();
    Item(20, 1);
    Item(13.33L, 1);
    doc.SetValorAcrescimo(0);
    // The limit includes the subtotal itself, 20 + 13.33 = 33.33, so a sale can be discounted down
    // to zero; one cent more is refused.
    doc.SetValorDesconto(33.33L); // exactly the subtotal
    EXPECT_NEAR(doc.GetTotal(), 0.0L, kTol);
    EXPECT_NEAR(doc.GetPercDesconto(), 100.0L, kTol);

    EXPECT_EQ(MensagemDe<core::Exception>([&] { doc.SetValorDesconto(33.34L); }),
              QStringLiteral("Valor do desconto inválido: 33,34"));
    EXPECT_THROW(doc.SetValorDesconto(-0.01L), core::Exception);
    EXPECT_NEAR(doc.GetValorDesconto(), 33.33L, kTol); // refused: unchanged

    // The percentage is taken over subtotal plus surcharge.
    doc.SetValorAcrescimo(6.67L);
    doc.SetValorDesconto(4);
    EXPECT_NEAR(doc.GetPercDesconto(), 10.0L, kTol);
    EXPECT_NEAR(doc.GetTotal(), 33.33L - 4 + 6.67L, kTol);
}

TEST_F(DocFiscalTest, PercentagesOverAZeroSubtotalAreZero)
{
    doc.Abrir();
    Item(0, 1);
    doc.SetValorDesconto(0);
    EXPECT_EQ(doc.GetPercDesconto(), 0.0L);
    // The surcharge counts in full in the total although no percentage can express it. The
    // percentage is held at zero instead of dividing by the zero subtotal.
    doc.SetValorAcrescimo(5);
    EXPECT_EQ(doc.GetPercAcrescimo(), 0.0L);
    EXPECT_NEAR(doc.GetTotal(), 5.0L, kTol);
}

TEST_F(DocFiscalTest, SubtotalSurcharge)
{
    doc.Abrir();
    Item(33.33L, 1);
    doc.SetPercAcrescimo(10);
    EXPECT_NEAR(doc.GetValorAcrescimo(), 3.33L, kTol);
    EXPECT_NEAR(doc.GetPercAcrescimo(), 10.0L, kTol);
    EXPECT_EQ(doc.Itens().GetItem(0)->GetAcrescimoRateado(), 0.0L); // not shared out here
    EXPECT_NEAR(doc.GetTotal(), 36.66L, kTol);

    // The amount is cut to zero cents, but the percentage is kept exactly as given, so a
    // percentage above zero does not imply an amount above zero.
    doc.SetPercAcrescimo(0.00005L);
    EXPECT_EQ(doc.GetValorAcrescimo(), 0.0L);
    EXPECT_EQ(doc.GetPercAcrescimo(), 0.00005L);

    // Set as an amount, the surcharge is not cut to cents, and unlike the percentage it is shared
    // out to the items at once. The goods total therefore carries the third decimal: 33.33 + 3.333
    // = 36.663.
    doc.SetValorAcrescimo(3.333L);
    EXPECT_NEAR(doc.GetPercAcrescimo(), 10.0L, 1e-6L);
    EXPECT_NEAR(doc.Itens().GetItem(0)->GetAcrescimoRateado(), 3.333L, kTol);
    EXPECT_NEAR(doc.GetTotalMercadorias(), 36.663L, kTol); // not rounded
}

TEST_F(DocFiscalTest, GoodsAndServicesSplitTheTotal)
{
    doc.Abrir();
    // The legend S marks a service; another legend, or none at all, counts as goods.
    Item(30, 1, QStringLiteral("P"), QStringLiteral("T1"));
    Item(20, 1, QStringLiteral("S1"), QStringLiteral("S"));
    Item(10, 1, QStringLiteral("P2"));
    doc.SetValorAcrescimo(6);
    doc.SetValorDesconto(3);
    // Of the 60.00 subtotal, 20.00 is services, one third: 2 of the surcharge and 1 of the
    // discount, giving 21.00. Goods take the other two thirds, 40 + 4 - 2 = 42.00, and together
    // they make the 63.00 total.
    EXPECT_NEAR(doc.GetTotalServicos(), 20 + 2 - 1, kTol);
    EXPECT_NEAR(doc.GetTotalMercadorias(), 40 + 4 - 2, kTol);
    EXPECT_NEAR(doc.GetTotalMercadorias() + doc.GetTotalServicos(), doc.GetTotal(), kTol);
}

// ---------------------------------------------------------------------------------------
// Apportionment

struct CasoRateio
{
    std::vector<Extended> liquidos; // list order
    // The amount to share. The test applies it once as discount and once as surcharge, so it must
    // not exceed the sum of the net amounts, or the discount would be refused.
    Extended valor;
    std::vector<Extended> partes;   // list order
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter in its
// output. Without it the structure would appear as raw bytes.
void PrintTo(const CasoRateio& c, std::ostream* os)
{
    *os << "liquidos";
    for (Extended v : c.liquidos)
        *os << ' ' << static_cast<double>(v);
    *os << ", valor " << static_cast<double>(c.valor);
}

// The fixture already derives from testing::Test, so only the parameter interface is added.
// Deriving from TestWithParam as well would bring in a second Test base.
class RateioTest : public DocFiscalTest, public ::testing::WithParamInterface<CasoRateio>
{
};

TEST_P(RateioTest, SharesLandOnTheItemTheSortPutsFirst)
{
    const CasoRateio& c = GetParam();
    doc.Abrir();
    for (Extended v : c.liquidos)
        Item(v, 1);
    // Both amounts are shared in proportion to the items' net amounts, which neither of them
    // changes, so the same expected parts hold for the two.
    doc.SetValorDesconto(c.valor);
    doc.SetValorAcrescimo(c.valor);
    Extended somaD = 0, somaA = 0;
    for (size_t i = 0; i < c.partes.size(); ++i) {
        TDFItem* item = doc.Itens().GetItem(static_cast<int>(i));
        EXPECT_NEAR(item->GetDescontoRateado(), c.partes[i], kTol) << "item " << i + 1;
        EXPECT_NEAR(item->GetAcrescimoRateado(), c.partes[i], kTol) << "item " << i + 1;
        somaD += item->GetDescontoRateado();
        somaA += item->GetAcrescimoRateado();
    }
    // Whatever the individual shares are, they must add up to the full amount; a cent lost here
    // would make the items disagree with the document.
    EXPECT_NEAR(somaD, c.valor, kTol);
    EXPECT_NEAR(somaA, c.valor, kTol);
}

// Each share is cut to cents and one item takes what is left. For 1.01 over 10, 10 and 5 the cuts
// give 0.40, 0.40 and 0.20, and the spare cent makes one of them 0.41. For 0.03 over four equal
// items each cut gives zero, so one item takes all three cents. Which of several equal items is
// chosen depends on the sort's own order, so another sorting method, even a correct one, can break
// these cases.
INSTANTIATE_TEST_SUITE_P(
    Exemplos, RateioTest,
    ::testing::Values(
        CasoRateio{{10, 10, 5}, 1.00L, {0.40L, 0.40L, 0.20L}},
        // The cent left over goes to the second item: the sort puts it first.
        CasoRateio{{10, 10, 5}, 1.01L, {0.40L, 0.41L, 0.20L}},
        // Four equal items: the sort leaves the third one first.
        CasoRateio{{10, 10, 10, 10}, 0.03L, {0, 0, 0.03L, 0}},
        CasoRateio{{5, 20, 20, 1}, 0.47L, {0.05L, 0.20L, 0.21L, 0.01L}},
        CasoRateio{{7}, 3.33L, {3.33L}}));

TEST_F(DocFiscalTest, ManySharesAddUpExactlyToTheDiscount)
{
    doc.Abrir();
    // Gives 97 different prices from 0.37 to 10.36 with quantities from 1 to 1.75, the same on
    // each run. The uneven amounts make nearly every share lose a fraction of a cent, so the
    // remainder is large enough to notice.
    for (int i = 0; i < 97; ++i)
        Item(0.37L + (i * 7919 % 1000) / 100.0L, 1 + (i % 4) * 0.25L);
    const Extended subtotal = doc.GetSubtotal();
    const Extended desconto = 123.47L;
    // A discount above the subtotal would be refused and the checks below would then mean nothing,
    // so the test stops here in that case.
    ASSERT_LT(desconto, subtotal);
    doc.SetValorDesconto(desconto);

    Extended soma = 0, maiorLiquido = 0;
    for (int i = 0; i < doc.Itens().Count(); ++i)
        maiorLiquido = std::max(maiorLiquido, doc.Itens().GetItem(i)->GetValorLiquido());
    const Extended razao = desconto / subtotal;
    int comResto = 0;
    for (int i = 0; i < doc.Itens().Count(); ++i) {
        TDFItem* item = doc.Itens().GetItem(i);
        const Extended parte = item->GetDescontoRateado();
        // Repeats the calculation expected of the document: the item's part by proportion, cut to
        // whole cents.
        const Extended proporcional = core::TruncTo(item->GetValorLiquido() * razao, -2);
        soma += parte;
        // The threshold lies between rounding noise and one cent, so only an item that received at
        // least an extra cent is counted.
        if (std::fabs(parte - proporcional) > 0.001L) {
            // Only one item takes what the cut to cents left over, and it is a largest one.
            ++comResto;
            EXPECT_NEAR(item->GetValorLiquido(), maiorLiquido, 0.0001L);
            EXPECT_GT(parte, proporcional);
        }
    }
    EXPECT_EQ(comResto, 1);
    EXPECT_NEAR(soma, desconto, kTol);
    EXPECT_NEAR(doc.GetTotal(), subtotal - desconto, kTol);
    // None of the items has a service legend, so the goods total must equal the document's total,
    // shares included.
    EXPECT_NEAR(doc.GetTotalMercadorias(), doc.GetTotal(), 1e-7L);
}

TEST_F(DocFiscalTest, ApportionmentOverAZeroSumGivesZeroShares)
{
    doc.Abrir();
    TDFItem* a = Item(0, 1);
    TDFItem* b = Item(0, 3);
    // Old shares are planted so that the zeros below prove the apportionment wrote to the items.
    // If it merely skipped a zero sum, the 4 would remain.
    a->SetDescontoRateado(4);
    b->SetAcrescimoRateado(4);
    doc.SetValorDesconto(0);
    doc.SetValorAcrescimo(2);
    EXPECT_EQ(a->GetDescontoRateado(), 0.0L);
    EXPECT_EQ(b->GetDescontoRateado(), 0.0L);
    EXPECT_EQ(a->GetAcrescimoRateado(), 0.0L);
    EXPECT_EQ(b->GetAcrescimoRateado(), 0.0L);
}

TEST_F(DocFiscalTest, ApportionmentDoesNotReorderTheSale)
{
    doc.Abrir();
    TDFItem* a = Item(1, 1);
    TDFItem* b = Item(5, 1);
    TDFItem* c = Item(3, 1);
    // The sharing works by size, yet the sale must keep the order of entry: the largest item is
    // the second one and has to stay there.
    doc.SetValorDesconto(0.9L);
    EXPECT_EQ(doc.Itens().GetItem(0), a);
    EXPECT_EQ(doc.Itens().GetItem(1), b);
    EXPECT_EQ(doc.Itens().GetItem(2), c);
}

// ---------------------------------------------------------------------------------------
// Events

TEST_F(DocFiscalTest, EventsOfAddingChangingAndRemovingItems)
{
    doc.Abrir();
    Gravar();
    // Filled while detached: nothing fires until it joins, and then it is whole.
    auto novo = std::make_unique<TDFItem>(nullptr);
    novo->SetCodigo(QStringLiteral("A"));
    novo->SetValorUnit(2);
    novo->SetQuant(1);
    TDFItem* a = doc.Itens().Adicionar(std::move(novo));
    EXPECT_EQ(eventos, QStringList({"ins:1:A", "total"}));

    eventos.clear();
    // Ten setters, and each must announce one change of total and nothing else. The two checks
    // belong together: the size shows there are no other events, the count shows that all ten are
    // totals.
    a->SetValorUnit(3);
    a->SetQuant(2);
    a->SetDesconto(10);
    a->SetValorDesconto(1);
    a->SetCancelado(true);
    a->SetCancelado(false);
    doc.SetPercDesconto(1);
    doc.SetValorDesconto(1);
    doc.SetValorAcrescimo(1);
    doc.SetPercAcrescimo(1);
    EXPECT_EQ(eventos.size(), 10);
    EXPECT_EQ(eventos.count(QStringLiteral("total")), 10);

    eventos.clear();
    // None of these values enters the total, so setting them stays silent. That includes the
    // shares, which the apportionment itself writes.
    a->SetCodigo(QStringLiteral("A"));
    a->SetDescricao(QStringLiteral("d"));
    a->SetTipoProduto(0);
    a->SetIsento(true);
    a->SetDescontoRateado(1);
    a->SetAcrescimoRateado(1);
    a->SetDadosItem(QStringLiteral("x"));
    EXPECT_TRUE(eventos.isEmpty());

    // Built with the list: it joins at once.
    TDFItem* b = new TDFItem(&doc.Itens());
    // The item joined inside its constructor, before it had a code, which is why the insertion
    // event shows an empty one. A handler that needs a complete item requires the detached way
    // used above.
    EXPECT_EQ(b->Lista(), &doc.Itens());
    EXPECT_EQ(eventos, QStringList({"ins:2:", "total"}));

    // The deletion event sees the item whole and still in its list.
    eventos.clear();
    TDFItems* listaNoEvento = nullptr;
    // Replaces the recording handler with one that also notes the item's list while the event
    // fires, since after the removal the item no longer has one.
    doc.OnItemDeletion = [&](TzvDocFiscal*, TDFItem* i) {
        listaNoEvento = i->Lista();
        eventos << QStringLiteral("del:%1:%2").arg(i->Numero()).arg(i->GetCodigo());
    };
    // Remover hands ownership back, so the item lives on in this pointer. That also keeps the
    // second removal below valid: the item still exists, it is just not in the list, and the
    // result is null.
    std::unique_ptr<TDFItem> fora = doc.Itens().Remover(a);
    EXPECT_EQ(eventos, QStringList({"del:1:A", "total"}));
    EXPECT_EQ(listaNoEvento, &doc.Itens());
    EXPECT_EQ(fora->Lista(), nullptr);
    EXPECT_EQ(doc.Itens().Remover(a), nullptr); // no longer there

    // Freeing an item that is in a list takes it out first.
    eventos.clear();
    // The destructor takes the item out of its list and fires the usual events; otherwise the list
    // would keep a pointer to freed memory. Code holding an item obtained from Remover can delete
    // it without this step.
    delete b;
    EXPECT_EQ(eventos, QStringList({"del:2:", "total"}));
    EXPECT_EQ(doc.Itens().Count(), 0);
}

TEST_F(DocFiscalTest, EmptyingTheListFreesTheLastItemFirst)
{
    doc.Abrir();
    Item(1, 1, QStringLiteral("A"));
    Item(1, 1, QStringLiteral("B"));
    Item(1, 1, QStringLiteral("C"));
    Gravar();
    // Items go one at a time from the end, and the total is announced after each, so a handler
    // sees the sale shrink in steps rather than vanish at once.
    doc.Itens().Limpar();
    EXPECT_EQ(eventos, QStringList({"del:3:C", "total", "del:2:B", "total", "del:1:A", "total"}));
}

TEST_F(DocFiscalTest, ListsWithoutADocumentNotifyNobody)
{
    TDFItems itens;
    auto item = std::make_unique<TDFItem>(nullptr);
    TDFItem* p = itens.Adicionar(std::move(item));
    p->SetCodigo(QStringLiteral("X"));
    p->SetQuant(2);
    EXPECT_EQ(p->Numero(), 1);
    // The total needs a document's rule and is zero here, while the sum of quantities needs none
    // and works as usual.
    EXPECT_EQ(p->GetValorTotal(), 0.0L);
    EXPECT_NEAR(itens.SomaQuantidade(QStringLiteral("X")), 2.0L, kTol);

    TItemsPgto pgtos;
    TItemPgto* a = pgtos.Adicionar(1, QStringLiteral("Dinheiro"), 0.333L, 1);
    pgtos.Adicionar(2, QStringLiteral("Cheque"), 0.333L, 1);
    // Without a document there is no rule for cents, so the sum keeps its third decimal: 0.666.
    EXPECT_EQ(pgtos.GetTotal(), 0.333L + 0.333L); // the plain sum
    EXPECT_EQ(a->Lista(), &pgtos);
}

TEST(DocFiscalDestructionTest, ItemsLeaveWithTheirEventsAndNoStateChangeFires)
{
    QStringList eventos;
    {
        // The inner block destroys the sale before the final check, while the list of events
        // outside it is still alive to receive what the destruction fires.
        TzvVenda venda;
        venda.Abrir();
        auto add = [&](const char* codigo) {
            auto i = std::make_unique<TDFItem>(nullptr);
            i->SetCodigo(QLatin1String(codigo));
            i->SetValorUnit(10);
            i->SetQuant(1);
            venda.Itens().Adicionar(std::move(i));
        };
        add("A");
        add("B");
        // A partial payment, 5 of 20.00, is what makes the test meaningful: as the items leave,
        // the total drops to zero and the payment would cover it, yet no state event may fire
        // during destruction.
        venda.Pagamentos().Adicionar(1, QStringLiteral("Dinheiro"), 5, 1);
        ASSERT_EQ(venda.Estado(), 3);
        venda.OnItemDeletion = [&](TzvDocFiscal* d, TDFItem* i) {
            eventos << QStringLiteral("del:%1").arg(i->GetCodigo());
            EXPECT_EQ(d->Pagamentos().Count(), 1); // payments go after the items
        };
        venda.OnTotalChange = [&](TzvDocFiscal* d) { eventos << QStringLiteral("total:%1").arg(double(d->GetSubtotal())); };
        venda.OnStateChange = [&](TzvDocFiscal*) { eventos << QStringLiteral("estado"); };
    }
    // The last item leaves first, and each total is read after the removal: 20 falls to 10, then
    // to 0.
    EXPECT_EQ(eventos, QStringList({"del:B", "total:10", "del:A", "total:0"}));
}

// ---------------------------------------------------------------------------------------
// Payments and the payment state

TEST_F(DocFiscalTest, PaymentsRaiseTheStateUntilPaid)
{
    VendaDeCem();
    // With accumulation on, the second payment of form 1 would replace the first, and the sale
    // would stay at 50 of 100.
    doc.SetAcumularPgtos(false);
    Gravar();
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "50"));
    EXPECT_EQ(doc.Estado(), 3);
    EXPECT_EQ(eventos, QStringList({"estado:3"}));
    eventos.clear();
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "50"));
    EXPECT_EQ(doc.Estado(), 5);
    EXPECT_EQ(eventos, QStringList({"estado:1", "estado:5"})); // flag 2 cleared, then flag 4 set
    EXPECT_EQ(doc.Pagamentos().Count(), 2);
    EXPECT_NEAR(doc.Pagamentos().GetTotal(), 100.0L, kTol);
}

TEST_F(DocFiscalTest, PaymentsWithinTheToleranceOfTheTotalPay)
{
    for (bool truncar : {true, false}) {
        doc.Limpar();
        VendaDeCem();
        doc.SetTruncar(truncar);
        // The payment is 0.00005 short and still counts as full, while a whole cent short does
        // not. The margin absorbs rounding noise without forgiving real money, and it is the same
        // under both rules.
        doc.Pagamentos().Adicionar(1, QStringLiteral("Dinheiro"), 99.99995L, 1);
        EXPECT_EQ(doc.Estado(), 5) << truncar;
        doc.CancelarPagamentos();
        doc.Pagamentos().Adicionar(1, QStringLiteral("Dinheiro"), 99.99L, 1);
        EXPECT_EQ(doc.Estado(), 3) << truncar;
    }
}

TEST_F(DocFiscalTest, PaymentsTotalFollowsTheDocumentRule)
{
    struct Caso { bool truncar; Extended total; };
    for (const Caso& c : {Caso{true, 0.66L}, Caso{false, 0.67L}}) {
        doc.Limpar();
        doc.SetTruncar(c.truncar);
        // The payment keeps its fourth decimal and only the sum is brought to cents: 0.3355 + 0.33
        // = 0.6655 gives 0.66 when cut and 0.67 when rounded.
        doc.Pagamentos().Adicionar(1, QStringLiteral("a"), 0.3355L, 1);
        doc.Pagamentos().Adicionar(2, QStringLiteral("b"), 0.33L, 1);
        EXPECT_NEAR(doc.Pagamentos().GetTotal(), c.total, kTol) << c.truncar;
    }
}

TEST_F(DocFiscalTest, APaymentListAloneMovesTheFlagsButNeverFlagOne)
{
    Gravar();
    // Adding straight to the list does not require an open sale. With no items the total is zero,
    // so the payment covers it and only bit 4 remains.
    doc.Pagamentos().Adicionar(1, QStringLiteral("Dinheiro"), 10, 1);
    EXPECT_EQ(doc.Estado(), 4);
    // Read as bits: 2 goes on and off, 4 goes on, then 2 goes on and off again while 4 stays. Each
    // single change fires an event, so a handler must cope with short-lived states and not act on
    // the first value it sees.
    EXPECT_EQ(eventos, QStringList({"estado:2", "estado:0", "estado:4", "estado:6", "estado:4"}));
    eventos.clear();
    doc.Abrir(); // emptying the payments clears the flags before the sale opens
    EXPECT_EQ(eventos, QStringList({"estado:0", "estado:1"}));
}

TEST_F(DocFiscalTest, CancelarPagamentos)
{
    EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.CancelarPagamentos(); }),
              QStringLiteral("Operação inválida: não há uma venda aberta, no momento!"));
    VendaDeCem();
    // The open sale is checked before the payments, so an empty payment list gives a different
    // message once a sale is open.
    EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.CancelarPagamentos(); }),
              QStringLiteral("Operação inválida: não há pagamento a cancelar!"));
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "100"));
    ASSERT_EQ(doc.Estado(), 5);
    // Cancelling removes all payments and clears whichever payment bit is set, 4 here and 2
    // further down, but the items and the open sale remain.
    doc.CancelarPagamentos();
    EXPECT_EQ(doc.Estado(), 1);
    EXPECT_EQ(doc.Pagamentos().Count(), 0);
    EXPECT_EQ(doc.Itens().Count(), 2);
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "10"));
    ASSERT_EQ(doc.Estado(), 3);
    doc.CancelarPagamentos();
    EXPECT_EQ(doc.Estado(), 1);
}

TEST_F(DocFiscalTest, Fechar)
{
    EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.Fechar(); }),
              QStringLiteral("Operação inválida: não há uma venda aberta, no momento!"));
    VendaDeCem();
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "50"));
    ASSERT_EQ(doc.Estado(), 3);
    // An open sale that is only partly paid is refused with a message of its own, and nothing is
    // lost: the next payment builds on the 50 already there.
    EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.Fechar(); }),
              QStringLiteral("Operação inválida: Pagamento não realizado!"));

    // A different form is used on purpose, because with accumulation on a second payment of form 1
    // would replace the first instead of adding to it.
    doc.AdicionarPagamento(Pagamento("2", "Cheque", "50"));
    doc.SetValorAcrescimo(0);
    ASSERT_EQ(doc.Estado(), 5);
    TzvDocFiscal* recebido = nullptr;
    // The handler decides through the reference argument. Setting it to false stops the closing
    // without an exception and leaves the state, items and payments untouched, so the same sale
    // can be closed later.
    doc.OnFechar = [&](TzvDocFiscal* d, bool& pode) {
        recebido = d;
        pode = false;
    };
    doc.Fechar();
    EXPECT_EQ(recebido, &doc);
    EXPECT_EQ(doc.Estado(), 5);
    EXPECT_EQ(doc.Itens().Count(), 2);
    EXPECT_EQ(doc.Pagamentos().Count(), 2);

    doc.OnFechar = [](TzvDocFiscal*, bool& pode) { pode = true; };
    doc.Fechar();
    EXPECT_EQ(doc.Estado(), 0);
    EXPECT_EQ(doc.Itens().Count(), 0);
    EXPECT_EQ(doc.Pagamentos().Count(), 0);
}

TEST_F(DocFiscalTest, FecharWithoutHandlerCloses)
{
    VendaDeCem();
    doc.SetValorDesconto(10);
    // The discount leaves 90.00 to pay. With no handler set nothing can object, so closing goes
    // ahead and resets the document, discount included.
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "90"));
    ASSERT_EQ(doc.Estado(), 5);
    doc.Fechar();
    EXPECT_EQ(doc.Estado(), 0);
    EXPECT_EQ(doc.GetValorDesconto(), 0.0L);
    EXPECT_EQ(doc.GetPercDesconto(), 0.0L);
    EXPECT_EQ(doc.Itens().Count(), 0);
}

TEST_F(DocFiscalTest, AccumulatedPaymentsReplaceTheEarlierOneOfTheirForm)
{
    VendaDeCem();
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "20"));
    doc.AdicionarPagamento(Pagamento("2", "Cheque", "5"));
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "30"));
    ASSERT_EQ(doc.Pagamentos().Count(), 2);
    // The earlier payment is removed and the new one goes to the end, so the cheque moves to the
    // front. The amounts are not added together: form 1 holds 30, not 50.
    EXPECT_EQ(doc.Pagamentos().GetItem(0)->Codigo(), 2);
    EXPECT_EQ(doc.Pagamentos().LocalizarPorCodigo(1)->Valor(), 30.0L);
    EXPECT_EQ(doc.Pagamentos().LocalizarPorCodigo(3), nullptr);

    doc.SetAcumularPgtos(false);
    // With accumulation off, form 1 now appears twice: 30 + 5 + 10 = 45.00.
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "10"));
    EXPECT_EQ(doc.Pagamentos().Count(), 3);
    EXPECT_NEAR(doc.Pagamentos().GetTotal(), 45.0L, kTol);
}

TEST_F(DocFiscalTest, AdicionarPagamentoNeedsAnOpenSale)
{
    // The state is checked before the bundle, so even a null bundle is answered with the message
    // about the sale. With a sale open, the same null gets a message about the parameters.
    EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.AdicionarPagamento(nullptr); }),
              QStringLiteral("Operação inválida: não há uma venda aberta no momento"));
    EXPECT_EQ(doc.Pagamentos().Count(), 0);
}

TEST_F(DocFiscalTest, BundleChecksRunInOrderBeforeAnythingChanges)
{
    // Each case names the entry to remove, the description to send and the message expected. The
    // third lacks the amount and also has a blank description, and the description's message wins,
    // which fixes the order of the checks.
    struct Caso { const char* remover; const char* descricao; const char* msg; };
    const Caso casos[] = {
        {"Codigo", "Dinheiro", "Parâmetro não informado: Código da forma de pagamento"},
        {"Descricao", "Dinheiro", "Parâmetro não informado e/ou é inválido: Descrição da forma de pagamento"},
        {"Valor", " \t ", "Parâmetro não informado e/ou é inválido: Descrição da forma de pagamento"},
        {"", "", "Parâmetro não informado e/ou é inválido: Descrição da forma de pagamento"},
        {"Valor", "Dinheiro", "Parâmetro não informado: Valor do pagamento"},
        {"QtdeParcelas", "Dinheiro", "Parâmetro não informado: Quantidade de parcelas"},
    };
    VendaDeCem();
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "10"));
    for (const auto& c : casos) {
        // Uses form 1 like the payment already present, so a check that ran too late would show up
        // as the loss of that earlier payment.
        core::IBundlePtr b = Pagamento("1", QString::fromUtf8(c.descricao), "20");
        if (*c.remover)
            b->Remove(QLatin1String(c.remover));
        EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.AdicionarPagamento(b); }), QString::fromUtf8(c.msg));
        EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.Pagamentos().AdicionarDeParametros(b); }),
                  QString::fromUtf8(c.msg));
        ASSERT_EQ(doc.Pagamentos().Count(), 1) << c.msg; // the earlier payment of form 1 stays
        EXPECT_EQ(doc.Pagamentos().GetItem(0)->Valor(), 10.0L);
        EXPECT_EQ(doc.Estado(), 3);
    }
    EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.Pagamentos().AdicionarDeParametros(nullptr); }),
              QStringLiteral("Os parâmetros não foram informados"));
    EXPECT_EQ(MensagemDe<EDocFiscalError>([&] { doc.AdicionarPagamento(nullptr); }),
              QStringLiteral("Os parâmetros não foram informados"));
}

TEST_F(DocFiscalTest, ACodigoThatDoesNotConvertLeavesThePaymentsAsTheyWere)
{
    VendaDeCem();
    TItemPgto* anterior = doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "100"));
    ASSERT_EQ(doc.Estado(), 5);
    Gravar();
    // With accumulation on, a valid payment of form 1 would replace the one of 100. The code must
    // therefore be converted before the old payment is removed, or a bad code would cost the sale
    // its payment. The empty event list shows that the state did not even move for a moment.
    EXPECT_THROW(doc.AdicionarPagamento(Pagamento("um", "Dinheiro", "30")), core::EConvertError);
    EXPECT_THROW(doc.Pagamentos().AdicionarDeParametros(Pagamento("1,5", "Dinheiro", "30")), core::EConvertError);
    ASSERT_EQ(doc.Pagamentos().Count(), 1);
    EXPECT_EQ(doc.Pagamentos().GetItem(0), anterior);
    EXPECT_EQ(anterior->Valor(), 100.0L);
    EXPECT_EQ(doc.Estado(), 5);
    EXPECT_TRUE(eventos.isEmpty());
}

TEST_F(DocFiscalTest, PaymentFieldsAreReadFromTheBundleWithTheirDefaults)
{
    VendaDeCem();
    auto b = core::TBundle::Create();
    b->SetString(QStringLiteral("codigo"), QStringLiteral("7")); // names ignore case
    b->SetString(QStringLiteral("DESCRICAO"), QStringLiteral("Cartão  Débito"));
    // Only the code is strict. An amount, number of instalments or PosId that cannot be read falls
    // back to its default without an error: 0, 1 and -1 here.
    b->SetString(QStringLiteral("Valor"), QStringLiteral("abc"));
    b->SetString(QStringLiteral("QtdeParcelas"), QStringLiteral("x"));
    b->SetString(QStringLiteral("PosId"), QStringLiteral("?"));
    TItemPgto* p = doc.AdicionarPagamento(b);
    EXPECT_EQ(p->Lista(), &doc.Pagamentos());
    EXPECT_EQ(p->Codigo(), 7);
    EXPECT_EQ(p->Descricao(), QStringLiteral("Cartão  Débito"));
    EXPECT_EQ(p->Valor(), 0.0L);
    EXPECT_EQ(p->QtdeParcelas(), 1);
    EXPECT_EQ(p->PosId(), -1);
    EXPECT_EQ(p->IdPagamento(), QString());
    EXPECT_EQ(p->TransacaoId(), -1);
    // From a bundle, absent card codes become -1, whereas a payment built directly starts them at
    // 0. Code that looks for "no card" has to allow for both.
    EXPECT_EQ(p->CodAdmCartao(), -1);
    EXPECT_EQ(p->CodBandeiraCartao(), -1);
    EXPECT_EQ(p->ChaveRequisicaoVFPe(), QString());
    EXPECT_EQ(p->TipoCartao(), QString());
    EXPECT_EQ(p->PrazoPgtoCartao(), 1);
    EXPECT_EQ(p->PercTaxaADMCartao(), 0.0);
    EXPECT_EQ(p->TipoFinanciamento(), 0);
    EXPECT_EQ(p->DadosPgto(), QString());
    EXPECT_FALSE(p->Efetuado());

    // Numbers in the bundle use the decimal comma: "12,5" is read as 12.5 and, among the extra
    // entries, "2,75" as 2.75.
    auto c = Pagamento("3", "Crédito", "12,5", "3");
    const std::pair<const char*, const char*> extras[] = {
        {"PosId", "4"}, {"IdPagamento", "ID9"}, {"TransacaoId", "55"}, {"CodAdmCartao", "8"},
        {"CodBandeiraCartao", "2"}, {"ChaveRequisicaoVFPe", "K1"}, {"TipoCartao", "C"},
        {"PrazoPgtoCartao", "30"}, {"PercTaxaADMCartao", "2,75"}, {"TipoFinanciamento", "1"},
        {"DadosPgto", "a=b"},
    };
    for (const auto& [k, v] : extras)
        c->SetString(QLatin1String(k), QString::fromUtf8(v));
    TItemPgto* q = doc.Pagamentos().AdicionarDeParametros(c);
    EXPECT_EQ(q->Codigo(), 3);
    EXPECT_NEAR(q->Valor(), 12.5L, kTol);
    EXPECT_EQ(q->QtdeParcelas(), 3);
    EXPECT_EQ(q->PosId(), 4);
    EXPECT_EQ(q->IdPagamento(), QStringLiteral("ID9"));
    EXPECT_EQ(q->TransacaoId(), 55);
    EXPECT_EQ(q->CodAdmCartao(), 8);
    EXPECT_EQ(q->CodBandeiraCartao(), 2);
    EXPECT_EQ(q->ChaveRequisicaoVFPe(), QStringLiteral("K1"));
    EXPECT_EQ(q->TipoCartao(), QStringLiteral("C"));
    EXPECT_EQ(q->PrazoPgtoCartao(), 30);
    EXPECT_DOUBLE_EQ(q->PercTaxaADMCartao(), 2.75);
    EXPECT_EQ(q->TipoFinanciamento(), 1);
    EXPECT_EQ(q->DadosPgto(), QStringLiteral("a=b"));
}

TEST(ItemPgtoTest, DirectPaymentStartsWithItsInitialValues)
{
    TItemPgto p;
    EXPECT_EQ(p.Codigo(), 0);
    EXPECT_EQ(p.Valor(), 0.0L);
    EXPECT_EQ(p.QtdeParcelas(), 1);
    EXPECT_EQ(p.TransacaoId(), -1);
    EXPECT_EQ(p.PosId(), -1);
    EXPECT_EQ(p.CodAdmCartao(), 0);
    EXPECT_EQ(p.CodBandeiraCartao(), 0);
    EXPECT_EQ(p.PrazoPgtoCartao(), 1);
    EXPECT_EQ(p.TipoFinanciamento(), 0);
    EXPECT_FALSE(p.Efetuado());
    EXPECT_EQ(p.Lista(), nullptr);

    // A payment built with a list joins it and leaves it when freed.
    TzvDocFiscal doc;
    doc.Abrir();
    auto item = std::make_unique<TDFItem>(nullptr);
    item->SetValorUnit(10);
    item->SetQuant(1);
    doc.Itens().Adicionar(std::move(item));
    // The payment joins the list in its constructor, with an amount of zero, so the sale counts as
    // partly paid: 0 of 10.00.
    TItemPgto* q = new TItemPgto(&doc.Pagamentos());
    EXPECT_EQ(doc.Pagamentos().Count(), 1);
    EXPECT_EQ(doc.Estado(), 3);
    q->SetValor(10); // taken in at the next change of the list
    EXPECT_EQ(doc.Estado(), 3);
    // A payment of zero changes no amount, but adding it makes the document work out its state
    // again, and only then does the 10 set above count. Set the amount before the payment joins
    // when the state matters.
    doc.Pagamentos().Adicionar(2, QStringLiteral("x"), 0, 1);
    EXPECT_EQ(doc.Estado(), 5);
    // Freeing the payment removes it from the list and updates the state: only the zero payment is
    // left, so the sale is short again.
    delete q;
    EXPECT_EQ(doc.Pagamentos().Count(), 1);
    EXPECT_EQ(doc.Estado(), 3);
}

// A sale that was paid and then grew is no longer paid; one that shrinks back is again.
TEST_F(DocFiscalTest, TotalChangesAfterPaymentMoveThePaymentState)
{
    VendaDeCem();
    doc.AdicionarPagamento(Pagamento("1", "Dinheiro", "100"));
    ASSERT_EQ(doc.Estado(), 5);

    // The payment stays at 100 from here on and only the total moves. It is now 110.00, so the
    // sale is short; cancelling the extra item brings it back to 100.00.
    TDFItem* extra = Item(10, 1);
    EXPECT_EQ(doc.Estado(), 3);
    extra->SetCancelado(true);
    EXPECT_EQ(doc.Estado(), 5);
    extra->SetCancelado(false);
    EXPECT_EQ(doc.Estado(), 3);
    // 110 - 10 = 100.00, paid again. One cent of surcharge makes 100.01, which is enough to reopen
    // the debt.
    doc.SetValorDesconto(10);
    EXPECT_EQ(doc.Estado(), 5);
    doc.SetValorAcrescimo(0.01L);
    EXPECT_EQ(doc.Estado(), 3);
    doc.SetPercAcrescimo(0);
    EXPECT_EQ(doc.Estado(), 5);
    // The total is now 111 - 10 = 101.00. Discounting the extra item in full lowers it to 90.00,
    // and taking that discount away brings back 101.00.
    extra->SetValorUnit(11);
    EXPECT_EQ(doc.Estado(), 3);
    extra->SetDesconto(100);
    EXPECT_EQ(doc.Estado(), 5);
    extra->SetValorDesconto(0);
    EXPECT_EQ(doc.Estado(), 3);
    // A quantity of zero takes the item's 11.00 out just as a removal does, so the total is 90.00
    // and the payment exceeds it; paying too much still counts as paid.
    extra->SetQuant(0);
    EXPECT_EQ(doc.Estado(), 5);
    extra->SetQuant(1);
    doc.Itens().Remover(extra);
    EXPECT_EQ(doc.Estado(), 5);
    // Without the discount the two original items come to exactly 100.00, so the state holds. The
    // cent added next makes the sale short, and closing it is refused although it had been fully
    // paid before.
    doc.SetPercDesconto(0);
    EXPECT_EQ(doc.Estado(), 5);
    Item(0.01L, 1);
    EXPECT_EQ(doc.Estado(), 3);
    EXPECT_THROW(doc.Fechar(), EDocFiscalError);
}

TEST_F(DocFiscalTest, TotalChangesWithoutPaymentsLeaveTheStateAlone)
{
    doc.Abrir();
    Gravar();
    Item(10, 1);
    // The total changes twice, to 10.00 and then to 9.00, but with no payments there is nothing to
    // compare it with. The state stays at 1 and no state event fires.
    doc.SetValorDesconto(1);
    EXPECT_EQ(doc.Estado(), 1);
    EXPECT_EQ(eventos.filter(QStringLiteral("estado")).size(), 0);
}

} // namespace
