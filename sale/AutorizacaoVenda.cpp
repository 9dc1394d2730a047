/*
 * Looks up the authorisation routines in the service registry at each call, so a later
 * registration is picked up.
 */
#include "sale/AutorizacaoVenda.h"

#include "core/Exceptions.h"

namespace sale {

bool AutorizarVenda(const QString& codPermissao, int& codUsuario, const QString& mensagem, QString& nomeUsuario)
{
    const auto rotina = core::ServicoOpcional(kAutorizacaoVenda);
    // An empty function under the key counts as missing too, since calling it would throw
    // std::bad_function_call.
    if (!rotina || !*rotina)
        throw core::EOperacaoInvalida(kMsgAutorizacaoIndisponivel);
    return (*rotina)(codPermissao, codUsuario, mensagem, nomeUsuario);
}

TSolicitarSenhaSupervisor SenhaSupervisorVenda()
{
    const auto rotina = core::ServicoOpcional(kSenhaSupervisorVenda);
    return rotina ? *rotina : TSolicitarSenhaSupervisor();
}

} // namespace sale
