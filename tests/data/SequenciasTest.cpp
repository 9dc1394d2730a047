// Numbering sequences and the stored procedures of the shared database, on real databases
// (the embedded engine, or the server named by PDV_TEST_DB_SERVER): draws and setters of
// every kind of counter, null counters, the document models, the station coupon counter,
// batch numbers, and stations drawing the same counter at once.
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

#include "tests/TestUtil.h"
#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "core/VarConst.h"
#include "data/ComandoSql.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Sequencias.h"
#include "data/StoredProcs.h"
#include "platform/DbTypes.h"

namespace {

using testutil::MessageOf;
using testutil::S;

// With "wait" a draw on a locked row blocks until the other transaction ends, and with
// read_committed it then goes on from the value that was committed. With "nowait" the same draw
// raises an error instead.
const QString kWait = QStringLiteral("read_committed\nrec_version\nwait");
const QString kNoWait = QStringLiteral("read_committed\nrec_version\nnowait");

// A station: a connection of its own with one session and the sequences on it.
struct Estacao
{
    // Members are destroyed in reverse order: seq, then sessao, then conexao. Moving one of them
    // would leave a session or a sequence pointing at something already freed.
    std::unique_ptr<data::TConnection> conexao;
    data::IConnectionSessionPtr sessao;
    data::ISequenciasPtr seq; // released first: it holds the session's raw pointers
};

class SequenciasTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        core::InitVarConst();
        StartGlobal();
    }

    // Undoes the setup from the top down, the base fixture last. It runs for tests that opened no
    // company or parameters as well, so both Free calls must accept having nothing to free.
    void TearDown() override
    {
        data::FreeConfig();
        data::FreeEmpresas();
        core::FinalizeVarConst();
        DataLayerFixture::TearDown();
    }

    // The current company "01", and its parameters with the two environments.
    void AbrirEmpresa()
    {
        // The row has to be committed before CreateEmpresas, which takes the current company from
        // the table. A failed ASSERT leaves this helper but not the test that called it.
        ExecCommitted(QStringLiteral("insert into CADEMP (ACODEMP, ARAZAOSOCIAL) values ('01', 'LOJA')"));
        data::CreateEmpresas();
        ASSERT_EQ(S(data::EmpresaAtual()), "01");
    }
    // The first number is the environment of NF-e and MDF-e, the second that of NFC-e. They are
    // separate columns, so tests pass different values to tell them apart.
    void AbrirParametros(int ambiente, int ambienteNFCe)
    {
        AbrirEmpresa();
        ExecCommitted(QStringLiteral("insert into TABPARAM (ACODEMPRESA, AMBIENTE, NFCE_AMBIENTE) values ('01', %1, %2)")
                          .arg(ambiente)
                          .arg(ambienteNFCe));
        data::CreateConfig(QStringLiteral("01"));
    }

    // The station comes back with its transaction already open. The test ends it, and starts
    // another one on e.sessao before drawing again after a commit or rollback.
    Estacao NovaEstacao(const QString& params = kWait) const
    {
        Estacao e;
        e.conexao = OpenOther();
        e.sessao = e.conexao->NewSession(params);
        e.sessao->StartTransaction();
        e.seq = data::TSequencias::CreateWith(e.sessao->GetDatabase(), e.sessao->GetTransaction());
        return e;
    }

    // The first column of the first committed row (Null when there is none), as other
    // stations see it.
    core::Variant Gravado(const QString& select) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(select);
        query->Open();
        // A missing row and a null column both come back as Null. The value is taken out before
        // the query is released.
        const core::Variant value = query->IsEmpty() ? core::Variant::null() : query->GetFields()[0].Value();
        query.reset();
        session->Commit();
        return value;
    }

    // True once another attachment runs a statement that is not a count: a draw waiting
    // for a counter row's lock. Bounded.
    bool OutraEstacaoEsperando() const
    {
        // Up to 500 looks with 20 ms between them, so about 10 seconds of waiting before the
        // answer is false.
        for (int i = 0; i < 500; ++i) {
            // The text is used as the table part of a count, condition included. Statements
            // holding count(*) are left out, as the polling queries are running statements
            // themselves and could be taken for the waiting draw.
            if (CommittedCount(QStringLiteral("mon$statements s where s.mon$state = 1 and "
                                              "s.mon$attachment_id <> current_connection and "
                                              "s.mon$sql_text not containing 'count(*)'")) > 0)
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    // Queries made here run in the default transaction, so what they draw stays invisible to other
    // connections until that transaction commits.
    data::IConsultaPtr ConsultaPadrao() const { return data::Connection().GetDefaultSession()->NewConsulta(); }
};

// gtest pairs tests and databases when it starts, so the instantiation may stand ahead of the test
// bodies.
PDV_DB_BACKENDS(SequenciasTest);

// ---- stored procedures --------------------------------------------------------------------

TEST_P(SequenciasTest, ObterValorSequenciaCreatesAddsAndReadsPerCompanyAndName)
{
    // A counter that exists but holds null, for the last two cases. It is the one row committed
    // before the draws.
    ExecCommitted(QStringLiteral("insert into tbl_sequencias (nome, acodempresa, valor) values ('RESSARCIMENTO', '01', null)"));
    struct Caso
    {
        const char* empresa;
        const char* nome;
        int incremento;
        int esperado;
    };
    // The cases run in order and build on one another: ENTREGA of company 01 goes 1, 2, 2, 2, 5,
    // as the reads in the middle change nothing.
    const Caso casos[] = {
        {"01", "ENTREGA", 1, 1},       // new counter: created, then added to
        {"01", "ENTREGA", 1, 2},
        {"01", "ENTREGA", 0, 2},       // 0 only reads
        {"01", "ENTREGA", -5, 2},      // so does a negative increment
        {"01", "ENTREGA", 3, 5},
        {"02", "ENTREGA", 0, 0},       // another company's counter, created at 0
        {"02", "ENTREGA", 1, 1},
        {"01", "DESPESAS", 2, 2},      // another name
        {"01", "RESSARCIMENTO", 0, 0}, // null counts as 0 ...
        {"01", "RESSARCIMENTO", 1, 1}, // ... and advances
    };
    auto query = ConsultaPadrao();
    for (const Caso& c : casos)
        EXPECT_EQ(data::SpObterValorSequencia(*query, c.empresa, c.nome, c.incremento), c.esperado)
            << c.empresa << " " << c.nome << " " << c.incremento;

    // All of it in the caller's transaction.
    EXPECT_EQ(CommittedCount(QStringLiteral("tbl_sequencias")), 1);
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(CommittedCount(QStringLiteral("tbl_sequencias")), 4);
    EXPECT_EQ(Gravado(QStringLiteral("select valor from tbl_sequencias where nome = 'ENTREGA' and acodempresa = '01'")).toInt(), 5);
}

TEST_P(SequenciasTest, TheSchemasBodiesGiveNoPriceAndNoDebtYet)
{
    // With the bodies that the schema installs, the readers give zero prices, a false flag and a
    // situation equal to an empty one, so callers need no special case for "nothing found".
    auto query = ConsultaPadrao();
    const data::TPrecosProduto semPreco = data::SpGetPrecosProduto(*query, QStringLiteral("123"));
    EXPECT_EQ(semPreco.nprecovenda, 0.0);
    EXPECT_EQ(semPreco.nprecoatacado_av, 0.0);
    EXPECT_FALSE(semPreco.e_tabela);
    EXPECT_EQ(data::SpSituacaoClienteCR(*query, 1), data::TSituacaoCR{});
    EXPECT_EQ(data::SpSituacaoEmitenteCR(*query, 1), data::TSituacaoCR{});
}

// Bodies with known results (installed before any statement uses the procedures) show
// that each column lands in its field.
TEST_P(SequenciasTest, ProcedureResultsAreReadByColumnNullsAsZero)
{
    // The suspend stands outside the if, so code '7' gives a row with values and another code
    // gives a row of nulls. nprecoatacado_av is not set in either case.
    ExecCommitted(QStringLiteral(
        "create or alter procedure sp_get_precos_produto (acodproduto varchar(20)) returns (nprecovenda double precision, "
        "nprecovendaliq double precision, npreco_a double precision, npreco_b double precision, "
        "nprecoatacado_ap double precision, nprecoatacado_av double precision, e_tabela boolean) as begin "
        "if (acodproduto = '7') then begin nprecovenda = 10.5; nprecovendaliq = 9.5; npreco_a = 8; npreco_b = 7; "
        "nprecoatacado_ap = 6; e_tabela = true; end suspend; end"));
    // The columns get different values, so two that were swapped on reading would show.
    // dias_atraso repeats the argument, which proves that it was passed, and slot5 stays null.
    ExecCommitted(QStringLiteral(
        "create or alter procedure situacao_cliente_cr (cliente_id integer) returns (dias_atraso integer, "
        "em_atraso integer, em_protesto integer, em_advogado integer, devolvidos integer, slot1 integer, "
        "slot2 integer, slot3 integer, slot4 integer, slot5 integer) as begin dias_atraso = cliente_id; "
        "em_atraso = 2; em_protesto = 3; em_advogado = 4; devolvidos = 5; slot1 = 6; slot2 = 7; slot3 = 8; "
        "slot4 = 9; suspend; end"));
    // This one fills just slot5. Its result cannot be confused with that of the client procedure,
    // and the last column is checked as well.
    ExecCommitted(QStringLiteral(
        "create or alter procedure situacao_emitente_cr (cliente_id integer) returns (dias_atraso integer, "
        "em_atraso integer, em_protesto integer, em_advogado integer, devolvidos integer, slot1 integer, "
        "slot2 integer, slot3 integer, slot4 integer, slot5 integer) as begin slot5 = cliente_id; suspend; end"));
    data::Connection().GetDefaultTransaction()->CommitRetaining();

    auto query = ConsultaPadrao();
    const data::TPrecosProduto p = data::SpGetPrecosProduto(*query, QStringLiteral("7"));
    EXPECT_EQ(p.nprecovenda, 10.5);
    EXPECT_EQ(p.nprecovendaliq, 9.5);
    EXPECT_EQ(p.npreco_a, 8.0);
    EXPECT_EQ(p.npreco_b, 7.0);
    EXPECT_EQ(p.nprecoatacado_ap, 6.0);
    EXPECT_EQ(p.nprecoatacado_av, 0.0); // null
    EXPECT_TRUE(p.e_tabela);
    const data::TPrecosProduto nulos = data::SpGetPrecosProduto(*query, QStringLiteral("8"));
    EXPECT_EQ(nulos.nprecovenda, 0.0);
    EXPECT_FALSE(nulos.e_tabela); // null flag

    const data::TSituacaoCR cliente = data::SpSituacaoClienteCR(*query, 31);
    // Fields in the order of the returned columns: 31 is the argument, 2 to 9 are the constants of
    // the body, and the final 0 is the null slot5.
    EXPECT_EQ(cliente, (data::TSituacaoCR{31, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
    const data::TSituacaoCR emitente = data::SpSituacaoEmitenteCR(*query, 44);
    EXPECT_EQ(emitente, (data::TSituacaoCR{0, 0, 0, 0, 0, 0, 0, 0, 0, 44}));
}

TEST_P(SequenciasTest, AMissingProcedureIsTheDatabaseError)
{
    ExecCommitted(QStringLiteral("drop procedure situacao_emitente_cr"));
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    auto query = ConsultaPadrao();
    // The failure must arrive as the database error itself and not be turned into an empty
    // situation, which would read as a client without debts.
    EXPECT_THROW(data::SpSituacaoEmitenteCR(*query, 1), platform::EDatabaseError);
    EXPECT_EQ(data::SpSituacaoClienteCR(*query, 1), data::TSituacaoCR{}); // the transaction goes on
}

// ---- series counters -----------------------------------------------------------------------

struct Serie
{
    // One series counter with its table, the column that holds the last number, and the function
    // that draws from it. This lets the tests below run the same steps on the three documents.
    const char* nome;
    const char* tabela;
    const char* coluna;
    // All three are called as series, environment, increment, and return the last number after the
    // draw.
    std::function<int(data::ISequencias&, int serie, int ambiente, int incremento)> sortear;
    const char* modelo; // for the setter
};

const std::vector<Serie>& Series()
{
    static const std::vector<Serie> series{
        {"NFCe", "ultimos_numeros_nfce", "num_nota",
         [](data::ISequencias& s, int serie, int amb, int inc) { return s.ProximoNumeroNFCeAmbiente(serie, amb, inc); }, "65"},
        {"NFe", "ultimos_numeros_nfe", "num_nota",
         [](data::ISequencias& s, int serie, int amb, int inc) { return s.ProximoNumeroNFeAmbiente(serie, amb, inc); }, "55"},
        {"MDFe", "ultimos_numeros_mdfe", "num_doc",
         [](data::ISequencias& s, int serie, int amb, int inc) {
             // MDF-e is drawn by its model number, while the other two have methods of their own.
             return s.ProximoNumeroModeloAmbiente(QStringLiteral("58"), serie, amb, inc);
         },
         "58"},
    };
    return series;
}

TEST_P(SequenciasTest, SeriesCountersDrawReadAndGiveBackOnRollback)
{
    for (const Serie& k : Series()) {
        SCOPED_TRACE(k.nome);
        Estacao e = NovaEstacao();
        data::ISequencias& s = *e.seq;
        EXPECT_EQ(k.sortear(s, 1, 2, 0), 0); // a new series: row created, last number 0
        EXPECT_EQ(k.sortear(s, 1, 2, 1), 1);
        EXPECT_EQ(k.sortear(s, 1, 2, 1), 2);
        EXPECT_EQ(k.sortear(s, 1, 2, 0), 2);  // reads without changing
        EXPECT_EQ(k.sortear(s, 1, 2, -1), 2); // so does a negative increment
        // An increment of 5 takes a block: the counter goes from 2 to 7 and the last number of the
        // block is returned.
        EXPECT_EQ(k.sortear(s, 1, 2, 5), 7);
        EXPECT_EQ(k.sortear(s, 1, 1, 1), 1); // production is another counter
        EXPECT_EQ(k.sortear(s, 2, 2, 1), 1); // and so is another series
        e.sessao->Commit();

        e.sessao->StartTransaction();
        // The committed counter is at 7, so this draw gives 8. The rollback puts it back to 7, and
        // the next transaction gets 8 again. This is why a number may be used for good only once
        // its transaction has committed.
        EXPECT_EQ(k.sortear(s, 1, 2, 1), 8);
        e.sessao->Rollback();
        e.sessao->StartTransaction();
        EXPECT_EQ(k.sortear(s, 1, 2, 1), 8); // the number given back is handed out again
        e.sessao->Commit();

        // Appended to the select below, where environment 2 and series 1 must hold 8. The table
        // has three rows by then: series 1 in each of the two environments, and series 2.
        const QString onde = QStringLiteral(" where ambiente = %1 and num_serie = %2");
        EXPECT_EQ(Gravado(QStringLiteral("select %1 from %2").arg(k.coluna, k.tabela) + onde.arg(2).arg(1)).toInt(), 8);
        EXPECT_EQ(CommittedCount(QString::fromLatin1(k.tabela)), 3);
    }
}

TEST_P(SequenciasTest, ANullSeriesCounterCountsAsZeroAndAdvances)
{
    for (const Serie& k : Series()) {
        SCOPED_TRACE(k.nome);
        // In SQL null plus 1 is still null, so a plain addition would leave such a counter stuck.
        // The draw has to treat it as 0.
        ExecCommitted(QStringLiteral("insert into %1 (ambiente, num_serie, %2) values (1, 4, null)").arg(k.tabela, k.coluna));
        Estacao e = NovaEstacao();
        EXPECT_EQ(k.sortear(*e.seq, 4, 1, 0), 0);
        EXPECT_EQ(k.sortear(*e.seq, 4, 1, 1), 1);
        EXPECT_EQ(k.sortear(*e.seq, 4, 1, 1), 2);
    }
}

TEST_P(SequenciasTest, SettingASeriesCounterCreatesOrUpdatesItsRow)
{
    for (const Serie& k : Series()) {
        SCOPED_TRACE(k.nome);
        Estacao e = NovaEstacao();
        // The value set is the last number used, not the next one to give: after 40 the draw
        // returns 41.
        e.seq->AlterarNumeroModeloAmbiente(k.modelo, 3, 2, 40); // no row: created with the value
        EXPECT_EQ(k.sortear(*e.seq, 3, 2, 1), 41);
        // The setter may also lower the counter. From there numbers already drawn would come out
        // again, so keeping them unique is up to the caller.
        e.seq->AlterarNumeroModeloAmbiente(k.modelo, 3, 2, 10); // existing row
        EXPECT_EQ(k.sortear(*e.seq, 3, 2, 0), 10);
        EXPECT_EQ(k.sortear(*e.seq, 3, 1, 0), 0); // the other environment untouched
        e.sessao->Commit();
        EXPECT_EQ(Gravado(QStringLiteral("select %1 from %2 where ambiente = 2 and num_serie = 3").arg(k.coluna, k.tabela))
                      .toInt(),
                  10);
    }
}

TEST_P(SequenciasTest, DrawsOnTheDefaultTransactionCommitWithIt)
{
    // Create works on the default transaction, where CreateWith takes the one it is given. The new
    // row belongs to that transaction too, so others count no rows until it commits.
    data::ISequenciasPtr s = data::TSequencias::Create();
    EXPECT_EQ(s->ProximoNumeroNFCeAmbiente(1, 2, 1), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("ultimos_numeros_nfce")), 0);
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    EXPECT_EQ(Gravado(QStringLiteral("select num_nota from ultimos_numeros_nfce where ambiente = 2 and num_serie = 1")).toInt(), 1);
}

// ---- the company's last numbers --------------------------------------------------------------

TEST_P(SequenciasTest, ANewCompanyRowHasEveryCounterZeroButTheCardBrands)
{
    AbrirEmpresa();
    Estacao e = NovaEstacao();
    // One draw on a company without a row inserts the whole row, with this column at 1.
    EXPECT_EQ(e.seq->ProximoUltimoNumero(QStringLiteral("ult_pedido_venda"), 1), 1);
    e.sessao->Commit();

    // The column drawn above is not in the list, as it holds 1, and the card brands' column is
    // checked apart because it starts null.
    const QString colunas[] = {"ult_categoria", "ult_classe", "ult_cliente", "ult_estacao", "ult_fatura", "ult_form_nf",
                               "ult_fornecedor", "ult_nota", "ult_pedido_compra", "ult_produto", "ult_romaneio",
                               "ult_selo_fiscal", "ult_setor", "ult_subclasse", "ult_usuario", "ult_vendedor",
                               "ult_cupom", "ult_nfe", "ult_num_lote", "ult_prop_veiculo", "ult_veiculo",
                               "ult_cond_veiculo", "ult_mdfe", "ult_pedido_os", "ult_pedido_orcamento",
                               "ult_service_os", "ult_service_orcamento"};
    for (const QString& coluna : colunas) {
        const core::Variant v = Gravado(QStringLiteral("select %1 from ultimos_numeros where acodempresa = '01'").arg(coluna));
        // Null is tested before the number, so that a column left null is not mistaken for one
        // that holds 0.
        EXPECT_FALSE(v.isNull()) << S(coluna);
        EXPECT_EQ(v.toInt(), 0) << S(coluna);
    }
    EXPECT_TRUE(Gravado(QStringLiteral("select ult_cartoes_bandeiras from ultimos_numeros where acodempresa = '01'")).isNull());
}

TEST_P(SequenciasTest, CompanyColumnsDrawAndNullColumnsAdvance)
{
    AbrirEmpresa();
    Estacao e = NovaEstacao();
    data::ISequencias& s = *e.seq;
    // The card brands' column starts null: it counts as 0 and advances.
    EXPECT_EQ(s.ProximoUltimoNumero(data::kUltCartoesBandeiras, 0), 0);
    EXPECT_EQ(s.ProximoUltimoNumero(data::kUltCartoesBandeiras, 1), 1);
    EXPECT_EQ(s.ProximoUltimoNumero(data::kUltCartoesBandeiras, 1), 2);
    // The name works in either case: the upper-case draw leaves 3 and the lower-case one goes on
    // to 4.
    EXPECT_EQ(s.ProximoUltimoNumero(QStringLiteral("ULT_CLIENTE"), 3), 3);
    EXPECT_EQ(s.ProximoUltimoNumeroAlt(QStringLiteral("ult_cliente"), 999, 1), 4); // middle argument unused
    EXPECT_EQ(s.ProximoUltimoNumero(QStringLiteral("ult_cliente"), -2), 4);
    // The company's row was created in this same transaction, so the rollback removes it with all
    // its counters, and the next draw creates it again and returns 1.
    e.sessao->Rollback();
    e.sessao->StartTransaction();
    EXPECT_EQ(s.ProximoUltimoNumero(QStringLiteral("ult_cliente"), 1), 1);
}

TEST_P(SequenciasTest, ColumnNamesThatAreNotIdentifiersTouchNothing)
{
    AbrirEmpresa();
    Estacao e = NovaEstacao();
    // A column name cannot be sent as a parameter, so a name that is not a plain identifier is
    // refused: empty, starting with a digit, or holding spaces or other signs.
    const QString nomes[] = {"ult_nota = 0; delete from estacoes", "", "1ult", "ult nota", "ult_nota--"};
    for (const QString& nome : nomes) {
        EXPECT_THROW(e.seq->ProximoUltimoNumero(nome, 1), core::EArgumentoInvalido) << S(nome);
        // The result says whether the value was set; it is dropped here on purpose, since the call
        // has to throw.
        EXPECT_THROW((void)e.seq->AlterarUltimoNumeroSe(nome, 1, 0), core::EArgumentoInvalido) << S(nome);
        EXPECT_THROW(e.seq->AlterarUltimoNumero(nome, 1), core::EArgumentoInvalido) << S(nome);
    }
    e.sessao->Commit();
    // The refusal comes before the company's row is created, so even after the commit the table is
    // empty.
    EXPECT_EQ(CommittedCount(QStringLiteral("ultimos_numeros")), 0);
}

TEST_P(SequenciasTest, CompareAndSetReportsWhetherItSet)
{
    AbrirEmpresa();
    Estacao e = NovaEstacao();
    data::ISequencias& s = *e.seq;
    // No row yet: created with zeros, so 0 is what the column holds.
    EXPECT_TRUE(s.AlterarUltimoNumeroSe(QStringLiteral("ult_produto"), 10, 0));
    EXPECT_EQ(s.ProximoUltimoNumero(QStringLiteral("ult_produto"), 0), 10);
    // The column holds 10 and the caller expected 9, so nothing is written and the answer is
    // false. The caller has to read again before trying once more.
    EXPECT_FALSE(s.AlterarUltimoNumeroSe(QStringLiteral("ult_produto"), 20, 9)); // changed meanwhile
    EXPECT_EQ(s.ProximoUltimoNumero(QStringLiteral("ult_produto"), 0), 10);
    EXPECT_TRUE(s.AlterarUltimoNumeroSe(QStringLiteral("ult_produto"), 20, 10));
    EXPECT_EQ(s.ProximoUltimoNumero(QStringLiteral("ult_produto"), 0), 20);
    // A null column holds 0 for the comparison too.
    EXPECT_FALSE(s.AlterarUltimoNumeroSe(data::kUltCartoesBandeiras, 5, 1));
    EXPECT_TRUE(s.AlterarUltimoNumeroSe(data::kUltCartoesBandeiras, 5, 0));
    EXPECT_EQ(s.ProximoUltimoNumero(data::kUltCartoesBandeiras, 0), 5);

    // The plain setter compares nothing and writes over whatever is there; the next draw continues
    // from 77.
    s.AlterarUltimoNumero(QStringLiteral("ult_vendedor"), 77);
    EXPECT_EQ(s.ProximoUltimoNumero(QStringLiteral("ult_vendedor"), 1), 78);
}

TEST_P(SequenciasTest, SettingAColumnOfACompanyWithoutARowCreatesIt)
{
    AbrirEmpresa();
    Estacao e = NovaEstacao();
    // The company has no row yet. An update alone would change nothing and lose the 12, so the
    // setter has to create the row first.
    e.seq->AlterarUltimoNumero(QStringLiteral("ult_fatura"), 12);
    e.sessao->Commit();
    EXPECT_EQ(Gravado(QStringLiteral("select ult_fatura from ultimos_numeros where acodempresa = '01'")).toInt(), 12);
}

// ---- document models --------------------------------------------------------------------------

TEST_P(SequenciasTest, ModelsDrawAndSetTheirCounters)
{
    AbrirParametros(1, 2); // NF-e and MDF-e in production, NFC-e in homologation
    struct Caso
    {
        const char* modelo;
        const char* contador; // committed value after the draws and the setter
    };
    // Models 00, 01 and 37 use columns of the company's row and ignore the series. The others use
    // their own table by environment and series, where 3 is the series drawn below.
    const Caso casos[] = {
        {"00", "select ult_romaneio from ultimos_numeros where acodempresa = '01'"},
        {"01", "select ult_nota from ultimos_numeros where acodempresa = '01'"},
        {"37", "select ult_cupom from ultimos_numeros where acodempresa = '01'"},
        {"55", "select num_nota from ultimos_numeros_nfe where ambiente = 1 and num_serie = 3"},
        {"65", "select num_nota from ultimos_numeros_nfce where ambiente = 2 and num_serie = 3"},
        {"58", "select num_doc from ultimos_numeros_mdfe where ambiente = 1 and num_serie = 3"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        data::ISequenciasPtr s = data::TSequencias::Create();
        EXPECT_EQ(s->ProximoNumeroModelo(c.modelo, 3, 1), 1);
        EXPECT_EQ(s->ProximoNumeroModelo(c.modelo, 3, 1), 2);
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        EXPECT_EQ(Gravado(c.contador).toInt(), 2);
        // The counter stands at 2 and is set to 30. The increment of 0 then reads it back without
        // using a number.
        s->AlterarNumeroModelo(c.modelo, 3, 30);
        EXPECT_EQ(s->ProximoNumeroModelo(c.modelo, 3, 0), 30);
        data::Connection().GetDefaultTransaction()->CommitRetaining();
        EXPECT_EQ(Gravado(c.contador).toInt(), 30);
    }
    // The company's columns know no environment; the series do.
    data::ISequenciasPtr s = data::TSequencias::Create();
    // Model 01 goes on from 30 to 31 although environment 2 is asked for. Model 55 has used
    // environment 1 so far, so environment 2 starts at 1.
    EXPECT_EQ(s->ProximoNumeroModeloAmbiente(QStringLiteral("01"), 3, 2, 1), 31);
    EXPECT_EQ(s->ProximoNumeroModeloAmbiente(QStringLiteral("55"), 3, 2, 1), 1);
    s->AlterarNumeroModeloAmbiente(QStringLiteral("65"), 3, 1, 5);
    EXPECT_EQ(s->ProximoNumeroNFCeAmbiente(3, 1, 0), 5);
    // Setting environment 1 to 5 has not touched the counter of environment 2, which the
    // parameters select for NFC-e.
    EXPECT_EQ(s->ProximoNumeroNFCe(3, 0), 30);
}

TEST_P(SequenciasTest, TheEnvironmentComesFromTheCompanyParameters)
{
    // The two environments are the other way round from the test above, so a mix-up of the two
    // columns would fail in one of them.
    AbrirParametros(2, 1);
    data::ISequenciasPtr s = data::TSequencias::Create();
    EXPECT_EQ(s->ProximoNumeroNFCe(5, 1), 1);
    EXPECT_EQ(s->ProximoNumeroModelo(QStringLiteral("65"), 5, 1), 2); // model 65 is the same counter
    EXPECT_EQ(s->ProximoNumeroNFCeAmbiente(5, 1, 0), 2);              // nfce_ambiente = 1
    EXPECT_EQ(s->ProximoNumeroNFe(5, 1), 1);
    EXPECT_EQ(s->ProximoNumeroModelo(QStringLiteral("55"), 5, 1), 2);
    EXPECT_EQ(s->ProximoNumeroNFeAmbiente(5, 2, 0), 2); // ambiente = 2
    // Reading environment 2 directly before and after the draw by model shows that MDF-e follows
    // the same parameter as NF-e.
    EXPECT_EQ(s->ProximoNumeroModeloAmbiente(QStringLiteral("58"), 5, 2, 0), 0);
    EXPECT_EQ(s->ProximoNumeroModelo(QStringLiteral("58"), 5, 1), 1);
    EXPECT_EQ(s->ProximoNumeroModeloAmbiente(QStringLiteral("58"), 5, 2, 0), 1);
}

TEST_P(SequenciasTest, OtherModelsAreNotImplemented)
{
    // No company and no parameters are opened, so the unknown model has to be refused before
    // either is needed.
    data::ISequenciasPtr s = data::TSequencias::Create();
    struct Caso
    {
        const char* modelo;
        const char* sortear;
        const char* alterar;
    };
    // The messages differ between drawing and setting ("Modelo de NF" against "Modelo de
    // Documento"). The variant with an explicit environment gives the same text as the one
    // without.
    const Caso casos[] = {
        {"99", "Sequencia p/ o Modelo de NF 99 não implementado", "Sequencia p/ o Modelo de Documento 99 não implementado"},
        {"02", "Sequencia p/ o Modelo de NF 02 não implementado", "Sequencia p/ o Modelo de Documento 02 não implementado"},
        {"59", "Sequencia p/ o Modelo de NF 59 não implementado", "Sequencia p/ o Modelo de Documento 59 não implementado"},
        {"XX", "Sequencia p/ o Modelo de NF XX não implementado", "Sequencia p/ o Modelo de Documento XX não implementado"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { s->ProximoNumeroModelo(c.modelo, 1, 1); })), c.sortear);
        EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { s->ProximoNumeroModeloAmbiente(c.modelo, 1, 2, 1); })),
                  c.sortear);
        EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { s->AlterarNumeroModelo(c.modelo, 1, 1); })), c.alterar);
        EXPECT_EQ(S(MessageOf<core::EOperacaoInvalida>([&] { s->AlterarNumeroModeloAmbiente(c.modelo, 1, 2, 1); })),
                  c.alterar);
    }
}

