#include "shell/Programa.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <memory>

#include "core/AppPaths.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/ModoOperacao.h"
#include "core/VarConst.h"
#include "data/LocalConfig.h"
#include "data/Notificacoes.h"
#include "data/Scheduler.h"
#include "nfe/AcertoEnvios.h"
#include "platform/DataSet.h"
#include "platform/IniFile.h"
#include "salecore/Caixa.h"
#include "shell/ServicosPrograma.h"
#include "shell/AdaptadorTelaVenda.h"
#include "shell/DlgAutorizacao.h"
#include "shell/DlgConfigInicialCaixa.h"
#include "shell/Dm1.h"
#include "shell/InstanciaUnica.h"
#include "shell/Login.h"
#include "shell/PendenciasNFCe.h"
#include "shell/ServicosSistemaPDV.h"
#include "shell/SinaisEncerramento.h"
#include "shell/SistemaPDV.h"
#include "shell/TemaSistema.h"
#include "ui/MensagensOperadorTela.h"
#include "ui/PinturaTela.h"
#include "ui/Splash.h"

namespace shell {

namespace {

// Every exception that reaches the message loop goes to the last-resort handler.
class TAplicacao : public QApplication
{
public:
    TAplicacao(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const platform::EAbort&) {
        } catch (const std::exception& e) {
            Tdm1::ApplicationEvents1Exception(e);
        }
        return false;
    }
};

bool Login()
{
    const auto etapa = core::ServicoOpcional(kEtapaLogin);
    return etapa && *etapa ? (*etapa)() : EfetuarLogin();
}

// PDV_SAIR_NO_LOGIN set: the start-up is being timed (bench_startup). The login dialog's first
// paint prints "login exibido" on standard output and cancels the dialog, so the program ends
// as when the operator cancels it.
class TSaidaNoLogin : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint)
            if (auto* login = qobject_cast<TfrmLogin*>(objeto)) {
                std::fputs("login exibido\n", stdout);
                std::fflush(stdout);
                QCoreApplication::instance()->removeEventFilter(this);
                QMetaObject::invokeMethod(login, &TfrmLogin::reject, Qt::QueuedConnection);
            }
        return false;
    }
};

// Reports a failure of the steps before the main data module.
void Relatar(const std::exception& e)
{
    try {
        core::Logger()->LogException(e);
    } catch (...) {
    }
    MostrarCaixaErro(core::ExceptionMessage(e), QStringLiteral("Erro"));
}

} // namespace

void ConfigurarLog()
{
    const std::shared_ptr<data::TLocalConfig> config = data::LocalConfig();
    const core::TLogLevel nivel =
        core::StrToLogLevel(config->ReadString(QStringLiteral("log.log_level"), QStringLiteral("INFO")).trimmed());
    core::ILoggerPtr logger = core::Logger();
    logger->SetLevel(nivel);
    logger->SetStackTraceEnabled(config->ReadBool(QStringLiteral("log.stack_traces_enabled"), false));
    logger->Info(QStringLiteral("LogLevel = ") + core::LogLevelToStr(nivel));
}

