#include "commerce/Financeiro.h"

#include <QMutex>

#include "core/Exceptions.h"
#include "data/ServiceFactories.h"

namespace commerce {

namespace {

QMutex& Trava()
{
    static QMutex trava;
    return trava;
}

TServicosFinanceiros& Registro()
{
    static TServicosFinanceiros registro;
    return registro;
}

const QString kContasIndisponiveis =
    QStringLiteral("O cadastro de contas não está disponível nesta versão do programa");
const QString kPlanoIndisponivel =
    QStringLiteral("O plano de contas não está disponível nesta versão do programa");
const QString kWmsIndisponivel = QStringLiteral(
    "A integração com o servidor WMS (Fotos, Separação e Conferência) não está disponível nesta versão do programa");

} // namespace

void RegistrarServicosFinanceiros(TServicosFinanceiros servicos)
{
    QMutexLocker lock(&Trava());
    Registro() = std::move(servicos);
}

IContasPtr NovasContas(platform::TIBDatabase* database, platform::TIBTransaction* transaction)
{
    std::function<IContasPtr(platform::TIBDatabase*, platform::TIBTransaction*)> criar;
    {
        QMutexLocker lock(&Trava());
        criar = Registro().contas;
    }
    if (!criar)
        throw data::EServicoIndisponivel(kContasIndisponiveis);
    IContasPtr contas = criar(database, transaction);
    if (!contas)
        throw core::EOperationError(kContasIndisponiveis);
    return contas;
}

IPlanoContasPtr PlanoContas()
{
    QMutexLocker lock(&Trava());
    if (!Registro().planoContas)
        throw data::EServicoIndisponivel(kPlanoIndisponivel);
    return Registro().planoContas;
}

IWmsProdutosPtr NovoServicoWms(const core::IConfigurationPtr& settings)
{
    std::function<IWmsProdutosPtr(const core::IConfigurationPtr&)> criar;
    {
        QMutexLocker lock(&Trava());
        criar = Registro().wms;
    }
    if (!criar)
        throw data::EServicoIndisponivel(kWmsIndisponivel);
    IWmsProdutosPtr servico = criar(settings);
    if (!servico)
        throw core::EOperationError(kWmsIndisponivel);
    return servico;
}

} // namespace commerce
