#include <gtest/gtest.h>

#include "DataLayerFixture.h"
#include "core/Exceptions.h"
#include "platform/DbTypes.h"

namespace {

using ConnectionTest = DataLayerFixture;

int CountIn(data::IConnectionSession& session, const QString& fromAndWhere)
{
    auto query = session.NewConsulta();
    query->GetSQL().SetText(QStringLiteral("select count(*) from ") + fromAndWhere);
    query->Open();
    return query->GetFields()[0].AsInteger();
}

void ExecIn(data::IConnectionSession& session, const QString& sql)
{
    auto query = session.NewConsulta();
    query->GetSQL().SetText(sql);
    query->Execute();
}

// ---- parameter texts ----------------------------------------------------------------------

TEST(TransactionParamsText, SettingIsSplitAtCommasWithoutBlanks)
{
    struct Case
    {
        const char* text;
        QStringList lines;
    };
    const QStringList standard{"read_committed", "no_rec_version", "wait"};
    const Case cases[] = {
        {"read_committed,no_rec_version,wait", standard},
        {"read_committed , no_rec_version ,  wait", standard},
        {"  read_committed,\tno_rec_version, wait  ", standard},
        {"read_committed,,wait,", {"read_committed", "wait"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(data::SplitTransactionParams(QString::fromLatin1(c.text)), c.lines) << c.text;
    EXPECT_EQ(data::TransactionParamLines(QStringLiteral(" read_committed\r\nrec_version \n\nnowait\r")),
              (QStringList{"read_committed", "rec_version", "nowait"}));
}

// ---- start-up -------------------------------------------------------------------------------

TEST_P(ConnectionTest, StartUpOpensTheStationDatabaseWithTheTransactionSetting)
{
    AddSettings("[Transaction]\r\nParams= read_committed , rec_version ,  nowait \r\n");
    StartGlobal();
    data::TConnection& connection = data::Connection();
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(connection.GetDatabase()->DatabaseName(), core::PrefixoServidor() + core::CaminhoBanco());
    EXPECT_EQ(connection.GetDefaultTransaction()->Params(),
              (QStringList{"read_committed", "rec_version", "nowait"}));
    EXPECT_TRUE(connection.GetDefaultTransaction()->InTransaction());
    ASSERT_TRUE(connection.GetDefaultSession());
    EXPECT_EQ(connection.GetDefaultSession()->GetTransaction(), connection.GetDefaultTransaction());
}

TEST_P(ConnectionTest, StartUpUsesTheDefaultTransactionSettingWhenNoneIsWritten)
{
    StartGlobal();
    EXPECT_EQ(data::Connection().GetDefaultTransaction()->Params(),
              (QStringList{"read_committed", "no_rec_version", "wait"}));
}

TEST_P(ConnectionTest, RetryQuestionCarriesTheErrorAndYesTriesAgain)
{
    CreateStation(/*create=*/false);
    QString error;
    try {
        OpenOther();
    } catch (const platform::EDatabaseError& e) {
        error = e.message();
    }
    ASSERT_FALSE(error.isEmpty());
    data::CreateConnection();
    QStringList messages;
    data::SetConnectionRetryQuestion([&](const QString& message) {
        messages << message;
        if (messages.size() == 1) {
            CreateDatabaseFile(m_path); // the operator fixed it: Yes
            return true;
        }
        return false;
    });
    const bool opened = data::OpenConnection();
    data::SetConnectionRetryQuestion(nullptr);

    EXPECT_TRUE(opened);
    EXPECT_TRUE(data::Connection().Connected());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Ocorreu um erro tentando conectar ao banco de dados:\n") + error +
                               QStringLiteral("\nDeseja Tentar Novamente?"));
}

TEST_P(ConnectionTest, NoStopsTryingAndTheMessageNeverShowsTheCredentials)
{
    AddSettings("[Database]\r\nUser=VENDALUX\r\nPassword=Zq8#senha%\r\n");
    CreateStation(/*create=*/false);
    data::CreateConnection();
    int asked = 0;
    QString message;
    data::SetConnectionRetryQuestion([&](const QString& m) {
        ++asked;
        message = m;
        return asked < 3;
    });
    const bool opened = data::OpenConnection();
    data::SetConnectionRetryQuestion(nullptr);

    EXPECT_FALSE(opened);
    EXPECT_FALSE(data::Connection().Connected());
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(message.contains(QStringLiteral("Zq8#senha%")));
    EXPECT_FALSE(message.contains(QStringLiteral("k7rw2Qp#%")));
}

TEST_P(ConnectionTest, DefaultRetryAnswerIsNo)
{
    CreateStation(/*create=*/false);
    data::CreateConnection();
    EXPECT_FALSE(data::OpenConnection());
}

TEST_P(ConnectionTest, GlobalConnectionIsAnExplicitService)
{
    CreateStation(false);
    EXPECT_FALSE(data::ConnectionCreated());
    EXPECT_THROW(data::Connection(), core::EOperacaoInvalida);
    data::CreateConnection();
    EXPECT_THROW(data::CreateConnection(), core::EOperacaoInvalida);
    data::FreeConnection();
    EXPECT_FALSE(data::ConnectionCreated());
    data::FreeConnection(); // nothing left to free
}

// ---- sessions -------------------------------------------------------------------------------

TEST_P(ConnectionTest, NewSessionIsUnstartedWithTheGivenLines)
{
    StartGlobal();
    data::TConnection& connection = data::Connection();

    auto standard = connection.NewSession();
    EXPECT_EQ(standard->GetTransaction()->Params(), (QStringList{"read_committed", "rec_version", "nowait"}));
    EXPECT_FALSE(standard->GetTransaction()->InTransaction());
    EXPECT_EQ(standard->GetDatabase(), connection.GetDatabase());
    EXPECT_NE(standard->GetTransaction(), connection.GetDefaultTransaction());

    auto readOnly = connection.NewSession(data::kReadOnlyTransactionParams);
    EXPECT_EQ(readOnly->GetTransaction()->Params(),
              (QStringList{"read_committed", "rec_version", "nowait", "read"}));

    readOnly->SetParamsAndStart(QStringLiteral("concurrency\nnowait"));
    EXPECT_EQ(readOnly->GetTransaction()->Params(), (QStringList{"concurrency", "nowait"}));
    EXPECT_TRUE(readOnly->GetTransaction()->InTransaction());
    readOnly->Commit();
}

TEST_P(ConnectionTest, SessionReleasedWithoutCommitLosesItsWork)
{
    StartGlobal();
    {
        auto session = data::Connection().NewSession();
        session->StartTransaction();
        ExecIn(*session, "insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('PERDIDO', 'x')");
        EXPECT_EQ(CountIn(*session, "TESTE_USUARIOS"), 1);
        // A query still held keeps the transaction object, not the work.
        auto query = session->NewConsulta();
        session.reset();
        EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 0);
    }
    auto session = data::Connection().NewSession();
    session->StartTransaction();
    ExecIn(*session, "insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('GRAVADO', 'x')");
    session->Commit();
    session.reset();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 1);
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS where ACODUSUARIO = 'GRAVADO'"), 1);
}

TEST_P(ConnectionTest, SessionOperationsRaiseThePlatformErrors)
{
    StartGlobal();
    auto session = data::Connection().NewSession();
    EXPECT_THROW(session->Commit(), platform::EDatabaseError);
    EXPECT_THROW(session->Rollback(), platform::EDatabaseError);
    EXPECT_THROW(session->CommitRetaining(), platform::EDatabaseError);
    session->StartTransaction();
    EXPECT_THROW(session->StartTransaction(), platform::EDatabaseError);
    EXPECT_THROW(session->SetParamsAndStart(data::kDefaultTransactionParams), platform::EDatabaseError);
    session->RollbackRetaining();
    EXPECT_TRUE(session->GetTransaction()->InTransaction());
    session->Rollback();
    EXPECT_FALSE(session->GetTransaction()->InTransaction());
}

TEST_P(ConnectionTest, LockConflictUnderNowaitReachesTheCaller)
{
    StartGlobal();
    ExecCommitted("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('ANA', 'Ana')");
    auto first = data::Connection().NewSession();
    auto second = data::Connection().NewSession();
    first->StartTransaction();
    second->StartTransaction();
    ExecIn(*first, "update TESTE_USUARIOS set NOME = 'primeira' where ACODUSUARIO = 'ANA'");
    try {
        ExecIn(*second, "update TESTE_USUARIOS set NOME = 'segunda' where ACODUSUARIO = 'ANA'");
        FAIL() << "no lock conflict";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsLockConflict()) << e.what();
    }
    // The second session is still usable: roll back the first and try again.
    first->Rollback();
    ExecIn(*second, "update TESTE_USUARIOS set NOME = 'segunda' where ACODUSUARIO = 'ANA'");
    second->Commit();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS where NOME = 'segunda'"), 1);
}

