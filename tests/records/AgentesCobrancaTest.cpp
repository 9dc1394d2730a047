// The collection agents on real databases: the row read with the names of its bank and
// instruction codes (keys bound), a new agent's defaults and key, the slip-number counter
// committed in a transaction of its own, stations drawing numbers at once, and the bank of
// a bank code by exact match.
#include <gtest/gtest.h>

#include <QSet>
#include <thread>

#include "RecordsFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "records/AgentesCobranca.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using platform::TBancoBoleto;
using records::TAgentesCobranca;
using testutil::MessageOf;
using testutil::S;

class AgentesCobrancaTest : public RecordsFixture
{
protected:
    // A committed agent of company "01" at bank 341 with the counter given (SQL literal).
    void Agente(int codigo, const QString& nossoNumero, const QString& banco = QStringLiteral("341"))
    {
        ExecCommitted(QStringLiteral("insert into AGENTES_COBRANCA (CODIGO, ACODEMPRESA, NOME, ACODBANCO, AGENCIA, "
                                     "DIG_AGENCIA, CONTA, DIG_CONTA, CARTEIRA, COD_INSTR_COB1, COD_INSTR_COB2, "
                                     "DIAS_PROTESTO, TIPO_DIAS_PROTESTO, IMPRIMIR_MSG_PROTESTO_AUTO, NOSSO_NUMERO, "
                                     "QTDE_DIG_NOSSO_NUMERO, EMITE_BOLETO, TIPO_IMPRESSAO_BOLETO) values "
                                     "(%1, '01', 'AGENTE %1', '%2', '1234', '5', '67890', '1', '109', '09', '10', "
                                     "5, 1, 'T', %3, 8, 'T', 'L')")
                          .arg(codigo)
                          .arg(banco, nossoNumero));
    }

    QString NossoNumeroGravado(int codigo) const
    {
        return ValorGravado(QStringLiteral("select NOSSO_NUMERO from AGENTES_COBRANCA where CODIGO = %1").arg(codigo));
    }
};

PDV_DB_BACKENDS(AgentesCobrancaTest);

TEST_P(AgentesCobrancaTest, LocalizaComOsNomesDoBancoEDasInstrucoes)
{
    ExecCommittedAll({QStringLiteral("insert into BANCOS (ACODBANCO, ADESCRICAO) values ('341', 'ITAU')"),
                      QStringLiteral("insert into INSTRUCOES_COBRANCA values ('09', '341', 'PROTESTAR')"),
                      QStringLiteral("insert into INSTRUCOES_COBRANCA values ('10', '341', 'NAO PROTESTAR')"),
                      // Same code at another bank: the join must not pick it.
                      QStringLiteral("insert into INSTRUCOES_COBRANCA values ('09', '237', 'OUTRO BANCO')")});
    Agente(3, QStringLiteral("41"));
    TAgentesCobranca agentes;
    ASSERT_TRUE(agentes.Localizar(3));
    EXPECT_EQ(agentes.RecordCount(), 1);
    EXPECT_EQ(agentes.GetCodigo(), 3);
    EXPECT_EQ(S(agentes.GetACodBanco()), "341");
    EXPECT_EQ(S(agentes.GetAgencia() + u'-' + agentes.GetDigAgencia()), "1234-5");
    EXPECT_EQ(S(agentes.GetConta() + u'-' + agentes.GetDigConta()), "67890-1");
    EXPECT_EQ(S(agentes.GetCarteira()), "109");
    EXPECT_EQ(agentes.GetDiasProtesto(), 5);
    EXPECT_EQ(agentes.GetTipoDiasProtesto(), 1);
    EXPECT_EQ(agentes.GetQtdeDigNossoNumero(), 8);
    EXPECT_TRUE(agentes.GetEmiteBoleto());
    EXPECT_TRUE(agentes.GetImprimirMsgProtestoAuto());
    EXPECT_EQ(S(agentes.GetTipoImpressaoBoleto()), "L");
    EXPECT_EQ(S(agentes.GetFieldValue(QStringLiteral("NOME_BANCO")).toString()), "ITAU");
    EXPECT_EQ(S(agentes.GetFieldValue(QStringLiteral("DESCR_INSTR_COB1")).toString()), "PROTESTAR");
    EXPECT_EQ(S(agentes.GetFieldValue(QStringLiteral("DESCR_INSTR_COB2")).toString()), "NAO PROTESTAR");

    EXPECT_TRUE(agentes.Existe(3));
    EXPECT_TRUE(agentes.Existe(QStringLiteral("3")));
    // Keys are bound: text that would widen a pasted condition finds nothing.
    for (const Variant& chave : {Variant(4), Variant(QStringLiteral("3' or '1' = '1")), Variant::null(),
                                 Variant(QString())}) {
        EXPECT_FALSE(agentes.Existe(chave)) << S(chave.toString());
        EXPECT_FALSE(agentes.Localizar(chave)) << S(chave.toString());
    }
    Agente(4, QStringLiteral("0"));
    EXPECT_TRUE(agentes.AbrirTodos(QStringLiteral("a.codigo desc"), 0));
    EXPECT_EQ(agentes.GetCodigo(), 4);
    EXPECT_EQ(agentes.RecordCount(), 2);
}