// ---- station coupon counter -----------------------------------------------------------------------

TEST_P(SequenciasTest, StationCouponCounter)
{
    // Station rows are not created by a draw, unlike the other counters, so the test inserts both:
    // one with a null counter and one at 7.
    ExecCommitted(QStringLiteral("insert into estacoes (id, ult_cupom_nf) values (1, null)"));
    ExecCommitted(QStringLiteral("insert into estacoes (id, ult_cupom_nf) values (2, 7)"));
    Estacao e = NovaEstacao();
    data::ISequencias& s = *e.seq;
    EXPECT_EQ(s.ProximoCupomEstacao(1, 0), 0); // null reads as 0 ...
    EXPECT_EQ(s.ProximoCupomEstacao(1, 1), 1); // ... and advances
    EXPECT_EQ(s.ProximoCupomEstacao(1, 1), 2);
    EXPECT_EQ(s.ProximoCupomEstacao(2, 0), 7);
    EXPECT_EQ(s.ProximoCupomEstacao(2, 2), 9);
    EXPECT_EQ(s.ProximoCupomEstacao(99, 0), 0); // no station: nothing to read
    // Drawing for a station that does not exist is an error, though reading it gives 0. The
    // exception leaves the transaction usable, and the commit below keeps the earlier draws.
    EXPECT_EQ(S(MessageOf<core::Exception>([&] { s.ProximoCupomEstacao(99, 1); })), "Falha ao gerar número da nota");
    e.sessao->Commit();
    EXPECT_EQ(Gravado(QStringLiteral("select ult_cupom_nf from estacoes where id = 1")).toInt(), 2);
    // Still the two inserted rows: neither call for station 99 added one.
    EXPECT_EQ(CommittedCount(QStringLiteral("estacoes")), 2);
}

