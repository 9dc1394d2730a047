#include "commerce/EstrategiaEstoqueExcetoProdutos.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

void TEstrategiaEstoqueExcetoProdutos::AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor, int tipo)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueExcetoProdutos::AtualizarTotaisProduto"));
}

void TEstrategiaEstoqueExcetoProdutos::AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueExcetoProdutos::AtualizarReservadoProduto"));
}

// ---- Initialisation, counts and queries


} // namespace commerce
