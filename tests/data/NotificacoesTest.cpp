// Notifications and the check tasks on real databases (embedded, and the server named by
// PDV_TEST_DB_SERVER): the direct insert and its failure, the unread notification kept up to
// date, each check's count on a small fixture run through a task runner, the registry and
// the scheduler.
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <set>

#include "DataLayerFixture.h"
#include "core/BackgroundTaskRunner.h"
#include "core/DateTime.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Notificacoes.h"
#include "data/Scheduler.h"
#include "platform/Database.h"

namespace {

// One row read back by Gravadas, which fills it by position, so the members must stay in the order
// of the columns in its select.
struct Notificacao
{
    int usuario = 0;
    QString nome, assunto, conteudo, lido;
};

class NotificacoesTest : public DataLayerFixture
{
protected:
    // The base fixture comes first, then the global connection that the checks work on. The
    // registration runs again before each test of this class, so it has to leave the registry
    // unchanged when the names are already there.
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        StartGlobal();
        data::RegistrarTarefasNotificacao();
    }

    // The committed notifications, in insertion order.
    std::vector<Notificacao> Gravadas() const
    {
        // The read goes through a connection of its own, so a row still uncommitted on the global
        // connection stays invisible and a test that finds a row knows it was committed.
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(QStringLiteral(
            "select usuario_id, nome_notif, assunto, conteudo, lido from usuarios_notificacoes order by id"));
        query->Open();
        std::vector<Notificacao> rows;
        for (; !query->GetEof(); query->Next())
            rows.push_back({query->GetFields()[0].AsInteger(), query->GetFields()[1].AsString(),
                            query->GetFields()[2].AsString(), query->GetFields()[3].AsString(),
                            query->GetFields()[4].AsString()});
        // The query is released before the commit, so no open cursor outlives the transaction it
        // reads in.
        query.reset();
        session->Commit();
        return rows;
    }

    // Transactions open on the global connection's attachment, as the server counts them.
    static int TransacoesAbertas()
    {
        // The session is opened on the global connection, since current_connection in the query
        // must be the attachment under test. Its own transaction is part of the count, so the
        // result is at least 1 and means something only when compared with an earlier call. A new
        // transaction per call also gives fresh monitoring data, which the server freezes for the
        // length of a transaction.
        auto session = data::Connection().NewSession(data::kDefaultTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(QStringLiteral(
            "select count(*) from mon$transactions where mon$attachment_id = current_connection"));
        query->Open();
        const int count = query->GetFields()[0].AsInteger();
        query.reset();
        session->Commit();
        return count;
    }

    // A registered check, created as the registry creates it, with today fixed.
    static std::shared_ptr<data::TVendaluxNotificationSimpleTask> Tarefa(const QString& nome,
                                                                         const core::DateTime& hoje)
    {
        // A linear search by name. The result is null both for an unknown name and for a
        // registered task of another type, so the caller has to test it before running it.
        for (const auto& [registrado, fabrica] : core::RegisteredTasks()) {
            if (registrado != nome)
                continue;
            auto task = std::dynamic_pointer_cast<data::TVendaluxNotificationSimpleTask>(fabrica());
            // The lambda holds a copy of hoje, because the task may ask for the time after the
            // caller's argument is gone.
            if (task)
                task->SetRelogio([hoje] { return hoje; });
            return task;
        }
        return nullptr;
    }

    // Runs the task on a runner, as the program does; its final state.
    static uint8_t Rodar(const core::TCustomTaskPtr& task)
    {
        // The handler writes to this local from the task's side, so the string is declared before
        // the runner and read after WaitAll has returned.
        std::string erro;
        task->SetOnError([&](core::TCustomTask&, const std::exception& e) { erro = e.what(); });
        core::TBackgroundTaskRunner runner;
        runner.Run(task);
        EXPECT_TRUE(runner.WaitAll(120000));
        // An error text fails the test here, which makes Rodar fit for checks that are meant to
        // succeed; a check that must fail has to be run by hand with its own handler.
        EXPECT_EQ(erro, "");
        return task->GetState();
    }
};

// A function: the calendar's statics are not there yet while this file's are made.
core::DateTime Hoje()
{
    // Noon rather than midnight, so that the day limits are really tested: were the time not cut
    // off, the 90-day limit would be 10/12/2024 12:00 and the row dated 10:00 on that day would be
    // counted too.
    return core::DateTime::encodeDateTime(2025, 3, 10, 12, 0, 0, 0);
}

// Covers both ways of calling: without a transaction, and with one that the caller has created but
// not started. In the second case the function starts it and commits it, so both rows are visible
// to another connection afterwards.
TEST_P(NotificacoesTest, InserirNotificacaoGravaComOuSemTransacao)
{
    data::TNotificacoesUtils::InserirNotificacao(3, "NTF_PDV_001", "Assunto", "Conteúdo da mensagem");

    platform::TIBTransaction transacao(data::Connection().GetDatabase());
    data::TNotificacoesUtils::InserirNotificacao(0, "NTF_INV_002", "Outro", "Texto", &transacao);
    EXPECT_FALSE(transacao.InTransaction()); // committed, which ends it

    const auto rows = Gravadas();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].usuario, 3);
    EXPECT_EQ(rows[0].nome, "NTF_PDV_001");
    EXPECT_EQ(rows[0].assunto, "Assunto");
    EXPECT_EQ(rows[0].conteudo, "Conteúdo da mensagem");
    EXPECT_EQ(rows[0].lido, "F");
    EXPECT_EQ(rows[1].nome, "NTF_INV_002");
}

