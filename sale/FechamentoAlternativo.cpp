/*
 * Closes the sale through m_fechamento, passing true to its Executar.
 */
#include "sale/FechamentoAlternativo.h"

namespace sale {

void TFechamentoAlternativo::FecharVenda1()
{
    m_fechamento.Executar(true);
}

} // namespace sale
