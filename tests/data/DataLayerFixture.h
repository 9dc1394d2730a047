#pragma once
// A station folder with its settings and a new database (a copy of the test template) for
// each test. Every test runs on the embedded engine and, when PDV_TEST_DB_SERVER names a
// server, again through that server (the backends of the platform tests); the server's
// VENDALUX password comes from PDV_DB_PASSWORD when set.
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

#include "../platform/DbTestSupport.h"
#include "StationFixture.h"
#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

class DataLayerFixture : public StationFixture, public ::testing::WithParamInterface<dbtest::Backend>
{
protected:
    void SetUp() override
    {
        StationFixture::SetUp();
        ASSERT_TRUE(dbtest::ShareFolder(m_dir.path()));
    }

    void TearDown() override
    {
        data::FreeConsultaFactory();
        try {
            data::FreeConnection();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "FreeConnection: " << e.what();
        }
        StationFixture::TearDown();
    }

    bool IsServer() const { return !GetParam().server.isEmpty(); }
    QString ServerPrefix() const { return IsServer() ? GetParam().server + u':' : QStringLiteral("embedded:"); }
    QString Location() const { return ServerPrefix() + m_path; }

    // Settings of the test ("[Section]\r\nKey=Value\r\n"), written by CreateStation.
    void AddSettings(const QByteArray& lines) { m_settings += lines; }

    // Writes the settings, creates the process's station settings and keeps the database
    // location; `create` puts a new database there.
    void CreateStation(bool create = true)
    {
        QByteArray ini = "[Data Location]\r\nservername=localhost\r\n";
        if (IsServer() && qEnvironmentVariableIsSet("PDV_DB_PASSWORD") && !m_settings.contains("[Database]"))
            ini += "[Database]\r\nPassword=" + qgetenv("PDV_DB_PASSWORD") + "\r\n";
        WriteIni(ini + m_settings);
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        m_path = m_dir.filePath(QStringLiteral("pdv.fdb"));
        core::SetPrefixoServidor(ServerPrefix());
        core::SetCaminhoBanco(m_path);
        if (create)
            CreateDatabaseFile(m_path);
    }

    // A new database file at the path.
    static void CreateDatabaseFile(const QString& path)
    {
        ASSERT_TRUE(dbtest::CopyTemplate(path)) << path.toStdString();
    }

    // The station and the global connection and query factory, as start-up makes them.
    void StartGlobal()
    {
        CreateStation();
        OpenGlobal();
    }

    // The global connection to the database the station names, and the query factory.
    void OpenGlobal()
    {
        data::CreateConnection();
        QString failure;
        data::SetConnectionRetryQuestion([&](const QString& message) {
            failure = message;
            return false;
        });
        const bool opened = data::OpenConnection();
        data::SetConnectionRetryQuestion(nullptr);
        ASSERT_TRUE(opened) << failure.toStdString();
        data::CreateConsultaFactory();
    }

    // An independent connection to the test database (or another location).
    std::unique_ptr<data::TConnection> OpenOther(const QString& location = QString()) const
    {
        auto connection = std::make_unique<data::TConnection>();
        connection->SetDatabaseName(location.isEmpty() ? Location() : location);
        connection->Open();
        return connection;
    }

    // What other stations see: the committed rows, read on a connection of its own.
    int CommittedCount(const QString& fromAndWhere) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(QStringLiteral("select count(*) from ") + fromAndWhere);
        query->Open();
        const int count = query->GetFields()[0].AsInteger();
        query.reset();
        session->Commit();
        return count;
    }

    // Runs a statement in a session of its own and commits it.
    void ExecCommitted(const QString& sql) const { ExecCommittedAll({sql}); }

    // A user of company 01 whose clear password is given, committed.
    void UsuarioComSenha(int codigo, const QString& nome, const QString& senha) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(QStringLiteral("insert into usuarios (acodusuario, anomeusuario, asenha, acodempresa, "
                                               "tipo) values (:c, :n, :s, '01', 'U')"));
        query->ParamByName(QStringLiteral("c")).SetValue(core::Variant(codigo));
        query->ParamByName(QStringLiteral("n")).SetValue(core::Variant(nome));
        query->ParamByName(QStringLiteral("s")).SetValue(core::Variant(data::SenhaParaArmazenar(senha)));
        query->Execute();
        query.reset();
        session->Commit();
    }

    // The committed rows of the select, read on a connection of its own: each row's fields
    // joined by "|", a Null field written as `nulo`.
    QStringList CommittedRows(const QString& select, const QString& nulo = QStringLiteral("<null>")) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession(data::kReadOnlyTransactionParams);
        session->StartTransaction();
        auto query = session->NewConsulta();
        query->GetSQL().SetText(select);
        query->Open();
        QStringList linhas;
        for (; !query->GetEof(); query->Next()) {
            QStringList campos;
            for (int i = 0; i < query->GetFields().Count(); ++i)
                campos << (query->GetFields()[i].IsNull() ? nulo : query->GetFields()[i].AsString());
            linhas << campos.join(u'|');
        }
        query.reset();
        session->Commit();
        return linhas;
    }

    // The statements in one committed transaction on a connection of its own.
    void ExecCommittedAll(const QStringList& sqls) const
    {
        auto connection = OpenOther();
        auto session = connection->NewSession();
        session->StartTransaction();
        auto query = session->NewConsulta();
        for (const QString& sql : sqls) {
            query->GetSQL().SetText(sql);
            query->Execute();
        }
        query.reset();
        session->Commit();
    }

    QString m_path;

private:
    QByteArray m_settings;
};

// Runs the fixture's tests on each backend.
#define PDV_DB_BACKENDS(Fixture) \
    INSTANTIATE_TEST_SUITE_P(Db, Fixture, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName)