// ---- named sequences and batch numbers ---------------------------------------------------------------

TEST_P(SequenciasTest, NamedSequencesOfTheProgram)
{
    EXPECT_EQ(S(data::SequenciaCaixa(3)), "caixa_03");
    // The number is filled up to two digits and the year to four, so 3 becomes 03 and 987 becomes
    // 0987. The text is the key of the counter, and another format would start a new one.
    EXPECT_EQ(S(data::SequenciaCaixa(12)), "caixa_12");
    EXPECT_EQ(S(data::SequenciaContasReceber(2024)), "contas_receber2024");
    EXPECT_EQ(S(data::SequenciaContasReceber(987)), "contas_receber0987");

    Estacao e = NovaEstacao();
    EXPECT_EQ(e.seq->ObterValorSequencia(data::SequenciaCaixa(1), QStringLiteral("01"), 1), 1);
    EXPECT_EQ(e.seq->ObterValorSequencia(data::SequenciaCaixa(1), QStringLiteral("01"), 1), 2);
    // The cash register is part of the name and the company part of the key, so each pair counts
    // alone.
    EXPECT_EQ(e.seq->ObterValorSequencia(data::SequenciaCaixa(2), QStringLiteral("01"), 1), 1);
    EXPECT_EQ(e.seq->ObterValorSequencia(data::SequenciaCaixa(1), QStringLiteral("02"), 0), 0);
    e.sessao->Rollback();
    e.sessao->StartTransaction();
    EXPECT_EQ(e.seq->ObterValorSequencia(data::SequenciaCaixa(1), QStringLiteral("01"), 1), 1);
}