// A new agent takes its defaults and its code from the generator; the row is written by the
// module's statements in the caller's transaction.
TEST_P(AgentesCobrancaTest, NovoAgenteComPadroesECodigoDoGerador)
{
    TAgentesCobranca agentes;
    agentes.Insert();
    agentes.SetFieldValue(QStringLiteral("NOME"), QStringLiteral("BRADESCO"));
    agentes.SetFieldValue(QStringLiteral("ACODBANCO"), QStringLiteral("237"));
    agentes.Save();
    const int codigo = agentes.GetCodigo();
    EXPECT_GT(codigo, 0);
    EXPECT_EQ(CommittedCount(QStringLiteral("AGENTES_COBRANCA")), 0);
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ACODEMPRESA, NOME, ACODBANCO, TIPO_DIAS_PROTESTO, "
                                           "IMPRIMIR_MSG_PROTESTO_AUTO, EMITE_BOLETO, TIPO_IMPRESSAO_BOLETO "
                                           "from AGENTES_COBRANCA where CODIGO = %1")
                                .arg(codigo)),
              QStringList{"01|BRADESCO|237|0|F|T|<null>"});

    ASSERT_TRUE(agentes.Localizar(codigo));
    agentes.Edit();
    agentes.SetFieldValue(QStringLiteral("QTDE_DIG_NOSSO_NUMERO"), 7);
    agentes.Save();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(S(ValorGravado(QStringLiteral("select QTDE_DIG_NOSSO_NUMERO from AGENTES_COBRANCA where CODIGO = %1")
                                 .arg(codigo))),
              "7");
}

// Installation 4 prints its slips through the back office ("F").
TEST_P(AgentesCobrancaTest, NovoAgenteDaInstalacao4ImprimeNaRetaguarda)
{
    data::FreeConfig();
    ExecCommitted(QStringLiteral("update TABPARAM set COD_CLIENTE = 4 where ACODEMPRESA = '01'"));
    data::CreateConfig(QStringLiteral("01"));
    TAgentesCobranca agentes;
    agentes.Insert();
    EXPECT_EQ(S(agentes.GetTipoImpressaoBoleto()), "F");
    agentes.Cancel();
}

TEST_P(AgentesCobrancaTest, ContadorDoNossoNumero)
{
    struct Caso
    {
        const char* inicial;
        int incremento;
        int esperado;
        const char* gravado;
    };
    const Caso casos[] = {
        {"41", 1, 42, "42"},
        {"41", 0, 41, "41"},
        {"41", 5, 46, "46"},
        {"null", 0, 0, "<null>"},
        // A counter never set starts from 0: adding to Null would hand out 0 for ever.
        {"null", 1, 1, "1"},
    };
    int codigo = 10;
    for (const Caso& c : casos) {
        Agente(++codigo, QString::fromUtf8(c.inicial));
        TAgentesCobranca agentes;
        ASSERT_TRUE(agentes.Localizar(codigo));
        Variant valor;
        agentes.IncrementarNossoNumero(c.incremento, valor);
        EXPECT_EQ(valor.toInt(), c.esperado) << c.inicial << " + " << c.incremento;
        EXPECT_EQ(S(NossoNumeroGravado(codigo)), c.gravado) << c.inicial << " + " << c.incremento;
    }
}

// The number is committed at once: the caller's rollback does not give it back, and the
// caller's open work does not hold the counter.
TEST_P(AgentesCobrancaTest, NumeroEntregueSobreviveAoRollbackDoChamador)
{
    Agente(1, QStringLiteral("41"));
    platform::TIBTransaction* padrao = data::Connection().GetDefaultTransaction();
    TAgentesCobranca agentes;
    ASSERT_TRUE(agentes.Localizar(1));
    ASSERT_TRUE(padrao->InTransaction());
    Variant valor;
    agentes.IncrementarNossoNumero(1, valor);
    EXPECT_EQ(valor.toInt(), 42);
    padrao->Rollback();
    EXPECT_EQ(S(NossoNumeroGravado(1)), "42");
    padrao->StartTransaction();
    agentes.IncrementarNossoNumero(1, valor);
    EXPECT_EQ(valor.toInt(), 43);
}

TEST_P(AgentesCobrancaTest, SemAgenteNaoEntregaNumero)
{
    TAgentesCobranca agentes;
    EXPECT_FALSE(agentes.Localizar(99));
    Variant valor = 7;
    EXPECT_EQ(S(MessageOf<core::ERecNotFoundError>([&] { agentes.IncrementarNossoNumero(1, valor); })),
              "Agente de cobrança não localizado");
    EXPECT_EQ(valor.toInt(), 7);
}

