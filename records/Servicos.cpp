#include "records/Servicos.h"

#include <memory>

#include "commerce/Financeiro.h"
#include "records/Contas.h"
#include "records/ContasContabeis.h"
#include "records/WmsConferenciaMercadoriasServicos.h"

namespace records {

void RegistrarServicos()
{
    commerce::TServicosFinanceiros servicos;
    servicos.contas = [](platform::TIBDatabase* database, platform::TIBTransaction* transaction) -> commerce::IContasPtr {
        if (!database && !transaction)
            return std::make_unique<TContas>();
        return std::make_unique<TContas>(database, transaction);
    };
    servicos.planoContas = std::make_shared<TPlanoContas>();
    // The product register passes no session: the product operations need none.
    servicos.wms = [](const core::IConfigurationPtr& settings) -> commerce::IWmsProdutosPtr {
        return TWmsConferenciaMercadoriasServicos::Create(nullptr, settings);
    };
    commerce::RegistrarServicosFinanceiros(std::move(servicos));
}

void RemoverServicos()
{
    commerce::RegistrarServicosFinanceiros({});
}

} // namespace records
