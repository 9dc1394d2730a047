#pragma once
// The card anticipation rate tables (cartoes_antecipacao with its rows in
// cartoes_antecipacao_tx), numbered from instalment count 1, and the lookup of the rate in force.
#include "payments/TabelaTaxasCartao.h"

namespace payments {

class TCartoesAntecipacao : public TTabelaTaxasCartao
{
public:
    // On the global connection's database and default transaction.
    TCartoesAntecipacao();
    TCartoesAntecipacao(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // The anticipation rate in force, 0 when none.
    static double GetTaxaAntecipacao(int admId, int parcelas, int bandeiraId);

    static const TDefinicao& Definicao();
};

} // namespace payments