// A station holding the counter row (its own update not yet committed) makes a drawing
// station's nowait statement fail; the drawer waits and tries again, and gets the number
// after the holder's, never the same.
TEST_P(AgentesCobrancaTest, EsperaAEstacaoQueSeguraOContador)
{
    Agente(1, QStringLiteral("41"));
    auto outra = OpenOther();
    auto sessao = outra->NewSession();
    sessao->StartTransaction();
    auto comando = sessao->NewConsulta();
    comando->GetSQL().SetText(QStringLiteral("update AGENTES_COBRANCA set NOSSO_NUMERO = NOSSO_NUMERO + 1 "
                                             "where CODIGO = 1"));
    comando->Execute();
    comando.reset();
    std::thread libera([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        sessao->Commit();
    });
    TAgentesCobranca agentes;
    ASSERT_TRUE(agentes.Localizar(1));
    Variant valor;
    agentes.IncrementarNossoNumero(1, valor);
    libera.join();
    EXPECT_EQ(valor.toInt(), 43);
    EXPECT_EQ(S(NossoNumeroGravado(1)), "43");
}

// Stations, each on its own connection, draw numbers at the same time: none is handed out
// twice and none is lost.
TEST_P(AgentesCobrancaTest, EstacoesSimultaneasNuncaRepartemUmNumero)
{
    Agente(1, QStringLiteral("1000"));
    constexpr int kEstacoes = 4;
    constexpr int kNumeros = 25;
    std::vector<std::vector<int>> numeros(kEstacoes);
    std::vector<QString> erros(kEstacoes);
    std::vector<std::thread> estacoes;
    for (int e = 0; e < kEstacoes; ++e) {
        estacoes.emplace_back([&, e] {
            try {
                auto conexao = OpenOther();
                auto sessao = conexao->NewSession();
                sessao->StartTransaction();
                TAgentesCobranca agentes(sessao->GetDatabase(), sessao->GetTransaction());
                if (!agentes.Localizar(1))
                    throw core::Exception(QStringLiteral("agente 1 não encontrado"));
                for (int i = 0; i < kNumeros; ++i) {
                    Variant valor;
                    agentes.IncrementarNossoNumero(1, valor);
                    numeros[e].push_back(valor.toInt());
                }
                sessao->Rollback();
            } catch (const std::exception& ex) {
                erros[e] = QString::fromUtf8(ex.what());
            }
        });
    }
    for (std::thread& t : estacoes)
        t.join();
    QSet<int> todos;
    for (int e = 0; e < kEstacoes; ++e) {
        EXPECT_EQ(S(erros[e]), "") << e;
        EXPECT_EQ(numeros[e].size(), size_t(kNumeros)) << e;
        for (int n : numeros[e]) {
            EXPECT_FALSE(todos.contains(n)) << n;
            todos.insert(n);
        }
    }
    EXPECT_EQ(todos.size(), kEstacoes * kNumeros);
    EXPECT_EQ(S(NossoNumeroGravado(1)), std::to_string(1000 + kEstacoes * kNumeros));
    for (int n = 1001; n <= 1000 + kEstacoes * kNumeros; ++n)
        EXPECT_TRUE(todos.contains(n)) << n;
}

TEST(AgentesCobrancaBancos, TipoBancoPorCodigoExato)
{
    const std::pair<const char*, TBancoBoleto> casos[] = {
        {"001", TBancoBoleto::BancoDoBrasil}, {"004", TBancoBoleto::BancoDoNordeste}, {"021", TBancoBoleto::Banestes},
        {"033", TBancoBoleto::Santander},     {"353", TBancoBoleto::Santander},       {"008", TBancoBoleto::Santander},
        {"041", TBancoBoleto::Banrisul},      {"070", TBancoBoleto::BRB},             {"085", TBancoBoleto::Cecred},
        {"104", TBancoBoleto::CaixaEconomica}, {"237", TBancoBoleto::Bradesco},       {"341", TBancoBoleto::Itau},
        {"389", TBancoBoleto::Mercantil},     {"748", TBancoBoleto::Sicredi},         {"756", TBancoBoleto::Bancoob},
        {"399", TBancoBoleto::HSBC},          {"320", TBancoBoleto::BicBanco},        {"422", TBancoBoleto::Safra},
        {" 353 ", TBancoBoleto::Santander},
    };
    for (const auto& [codigo, banco] : casos)
        EXPECT_EQ(TAgentesCobranca::TipoBanco(QString::fromUtf8(codigo)), banco) << codigo;
    // Fragments of the Santander codes are no bank.
    for (const char* codigo : {"999", "", "53", "3,3", "033,353", "35", "0"}) {
        EXPECT_EQ(S(MessageOf<core::EValidationError>(
                      [&] { TAgentesCobranca::TipoBanco(QString::fromUtf8(codigo)); })),
                  "O sistema não da suporte para o banco informado: " + std::string(codigo))
            << codigo;
    }
}

} // namespace