TEST_P(NotificacoesTest, InserirNotificacaoQueFalhaNaoDeixaNada)
{
    // A baseline is taken instead of expecting a fixed number, because the count includes the
    // transaction that asks for it.
    const int antes = TransacoesAbertas();
    // A name longer than the column: the server refuses the insert.
    const QString nomeLongo = QStringLiteral("NTF_NOME_LONGO_DEMAIS_PARA_A_COLUNA");
    EXPECT_ANY_THROW(data::TNotificacoesUtils::InserirNotificacao(1, nomeLongo, "A", "C"));
    EXPECT_EQ(TransacoesAbertas(), antes);

    platform::TIBTransaction transacao(data::Connection().GetDatabase());
    // This time the caller has started the transaction itself. The failed insert still ends it, so
    // after an exception the caller has nothing left to roll back.
    transacao.StartTransaction();
    EXPECT_ANY_THROW(data::TNotificacoesUtils::InserirNotificacao(1, nomeLongo, "A", "C", &transacao));
    EXPECT_FALSE(transacao.InTransaction());
    EXPECT_EQ(TransacoesAbertas(), antes);
    EXPECT_TRUE(Gravadas().empty());
}

// One unread notification per user and check, always showing the last count.
TEST_P(NotificacoesTest, ChecagemMantemUmaNotificacaoNaoLidaAtualizada)
{
    // Runs one check for a given user id. The result value stays null, because what the check
    // finds goes to the table and not back through the task.
    const auto rodar = [&](int usuario) {
        auto task = std::make_shared<data::TChkNFAgMarcPrecoTask>(usuario);
        EXPECT_EQ(Rodar(task), core::TCustomTask::StateFinished);
        EXPECT_TRUE(task->GetResultValue().isNull());
    };
    const auto conteudo = [](int n) {
        return QStringLiteral("Existe(m) %1 notas de compra aguardando marcação de preços para liberar o estoque").arg(n);
    };

    rodar(5); // nothing awaiting: no notification
    EXPECT_TRUE(Gravadas().empty());

    // Notes 1 and 2 are awaiting prices and 3 is not, so the first run writes a count of 2. Note 4
    // then raises it to 3, and the second run rewrites the same row instead of adding one.
    ExecCommittedAll({"insert into notas (id, ag_marc_precos) values (1, 'T')", "insert into notas (id, ag_marc_precos) values (2, 'T')",
          "insert into notas (id, ag_marc_precos) values (3, 'F')"});
    rodar(5);
    ExecCommittedAll({"insert into notas (id, ag_marc_precos) values (4, 'T')"});
    rodar(5); // updates the unread one
    auto rows = Gravadas();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].usuario, 5);
    EXPECT_EQ(rows[0].nome, "NTF_NTS_001");
    EXPECT_EQ(rows[0].assunto, "Existem notas de compra/transferência aguardando marcação de preços");
    EXPECT_EQ(rows[0].conteudo, conteudo(3));

    rodar(6); // another user has his own
    // Marking the row as read takes it out of the update's reach. The next run for user 5
    // therefore inserts, and the order by id becomes: 5 (read), 6, 5 (unread).
    ExecCommittedAll({"update usuarios_notificacoes set lido = 'T' where usuario_id = 5"});
    rodar(5); // read: a new one
    rows = Gravadas();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].usuario, 6);
    EXPECT_EQ(rows[2].usuario, 5);
    EXPECT_EQ(rows[2].lido, "F");
    EXPECT_EQ(rows[2].conteudo, conteudo(3));

    ExecCommittedAll({"update notas set ag_marc_precos = 'F'"});
    rodar(5); // count 0: the unread one shows it, no new one
    rows = Gravadas();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].conteudo, conteudo(0));
    EXPECT_EQ(rows[0].conteudo, conteudo(3)); // the read one is left alone

    // With the count still 0 and no unread row left to correct, the check has nothing to write, so
    // the table stays at three rows.
    ExecCommittedAll({"update usuarios_notificacoes set lido = 'T'"});
    rodar(5);
    EXPECT_EQ(Gravadas().size(), 3u);
}

