/*
 * Forwards the card service's rate lookups and its brand-id test to the static methods of the card
 * table classes. It keeps no state of its own, so one shared instance serves its callers.
 */
#include "payments/ServicoCartoes.h"

#include "payments/CartoesAntecipacao.h"
#include "payments/CartoesBandeiras.h"
#include "payments/CartoesParcelas.h"

namespace payments {

bool TServicoCartoes::ObterTaxaParcelamento(int admId, int parcelas, int bandeiraId, double& taxa)
{
    return TCartoesParcelas::ObterTaxaParcelamento(admId, parcelas, bandeiraId, taxa);
}

double TServicoCartoes::GetTaxaAntecipacao(int admId, int parcelas, int bandeiraId)
{
    return TCartoesAntecipacao::GetTaxaAntecipacao(admId, parcelas, bandeiraId);
}

bool TServicoCartoes::ExisteBandeiraId(const core::Variant& id)
{
    return TCartoesBandeiras::ExisteId(id);
}

} // namespace payments
