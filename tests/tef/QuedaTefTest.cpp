// A card payment whose process is killed (SIGKILL) at the points that matter: while it waits
// for the client's answer (which comes meanwhile), right after the approval, right after a
// voucher printed, and in the middle of writing the state file. A second run settles what
// the first left: every approval ends confirmed or undone exactly once, and no voucher prints
// twice.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/tef/simulador/SimuladorTef.h"

using simulador_tef::Campo;
using simulador_tef::SimuladorTef;

namespace {

struct Saida
{
    QProcess::ExitStatus fim = QProcess::NormalExit;
    QString texto;
};

class QuedaTefTest : public ::testing::Test
{
protected:
    QTemporaryDir programa;
    std::unique_ptr<SimuladorTef> sim;

    QStringList Argumentos(const QString& modo, const QString& queda, const QString& desfecho) const
    {
        return {QStringLiteral("--gp"),     sim->Pasta(), QStringLiteral("--pasta"), programa.path(),
                QStringLiteral("--modo"),   modo,         QStringLiteral("--queda"), queda,
                QStringLiteral("--desfecho"), desfecho};
    }

    Saida Rodar(const QString& modo, const QString& queda = {}, const QString& desfecho = QStringLiteral("concluir"))
    {
        QProcess filho;
        filho.setProcessChannelMode(QProcess::MergedChannels);
        filho.start(QStringLiteral(PDV_TEST_TEF_FILHO), Argumentos(modo, queda, desfecho));
        EXPECT_TRUE(filho.waitForStarted());
        EXPECT_TRUE(filho.waitForFinished(60000));
        return {filho.exitStatus(), QString::fromUtf8(filho.readAll())};
    }

    int Comprovantes() const
    {
        QFile f(programa.path() + QStringLiteral("/comprovantes.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        return static_cast<int>(f.readAll().count("\n----\n"));
    }

    // Each approval of the client ends confirmed or undone once, never both, never twice.
    void UmDesfechoPorAprovacao(const QString& esperado)
    {
        QStringList nsus;
        for (const QString& r : sim->Eventos(QStringLiteral("RESPOSTA")))
            if (Campo(r, QStringLiteral("retorno")) == QLatin1String("0"))
                nsus << Campo(r, QStringLiteral("nsu"));
        ASSERT_EQ(nsus.size(), 1);
        int confirmadas = 0, desfeitas = 0;
        for (const QString& e : sim->Eventos(QStringLiteral("CONFIRMADA")))
            confirmadas += Campo(e, QStringLiteral("nsu")) == nsus[0];
        for (const QString& e : sim->Eventos(QStringLiteral("DESFEITA")))
            desfeitas += Campo(e, QStringLiteral("nsu")) == nsus[0];
        EXPECT_EQ(confirmadas, esperado == QLatin1String("CONFIRMADA") ? 1 : 0);
        EXPECT_EQ(desfeitas, esperado == QLatin1String("DESFEITA") ? 1 : 0);
        EXPECT_TRUE(sim->Eventos(QStringLiteral("CANCELADA")).isEmpty());
        EXPECT_FALSE(QFile::exists(programa.path() + QStringLiteral("/transacoes_tef.dat")));
    }
};

TEST_F(QuedaTefTest, KilledWhileWaitingForTheAnswerWhichComesMeanwhile)
{
    sim = std::make_unique<SimuladorTef>(QStringLiteral("acoes=tardia\n"));
    ASSERT_TRUE(sim->Iniciar());
    QProcess filho;
    filho.start(QStringLiteral(PDV_TEST_TEF_FILHO), Argumentos(QStringLiteral("venda"), {}, {}));
    ASSERT_TRUE(filho.waitForStarted());
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("STATUS tipo=CRT"), 1, 20000));
    filho.kill();
    filho.waitForFinished();
    sim->Liberar();
    ASSERT_TRUE(sim->EsperarEvento(QStringLiteral("RESPOSTA")));
    sim->EsperarArquivo(QStringLiteral("resp/intpos.001"));
    // The sale never recorded the payment: the screen undoes what it finds.
    const Saida s = Rodar(QStringLiteral("retomar"), {}, QStringLiteral("cancelar"));
    EXPECT_TRUE(s.texto.contains(QStringLiteral("fim transacoes=0 pendentes=0"))) << s.texto.toStdString();
    UmDesfechoPorAprovacao(QStringLiteral("DESFEITA"));
    EXPECT_EQ(Comprovantes(), 0);
}

TEST_F(QuedaTefTest, KilledAtEachPointTheRestartConfirmsOnceAndPrintsOnce)
{
    // The state file's writes of a sale: 1 the request, 2 its approval, 3 the voucher kind,
    // 4 stage 1, 5 the voucher marked printed (before it prints), 6 stage 2, 7 the
    // confirmation.
    const QStringList quedas{QStringLiteral("aprovacao"), QStringLiteral("comprovante"),
                             QStringLiteral("gravacao:2"), QStringLiteral("gravacao:5"),
                             QStringLiteral("gravacao:7")};
    for (const QString& queda : quedas) {
        SCOPED_TRACE(queda.toStdString());
        sim = std::make_unique<SimuladorTef>();
        ASSERT_TRUE(sim->Iniciar());
        QDir(programa.path()).removeRecursively();
        QDir().mkpath(programa.path());
        const Saida morta = Rodar(QStringLiteral("venda"), queda);
        ASSERT_EQ(morta.fim, QProcess::CrashExit) << morta.texto.toStdString();
        const Saida s = Rodar(QStringLiteral("retomar"));
        EXPECT_TRUE(s.texto.contains(QStringLiteral("fim transacoes=0 pendentes=0"))) << s.texto.toStdString();
        UmDesfechoPorAprovacao(QStringLiteral("CONFIRMADA"));
        EXPECT_EQ(Comprovantes(), 1);
    }
}

} // namespace
