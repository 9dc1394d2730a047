#pragma once
// Chooses the stock strategy from the company's stock bookkeeping.
#include "commerce/Estoque.h"

namespace platform {
class TIBDatabase;
class TIBTransaction;
} // namespace platform

namespace commerce {

class TEstoqueFactory
{
public:
    // Per-sector rows and totals: the standard strategy, or with picking lists allowed the
    // fiscal-and-physical one; per-sector rows alone: the strategy without product totals;
    // any other combination: none (an empty pointer). Database and transaction must
    // outlive the strategy.
    static IEstoquePtr CriarEstrategia(platform::TIBDatabase* database, platform::TIBTransaction* transaction,
                                       bool estoquePorSetor, bool totaisProduto, bool permiteRomaneio);
};

} // namespace commerce
