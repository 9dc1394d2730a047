#include "commerce/EstrategiaEstoqueExcetoProdutos.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

// Movements leave the product totals alone.
void TEstrategiaEstoqueExcetoProdutos::AtualizarTotaisProduto(const QString& produto, const QString& empresa,
                                                              double quantidade, int setor, int tipo)
{
    (void)produto;
    (void)empresa;
    (void)quantidade;
    (void)setor;
    (void)tipo;
}

void TEstrategiaEstoqueExcetoProdutos::AtualizarReservadoProduto(const QString& produto, const QString& empresa,
                                                                 double quantidade, int setor, int pedidoId)
{
    (void)produto;
    (void)empresa;
    (void)quantidade;
    (void)setor;
    (void)pedidoId;
}

// ---- Initialisation, counts and queries


} // namespace commerce
