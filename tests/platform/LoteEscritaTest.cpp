#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "DbTestSupport.h"
#include "core/Exceptions.h"
#include "platform/ContadoresSql.h"
#include "platform/LoteEscrita.h"

using core::DateTime;
using core::Variant;
using platform::EDatabaseError;
using platform::ExecutarEscrita;
using platform::TIBSQL;
using platform::TIBTransaction;
using platform::TLoteEscrita;

namespace {

const QString kInsere = QStringLiteral(
    "insert into TESTE_TIPOS (ID, N_SMALLINT, N_INTEGER, N_BIGINT, N_NUMERIC, N_DECIMAL, N_NUMERIC_CURTO,\n"
    "  N_DOUBLE, T_CHAR, T_VARCHAR, D_DATE, D_TIME, D_TIMESTAMP, L_BOOLEAN)\n"
    "values (:ID, :N_SMALLINT, :N_INTEGER, :N_BIGINT, :N_NUMERIC, :N_DECIMAL, :N_NUMERIC_CURTO,\n"
    "  :N_DOUBLE, :T_CHAR, :T_VARCHAR, :D_DATE, :D_TIME, :D_TIMESTAMP, :L_BOOLEAN) -- :NAO_E_PARAMETRO");
// A name used twice, a literal holding what looks like markers, a comment at the end.
const QString kAtualiza = QStringLiteral(
    "update TESTE_TIPOS set N_INTEGER = N_INTEGER + :SOMA, T_CHAR = '?:NAO'\n"
    "where ID = :ID and N_INTEGER >= -:SOMA /* :NAO */");

class LoteEscritaTest : public dbtest::DbTransactionTest
{
public:
    // Values of every kind a block declares, made of `base` (the id when none).
    void Insere(int id, const QString& texto = {}, int base = -1)
    {
        const int n = base < 0 ? id : base;
        TIBSQL sql(m_db.get(), m_t.get());
        sql.SetSQL(kInsere);
        sql.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        sql.ParamByName(QStringLiteral("N_SMALLINT")).SetAsInteger(n % 300);
        sql.ParamByName(QStringLiteral("N_INTEGER")).SetAsInteger(n * 7);
        sql.ParamByName(QStringLiteral("N_BIGINT")).SetAsInt64(int64_t{5000000000} + n);
        sql.ParamByName(QStringLiteral("N_NUMERIC")).SetAsFloat(n * 1.15);
        sql.ParamByName(QStringLiteral("N_DECIMAL")).SetAsString(QStringLiteral("12.3456"));
        sql.ParamByName(QStringLiteral("N_NUMERIC_CURTO")).SetAsFloat(12.35);
        sql.ParamByName(QStringLiteral("N_DOUBLE")).SetAsFloat(n / 3.0);
        sql.ParamByName(QStringLiteral("T_CHAR")).SetAsString(QStringLiteral("ç%1").arg(n));
        sql.ParamByName(QStringLiteral("T_VARCHAR")).SetAsString(texto.isNull() ? QStringLiteral("Pão de açúcar %1").arg(n) : texto);
        sql.ParamByName(QStringLiteral("D_DATE")).SetAsDateTime(DateTime::encodeDate(2026, 12, 18));
        sql.ParamByName(QStringLiteral("D_TIME")).SetAsDateTime(DateTime::encodeTime(23, 59, 58, 120));
        sql.ParamByName(QStringLiteral("D_TIMESTAMP"))
            .SetAsDateTime(DateTime(DateTime::encodeDate(2026, 12, 18).value() + DateTime::encodeTime(0, 0, n % 60, 0).value()));
        if (n % 2)
            sql.ParamByName(QStringLiteral("L_BOOLEAN")).SetAsBoolean(n % 3 == 0);
        ExecutarEscrita(sql);
    }

    // The run of kAtualiza; `falha` is raised when it changes no row.
    void Atualiza(int id, int soma, const QString& falha = {})
    {
        TIBSQL sql(m_db.get(), m_t.get());
        sql.SetSQL(kAtualiza);
        sql.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        sql.ParamByName(QStringLiteral("SOMA")).SetAsInteger(soma);
        if (falha.isEmpty())
            ExecutarEscrita(sql);
        else
            ExecutarEscrita(sql, [falha] { throw core::Exception(falha); });
    }

