#include "commerce/EstrategiaEstoqueFiscalEFisico.h"

namespace commerce {

// ---- Movements, reservations and blocked stock

int TEstrategiaEstoqueFiscalEFisico::GetSetorPadrao()
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::GetSetorPadrao"));
}

void TEstrategiaEstoqueFiscalEFisico::BaixarReservado(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::BaixarReservado"));
}

void TEstrategiaEstoqueFiscalEFisico::EntrarEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data, double quantidade, const core::Variant& numNota, const core::Variant& fornecedor, const QString& observacao, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::EntrarEstoqueBloqueado"));
}

void TEstrategiaEstoqueFiscalEFisico::SairEstoqueBloqueado(const QString& produto, const QString& empresa, int setor, const core::DateTime& data, double quantidade, const core::Variant& numNota, const core::Variant& fornecedor, const QString& observacao, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::SairEstoqueBloqueado"));
}

void TEstrategiaEstoqueFiscalEFisico::DisponibilizarEstoque(const QString& produto, const QString& empresa, double quantidade, int setor)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::DisponibilizarEstoque"));
}

void TEstrategiaEstoqueFiscalEFisico::Movimentar(const QString& produto, const QString& empresa, const core::DateTime& data, double quantidade, int setor, bool verificar, const core::Variant& cliente, const core::Variant& numNota, const core::Variant& fornecedor, const core::Variant& devolucaoId, const QString& observacao, int usuario, bool reservado, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::Movimentar"));
}

void TEstrategiaEstoqueFiscalEFisico::_Reservar(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId, bool verificar)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::_Reservar"));
}

void TEstrategiaEstoqueFiscalEFisico::AtualizarTotaisProduto(const QString& produto, const QString& empresa, double quantidade, int setor, int tipo)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::AtualizarTotaisProduto"));
}

void TEstrategiaEstoqueFiscalEFisico::AtualizarReservadoProduto(const QString& produto, const QString& empresa, double quantidade, int setor, int pedidoId)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::AtualizarReservadoProduto"));
}

// ---- Initialisation, counts and queries

void TEstrategiaEstoqueFiscalEFisico::InicializarSeNecessario(const QString& produto, const QString& empresa, int setor, const core::DateTime& data, double quantidade, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::InicializarSeNecessario"));
}

double TEstrategiaEstoqueFiscalEFisico::GetEstoqueDisponivel(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::GetEstoqueDisponivel"));
}

double TEstrategiaEstoqueFiscalEFisico::GetEstoqueReservado(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::GetEstoqueReservado"));
}

void TEstrategiaEstoqueFiscalEFisico::_InicializeEstoque(const QString& produto, const QString& empresa, double quantidade, const core::DateTime& data, int setor, int usuario)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::_InicializeEstoque"));
}

void TEstrategiaEstoqueFiscalEFisico::RecalcularTotaisProduto(const QString& produto, const QString& empresa)
{
    throw core::Exception(QStringLiteral("TEstrategiaEstoqueFiscalEFisico::RecalcularTotaisProduto"));
}

} // namespace commerce