int ExecutarPrograma(int argc, char** argv)
{
    std::unique_ptr<QApplication> aplicacao;
    if (!QCoreApplication::instance())
        aplicacao = std::make_unique<TAplicacao>(argc, argv);
    ui::AjustarPinturaTela();
    // The start's messages, the first refusals included, go through the screens' sink.
    ui::RegistrarServicosUi();
    QStringList argumentos;
    for (int i = 1; i < argc; ++i)
        argumentos << QString::fromLocal8Bit(argv[i]);
    // From here SIGTERM, SIGINT and SIGHUP end the program through the shut-down below.
    std::unique_ptr<TSinaisEncerramento> sinais;
    try {
        sinais = std::make_unique<TSinaisEncerramento>();
    } catch (const std::exception& e) {
        Relatar(e);
        return 1;
    }

    // 1.
    QDir::setCurrent(core::ProgramFolder());

    // 2. Read straight from the file: the settings loader runs later.
    bool variasInstancias = false;
    const QString arquivoConfig = core::ProgramFile(QStringLiteral("vx_config.ini"));
    if (QFileInfo::exists(arquivoConfig)) {
        platform::TIniFile ini(arquivoConfig);
        variasInstancias = ini.ReadBool(QStringLiteral("Estacao"), QStringLiteral("PermiteMaisDeUmaInstancia"), false);
    }

    // 3. Before any database or log work.
    TBloqueioInstancia bloqueio;
    if (!variasInstancias) {
        bool adquirido = false;
        try {
            adquirido = bloqueio.Adquirir();
        } catch (const std::exception& e) {
            MostrarCaixaErro(core::ExceptionMessage(e), QStringLiteral("Erro"));
            return 1;
        }
        if (!adquirido) {
            // ERROR: the log level setting is not read yet, and the default keeps errors only.
            core::Logger()->Error(kMsgInstanciaUnica);
            core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kMsgInstanciaUnica, kTituloAplicacao,
                                              core::TFormaMensagem::Operador);
            return 1;
        }
    }

    // 4 and 5: the application object exists, with the program's shared variables; numbers and dates always use the explicit pt-BR
    // settings (core::FormatSettings::ptBR), so no process-wide format changes.

    core::InitVarConst();
    struct TFimVarConst
    {
        ~TFimVarConst()
        {
            data::FreeScheduler();
            core::FinalizeVarConst();
        }
    } fimVarConst;
    RegistrarServicosPrograma();

    // 6 to 8. The theme's connection stays until the main data module has its own.
    int tema = 0;
    TTemaSistema temaSistema;
    try {
        data::CarregarLocalizacaoDados();
        data::CreateLocalConfig();
        ConfigurarLog();
        tema = temaSistema.ObterTema();
    } catch (const std::exception& e) {
        // A theme that cannot be read means a database that cannot be reached: stop here.
        Relatar(e);
        data::FreeLocalConfig();
        return 1;
    }

    // 9 and 10.
    ui::CreateSplash(tema);
    ui::SetSplashAppName(kTituloCaixa);
    ui::ShowSplash();
    QGuiApplication::setApplicationDisplayName(kTituloAplicacao);

    // 11. The facade first: the start-up reaches the set-up, the POS check and the sale
    // screen through it.
    CreateSistemaPDV();
    auto modulo = std::make_unique<Tdm1>(argumentos);
    try {
        temaSistema.Liberar();
    } catch (const std::exception& e) {
        // Only the theme's own connection failed to detach: logged, the start-up goes on.
        core::Logger()->LogException(e);
    }

    // 13.
    ui::HideSplash();
    ui::FreeSplash();

    int resultado = 0;
    if (!InicializacaoConcluida()) {
        // 14. The failure was reported by the main data module.
        resultado = 1;
    } else {
        // 15.
        std::unique_ptr<TSaidaNoLogin> saidaNoLogin;
        if (qEnvironmentVariableIsSet("PDV_SAIR_NO_LOGIN")) {
            saidaNoLogin = std::make_unique<TSaidaNoLogin>();
            QCoreApplication::instance()->installEventFilter(saidaNoLogin.get());
        }
        bool logado = false;
        try {
            // A signal during the start-up ends the program before anyone logs in.
            logado = !sinais->Pedido() && Login();
        } catch (const platform::EAbort&) {
        } catch (const std::exception& e) {
            Tdm1::ApplicationEvents1Exception(e);
        }
        // 16.
        if (logado && !sinais->Pedido()) {
            // Numbers an earlier run left with an unanswered SEFAZ, settled while a cancellation
            // is still in time; what SEFAZ refused for good is told to the supervisor.
            if (ModoOperacao() == core::moNFCe) {
                nfe::AcertarEnviosNaPartida();
                AvisarPendenciasNFCe(salecore::EstacaoAtual());
            }
            if (QWidget* principal = TelaVenda()) {
                principal->show();
                sinais->LacoPrincipalIniciado();
                QApplication::exec();
            } else {
                core::Logger()->Error(kMsgTelaVendaIndisponivel);
                core::MensagensOperador().Mostrar(core::TTipoMensagem::Erro, kMsgTelaVendaIndisponivel,
                                                  kTituloAplicacao, core::TFormaMensagem::Operador);
                resultado = 1;
            }
        }
    }

    // Shut-down: the main data module goes with the application's modules.
    if (QWidget* principal = TelaVenda())
        delete principal;
    modulo.reset();
    FreeSistemaPDV();
    // 17.
    core::Logger()->Info(QStringLiteral("Sistema finalizado"));
    data::FreeLocalConfig();
    // 18.
    bloqueio.Liberar();
    return resultado;
}

} // namespace shell