TEST_P(ConnectionTest, LostConnectionReachesTheCaller)
{
    StartGlobal();
    auto id = data::ConsultaFactory()->NewConsulta();
    id->GetSQL().SetText("select current_connection from rdb$database");
    id->Open();
    const int attachment = id->GetFields()[0].AsInteger();
    id.reset();

    // Another connection of the same user ends this one, as a server shutdown would.
    ExecCommitted(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachment));

    auto query = data::ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText("insert into TESTE_USUARIOS (ACODUSUARIO) values ('X')");
    try {
        query->Execute();
        FAIL() << "no error";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
    }
    query.reset();
    try {
        data::Connection().NextGeneratorValue(QStringLiteral("notas_idgen"), 1);
        FAIL() << "no error";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.IsConnectionLost()) << e.what();
    }
}

TEST_P(ConnectionTest, SessionsAndQueriesMayOutliveTheConnection)
{
    StartGlobal();
    auto session = data::Connection().NewSession();
    session->StartTransaction();
    auto query = session->NewConsulta();
    auto globalQuery = data::ConsultaFactory()->NewConsulta();
    data::FreeConsultaFactory();
    data::FreeConnection();
    query->GetSQL().SetText("select count(*) from TESTE_USUARIOS");
    EXPECT_THROW(query->Open(), platform::EDatabaseError);
    EXPECT_THROW(session->Commit(), platform::EDatabaseError);
    globalQuery.reset();
    query.reset();
    session.reset();
}

