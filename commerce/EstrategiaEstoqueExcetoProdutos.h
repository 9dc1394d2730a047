#pragma once
// The strategy that keeps only the sector rows: movements leave the product totals alone.
#include "commerce/EstrategiaEstoquePadrao.h"

namespace commerce {

class TEstrategiaEstoqueExcetoProdutos : public TEstrategiaEstoquePadrao
{
public:
    using TEstrategiaEstoquePadrao::TEstrategiaEstoquePadrao;

protected:
    bool VerificarTotaisAoReservar() const override { return false; }
    void AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor,
                                int tipo) override;
    void AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade, int setor,
                                   int pedidoId) override;
};

} // namespace commerce
