// A card payment whose process is killed (SIGKILL) at the points that matter: while it waits
// for the client's answer (which comes meanwhile), right after the approval, inside the
// voucher's print, right after a voucher printed, and in the middle of writing the state file.
// A second run settles what the first left: every approval ends confirmed or undone exactly
// once, no voucher prints twice, and no card is confirmed without its voucher.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string_view>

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

// Where the first run dies, and what the restart must settle.
struct Queda
{
    const char* nome;
    const char* ponto;
    const char* desfecho;   // CONFIRMADA or DESFEITA at the client
    int comprovantes;       // whole vouchers on paper in the end
};

void PrintTo(const Queda& q, std::ostream* os)
{
    *os << q.ponto;
}

class QuedaNumPonto : public QuedaTefTest, public ::testing::WithParamInterface<Queda>
{
};

// The state file's writes of a sale: 1 the request, 2 its approval, 3 the voucher kind, 4
// stage 1, 5 the voucher handed to the printer, 6 the voucher printed, 7 stage 2, 8 the
// confirmation. A voucher the printer had and never answered for may or may not be on paper:
// the card is undone (and the sale's document cancelled) rather than confirmed without it.
const Queda kQuedas[] = {
    {"Aprovacao", "aprovacao", "CONFIRMADA", 1},
    {"GravandoAprovacao", "gravacao:2", "CONFIRMADA", 1},
    {"GravandoEntregaAImpressora", "gravacao:5", "CONFIRMADA", 1},
    {"DentroDaImpressao", "impressao", "DESFEITA", 0},
    {"GravandoComprovanteImpresso", "gravacao:6", "DESFEITA", 1},
    {"DepoisDoComprovante", "comprovante", "CONFIRMADA", 1},
    {"GravandoConfirmacao", "gravacao:8", "CONFIRMADA", 1},
};

TEST_P(QuedaNumPonto, TheRestartConfirmsOnlyACardWhoseVoucherPrinted)
{
    const Queda& q = GetParam();
    sim = std::make_unique<SimuladorTef>();
    ASSERT_TRUE(sim->Iniciar());
    const Saida morta = Rodar(QStringLiteral("venda"), QString::fromLatin1(q.ponto));
    ASSERT_EQ(morta.fim, QProcess::CrashExit) << morta.texto.toStdString();
    const Saida s = Rodar(QStringLiteral("retomar"));
    EXPECT_TRUE(s.texto.contains(QStringLiteral("fim transacoes=0 pendentes=0"))) << s.texto.toStdString();
    UmDesfechoPorAprovacao(QString::fromLatin1(q.desfecho));
    EXPECT_EQ(Comprovantes(), q.comprovantes);
    const bool desfeita = q.desfecho == std::string_view("DESFEITA");
    // Undone: the operator hears why through the program's message sink, the sale's document
    // is to be cancelled, and no second voucher is printed.
    static const QRegularExpression aviso(
        QStringLiteral("operador O programa parou durante a impressão do comprovante TEF .*A transação foi desfeita\\."));
    EXPECT_EQ(s.texto.contains(aviso), desfeita) << s.texto.toStdString();
    EXPECT_EQ(s.texto.contains(QStringLiteral("cancelar documento")), desfeita) << s.texto.toStdString();
    EXPECT_FALSE(morta.texto.contains(QStringLiteral("operador "))) << morta.texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pontos, QuedaNumPonto, ::testing::ValuesIn(kQuedas),
                         [](const ::testing::TestParamInfo<Queda>& info) { return std::string(info.param.nome); });

} // namespace
