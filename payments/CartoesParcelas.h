#pragma once
// The card instalment rate tables (cartoes_parcelas with its rows in cartoes_parcelas_tx),
// numbered from instalment count 0 (debit), and the lookup of the rate in force.
#include "payments/TabelaTaxasCartao.h"

namespace payments {

class TCartoesParcelas : public TTabelaTaxasCartao
{
public:
    // On the global connection's database and default transaction.
    TCartoesParcelas();
    TCartoesParcelas(platform::TIBDatabase* database, platform::TIBTransaction* transaction);

    // The instalment rate in force (instalments 0 for a debit card); false, rate 0, when no
    // table in force has that count.
    static bool ObterTaxaParcelamento(int admId, int parcelas, int bandeiraId, double& taxa);

    static const TDefinicao& Definicao();
};

} // namespace payments
