// The stations module and the binding of a station row to the program, on real databases:
// the binding is committed at once in a transaction of its own and leaves the default
// transaction's work alone; ids reach the database as parameters.
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "core/Exceptions.h"
#include "data/Connection.h"
#include "shell/Estacoes.h"
#include "tests/TestUtil.h"

namespace {

using core::Variant;
using shell::TEstacoes;
using testutil::MessageOf;
using testutil::S;

const QString kEste = QStringLiteral("0F8E2A4C-1B3D-4E5F-9A7B-C6D5E4F3A2B1");
const QString kOutro = QStringLiteral("A1B2C3D4-E5F6-4789-ABCD-EF0123456789");
const QString kRecusa = QStringLiteral("Não é possível continuar. Só é permitido um executável de CAIXA por estação.");

class EstacoesTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        StartGlobal();
        ExecCommittedAll({"insert into ESTACOES (ID, NOME_DESC, SETOR_ID) values (1, 'CAIXA 1', 4)",
                          "insert into ESTACOES (ID, NOME_DESC, SETOR_ID) values (2, 'CAIXA 2', 4)",
                          "insert into ESTACOES (ID, NOME_DESC, SETOR_ID) values (7, 'BALCAO', 1)"});
    }

    QString Hash(int id) const
    {
        const QStringList linhas = CommittedRows(QStringLiteral("select hash from ESTACOES where ID = %1").arg(id));
        return linhas.isEmpty() ? QStringLiteral("<sem registro>") : linhas.first();
    }
};

PDV_DB_BACKENDS(EstacoesTest);

// Each case: the HASH stored before (an SQL literal), the station bound, what the binding
// raises and the HASH committed after.
TEST_P(EstacoesTest, VinculoDaEstacao)
{
    struct Caso
    {
        const char* nome;
        QString hashAntes;
        Variant estacao;
        QString erro;
        QString hashDepois;
    };
    const QList<Caso> casos = {
        {"null hash is bound", "null", 2, "<no exception>", kEste},
        {"empty hash counts as unbound", "''", 2, "<no exception>", kEste},
        {"blank hash counts as unbound", "'   '", 2, "<no exception>", kEste},
        {"same program passes", "'" + kEste + "'", 2, "<no exception>", kEste},
        {"another program is refused", "'" + kOutro + "'", 2, kRecusa, kOutro},
        {"station without a row", "null", 99, "<no exception>", "<null>"},
        {"Null station", "null", Variant::null(), "<no exception>", "<null>"},
        {"station id as text", "null", QStringLiteral("2"), "<no exception>", kEste},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ExecCommitted(QStringLiteral("update ESTACOES set HASH = %1 where ID = 2").arg(c.hashAntes));
        EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { TEstacoes::VincularEstacao(kEste, c.estacao); })),
                  S(c.erro));
        EXPECT_EQ(S(Hash(2)), S(c.hashDepois));
        EXPECT_EQ(S(Hash(1)), "<null>") << "no other station is touched";
    }
}

// The binding commits its own write at once and neither commits nor discards what the
// default transaction holds.
TEST_P(EstacoesTest, VinculoNaoMexeNaTransacaoPadrao)
{
    data::TConnection& conexao = data::Connection();
    data::IConnectionSessionPtr padrao = conexao.GetDefaultSession();
    auto consulta = padrao->NewConsulta();
    consulta->GetSQL().SetText(QStringLiteral("update ESTACOES set NOME_DESC = 'PENDENTE' where ID = 7"));
    consulta->Execute();

    TEstacoes::VincularEstacao(kEste, 1);
    EXPECT_EQ(S(Hash(1)), S(kEste)) << "committed at once";
    EXPECT_EQ(CommittedCount(QStringLiteral("ESTACOES where NOME_DESC = 'PENDENTE'")), 0);

    padrao->RollbackRetaining();
    EXPECT_EQ(S(Hash(1)), S(kEste));
    EXPECT_EQ(CommittedCount(QStringLiteral("ESTACOES where NOME_DESC = 'BALCAO'")), 1);
}

// Two programs starting on one station: the first binds, the second is refused even when
// it read the row before the first committed.
TEST_P(EstacoesTest, SegundoProgramaNaMesmaEstacaoERecusado)
{
    TEstacoes::VincularEstacao(kEste, 2);
    EXPECT_EQ(S(MessageOf<core::EValidationError>([&] { TEstacoes::VincularEstacao(kOutro, 2); })), S(kRecusa));
    EXPECT_EQ(S(Hash(2)), S(kEste));
    TEstacoes::VincularEstacao(kEste, 2); // the second start of the bound program
    EXPECT_EQ(S(Hash(2)), S(kEste));
}

TEST_P(EstacoesTest, LocalizarExisteEAbrirTodos)
{
    TEstacoes estacoes;
    ASSERT_TRUE(estacoes.Localizar(7));
    EXPECT_EQ(S(estacoes.FieldByName("NOME_DESC").AsString()), "BALCAO");
    EXPECT_EQ(estacoes.FieldByName("SETOR_ID").AsInteger(), 1);
    EXPECT_FALSE(estacoes.Localizar(8));
    EXPECT_FALSE(estacoes.Localizar(Variant::null()));
    EXPECT_FALSE(estacoes.Localizar(QStringLiteral("7 or 1=1")));

    struct Caso
    {
        Variant id;
        bool existe;
    };
    const QList<Caso> casos = {{1, true},           {QStringLiteral("7"), true},   {8, false},
                               {Variant::null(), false}, {Variant(), false},       {QStringLiteral("1' or '1'='1"), false},
                               {QStringLiteral("0 or 1=1"), false}};
    for (const Caso& c : casos)
        EXPECT_EQ(estacoes.Existe(c.id), c.existe) << S(c.id.toString());

    ASSERT_TRUE(estacoes.AbrirTodos(QStringLiteral("ID DESC"), 0));
    QList<int> ids;
    for (estacoes.First(); !estacoes.GetEof(); estacoes.Next())
        ids << estacoes.FieldByName("ID").AsInteger();
    EXPECT_EQ(ids, (QList<int>{7, 2, 1}));
    EXPECT_THROW(estacoes.AbrirTodos(QStringLiteral("ID; delete from ESTACOES"), 0), core::EArgumentoInvalido);
    EXPECT_EQ(CommittedCount(QStringLiteral("ESTACOES")), 3);
}

// The module writes a row through its own statements.
TEST_P(EstacoesTest, GravaUmaEstacaoPeloModulo)
{
    TEstacoes estacoes;
    ASSERT_TRUE(estacoes.Localizar(2));
    estacoes.Edit();
    estacoes.FieldByName("NOME_DESC").SetAsString(QStringLiteral("CAIXA RAPIDO"));
    estacoes.Save();
    estacoes.Insert();
    estacoes.FieldByName("ID").SetAsInteger(9);
    estacoes.FieldByName("NOME_DESC").SetAsString(QStringLiteral("NOVA"));
    estacoes.Save();
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedRows(QStringLiteral("select ID, NOME_DESC, SETOR_ID from ESTACOES where ID in (2, 9) order by ID")),
              (QStringList{"2|CAIXA RAPIDO|4", "9|NOVA|<null>"}));
}

} // namespace
