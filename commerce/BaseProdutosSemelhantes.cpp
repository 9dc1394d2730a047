// Similar products, read recursively into the caller's dataset.
#include "commerce/BaseProdutos.h"

#include "core/Exceptions.h"

namespace commerce {

void TBaseProdutos::CarregarSemelhantes(platform::TDataSet&, const QString&, const data::IConnectionSessionPtr&,
                                        const core::IBundlePtr&, const QString&)
{
    throw core::EOperacaoInvalida(QStringLiteral("CarregarSemelhantes: em construção"));
}

void TBaseProdutos::LerSemelhantes(platform::TDataSet&, const QString&, const data::IConnectionSessionPtr&,
                                   const QString&)
{
}

} // namespace commerce
