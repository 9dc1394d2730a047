/*
 * Looks up the registered finance services by key and hands them to the registers. For the
 * accounts and the WMS link the registered object is a creator, called here with the caller's
 * arguments; the chart of accounts is itself the registered object and is shared.
 */
#include "commerce/Financeiro.h"

#include "core/Exceptions.h"
#include "data/ServiceFactories.h"

namespace commerce {

namespace {

const QString kContasIndisponiveis =
    QStringLiteral("O cadastro de contas não está disponível nesta versão do programa");
const QString kPlanoIndisponivel =
    QStringLiteral("O plano de contas não está disponível nesta versão do programa");
const QString kWmsIndisponivel = QStringLiteral(
    "A integração com o servidor WMS (Fotos, Separação e Conferência) não está disponível nesta versão do programa");

} // namespace

IContasPtr NovasContas(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
{
    IContasPtr contas = (*data::ServicoDisponivel(kCriadorContas, kContasIndisponiveis))(database, transaction);
    // A registered creator may still return null; raising here lets callers such as GetContaId use
    // the pointer unchecked.
    if (!contas)
        throw core::EOperationError(kContasIndisponiveis);
    return contas;
}

IPlanoContasPtr PlanoContas()
{
    return data::ServicoDisponivel(kPlanoContas, kPlanoIndisponivel);
}

IWmsProdutosPtr NovoServicoWms(const core::IConfigurationPtr& settings)
{
    IWmsProdutosPtr servico = (*data::ServicoDisponivel(kCriadorServicoWms, kWmsIndisponivel))(settings);
    if (!servico)
        throw core::EOperationError(kWmsIndisponivel);
    return servico;
}

} // namespace commerce
