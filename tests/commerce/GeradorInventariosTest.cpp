// The monthly stock snapshot on real databases (embedded, and the server named by
// PDV_TEST_DB_SERVER): the start-up task through a task runner with its notifications, the
// month taken from an injected today, the orders still to be invoiced, the schedule kept per
// company, the failure and several stations starting together.
#include <QJsonObject>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

#include "CommerceFixture.h"
#include "commerce/GeradorInventarios.h"
#include "core/BackgroundTaskRunner.h"
#include "core/DateTime.h"
#include "core/Logger.h"
#include "data/Connection.h"
#include "data/Consulta.h"

namespace {

using commerce::TGeradorInventarios;

// Runs the monthly stock snapshot with a given today and compares the committed rows as text. One
// path goes through the start-up task and its runner, which also gives a result code and a
// notification; the other calls the generator directly and gets the new id, or -1 when the month
// was already taken. Both depend on the yearly schedule in agenda_inventario, which records the
// months done per company. Reads see committed data only, so each run has to commit before its
// rows are checked.
core::DateTime Dia(int ano, int mes, int dia, int hora = 10, int minuto = 15)
{
    return core::DateTime::encodeDateTime(ano, mes, dia, hora, minuto, 30, 0);
}

// m_apresentados collects the error messages that would be shown to the user, so a test can
// require either none or exactly one.
class GeradorInventariosTest : public CommerceFixture
{
protected:
    void SetUp() override
    {
        CommerceFixture::SetUp();
        StartGlobal();
        AbrirEmpresa();
        core::SetExceptionPresenter([this](const QString&, const QString& message) { m_apresentados << message; });
    }

    void TearDown() override
    {
        // The presenter holds a pointer to this fixture, so it must be cleared before the object
        // is destroyed.
        core::SetExceptionPresenter({});
        CommerceFixture::TearDown();
    }

    // Every committed row of the select, its columns joined with "|".
    QStringList Linhas(const QString& select) const { return CommittedRows(select); }

    // Runs the start-up task on a runner, as program start does.
    std::shared_ptr<commerce::TGeracaoInventarioTask> Iniciar(const core::DateTime& hoje)
    {
        auto task = commerce::CriarTarefaGeracaoInventario([hoje] { return hoje; });
        core::TBackgroundTaskRunner runner;
        runner.Run(task);
        // EXPECT is used because googletest's ASSERT macros return without a value and cannot
        // stand in a function that returns one. The wait ends before the task is handed back, so
        // its state and result can be read.
        EXPECT_TRUE(runner.WaitAll(120000));
        return task;
    }

    // GerarInventarioMensal in a transaction of its own, committed; the id.
    int Gerar(const core::DateTime& hoje, const QString& empresa = QStringLiteral("01")) const
    {
        // A connection per call makes each run behave like a separate station that sees only what
        // earlier runs committed.
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        int id = 0;
        {
            TGeradorInventarios gerador(session, empresa, [hoje] { return hoje; });
            id = gerador.GerarInventarioMensal();
        }
        session->Commit();
        return id;
    }

    // Products of company 01 (and one of 02), payment forms and orders: what orders to be
    // invoiced hold counts only for a to-invoice form, sales orders not cancelled, of 01.
    void Estoque() const
    {
        const QString produto = QStringLiteral(
            "insert into produtos (id, acodproduto, acodempresa, adescricao, nestoqatual, nestoqreserv, nestoqbloq, "
            "nprecovenda, nprecocompra, nprecocusto, nprecocontabil) values (%1)");
        const QString pedido = QStringLiteral("insert into pedidos (id, acodempresa, tipo, status, formapgto) values (%1)");
        // produto_id holds the product code, not the numeric id. P1 exists in both companies, so
        // the company of an item can be known only through its order.
        const QString item = QStringLiteral("insert into itemspedido (pedido_id, produto_id, qtde) values (%1)");
        // Company 01 has P1 with 2 + 1 = 3 still to be invoiced and P2 with 4 + 1.5 = 5.5. Orders
        // 3 to 6 each break one condition and carry large quantities, so counting one by mistake
        // would show at once in the totals.
        ExecCommittedAll({produto.arg("1, 'P1', '01', 'UM', 10, 2, 1, 5.5, 3, 4, 3.5"),
              produto.arg("2, 'P2', '01', 'DOIS', 0, 0, 0, 8, 6, 7, 6"),
              produto.arg("3, 'P3', '01', 'TRES', 4, 0, 0, 1, 1, 1, 1"),
              produto.arg("4, 'P1', '02', 'UM EM 02', 99, 0, 0, 1, 1, 1, 1"),
              "insert into formas_pgto (codigo, descricao, tipo_doc) values ('00', 'DINHEIRO', 'O')",
              "insert into formas_pgto (codigo, descricao, tipo_doc) values ('05', 'FATURADO', 'F')",
              pedido.arg("1, '01', 'V', 'A', '05'"), item.arg("1, 'P1', 2"), item.arg("1, 'P1', 1"), item.arg("1, 'P2', 4"),
              pedido.arg("2, '01', 'P', 'F', '05'"), item.arg("2, 'P2', 1.5"),
              pedido.arg("3, '01', 'P', 'C', '05'"), item.arg("3, 'P1', 100"),  // cancelled
              pedido.arg("4, '01', 'V', 'A', '00'"), item.arg("4, 'P1', 50"),   // cash
              pedido.arg("5, '01', 'C', 'A', '05'"), item.arg("5, 'P1', 60"),   // purchase
              pedido.arg("6, '02', 'V', 'A', '05'"), item.arg("6, 'P1', 70")}); // other company
    }

