/*
 * Turns three bookkeeping flags into a newly made stock strategy, or into an empty pointer that
 * the caller must test for.
 */
#include "commerce/EstoqueFactory.h"

#include "commerce/EstrategiaEstoqueExcetoProdutos.h"
#include "commerce/EstrategiaEstoqueFiscalEFisico.h"

namespace commerce {

IEstoquePtr TEstoqueFactory::CriarEstrategia(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                             bool estoquePorSetor, bool totaisProduto, bool permiteRomaneio)
{
    if (estoquePorSetor && totaisProduto)
        return permiteRomaneio ? IEstoquePtr(std::make_shared<TEstrategiaEstoqueFiscalEFisico>(database, transaction))
                               : IEstoquePtr(std::make_shared<TEstrategiaEstoquePadrao>(database, transaction));
    if (estoquePorSetor && !permiteRomaneio)
        return std::make_shared<TEstrategiaEstoqueExcetoProdutos>(database, transaction);
    // Reached without per-sector rows, and also with them when totals are off but picking lists
    // are allowed: (true, false, true) fails both tests above.
    return nullptr;
}

} // namespace commerce
