// pdv_test_vinculo_notas <settings file> <database location> <rows>: runs the correction that
// relinks purchase entries to their orders and, once it reports <rows> rows processed,
// prints "PARADO" and waits to be killed. The database tests use it to interrupt the
// correction midway in a process of its own.
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/DatabaseManager.h"
#include "data/LocalConfig.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: pdv_test_vinculo_notas <settings file> <database location> <rows>\n", stderr);
        return 2;
    }
    try {
        core::SetArquivoConfigLocal(QString::fromLocal8Bit(argv[1]));
        data::CreateLocalConfig();
        data::TConnection connection;
        connection.SetDatabaseName(QString::fromLocal8Bit(argv[2]));
        connection.Open();
        data::TVXDatabaseManager manager(connection);
        const QString parada = QStringLiteral("Registros processados: %1/").arg(QString::fromLocal8Bit(argv[3]));
        manager.SetOnProgresso([&](data::TVXDatabaseManager&, const QString& texto) {
            if (!texto.startsWith(parada))
                return;
            std::fputs("PARADO\n", stdout);
            std::fflush(stdout);
            for (;;)
                pause();
        });
        manager.AplicarCorrecao(25);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pdv_test_vinculo_notas: %s\n", e.what());
        return 1;
    }
    return 0;
}
