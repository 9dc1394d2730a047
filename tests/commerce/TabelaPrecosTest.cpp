// The price reader over sp_get_precos_produto, on real databases: the seven columns, a
// code without a row, nulls, the row the schema's procedure picks, the reader in a session
// of its own across transactions, and the price each price-table kind selects.
#include <gtest/gtest.h>

#include "CommerceFixture.h"
#include "commerce/TabelaPrecos.h"
#include "core/CodeTables.h"
#include "tests/TestUtil.h"

namespace {

using core::TTipoTabelaPrecos;
using testutil::S;

class TabelaPrecosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
    }

    // A product row with its six prices (SQL literals, "null" allowed).
    void Produto(int id, const QString& codigo, const QString& empresa, const QString& precos)
    {
        ExecCommitted(QStringLiteral("insert into PRODUTOS (ID, ACODPRODUTO, ACODEMPRESA, ADESCRICAO, NPRECOVENDA, "
                                     "NPRECOVENDALIQ, NPRECO_A, NPRECO_B, NPRECOATACADO_AP, NPRECOATACADO_AV) "
                                     "values (%1, '%2', '%3', 'PRODUTO %1', %4)")
                          .arg(id)
                          .arg(codigo, empresa, precos));
    }

    commerce::ITabelaPrecosPtr NovaTabela() const
    {
        return commerce::TTabelaPrecos::Create(data::Connection().GetDatabase(),
                                               data::Connection().GetDefaultTransaction());
    }
};

PDV_DB_BACKENDS(TabelaPrecosTest);

TEST_P(TabelaPrecosTest, LocalizarLeAsSeteColunasEZeraAposUmCodigoSemLinha)
{
    Produto(1, "000123", "01", "19.99, 18.99, 17.5, 16.25, 15, 14.75");
    auto tabela = NovaTabela();
    ASSERT_TRUE(tabela->Localizar(QStringLiteral("000123")));
    EXPECT_EQ(tabela->GetPrecoVenda(), 19.99);
    EXPECT_EQ(tabela->GetPrecoVendaLiq(), 18.99);
    EXPECT_EQ(tabela->GetPrecoA(), 17.5);
    EXPECT_EQ(tabela->GetPrecoB(), 16.25);
    EXPECT_EQ(tabela->GetPrecoAtacadoAP(), 15.0);
    EXPECT_EQ(tabela->GetPrecoAtacadoAV(), 14.75);
    EXPECT_FALSE(tabela->GetETabela()); // the schema's prices come from the product's row
    EXPECT_EQ(tabela->GetPrecoVenda(), 19.99); // read as often as wanted

    // A code the procedure has no row for: false, and nothing of the product before.
    EXPECT_FALSE(tabela->Localizar(QStringLiteral("999999")));
    EXPECT_EQ(tabela->GetPrecoVenda(), 0.0);
    EXPECT_EQ(tabela->GetPrecoVendaLiq(), 0.0);
    EXPECT_EQ(tabela->GetPrecoA(), 0.0);
    EXPECT_EQ(tabela->GetPrecoB(), 0.0);
    EXPECT_EQ(tabela->GetPrecoAtacadoAP(), 0.0);
    EXPECT_EQ(tabela->GetPrecoAtacadoAV(), 0.0);
    EXPECT_FALSE(tabela->GetETabela());
    EXPECT_EQ(commerce::PrecoPorTipo(*tabela, TTipoTabelaPrecos::ttpVarejoAP), 0.0);

    EXPECT_TRUE(tabela->Localizar(QStringLiteral("000123")));
    EXPECT_EQ(tabela->GetPrecoAtacadoAV(), 14.75);
}

