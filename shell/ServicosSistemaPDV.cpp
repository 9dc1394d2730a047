/*
 * Forwards set-up, POS card validation and sale screen creation to routines looked up in the
 * service registry, each with its own fallback when none is registered. It also remembers the sale
 * screen last created, behind a mutex, until it is forgotten or destroyed.
 */
#include "shell/ServicosSistemaPDV.h"

#include <QMutex>
#include <QPointer>
#include <QWidget>

#include "core/Logger.h"
#include "data/Config.h"
#include "shell/Dm1.h"

namespace shell {

namespace {
QMutex g_lock;
QPointer<QWidget> g_telaVenda;

// The routine under the key, or an empty one.
template <typename F>
F Ler(core::TChaveServico<F> chave)
{
    const auto f = core::ServicoOpcional(chave);
    return f ? *f : F();
}
} // namespace

bool ConfiguracaoInicial()
{
    if (const TConfiguracaoInicial proc = Ler(kConfiguracaoInicial))
        return proc();
    core::Logger()->Warn(kMsgConfiguracaoInicialIndisponivel);
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kMsgConfiguracaoInicialIndisponivel, kTituloAplicacao,
                                      core::TFormaMensagem::Operador);
    // A missing routine warns but still counts as success, so the caller carries on.
    return true;
}

void ValidarAdmCartaoPOS()
{
    if (const TValidarAdmCartaoPOS proc = Ler(kValidarAdmCartaoPOS)) {
        proc();
        return;
    }
    // Nothing to check unless the company turns card receivables into titles.
    if (!data::Config().GetGerarCrAdmCartao())
        return;
    core::Logger()->Warn(kMsgValidacaoPOSIndisponivel);
    core::MensagensOperador().Mostrar(core::TTipoMensagem::Aviso, kMsgValidacaoPOSIndisponivel, kTituloAplicacao,
                                      core::TFormaMensagem::Operador);
}

QWidget* CriarTelaVenda()
{
    const TCriarTelaVenda proc = Ler(kCriarTelaVenda);
    if (!proc)
        return nullptr;
    // Runs before the lock is taken: the mutex is not recursive, and a routine calling TelaVenda
    // would otherwise deadlock.
    QWidget* tela = proc();
    QMutexLocker lock(&g_lock);
    g_telaVenda = tela;
    return tela;
}

QWidget* TelaVenda()
{
    QMutexLocker lock(&g_lock);
    // The QPointer yields null once the widget has been deleted.
    return g_telaVenda.data();
}

void EsquecerTelaVenda()
{
    QMutexLocker lock(&g_lock);
    g_telaVenda.clear();
}

} // namespace shell
