// Saving a product row: the record checks, generated codes, the seal and the guarded write.
#include "commerce/BaseProdutos.h"

#include "core/Exceptions.h"

namespace commerce {

void TBaseProdutos::ValidarProduto(platform::TDataSet&)
{
    // Filled by the saving rules.
}

QString TBaseProdutos::GerarCodigo(bool)
{
    throw core::EOperacaoInvalida(QStringLiteral("GerarCodigo: em construção"));
}

QString TBaseProdutos::CalcularMD5()
{
    throw core::EOperacaoInvalida(QStringLiteral("CalcularMD5: em construção"));
}

void TBaseProdutos::ApplyChanges()
{
    if (qryDados.CachedUpdates())
        qryDados.ApplyUpdates();
    AplicarInicializacaoPendente();
}

} // namespace commerce