TEST_P(SequenciasTest, BatchNumbers)
{
    Estacao e = NovaEstacao();
    data::ISequencias& s = *e.seq;
    // A Null company is kept under "1", which is not "01". The next call passes "1" and therefore
    // continues the same counter at 2.
    EXPECT_EQ(s.ProximoLoteNFCe(core::Variant::null(), 1), 1); // Null company: "1"
    EXPECT_EQ(s.ProximoLoteNFCe(core::Variant(QStringLiteral("1")), 1), 2);
    EXPECT_EQ(s.ProximoLoteNFe(core::Variant(QStringLiteral("01")), 1), 1);
    EXPECT_EQ(s.ProximoLoteMDFe(core::Variant(QStringLiteral("01")), 0), 0);

    // The setter returns the value that the counter holds afterwards, here the 50 just set, so the
    // next batch is 51.
    EXPECT_EQ(s.AlterarLoteNFe(core::Variant(QStringLiteral("01")), 50), 50);
    EXPECT_EQ(s.ProximoLoteNFe(core::Variant(QStringLiteral("01")), 1), 51);
    EXPECT_EQ(s.AlterarLoteNFCe(core::Variant::null(), 0), 2); // 0 sets nothing: the current value
    EXPECT_EQ(s.AlterarLoteMDFe(core::Variant(QStringLiteral("02")), 9), 9); // created, then set
    e.sessao->Commit();

    // Batch numbers live in tbl_sequencias under these names, not in the company's ult_num_lote
    // column.
    EXPECT_EQ(Gravado(QStringLiteral("select valor from tbl_sequencias where nome = 'ult_num_lote_nfce' and acodempresa = '1'"))
                  .toInt(),
              2);
    EXPECT_EQ(Gravado(QStringLiteral("select valor from tbl_sequencias where nome = 'ult_num_lote_mdfe' and acodempresa = '02'"))
                  .toInt(),
              9);
    EXPECT_EQ(Gravado(QStringLiteral("select valor from tbl_sequencias where nome = 'ult_num_lote_nfe' and acodempresa = '01'"))
                  .toInt(),
              51);
}

