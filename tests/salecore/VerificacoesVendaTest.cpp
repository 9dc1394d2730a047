// The checks that choose how a sale closes, on a real database: a payment whose form may issue
// a picking list, an item covered by the till's stock sector, and every item with stock for
// the fiscal document (stock used up exactly by an item is enough).
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "../commerce/CommerceFixture.h"
#include "commerce/DocFiscal.h"
#include "commerce/Produtos.h"
#include "data/Config.h"
#include "platform/ContadoresSql.h"
#include "records/FormasPgto.h"
#include "salecore/VerificacoesVenda.h"

namespace {

using commerce::TDFItem;
using commerce::TzvVenda;

// An aggregate, so a case can be written as {"A", 5} and the item counts as not cancelled; a third
// value of true cancels it.
struct ItemVenda
{
    const char* codigo;
    double quant;
    bool cancelado = false;
};

class VerificacoesVendaTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa();
        ExecCommittedAll({
            // "A" 5 in the till's sector; "B" 2; "C" only in sector 2; "D" no stock row.
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO) values (1, 'A', '01', 'ARROZ')",
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO) values (2, 'B', '01', 'FEIJAO')",
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO) values (3, 'C', '01', 'MILHO')",
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO) values (4, 'D', '01', 'TRIGO')",
            // "E" a service: its stock row does not count. "Y" a stock row without a product.
            "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, TIPOPRODUTO) "
            "values (5, 'E', '01', 'FRETE', '2')",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('E', '01', 1, 10)",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('Y', '01', 1, 10)",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('A', '01', 1, 5)",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('B', '01', 1, 2)",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('C', '01', 2, 10)",
            // "A" of another company must not lend its stock.
            "insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('02', 'OUTRA')",
            "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('B', '02', 1, 100)",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, PODE_EMITIR_ROMANEIO) values ('01', 'DINHEIRO', 5, 'T')",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, PODE_EMITIR_ROMANEIO) values ('02', 'CARTAO', 17, 'F')",
            "insert into FORMAS_PGTO (CODIGO, DESCRICAO, FLAGS, PODE_EMITIR_ROMANEIO) values ('12', 'BOLETO', 9, 'T')",
        });
        // Created only after the company is open and the rows above are committed, and shared by
        // the checks of one test.
        m_produtos = std::make_shared<commerce::TProdutosHack>();
    }

    void TearDown() override
    {
        // Released before the base fixture's teardown. Left to the destructor, the module would
        // outlive what that teardown takes down, as googletest destroys the fixture after
        // TearDown.
        m_produtos.reset();
        CommerceFixture::TearDown();
    }

    // Builds an open sale in memory from codes alone, so a case may name a product that has no
    // row, such as "X". Items cost 10 each, and payments are given by the integer code of their
    // form.
    static std::unique_ptr<TzvVenda> Venda(const std::vector<ItemVenda>& itens, const std::vector<int>& pagamentos = {})
    {
        auto venda = std::make_unique<TzvVenda>();
        venda->Abrir();
        for (const ItemVenda& i : itens) {
            auto item = std::make_unique<TDFItem>(nullptr);
            item->SetCodigo(QLatin1String(i.codigo));
            item->SetValorUnit(10);
            item->SetQuant(i.quant);
            // The list takes ownership and the local pointer is empty after the move, so the item
            // is cancelled through the pointer returned here.
            TDFItem* adicionado = venda->Itens().Adicionar(std::move(item));
            if (i.cancelado)
                adicionado->SetCancelado(true);
        }
        for (int codigo : pagamentos)
            venda->Pagamentos().Adicionar(codigo, QStringLiteral("PGTO"), 1, 1);
        return venda;
    }

    std::shared_ptr<commerce::TProdutosHack> m_produtos;
};

