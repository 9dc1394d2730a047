// The program's entry routine: a second copy refused (two processes of the program), and
// whole runs driven in this process on a demo station: the login, the shut-down, the
// settings and log-level failures.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "../CapturaLog.h"
#include "../data/DataLayerFixture.h"
#include "DemoDatabase.h"
#include "core/Logger.h"
#include "shell/Dm1.h"
#include "shell/InstanciaUnica.h"
#include "shell/Login.h"
#include "shell/Programa.h"
#include "shell/ServicosSistemaPDV.h"
#include "sale/FrmVenda.h"
#include "tests/MensagensOperadorTeste.h"

namespace {

// Gives an empty array both for an empty file and for one that can't be opened, so a missing log
// shows up as a failed search for its text, not as a read error.
QByteArray LerArquivo(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Needs two real processes, because exit codes and a kill can't be tested in-process. Both copies
// get the same PDV_HOME, so they compete for one lock file and write to one pdv.log.
TEST(ProgramaProcessoTest, SecondCopyIsRefusedAndEndsWithoutTheShutDownLine)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("PDV_HOME"), pasta.path());
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // The first copy finds no settings file and waits on its error box, holding the lock.
    QProcess primeiro;
    primeiro.setProcessEnvironment(ambiente);
    primeiro.start(QStringLiteral(PDV_PROGRAM_EXE), {});
    ASSERT_TRUE(primeiro.waitForStarted());
    const QString travamento = QDir(pasta.path()).filePath(shell::TBloqueioInstancia::kNomeArquivo);
    QDeadlineTimer prazo(30000);
    bool preso = false;
    while (!prazo.hasExpired() && !preso) {
        shell::TBloqueioInstancia sonda(travamento);
        // The file check comes first, so the probe doesn't try the lock until the first copy has
        // created it. A failed Adquirir on an existing file is the sign that the other process
        // holds it.
        if (QFile::exists(travamento) && !sonda.Adquirir())
            preso = true;
        else
            QThread::msleep(20);
    }
    ASSERT_TRUE(preso) << "the first copy did not take the lock";

    QProcess segundo;
    // Only the second copy's environment gets the extra variable: the first must stay on its error
    // box to keep the lock, while the second has to end within the 30 seconds.
    QProcessEnvironment ambienteSegundo = ambiente;
    ambienteSegundo.insert(QStringLiteral("PDV_RESPOSTA_AUTOMATICA"), QStringLiteral("1"));
    segundo.setProcessEnvironment(ambienteSegundo);
    segundo.start(QStringLiteral(PDV_PROGRAM_EXE), {});
    ASSERT_TRUE(segundo.waitForFinished(30000));
    // Checked along with the code because QProcess's exit code means nothing after a crash.
    EXPECT_EQ(segundo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segundo.exitCode(), 1);

    const QString log = QString::fromUtf8(LerArquivo(QDir(pasta.path()).filePath(QStringLiteral("pdv.log"))));
    EXPECT_TRUE(log.contains(shell::kMsgInstanciaUnica)) << log.toStdString();
    // Holds for both copies: the refused one skips that line, and the first is still running, so
    // it can't have written it either.
    EXPECT_FALSE(log.contains(QStringLiteral("Sistema finalizado"))) << log.toStdString();
    EXPECT_EQ(primeiro.state(), QProcess::Running) << "the first copy goes on";
    EXPECT_TRUE(QFile::exists(travamento));

    // A kill gives the process no chance to run its own clean-up, so nothing but the system can
    // free the lock. The wait must come before the last Adquirir, as a dying process could still
    // hold it.
    primeiro.kill();
    primeiro.waitForFinished(10000);
    // The operating system released the lock of the killed copy.
    shell::TBloqueioInstancia depois(travamento);
    EXPECT_TRUE(depois.Adquirir());
}

// Runs ExecutarPrograma inside the test process on a freshly written station. Usual order:
// Estacao, then a login step or the sale screen timer, then Executar, which blocks until the run
// ends. Results are read from the captured log, m_mensagens and m_telaVenda.
class ProgramaTest : public DataLayerFixture
{
protected:
    void SetUp() override
    {
        DataLayerFixture::SetUp();
        m_log = InstalarCapturaLog(false);
        // A run moves the current folder to the station's; the old one is kept here for TearDown.
        m_pastaAntes = QDir::currentPath();
        // The start-up's operator box and standard error box, read off the message sink (the
        // connection's retry question answered Não).
        testutil::MensagensTeste().observar = [this](const testutil::TMensagemOperador& m) {
            // Questions and boxes that fit neither form are dropped, so an empty m_mensagens means
            // no start-up error, not that nothing was shown.
            if (!m.pergunta && ((m.forma == core::TFormaMensagem::Operador && m.titulo == shell::kTituloAplicacao) ||
                                (m.forma == core::TFormaMensagem::Caixa && m.tipo == core::TTipoMensagem::Erro)))
                m_mensagens << m.texto;
        };
    }