    // Every column of the row, as text, read in the test's transaction.
    QString Linha(int id)
    {
        TIBSQL sql(m_db.get(), m_t.get());
        sql.SetSQL(QStringLiteral("select * from TESTE_TIPOS where ID = :ID"));
        sql.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        sql.ExecQuery();
        if (sql.Eof())
            return QStringLiteral("(nenhuma)");
        QString texto;
        for (int i = 1; i < sql.FieldCount(); ++i)
            texto += sql.Field(i).isNull() ? QStringLiteral("<null>|") : sql.Field(i).toString() + u'|';
        return texto;
    }

    int Contar(TIBTransaction& transaction)
    {
        TIBSQL sql(m_db.get(), &transaction);
        sql.SetSQL(QStringLiteral("select count(*) from TESTE_TIPOS"));
        sql.ExecQuery();
        return sql.Field(0).toInt();
    }

};

TEST_P(LoteEscritaTest, QueuedRunsWriteWhatRunsOneByOneWriteInAFewStatements)
{
    // The same rows, one by one (ids 1000+) and in a batch (ids 1 to 45).
    for (int id = 1; id <= 45; ++id) {
        Insere(1000 + id, {}, id);
        Atualiza(1000 + id, id);
    }
    const platform::TContagemSql antes = platform::ContadoresSql().Agora();
    {
        TLoteEscrita lote(m_t.get());
        for (int id = 1; id <= 45; ++id) {
            Insere(id);
            Atualiza(id, id);
        }
        // Embedded, where a statement costs no round trip, each runs at once.
        EXPECT_EQ((platform::ContadoresSql().Agora() - antes).execucoes, IsServer() ? 0u : 90u);
        lote.Enviar();
    }
    // Through a server the 90 runs go in blocks of 32, 32, 16 and 8; the last two, of two
    // texts, go alone.
    EXPECT_EQ((platform::ContadoresSql().Agora() - antes).execucoes, IsServer() ? 6u : 90u);
    for (int id = 1; id <= 45; ++id)
        ASSERT_EQ(Linha(id), Linha(1000 + id)) << id;
    EXPECT_TRUE(Linha(7).contains(QStringLiteral("Pão de açúcar 7|"))) << Linha(7).toStdString();
    EXPECT_TRUE(Linha(7).contains(QStringLiteral("|?:NAO")));

    // Runs of the same statements in the same order: every block's text was prepared the
    // first time.
    const platform::TContagemSql depois = platform::ContadoresSql().Agora();
    {
        TLoteEscrita lote(m_t.get());
        for (int id = 101; id <= 145; ++id) {
            Insere(id);
            Atualiza(id, 1);
        }
        lote.Enviar();
    }
    EXPECT_EQ((platform::ContadoresSql().Agora() - depois).preparos, 0u);
    EXPECT_TRUE(Linha(145).contains(QStringLiteral("Pão de açúcar 145|")));
}

TEST_P(LoteEscritaTest, AnotherStatementOrACommitSendsWhatWaitsAndARollbackDropsIt)
{
    {
        TLoteEscrita lote(m_t.get());
        Insere(1);
        Insere(2);
        Insere(3);
        // A read on the transaction sees the queued rows.
        EXPECT_EQ(Contar(*m_t), 3);
        Insere(4);
        Insere(5);
        // The batch ends without being sent, as when an error leaves it.
    }
    TIBTransaction outra(m_db.get());
    outra.StartTransaction();
    EXPECT_EQ(Contar(outra), 0);
    outra.Commit();
    m_t->Commit();
    outra.StartTransaction();
    EXPECT_EQ(Contar(outra), 5) << "the commit sent the two that waited";
    outra.Commit();

    m_t->StartTransaction();
    {
        TLoteEscrita lote(m_t.get());
        Insere(6);
        Insere(7);
    }
    m_t->Rollback();
    m_t->StartTransaction();
    EXPECT_EQ(Contar(*m_t), 5);
}

// What a failing run leaves is what it leaves when the runs go one by one: the runs before
// it written, its own error raised, the runs after it not run. Each row goes in and is then
// changed under a check, so that through a server the eight runs make one block.
TEST_P(LoteEscritaTest, AFailingRunRaisesItsOwnErrorAndStopsTheRunsAfterIt)
{
    struct Caso
    {
        const char* nome;
        std::function<void(LoteEscritaTest&)> falha; // the third pair of runs
        QString mensagem;
        bool terceiraLinha; // whether the third pair's row went in
    };
    const QString longo(61, u'x');
    const auto ok = QStringLiteral("nunca");
    const std::vector<Caso> casos{
        {"no row changed",
         [](LoteEscritaTest& t) {
             t.Insere(3);
             t.Atualiza(9999, 1, QStringLiteral("Nenhuma linha 9999"));
         },
         QStringLiteral("Nenhuma linha 9999"), true},
        {"the guard refuses",
         [](LoteEscritaTest& t) {
             t.Insere(3);
             t.Atualiza(3, -1000, QStringLiteral("Insuficiente"));
         },
         QStringLiteral("Insuficiente"), true},
        {"a duplicate key",
         [ok](LoteEscritaTest& t) {
             t.Insere(2);
             t.Atualiza(3, 5, ok);
         },
         QString(), false},
        {"a text too long",
         [longo, ok](LoteEscritaTest& t) {
             t.Insere(3, longo);
             t.Atualiza(3, 5, ok);
         },
         QString(), false},
    };
    m_t->Rollback();
    for (const Caso& caso : casos) {
        QString umPorUm;
        for (const bool emLote : {false, true}) {
            SCOPED_TRACE(std::string(caso.nome) + (emLote ? " in a batch" : " one by one"));
            m_t->StartTransaction();
            std::optional<TLoteEscrita> lote;
            if (emLote)
                lote.emplace(m_t.get());
            QString erro;
            try {
                Insere(1);
                Atualiza(1, 5, ok);
                Insere(2);
                Atualiza(2, 5, ok);
                caso.falha(*this);
                Insere(4);
                Atualiza(4, 5, ok);
                if (lote)
                    lote->Enviar();
            } catch (const core::Exception& e) {
                erro = e.message();
            }
            lote.reset();
            if (caso.mensagem.isEmpty())
                EXPECT_FALSE(erro.isEmpty());
            else
                EXPECT_EQ(erro, caso.mensagem);
            EXPECT_TRUE(Linha(1).startsWith(QStringLiteral("1|12|"))) << Linha(1).toStdString();
            EXPECT_TRUE(Linha(2).startsWith(QStringLiteral("2|19|"))) << Linha(2).toStdString();
            EXPECT_EQ(Linha(3) != QStringLiteral("(nenhuma)"), caso.terceiraLinha);
            EXPECT_EQ(Linha(4), QStringLiteral("(nenhuma)"));
            m_t->Rollback();
            // Both ways raise the same text.
            if (!emLote)
                umPorUm = erro;
            else
                EXPECT_EQ(erro, umPorUm);
        }
    }
}

// Runs of texts with no pattern go one by one: each mix of texts would otherwise be a new
// block to prepare.
TEST_P(LoteEscritaTest, RunsOfUnrelatedTextsGoAlone)
{
    Insere(1);
    const platform::TContagemSql antes = platform::ContadoresSql().Agora();
    {
        TLoteEscrita lote(m_t.get());
        Insere(2);
        Atualiza(1, 1);
        TIBSQL apaga(m_db.get(), m_t.get());
        apaga.SetSQL(QStringLiteral("delete from TESTE_TIPOS where ID = :ID"));
        apaga.ParamByName(QStringLiteral("ID")).SetAsInteger(2);
        ExecutarEscrita(apaga);
        Insere(3);
        lote.Enviar();
    }
    EXPECT_EQ((platform::ContadoresSql().Agora() - antes).execucoes, 4u);
    EXPECT_EQ(Contar(*m_t), 2);
    EXPECT_TRUE(Linha(1).startsWith(QStringLiteral("1|8|"))) << Linha(1).toStdString();
}

TEST_P(LoteEscritaTest, EachSendGoesThroughTheRunsExecutor)
{
    int envios = 0;
    const platform::TExecutorEscrita contando = [&envios](const std::function<void()>& enviar) {
        ++envios;
        enviar();
    };
    TLoteEscrita lote(m_t.get());
    for (int id = 1; id <= 3; ++id) {
        TIBSQL sql(m_db.get(), m_t.get());
        sql.SetSQL(QStringLiteral("insert into TESTE_TIPOS (ID) values (:ID)"));
        sql.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
        ExecutarEscrita(sql, {}, contando);
    }
    EXPECT_EQ(envios, IsServer() ? 0 : 3);
    lote.Enviar();
    EXPECT_EQ(envios, IsServer() ? 2 : 3) << "through a server, a block of two and one alone";
    EXPECT_EQ(Contar(*m_t), 3);
}

INSTANTIATE_TEST_SUITE_P(Bancos, LoteEscritaTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