// Bodies a back office installs: nulls read as 0 and false, the flag as the Boolean it is.
TEST_P(TabelaPrecosTest, NulosLidosComoZeroEAFlagComoBooleano)
{
    ExecCommitted(QStringLiteral(
        "create or alter procedure sp_get_precos_produto (acodproduto varchar(20)) returns (nprecovenda double precision, "
        "nprecovendaliq double precision, npreco_a double precision, npreco_b double precision, "
        "nprecoatacado_ap double precision, nprecoatacado_av double precision, e_tabela boolean) as begin "
        "if (acodproduto = 'T') then begin nprecovenda = 9.9; e_tabela = true; end "
        "if (acodproduto <> 'X') then suspend; end"));
    auto tabela = NovaTabela();
    ASSERT_TRUE(tabela->Localizar(QStringLiteral("T")));
    EXPECT_EQ(tabela->GetPrecoVenda(), 9.9);
    EXPECT_EQ(tabela->GetPrecoVendaLiq(), 0.0);
    EXPECT_TRUE(tabela->GetETabela());
    ASSERT_TRUE(tabela->Localizar(QStringLiteral("N"))); // a row of nulls
    EXPECT_EQ(tabela->GetPrecoVenda(), 0.0);
    EXPECT_EQ(tabela->GetPrecoAtacadoAV(), 0.0);
    EXPECT_FALSE(tabela->GetETabela());
    EXPECT_FALSE(tabela->Localizar(QStringLiteral("X")));
}

// The schema's procedure is given no company: a code registered in several companies is
// priced from the row of the lowest company code.
TEST_P(TabelaPrecosTest, ProcedimentoDoEsquemaUsaALinhaDaMenorEmpresa)
{
    Produto(1, "000777", "02", "2, 2, 2, 2, 2, 2");
    Produto(2, "000777", "01", "1, 1, 1, 1, 1, 1");
    Produto(3, "000778", "03", "3, 3, 3, 3, 3, null");
    auto tabela = NovaTabela();
    ASSERT_TRUE(tabela->Localizar(QStringLiteral("000777")));
    EXPECT_EQ(tabela->GetPrecoVenda(), 1.0);
    ASSERT_TRUE(tabela->Localizar(QStringLiteral("000778")));
    EXPECT_EQ(tabela->GetPrecoVenda(), 3.0);
    EXPECT_EQ(tabela->GetPrecoAtacadoAV(), 0.0);
}

// On a session of its own: the transaction is started when needed, and the reader goes on
// after the transaction ends (the statement stays prepared, the row is kept).
TEST_P(TabelaPrecosTest, NumaSessaoPropriaAtravesDeTransacoes)
{
    Produto(1, "000123", "01", "19.99, 18.99, 17.5, 16.25, 15, 14.75");
    auto conexao = OpenOther();
    auto sessao = conexao->NewSession();
    {
        commerce::TTabelaPrecos tabela(sessao->GetDatabase(), sessao->GetTransaction());
        EXPECT_TRUE(sessao->GetTransaction()->InTransaction());
        ASSERT_TRUE(tabela.Localizar(QStringLiteral("000123")));
        sessao->Commit();
        EXPECT_EQ(tabela.GetPrecoVenda(), 19.99);

        ExecCommitted(QStringLiteral("update PRODUTOS set NPRECOVENDA = 21.5 where ACODPRODUTO = '000123'"));
        ASSERT_TRUE(tabela.Localizar(QStringLiteral("000123")));
        EXPECT_EQ(tabela.GetPrecoVenda(), 21.5);
        sessao->Commit();
    }
}

// Each kind selects one column; the transfer kind and any kind outside the list price
// like the retail instalment kind.
TEST_P(TabelaPrecosTest, PrecoPorTipoDeTabela)
{
    Produto(1, "000123", "01", "10, 11, 12, 13, 14, 15");
    auto tabela = NovaTabela();
    ASSERT_TRUE(tabela->Localizar(QStringLiteral("000123")));
    struct Caso
    {
        int tipo;
        const char* coluna;
        double preco;
    };
    const Caso casos[] = {
        {0, "nprecovendaliq", 11},   // ttpVarejoAV
        {1, "nprecovenda", 10},      // ttpVarejoAP
        {2, "npreco_a", 12},         // ttpPrecoA
        {3, "npreco_b", 13},         // ttpPrecoB
        {4, "nprecoatacado_av", 15}, // ttpAtacadoAV
        {5, "nprecoatacado_ap", 14}, // ttpAtacadoAP
        {6, "nprecovenda", 10},      // ttpTransferencia
        {7, "nprecovenda", 10},
        {-1, "nprecovenda", 10},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const auto tipo = static_cast<TTipoTabelaPrecos>(c.tipo);
        EXPECT_EQ(S(commerce::ColunaPrecoPorTipo(tipo)), c.coluna);
        EXPECT_EQ(commerce::PrecoPorTipo(*tabela, tipo), c.preco);
    }
}

} // namespace
