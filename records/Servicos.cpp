/*
 * Binds the account, chart-of-accounts and WMS product implementations to the keys by which
 * commerce asks for them. Two entries are factories that build an object on each call, while the
 * chart of accounts is one shared instance handed out as it is.
 */
#include "records/Servicos.h"

#include <memory>

#include "commerce/Financeiro.h"
#include "records/Contas.h"
#include "records/ContasContabeis.h"
#include "records/WmsConferenciaMercadoriasServicos.h"

namespace records {

void RegistrarServicos()
{
    core::RegistrarServico(commerce::kCriadorContas,
                           [](platform::TIBDatabase* database, platform::TIBTransaction* transaction) -> commerce::IContasPtr {
                               // The default constructor serves only when both pointers are null;
                               // one pointer alone still goes to the two-argument form, with the
                               // other passed as null.
                               if (!database && !transaction)
                                   return std::make_unique<TContas>();
                               return std::make_unique<TContas>(database, transaction);
                           });
    core::RegistrarServico<commerce::IPlanoContas>(commerce::kPlanoContas, std::make_shared<TPlanoContas>());
    // The product register passes no session: the product operations need none.
    core::RegistrarServico(commerce::kCriadorServicoWms, [](const core::IConfigurationPtr& settings) -> commerce::IWmsProdutosPtr {
        return TWmsConferenciaMercadoriasServicos::Create(nullptr, settings);
    });
}

void RemoverServicos()
{
    core::RemoverServico(commerce::kCriadorContas);
    core::RemoverServico(commerce::kPlanoContas);
    core::RemoverServico(commerce::kCriadorServicoWms);
}

} // namespace records
