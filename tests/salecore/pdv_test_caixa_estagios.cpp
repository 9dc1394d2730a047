// pdv_test_caixa_estagios <settings file> <database location> <abrir|fechar> <stage> <account> <amount>:
// runs the staged opening or closing of the till of the station the settings name and dies
// with _exit(3), without a word to the database, right after the commit of <stage>. Exit 0:
// the operation ended without reaching the stage; 1: it failed. The crash tests of the till
// use it to interrupt the protocol in a process of its own.
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

#include "core/VarConst.h"
#include "data/Connection.h"
#include "data/Empresas.h"
#include "data/LocalConfig.h"
#include "salecore/Caixa.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 7) {
        std::fputs("usage: pdv_test_caixa_estagios <settings file> <database location> <abrir|fechar> <stage> "
                    "<account> <amount>\n",
                    stderr);
        return 2;
    }
    const QString operacao = QString::fromLocal8Bit(argv[3]);
    const int parada = QString::fromLocal8Bit(argv[4]).toInt();
    try {
        core::InitVarConst();
        core::SetArquivoConfigLocal(QString::fromLocal8Bit(argv[1]));
        data::CreateLocalConfig();
        data::CreateConnection().SetDatabaseName(QString::fromLocal8Bit(argv[2]));
        data::Connection().Open();
        data::CreateEmpresas();
        core::RegistrarServico(salecore::kAposEstagioCaixa, [&](const QString& qual, int estagio) {
            const QString esperado = operacao == QLatin1String("abrir") ? QStringLiteral("abertura")
                                                                        : QStringLiteral("fechamento");
            if (qual == esperado && estagio == parada)
                _exit(3);
        });
        salecore::TCaixa& caixa = salecore::CreateCaixa();
        const int conta = QString::fromLocal8Bit(argv[5]).toInt();
        const double valor = QString::fromLocal8Bit(argv[6]).toDouble();
        if (operacao == QLatin1String("abrir"))
            caixa.AbrirCaixaEmEstagios(conta, valor);
        else
            caixa.FecharCaixaEmEstagios(conta, valor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pdv_test_caixa_estagios: %s\n", e.what());
        return 1;
    }
    return 0;
}
