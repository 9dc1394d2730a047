// pdv_test_cupom_romaneio_filho <settings file> <database location> <services folder> [--morrer]:
// the till facade of a station in NFC-e mode (till session open, operator 5) works off its
// picking-list queue once, as the sale screen's robot does: it loads the queue and calls the
// pending issue, forced, until nothing is left. The coupon store, the issuer and the
// controller are the real ones; SEFAZ is named by "<services folder>/DfeNFeServicos.ini".
//   --morrer   the process ends (_exit(77)) right after SEFAZ answered a coupon's send, before
//              its commit.
// Prints "pendentes <n> fila <m>" after the load and "notificacao <text>" for every
// notification written.
#include <QApplication>
#include <cstdio>
#include <unistd.h>

#include "core/Logger.h"
#include "core/VarConst.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "data/Usuarios.h"
#include "nfe/EmissorNFCe.h"
#include "nfe/NFCeControlador400.h"
#include "platform/Database.h"
#include "salecore/Caixa.h"
#include "shell/CuponsRomaneio.h"
#include "shell/Dm1.h"
#include "shell/SistemaPDV.h"
#include "tests/EstacaoFilho.h"
#include "tests/MensagensOperadorTeste.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fputs("usage: pdv_test_cupom_romaneio_filho <settings file> <database location> <services folder> "
                   "[--morrer]\n",
                   stderr);
        return 2;
    }
    const bool morrer = args.size() > 4 && args[4] == QLatin1String("--morrer");
    try {
        IniciarEstacaoFilho(args[1], args[2]);
        auto usuarios = data::CreateUsuarios();
        usuarios->SetCarregarPermissoesAoPosicionar(false);
        if (!usuarios->Localizar(core::Variant(5)))
            throw core::EValidationError(QStringLiteral("operador 5 não cadastrado"));
        salecore::CreateCaixa();
        shell::CreateSistemaPDV();
        shell::SetModoOperacao(3);
        testutil::RegistrarMensagensTeste();
        nfe::RegistrarControladorNFCe(args[3]);
        nfe::RegistrarEmissorNFCe();
        shell::RegistrarGeradorCupomRomaneio();
        if (morrer)
            core::RegistrarServico(shell::kAposEnvioCupomRomaneio, shell::TAposEnvioCupomRomaneio([](int) {
                                       std::fflush(stdout);
                                       ::_exit(77);
                                   }));

        shell::TSistemaPDV& sistema = shell::SistemaPDV();
        sistema.CarregarRomaneiosPendentes();
        std::printf("pendentes %d fila %d\n", sistema.CuponsPendentes().Count(), sistema.Romaneios().Count());
        while (sistema.CuponsPendentes().Count() > 0 || sistema.Romaneios().Count() > 0)
            sistema.EmitirCupomRomaneioPendente(true);

        auto consulta = data::ConsultaFactory()->NewConsulta();
        consulta->SetSQL({QStringLiteral("select assunto || ': ' || conteudo from usuarios_notificacoes order by id")});
        consulta->Open();
        for (; !consulta->GetEof(); consulta->Next())
            std::printf("notificacao %s\n", consulta->GetFields()[0].AsString().toUtf8().constData());
        consulta->Close();
    } catch (const std::exception& e) {
        std::printf("erro %s\n", core::ExceptionMessage(e).toUtf8().constData());
        return 1;
    }
    return 0;
}
