#include "shell/TemaSistema.h"

#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/LocalConfig.h"
#include "platform/Database.h"
#include "platform/IBSQL.h"

namespace shell {

int TTemaSistema::ObterTema()
{
    const std::shared_ptr<data::TLocalConfig> config = data::LocalConfig();
    platform::TIBDatabase database;
    platform::TIBTransaction transaction(&database);
    database.SetDefaultTransaction(&transaction);
    // The password comes from the settings and is never logged.
    database.SetParams({QStringLiteral("user_name=") + config->ReadRegisteredString(QStringLiteral("Database.User")),
                        QStringLiteral("password=") + config->ReadRegisteredString(QStringLiteral("Database.Password")),
                        QStringLiteral("lc_ctype=ISO8859_1")});
    transaction.SetParams(data::TransactionParamLines(data::kDefaultTransactionParams));
    database.SetDatabaseName(core::PrefixoServidor() + core::CaminhoBanco());

    int tema = 0;
    database.Open();
    transaction.StartTransaction();
    try {
        platform::TIBSQL consulta(&database, &transaction);
        consulta.SetSQL(QStringLiteral("select tema_sistema from tabparam"));
        consulta.ExecQuery();
        if (!consulta.Eof())
            tema = consulta.Field(0).isNull() ? 0 : consulta.Field(0).toInt();
        consulta.Close();
        transaction.Commit();
    } catch (...) {
        if (transaction.InTransaction())
            transaction.Rollback();
        throw;
    }
    database.Close();
    return tema;
}

} // namespace shell
