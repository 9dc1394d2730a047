/*
 * Reads one setting over a private database connection and then keeps that connection attached.
 * ObterTema builds the connection in local variables and moves it into the members only once the
 * read is committed, so the members hold either a working pair or nothing. Liberar drops the pair
 * and can be called repeatedly.
 */
#include "shell/TemaSistema.h"

#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/LocalConfig.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace shell {

// Defined here because the header only forward-declares the types its unique_ptr members own.
TTemaSistema::TTemaSistema() = default;

TTemaSistema::~TTemaSistema()
{
    try {
        Liberar();
    } catch (...) {
        // A destructor cannot report; the database's own end lets every handle go.
    }
}

void TTemaSistema::Liberar()
{
    if (m_database)
        m_database->Close();
    // The transaction goes before the database, since it was built on a raw pointer to it.
    m_transaction.reset();
    m_database.reset();
}

int TTemaSistema::ObterTema()
{
    // A second call starts by dropping the connection left by the first.
    Liberar();
    const std::shared_ptr<data::TLocalConfig> config = data::LocalConfig();
    auto database = std::make_unique<platform::TIBDatabase>();
    auto transaction = std::make_unique<platform::TIBTransaction>(database.get());
    database->SetDefaultTransaction(transaction.get());
    // The password comes from the settings and is never logged.
    database->SetParams({QStringLiteral("user_name=") + config->ReadRegisteredString(QStringLiteral("Database.User")),
                         QStringLiteral("password=") + config->ReadRegisteredString(QStringLiteral("Database.Password")),
                         QStringLiteral("lc_ctype=ISO8859_1")});
    transaction->SetParams(data::TransactionParamLines(data::kDefaultTransactionParams));
    database->SetDatabaseName(core::PrefixoServidor() + core::CaminhoBanco());

    int tema = 0;
    database->Open();
    transaction->StartTransaction();
    try {
        platform::TIBSQL consulta(database.get(), transaction.get());
        consulta.SetSQL(QStringLiteral("select tema_sistema from tabparam"));
        consulta.ExecQuery();
        if (!consulta.Eof())
            tema = consulta.Field(0).isNull() ? 0 : consulta.Field(0).toInt();
        consulta.Close();
        transaction->Commit();
    } catch (...) {
        // The failure may come from the commit itself, so the transaction's state is checked
        // before rolling back.
        if (transaction->InTransaction())
            transaction->Rollback();
        throw;
    }
    m_database = std::move(database);
    m_transaction = std::move(transaction);
    return tema;
}

} // namespace shell
