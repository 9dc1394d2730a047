// The demo registers (db/demo) agree with themselves and with the modules' checks: the 27
// states with their IBGE codes, the company's city and postal code, its banks, and NCM rows
// whose PIS and COFINS situations pass the NCM checks.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "commerce/NCM.h"
#include "core/Validadores.h"

namespace {

class DemoCadastrosTest : public dbtest::DemoDbTest
{
};

INSTANTIATE_TEST_SUITE_P(Db, DemoCadastrosTest, ::testing::Values(dbtest::Backends().front()), dbtest::BackendName);

TEST_P(DemoCadastrosTest, OsVinteESeteEstadosACidadeEOCepDaEmpresa)
{
    auto db = Connect();
    EXPECT_EQ(Contar(*db, "select count(*) from regioes"), 27);
    EXPECT_EQ(Contar(*db, "select count(distinct acoduf) from regioes where char_length(acoduf) = 2 "
                          "and anomeuf > ''"),
              27);
    EXPECT_EQ(Linhas(*db, "select acoduf from regioes where auf = 'SP'").value(0).value(0), "35");
    EXPECT_EQ(Linhas(*db, "select acoduf from regioes where auf = 'DF'").value(0).value(0), "53");

    // The company's city is registered under its state, and its postal code reaches it.
    EXPECT_EQ(Contar(*db, "select count(*) from cademp e join cidade c on c.cidade_cod_ibge = e.cod_municipio "
                          "join regioes r on r.auf = e.auf and cast(r.acoduf as integer) = c.uf_cod_ibge "
                          "where e.acodemp = '01' and c.cidade_descricao = e.acidade"),
              1);
    const QList<QStringList> cep = Linhas(
        *db, "select t.tipo || ' ' || c.alogradouro, b.bairro_descricao, cd.cidade_cod_ibge, c.auf "
             "from cademp e join ceps c on c.acep = e.acep "
             "left join bairro b on (c.bairro_id = b.bairro_id) left join tipos_lograd t on (c.tipo_id = t.id) "
             "left join cidade cd on (cd.cidade_cod_ibge = b.cidade_cod_ibge) where e.acodemp = '01'");
    ASSERT_EQ(cep.size(), 1);
    const QStringList empresa =
        Linhas(*db, "select aendereco, abairro, cod_municipio, auf from cademp where acodemp = '01'").value(0);
    EXPECT_EQ(cep.front(), empresa);
}

TEST_P(DemoCadastrosTest, BancosDaEmpresa)
{
    auto db = Connect();
    EXPECT_GE(Contar(*db, "select count(*) from bancos where acodempresa = '01'"), 3);
    EXPECT_EQ(Contar(*db, "select count(*) from bancos where char_length(acodbanco) <> 3 or adescricao is null "
                          "or char_length(adigitobanco) <> 1"),
              0);
}

TEST_P(DemoCadastrosTest, NcmsPassamAsChecagens)
{
    auto db = Connect();
    const QList<QStringList> linhas = Linhas(
        *db, "select codigo, codigo_cst_pis, codigo_cst_cofins, codigo_cst_pis_entrada, codigo_cst_cofins_entrada, "
             "perc_pis, perc_cofins, coalesce(nat_receita_pis, ''), coalesce(nat_receita_cofins, '') from tabela_ncm");
    ASSERT_GE(linhas.size(), 5);
    for (const QStringList& l : linhas) {
        const std::string codigo = l[0].toStdString();
        EXPECT_TRUE(core::TValidador::ValidarNCM(l[0])) << codigo;
        for (int i = 1; i <= 4; ++i)
            EXPECT_FALSE(l[i].trimmed().isEmpty()) << codigo << " coluna " << i;
        for (int i : {1, 2}) {
            if (commerce::TNCM::CstAliquotaZero(l[i])) {
                EXPECT_EQ(l[i + 4].toDouble(), 0.0) << codigo;
            }
            // Outside the list the revenue nature is emptied when saved; inside it is required.
            EXPECT_EQ(commerce::TNCM::CstExigeNaturezaReceita(l[i]), !l[i + 6].trimmed().isEmpty()) << codigo;
        }
    }
}

} // namespace