    QStringList m_apresentados;
};

TEST_P(GeradorInventariosTest, InicioEm3DeMarcoTiraOInventarioDeFevereiroUmaVez)
{
    Estoque();
    // The next id is then 7, which makes the number in the message, 000007, predictable.
    ExecCommittedAll({"set generator inventarios_idgen to 6"});

    auto task = Iniciar(Dia(2025, 3, 3));
    ASSERT_EQ(task->GetState(), core::TCustomTask::StateFinished);
    EXPECT_EQ(task->GetResultValue().toInt(), 0);
    // The number in the message is the snapshot's id padded to six digits.
    EXPECT_EQ(task->GetResultData(),
              QJsonObject({{"cod_res", "000"}, {"msg", "Inventário gerado com sucesso. No.: 000007"}}));

    // The description has the month being closed and the day of the run, while the data column is
    // the last millisecond of February, not the day of the run.
    EXPECT_EQ(Linhas("select id, acodempresa, descricao, cast(data as varchar(30)) from inventarios"),
              QStringList({"7|01|INVENT.(AUTO) DE FEV/2025 EM: 03/03/2025|2025-02-28 23:59:59.9990"}));
    // quant adds the stock, the reserved, the blocked and the still to be invoiced: P1 is 10 + 2 +
    // 1 + 3 = 16, and P2, with no stock, is 5.5. P3 has no orders and must still appear, with 0 to
    // be invoiced.
    EXPECT_EQ(Linhas("select acodproduto, acodempresa, quant, qtde_a_faturar, qtde_reservado, qtde_bloqueado, "
                     "preco_venda, preco_compra, preco_custo, preco_contabil, qtde_inicial, qtde_entrada, qtde_saida "
                     "from inventarios_items where inventario_id = 7 order by acodproduto"),
              QStringList({"P1|01|16|3|2|1|5,5|3|4|3,5|0|0|0", "P2|01|5,5|5,5|0|0|8|6|7|6|0|0|0",
                           "P3|01|4|0|0|0|1|1|1|1|0|0|0"}));
    // The first run of a year creates all twelve months of the schedule, not only the one it
    // takes.
    EXPECT_EQ(Linhas("select ano, ames, anomemes, acodempresa, coalesce(bgerado, '-') from agenda_inventario "
                     "order by ames").size(),
              12);
    // Only February is marked. January stays unmarked although it is also past, so a run takes
    // just the previous month and does not catch up on older ones.
    EXPECT_EQ(Linhas("select ames, anomemes, bgerado, aobservacao, cast(ddatagerado as varchar(30)) "
                     "from agenda_inventario where bgerado = 'T'"),
              QStringList({"2|FEV|T|INVENT.(AUTO) DE FEV/2025 EM: 03/03/2025|2025-02-28 23:59:59.9990"}));
    EXPECT_EQ(Linhas("select anomemes from agenda_inventario where ano = 2025 and acodempresa = '01' order by ames")
                  .join(u','),
              "JAN,FEV,MAR,ABR,MAI,JUN,JUL,AGO,SET,OUT,NOV,DEZ");
    const QStringList notificacao{"0|NTF_INV_002|Inventário gerado com sucesso|Inventário gerado com sucesso. No.: 000007|F"};
    const QString notificacoes =
        QStringLiteral("select usuario_id, nome_notif, assunto, conteudo, lido from usuarios_notificacoes");
    EXPECT_EQ(Linhas(notificacoes), notificacao);

    // A second start in the month: already taken, nothing posted.
    auto segunda = Iniciar(Dia(2025, 3, 20));
    ASSERT_EQ(segunda->GetState(), core::TCustomTask::StateFinished);
    EXPECT_EQ(segunda->GetResultValue().toInt(), 0);
    // An already taken month is a normal outcome: the task finishes with result 0 and only cod_res
    // tells it from a new snapshot.
    EXPECT_EQ(segunda->GetResultData(), QJsonObject({{"cod_res", "002"}, {"msg", "Inventário gerado anteriormente"}}));
    EXPECT_EQ(Linhas("select id from inventarios"), QStringList({"7"}));
    EXPECT_EQ(Linhas(notificacoes), notificacao);
    EXPECT_TRUE(m_apresentados.isEmpty());
}

// The previous month of today, at its last millisecond; January takes December before.
TEST_P(GeradorInventariosTest, OMesAnteriorDeHoje)
{
    // anoDaAgenda is the year of the month closed, which differs from the year of today in
    // January.
    struct Caso
    {
        core::DateTime hoje;
        const char* data;
        const char* descricao;
        int anoDaAgenda;
    };
    // The cases cover the turn of the year, a leap February seen from the first minute of March,
    // and a 31st whose previous month has only 30 days.
    const std::vector<Caso> casos = {
        {Dia(2025, 1, 15), "2024-12-31 23:59:59.9990", "INVENT.(AUTO) DE DEZ/2024 EM: 15/01/2025", 2024},
        {Dia(2024, 3, 1, 0, 0), "2024-02-29 23:59:59.9990", "INVENT.(AUTO) DE FEV/2024 EM: 01/03/2024", 2024},
        {Dia(2025, 12, 31, 23, 59), "2025-11-30 23:59:59.9990", "INVENT.(AUTO) DE NOV/2025 EM: 31/12/2025", 2025},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        // Both tables are emptied so that the distinct year below comes from this case alone; the
        // third case would otherwise also find the rows of 2024.
        ExecCommittedAll({"delete from inventarios", "delete from agenda_inventario"});
        const int id = Gerar(caso.hoje);
        EXPECT_GT(id, 0);
        EXPECT_EQ(Linhas("select descricao, cast(data as varchar(30)) from inventarios"),
                  QStringList({QString("%1|%2").arg(caso.descricao, caso.data)}));
        EXPECT_EQ(Linhas("select distinct ano from agenda_inventario"), QStringList({QString::number(caso.anoDaAgenda)}));
        // The same today again finds the month marked and returns -1, without a second snapshot.
        EXPECT_EQ(Gerar(caso.hoje), -1);
    }
}

// The schedule is the company's: another company's taken month does not count, and its
// snapshot copies only its own products and orders.
TEST_P(GeradorInventariosTest, AAgendaEhDaEmpresa)
{
    Estoque();
    EXPECT_GT(Gerar(Dia(2025, 3, 3), "02"), 0);
    // 99 in stock plus the 70 of order 6 gives 169. The P1 of company 01 and its orders are left
    // out although the code is the same.
    EXPECT_EQ(Linhas("select acodproduto, quant, qtde_a_faturar from inventarios_items"), QStringList({"P1|169|70"}));

    // Company 02 has already taken February, yet company 01 still gets a snapshot of its own, with
    // its three products.
    const int id = Gerar(Dia(2025, 3, 3));
    EXPECT_GT(id, 0);
    EXPECT_EQ(Linhas(QString("select count(*) from inventarios_items where inventario_id = %1").arg(id)),
              QStringList({"3"}));
    EXPECT_EQ(Linhas("select acodempresa, count(*) from agenda_inventario where bgerado = 'T' group by acodempresa"),
              QStringList({"01|1", "02|1"}));
    EXPECT_EQ(Gerar(Dia(2025, 3, 4)), -1);
    EXPECT_EQ(Gerar(Dia(2025, 3, 4), "02"), -1);
}

TEST_P(GeradorInventariosTest, FalhaPublicaNTF_INV_001EApresentaOErro)
{
    Estoque();
    // The snapshot's insert is refused by the database.
    ExecCommittedAll({"alter table inventarios add constraint chk_teste_inventario check (descricao is null)"});

    auto task = Iniciar(Dia(2025, 3, 3));
    ASSERT_EQ(task->GetState(), core::TCustomTask::StateFailed);
    // A failure gives result 1 and code 001, where both success and an already taken month give 0.
    EXPECT_EQ(task->GetResultValue().toInt(), 1);
    EXPECT_EQ(task->GetResultData().value("cod_res").toString(), "001");
    const QString mensagem = task->GetResultData().value("msg").toString();
    // The constraint was created without quotes, so the database keeps its name in capitals and
    // reports it that way.
    EXPECT_TRUE(mensagem.contains("CHK_TESTE_INVENTARIO")) << mensagem.toStdString();

    // The same text reaches the task's result, the notification and the presenter. The
    // notification is committed even though the snapshot's own work is undone.
    EXPECT_EQ(Linhas("select usuario_id, nome_notif, assunto, conteudo from usuarios_notificacoes"),
              QStringList({"0|NTF_INV_001|Erro gerando o inventário|" + mensagem}));
    EXPECT_EQ(m_apresentados, QStringList({mensagem}));
    // Nothing of the attempt stays: the next start tries again.
    EXPECT_EQ(CommittedCount("inventarios"), 0);
    // The schedule rows must go too: a month left marked would make the next start answer that the
    // snapshot was already taken.
    EXPECT_EQ(CommittedCount("agenda_inventario"), 0);
}

// Stations starting together: exactly one snapshot, and none fails; both when the year's
// schedule is still to be created and when they all find the month due.
TEST_P(GeradorInventariosTest, EstacoesIniciandoJuntasTiramUmInventario)
{
    Estoque();
    // In the first round the stations also compete to create the year's twelve rows; in the second
    // the rows exist and they compete only for February.
    for (const bool anoCriado : {false, true}) {
        SCOPED_TRACE(anoCriado ? "agenda do ano criada" : "agenda do ano por criar");
        ExecCommittedAll({"delete from inventarios", "delete from agenda_inventario"});
        if (anoCriado) {
            ASSERT_GT(Gerar(Dia(2025, 2, 3)), 0); // January taken, the year's rows there
        }
        constexpr int kEstacoes = 6;
        // Each thread arrives once, after opening its connection, so the differing connection
        // times do not spread out the transactions. The count must equal the number of threads, or
        // the wait would not end.
        std::latch juntas(kEstacoes);
        // The vectors have their full size before the threads start and each thread writes only
        // its own index, so no lock is needed.
        std::vector<int> ids(kEstacoes, 0);
        std::vector<std::string> erros(kEstacoes);
        std::vector<std::thread> estacoes;
        for (int i = 0; i < kEstacoes; ++i) {
            // i is captured by value because the loop changes it while the threads are running.
            estacoes.emplace_back([&, i] {
                try {
                    auto connection = OpenOther();
                    auto session = connection->NewSession(data::kDefaultTransactionParams);
                    juntas.arrive_and_wait();
                    session->StartTransaction();
                    {
                        // The generator's scope ends before the commit, as in Gerar, and the month
                        // counts as taken for the others only once that commit is done.
                        TGeradorInventarios gerador(session, QStringLiteral("01"), [] { return Dia(2025, 3, 3); });
                        ids[i] = gerador.GerarInventarioMensal();
                    }
                    session->Commit();
                } catch (const std::exception& e) {
                    erros[i] = e.what();
                }
            });
        }
        for (auto& estacao : estacoes)
            estacao.join();
        int tomados = 0;
        for (int i = 0; i < kEstacoes; ++i) {
            EXPECT_EQ(erros[i], "") << "estação " << i;
            // Ids start at 0, so a station that never got an answer is neither counted nor
            // accepted as -1 and fails here.
            if (ids[i] > 0)
                ++tomados;
            else
                EXPECT_EQ(ids[i], -1);
        }
        EXPECT_EQ(tomados, 1);
        // The filter on FEV/2025 is needed because the second round also holds the January
        // snapshot taken beforehand.
        EXPECT_EQ(CommittedCount("inventarios where descricao like '%FEV/2025%'"), 1);
        // Twelve rows show that the stations did not create the year's schedule twice.
        EXPECT_EQ(CommittedCount("agenda_inventario where acodempresa = '01'"), 12);
        EXPECT_EQ(CommittedCount("agenda_inventario where bgerado = 'T' and ames = 2"), 1);
    }
}

PDV_DB_BACKENDS(GeradorInventariosTest);

} // namespace
