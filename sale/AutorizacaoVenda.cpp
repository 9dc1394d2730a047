#include "sale/AutorizacaoVenda.h"

#include "core/Exceptions.h"
#include "core/Gancho.h"

namespace sale {

namespace {
core::TGancho<TAutorizacaoVenda> g_autorizacao;
}

void RegistrarAutorizacaoVenda(TAutorizacaoVenda rotina)
{
    g_autorizacao.Definir(std::move(rotina));
}

bool AutorizarVenda(const QString& codPermissao, int& codUsuario, const QString& mensagem, QString& nomeUsuario)
{
    const TAutorizacaoVenda rotina = g_autorizacao.Atual();
    if (!rotina)
        throw core::EOperacaoInvalida(kMsgAutorizacaoIndisponivel);
    return rotina(codPermissao, codUsuario, mensagem, nomeUsuario);
}

} // namespace sale