// ---- stations drawing at once ------------------------------------------------------------------------

// Station A draws and holds the row; station B (a thread with its own connection, "wait")
// draws the same counter and waits. A commits (B takes the next number) or rolls back (B
// takes A's number). A counter that does not exist yet makes both insert its row.
TEST_P(SequenciasTest, AStationWaitsForTheOtherStationsDraw)
{
    AbrirEmpresa();
    // The coupon draw needs the station's row, so it is there from the start.
    ExecCommitted(QStringLiteral("insert into estacoes (id, ult_cupom_nf) values (1, 0)"));
    struct Contador
    {
        const char* nome;
        std::function<int(data::ISequencias&)> sortear;
        // False for a counter whose row a draw cannot create; its "new" variant is skipped.
        bool podeSerNovo;
    };
    const Contador contadores[] = {
        {"NFCe", [](data::ISequencias& s) { return s.ProximoNumeroNFCeAmbiente(1, 2, 1); }, true},
        {"empresa", [](data::ISequencias& s) { return s.ProximoUltimoNumero(QStringLiteral("ult_pedido_venda"), 1); }, true},
        {"sequencia", [](data::ISequencias& s) { return s.ObterValorSequencia(QStringLiteral("ENTREGA"), "01", 1); }, true},
        {"cupom", [](data::ISequencias& s) { return s.ProximoCupomEstacao(1, 1); }, false},
    };
    for (const Contador& c : contadores) {
        for (const bool novo : {true, false}) {
            if (novo && !c.podeSerNovo)
                continue;
            for (const bool commit : {true, false}) {
                SCOPED_TRACE(std::string(c.nome) + (novo ? " new" : " existing") + (commit ? " commit" : " rollback"));
                Estacao a = NovaEstacao();
                // A first committed draw creates the row, so the second one below locks an
                // existing row instead of inserting.
                if (!novo) { // the row exists, committed
                    c.sortear(*a.seq);
                    a.sessao->Commit();
                    a.sessao->StartTransaction();
                }
                // A's transaction stays open from here, which holds the row until the commit or
                // rollback below. For an existing row numeroA is 2, so B must get 3 after a commit
                // and 2 after a rollback.
                const int numeroA = c.sortear(*a.seq);

                // A value that no draw returns, so a station B that failed cannot match by chance.
                int numeroB = -1;
                QString erroB;
                // B opens its own connection inside the thread. It writes numeroB and erroB, and
                // the test reads them after join, so they need no lock.
                std::thread b([&] {
                    try {
                        Estacao estacao = NovaEstacao();
                        numeroB = c.sortear(*estacao.seq);
                        estacao.sessao->Commit();
                    } catch (const std::exception& e) {
                        // An exception that left the thread function would end the whole program,
                        // so it is kept as text and checked later.
                        erroB = QString::fromUtf8(e.what());
                    }
                });
                // A may end its transaction only after B has been seen waiting; otherwise B could
                // draw when the row is already free, and the result would prove nothing. A is
                // ended even when the wait was not seen, since B could not finish and join would
                // hang.
                const bool esperou = OutraEstacaoEsperando();
                if (commit)
                    a.sessao->Commit();
                else
                    a.sessao->Rollback();
                b.join();

                EXPECT_TRUE(esperou);
                EXPECT_EQ(S(erroB), "");
                EXPECT_EQ(numeroB, commit ? numeroA + 1 : numeroA);

                // Start over on fresh counters.
                ExecCommitted(QStringLiteral("delete from ultimos_numeros_nfce"));
                ExecCommitted(QStringLiteral("delete from ultimos_numeros"));
                ExecCommitted(QStringLiteral("delete from tbl_sequencias"));
                // The station row is set back to 0 and not deleted, because the next coupon draw
                // could not create it again.
                ExecCommitted(QStringLiteral("update estacoes set ult_cupom_nf = 0"));
            }
        }
    }
}

