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
TConfiguracaoInicial g_configuracaoInicial;
TValidarAdmCartaoPOS g_validarAdmCartaoPOS;
TCriarTelaVenda g_criarTelaVenda;
QPointer<QWidget> g_telaVenda;

template <typename F>
F Ler(const F& f)
{
    QMutexLocker lock(&g_lock);
    return f;
}
} // namespace

void RegistrarConfiguracaoInicial(TConfiguracaoInicial proc)
{
    QMutexLocker lock(&g_lock);
    g_configuracaoInicial = std::move(proc);
}

void RegistrarValidarAdmCartaoPOS(TValidarAdmCartaoPOS proc)
{
    QMutexLocker lock(&g_lock);
    g_validarAdmCartaoPOS = std::move(proc);
}

void RegistrarCriarTelaVenda(TCriarTelaVenda proc)
{
    QMutexLocker lock(&g_lock);
    g_criarTelaVenda = std::move(proc);
}

bool ConfiguracaoInicialRegistrada()
{
    return static_cast<bool>(Ler(g_configuracaoInicial));
}

bool ValidarAdmCartaoPOSRegistrado()
{
    return static_cast<bool>(Ler(g_validarAdmCartaoPOS));
}

bool CriarTelaVendaRegistrado()
{
    return static_cast<bool>(Ler(g_criarTelaVenda));
}

bool ConfiguracaoInicial()
{
    if (const TConfiguracaoInicial proc = Ler(g_configuracaoInicial))
        return proc();
    core::Logger()->Warn(kMsgConfiguracaoInicialIndisponivel);
    MostrarMensagemOperador(kMsgConfiguracaoInicialIndisponivel, ui::mtWarning);
    return true;
}

void ValidarAdmCartaoPOS()
{
    if (const TValidarAdmCartaoPOS proc = Ler(g_validarAdmCartaoPOS)) {
        proc();
        return;
    }
    // Nothing to check unless the company turns card receivables into titles.
    if (!data::Config().GetGerarCrAdmCartao())
        return;
    core::Logger()->Warn(kMsgValidacaoPOSIndisponivel);
    MostrarMensagemOperador(kMsgValidacaoPOSIndisponivel, ui::mtWarning);
}

QWidget* CriarTelaVenda()
{
    const TCriarTelaVenda proc = Ler(g_criarTelaVenda);
    if (!proc)
        return nullptr;
    QWidget* tela = proc();
    QMutexLocker lock(&g_lock);
    g_telaVenda = tela;
    return tela;
}

QWidget* TelaVenda()
{
    QMutexLocker lock(&g_lock);
    return g_telaVenda.data();
}

void EsquecerTelaVenda()
{
    QMutexLocker lock(&g_lock);
    g_telaVenda.clear();
}

} // namespace shell
