#pragma once
// The screen's sale operations share the sale's context and, beyond it, the on-screen receipt
// list they write to.
#include "salecore/ContextoVenda.h"

namespace sale {

class TCupomFiscal;

struct TContextoTelaVenda : salecore::TContextoVenda
{
    TCupomFiscal& cupom;
};

} // namespace sale
