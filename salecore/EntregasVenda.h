#pragma once
// The delivery record a sale with delivery data gets when it is closed. The delivery side
// registers its implementation; while none is registered a delivery sale is refused before
// its closing writes anything.
#include <QString>
#include <memory>

#include "core/Variant.h"
#include "core/Servicos.h"

namespace salecore {

class IEntregasVenda
{
public:
    virtual ~IEntregasVenda() = default;
    // Writes the delivery (default transaction, not committed) and returns its id.
    virtual int RegistrarEntrega(const core::Variant& codEntregador, int notaId, const core::Variant& pedidoId,
                                 double vrAReceber, double troco, const QString& observacao) = 0;
};

inline const QString kMsgEntregasIndisponivel =
    QStringLiteral("O registro de entregas não está disponível nesta versão do programa");

// Null removes the registration.
inline constexpr core::TChaveServico<IEntregasVenda> kEntregasVenda{"entregas da venda"};
bool ExisteEntregasVenda();
// Raises data::EServicoIndisponivel kMsgEntregasIndisponivel when none is registered.
IEntregasVenda& EntregasVenda();

} // namespace salecore
