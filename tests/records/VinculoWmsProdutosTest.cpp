// The product register's WMS link end to end: a product saved through a client dataset
// reaches the WMS through the finance subsystem's goods-check service and the client.
#include <gtest/gtest.h>

#include "../commerce/CommerceFixture.h"
#include "WmsClientGravador.h"
#include "commerce/Produtos.h"
#include "data/Empresas.h"
#include "records/ContasContabeis.h"
#include "records/Servicos.h"

namespace {

using core::Variant;
using testwms::TWmsClientGravador;

// A product that already has its WMS id is in the database before each test, and the recorder
// stands in for the WMS client. Tests change the product through a client dataset and then read
// the calls recorded.
class VinculoWmsProdutosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        // The integration is switched on in the company's own row, with the address that the first
        // test expects to see in the client's settings.
        AbrirEmpresa(QStringLiteral("QTDEDIGCODPRODUTO, TEM_INTEGRACAO_WMS, USA_FOTOS_SERVIDOR_WMS, END_POINT_WMS, "
                                    "API_KEY_WMS"),
                     QStringLiteral("6, 'T', 'T', 'https://wms.loja/', 'segredo'"));
        // The stored product_id 'P-41' is what makes a later change an update of a known product
        // rather than a creation. Its code is also the highest one, from which the next is
        // counted.
        ExecCommitted(QStringLiteral(
            "insert into produtos (id, acodproduto, acodempresa, adescricao, areferencia, acodbarras, product_id, "
            "tipoproduto, alegendaaliquota, aposicaoaliquota) values (gen_id(produtos_idgen, 1), '000041', '01', "
            "'ARROZ', 'R41', '7890000000413', 'P-41', '1', 'F', '00')"));
        records::RegistrarServicos();
        // The registered creator holds the recorder only weakly. This member is what keeps it
        // alive, so the returned pointer must not be dropped.
        cliente = TWmsClientGravador::Registrar();
    }

    void TearDown() override
    {
        TWmsClientGravador::Remover();
        records::RemoverServicos();
        CommerceFixture::TearDown();
    }

    std::shared_ptr<TWmsClientGravador> cliente;
};

PDV_DB_BACKENDS(VinculoWmsProdutosTest);

TEST_P(VinculoWmsProdutosTest, ADescriptionChangeSendsAllFourCurrentTexts)
{
    commerce::TProdutos produtos;
    ASSERT_TRUE(produtos.AbrirTodos(QStringLiteral("acodproduto"), 0));
    data::TClientDataSet linhas;
    produtos.LigarClientDataSet(linhas);
    linhas.Open();
    linhas.Edit();
    // Only the description is edited, yet the call must carry the SKU, the part number and the
    // barcode as they stand.
    linhas.FieldByName(QStringLiteral("ADESCRICAO")).SetValue(Variant(QStringLiteral("ARROZ INTEGRAL")));
    linhas.Post();
    // Edits stay in the client dataset until this call, which is when the product is saved and the
    // WMS is told.
    linhas.ApplyUpdates();

    // A single call: the id is known, so there is no lookup by SKU first.
    ASSERT_EQ(cliente->Operacoes(), QStringList{QStringLiteral("AtualizarProduto")});
    EXPECT_EQ(cliente->chamadas[0].argumentos,
              (QStringList{"P-41", "000041", "ARROZ INTEGRAL", "R41", "7890000000413"}));
    // The service was made on the company's address and key.
    EXPECT_EQ(cliente->settings->GetString(QStringLiteral("server.end_point")), QStringLiteral("https://wms.loja/"));
}

TEST_P(VinculoWmsProdutosTest, ANewProductKeepsTheIdTheWmsGaveIt)
{
    commerce::TProdutos produtos;
    ASSERT_TRUE(produtos.AbrirTodos(QStringLiteral("acodproduto"), 0));
    data::TClientDataSet linhas;
    produtos.LigarClientDataSet(linhas);
    linhas.Open();
    linhas.Append();
    linhas.FieldByName(QStringLiteral("ADESCRICAO")).SetValue(Variant(QStringLiteral("FEIJAO")));
    linhas.FieldByName(QStringLiteral("AREFERENCIA")).SetValue(Variant(QStringLiteral("R42")));
    linhas.Post();
    linhas.ApplyUpdates();

    // The recorder answers the lookup with "not found" by default, so the creation follows. Its
    // answer "wms-prod-1" has to end up in the new row.
    ASSERT_EQ(cliente->Operacoes(), (QStringList{QStringLiteral("ObterProdutoPorSku"), QStringLiteral("CriarProduto")}));
    // Unpadded on this path: the highest code 41 plus one.
    EXPECT_EQ(cliente->chamadas[1].argumentos, (QStringList{"42", "FEIJAO", "R42", "42"}));
    produtos.GetTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("produtos where acodproduto = '42' and product_id = 'wms-prod-1'")), 1);
}

TEST_P(VinculoWmsProdutosTest, WithoutTheWmsClientNothingIsKept)
{
    // The creator registered by SetUp is taken away, so no client can be made for a company that
    // has the integration on.
    TWmsClientGravador::Remover();
    commerce::TProdutos produtos;
    ASSERT_TRUE(produtos.AbrirTodos(QStringLiteral("acodproduto"), 0));
    data::TClientDataSet linhas;
    produtos.LigarClientDataSet(linhas);
    linhas.Open();
    linhas.Edit();
    linhas.FieldByName(QStringLiteral("ADESCRICAO")).SetValue(Variant(QStringLiteral("ARROZ INTEGRAL")));
    linhas.Post();
    EXPECT_THROW(linhas.ApplyUpdates(), core::EValidationError);
    // The refused edit is not lost: it is still pending in the dataset.
    EXPECT_TRUE(linhas.UpdatesPending());
    // Committing anyway proves that the refused change left nothing in the transaction; the old
    // description must still be there.
    produtos.GetTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("produtos where acodproduto = '000041' and adescricao = 'ARROZ'")), 1);
}

} // namespace