// One check with its data: the registered task name, the statements that load the tables, and the
// name and text expected in the single notification.
struct CasoChecagem
{
    const char* tarefa;
    QStringList fixture;
    const char* nome;
    const char* conteudo;
};

// Builds the insert for product number id, with code 'P1' and description 'PRODUTO 1' for id 1.
// The extra columns and their values are pasted in as they are, so both lists must have the same
// length and order, and text values bring their own quotes. The company and the values go in
// through one two-argument call, so a percent sign in one is not taken for a marker of the other.
QString Produto(int id, const QString& colunas, const QString& valores, const QString& empresa = "01")
{
    return QStringLiteral("insert into produtos (id, acodproduto, acodempresa, adescricao, %1) values (%2, 'P%2', '%3', "
                          "'PRODUTO %2', %4)")
        .arg(colunas)
        .arg(id)
        .arg(empresa, valores);
}

// Stock of a product in one sector, tied to Produto by the same 'P' code and by company '01',
// which is fixed here. A row can have reserved stock alone, as Estoque(7, 1, 0, 2) does.
QString Estoque(int produto, int setor, double atual, double reserv = 0)
{
    return QStringLiteral("insert into produtos_estoque (acodproduto, acodempresa, setor_id, nestoqatual, nestoqreserv) "
                          "values ('P%1', '01', %2, %3, %4)")
        .arg(produto)
        .arg(setor)
        .arg(atual)
        .arg(reserv);
}

