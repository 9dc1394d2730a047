#include "shell/SinaisEncerramento.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "core/Exceptions.h"
#include "core/Logger.h"
#include "platform/SinaisFirebird.h"
#include "ui/StatusDialog.h"

namespace shell {

namespace {

constexpr int kSinais[] = {SIGTERM, SIGINT, SIGHUP};

// The loop level at which a modal window was shown: the loop it runs itself is the next one.
const char* const kNivelAoMostrar = "pdvNivelLacoAoMostrar";

// The pipe the handler writes each signal's number into, made once for the process and never
// closed, so the handler never writes to a descriptor that was reused.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_ativo{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: a write to the pipe, or the default action when no run takes signals.
void AoSinal(int sinal)
{
    const int erro = errno;
    if (g_ativo.load()) {
        const unsigned char byte = static_cast<unsigned char>(sinal);
        // A full pipe already holds a signal the program has yet to read: this one adds nothing.
        [[maybe_unused]] const ssize_t escrito = ::write(g_pipe[1], &byte, 1);
    } else {
        ::signal(sinal, SIG_DFL);
        ::raise(sinal);
    }
    errno = erro;
}

// Once for the process. The Firebird client, which installs its own handlers at the first
// attachment, calls the handler it found (this one) from its own.
void Instalar()
{
    static std::once_flag instalado;
    std::call_once(instalado, [] {
        if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
            throw core::EOperationError(QStringLiteral("Não foi possível preparar o tratamento dos sinais de "
                                                       "encerramento: ") +
                                        QString::fromLocal8Bit(std::strerror(errno)));
        struct sigaction acao {};
        acao.sa_handler = AoSinal;
        sigemptyset(&acao.sa_mask);
        for (const int sinal : kSinais)
            sigaddset(&acao.sa_mask, sinal);
        acao.sa_flags = SA_RESTART;
        for (const int sinal : kSinais)
            ::sigaction(sinal, &acao, nullptr);
    });
}

QString NomeSinal(int sinal)
{
    switch (sinal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(sinal);
    }
}

// As the operator's cancel; a dialog that refuses it (a box without a cancel) ends all the same.
void FecharComoCancelada(QWidget* janela)
{
    auto* dialogo = qobject_cast<QDialog*>(janela);
    if (!dialogo) {
        janela->close();
        return;
    }
    dialogo->reject();
    if (dialogo->isVisible())
        dialogo->QDialog::done(QDialog::Rejected);
}

} // namespace

TSinaisEncerramento::TSinaisEncerramento()
{
    Instalar();
    m_leitura = g_pipe[0];
    // Signals of an earlier run in this process were its own.
    unsigned char descarte[64];
    while (::read(m_leitura, descarte, sizeof descarte) > 0) {
    }
    m_notificador = new QSocketNotifier(m_leitura, QSocketNotifier::Read, this);
    QObject::connect(m_notificador, &QSocketNotifier::activated, this, [this] { LerSinais(); });
    QCoreApplication::instance()->installEventFilter(this);
    platform::SetRefuseEngineShutdownOnSignal(true);
    g_ativo.store(true);
}

TSinaisEncerramento::~TSinaisEncerramento()
{
    g_ativo.store(false);
    platform::SetRefuseEngineShutdownOnSignal(false);
    if (QCoreApplication* aplicacao = QCoreApplication::instance())
        aplicacao->removeEventFilter(this);
}

bool TSinaisEncerramento::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Show && objeto->isWidgetType()) {
        auto* janela = static_cast<QWidget*>(objeto);
        if (janela->isWindow() && janela->isModal())
            janela->setProperty(kNivelAoMostrar, QThread::currentThread()->loopLevel());
    }
    return false;
}

void TSinaisEncerramento::LerSinais()
{
    unsigned char sinais[16];
    ssize_t lidos = 0;
    while ((lidos = ::read(m_leitura, sinais, sizeof sinais)) > 0) {
        for (ssize_t i = 0; i < lidos; ++i) {
            core::Logger()->Info(QStringLiteral("Sinal %1 recebido: o sistema será finalizado").arg(NomeSinal(sinais[i])));
            if (m_sinal == 0)
                m_sinal = sinais[i];
        }
    }
    if (m_sinal == 0 || m_conectado)
        return;
    // Whatever runs now (this may be a step's own processing of events) goes on; the program
    // acts where a loop waits for events.
    m_conectado = true;
    QAbstractEventDispatcher* despachante = QAbstractEventDispatcher::instance();
    QObject::connect(despachante, &QAbstractEventDispatcher::aboutToBlock, this, [this] { Ocioso(); });
    despachante->wakeUp();
}

void TSinaisEncerramento::Ocioso()
{
    const int nivel = QThread::currentThread()->loopLevel();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        bool registrado = false;
        const int nivelAoMostrar = modal->property(kNivelAoMostrar).toInt(&registrado);
        // A deeper loop than the window's own is a step running inside it; a progress window
        // belongs to the step that shows it while that step runs.
        const bool passoEmCurso = registrado && (nivel > nivelAoMostrar + 1 ||
                                                 (nivel > nivelAoMostrar && qobject_cast<ui::TfrmDlgStatus*>(modal)));
        if (passoEmCurso)
            return;
        core::Logger()->Info(QStringLiteral("Janela \"%1\" fechada para finalizar o sistema")
                                 .arg(modal->windowTitle().isEmpty() ? modal->objectName() : modal->windowTitle()));
        FecharComoCancelada(modal);
        QAbstractEventDispatcher::instance()->wakeUp();
        return;
    }
    if (m_lacoPrincipal && nivel == 1) {
        // Once: the loops of the shut-down that follows run to their end.
        m_lacoPrincipal = false;
        QCoreApplication::exit(0);
    }
}

} // namespace shell
