// SIGTERM, SIGINT and SIGHUP sent to the whole program, run in a process of its own on a copy
// of the demo database (embedded and through the server): idle on the sale screen, while keying,
// with a dialog open and inside each stage of a sale's closing. Each run ends within the test's
// deadline through the program's own shut-down; a restart shows the same sale from the recovery
// file, or finds the closing done once (one document, one number, one till entry). A signal that
// arrives while a statement runs leaves the program's connection working.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

#include "../data/DataLayerFixture.h"
#include "../sale/RodarFilho.h"
#include "DemoDatabase.h"
#include "core/DateTime.h"
#include "core/Variant.h"
#include "data/Config.h"
#include "data/Connection.h"
#include "data/Consulta.h"
#include "data/Empresas.h"
#include "data/Usuarios.h"
#include "salecore/Caixa.h"
#include "shell/InstanciaUnica.h"

namespace {

std::string Junto(const QStringList& linhas)
{
    return linhas.join(u'\n').toStdString();
}

const char* NomeSinal(int sinal)
{
    return sinal == SIGTERM ? "SIGTERM" : sinal == SIGINT ? "SIGINT" : "SIGHUP";
}

// What a child printed and how it ended.
struct Execucao
{
    bool terminou = false;
    QProcess::ExitStatus fim = QProcess::CrashExit;
    int codigo = -1;
    QStringList linhas;
};

class SinaisEncerramentoTest : public DataLayerFixture
{
protected:
    // The demo station in NFC-e mode (the runs say "-emulador"), product codes typed at the till,
    // printers writing to files in the folder, and its till opened.
    void Estacao(const QByteArray& extra = QByteArray())
    {
        m_path = m_dir.filePath(QStringLiteral("pdv.fdb"));
        QByteArray ini = "[Data Location]\r\nservername=" + ServerPrefix().chopped(1).toUtf8() + "\r\nvendalux=" +
                         m_path.toUtf8() + "\r\n";
        if (IsServer() && qEnvironmentVariableIsSet("PDV_DB_PASSWORD"))
            ini += "[Database]\r\nPassword=" + qgetenv("PDV_DB_PASSWORD") + "\r\n";
        const QByteArray pasta = m_dir.path().toUtf8();
        ini += "ModoStandAlone=1\r\n[Estacao]\r\nID=1\r\n[Caixa]\r\nConfigInicialCXRealizada=1\r\n[Dispositivos]\r\n"
               "modo_operacao_cx=3\r\n[ImpressoraCaixa]\r\nTipo_Comunicacao=2\r\nDiretorioImpressaoArquivo=" +
               pasta + "\r\n[ImpressoraCupomCaixa]\r\nTipo_Comunicacao=2\r\nDiretorioImpressaoArquivo=" + pasta +
               "\r\n[Miscelaneas]\r\n" + (extra.isEmpty() ? QByteArray("ImprimirCupomCaixa=2\r\n") : extra);
        WriteIni(ini);
        ASSERT_TRUE(shelltest::CopyDemo(m_path));
        AbrirCaixa();
    }

    // Till 1's session opened by the supervisor and committed; everything released again, so the
    // children reach the file on the embedded engine too.
    void AbrirCaixa()
    {
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        core::SetPrefixoServidor(ServerPrefix());
        core::SetCaminhoBanco(m_path);
        OpenGlobal();
        data::CreateEmpresas();
        data::CreateConfig(QStringLiteral("01"));
        AbrirCaixaEFecharBanco(1);
    }

