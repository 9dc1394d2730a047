// pdv_test_emissor_filho <settings file> <database location> <services folder> <document id>
// [--morrer]: issues the stored document through the real issuer and controller (the SEFAZ
// named by "<services folder>/DfeNFeServicos.ini", the station's certificate, schemas and CA
// settings) on the default transaction, as the sale's closing does, and commits.
//   --morrer   the process ends (_exit(77)) right after the issue returned, before the commit.
// Prints "enviada" when the issue returned, "gravada" after the commit and "erro <text>" when
// the issue raised (exit code 1).
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFCeControlador400.h"
#include "nfe/Notas.h"
#include "platform/Database.h"
#include "tests/EstacaoFilho.h"
#include "tests/MensagensOperadorTeste.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fputs("usage: pdv_test_emissor_filho <settings file> <database location> <services folder> <id> "
                   "[--morrer]\n",
                   stderr);
        return 2;
    }
    const bool morrer = args.size() > 5 && args[5] == QLatin1String("--morrer");
    try {
        IniciarEstacaoFilho(args[1], args[2]);
        testutil::RegistrarMensagensTeste();
        nfe::RegistrarControladorNFCe(args[3]);
        nfe::RegistrarEmissorNFCe();

        const int id = args[4].toInt();
        nfe::TNotas notas;
        notas.Localizar(core::Variant(id));
        notas.EnviarNFe(id, true);
        std::puts("enviada");
        std::fflush(stdout);
        if (morrer)
            ::_exit(77);
        data::Connection().GetDefaultTransaction()->Commit();
        std::puts("gravada");
    } catch (const std::exception& e) {
        std::printf("erro %s\n", core::ExceptionMessage(e).toUtf8().constData());
        return 1;
    }
    return 0;
}