// ---- the connection ---------------------------------------------------------------------------

TEST_P(ConnectionTest, ChangingTheNameOfAConnectedConnectionDiscardsUncommittedWork)
{
    StartGlobal();
    data::TConnection& connection = data::Connection();
    auto query = data::ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('X', 'x')");
    query->Execute();
    query.reset();

    const QString other = m_dir.filePath(QStringLiteral("outro.fdb"));
    CreateDatabaseFile(other);
    connection.SetDatabaseName(ServerPrefix() + other);
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(connection.GetDefaultSession());
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 0);

    connection.Open();
    EXPECT_TRUE(connection.GetDefaultTransaction()->InTransaction());
    ASSERT_TRUE(connection.GetDefaultSession());
}

TEST_P(ConnectionTest, ClosingTheGlobalConnectionDiscardsUncommittedWork)
{
    StartGlobal();
    auto query = data::ConsultaFactory()->NewConsulta();
    query->GetSQL().SetText("insert into TESTE_USUARIOS (ACODUSUARIO, NOME) values ('X', 'x')");
    query->Execute();
    query.reset();
    data::FreeConsultaFactory();
    data::FreeConnection();
    EXPECT_EQ(CommittedCount("TESTE_USUARIOS"), 0);
}

TEST_P(ConnectionTest, NextGeneratorValueDrawsFromTheConnectionItIsCalledOn)
{
    StartGlobal();
    data::TConnection& global = data::Connection();
    EXPECT_EQ(global.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 1);
    EXPECT_EQ(global.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 2);

    // A worker's connection to another database draws from that database's generator.
    const QString other = m_dir.filePath(QStringLiteral("outro.fdb"));
    CreateDatabaseFile(other);
    auto worker = OpenOther(ServerPrefix() + other);
    EXPECT_EQ(worker->NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 1);
    EXPECT_EQ(worker->NextGeneratorValue(QStringLiteral("NOTAS_IDGEN"), 10), 11);
    EXPECT_EQ(global.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 3);

    // Drawn outside transactions: a rollback does not give the value back.
    global.GetDefaultTransaction()->RollbackRetaining();
    EXPECT_EQ(global.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 4);
}

TEST_P(ConnectionTest, NextGeneratorValueAcceptsOnlyIdentifiers)
{
    StartGlobal();
    data::TConnection& connection = data::Connection();
    const char* invalid[] = {"", " ", "notas_idgen,1) from rdb$database; --", "notas idgen", "1notas",
                             "notas-idgen", "\"NOTAS_IDGEN\"", "notas_idgen)"};
    for (const char* name : invalid)
        EXPECT_THROW(connection.NextGeneratorValue(QString::fromLatin1(name), 1), core::EArgumentoInvalido) << name;
    EXPECT_THROW(connection.NextGeneratorValue(QStringLiteral("NAO_EXISTE$1"), 1), platform::EDatabaseError);
    EXPECT_EQ(connection.NextGeneratorValue(QStringLiteral("notas_idgen"), 1), 1);
}

TEST_P(ConnectionTest, NewConnectionIsIndependentWithTheDesignParameters)
{
    StartGlobal();
    auto worker = data::Connection().NewConnection();
    ASSERT_TRUE(worker->Connected());
    EXPECT_NE(worker->GetDatabase(), data::Connection().GetDatabase());
    EXPECT_EQ(worker->GetDatabase()->DatabaseName(), Location());
    EXPECT_EQ(worker->GetDefaultTransaction()->Params(), (QStringList{"read_committed", "rec_version", "nowait"}));

    auto session = worker->NewSession(data::kReadOnlyTransactionParams);
    session->StartTransaction();
    EXPECT_EQ(CountIn(*session, "TESTE_USUARIOS"), 0);
    session->Commit();
    worker->Close();
    EXPECT_FALSE(worker->Connected());
}

PDV_DB_BACKENDS(ConnectionTest);

} // namespace