    void TearDown() override
    {
        // The registered steps capture locals of the test by reference, so they must not outlive
        // it. With none registered, the next run opens the real login dialog.
        core::RemoverServico(shell::kEtapaLogin);
        RemoverCapturaLog(m_log);
        QDir::setCurrent(m_pastaAntes);
        DataLayerFixture::TearDown();
    }

    // A station folder of the demo database, written whole: the program loads it itself.
    void Estacao(const QByteArray& extra = QByteArray(), const QByteArray& estacao = QByteArray())
    {
        m_path = m_dir.filePath(QStringLiteral("pdv.fdb"));
        // Some tests call this more than once; each call starts from a new copy of the demo data.
        QFile::remove(m_path);
        // The prefix loses its last character because the server name and the path are separate
        // keys here.
        QByteArray ini = "[Data Location]\r\nservername=" + ServerPrefix().chopped(1).toUtf8() + "\r\nvendalux=" +
                         m_path.toUtf8() + "\r\n";
        if (IsServer() && qEnvironmentVariableIsSet("PDV_DB_PASSWORD"))
            ini += "[Database]\r\nPassword=" + qgetenv("PDV_DB_PASSWORD") + "\r\n";
        // The station text lands inside [Estacao], so it holds bare keys such as
        // "PermiteMaisDeUmaInstancia=1". The extra text comes last and may open its own section,
        // as "[log]" does.
        ini += "[Estacao]\r\nID=1\r\n" + estacao + "[Caixa]\r\nConfigInicialCXRealizada=1\r\n[Dispositivos]\r\n"
               "modo_operacao_cx=3\r\n" +
               extra;
        WriteIni(ini);
        // A failed assertion leaves only this helper, not the calling test, and it requires the
        // helper to return void.
        ASSERT_TRUE(shelltest::CopyDemo(m_path));
    }

    // Rows stamped at shut-down, read on a connection of the test.
    int CountDetached()
    {
        core::SetArquivoConfigLocal(IniPath());
        data::CreateLocalConfig();
        return CommittedCount(QStringLiteral("mon_attachments where mon_detachment_timestamp is not null"));
    }

    int Executar(const QStringList& argumentos = {QStringLiteral("-emulador")})
    {
        // Owns the characters argv points to, so it must live until the run returns. The pointers
        // are taken once the list is complete. By default argv is "pdv", "-emulador", null, with a
        // count of 2: the closing null isn't counted.
        QList<QByteArray> bytes{QByteArray("pdv")};
        for (const QString& a : argumentos)
            bytes << a.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        // Messages belong to one run, but the captured log keeps growing across runs unless the
        // test clears it.
        m_mensagens.clear();
        return shell::ExecutarPrograma(static_cast<int>(bytes.size()), argv.data());
    }

    // The lines logged, one per line.
    QString Log() const
    {
        // Gathers everything captured so far, earlier runs in the same test included.
        QStringList linhas;
        for (const auto& [nivel, texto] : m_log->Linhas())
            linhas << texto;
        return linhas.join(u'\n');
    }

    // Waits for the sale screen, notes what it shows and closes it, answering the exit question
    // with OK; that ends the run.
    void FecharTelaVendaQuandoAparecer()
    {
        // Only arms the timer. The handler fires from the run's own event loop, so this must be
        // called before Executar, which blocks.
        m_telaVenda.clear();
        m_fechaTela.setInterval(10);
        // Drops the handler of an earlier call; without this, a test with two rounds would run it
        // twice on each tick.
        QObject::disconnect(&m_fechaTela, nullptr, nullptr, nullptr);
        QObject::connect(&m_fechaTela, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* tela = dynamic_cast<sale::TfrmVenda*>(w);
                // While a modal window such as the login dialog is up, the tick is skipped and the
                // next one, 10 ms later, looks again.
                if (!tela || !tela->isVisible() || QApplication::activeModalWidget())
                    continue;
                // Stopped before closing, so ticks during the exit question don't try to close the
                // screen again.
                m_fechaTela.stop();
                // The order fixes the indexes the tests use: 0 main panel, 1 operator, 2 till
                // number. The exit question is appended as 3, so a complete visit leaves four
                // entries.
                for (const char* nome : {"lblMainPanel", "lblOperador", "lblNumCaixa"})
                    m_telaVenda << tela->findChild<QLabel*>(QString::fromLatin1(nome))->text();
                // The exit question answered OK.
                testutil::MensagensTeste().responder = [this](const testutil::TMensagemOperador& m) {
                    if (!m.confirmacao)
                        return false;
                    m_telaVenda << m.texto;
                    return true;
                };
                tela->Fechar();
                // Leaves the loop at once, since closing may destroy windows still in the list.
                return;
            }
        });
        m_fechaTela.start();
    }

    std::shared_ptr<CapturaLog> m_log;
    QStringList m_mensagens;
    QString m_pastaAntes;
    QTimer m_fechaTela;
    QStringList m_telaVenda;
};