// Each check counts exactly the rows of its condition; today is 10/03/2025 12:00.
TEST_P(NotificacoesTest, CadaChecagemContaAsLinhasCertas)
{
    // Columns for TSK_PRD_001. Products 1 and 6 are counted; 2 falls on the limit day, 3 is
    // inactive, 4 has no stock and 5 has no price date, which does not count as outdated.
    const QString c1 = "dult_atlz_preco, linativo, nestoqatual";
    // Columns for TSK_PRD_002. Products 1, 2 and 7 are counted: an old sale, no sale date at all,
    // and stock that is only reserved. 3 sold on the limit day, 4 has stock in the other sector, 5
    // has none and 6 is inactive.
    const QString c2 = "dultimavenda, linativo";
    // Columns for TSK_PRD_003. Product 1 is below its minimum (1 against 2) and product 2 below
    // its reorder point (5 against 6). Product 3 equals both limits and is not counted, so the
    // comparison is strict.
    const QString c3 = "nestoqatual, nestoquemin, npontoressup, linativo";
    const std::vector<CasoChecagem> casos = {
        // 90 days before today: 10/12/2024 00:00
        {"TSK_PRD_001",
         {Produto(1, c1, "'2024-12-09 23:00', 'F', 5"), Produto(2, c1, "'2024-12-10 10:00', 'F', 5"),
          Produto(3, c1, "'2024-01-01', 'T', 5"), Produto(4, c1, "'2024-01-01', 'F', 0"), Produto(5, c1, "null, 'F', 5"),
          Produto(6, c1, "'2023-06-01', 'F', 1")},
         "NTF_PRD_001", "Existe(m) 2 produto(s) com o preço de venda desatualizado"},
        // sales floor: sector type "01"; 60 days before today: 09/01/2025 00:00
        {"TSK_PRD_002",
         {"insert into setores_emp (id, acodempresa, tipo) values (1, '01', '01')",
          "insert into setores_emp (id, acodempresa, tipo) values (2, '01', '02')",
          Produto(1, c2, "'2025-01-08 18:00', 'F'"), Estoque(1, 1, 3), Produto(2, c2, "null, 'F'"), Estoque(2, 1, 1),
          Produto(3, c2, "'2025-01-09 10:00', 'F'"), Estoque(3, 1, 3), Produto(4, c2, "'2024-01-01', 'F'"),
          Estoque(4, 2, 3), Produto(5, c2, "'2024-01-01', 'F'"), Estoque(5, 1, 0), Produto(6, c2, "'2024-01-01', 'T'"),
          Estoque(6, 1, 3), Produto(7, c2, "'2024-01-01', 'F'"), Estoque(7, 1, 0, 2)},
         "NTF_PRD_002", "Existe(m) 3 produto(s) sem saída há mais de 60 dias"},
        {"TSK_PRD_003",
         {Produto(1, c3, "1, 2, 0, 'F'"), Produto(2, c3, "5, 0, 6, 'F'"), Produto(3, c3, "5, 5, 5, 'F'"),
          Produto(4, c3, "0, 2, 2, 'T'"), Produto(5, c3, "3, 2, 2, 'F'")},
         "NTF_PRD_003", "Existe(m) 2 produto(s) que atingiram o ponto de ressuprimento/estoque mínimo"},
        {"TSK_PRD_004",
         {"insert into notas (id, ag_marc_precos) values (1, 'T')", "insert into notas (id, ag_marc_precos) values (2, 'F')"},
         "NTF_NTS_001", "Existe(m) 1 notas de compra aguardando marcação de preços para liberar o estoque"},
        {"TSK_FIN_001",
         {"insert into contaspagar (id, acodempresa, data_vencto, status) values (1, '01', '2025-03-10 00:00', 'A')",
          "insert into contaspagar (id, acodempresa, data_vencto, status) values (2, '01', '2025-03-10 23:59:59', 'A')",
          "insert into contaspagar (id, acodempresa, data_vencto, status) values (3, '01', '2025-03-10 12:00', 'P')",
          "insert into contaspagar (id, acodempresa, data_vencto, status) values (4, '01', '2025-03-11 00:00', 'A')",
          "insert into contaspagar (id, acodempresa, data_vencto, status) values (5, '01', '2025-03-09 23:59:59', 'A')"},
         "NTF_FIN_001", "Existe(m) 2 títulos a pagar com vencimento para hoje"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.tarefa);
        // The cases share one database, so all their tables are emptied first. Clearing the
        // notifications too means that the single row found below was written by the check of this
        // case.
        ExecCommittedAll({"delete from produtos_estoque", "delete from produtos", "delete from setores_emp", "delete from notas",
              "delete from contaspagar", "delete from usuarios_notificacoes"});
        ExecCommittedAll(caso.fixture);
        auto task = Tarefa(caso.tarefa, Hoje());
        ASSERT_TRUE(task);
        EXPECT_EQ(Rodar(task), core::TCustomTask::StateFinished);
        const auto rows = Gravadas();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].nome.toStdString(), caso.nome);
        EXPECT_EQ(rows[0].conteudo.toStdString(), caso.conteudo);
        EXPECT_EQ(rows[0].usuario, 0); // nobody logged in
    }
}