    // Runs the child; at its "pronto" sends the signal (none when 0) and then the line it waits
    // for. A child that does not end by the deadline is killed and reported.
    Execucao Rodar(const QStringList& argumentos, int sinal)
    {
        QProcess processo;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("PDV_HOME"), m_dir.path());
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(QStringLiteral(PDV_TEST_SINAIS_FILHO), argumentos);
        ++m_execucoes;
        Execucao execucao;
        if (!processo.waitForStarted()) {
            ADD_FAILURE() << "the child did not start";
            return execucao;
        }
        QDeadlineTimer prazo(kPrazoMs);
        QByteArray saida;
        bool enviado = sinal == 0;
        while (!prazo.hasExpired() && processo.state() == QProcess::Running) {
            processo.waitForReadyRead(50);
            saida += processo.readAllStandardOutput();
            if (!enviado && saida.contains("pronto\n")) {
                enviado = true;
                ::kill(static_cast<pid_t>(processo.processId()), sinal);
                // A new deadline for the end itself.
                prazo = QDeadlineTimer(kPrazoMs);
                processo.write("\n");
            }
        }
        execucao.terminou = processo.state() == QProcess::NotRunning || processo.waitForFinished(100);
        if (!execucao.terminou) {
            processo.kill();
            processo.waitForFinished(10000);
        }
        saida += processo.readAllStandardOutput();
        for (const QByteArray& linha : saida.split('\n'))
            if (!linha.isEmpty())
                execucao.linhas << QString::fromUtf8(linha);
        execucao.fim = processo.exitStatus();
        execucao.codigo = processo.exitCode();
        EXPECT_TRUE(enviado) << "the child never reached its point:\n" << Junto(execucao.linhas);
        return execucao;
    }

