#pragma once
// The card tables service for the callers of payments::Cartoes(): the rate lookups and
// the brand-id test; registered by payments::RegistrarServicosPagamento.
#include "payments/Cartoes.h"

namespace payments {

class TServicoCartoes final : public ICartoes
{
public:
    bool ObterTaxaParcelamento(int admId, int parcelas, int bandeiraId, double& taxa) override;
    double GetTaxaAntecipacao(int admId, int parcelas, int bandeiraId) override;
    bool ExisteBandeiraId(const core::Variant& id) override;
};

} // namespace payments