// A "nowait" draw on a row another station holds fails at once with the lock conflict and
// draws nothing; the caller may try again later.
TEST_P(SequenciasTest, ANoWaitDrawFailsAtOnceOnTheLockConflict)
{
    Estacao a = NovaEstacao();
    // Committed first so that the row exists. The second draw then locks it, and B meets a plain
    // row lock and not a row still being created.
    EXPECT_EQ(a.seq->ProximoNumeroNFCeAmbiente(1, 2, 1), 1);
    a.sessao->Commit();
    a.sessao->StartTransaction();
    EXPECT_EQ(a.seq->ProximoNumeroNFCeAmbiente(1, 2, 1), 2);

    Estacao b = NovaEstacao(kNoWait);
    try {
        b.seq->ProximoNumeroNFCeAmbiente(1, 2, 1);
        // Reached when no exception came: without this line a draw that went through would pass
        // unnoticed.
        ADD_FAILURE() << "no lock conflict";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsLockConflict()) << e.what();
    }
    a.sessao->Commit();
    // The failed draw did not end B's transaction. Being read_committed, it now sees A's committed
    // 2 and draws 3.
    EXPECT_EQ(b.seq->ProximoNumeroNFCeAmbiente(1, 2, 1), 3); // the same transaction, later
    b.sessao->Commit();

    // A row another station created and has not committed yet: the insert collides with it
    // and there is no row to draw from.
    a.sessao->StartTransaction();
    EXPECT_EQ(a.seq->ProximoNumeroNFCeAmbiente(7, 2, 1), 1);
    b.sessao->StartTransaction();
    try {
        b.seq->ProximoNumeroNFCeAmbiente(7, 2, 1);
        ADD_FAILURE() << "no conflict";
    } catch (const platform::EDatabaseError& e) {
        // Either error is accepted, as the collision can be reported by the unique key or by the
        // lock. Callers that try again have to recognize both.
        EXPECT_TRUE(e.IsUniqueViolation() || e.IsLockConflict()) << e.what();
    }
    EXPECT_EQ(a.seq->ObterValorSequencia(QStringLiteral("ENTREGA"), QStringLiteral("01"), 1), 1);
    try {
        b.seq->ObterValorSequencia(QStringLiteral("ENTREGA"), QStringLiteral("01"), 1);
        ADD_FAILURE() << "no conflict";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsUniqueViolation() || e.IsLockConflict()) << e.what();
    }
    // The rollback removes the row that A had not committed, so B creates it itself and starts at
    // 1, still in the transaction where its first try failed.
    a.sessao->Rollback();
    EXPECT_EQ(b.seq->ProximoNumeroNFCeAmbiente(7, 2, 1), 1);
}