// Both answers are taken from the same sale because they differ at the edges. The first needs one
// live item that the sector covers, so an empty or fully cancelled sale gives false. The second
// looks for a live item that is not covered, so the same sales give true.
TEST_P(VerificacoesVendaTest, StockOfTheTillSectorCoversItemsOrNot)
{
    struct Caso
    {
        const char* nome;
        std::vector<ItemVenda> itens;
        bool algumCoberto;   // TemItemComEstoqueSetor
        bool todosCobertos;  // TodosItensComEstoqueFiscal
    };
    // With A at 5 and B at 2, the sale of A 1 and B 3 gives true, then false: 1 fits in 5, but 3
    // exceeds 2. A code without a product row is never covered, yet does not block the second
    // answer, even when it has a stock row ("Y"). The service "E" counts as having no stock
    // despite its row of 10, so quantity 1 fails and 0 passes.
    const std::vector<Caso> casos = {
        {"sem itens", {}, false, true},
        {"estoque usado exatamente", {{"A", 5}}, true, true},
        {"um milesimo alem do estoque", {{"A", 5.001}}, false, false},
        {"um coberto, outro alem", {{"A", 1}, {"B", 3}}, true, false},
        {"so o setor 2 tem estoque", {{"C", 1}}, false, false},
        {"sem linha de estoque", {{"D", 1}}, false, false},
        {"o item sem estoque cancelado", {{"B", 3, true}, {"A", 1}}, true, true},
        {"todos cancelados", {{"A", 1, true}}, false, true},
        {"produto inexistente passa", {{"X", 1}}, false, true},
        {"inexistente e coberto", {{"X", 1}, {"A", 2}}, true, true},
        {"estoque de outra empresa nao conta", {{"B", 2.5}}, false, false},
        {"servico com linha de estoque", {{"E", 1}}, false, false},
        {"servico sem quantidade", {{"E", 0}}, true, true},
        {"linha de estoque sem produto", {{"Y", 1}}, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto venda = Venda(c.itens);
        EXPECT_EQ(salecore::TemItemComEstoqueSetor(*venda, *m_produtos), c.algumCoberto);
        EXPECT_EQ(salecore::TodosItensComEstoqueFiscal(*venda, *m_produtos, data::Config()), c.todosCobertos);
    }
}

// Thirty items alternate between two codes, each asking for 6 against stocks of 5 and 2, so none
// can be covered. The statement count must depend neither on the number of items nor on the number
// of distinct codes.
TEST_P(VerificacoesVendaTest, ItemsTheStockCannotCoverAreRuledOutWithoutReadingTheirProducts)
{
    std::vector<ItemVenda> itens;
    for (int i = 0; i < 30; ++i)
        itens.push_back({i % 2 ? "A" : "B", 6});
    const auto venda = Venda(itens);
    // Taken after the sale is built, so that only the statements of the check itself are in the
    // difference.
    const platform::TContagemSql antes = platform::ContadoresSql().Agora();
    EXPECT_FALSE(salecore::TemItemComEstoqueSetor(*venda, *m_produtos));
    // The sector's stock of the sale's codes in one statement, and no product row.
    EXPECT_EQ((platform::ContadoresSql().Agora() - antes).execucoes, 1u);
}

// The sale is one unit of A against a stock of 5, so stock alone would give true in every round.
// Only table 1 turns the answer to false; null, 0 and 2 leave it to the stock.
TEST_P(VerificacoesVendaTest, CouponPriceTableOneNeverIssuesDirectly)
{
    const auto venda = Venda({{"A", 1}});
    struct Caso
    {
        const char* tabela;
        bool todosCobertos;
    };
    for (const Caso& c : {Caso{"null", true}, Caso{"1", false}, Caso{"2", true}, Caso{"0", true}}) {
        SCOPED_TRACE(c.tabela);
        // The text goes into the statement without quotes, so "null" becomes an SQL null and the
        // others become numbers.
        ExecCommitted(QStringLiteral("update TABPARAM set TABELA_PRECO_CUPOM = %1 where ACODEMPRESA = '01'")
                          .arg(QLatin1String(c.tabela)));
        // The update goes straight to the table, so the configuration is reloaded before the check
        // reads the parameter from it.
        data::Config().Recarregar();
        EXPECT_EQ(salecore::TodosItensComEstoqueFiscal(*venda, *m_produtos, data::Config()), c.todosCobertos);
    }
}

// The sale holds an integer code and the table a two-character one, so 1 must find '01' while 12
// is used as it is. One allowed form is enough: with 2 and 1, '02' says 'F' and '01' says 'T',
// which gives true. A code without a row gives false, not an error.
TEST_P(VerificacoesVendaTest, PaymentWhoseFormMayIssueAPickingList)
{
    struct Caso
    {
        const char* nome;
        std::vector<int> pagamentos;
        bool esperado;
    };
    const std::vector<Caso> casos = {
        {"sem pagamentos", {}, false},
        {"forma que nao emite romaneio", {2}, false},
        {"codigo 1 e a forma \"01\"", {1}, true},
        {"codigo de dois digitos", {12}, true},
        {"a segunda forma emite", {2, 1}, true},
        {"forma inexistente", {7}, false},
    };
    // One forms object serves every case in turn. Code 7 comes right after a case that ended on
    // the allowed form '01', so a failed lookup must not answer from the form found before it.
    records::TFormasPgto formas;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto venda = Venda({{"A", 1}}, c.pagamentos);
        EXPECT_EQ(salecore::TemPagamentoRomaneio(*venda, formas), c.esperado);
    }
}

// The TEST_P bodies above run only through this line, once for each backend in the list, with the
// backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Db, VerificacoesVendaTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
