// The ledger of a sale on a real database (embedded, and through the server): the revenue
// postings of the document's transaction, the postings the payments add afterwards, the
// transaction found again for a resumed closing, and the reversal of a cancelled document.
#include <gtest/gtest.h>
#include <memory>

#include "ServicosEstoqueFixture.h"
#include "commerce/DocFiscal.h"
#include "salecore/ContabilidadeVendaPadrao.h"
#include "tests/TestUtil.h"

namespace {

using core::DateTime;
using core::Variant;
using testutil::S;

const DateTime kVenda = DateTime::encodeDateTime(2025, 3, 20, 10, 30, 0, 0);

// Expected postings are written as "debit>credit=value|flag": a plain posting ends in N, a
// reversed one in C, and one made through an account number in "-". SetUp leaves an empty, open
// sale, so a test with a single sale can add items straight away.
class ContabilidadeVendaPadraoTest : public ServicosEstoqueFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the company parameter and the chart of
        // accounts below are written through what it prepares.
        ServicosEstoqueFixture::SetUp();
        Empresa(QStringLiteral("COD_CLIENTE"), QStringLiteral("4"));
        PlanoDeContas();
        NovaVenda();
    }

    // Replacing the pointer destroys the former sale with its items, so totals from one case never
    // add to the next. Pointers to old items must not be kept across this call.
    void NovaVenda()
    {
        m_venda = std::make_unique<commerce::TzvVenda>();
        m_venda->Abrir();
    }

    void Item(const char* legenda, double preco, double quant, bool cancelado = false)
    {
        auto i = std::make_unique<commerce::TDFItem>(nullptr);
        // The count is read before the item is added, so the first item is P1 and the second P2.
        i->SetCodigo(QStringLiteral("P%1").arg(m_venda->Itens().Count() + 1));
        i->SetLegenda(QLatin1String(legenda));
        i->SetValorUnit(preco);
        i->SetQuant(quant);
        // The list takes ownership here and leaves i empty, so the cancellation below has to go
        // through the returned pointer.
        commerce::TDFItem* item = m_venda->Itens().Adicionar(std::move(i));
        if (cancelado)
            item->SetCancelado(true);
    }

    std::unique_ptr<commerce::TzvVenda> m_venda;
};

PDV_DB_BACKENDS(ContabilidadeVendaPadraoTest);

TEST_P(ContabilidadeVendaPadraoTest, RevenueIsPostedAsServicesAndGoods)
{
    struct Caso
    {
        const char* nome;
        std::vector<std::tuple<const char*, double, bool>> itens; // legend, total, cancelled
        QStringList lancamentos;
    };
    // Legend S is summed into 4.1.03 and T and F together into 4.1.02, one row per account with
    // services first: 30 + 12.5 gives 42.50, and 20 + 5 gives 25.00. The cancelled service of 30
    // leaves no row at all, not a row of zero.
    const std::vector<Caso> casos = {
        {"only services", {{"S", 30, false}, {"S", 12.5, false}}, {"1.1.01.01>4.1.03=42.50|N"}},
        {"services and goods", {{"S", 30, false}, {"T", 20, false}, {"F", 5, false}},
         {"1.1.01.01>4.1.03=30.00|N", "1.1.01.01>4.1.02=25.00|N"}},
        {"cancelled items left out", {{"T", 20, false}, {"S", 30, true}}, {"1.1.01.01>4.1.02=20.00|N"}},
    };
    int nota = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        NovaVenda();
        // The quantity is fixed at 1, so the price given in the case is also the item's total.
        for (const auto& [legenda, total, cancelado] : c.itens)
            Item(legenda, total, 1, cancelado);
        // A new note number per case (101, 102, 103) lets the query below see that case's rows
        // alone, with no clean-up in between.
        ++nota;
        auto t = salecore::GerarTransacaoContabilVenda(*m_venda, Variant(nota), Variant::null(), kVenda,
                                                   QStringLiteral("NFC-e 000000123"));
        ASSERT_TRUE(t);
        // A positive row id shows that generating the revenue has already written the transaction.
        EXPECT_GT(t->GetRowId(), 0);
        EXPECT_EQ(Lancamentos(QStringLiteral("t.nota_id = %1").arg(nota)), c.lancamentos);
    }
}

TEST_P(ContabilidadeVendaPadraoTest, PaymentsJoinTheStoredTransactionAndAResumedClosingFindsIt)
{
    Nota(7, QStringLiteral("000000123"));
    Confirmar();
    Item("T", 80, 1);
    auto t = salecore::GerarTransacaoContabilVenda(*m_venda, Variant(7), Variant::null(), kVenda, QStringLiteral("NFC-e 123"));
    t->Lancar(QStringLiteral("1.1.01.07"), QStringLiteral("4.1.02"), 30);
    t->LancarDaConta(1, QStringLiteral("1.1.01.07"), 30);

    EXPECT_EQ(Contar(QStringLiteral("contas_contabeis_trans")), 1);
    EXPECT_EQ(Lancamentos(), QStringList({"1.1.01.01>4.1.02=80.00|N", "1.1.01.07>4.1.02=30.00|N",
                                          "1.1.01.01>1.1.01.07=30.00|-"}));

    // A new object knows nothing of t, so it can reach the transaction only through the stored
    // note id.
    salecore::TContabilidadeVendaPadrao contabilidade;
    auto achada = contabilidade.LocalizarTransacaoContabil(7);
    ASSERT_TRUE(achada);
    achada->Lancar(QStringLiteral("1.1.01.01"), QStringLiteral("4.1.03"), 5);
    EXPECT_EQ(Contar(QStringLiteral("contas_contabeis_trans")), 1);
    EXPECT_EQ(Lancamentos().size(), 4);
    // A note that does not exist gives an empty pointer. A note that exists without a transaction
    // gives a usable object, as the next test shows.
    EXPECT_FALSE(contabilidade.LocalizarTransacaoContabil(999));
}

