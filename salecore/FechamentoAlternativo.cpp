/*
 * Hands the alternate closing to the shared stages.
 */
#include "salecore/FechamentoAlternativo.h"

namespace salecore {

void TFechamentoAlternativo::FecharVenda1()
{
    // Throws if till or products are null.
    m_fechamento.Executar(true);
}

} // namespace salecore
