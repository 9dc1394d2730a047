/*
 * Decides who may pass a protected prompt of the sale, first by the rights of the logged-in user,
 * else by a typed access code. Both methods return false without touching usuarioId when the
 * permission is refused.
 */
#include "salecore/AutorizadorVenda.h"

#include <optional>

#include "data/Usuarios.h"

namespace salecore {

bool TAutorizadorVenda::UsuarioTemPermissao(const QString& codigo, int& usuarioId)
{
    const std::optional<int> atual = data::CodigoUsuarioAtual();
    const auto usuarios = data::Usuarios();
    if (!atual || !usuarios || !usuarios->GetPermissoes().PodeAcessar(codigo))
        return false;
    usuarioId = *atual;
    return true;
}

bool TAutorizadorVenda::AutorizarCodigoAcesso(const QString& codigo, const QString& codigoAcesso,
                                                  int& usuarioId, data::TRecusaAcesso& recusa)
{
    int usuario = 0;
    if (!data::AutorizarUsuario(codigo, codigoAcesso, usuario, &recusa))
        return false;
    usuarioId = usuario;
    return true;
}

} // namespace salecore
