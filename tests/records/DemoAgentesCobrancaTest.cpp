// The demo collection agent (db/demo): the company's slip agent is an Itau agent of company
// "01" that issues slips printed at the sale's close, whose money account is the demo bank
// account and whose two instruction codes are the bank's.
#include <gtest/gtest.h>

#include "../platform/DemoDbTest.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace {

class DemoAgentesCobrancaTest : public dbtest::DemoDbTest
{
};

INSTANTIATE_TEST_SUITE_P(Db, DemoAgentesCobrancaTest, ::testing::Values(dbtest::Backends().front()),
                         dbtest::BackendName);

TEST_P(DemoAgentesCobrancaTest, AgenteDoBancoDemoComContaEInstrucoes)
{
    auto db = Connect();
    EXPECT_EQ(Linhas(*db, QStringLiteral(
                              "select a.acodempresa, a.acodbanco, b.adescricao, a.qtde_dig_nosso_numero, "
                              "a.emite_boleto, a.tipo_impressao_boleto, c.nome, i1.descricao, i2.descricao "
                              "from tabparam t "
                              "join agentes_cobranca a on a.codigo = t.agente_cobranca_emissao_boleto "
                              "join bancos b on b.acodbanco = a.acodbanco "
                              "join contas c on c.id = a.conta_agente_cob_id "
                              "join instrucoes_cobranca i1 on i1.codigo = a.cod_instr_cob1 and i1.acodbanco = a.acodbanco "
                              "join instrucoes_cobranca i2 on i2.codigo = a.cod_instr_cob2 and i2.acodbanco = a.acodbanco "
                              "where t.acodempresa = '01'")),
              (QList<QStringList>{{"01", "341", "Itaú Unibanco S.A.", "8", "T", "L", "BANCO - CONTA MOVIMENTO",
                                   "PROTESTAR", "NÃO PROTESTAR"}}));
    // Agents made later never collide with the demo one.
    EXPECT_EQ(Contar(*db, QStringLiteral("select count(*) from agentes_cobranca "
                                         "where codigo > gen_id(gen_agentes_cobranca_id, 0)")),
              0);
}

} // namespace