TEST_P(ContabilidadeVendaPadraoTest, ASaleWithoutRevenueWritesOnItsFirstPosting)
{
    Nota(8, QStringLiteral("000000124"));
    Confirmar();
    salecore::TContabilidadeVendaPadrao contabilidade;
    auto t = contabilidade.LocalizarTransacaoContabil(8);
    ASSERT_TRUE(t);
    // Locating alone must not write: the transaction row appears with the first posting, and the
    // second one reuses it.
    EXPECT_EQ(Contar(QStringLiteral("contas_contabeis_trans")), 0);
    t->Lancar(QStringLiteral("1.1.01.01"), QStringLiteral("4.1.02"), 10);
    t->Lancar(QStringLiteral("1.1.01.01"), QStringLiteral("4.1.02"), 11);
    EXPECT_EQ(Contar(QStringLiteral("contas_contabeis_trans where nota_id = 8")), 1);
    EXPECT_EQ(Lancamentos(), QStringList({"1.1.01.01>4.1.02=10.00|N", "1.1.01.01>4.1.02=11.00|N"}));
}

TEST_P(ContabilidadeVendaPadraoTest, ReversalDebitsTheRevenueOfTheOrderByTheCashRowsOnly)
{
    struct Caso
    {
        const char* tipoPedido; // none: no order
        const char* debito;
    };
    int nota = 30;
    // The order's type picks the revenue account to debit: S gives 4.1.03, while P and a sale
    // without an order give 4.1.02.
    for (const Caso& c : {Caso{"S", "4.1.03"}, Caso{"P", "4.1.02"}, Caso{nullptr, "4.1.02"}}) {
        SCOPED_TRACE(c.tipoPedido ? c.tipoPedido : "sem pedido");
        ++nota;
        const QString pedido = c.tipoPedido ? QString::number(nota + 100) : QStringLiteral("null");
        Nota(nota, QStringLiteral("000000%1").arg(nota), 1, QStringLiteral("null"), pedido);
        if (c.tipoPedido) {
            Pedido(nota + 100, nota);
            Exec(QStringLiteral("update pedidos set tipo = '%1', nota_id = %2 where id = %3")
                     .arg(QLatin1String(c.tipoPedido))
                     .arg(nota)
                     .arg(nota + 100));
        }
        // Form 00 pays 50 and form 03 pays 30. The reversal row below is 50.00, so the 30 is left
        // out and the document's total of 80 is not used.
        PagamentoNota(nota, "00", 50);
        PagamentoNota(nota, "03", 30);
        Confirmar();
        // The sale's own postings, marked cancelled by the reversal.
        NovaVenda();
        // The item is goods in all three cases, so the sale posts to 4.1.02 even under a service
        // order. The 4.1.03 debit of the first case can therefore come only from the order's type,
        // not from the original posting.
        Item("T", 80, 1);
        salecore::GerarTransacaoContabilVenda(*m_venda, Variant(nota),
                                          c.tipoPedido ? Variant(nota + 100) : Variant::null(), kVenda,
                                          QStringLiteral("NFC-e"));

        salecore::EstornarTransacaoContabil(nota, kVenda, 4);

        const QString condicao = QStringLiteral("t.nota_id = %1").arg(nota);
        // The original row keeps its accounts and value and changes its flag from N to C. The
        // reversal is an added row with revenue as debit and cash as credit, and it carries C as
        // well.
        EXPECT_EQ(Lancamentos(condicao),
                  QStringList({"1.1.01.01>4.1.02=80.00|C", QStringLiteral("%1>1.1.01.01=50.00|C").arg(QLatin1String(c.debito))}));
        // The filter on the CAN prefix keeps the sale's own description out of the result. The
        // blank at the end of the expected text is part of the stored value.
        EXPECT_EQ(S(Valor(QStringLiteral("select max(descricao) from contas_contabeis_trans where nota_id = %1 and "
                                         "descricao starting 'CAN'")
                              .arg(nota))
                        .toString()),
                  S(QStringLiteral("CAN CF 000000%1 ").arg(nota)));
    }
}

TEST_P(ContabilidadeVendaPadraoTest, OtherInstallationsPostNothing)
{
    Nota(40, QStringLiteral("000000040"));
    PagamentoNota(40, "00", 50);
    Confirmar();
    // The company still has code 4 from SetUp, so it is the 0 passed here that stops the reversal,
    // although the note has a cash payment to reverse.
    salecore::EstornarTransacaoContabil(40, kVenda, 0);
    EXPECT_EQ(Contar(QStringLiteral("contas_contabeis_trans")), 0);
}

} // namespace