// Several stations draw NFC-e numbers of one series at once, each on its own connection
// and transaction, some rolling back: the committed numbers are unique and end with no
// gap, and every number a rollback gave back was handed out again. Stations that wait for
// the row's lock, and stations that do not wait and try again on the conflict.
TEST_P(SequenciasTest, ConcurrentStationsNeverGetTheSameNumber)
{
    struct Modo
    {
        const char* nome;
        QString params;
    };
    const Modo modos[] = {{"wait", kWait}, {"nowait, tried again", kNoWait}};
    // Five stations with 40 sales each make 200 completed draws per mode.
    constexpr int kEstacoes = 5;
    constexpr int kVendas = 40; // the last of each station commits

    for (const Modo& modo : modos) {
        SCOPED_TRACE(modo.nome);
        ExecCommitted(QStringLiteral("delete from ultimos_numeros_nfce"));
        std::vector<int> confirmados;
        std::vector<int> devolvidos;
        std::vector<QString> erros;
        // Guards the three lists. It is taken after the transaction has ended and not around the
        // draw, so it does not put the stations in line and hide a conflict.
        QMutex lock;

        std::vector<std::thread> estacoes;
        for (int n = 0; n < kEstacoes; ++n) {
            // n is captured by value, since the loop variable goes on changing while the threads
            // run.
            estacoes.emplace_back([&, n] {
                try {
                    Estacao e = NovaEstacao(modo.params);
                    // NovaEstacao leaves a transaction open. It is ended here because each sale
                    // below starts its own.
                    e.sessao->Commit();
                    for (int i = 0; i < kVendas; ++i) {
                        e.sessao->StartTransaction();
                        int numero = 0;
                        for (;;) {
                            try {
                                // Without waiting, the draw is repeated in the same transaction
                                // until the row is free. Other errors, and any error in "wait"
                                // mode, leave the loop and fail the test.
                                numero = e.seq->ProximoNumeroNFCeAmbiente(1, 2, 1);
                                break;
                            } catch (const platform::EDatabaseError& x) {
                                // Without waiting: held by another station, or being created by one.
                                if (modo.params != kNoWait || !(x.IsLockConflict() || x.IsUniqueViolation()))
                                    throw;
                                std::this_thread::yield();
                            }
                        }
                        // Shifted by station, so they do not all roll back on the same turn. Each
                        // one gives up 13 times: station 0 at i = 1, 4, ... 37. That makes 65
                        // numbers given back and 135 confirmed. The last sale always commits, so a
                        // number given back is followed by another draw that can take it.
                        const bool desiste = (i + n) % 3 == 1 && i != kVendas - 1;
                        if (desiste)
                            e.sessao->Rollback();
                        else
                            e.sessao->Commit();
                        QMutexLocker locker(&lock);
                        (desiste ? devolvidos : confirmados).push_back(numero);
                    }
                } catch (const std::exception& ex) {
                    QMutexLocker locker(&lock);
                    erros.push_back(QString::fromUtf8(ex.what()));
                }
            });
        }
        for (std::thread& t : estacoes)
            t.join();

        // The message is built only when the assert fails, so front() is not called on an empty
        // list.
        ASSERT_TRUE(erros.empty()) << S(erros.front());
        // Without a rollback the test would say nothing about numbers handed out again.
        ASSERT_FALSE(devolvidos.empty());
        // The lists are filled in the order in which threads reach the lock, not in the order of
        // the numbers, so they are sorted before being compared.
        std::sort(confirmados.begin(), confirmados.end());
        std::sort(devolvidos.begin(), devolvidos.end());
        const auto lista = [](const std::vector<int>& numeros) {
            QStringList texto;
            for (int numero : numeros)
                texto << QString::number(numero);
            return texto.join(u' ').toStdString();
        };
        const std::string historico = "confirmed: " + lista(confirmados) + "\ngiven back: " + lista(devolvidos);
        const int total = static_cast<int>(confirmados.size());
        // Sorted, the confirmed numbers must be exactly 1 to total. A duplicate shows as a value
        // below i + 1 and a gap as one above it.
        for (int i = 0; i < total; ++i)
            ASSERT_EQ(confirmados[i], i + 1) << "duplicate or gap\n" << historico;
        const std::set<int> dados(confirmados.begin(), confirmados.end());
        // The same number may have been given back more than once; it is enough that some station
        // confirmed it in the end.
        for (int numero : devolvidos)
            EXPECT_TRUE(dados.count(numero)) << numero << " was not handed out again\n" << historico;
        // The counter ends at the number of confirmed sales, so no rollback left it advanced.
        EXPECT_EQ(Gravado(QStringLiteral("select num_nota from ultimos_numeros_nfce where ambiente = 2 and num_serie = 1")).toInt(),
                  total);
    }
}

