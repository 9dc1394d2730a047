// The coupon store's copy as the till reaches it: the registered generator keeps the picking
// list's prices without a price table and re-prices the lines from the one it is given.
#include <gtest/gtest.h>

#include "../nfe/NotasFixture.h"
#include "data/ComandoSql.h"
#include "shell/CuponsRomaneio.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;

// Seeds one product and a note with a single line of it, then calls the generator through the
// service registry and reads back the price of the copied line. The three prices differ, 10 on the
// line and 7 and 8 on the product, so the value read tells which source was used. The service is
// registered in SetUp after the rows are committed and removed in TearDown, so it does not stay
// registered for the tests that follow.
class GeradorCupomRomaneioTest : public NotasFixture
{
protected:
    void SetUp() override
    {
        NotasFixture::SetUp();
        ExecCommittedAll(
            {"insert into TABELA_NCM (CODIGO, PERC_PIS, PERC_COFINS) values ('11111111', 1, 1)",
             "insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDALIQ, NPRECOVENDA, "
             "CLASS_FISCAL) values (1, 'P', '01', 'PRODUTO', 7, 8, '11111111')",
             "insert into PRODUTOS_ESTOQUE (ACODPRODUTO, ACODEMPRESA, SETOR_ID, NESTOQATUAL) values ('P', '01', 1, 9)",
             "insert into MOVESTOQ (DIMPLANTACAO, ACODEMPRESA, ACODPRODUTO, NQTDEMOV, ATIPOMOV, SETOR_ID) values "
             "('2024-01-01', '01', 'P', 9, 'I', 1)",
             "insert into NOTAS (ID, MODELO, TIPO, ASTATUS, SESTACAO, ACODEMPRESA, DOCUMENTO, DVENDA, AUF, "
             "VALOR_CONTABIL) values (10, '00', 'S', 'E', 1, '01', '1', '2024-05-07', 'RJ', 10)",
             "insert into NOTAS_ITEMS (ID, NOTA_ID, ITEM_ID, ACODEMPRESA, ACODPRODUTO, NQTDE, NPRECO, NSUBTOTAL, "
             "NVALORLIQUIDO, VR_LIQ, ASTATUS, TRIBUTACAO) values "
             "(1000, 10, 1, '01', 'P', 1, 10, 10, 10, 10, 'E', 'T')"});
        shell::RegistrarGeradorCupomRomaneio();
    }

    void TearDown() override
    {
        core::RemoverServico(shell::kGeradorCupomRomaneio);
        NotasFixture::TearDown();
    }
};

PDV_DB_BACKENDS(GeradorCupomRomaneioTest);

TEST_P(GeradorCupomRomaneioTest, PricesOfTheListOrOfTheTableGiven)
{
    const auto gerador = core::ServicoOpcional(shell::kGeradorCupomRomaneio);
    // Both the lookup result and the callable it holds are tested, since the loop below
    // dereferences the first and calls the second.
    ASSERT_TRUE(gerador && *gerador);
    // price table (-1: none) → the line's price
    for (const auto& [tabela, preco] : std::vector<std::pair<int, double>>{{-1, 10}, {0, 7}, {1, 8}}) {
        SCOPED_TRACE(tabela);
        const auto cupom = (*gerador)(1, 10, tabela, false);
        ASSERT_TRUE(cupom);
        EXPECT_EQ(cupom->GetModelo(), QStringLiteral("59"));
        EXPECT_EQ(cupom->GetCupomId().toInt(), 10);
        // The copy's line is found by GetID, while GetCupomId above is the id of the seeded note,
        // 10. Table 0 takes the line from 10 to 7 (NPRECOVENDALIQ), table 1 to 8 (NPRECOVENDA).
        EXPECT_DOUBLE_EQ(data::ValorEscalar(data::Connection().GetDatabase(),
                                            data::Connection().GetDefaultTransaction(),
                                            QStringLiteral("select NPRECO from NOTAS_ITEMS where NOTA_ID = :id"),
                                            {{QStringLiteral("id"), Variant(cupom->GetID())}})
                             .toFloat(),
                         preco);
        // Undoes the copy, so the next price table starts again from the seeded rows.
        data::Connection().GetDefaultTransaction()->RollbackRetaining();
    }
}

} // namespace
