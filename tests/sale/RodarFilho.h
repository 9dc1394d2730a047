#pragma once
// The parent's side of the crash tests: runs a child program to its end (or its death) and
// sorts what it printed (tests/sale/SaidaFilho.h): messages, questions and plain lines.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "salecore/Caixa.h"

struct Filho
{
    QProcess::ExitStatus fim = QProcess::NormalExit;
    int codigo = -1;
    QStringList mensagens;
    QStringList perguntas; // only when asked to keep them apart from the messages
    QStringList linhas;
};

inline Filho RodarFilho(const QString& programa, const QStringList& argumentos, bool separarPerguntas)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo.start(programa, argumentos);
    Filho filho;
    EXPECT_TRUE(processo.waitForStarted());
    EXPECT_TRUE(processo.waitForFinished(180000));
    filho.fim = processo.exitStatus();
    filho.codigo = processo.exitCode();
    for (const QByteArray& linha : processo.readAllStandardOutput().split('\n')) {
        const QString texto = QString::fromUtf8(linha);
        if (separarPerguntas && texto.startsWith(QLatin1String("mensagem pergunta ")))
            filho.perguntas << texto.mid(18);
        else if (texto.startsWith(QLatin1String("mensagem ")))
            filho.mensagens << texto.mid(9);
        else if (!texto.isEmpty())
            filho.linhas << texto;
    }
    return filho;
}

// The end of a crash test's fresh database: till 1's session opened by the operator (5 unless
// told) and committed, then every global object and the connection released, so the children
// reach the file on the embedded engine too.
inline void AbrirCaixaEFecharBanco(int operador = 5)
{
    data::Empresas().Refresh();
    auto usuarios = data::CreateUsuarios();
    usuarios->SetCarregarPermissoesAoPosicionar(false);
    ASSERT_TRUE(usuarios->Localizar(core::Variant(operador)));
    salecore::CreateCaixa().AbrirCaixa(QString(), 0, core::DateTime::now());
    data::Connection().GetDefaultTransaction()->CommitRetaining();
    salecore::FreeCaixa();
    data::FreeUsuarios();
    data::FreeConfig();
    data::FreeEmpresas();
    data::FreeConsultaFactory();
    data::FreeConnection();
}