TEST_P(NotificacoesTest, ChecagemQueFalhaNaoGravaNada)
{
    // The row already there has a null text and so passes the new constraint, while the update
    // that would put the count in it does not.
    ExecCommittedAll({"insert into notas (id, ag_marc_precos) values (1, 'T')",
          // the row the update would write is refused
          "insert into usuarios_notificacoes (usuario_id, nome_notif, assunto, lido) values (2, 'NTF_NTS_001', 'x', 'F')",
          "alter table usuarios_notificacoes add constraint chk_teste check (conteudo is null)"});
    auto task = std::make_shared<data::TChkNFAgMarcPrecoTask>(2);
    std::string erro;
    task->SetOnError([&](core::TCustomTask&, const std::exception& e) { erro = e.what(); });
    core::TBackgroundTaskRunner runner;
    runner.Run(task);
    // An assert, since the state and the error text mean nothing until the task has ended.
    ASSERT_TRUE(runner.WaitAll(120000));
    EXPECT_EQ(task->GetState(), core::TCustomTask::StateFailed);
    EXPECT_NE(erro, "");
    const auto rows = Gravadas();
    ASSERT_EQ(rows.size(), 1u);
    // The subject written by the fixture is still there, so the refused update left no part of
    // itself behind.
    EXPECT_EQ(rows[0].assunto, "x");
}

// Gives the TEST_P bodies above their databases; without an instantiation gtest would run none of
// them.
PDV_DB_BACKENDS(NotificacoesTest);

TEST(NotificacoesRegistro, AsCincoChecagensRegistradasUmaVez)
{
    data::RegistrarTarefasNotificacao();
    data::RegistrarTarefasNotificacao();
    const QStringList nomes = data::NomesTarefasNotificacao();
    ASSERT_EQ(nomes, QStringList({"TSK_PRD_001", "TSK_PRD_002", "TSK_PRD_003", "TSK_PRD_004", "TSK_FIN_001"}));
    // A multiset keeps repeated names, so a second registration of the same check would show as a
    // count of 2.
    std::multiset<QString> registrados;
    for (const auto& [nome, fabrica] : core::RegisteredTasks()) {
        registrados.insert(nome);
        // The registry is shared by the whole program, so names that are not notification checks
        // are passed over.
        if (!nomes.contains(nome))
            continue;
        auto task = fabrica();
        auto checagem = std::dynamic_pointer_cast<data::TVendaluxNotificationSimpleTask>(task);
        ASSERT_TRUE(checagem) << nome.toStdString();
        EXPECT_EQ(checagem->GetUsuarioId(), 0); // no users module: nobody logged in
    }
    for (const QString& nome : nomes)
        EXPECT_EQ(registrados.count(nome), 1u) << nome.toStdString();
}

// Counts its own destruction in a variable of the test. It holds a reference, so that variable
// must outlive the scheduler's objects.
struct Contado : data::TScheduledObject
{
    explicit Contado(int& liberados) : m_liberados(liberados) {}
    ~Contado() override { ++m_liberados; }
    int& m_liberados;
};

TEST(SchedulerTest, CriadoNoPrimeiroUsoEFreeLiberaOsObjetos)
{
    // Clears whatever an earlier test may have left, so that the lookup below starts from no
    // scheduler. Passing true asks for the existing one without creating it.
    data::FreeScheduler();
    EXPECT_EQ(data::Scheduler(true), nullptr);
    data::TScheduler* scheduler = data::Scheduler();
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(data::Scheduler(), scheduler);
    EXPECT_EQ(data::Scheduler(true), scheduler);
    EXPECT_EQ(scheduler->Count(), 0);

    int liberados = 0;
    // Add takes the object over through the unique_ptr, so its destructor runs when the scheduler
    // is freed, which is what the counter shows.
    scheduler->Add(std::make_unique<Contado>(liberados));
    scheduler->Add(std::make_unique<Contado>(liberados));
    EXPECT_EQ(scheduler->Count(), 2);
    data::FreeScheduler();
    EXPECT_EQ(liberados, 2);
    EXPECT_EQ(data::Scheduler(true), nullptr);
    data::FreeScheduler(); // nothing left: nothing happens
}

} // namespace