// A block of generator values drawn at once: the last is returned, the next draw starts after
// it; a bad name or quantity is refused before anything is drawn.
TEST_P(SequenciasTest, BlocoDeValoresDoGerador)
{
    data::TConnection& c = data::Connection();
    const int64_t antes = data::ProximoValorGerador(c.GetDatabase(), c.GetDefaultTransaction(),
                                                    QStringLiteral("NOTAS_IDGEN"))
                              .toInt64();
    // The value returned is the last of the block, so the caller owns antes + 1 up to antes + 20.
    // The block of one that follows gives antes + 21.
    EXPECT_EQ(data::ReservarValoresGerador(c.GetDatabase(), c.GetDefaultTransaction(), QStringLiteral("NOTAS_IDGEN"), 20),
              antes + 20);
    EXPECT_EQ(data::ReservarValoresGerador(c.GetDatabase(), c.GetDefaultTransaction(), QStringLiteral("NOTAS_IDGEN"), 1),
              antes + 21);
    // Quantities of zero and below, and a name that is not a plain identifier.
    const struct
    {
        const char* gerador;
        int quantidade;
    } recusados[] = {{"NOTAS_IDGEN", 0}, {"NOTAS_IDGEN", -3}, {"NOTAS_IDGEN; drop table x", 2}};
    for (const auto& r : recusados) {
        SCOPED_TRACE(r.gerador);
        EXPECT_THROW(data::ReservarValoresGerador(c.GetDatabase(), c.GetDefaultTransaction(),
                                                  QString::fromLatin1(r.gerador), r.quantidade),
                     core::EArgumentoInvalido);
    }
    // Generators are not put back by a rollback, so a refused call that had drawn something would
    // leave a hole. Getting antes + 22 right after antes + 21 shows that none did.
    EXPECT_EQ(data::ProximoValorGerador(c.GetDatabase(), c.GetDefaultTransaction(), QStringLiteral("NOTAS_IDGEN"))
                  .toInt64(),
              antes + 22);
}

} // namespace