TEST_P(ProgramaTest, LoggedInRunShowsTheSaleScreenAndEndsWhenItCloses)
{
    Estacao();
    int logins = 0;
    // Stands in for the login dialog. The check inside it shows that initialisation is already
    // complete when the login step is reached.
    core::RegistrarServico(shell::kEtapaLogin, [&] {
        ++logins;
        EXPECT_TRUE(shell::InicializacaoConcluida());
        return true;
    });
    FecharTelaVendaQuandoAparecer();
    EXPECT_EQ(Executar(), 0);
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
    // The demo station's till is closed; the exit question came and was answered.
    ASSERT_EQ(m_telaVenda.size(), 4);
    EXPECT_EQ(m_telaVenda[0], "Caixa Fechado");
    EXPECT_EQ(m_telaVenda[3], sale::kPerguntaSair);
    EXPECT_EQ(QDir::currentPath(), QDir(m_dir.path()).absolutePath()) << "the program folder is the current one";
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("LogLevel = INFO"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Inicialização concluída com sucesso")));
    EXPECT_TRUE(log.contains(QStringLiteral("Sistema finalizado")));
    // The two checks above are needed first: a missing line gives index -1, which would pass as
    // "earlier".
    EXPECT_LT(log.indexOf(QStringLiteral("Inicialização concluída com sucesso")),
              log.indexOf(QStringLiteral("Sistema finalizado")));
    EXPECT_EQ(shell::ModoOperacao(), 0);
    // Stamped at shut-down, and the lock is free again.
    EXPECT_EQ(CountDetached(), 1);
    shell::TBloqueioInstancia bloqueio;
    EXPECT_TRUE(bloqueio.Adquirir());
}

// The program's own login dialog, typed into with key events.
TEST_P(ProgramaTest, LoginDialogLogsTheOperatorInAndTheAttachmentRowNamesHim)
{
    Estacao();
    testutil::TMensagensTemporarias operador;
    // Everything but the exit question the sale screen's closing answers.
    operador->observar = [this](const testutil::TMensagemOperador& m) {
        // Wider than the filter from SetUp: any message that isn't a confirmation counts, whatever
        // its form or type.
        if (!m.confirmacao)
            m_mensagens << m.texto;
    };
    // Both rounds use the same station, the first logging in and the second cancelling. The log is
    // cleared between them so each shut-down line is from its own round.
    for (const bool entrar : {true, false}) {
        SCOPED_TRACE(entrar);
        m_log->Limpar();
        int dialogos = 0;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            // Other modal windows are left alone and polling goes on until the login dialog is
            // active.
            if (!w || w->objectName() != QStringLiteral("frmLogin"))
                return;
            // Stopped before any key is sent, so the dialog is typed into once per run.
            poll.stop();
            ++dialogos;
            auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtCodigo"));
            ASSERT_NE(edit, nullptr);
            if (entrar) {
                QTest::keyClicks(edit, QStringLiteral("011234"));
                QTest::keyClick(edit, Qt::Key_Return);
            } else {
                QTest::keyClick(edit, Qt::Key_Escape);
            }
        });
        poll.start();
        FecharTelaVendaQuandoAparecer();
        EXPECT_EQ(Executar(), 0);
        poll.stop();
        // In the cancelled round no sale screen appears, so its timer never stops itself and has
        // to be stopped here.
        m_fechaTela.stop();
        EXPECT_EQ(dialogos, 1);
        if (entrar) {
            // The sale screen names the operator who logged in.
            ASSERT_GE(m_telaVenda.size(), 2);
            EXPECT_FALSE(m_telaVenda[1].isEmpty());
            EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
            EXPECT_TRUE(Log().contains(QStringLiteral("Sucesso de Logon: Usuario 001-"))) << Log().toStdString();
        } else {
            EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
        }
        EXPECT_TRUE(Log().contains(QStringLiteral("Sistema finalizado")));
    }
    core::SetArquivoConfigLocal(IniPath());
    data::CreateLocalConfig();
    // Counts over both rounds: exactly one row names the operator, so the cancelled run added
    // none.
    EXPECT_EQ(CommittedCount(QStringLiteral("mon_attachments where cod_usuario = 1 and cod_empresa = '01' and "
                                            "mon_username is not null and mon_detachment_timestamp is not null")),
              1);
}

