#pragma once
// The protected prompts of the sale: the logged-in user's access right, else a typed access
// code of a user who holds it, checked against the users table.
#include "salecore/ControladorVenda.h"

namespace salecore {

class TAutorizadorVenda : public IAutorizadorVenda
{
public:
    bool UsuarioTemPermissao(const QString& codigo, int& usuarioId) override;
    bool AutorizarCodigoAcesso(const QString& codigo, const QString& codigoAcesso, int& usuarioId,
                               data::TRecusaAcesso& recusa) override;
};

} // namespace salecore
