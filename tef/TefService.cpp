#include "tef/TefService.h"

namespace tef {

ITefServicePtr CriarTefService(const core::IBundlePtr& configuracao)
{
    const auto criador = core::ServicoOpcional(kCriadorTefService);
    if (!criador || !*criador)
        throw core::EOperacaoInvalida(kMsgTefIndisponivel);
    ITefServicePtr service = (*criador)(configuracao);
    if (!service)
        throw core::EOperacaoInvalida(kMsgTefIndisponivel);
    // The one replaced goes here, outside the registry's lock: its destruction may call back.
    core::RegistrarServico(kTefService, service);
    return service;
}

ITefServicePtr TefService()
{
    ITefServicePtr service = core::ServicoOpcional(kTefService);
    if (!service)
        throw core::EOperacaoInvalida(kMsgTefNaoInicializado);
    return service;
}

bool ExisteTefService()
{
    return core::ServicoRegistrado(kTefService);
}

} // namespace tef
