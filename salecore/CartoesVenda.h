#pragma once
// The card administrators' receivables of a sale's card payments (electronic receipt, titles,
// the administrator's account credit, the ledger posting), written by the till facade in the
// closing's transaction without committing. The till side registers its implementation;
// while none is registered a closing that needs them fails with a clear message.
#include <QString>
#include <memory>

#include "core/DateTime.h"
#include "core/Variant.h"
#include "core/Servicos.h"

namespace commerce {
class TItemsPgto;
}
namespace platform {
class TDataSet;
}
namespace records {
class TBasePedidos;
}

namespace salecore {

class ICRAdmCartaoVenda
{
public:
    virtual ~ICRAdmCartaoVenda() = default;
    // Payments of a sale that carries an order (`pedido` positioned on it).
    virtual void GerarCRAdmCartao(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                  const core::Variant& notaId, const core::Variant& clienteId,
                                  records::TBasePedidos& pedido, const core::DateTime& dataHora,
                                  const platform::TDataSet* dadosCartao) = 0;
    // Payments without an order; `contaContabil` is the ledger account credited (-1 none).
    virtual void GerarCRAdmCartaoSemPedido(const QString& descricao, const commerce::TItemsPgto& pagamentos,
                                           const core::Variant& notaId, const core::Variant& clienteId,
                                           const core::DateTime& dataHora, int contaContabil,
                                           const platform::TDataSet* dadosCartao) = 0;
    // Before a closing: each card payment's administrator is known, with an open account.
    virtual void ValidarAdmCartaoPagamentos(const commerce::TItemsPgto& pagamentos) = 0;
};

inline const QString kMsgCRAdmCartaoIndisponivel =
    QStringLiteral("As contas a receber das administradoras de cartão não estão disponíveis nesta versão do programa");

// Null removes the registration.
inline constexpr core::TChaveServico<ICRAdmCartaoVenda> kCRAdmCartaoVenda{"contas a receber das administradoras de cartão"};
bool ExisteCRAdmCartaoVenda();
// Raises data::EServicoIndisponivel kMsgCRAdmCartaoIndisponivel when none is registered.
ICRAdmCartaoVenda& CRAdmCartaoVenda();

} // namespace salecore
