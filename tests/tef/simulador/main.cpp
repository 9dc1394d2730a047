// The payment client played for the tests. Started without arguments (a copy placed in the
// client's folder and run by the till) it serves the folder it lives in.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

#include "tests/tef/simulador/GerenciadorSimulado.h"

namespace {

void AoSinal(int)
{
    simulador::GerenciadorSimulado::PedirFim();
}

int Uso(const QString& erro)
{
    std::fprintf(stderr, "%s\nUso: pdv_tef_simulador [--pasta PASTA] [--vida-max-s SEGUNDOS]\n", qPrintable(erro));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString pasta = QCoreApplication::applicationDirPath();
    int vidaMaxS = 900;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a != u"--pasta" && a != u"--vida-max-s")
            return Uso(QStringLiteral("Argumento desconhecido: %1").arg(a));
        if (i + 1 >= args.size())
            return Uso(QStringLiteral("Falta o valor de %1").arg(a));
        const QString valor = args[++i];
        if (a == u"--pasta") {
            pasta = valor;
        } else {
            bool ok = false;
            vidaMaxS = valor.toInt(&ok);
            if (!ok || vidaMaxS <= 0)
                return Uso(QStringLiteral("--vida-max-s pede um número de segundos maior que zero, veio \"%1\"").arg(valor));
        }
    }
    if (!QFileInfo(pasta).isDir())
        return Uso(QStringLiteral("A pasta do gerenciador não existe: %1").arg(pasta));
    // A client creates its exchange folders when they are missing.
    QDir(pasta).mkpath(QStringLiteral("req"));
    QDir(pasta).mkpath(QStringLiteral("resp"));

    std::signal(SIGTERM, AoSinal);
    std::signal(SIGINT, AoSinal);
    return simulador::GerenciadorSimulado(pasta, vidaMaxS).Executar();
}