// A login step returning false is an orderly end with exit code 0, unlike the start-up failures,
// which give 1. No timer is armed to close a sale screen, as none should open.
TEST_P(ProgramaTest, RefusedLoginEndsWithoutTheSaleScreenMessage)
{
    Estacao();
    core::RegistrarServico(shell::kEtapaLogin, [] { return false; });
    EXPECT_EQ(Executar(), 0);
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("Sistema finalizado")));
}

// bench_startup's end point: the real login dialog's first paint is reported on standard output
// and the dialog cancelled, so the run ends as a cancelled login.
TEST_P(ProgramaTest, TimedStartUpReportsTheLoginDialogsPaintAndEndsAsACancelledLogin)
{
    Estacao();
    // The destructor unsets the variable however the test ends; left set, it would affect later
    // runs in this process.
    struct TVariavel
    {
        TVariavel() { qputenv("PDV_SAIR_NO_LOGIN", "1"); }
        ~TVariavel() { qunsetenv("PDV_SAIR_NO_LOGIN"); }
    } variavel;
    testing::internal::CaptureStdout();
    const int resultado = Executar();
    // Capture ends before the checks, so their failure messages reach the real output.
    const QString saida = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(resultado, 0);
    EXPECT_EQ(saida.count(QStringLiteral("login exibido\n")), 1) << saida.toStdString();
    EXPECT_FALSE(Log().contains(QStringLiteral("Sucesso de Logon"))) << Log().toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("Sistema finalizado")));
    EXPECT_TRUE(m_mensagens.isEmpty()) << m_mensagens.join("\n").toStdString();
}

TEST_P(ProgramaTest, StartUpFailuresStopBeforeTheLogin)
{
    // Each case must give exit code 1, one message and no login. An empty mensagem means the text
    // isn't compared, only the count.
    struct Caso
    {
        const char* nome;
        QByteArray extra;   // more settings
        bool semArquivo;    // no settings file at all
        bool semBanco;      // the database file is removed
        QString mensagem;
    };
    const Caso casos[] = {
        {"sem vx_config.ini", {}, true, false,
         QStringLiteral("Arquivo de configurações (vx_config.ini) não encontrado")},
        {"LogLevel OFF", "[log]\r\nlog_level=OFF\r\n", false, false, QStringLiteral("LogLevel inválido")},
        {"tema sem banco", {}, false, true, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Rebuilt for every case, which brings back what the previous one removed: the first
        // deletes the settings file that the second needs.
        Estacao(caso.extra);
        if (caso.semArquivo)
            QFile::remove(IniPath());
        if (caso.semBanco)
            QFile::remove(m_path);
        int logins = 0;
        // Counts the call and returns true, since ++logins is at least 1; a login reached by
        // mistake shows in the counter.
        core::RegistrarServico(shell::kEtapaLogin, [&] { return ++logins > 0; });
        EXPECT_EQ(Executar(), 1);
        EXPECT_EQ(logins, 0);
        // Stops the test here if the list is empty, before first() is used.
        ASSERT_EQ(m_mensagens.size(), 1);
        if (!caso.mensagem.isEmpty()) {
            EXPECT_EQ(m_mensagens.first(), caso.mensagem);
        }
        // The log isn't cleared between cases, so this also covers the earlier ones.
        EXPECT_FALSE(Log().contains(QStringLiteral("Inicialização do sistema iniciada")))
            << "the main data module was not created";
        shell::TBloqueioInstancia bloqueio;
        EXPECT_TRUE(bloqueio.Adquirir()) << "the lock is released";
    }
}

TEST_P(ProgramaTest, SeveralCopiesSettingSkipsTheLock)
{
    // Goes in as the second argument because the key belongs to [Estacao].
    Estacao({}, "PermiteMaisDeUmaInstancia=1\r\n");
    shell::TBloqueioInstancia outraCopia;
    // Held through both runs below, so the setting is the only difference between the run that
    // goes on and the one refused.
    ASSERT_TRUE(outraCopia.Adquirir());
    core::RegistrarServico(shell::kEtapaLogin, [] { return false; });
    EXPECT_EQ(Executar(), 0);
    EXPECT_FALSE(m_mensagens.contains(shell::kMsgInstanciaUnica));

    // Without the setting the held lock refuses the run before anything else.
    Estacao();
    // The first run already logged its shut-down line in the same capture. Searching only past
    // this length looks at the second run alone.
    const qint64 tamanhoLog = Log().size();
    EXPECT_EQ(Executar(), 1);
    EXPECT_EQ(m_mensagens, QStringList{shell::kMsgInstanciaUnica});
    EXPECT_FALSE(Log().mid(tamanhoLog).contains(QStringLiteral("Sistema finalizado")));
}

// Repeats every ProgramaTest case once per database backend in the list; IsServer tells them apart
// when the settings are written.
INSTANTIATE_TEST_SUITE_P(Db, ProgramaTest, ::testing::ValuesIn(dbtest::Backends()), dbtest::BackendName);

} // namespace
