#include "commerce/EstrategiaEstoquePadrao.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

int TEstrategiaEstoquePadrao::GetSetorPadrao()
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetSetorPadrao"));
}

void TEstrategiaEstoquePadrao::BaixarPedido(int pedidoId, bool verificar, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::BaixarPedido"));
}

void TEstrategiaEstoquePadrao::BaixarDisponivel(const QString& produto, const QString& empresa, double quantidade, int setor, bool verificar)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::BaixarDisponivel"));
}

void TEstrategiaEstoquePadrao::BaixarReservado(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::BaixarReservado"));
}

void TEstrategiaEstoquePadrao::CancelarReservasDoPedido(const QString& empresa, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::CancelarReservasDoPedido"));
}

void TEstrategiaEstoquePadrao::EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data, double quantidade, const core::Variant& numNota, const core::Variant& fornecedor, const QString& observacao, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::EntrarEstoqueBloqueado"));
}

void TEstrategiaEstoquePadrao::SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data, double quantidade, const core::Variant& numNota, const core::Variant& fornecedor, const QString& observacao, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::SairEstoqueBloqueado"));
}

void TEstrategiaEstoquePadrao::DisponibilizarEstoque(const QString& produto, const QString& empresa, double quantidade, int setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::DisponibilizarEstoque"));
}

void TEstrategiaEstoquePadrao::Movimentar(const QString& produto, const QString& empresa, const core::DateTime& data, double quantidade, int setor, bool verificar, const core::Variant& cliente, const core::Variant& numNota, const core::Variant& fornecedor, const core::Variant& devolucaoId, const QString& observacao, int usuario, bool reservado, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::Movimentar"));
}

void TEstrategiaEstoquePadrao::AjustarEstoque(const QString& produto, const QString& empresa, const core::DateTime& data, double quantidade, int setor, const QString& observacao, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AjustarEstoque"));
}

void TEstrategiaEstoquePadrao::_Reservar(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId, bool verificar)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::_Reservar"));
}

void TEstrategiaEstoquePadrao::ReservarPeloPedido(int pedidoId, bool verificar, bool limitarAoDisponivel)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::ReservarPeloPedido"));
}

void TEstrategiaEstoquePadrao::TransferirEstoque(const QString& produto, const QString& empresa, int setorOrigem, int setorDestino, double quantidade, int usuario, const QString& observacao, bool reservado)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::TransferirEstoque"));
}

void TEstrategiaEstoquePadrao::AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor, int tipo)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AtualizarTotaisProduto"));
}

void TEstrategiaEstoquePadrao::AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AtualizarReservadoProduto"));
}

// ---- Initialisation, counts and queries

void TEstrategiaEstoquePadrao::AlterarSaldoInicial(const QString& produto, const QString& empresa, double saldoInicial, bool verificarProduto, int setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AlterarSaldoInicial"));
}

void TEstrategiaEstoquePadrao::AlterarEstoqueAtual(const QString& produto, const QString& empresa, double estoqueAtual, int setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::AlterarEstoqueAtual"));
}

void TEstrategiaEstoquePadrao::CancelarBalanco(const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::CancelarBalanco"));
}

void TEstrategiaEstoquePadrao::EncerrarBalanco(const QString& empresa, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::EncerrarBalanco"));
}

bool TEstrategiaEstoquePadrao::EstoqueInicializado(const QString& produto, const QString& empresa, const core::Variant& setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::EstoqueInicializado"));
}

double TEstrategiaEstoquePadrao::GetEstoqueSetor(const QString& produto, const QString& empresa, const core::Variant& setores, int tipo)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetEstoqueSetor"));
}

double TEstrategiaEstoquePadrao::GetEstoqueDoDiaNoSetor(const QString& produto, const QString& empresa, const core::Variant& setor, const core::DateTime& data)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetEstoqueDoDiaNoSetor"));
}

double TEstrategiaEstoquePadrao::GetEstoqueDisponivel(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetEstoqueDisponivel"));
}

double TEstrategiaEstoquePadrao::GetEstoqueReservado(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::GetEstoqueReservado"));
}

void TEstrategiaEstoquePadrao::_InicializeEstoque(const QString& produto, const QString& empresa, double quantidade, const core::DateTime& data, int setor, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::_InicializeEstoque"));
}

void TEstrategiaEstoquePadrao::SetQuantContada(const QString& produto, const QString& empresa, int setor, const core::DateTime& dataContagem, double quantidade)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::SetQuantContada"));
}

void TEstrategiaEstoquePadrao::RecalcularTotaisProduto(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoquePadrao::RecalcularTotaisProduto"));
}

} // namespace commerce