    QString Log() const
    {
        // The log is named after the child program, in its program folder.
        QFile f(QDir(m_dir.path()).filePath(QStringLiteral("pdv_test_sinais_filho.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // The run ended through the program's shut-down, after the signal; the log grew by `antes`.
    void EsperarFimPorSinal(const Execucao& e, int sinal, qsizetype antes)
    {
        ASSERT_TRUE(e.terminou) << "still running after the deadline:\n" << Junto(e.linhas);
        EXPECT_EQ(e.fim, QProcess::NormalExit) << Junto(e.linhas);
        EXPECT_EQ(e.codigo, 0) << Junto(e.linhas);
        EXPECT_TRUE(e.linhas.contains(QStringLiteral("fim 0"))) << Junto(e.linhas);
        const QString log = Log().mid(antes);
        const qsizetype recebido =
            log.indexOf(QStringLiteral("Sinal %1 recebido: o sistema será finalizado").arg(QLatin1String(NomeSinal(sinal))));
        EXPECT_GE(recebido, 0) << log.toStdString();
        EXPECT_GT(log.indexOf(QStringLiteral("Sistema finalizado"), recebido), recebido) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("connection shutdown"))) << log.toStdString();
        shell::TBloqueioInstancia bloqueio(QDir(m_dir.path()).filePath(shell::TBloqueioInstancia::kNomeArquivo));
        EXPECT_TRUE(bloqueio.Adquirir()) << "the instance lock is released";
    }

    // The sale the screen shows at the next start, the run left through the program's own exit.
    QStringList ItensAoReiniciar()
    {
        const Execucao e = Rodar({QStringLiteral("retrato")}, 0);
        EXPECT_TRUE(e.terminou && e.codigo == 0) << Junto(e.linhas);
        return e.linhas.filter(QRegularExpression(QStringLiteral("^item ")));
    }

    QString Recuperacao() const { return QDir(m_dir.path()).filePath(QStringLiteral("venda_bck.dat")); }

    // Every run stamped its attachment row at its shut-down: the connection outlived the signal.
    void EsperarConexoesEncerradas()
    {
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        EXPECT_EQ(CommittedCount(QStringLiteral("mon_attachments where mon_detachment_timestamp is not null")),
                  m_execucoes);
        EXPECT_EQ(CommittedCount(QStringLiteral("mon_attachments where mon_detachment_timestamp is null")), 0);
    }

    static constexpr int kPrazoMs = 60000;
    int m_execucoes = 0;
};

TEST_P(SinaisEncerramentoTest, IdleKeyingOrInADialogEachSignalEndsTheProgramAndKeepsTheSale)
{
    Estacao();
    if (HasFatalFailure())
        return;
    const struct
    {
        const char* cenario;
        int sinal;
        QStringList itens; // the sale the next start shows
    } casos[] = {
        {"ocioso", SIGTERM, {}},
        {"ocioso", SIGINT, {}},
        {"ocioso", SIGHUP, {}},
        {"digitando", SIGTERM, {QStringLiteral("item 000001 1"), QStringLiteral("item 000001 1")}},
        {"digitando", SIGINT, {QStringLiteral("item 000001 1"), QStringLiteral("item 000001 1")}},
        {"digitando", SIGHUP, {QStringLiteral("item 000001 1"), QStringLiteral("item 000001 1")}},
        {"menu", SIGTERM, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.cenario) + " " + NomeSinal(caso.sinal));
        QFile::remove(Recuperacao());
        const qsizetype antes = Log().size();
        const Execucao e = Rodar({QString::fromLatin1(caso.cenario)}, caso.sinal);
        EsperarFimPorSinal(e, caso.sinal, antes);
        EXPECT_EQ(QFile::exists(Recuperacao()), !caso.itens.isEmpty());
        EXPECT_EQ(Junto(ItensAoReiniciar()), Junto(caso.itens));
    }
    EsperarConexoesEncerradas();
}

TEST_P(SinaisEncerramentoTest, SignalInsideEachClosingStageLetsTheClosingFinishOnceThenEnds)
{
    Estacao();
    if (HasFatalFailure())
        return;
    for (int estagio = 1; estagio <= 9; ++estagio) {
        SCOPED_TRACE("stage " + std::to_string(estagio));
        const qsizetype antes = Log().size();
        const Execucao e = Rodar({QStringLiteral("fechando"), QString::number(estagio)}, SIGTERM);
        EsperarFimPorSinal(e, SIGTERM, antes);
        EXPECT_FALSE(QFile::exists(Recuperacao())) << "the closing ended and retired the file";
        // The next start shows a free screen: nothing to resume.
        EXPECT_EQ(Junto(ItensAoReiniciar()), "");
        // One more document, regular at the last stage, with one till entry.
        EXPECT_EQ(CommittedCount(QStringLiteral("notas")), estagio);
        EXPECT_EQ(CommittedCount(QStringLiteral("notas where astatus = 'E' and estagio_operacao_vda_cx = 9")), estagio);
        EXPECT_EQ(CommittedCount(QStringLiteral("movcaixa where nota_id is not null")), estagio);
    }
    EsperarConexoesEncerradas();
}

TEST_P(SinaisEncerramentoTest, QuestionInsideTheClosingIsAnsweredAsCancelAndTheClosingFinishes)
{
    Estacao("ImprimirCupomCaixa=0\r\n");
    if (HasFatalFailure())
        return;
    const qsizetype antes = Log().size();
    const Execucao e = Rodar({QStringLiteral("pergunta")}, SIGTERM);
    EsperarFimPorSinal(e, SIGTERM, antes);
    // Answered No: nothing was printed, so the demo's missing coupon export was never reached.
    EXPECT_TRUE(e.linhas.filter(QStringLiteral("imprimir o cupom")).isEmpty()) << Junto(e.linhas);
    EXPECT_FALSE(QFile::exists(Recuperacao()));
    EXPECT_EQ(CommittedCount(QStringLiteral("notas where astatus = 'E' and estagio_operacao_vda_cx = 9")), 1);
    EXPECT_EQ(CommittedCount(QStringLiteral("notas")), 1);
    EsperarConexoesEncerradas();
}

TEST_P(SinaisEncerramentoTest, SignalWhileAStatementRunsLeavesTheConnectionWorking)
{
    Estacao();
    if (HasFatalFailure())
        return;
    const qsizetype antes = Log().size();
    const Execucao e = Rodar({QStringLiteral("consulta")}, 0);
    EsperarFimPorSinal(e, SIGTERM, antes);
    EXPECT_EQ(e.linhas.filter(QStringLiteral("consulta")), QStringList({QStringLiteral("consulta ok"), QStringLiteral("consulta ok")}))
        << Junto(e.linhas);
    EsperarConexoesEncerradas();
}

INSTANTIATE_TEST_SUITE_P(Db, SinaisEncerramentoTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
